#!/usr/bin/env bash
# The road of one note row: «m C 4 2 E 4 2» on two channels, then «m jat jat», line for line.
source "$(dirname "$0")/player_lib.sh"

play road
[ "$RC" = 0 ] || fail "exit code $RC"

# From the first key-on to the shutdown's mixer write.
awk '/^out 038a/{after=1} after && /^out 0388 a0/{on=1} on && /^out 0224/{exit} on' "$WORK/trace.txt" >"$WORK/rows.txt"
{
    sb_in a0 57; sb_in b0 31   # channel 1: C 4, f-number 343, block 4, key on
    sb_in a1 b0; sb_in b1 31   # channel 2: E 4, f-number 432
    echo "delay 180"           # osa16 - tauko; no count is 0 yet
    echo "delay 10"; echo "delay 10"
    echo "delay 180"           # «m jat jat»: both counts reach 0 ...
    sb_in b0 11; sb_in b1 11   # ... and both are keyed off at the pitch they had
    echo "delay 10"; echo "delay 10"
} | same "$WORK/rows.txt" "the two rows"

# The loads before them: output bits, operators carrier first, 0xBD from byte 15.
writes "$WORK/trace.txt" | awk '/^105=01/{on=1; next} on && /^a0=/{exit} on' >"$WORK/loads.txt"
for ch in 0 1; do
    echo "c$ch=30"
    for r in 2 4 6 8; do
        case $r in 2) v=21;; 4) v=00;; 6) v=f0;; 8) v=05;; esac
        echo "${r}$((ch + 3))=$v"
    done
    for r in 2 4 6 8; do
        case $r in 2) v=21;; 4) v=3f;; 6) v=f0;; 8) v=05;; esac
        echo "${r}${ch}=$v"
    done
    echo "bd=00"
done | same "$WORK/loads.txt" "the two instrument loads"
echo PASS
