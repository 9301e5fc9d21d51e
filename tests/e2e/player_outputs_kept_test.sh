#!/usr/bin/env bash
# No output of the player destroys a file it should not: a device stays a device, a refused or failed
# run leaves yesterday's files as they were, stems never write through links onto the song or onto
# another output, a signal leaves every file whole (or absent) and no temporary file behind.
source "$(dirname "$0")/player_lib.sh"
cp "$FIXTURES"/player/road.kpl "$FIXTURES"/player/sine.sbi "$FIXTURES"/player/missing_instrument.kpl "$WORK"/
cd "$WORK"
no_temp() { ! ls -a "${1:-.}" | grep -q '^\..*\.[A-Za-z0-9]\{6\}$' || fail "a temporary file was left: $(ls -a "${1:-.}")"; }
frames_fit() { # WAV: its header tells what the file holds
    local n
    n=$(soxi -s "$1") && [ $(( 44 + 4 * n )) = "$(stat -c %s "$1")" ] || fail "$1: header says $n frames, file $(stat -c %s "$1") bytes"
}

# Devices and FIFOs are written in place, never replaced; a FIFO no one reads is refused at once.
if [ "$(id -u)" = 0 ]; then
    mknod null.wav c 1 3 && chmod 666 null.wav
    "$BIN/duriz" --out null.wav --dro null.wav --vgm null.wav --trace null.wav road >stdout 2>stderr ||
        fail "into a device: $(cat stderr)"
    [ -c null.wav ] || fail "the device node became $(stat -c %F null.wav)"
fi
"$BIN/duriz" --out first.wav --dro /dev/null --mid /dev/null road >stdout 2>stderr || fail "into /dev/null: $(cat stderr)"
[ -c /dev/null ] || fail "/dev/null is no longer a device"
mkfifo fifo
rc=0; timeout 20 "$BIN/duriz" --out o.wav --dro fifo road >stdout 2>stderr || rc=$?
[ "$rc" = 1 ] && grep -q "fifo: it is a FIFO that no one reads" stderr || fail "a FIFO with no reader: exit $rc, $(cat stderr)"
[ -p fifo ] && [ ! -e o.wav ] || fail "the refused run left files: $(ls)"
# A WAV goes back to its start: into a pipe it is refused; .ogg streams.
ln -s /dev/stdout stdout.wav
rc=0; "$BIN/duriz" --out stdout.wav road 2>stderr | cat >/dev/null || rc=$?
grep -q "cannot write stdout.wav: this format goes back to its start" stderr || fail "a WAV into a pipe: $(cat stderr)"
"$BIN/duriz" --out piped.wav --dro /dev/stdout road 2>stderr | cat >piped.dro || fail "a DRO into a pipe: $(cat stderr)"
[ "$(head -c 8 piped.dro)" = DBRAWOPL ] || fail "the DRO did not come through the pipe"
"$BIN/duriz" --out stdout.wav road >redirected.wav 2>stderr || fail "a WAV into a redirected file: $(cat stderr)"
[ -L stdout.wav ] && frames_fit redirected.wav

# A failed run leaves the last sound file as it was when it rendered nothing audible (its trace,
# which tells what the ports saw up to the error, takes the name); a refused run leaves both.
"$BIN/duriz" --out o.wav --trace o.trace road >stdout 2>stderr || fail "first run: $(cat stderr)"
sums=$(md5sum o.wav o.trace)
rc=0; "$BIN/duriz" --out o.wav nosuchsong >stdout 2>stderr || rc=$?
[ "$rc" = 2 ] || fail "missing song: exit $rc"
rc=0; "$BIN/duriz" --out o.wav missing_instrument >stdout 2>stderr || rc=$?
[ "$rc" = 2 ] || fail "missing instrument: exit $rc"
grep -qxF "duriz: o.wav was not kept: nothing was heard before the error" stderr || fail "said: $(cat stderr)"
rc=0; "$BIN/duriz" --out o.wav --trace o.trace --dro road.kpl road >stdout 2>stderr || rc=$?
[ "$rc" = 1 ] || fail "a capture onto the song: exit $rc"
[ "$(md5sum o.wav)" = "$(echo "$sums" | head -1)" ] || fail "a failed run replaced o.wav"
rc=0; "$BIN/duriz" --out o.wav --mid "$BIN/../data/9x16.fon" road >stdout 2>stderr || rc=$?
[ "$rc" = 1 ] && grep -q "9x16.fon is the font" stderr || fail "a capture onto the font: exit $rc, $(cat stderr)"
echo "$sums" | md5sum -c --quiet || fail "a refused run changed the last outputs"
no_temp

# Stems: a link in the folder is checked as the file it names; outputs never share a file.
mkdir s && ln -s ../road.kpl s/01-sine.wav
song=$(md5sum <road.kpl)
rc=0; "$BIN/duriz" --stems s road >stdout 2>stderr || rc=$?
[ "$rc" = 1 ] && [ "$(md5sum <road.kpl)" = "$song" ] || fail "a stem through a link onto the song: exit $rc, $(cat stderr)"
grep -q "s/01-sine.wav would overwrite road.kpl, which the run reads" stderr || fail "the stem's refusal: $(cat stderr)"
[ -f s/02-sine.wav ] || fail "the other stem was not written"
rm s/01-sine.wav
for opt in --out --dro; do
    rm -f s/*
    rc=0; "$BIN/duriz" $opt s/01-sine.wav --stems s road >stdout 2>stderr || rc=$?
    [ "$rc" = 1 ] && grep -q "name the same file s/01-sine.wav" stderr || fail "$opt onto a stem: exit $rc, $(cat stderr)"
done
rc=0; "$BIN/duriz" --stems s --out s/x.wav road >stdout 2>stderr || fail "stems beside --out: $(cat stderr)"
no_temp s

# A signal ends an offline render with every file whole and no temporary file; a killed one leaves
# its old files as they were. A long song: 80 minutes of rows, so that the signal comes while the
# sound is still being rendered, not while the files are being finished.
{
    printf 'u sine\r\nc\r\no 125\r\np 10\r\n'
    for _ in $(seq 38400); do printf 'm C 4 2 E 4 2\r\nm jat jat\r\n'; done
} >long.kpl
for sig in TERM HUP INT PIPE; do
    rm -rf cut && mkdir cut
    "$BIN/duriz" --out cut/o.wav --dro cut/o.dro --vgm cut/o.vgm --trace cut/o.trace long >stdout 2>stderr &
    pid=$!
    sleep 1
    kill -"$sig" "$pid"
    rc=0; wait "$pid" || rc=$?
    [ "$rc" -gt 128 ] || fail "SIG$sig: exit $rc ($(cat stderr))"
    grep -q "cut/o.wav keeps the .* s rendered before the signal" stderr || fail "SIG$sig: $(cat stderr)"
    frames_fit cut/o.wav
    [ "$(head -c 8 cut/o.dro)" = DBRAWOPL ] && [ "$(head -c 4 cut/o.vgm)" = "Vgm " ] || fail "SIG$sig: captures: $(ls -l cut)"
    no_temp cut
done
rm -rf cut && mkdir cut
"$BIN/duriz" --stems cut long >stdout 2>stderr &
pid=$!
# Once the first stem has begun (the first pass, that finds the channels, takes some seconds).
for _ in $(seq 300); do ls -a cut | grep -q '^\.01-sine' && break; sleep 0.1; done
kill -TERM "$pid"
rc=0; wait "$pid" || rc=$?
[ "$rc" = 143 ] || fail "stems, SIGTERM: exit $rc ($(cat stderr))"
grep -q "cut/02-sine.wav and the stems after it were not rendered" stderr || fail "stems, SIGTERM: $(cat stderr)"
frames_fit cut/01-sine.wav
[ ! -e cut/02-sine.wav ] || fail "a stem after the signal was rendered"
no_temp cut
