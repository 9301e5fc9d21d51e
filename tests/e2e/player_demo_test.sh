#!/usr/bin/env bash
# The demo song renders from anywhere (its instruments are found beside it), lasts exactly its row
# schedule plus the calibration lead-in, and is neither silent nor clipped.
source "$(dirname "$0")/player_lib.sh"
song=$SRC/songs/demo.kpl

# What the demo must show of the song language.
for name in $(tr -d '\r' <"$song" | awk '/^u /{print $2}' | sort -u); do
    ls "$SRC/songs/" | grep -qix "$name.sbi" || fail "instrument $name is not shipped beside the song"
done
[ "$(tr -d '\r' <"$song" | awk '/^u /{print $2}' | sort -u | wc -l)" -ge 3 ] || fail "fewer than three instruments"
for cmd in '^c\r' '^a ' '^o ' '^[dDtT]\r' '^m .*tau'; do grep -qP "$cmd" "$song" || fail "no line like $cmd"; done

cd "$WORK"
"$BIN/duriz" --out demo.wav --trace demo.trace "$SRC/songs/demo" >stdout || fail "exit code $?"
[ ! -s stdout ] || fail "it printed: $(cat stdout)"

# Three waits a row and one after each arpeggio key-on (every arpeggio row keys all of 3..6 on).
rows=$(grep -c '^m' "$song")
arps=$(grep -c '^a ' "$song")
[ "$(grep -c '^delay' demo.trace)" = $((3 * rows + 4 * arps)) ] || fail "not the waits of $rows rows"

# 48 kHz: a tick is 2636 samples, the calibration takes 5273, a wait of ms lets round(ms*2636/55) pass.
expected=$(awk '/^delay/ && $2 > 0 {n += int($2 * 2636 / 55 + 0.5)} END {print n + 5273}' demo.trace)
[ "$(soxi -s demo.wav)" = "$expected" ] || fail "$(soxi -s demo.wav) samples, the schedule says $expected"
seconds=$(soxi -D demo.wav)
awk -v s="$seconds" 'BEGIN {exit !(s >= 30 && s <= 60)}' || fail "the demo lasts $seconds s"

stats=$(sox demo.wav -n stats 2>&1)
peak=$(awk '/^Pk lev dB/{print $4}' <<<"$stats")
rms=$(awk '/^RMS lev dB/{print $4}' <<<"$stats")
awk -v p="$peak" -v r="$rms" 'BEGIN {exit !(p < -1 && r > -35)}' || fail "peak $peak dB, RMS $rms dB"
# No second of the music proper is silent.
for t in $(seq 1 4 36); do
    r=$(sox demo.wav -n trim "$t" 1 stats 2>&1 | awk '/^RMS lev dB/{print $4}')
    awk -v r="$r" 'BEGIN {exit !(r > -45)}' || fail "silent at $t s ($r dB)"
done
echo PASS
