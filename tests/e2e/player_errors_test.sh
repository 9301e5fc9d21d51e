#!/usr/bin/env bash
# Failures end the player with "Runtime error N at XXXX:YYYY." (CR LF) and exit code N, nothing put back,
# and the sound file still finished.
source "$(dirname "$0")/player_lib.sh"

expect_error() {
    local code=$1 what=$2; shift 2
    play "$@"
    [ "$RC" = "$code" ] || fail "$what: exit code $RC, not $code"
    grep -qxP "Runtime error $code at [0-9A-F]{4}:[0-9A-F]{4}\.\r" "$WORK/stdout" || fail "$what: $(cat -A "$WORK/stdout")"
    [ "$(wc -l <"$WORK/stdout")" = 1 ] || fail "$what: more than the error line"
    soxi "$WORK/out.wav" >/dev/null || fail "$what: the sound file was not finished"
    [ "$(grep -c '^out 038a' "$WORK/trace.txt")" -le 1 ] || fail "$what: OPL3 mode was switched off"
}

expect_error 2 "missing song" nosuch
expect_error 2 "missing instrument" missing_instrument
expect_error 100 "13-byte instrument" short_instrument
expect_error 106 "o before m" o_before_m

# The 106 comes from reading the row's letter as a number: nothing of the row is played.
! grep -q '^delay' "$WORK/trace.txt" || fail "o before m: a row was played"

# Without a name the player opens ".kpl" alone.
cd "$WORK"
RC=0; "$BIN/duriz" --out none.wav >/dev/null || RC=$?
[ "$RC" = 2 ] || fail "no name, no .kpl: exit code $RC"
printf 'r found\n' >.kpl
"$BIN/duriz" --out found.wav || fail "no name: .kpl was not played"
echo PASS
