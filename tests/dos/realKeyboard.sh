#!/usr/bin/env bash
# Runs RUN.BAT of drive directory DIR in DOSBox in a window under Xvfb and
# types KEYS into it with xdotool, each after the pause before it:
#   realKeyboard.sh DIR 'key1 key2 ...'
# "pause:MS" waits MS milliseconds; "file:NAME" waits (up to 20 s) until the
# batch has made DIR/NAME, so that keys reach the program they are meant for.
# DOSBox's screenshots (Ctrl+F5) land in DIR/CAPTURE.
set -u
dir="$1"
keys="$2"
display=":$((100 + $$ % 800))"
mkdir -p "$dir/CAPTURE"
cat > "$dir/DOSBOX.CNF" <<CNF
[sdl]
output=surface
[dosbox]
machine=${DOSBOX_MACHINE:-svga_s3}
captures=$dir/CAPTURE
[cpu]
cycles=max
[speaker]
pcspeaker=false
[autoexec]
CNF
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
SDL_AUDIODRIVER=dummy dosbox -conf "$dir/DOSBOX.CNF" -c "mount c \"$dir\"" -c "c:" -c "call RUN.BAT" -c "exit" \
    >"$dir/dosbox.log" 2>&1 &
box=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name DOSBox 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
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
            *) xdotool key "$k" 2>/dev/null; sleep 0.25 ;;
        esac
    done
fi
kill "$box" 2>/dev/null; wait "$box" 2>/dev/null
kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
rm -f "$dir/DOSBOX.CNF" "$dir/xvfb.log"
exit $status
