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
#   MODE=cycles CYCLES=5 bench/release-memory.sh photo.jpg
#       The demo scene closed, then CYCLES times as a person does: Import > Raster Image on the file
#       drop-down, the file dialog, OK in the Image Process dialog, the sizes as offered, then Close All;
#       VmRSS with the one relief and after each Close All, and how far each Close All ends from the
#       first. Run it with RV_SPLIT_DRAW=0 too: the split draw's helper contexts hold memory of their own.
#   PROGRAM=<other ReliefViewer> ...    another build of it (its data is taken from the build)
#
# Make the files with: convert -size 4000x3000 plasma:fractal photo.jpg; python3 bench/make-big-stl.py
# big.stl 2100000 (2.1 M facets, 105 MB). The clicks assume the 1280 x 1024 screen made here.
set -euo pipefail
cd "$(dirname "$0")/.."
MODE=${MODE:-release}
usage() {
  echo "usage: bench/release-memory.sh photo.jpg big.stl, or MODE=cycles bench/release-memory.sh photo.jpg" >&2
  exit 1
}
if [[ $MODE == cycles ]]; then [[ $# -eq 1 ]] || usage; else [[ $# -eq 2 ]] || usage; fi
PHOTO=$(realpath "$1")
STL=$([[ $# -eq 2 ]] && realpath "$2" || true)
CYCLES=${CYCLES:-5}
NAME=release-memory
source bench/program-window.sh
report() {
  printf '%-34s VmRSS %5d MB  VmHWM %5d MB\n' "$1" $(($(status VmRSS) / 1024)) $(($(status VmHWM) / 1024))
}
# File > Open (the folder button), a typed full name, and the answer to the release question.
open_file() {
  xdotool mousemove 22 26 click 1
  await_window "Open 3D Model File"
  sleep 0.5
  xdotool type --delay 5 "$1"
  xdotool key Return
  sleep 1.5
  xdotool key "$2"
}
# The program's visible windows; a window closing during the search is not an error.
windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l || true; }
# Waits until the window takes clicks again (a relief is built on its thread): the file drop-down opens.
responsive() {
  local shown
  shown=$(windows)
  xdotool mousemove 44 26 click 1
  for _ in $(seq 1200); do
    (($(windows) > shown)) && break
    sleep 0.5
  done
  xdotool key Escape
}
# The relief's dialogs, then until the window takes clicks again.
relief_made() {
  relief_dialogs
  responsive
}
# Import > Raster Image of a picture; the scene is empty, so no question.
import_raster() {
  import_raster_menu "$1"
  relief_made
}
close_all() {
  xdotool mousemove 44 26 click 1
  sleep 1
  xdotool mousemove 62 99 click 1
  answer Confirm y
}

settle
report "after start"
if [[ $MODE == cycles ]]; then
  close_all
  settle
  report "demo scene closed"
  first=
  for cycle in $(seq "$CYCLES"); do
    import_raster "$PHOTO"
    settle
    report "cycle $cycle: one relief"
    close_all
    settle
    now=$(($(status VmRSS) / 1024))
    first=${first:-$now}
    report "cycle $cycle: after Close All"
    printf '%-34s %+5d MB\n' "  against the first Close All" $((now - first))
  done
  exit 0
fi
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
relief_made
settle
report "relief beside the demo scene"
open_file "$STL" n
settle
report "STL beside them"
close_all
settle
report "after Close All"
