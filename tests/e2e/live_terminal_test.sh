#!/usr/bin/env bash
# The player without a display: it says so, plays in real time, takes its keys from the terminal
# (Esc ends it) and leaves the terminal as it found it.
source "$(dirname "$0")/live_lib.sh"
command -v script >/dev/null || fail "script (util-linux) is missing"
export SDL_VIDEODRIVER=x11
unset DISPLAY WAYLAND_DISPLAY
song=$FIXTURES/live/rows
"$BIN/duriz" --volume 248 --out "$WORK/offline.wav" "$song" >/dev/null
whole=$(soxi -D "$WORK/offline.wav")

# No terminal either: the whole song, and a word on why no key can be typed.
rc=0; "$BIN/duriz" --volume 248 "$song" </dev/null >"$WORK/stdout" 2>"$WORK/stderr" || rc=$?
[ "$rc" = 0 ] || fail "ended with $rc: $(cat "$WORK/stderr")"
grep -q "no display.*without a window.*no keys" "$WORK/stderr" || fail "said: $(cat "$WORK/stderr")"
live_wav "$WORK/live.wav"
total=$(soxi -D "$WORK/live.wav")
awk -v t="$total" -v w="$whole" 'BEGIN{exit !(t >= w - 0.1 && t <= w + 2)}' || fail "played ${total}s of ${whole}s"

# On a terminal: a lone Esc byte ends the song early; then the terminal is back in its own mode.
rm -f "$SDL_DISKAUDIOFILE"
{ sleep 1; printf '\033'; sleep 4; } |
    script -qec "'$BIN/duriz' --volume 248 '$song' 2>'$WORK/stderr2'; echo rc=\$?; stty -a" /dev/null >"$WORK/tty.txt"
grep -q "rc=0" "$WORK/tty.txt" || fail "on a terminal: $(cat "$WORK/tty.txt" "$WORK/stderr2")"
grep -q "keys come from this terminal" "$WORK/stderr2" || fail "said: $(cat "$WORK/stderr2")"
grep -Eq "(^| )icanon( |$)" "$WORK/tty.txt" && grep -Eq "(^| )echo( |$)" "$WORK/tty.txt" ||
    fail "the terminal was left raw: $(grep -E "icanon|echo" "$WORK/tty.txt")"
live_wav "$WORK/live.wav"
total=$(soxi -D "$WORK/live.wav")
awk -v t="$total" -v w="$whole" 'BEGIN{exit !(t < w - 1)}' || fail "Esc did not end the ${whole}s song early (${total}s)"
# A run-time error on a terminal leaves it as it found it too.
script -qec "'$BIN/duriz' '$WORK/no_such_song' 2>/dev/null; echo rc=\$?; stty -a" /dev/null </dev/null >"$WORK/tty2.txt"
grep -q "Runtime error 2 at" "$WORK/tty2.txt" && grep -q "rc=2" "$WORK/tty2.txt" || fail "missing song: $(cat "$WORK/tty2.txt")"
grep -Eq "(^| )icanon( |$)" "$WORK/tty2.txt" || fail "a run-time error left the terminal raw"

echo "windowless: whole song ${whole}s; Esc from the terminal after ${total}s"
