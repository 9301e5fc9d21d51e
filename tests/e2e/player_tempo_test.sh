#!/usr/bin/env bash
# The tempo commands as the rows' waits show them (no channels: each row is a step of silence).
source "$(dirname "$0")/player_lib.sh"

# «o $7D» is 125; «d» halves it to 62, «D» doubles that to 124; «p -5» makes the main wait 129 and
# each half rest -5 / 2 = -2, which passes at once.
play tempo
[ "$RC" = 0 ] || fail "exit code $RC"
grep '^delay' "$WORK/trace.txt" >"$WORK/delays.txt"
same "$WORK/delays.txt" "tempo" <<'EOF2'
delay 125
delay 0
delay 0
delay 62
delay 0
delay 0
delay 124
delay 0
delay 0
delay 129
delay -2
delay -2
EOF2

# The sound lasts the calibration (5273 samples at 48 kHz) plus the rows' waits to the sample:
# each delay of ms > 0 lets round(ms * 2636 / 55) samples pass.
expected=$(awk '/^delay/ && $2 > 0 {n += int($2 * 2636 / 55 + 0.5)} END {print n + 5273}' "$WORK/trace.txt")
got=$(soxi -s "$WORK/out.wav")
[ "$got" = "$expected" ] || fail "sound of $got samples, the schedule says $expected"
echo PASS
