#!/usr/bin/env bash
# The editor's captures (--dro, --vgm) with --script: an OPL2's registers that adplay renders into the
# editor's own sound; the VGM's track is named after the instrument file.
source "$(dirname "$0")/editor_lib.sh"
PY=/usr/bin/python3
within() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {d = a - b; if (d < 0) d = -d; exit !(d <= t)}'; }
value() { awk -v k="$1" '$1 == k {print $2}' "$2"; }

script=$'type piano\nkey Enter\nwait 300'
for x in 300 220 380 260; do script+=$'\n'"move $x 120"$'\ndown\nwait 600\nup\nwait 400'; done
revu_run play "$script" --out play.wav --dro play.dro
revu_run play44 "$script" --rate 44100 --out play44.wav --vgm play.vgm
[ ! -s play.err ] && [ ! -s play44.err ] || fail "it said: $(cat play.err play44.err)"

# An OPL2 capture: hardware type 0 in the DRO; the YM3812's clock and no YMF262 in the VGM.
[ "$(od -An -tu1 -j20 -N1 play.dro | tr -d ' ')" = 0 ] || fail "DRO hardware type is not OPL2"
[ "$(od -An -tu4 -j80 -N4 play.vgm | tr -d ' ')" = 3579545 ] || fail "no YM3812 clock"
[ "$(od -An -tu4 -j92 -N4 play.vgm | tr -d ' ')" = 0 ] || fail "a YMF262 clock in the editor's VGM"
od -An -tx1 -v play.vgm | tr -d ' \n' | grep -q "7000690061006e006f002e00730062006900" ||
    fail "the GD3 track is not piano.sbi"

adplay -e nuked -O disk -d dro.wav -f 48000 --16bit --stereo -o play.dro >adplay.out 2>&1 || fail "adplay: $(cat adplay.out)"
adplay -e nuked -O disk -d vgm.wav -f 44100 --16bit --stereo -o play.vgm >>adplay.out 2>&1 || fail "adplay: $(cat adplay.out)"
grep -q "Video Game Music 1.51 (OPL2)" adplay.out || fail "adplay took the VGM for: $(cat adplay.out)"
for kind in dro vgm; do
    ours=play.wav; [ $kind = vgm ] && ours=play44.wav
    $PY "$SRC/tests/e2e/compare_renders.py" $ours $kind.wav >$kind.cmp
    sed "s/^/$kind: /" $kind.cmp
    # adplay writes its sound file in whole buffers of 1024 frames.
    within "$(value length_ours $kind.cmp)" "$(value length_theirs $kind.cmp)" 1024 || fail "$kind lengths differ"
    awk '$1 ~ /^envelope_corr/ && $2 < 0.9 {exit 1}' $kind.cmp || fail "$kind envelopes differ"
done

# A capture never overwrites the script.
rc=0; "$BIN/revu" --script play.script --dro play.script >out 2>err || rc=$?
[ $rc -ne 0 ] && grep -q "is the script" err && [ "$(head -1 play.script)" = "type piano" ] ||
    fail "the script was a capture: exit $rc: $(cat err)"
echo PASS
