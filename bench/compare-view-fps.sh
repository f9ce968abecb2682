#!/bin/sh
# compare-view-fps.sh [build dir] [--walk]: frames per second while a 1,000,000-triangle STL turns on
# screen, ReliefViewer against f3d, on one virtual X server with Mesa's software rasteriser.
#
# ReliefViewer opens the STL through File > Open (driven with xdotool) and turns it with its rotation
# timer, which draws frames back to back when one takes longer than the timer's step; the startup probe
# logs the time of every 10th window swap, and the rate is taken over the swaps after the model is on
# screen. f3d opens the same file in a window of the size of ReliefViewer's view, shows its own
# counter (--fps), and is turned by a mouse drag; its counter is read from the screenshot by eye.
# --walk makes ReliefViewer's painter walk every face in immediate mode instead of drawing from its
# buffers (RV_MODEL_BUFFERS=0), as it drew before it kept buffers; RV_SPLIT_DRAW=0 in the environment
# keeps its big passes on one context, as it drew before it split them.
# Prints ReliefViewer's frames per second and leaves the screenshots in $WORK (F3D_RESOLUTION=w,h sets
# f3d's window to the size of ReliefViewer's view as the screenshot shows it).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
walk=0
[ "${2:-}" = "--walk" ] && walk=1
for tool in Xvfb xdotool import f3d python3 cc; do
  command -v "$tool" >/dev/null || { echo "compare-view-fps.sh: $tool is missing" >&2; exit 2; }
done
WORK=${WORK:-$(mktemp -d)}
mkdir -p "$WORK/xdg" "$WORK/home"
chmod 700 "$WORK/xdg"
[ -f "$WORK/big.stl" ] || python3 "$here/make-big-stl.py" "$WORK/big.stl" 1000000 >/dev/null
cc -O2 -shared -fPIC -o "$WORK/probe.so" "$here/StartupProbe.c" -ldl

Xvfb :91 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=:91 XDG_RUNTIME_DIR="$WORK/xdg" HOME="$WORK/home" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb

# ReliefViewer: open the file, then count swaps for 20 s.
rm -f "$WORK/swaps.log"
env LD_PRELOAD="$WORK/probe.so" STARTUP_PROBE_SKIP=0 STARTUP_PROBE_STAY=1 STARTUP_PROBE_EVERY=10 \
  STARTUP_PROBE_LOG="$WORK/swaps.log" RV_MODEL_BUFFERS=$((1 - walk)) "$build/src/app/ReliefViewer" &
ours=$!
sleep 6
xdotool mousemove 24 26 click 1
sleep 2
xdotool mousemove 787 612 click 1 type "$WORK/big.stl"
xdotool key Return
sleep 1
xdotool key Return
sleep 10
start=$(tail -n 1 "$WORK/swaps.log" | awk '{print $2, $3}')
sleep 20
end=$(tail -n 1 "$WORK/swaps.log" | awk '{print $2, $3}')
import -window root "$WORK/ours.png"
kill $ours 2>/dev/null || true
wait $ours 2>/dev/null || true
echo "$start $end" | awk '{printf "ReliefViewer: %.2f fps over %d frames\n", ($3 - $1) * 1000 / ($4 - $2), $3 - $1}'

# f3d: the same file, its counter on, turned by a drag; the counter shows the last frame's rate.
f3d --fps --resolution "${F3D_RESOLUTION:-1024,768}" --dry-run "$WORK/big.stl" 2>/dev/null &
theirs=$!
sleep 15
xdotool mousemove 500 400 mousedown 1
for i in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove_relative 15 0
  sleep 0.5
  # The counter while it turns, three times: it shows the last frame's rate only.
  case $i in 4 | 7 | 10) import -window root "$WORK/f3d-$i.png" ;; esac
done
xdotool mouseup 1
sleep 3
import -window root "$WORK/f3d.png"
kill $theirs 2>/dev/null || true
echo "screenshots: $WORK/ours.png $WORK/f3d.png, and $WORK/f3d-4.png, f3d-7.png, f3d-10.png while it turns (f3d's counter in its window's corner)"
