#!/usr/bin/env bash
# Offline renders for a person: progress on a terminal only, the render from a machine time on (the
# tail of the whole render, sample for sample), stems that mix back into the whole render, and a
# word on the command line's second word.
source "$(dirname "$0")/player_lib.sh"
command -v script >/dev/null || fail "script (util-linux) is missing"
cd "$WORK"
cp "$SRC/songs/demo.kpl" "$SRC"/songs/*.sbi .
"$BIN/duriz" --out full.wav demo 2>stderr || fail "demo: $(cat stderr)"
[ ! -s stderr ] || fail "a render into a file said something with stderr no terminal: $(cat stderr)"
frames=$(soxi -s full.wav)

# Progress on a terminal: redrawn in place, then one last line of what was written.
# Nuked renders slowly enough for the bar to be drawn (the own core is done before its first redraw),
# and sample for sample the same.
script -qec "'$BIN/duriz' --emulator nuked --out tty.wav demo" /dev/null >tty.txt </dev/null
cmp -s full.wav tty.wav || fail "the render on a terminal is not the same file"
grep -aq $'\rduriz: \[#*-*\] *[0-9]*%  [0-9]:[0-9][0-9]\.[0-9] of music  [0-9.]*x\e\[K' tty.txt ||
    fail "no progress line: $(cat -A tty.txt | head -c 600)"
tr '\r' '\n' <tty.txt | grep -aqP '^(\e\[K)?duriz: wrote tty.wav: 0:40\.8 of music in [0-9.]+ s \([0-9.]+x\)$' ||
    fail "no last line: $(cat -A tty.txt | tail -c 300)"

# --from: the tail of the whole render, sample for sample; the chip ran through what came before.
for ms in 0 1 12345 40000; do
    "$BIN/duriz" --out from.wav --from $ms demo || fail "--from $ms failed"
    skip=$(( (ms * 48000 + 500) / 1000 ))
    cmp <(tail -c +$((44 + 4 * skip + 1)) full.wav) <(tail -c +45 from.wav) || fail "--from $ms is not the tail of the whole render"
    [ "$(soxi -s from.wav)" = $((frames - skip)) ] || fail "--from $ms: $(soxi -s from.wav) frames"
done
"$BIN/duriz" --out past.wav --from 60000 demo 2>stderr || fail "--from past the end failed"
[ "$(soxi -s past.wav)" = 0 ] || fail "--from past the end wrote sound"
grep -qxF "duriz: --from 60000 is past the song's end at 0:40.8: no sound was written" stderr || fail "past the end: $(cat stderr)"

# Stems: one file per sounding channel, named by its instrument (a copy by the one it copies), the
# others silent at the chip; mixed they give the whole render, within one step per stem.
printf 'u bass\r\nc\r\nu flute\r\nu piano\r\no 150\r\nm C 3 2 G 3 2 E 5 1 tau 1\r\nm jat jat G 5 1 tau 1\r\nm C 3 4 E 3 4 C 6 2 tau 1\r\nm jat jat jat tau 1\r\n' >mix.kpl
"$BIN/duriz" --out mix.wav --stems stems --trace mix.trace mix 2>stderr || fail "stems: $(cat stderr)"
[ "$(cd stems && echo *)" = "01-bass.wav 02-bass.wav 03-flute.wav" ] || fail "stems: $(ls stems)"
"$BIN/duriz" --out alone.wav --trace alone.trace mix
cmp -s mix.wav alone.wav && cmp -s mix.trace alone.trace || fail "--stems changed the whole render or its trace"
/usr/bin/python3 - mix.wav stems/*.wav <<'PY' || fail "the stems do not mix into the whole render"
import sys, wave
def samples(p):
    w = wave.open(p)
    b = w.readframes(w.getnframes())
    return [int.from_bytes(b[i:i + 2], "little", signed=True) for i in range(0, len(b), 2)]
whole, stems = samples(sys.argv[1]), [samples(p) for p in sys.argv[2:]]
assert all(len(s) == len(whole) for s in stems), "lengths differ"
alone = [max(abs(v) for v in s) for s in stems]
assert min(alone) > 1000, f"a stem is near silent: {alone}"
worst = max(abs(sum(col) - w) for w, col in zip(whole, zip(*stems)))
assert max(abs(v) for v in whole) < 30000, "the mix clips"
assert worst <= len(stems), f"off by {worst}"
print(f"stems {alone}, mixed off by at most {worst}")
PY
# With --from the stems start there too; each is its whole stem's tail.
"$BIN/duriz" --stems late --from 500 mix || fail "stems from 500 ms"
cmp <(tail -c +$((44 + 4 * 24000 + 1)) stems/03-flute.wav) <(tail -c +45 late/03-flute.wav) || fail "a late stem is not the tail"

# The song is the first word: a second one is ignored, and said so; --help shows one SONG.
"$BIN/duriz" --out two.wav --from 40000 demo extra 2>stderr || fail "two words: $(cat stderr)"
grep -qxF "duriz: \"extra\" after the song's name is ignored: one song at a time, options before it" stderr ||
    fail "two words: $(cat stderr)"
"$BIN/duriz" --from 40000 --out one.wav "demo --out x.wav" 2>stderr
grep -qF "\"--out x.wav\" after the song's name is ignored" stderr || fail "one argument, two words: $(cat stderr)"
cmp -s two.wav one.wav || fail "the second word changed the render"
"$BIN/duriz" --help >help.txt
grep -q '^Usage: duriz \[OPTIONS\] \[SONG\]$' help.txt || fail "usage: $(grep Usage help.txt)"
grep -qE '^  SONG +The song.s name without ".kpl"' help.txt || fail "SONG: $(grep -A2 Positionals help.txt)"
grep -q "a second word is ignored" help.txt || fail "--help does not tell the second word"
echo PASS
