#!/usr/bin/env bash
# What opening a model costs the program, driven through the window with xdotool on a virtual X server
# of its own: for each file, a fresh program opens it beside the demo scene (No to the release question,
# so nothing is freed meanwhile) and draws it; printed are the file's size and how far the address space
# (VmPeak) and the resident size (VmHWM) went above where they stood before the open, in MB, and the
# larger of the two over the file's size.
#
#   bench/open-memory.sh big.stl big.obj big.3ds ...
#
# Make the files with bench/make-big-stl.py, make-big-obj.py and make-big-3ds.py. The estimate the open
# refusal gives (modelio/OpglModelOpenCost.cpp) is fitted to these figures.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -ge 1 ]] || { echo "usage: bench/open-memory.sh model..." >&2; exit 1; }
files=()
for f in "$@"; do files+=("$(realpath "$f")"); done
printf '%-28s %8s %8s %8s %10s\n' file file-mb vm-mb rss-mb per-byte
for file in "${files[@]}"; do
  (
    NAME=open-memory
    source bench/program-window.sh
    settle
    vm0=$(status VmSize) rss0=$(status VmRSS)
    # A start-up peak above the open's hides it: then the sizes after the open stand for it.
    peak0=$(status VmPeak) hwm0=$(status VmHWM)
    xdotool mousemove 22 26 click 1
    timeout 20 xdotool search --sync --onlyvisible --name "Open 3D Model File" >/dev/null
    sleep 0.5
    xdotool type --delay 5 "$file"
    xdotool key Return
    sleep 1.5
    xdotool key n
    settle
    peak=$(status VmPeak) hwm=$(status VmHWM)
    ((peak > peak0)) || peak=$(status VmSize)
    ((hwm > hwm0)) || hwm=$(status VmRSS)
    bytes=$(stat -c %s "$file")
    awk -v f="$(basename "$file")" -v b="$bytes" -v vm=$((peak - vm0)) -v rss=$((hwm - rss0)) 'BEGIN {
      m = vm > rss ? vm : rss
      printf "%-28s %8.1f %8.1f %8.1f %10.2f\n", f, b / 1048576, vm / 1024, rss / 1024, m * 1024 / b }'
  )
done
