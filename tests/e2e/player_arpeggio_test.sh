#!/usr/bin/env bash
# «a 2 30» before a row of three notes, osa16 200, tauko 20: waits 30, 30, 120, 10, 10 and the row keeps
# its 200 ms. The three channels come from «u sine», «c», «c» and so carry the same voice.
source "$(dirname "$0")/player_lib.sh"

play arpeggio
[ "$RC" = 0 ] || fail "exit code $RC"
writes "$WORK/trace.txt" | awk '/^105=01/{on=1; next} on && /^m30=/{exit} on' >"$WORK/song.txt"

# The copies: the same output byte and the same operator registers on channels 1, 2 and 3.
for ch in 0 1 2; do
    grep -E "^(c$ch|[2468]$ch|[2468]$((ch + 3)))=" "$WORK/song.txt" | sed "s/^\(.\)[0-5]=/\1x=/" | tr '\n' ' '
    echo
done | uniq | wc -l | grep -qx 1 || fail "u, c, c did not give three equal channels"

awk '/^a0=/{on=1} on' "$WORK/song.txt" >"$WORK/row.txt"
same "$WORK/row.txt" "the arpeggio row" <<'EOF2'
a0=57
b0=31
a1=b0
b1=31
delay 30
a2=02
b2=32
delay 30
delay 120
b0=11
b1=11
b2=12
delay 10
delay 10
EOF2
echo PASS
