#!/usr/bin/env bash
# SIGTERM and SIGHUP end a live song as Esc does: the pass in hand finishes, the card's volume is put
# back and kept for the next run, OPL3 mode is left and the chip reset; exit 0, no run-time error.
source "$(dirname "$0")/player_lib.sh"
unset DISPLAY WAYLAND_DISPLAY
export SDL_AUDIODRIVER=disk XDG_STATE_HOME=$WORK/state

for sig in TERM HUP; do
    rm -rf "$WORK/state"
    SDL_DISKAUDIOFILE=$WORK/$sig.raw "$BIN/duriz" --volume 200 --trace "$WORK/$sig.trace" \
        "$SRC/songs/demo" </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
    pid=$!
    # Wait until the song plays: its first key-on is in the trace.
    for _ in $(seq 100); do grep -q '^out 0389 3' "$WORK/$sig.trace" 2>/dev/null && break; sleep 0.05; done
    kill -"$sig" "$pid"
    RC=0
    wait "$pid" || RC=$?
    [ "$RC" = 0 ] || fail "SIG$sig: exit $RC: $(cat "$WORK/stdout" "$WORK/stderr")"
    grep -q 'Runtime error' "$WORK/stdout" && fail "SIG$sig: $(cat "$WORK/stdout")"
    # The shutdown's own writes end the trace: the volume back, OPL3 mode off, the reset up to 0xF5.
    w=$(writes "$WORK/$sig.trace" | tail -250)
    grep -qx 'm30=c8' <<<"$w" || fail "SIG$sig: the volume was not put back"
    grep -qx '105=00' <<<"$w" || fail "SIG$sig: OPL3 mode was not left"
    [ "$(writes "$WORK/$sig.trace" | tail -1)" = "f5=00" ] || fail "SIG$sig: the chip was not reset at the end"
    [ "$(cat "$WORK/state/duriz/mixer")" = 200 ] || fail "SIG$sig: the volume was not kept for the next run"
    # The song was cut short: the demo lasts 40 s.
    [ "$(stat -c %s "$WORK/$sig.raw")" -lt $((48000 * 4 * 20)) ] || fail "SIG$sig: the song played on"
done
echo "ok"
