#!/usr/bin/env bash
# Runs RUN.BAT of drive directory DIR in DOSBox in a window under Xvfb and
# types KEYS into it with xdotool, each after the pause before it:
#   realKeyboard.sh DIR 'key1 key2 ...'
# "pause:MS" waits MS milliseconds; "file:NAME" waits (up to 20 s) until the
# batch has made DIR/NAME, so that keys reach the program they are meant for;
# "cell:ROW,COLUMN" moves the mouse onto a text cell, "click:1" (or 3, the
# right button) clicks.
# DOSBox's screenshots (Ctrl+F5) land in DIR/CAPTURE.
set -u
dir="$1"
keys="$2"
mkdir -p "$dir/CAPTURE"
cat > "$dir/DOSBOX.CNF" <<CNF
[sdl]
output=surface
autolock=${DOSBOX_AUTOLOCK:-true}
[dosbox]
machine=${DOSBOX_MACHINE:-svga_s3}
captures=$dir/CAPTURE
[cpu]
cycles=max
[speaker]
pcspeaker=false
[autoexec]
CNF
# Xvfb picks a free display itself and writes its number (a fixed number
# can be taken, or left locked by an earlier run). Under a loaded machine
# DOSBox now and then cannot open the display it was given; it ends at once
# having run nothing, and the two are started again (three tries).
start_display_and_dosbox() {
    : > "$dir/display.txt"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display.txt" >"$dir/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 200); do [ -s "$dir/display.txt" ] && break; sleep 0.05; done
    DISPLAY=":$(tr -d '\n' < "$dir/display.txt")"
    export DISPLAY
    for _ in $(seq 200); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
    SDL_AUDIODRIVER=dummy dosbox -conf "$dir/DOSBOX.CNF" -c "mount c \"$dir\"" -c "c:" -c "call RUN.BAT" -c "exit" \
        >"$dir/dosbox.log" 2>&1 &
    box=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name DOSBox 2>/dev/null | head -1)
        [ -n "$window" ] && break
        kill -0 "$box" 2>/dev/null || break
        sleep 0.1
    done
}
for _ in 1 2 3; do
    start_display_and_dosbox
    [ -n "$window" ] && break
    grep -q "Couldn't open X11 display" "$dir/dosbox.log" || break
    kill "$box" "$xvfb" 2>/dev/null; wait "$box" "$xvfb" 2>/dev/null
done
status=0
if [ -z "$window" ]; then
    echo "no DOSBox window" >&2
    status=1
else
    sleep 1.5
    xdotool windowfocus "$window" 2>/dev/null
    sleep 0.5
    for k in $keys; do
        case "$k" in
            pause:*) sleep "$(awk "BEGIN { print ${k#pause:} / 1000 }")" ;;
            file:*) for _ in $(seq 200); do [ -e "$dir/${k#file:}" ] && break; sleep 0.1; done ;;
            cell:*)   # cell:ROW,COLUMN puts the mouse on that text cell (80 x 25 in 640 x 400)
                cell=${k#cell:}
                xdotool mousemove --window "$window" $(( ${cell#*,} * 8 + 4 )) $(( ${cell%,*} * 16 + 8 )) 2>/dev/null
                sleep 0.25 ;;
            click:*)   # held a moment, as a hand does: the driver reports buttons as they are
                xdotool mousedown "${k#click:}" 2>/dev/null; sleep 0.2
                xdotool mouseup "${k#click:}" 2>/dev/null; sleep 0.4 ;;
            by:*)   # by:X,Y moves the mouse by host pixels (DOSBox, once the mouse is locked, reads motion)
                by=${k#by:}
                xdotool mousemove_relative -- "${by%,*}" "${by#*,}" 2>/dev/null
                sleep 0.25 ;;
            *) xdotool key "$k" 2>/dev/null; sleep 0.25 ;;
        esac
    done
fi
kill "$box" 2>/dev/null; wait "$box" 2>/dev/null
kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
rm -f "$dir/DOSBOX.CNF" "$dir/xvfb.log" "$dir/display.txt"
exit $status
