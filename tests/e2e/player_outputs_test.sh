#!/usr/bin/env bash
# Every output write is tested: a sound file, trace or picture that cannot be written whole is said
# on standard error and fails an otherwise good run with exit code 1 (a run-time error keeps its own
# code), and the sound file is finished as far as it got. No output may overwrite a file the run reads.
source "$(dirname "$0")/player_lib.sh"
cd "$WORK"
cp "$FIXTURES/player/road.kpl" "$FIXTURES/player/sine.sbi" "$FIXTURES/player/missing_instrument.kpl" .

# run EXPECTED-CODE WHAT ARGS...: duriz with ARGS, its code checked; stdout and stderr kept.
run() {
    local want=$1 what=$2; shift 2
    RC=0
    "$BIN/duriz" "$@" >stdout 2>stderr || RC=$?
    [ "$RC" = "$want" ] || fail "$what: exit code $RC, not $want: $(cat stderr)"
}

# A trace into a full device.
run 1 "trace into /dev/full" --out out.wav --trace /dev/full road
grep -q "cannot write the trace /dev/full" stderr || fail "trace: $(cat stderr)"
soxi out.wav >/dev/null || fail "trace: the sound file was not finished"

# A sound file into a full device (through a name with the extension).
ln -s /dev/full full.wav
run 1 "sound into /dev/full" --out full.wav road
grep -q "full.wav" stderr || fail "sound: $(cat stderr)"

# A file-size limit: the writes past it fail (the limit's signal is ignored, as the player does
# itself), and the file holds the frames that fit, readable.
(
    trap '' XFSZ
    ulimit -f 40
    run 1 "sound past the size limit" --out limited.wav road
    grep -q "cannot write the sound file limited.wav" stderr || fail "limit: $(cat stderr)"
)
[ "$(stat -c %s limited.wav)" = 40960 ] || fail "limit: $(stat -c %s limited.wav) bytes"
[ "$(soxi -s limited.wav)" = $(( (40960 - 44) / 4 )) ] || fail "limit: the header says $(soxi -s limited.wav) frames"
(
    ulimit -f 40
    run 1 "trace past the size limit" --out small.flac --trace limited.trace road
    grep -q "cannot write the trace limited.trace" stderr || fail "trace limit: $(cat stderr)"
)

# The picture.
run 1 "picture into /dev/full" --out out.wav --png /dev/full road
grep -q "/dev/full" stderr || fail "png: $(cat stderr)"

# A run-time error keeps its code when an output fails too.
run 2 "missing instrument and a full trace" --out out.wav --trace /dev/full missing_instrument
grep -qP '^Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4}\.\r$' stdout || fail "error line: $(cat -A stdout)"

# An output that names the song, the font, an instrument or another output: refused before anything is written.
cp road.kpl mine.kpl
sum=$(md5sum <mine.kpl)
ln -s mine.kpl link.wav
cp "$BIN/../data/9x16.fon" . # the font is looked for in the current directory first
fsum=$(md5sum <9x16.fon) isum=$(md5sum <sine.sbi)
for args in "--trace mine.kpl" "--out ./Mine.kpl.wav --trace ./mine.kpl" "--out link.wav" "--png mine.kpl" \
            "--trace 9x16.fon" "--trace ./sine.sbi" "--out x.wav --png x.wav" "--trace t.txt --png ./t.txt"; do
    rm -f x.wav t.txt
    # shellcheck disable=SC2086
    run 1 "$args" $args mine
    grep -q "nothing was written" stderr || fail "$args: $(cat stderr)"
    [ "$(md5sum <mine.kpl)" = "$sum" ] || fail "$args: the song was changed"
    [ "$(md5sum <9x16.fon)" = "$fsum" ] || fail "$args: the font was changed"
    [ "$(md5sum <sine.sbi)" = "$isum" ] || fail "$args: the instrument was changed"
    [ ! -e x.wav ] && [ ! -e t.txt ] && [ ! -e Mine.kpl.wav ] || fail "$args: an output was made"
done
# Outputs into one device harm nothing.
run 0 "two outputs into /dev/null" --out out.wav --trace /dev/null --png /dev/null mine
echo PASS
