#!/usr/bin/env bash
# Notes from a MIDI keyboard in headless runs: the script's midi events and a FIFO given to --midi
# sound the editor's voice; each held key has a channel, the sustain pedal holds.
source "$(dirname "$0")/editor_lib.sh"
start=$'type piano\nkey Enter'

# The key-on and key-off writes of a trace's session (0xB0..0xB8), joined by blanks.
keys() { session "$1" | tr ' ' '\n' | grep '^b[0-8]=' | paste -sd' '; }

# A MIDI note is the click's note at the same key (C sharp of block 4, key 61), without the
# click's key-off of the note before.
revu_run click "$start"$'\nclick 300 120'
revu_run note "$start"$'\nmidi 90 3D 64\nwait 50\nmidi 80 3D 00'
want=$(session click.trace | sed 's/^b0=00 //')
[ "$(session note.trace)" = "$want" ] || fail "MIDI note: got '$(session note.trace)', want '$want'"

# A chord under the pedal, with running status, a clock byte inside a message and a SysEx between:
# three channels; the key-ups (note-ons of velocity 0) wait for the pedal to come up.
revu_run chord "$start"$'
midi B0 40 7F
midi 90 3C F8 64 40 64 43 64
wait 300
midi F0 7E 7F 09 01 F7
midi 90 3C 00 40 00 43 00
wait 200
midi B0 40 00
wait 200' --out chord.wav
want="b0=31 b1=31 b2=32 b0=11 b1=11 b2=12"
[ "$(keys chord.trace)" = "$want" ] || fail "chord: got '$(keys chord.trace)', want '$want'"
# Each extra channel gets the voice's feedback byte in its own 0xC0 register.
for c in c1 c2; do session chord.trace | grep -q "$c=06" || fail "no $c write for the chord"; done
peak=$(sox chord.wav -n trim 0 0.45 stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || fail "the chord is silent (peak $peak)"
tail=$(sox chord.wav -n trim 0.6 stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
awk -v p="$peak" -v t="$tail" 'BEGIN { exit !(t < p / 4) }' || fail "the pedal did not let go (peak $peak, then $tail)"

# Bytes written into a FIFO reach the editor as it polls.
mkfifo keys.fifo
exec 3<> keys.fifo
printf '\x90\x3c\x64\xfe\x3e\x64' >&3   # running status, active sensing between
printf '\x80\x3c\x00\x3e\x00' >&3
revu_run fifo "$start"$'\nwait 100' --midi keys.fifo
exec 3>&-
want="b0=31 b1=31 b0=11 b1=11"
[ "$(keys fifo.trace)" = "$want" ] || fail "FIFO: got '$(keys fifo.trace)', want '$want'"

# A MIDI input that is not there ends the run before it starts, saying why.
if "$BIN/revu" --script note.script --midi nosuch.fifo > none.out 2> none.err; then fail "a missing --midi ran"; fi
grep -q "cannot open nosuch.fifo" none.err || fail "no word on the missing input: $(cat none.err)"
[ ! -s none.out ] || fail "the missing input printed on stdout: $(cat none.out)"

echo "PASS (chord peak $peak, after the pedal $tail)"
