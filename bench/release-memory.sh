#!/usr/bin/env bash
# Resident memory through open, relief import and release, driven through the window with xdotool on a
# virtual X server of its own (the program copied into a temp dir beside links to its data):
#
#   bench/release-memory.sh photo.jpg big.stl
#       VmRSS after start, after the photo is imported as a relief (defaults through the dialogs, the demo
#       scene kept), after the STL is opened beside them (No to the release question), and after Close
#       All: released models should give their memory back.
#   MODE=reopen bench/release-memory.sh photo.jpg big.stl
#       VmHWM after the STL is opened in place of the demo scene and after it is opened again over itself
#       (Yes to the release question both times): the peak of a model read over itself.
#   PROGRAM=<other ReliefViewer> ...    another build of it (its data is taken from the build)
#
# Make the files with: convert -size 4000x3000 plasma:fractal photo.jpg; python3 bench/make-big-stl.py
# big.stl 2100000 (2.1 M facets, 105 MB). The clicks assume the 1280 x 1024 screen made here.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 2 ]] || { echo "usage: bench/release-memory.sh photo.jpg big.stl" >&2; exit 1; }
PHOTO=$(realpath "$1")
STL=$(realpath "$2")
MODE=${MODE:-release}
NAME=release-memory
source bench/program-window.sh
# Waits until the resident size holds within 2 MB for 2 s (the work is done, the frames go on).
settle() {
  local last=0 still=0 now
  for _ in $(seq 600); do
    sleep 0.5
    now=$(status VmRSS)
    if ((now - last < 2048 && last - now < 2048)); then ((++still >= 4)) && return; else still=0; fi
    last=$now
  done
}
report() {
  printf '%-34s VmRSS %5d MB  VmHWM %5d MB\n' "$1" $(($(status VmRSS) / 1024)) $(($(status VmHWM) / 1024))
}
# File > Open (the folder button), a typed full name, and the answer to the release question.
open_file() {
  xdotool mousemove 22 26 click 1
  timeout 20 xdotool search --sync --onlyvisible --name "Open 3D Model File" >/dev/null
  sleep 0.5
  xdotool type --delay 5 "$1"
  xdotool key Return
  sleep 1.5
  xdotool key "$2"
}
close_all() {
  xdotool mousemove 44 26 click 1
  sleep 1
  xdotool mousemove 62 99 click 1
  sleep 1
  xdotool key y
}

settle
report "after start"
if [[ $MODE == reopen ]]; then
  open_file "$STL" y
  settle
  report "STL in place of the demo scene"
  open_file "$STL" y
  settle
  report "STL again over itself"
  exit 0
fi
open_file "$PHOTO" n
# The picture dialog (its OK), then width, height, base and smoothness as offered, and not a face.
sleep 3
xdotool mousemove 909 740 click 1
for _ in 1 2 3 4; do
  sleep 1
  xdotool key Return
done
sleep 1
xdotool key n
settle
report "relief beside the demo scene"
open_file "$STL" n
settle
report "STL beside them"
close_all
settle
report "after Close All"
