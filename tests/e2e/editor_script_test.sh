# The editor run headless from scripts: what reaches the chip, the files and the screen.
source "$(dirname "$0")/editor_lib.sh"

start=$'type piano\nkey Enter'

# One click on a key: the key-off of the note before, the 11 writes of the note (0xC0, the
# carrier's four, the modulator's four, 0xA0, 0xB0 with the key bit) and the key-off on release.
revu_run click "$start"$'\nclick 300 120'
got=$(session click.trace)
want="b0=00 c0=06 23=11 43=00 63=d3 83=54 20=21 40=10 60=f2 80=73 a0=6b b0=31 b0=11"
[ "$got" = "$want" ] || fail "one click: got '$got', want '$want'"
# Each register write is its address, 6 status reads, the data, 35 status reads.
awk '$1 == "out" && $2 == "0388" { if (n != "" && n != 41) bad = 1; n = 0 } $1 == "in" { n++ }
     END { exit bad }' click.trace || fail "the waits of a register write are not 6 and 35 reads"
# The start-up ends with the chip reset once and the instrument's 0xC0 and 0xBD; Esc resets it again.
[ "$(writes click.trace | head -245 | sort -u | wc -l)" = 245 ] || fail "start-up reset"
[ "$(writes click.trace | sed -n '246,247p' | paste -sd' ')" = "c0=06 bd=00" ] || fail "load writes"
[ "$(writes click.trace | tail -245 | head -1)" = "01=00" ] || fail "shutdown reset"

# "v" twice writes 0xBD twice and ends where it began.
revu_run vib "$start"$'\nkey v\nkey v'
[ "$(session vib.trace)" = "bd=40 bd=00" ] || fail "v twice: $(session vib.trace)"

# A press in the panel at (300, 340) sets the feedback to 8 and writes 0xC0 at once, before the release.
revu_run fbk "$start"$'\nmove 300 340\ndown\nwait 20\nshot fbk.png\nup'
[ "$(session fbk.trace)" = "c0=08 b0=00" ] || fail "panel press: $(session fbk.trace)"
[ "$(pixel fbk.png 290 340)" = 5555ff ] || fail "Fbk bar not at 8"
[ "$(pixel fbk.png 290 341)" = 000000 ] || fail "Fbk bar longer than 8"

# "t" with a typed name writes the 16 bytes of the voice ("p" flipped the connection bit first).
revu_run save "$start"$'\nkey p\nkey t\ntype saved\nkey Enter'
[ "$(od -An -tx1 saved.sbi | tr -d ' \n')" = 01100f0207030201000d030504010700 ] ||
    fail "saved bytes: $(od -An -tx1 saved.sbi)"
[ "$(session save.trace)" = "c0=07" ] || fail "save wrote to the chip: $(session save.trace)"
[ ! -s save.err ] || fail "a saved voice left a recovery file: $(cat save.err)"

# "l" with a wrong name asks again, then loads; the screen shows the loaded voice.
revu_run load "$start"$'\nkey l\ntype nosuch\nkey Enter\ntype bright\nkey Enter\nshot load.png'
[ "$(session load.trace)" = "c0=0e bd=c0" ] || fail "load: $(session load.trace)"
[ "$(pixel load.png 290 370)" = 5555ff ] || fail "Fbk bar of 14 not drawn"
[ "$(pixel load.png 290 371)" = 000000 ] || fail "Fbk bar of 14 too long"

# Start-up: the keyboard, the labels and the bars of the loaded voice.
revu_run shot "$start"$'\nshot start.png'
check() { [ "$(pixel start.png "$1" "$2")" = "$3" ] || fail "start-up frame at ($1, $2): $(pixel start.png "$1" "$2"), want $3"; }
check 0 100 ffffff;  check 18 180 ffffff; check 19 170 000000; check 0 181 000000  # white keys
check 12 100 555555; check 25 150 555555; check 25 151 ffffff; check 639 150 555555 # black keys
check 10 300 0000aa; check 10 305 0000aa; check 10 306 000000                        # Mul 1
check 50 320 00aa00; check 50 321 000000                                             # Vol 0x10: 20 pixels
check 90 375 00aaaa; check 90 376 000000                                             # Att 15
check 290 330 5555ff; check 290 331 000000                                           # Fbk 6
check 570 305 aaaaaa; check 570 306 000000                                           # carrier Eff 1
check 120 412 00aa00; check 121 412 000000                                           # KSL 0: one column
yellow=0
for x in $(seq 100 195); do for y in 250 252 254 256; do
    [ "$(pixel start.png "$x" "$y")" = ffff55 ] && yellow=$((yellow + 1)); done; done
[ "$yellow" -gt 40 ] || fail "no heading text in yellow at (100, 250)"
[ "$(pixel start.png 72 8)" = 000000 ] || fail "the prompt was not blacked out"

# Esc with unsaved changes keeps the voice under $XDG_STATE_HOME/revu and says where.
revu_run keep "$start"$'\nkey a'
kept=$(sed -n 's/^revu: unsaved changes kept in //p' keep.err)
[ -f "$kept" ] || fail "no recovery file: $(cat keep.err)"
case "$kept" in "$XDG_STATE_HOME"/revu/piano-*.sbi) ;; *) fail "recovery file in the wrong place: $kept" ;; esac
[ "$(od -An -tx1 "$kept" | tr -d ' \n')" = "$(od -An -tx1 piano.sbi | tr -d ' \n' | sed 's/00$/80/')" ] ||
    fail "recovery bytes: $(od -An -tx1 "$kept")"
[ ! -s shot.err ] || fail "an unchanged voice said something: $(cat shot.err)"

# A held note sounds into --out for as long as the button is held.
revu_run sound "$start"$'\nmove 300 120\ndown\nwait 500\nup\nwait 100' --out sound.wav
[ "$(soxi -s sound.wav)" = 28800 ] || fail "sound length $(soxi -s sound.wav)"
peak=$(sox sound.wav -n trim 0 0.4 stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || fail "the held note is silent (peak $peak)"

# The script ending at a prompt is an error, not a hang.
printf 'type nosuch\nkey Enter\n' > stuck.script
if "$BIN/revu" --script stuck.script > /dev/null 2> stuck.err; then fail "ended at a prompt with 0"; fi
grep -q "asks for a name" stuck.err || fail "no word on the stuck prompt: $(cat stuck.err)"

echo PASS
