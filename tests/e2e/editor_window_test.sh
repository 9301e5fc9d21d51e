# The editor in a real window under Xvfb: the frame after start-up is the headless one, a click on
# a key sounds a note (in what SDL's disk audio driver wrote), the title marks unsaved changes.
source "$(dirname "$0")/editor_lib.sh"
for tool in Xvfb xdotool import compare sox; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/setup installs it)"
done

# A display of our own.
for n in $(seq 70 99); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
revu_pid=
cleanup() {
    [ -n "$revu_pid" ] && kill "$revu_pid" 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=":$n"
for _ in $(seq 50); do xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done

# The headless frame to compare with.
revu_run headless $'type piano\nkey Enter\nshot headless.png'

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/live.raw
"$BIN/revu" > live.out 2> live.err &
revu_pid=$!
wid=
for _ in $(seq 100); do
    wid=$(xdotool search --name '^revu' 2> /dev/null | head -1) && [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || fail "no window: $(cat live.err)"
# Waits until the title is $1.
title_is() {
    for _ in $(seq 100); do
        [ "$(xdotool getwindowname "$wid" 2> /dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "title '$(xdotool getwindowname "$wid")', want '$1'"
}
# Type after the prompt shows, as a person would: it flushes the keys typed before it.
for _ in $(seq 100); do
    import -window "$wid" -crop 640x16+0+0 top.png 2> /dev/null &&
        [ "$(convert top.png -format '%[fx:maxima]' info: 2> /dev/null)" != 0 ] && break
    sleep 0.1
done
xdotool windowfocus --sync "$wid" 2> /dev/null || true
xdotool type --window "$wid" --delay 20 piano
xdotool key --window "$wid" Return
title_is "revu - piano.sbi"
sleep 0.3

# The window shows the frame scaled by whole factors, nearest neighbour.
import -window "$wid" live.png
size=$(identify -format '%wx%h' live.png)
w=${size%x*} h=${size#*x}
[ $((w % 640)) = 0 ] && [ $((h % 480)) = 0 ] || fail "window $size is no whole multiple of 640x480"
convert headless.png -sample "${w}x${h}!" headless_scaled.png
diff_px=$(compare -metric AE live.png headless_scaled.png null: 2>&1 || true)
[ "$diff_px" = 0 ] || fail "the window differs from the headless frame in $diff_px pixels"

# A click on the keyboard sounds a note: frame (300, 170) at the window's scale.
sx=$((w / 640)) sy=$((h / 480))
xdotool mousemove --window "$wid" $((300 * sx + sx / 2)) $((170 * sy + sy / 2))
sleep 0.2
before=$(stat -c %s live.raw)
xdotool mousedown 1
sleep 0.4
xdotool mouseup 1
sleep 0.2
# "a" flips the tremolo depth: the voice now differs from the file.
xdotool key --window "$wid" a
title_is "revu - piano.sbi *"
xdotool key --window "$wid" Escape
for _ in $(seq 100); do kill -0 "$revu_pid" 2> /dev/null || break; sleep 0.1; done
wait "$revu_pid" && code=0 || code=$?
revu_pid=
[ "$code" = 0 ] || fail "revu ended with $code: $(cat live.err)"
grep -q "unsaved changes kept in" live.err || fail "no recovery note: $(cat live.err)"

# Silence until the click, a note after it.
quiet=$(head -c "$before" live.raw | sox -t raw -r 48000 -e signed -b 16 -c 2 - -n stat 2>&1 |
        awk '/Maximum amplitude/ { print $3 }')
loud=$(tail -c +$((before + 1)) live.raw | sox -t raw -r 48000 -e signed -b 16 -c 2 - -n stat 2>&1 |
       awk '/Maximum amplitude/ { print $3 }')
awk -v q="$quiet" -v l="$loud" 'BEGIN { exit !(q < 0.01 && l > 0.05) }' ||
    fail "no note from the click (peak $quiet before, $loud after)"
echo PASS
