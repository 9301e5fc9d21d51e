# Helpers for the player's end-to-end tests (sourced, not run on its own).
set -euo pipefail
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The card's volume a live run left on this machine is not these runs' start.
export XDG_STATE_HOME=$WORK/state

# Runs duriz offline on a fixture song with a trace; extra options before the song.
# Leaves $WORK/out.wav, $WORK/trace.txt, $WORK/stdout and the exit code in $RC.
play() {
    local song=$1; shift
    RC=0
    "$BIN/duriz" --out "$WORK/out.wav" --trace "$WORK/trace.txt" "$@" "$FIXTURES/player/$song" \
        >"$WORK/stdout" 2>"$WORK/stderr" || RC=$?
}

# The trace lines of one register write through sb_in (2 and 12 status reads).
sb_in() {
    echo "out 0388 $1"
    printf 'in 0388 00\n%.0s' 1 2
    echo "out 0389 $2"
    printf 'in 0388 00\n%.0s' $(seq 12)
}

# The trace as register writes (RR=VV, 1RR for the second bank, mixer as mRR=VV) and delays.
writes() {
    awk '/^out 0388/{a=$3} /^out 038a/{a="1"$3} /^out 0389/{print a "=" $3}
         /^out 0224/{m=$3} /^out 0225/{print "m" m "=" $3} /^in 0225/{print "m" m "?" $3}
         /^delay/{print}' "$1"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# Compares a file with expected text on stdin, showing the difference.
same() {
    local d
    d=$(diff -u <(cat) "$1") && return 0
    printf '%s\n' "$d" | head -40 >&2
    fail "$2"
}
