#!/usr/bin/env bash
# The main road, this build against another, in one run: the picture-to-relief import of a 12 MP photo
# (bench_import_pipeline, the sum of its stages) and the frame of a 2.1M-facet STL (bench_model_view_fps),
# interleaved pairs, medians and their ratio (this / other). FRAMES frames a run (default 20; the first
# passes of a big model draw on one context while the split's pace watches, which a short run shows).
#   bench/compare-main-road.sh <other build's bench dir> [photo.jpg big.stl]
# Without files they are made in $WORK: convert -size 4000x3000 plasma:fractal; make-big-stl.py 2100000.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 1 ]] || { echo "usage: bench/compare-main-road.sh <other bench dir> [photo big.stl]" >&2; exit 1; }
other=$(realpath "$1")
this=${BUILD_BENCH:-$here/../build/bench}
RUNS=${RUNS:-5}
FRAMES=${FRAMES:-20}
WORK=${WORK:-$(mktemp -d)}
photo=${2:-$WORK/photo.jpg}
stl=${3:-$WORK/big.stl}
[[ -f $photo ]] || convert -size 4000x3000 plasma:fractal "$photo"
[[ -f $stl ]] || python3 "$here/make-big-stl.py" "$stl" 2100000 >/dev/null
relief() { "$1/bench_import_pipeline" "$photo" 2>/dev/null | awk '$3 == "ms" && $1 != "normals" {s += $2} END {print s}'; }
frame() { "$1/bench_model_view_fps" --frames "$FRAMES" --file "$stl" 2>/dev/null | sed -n 's/.*ms per frame \([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
declare -a rt ro ft fo
# Each run's order turns with each pair: a run that follows the big frame's (which frees over a gigabyte)
# was up to a tenth slower, whichever build it was.
for ((i = 0; i < RUNS; ++i)); do
  if ((i % 2 == 0)); then
    rt+=("$(relief "$this")"); ro+=("$(relief "$other")")
    ft+=("$(frame "$this")"); fo+=("$(frame "$other")")
  else
    ro+=("$(relief "$other")"); rt+=("$(relief "$this")")
    fo+=("$(frame "$other")"); ft+=("$(frame "$this")")
  fi
done
show() {
  local t o
  t=$(printf '%s\n' "${@:2:$RUNS}" | median)
  o=$(printf '%s\n' "${@:$((RUNS + 2))}" | median)
  printf '%-28s this %8.1f ms  other %8.1f ms  ratio %.3f\n' "$1" "$t" "$o" "$(echo "$t / $o" | bc -l)"
}
show "relief import (12 MP)" "${rt[@]}" "${ro[@]}"
show "2.1M-facet frame" "${ft[@]}" "${fo[@]}"
