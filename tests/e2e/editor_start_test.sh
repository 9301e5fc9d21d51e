# How the editor starts: from an instrument named on the command line (as the prompt's load of
# that name, without the prompt), from a plain voice with --new, or asking, where Esc ends it.
source "$(dirname "$0")/editor_lib.sh"

# revu_code NAME SCRIPT-TEXT [ARGS]: the exit code; the trace goes to NAME.trace.
revu_code() {
    printf '%s\n' "$2" > "$1.script"
    local rc=0
    timeout 60 "$BIN/revu" --script "$1.script" --trace "$1.trace" "${@:3}" > "$1.out" 2> "$1.err" || rc=$?
    echo "$rc"
}
same() { cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"; }

# --- A named instrument: the writes and the frame of the prompt's load, with or without .sbi ---
after=$'click 300 120\nkey a\nshot SHOT'
revu_run asked $'type piano\nkey Enter\n'"${after/SHOT/asked.png}"
for name in piano piano.sbi PIANO.SBI; do
    revu_run "given_$name" "${after/SHOT/given_$name.png}" "$name"
    same asked.trace "given_$name.trace" "revu $name"
    same asked.png "given_$name.png" "revu $name"
done
# The keys after it are the script's first events: nothing typed, nothing flushed.
[ "$(session given_piano.trace)" = "b0=00 c0=06 23=11 43=00 63=d3 83=54 20=21 40=10 60=f2 80=73 a0=6b b0=31 b0=11 bd=80" ] ||
    fail "revu piano: $(session given_piano.trace)"
# Edits to it are kept as any load's are.
grep -q "unsaved changes kept in $work/state/revu/piano-" given_piano.err || fail "no recovery: $(cat given_piano.err)"
# "piano.sbi.sbi" is what the prompt would look for after typing "piano.sbi": one .sbi comes off.
cp piano.sbi double.sbi.sbi
revu_run double "" double.sbi.sbi
[ "$(writes double.trace | sed -n '246,247p' | paste -sd' ')" = "c0=06 bd=00" ] || fail "double.sbi.sbi did not load"

# --- One that cannot be loaded: said, exit 1, before anything is opened or written -----------
for c in "nosuch|cannot open nosuch.sbi: no such file" "len13|cannot load len13.sbi: too short for an instrument" \
         "nodir/x|cannot open nodir/x.sbi: no such folder"; do
    name=${c%%|*}
    rm -f bad.trace
    rc=$(revu_code bad "" "$name")
    [ "$rc" = 1 ] || fail "revu $name: exit $rc"
    [ "$(cat bad.err)" = "revu: ${c#*|}" ] || fail "revu $name said: $(cat bad.err)"
    [ ! -e bad.trace ] || fail "revu $name: the trace was opened"
    [ ! -s bad.out ] || fail "revu $name wrote on stdout: $(cat bad.out)"
done
# A named instrument is an input: no output may be it.
cp piano.sbi keep.sbi
rc=0; "$BIN/revu" --script /dev/null --out keep.sbi keep > clash.out 2> clash.err || rc=$?
[ "$rc" = 1 ] && cmp -s piano.sbi keep.sbi || fail "--out over the instrument: exit $rc ($(cat clash.err))"
grep -q "nothing is written" clash.err || fail "--out over the instrument said: $(cat clash.err)"

# --- --new: a plain sine voice at once, as a 16-byte file holding it would load ----------------
revu_run fresh $'shot fresh.png\nclick 300 120\nkey a' --new
[ "$(writes fresh.trace | sed -n '246,247p' | paste -sd' ')" = "c0=00 bd=00" ] || fail "--new load writes"
[ "$(session fresh.trace)" = "b0=00 c0=00 23=21 43=00 63=f4 83=07 20=21 40=3f 60=f4 80=07 a0=6b b0=31 b0=11 bd=80" ] ||
    fail "--new: $(session fresh.trace)"
[ "$(pixel fresh.png 330 305)" = 0000aa ] && [ "$(pixel fresh.png 330 306)" = 000000 ] || fail "carrier Mul bar not at 1"
[ "$(pixel fresh.png 50 378)" = 00aa00 ] || fail "modulator Vol bar not at 63"
grep -q "unsaved changes kept in $work/state/revu/revu-" fresh.err || fail "--new edits not kept: $(cat fresh.err)"
rc=$(revu_code both "" --new piano)
[ "$rc" = 1 ] || fail "--new with a file: exit $rc"
"$BIN/revu" --help > help.txt
grep -q "piano or piano.sbi" help.txt && grep -q -- "--new" help.txt && grep -q "release 7" help.txt ||
    fail "--help does not tell FILE and --new: $(cat help.txt)"

# --- Asking: Esc at the first prompt ends the editor as Esc ends its loop ----------------------
# (a key that is not typed comes at once and the prompt's flush would take it: a person first types.)
for keys in $'type pia\nkey Esc' $'type nosuch\nkey Enter\ntype x\nkey Esc'; do
    rc=$(revu_code esc "$keys")
    [ "$rc" = 0 ] || fail "Esc at the first prompt: exit $rc ($(cat esc.err))"
    [ "$(writes esc.trace | wc -l)" = 490 ] && [ "$(writes esc.trace | sed -n 246p)" = "01=00" ] ||
        fail "Esc at the first prompt: not the two resets alone"
    [ ! -s esc.err ] || fail "Esc at the first prompt said: $(cat esc.err)"
done
# At a later prompt Esc is still no key of the line.
revu_run later $'type piano\nkey Enter\nkey l\ntype x\nkey Esc\nkey Backspace\ntype bright\nkey Enter'
[ "$(session later.trace)" = "c0=0e bd=c0" ] || fail "Esc at a later prompt: $(session later.trace)"
echo PASS
