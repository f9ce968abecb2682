#!/usr/bin/env bash
# The text and binary model readers, this build against another build of bench_model_file_load (an
# older commit's, say), in one run: a 2M-facet binary STL, the same model as ASCII STL, a 2M-vertex
# OBJ, an OBJ of 500k quads and 100k faces of eight corners (one in five notched) and a 1M-face SMF,
# each read by the two harnesses in turn (A B A B ...) after a warm-up.
#   bench/compare-readers.sh <other bench_model_file_load>
# BUILD_DIR (default build) holds this build's harnesses; RUNS (default 5) pairs a file. The files are
# made once in $BENCH_DATA. Each line gives the medians of the harness's own load time (reading and
# normals) and the ratio this / other, the median of the pairs' ratios.
set -euo pipefail
other=$(realpath -- "${1:?usage: $0 <other bench_model_file_load>}")
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
BENCH_DATA=${BENCH_DATA:-${TMPDIR:-/tmp}/rv-bench-data}
load="$BUILD_DIR/bench/bench_model_file_load"
save="$BUILD_DIR/bench/bench_model_file_save"
for h in "$load" "$save" "$other"; do [ -x "$h" ] || { echo "missing $h" >&2; exit 2; }; done
mkdir -p "$BENCH_DATA"
d=$BENCH_DATA
[ -s "$d/grid-2m.stl" ] || python3 bench/make-big-stl.py "$d/grid-2m.stl" 2000000 >/dev/null
[ -s "$d/grid-1m.stl" ] || python3 bench/make-big-stl.py "$d/grid-1m.stl" 1000000 >/dev/null
[ -s "$d/grid-2m-ascii.stl" ] || "$save" "$d/grid-2m.stl" "$d/grid-2m-ascii.stl" --ascii >/dev/null
[ -s "$d/grid-1m.smf" ] || "$save" "$d/grid-1m.stl" "$d/grid-1m.smf" >/dev/null
[ -s "$d/grid-2m.obj" ] || python3 bench/make-big-obj.py "$d/grid-2m.obj" 2000000 >/dev/null
[ -s "$d/polygons.obj" ] || python3 bench/make-big-obj.py --polygons "$d/polygons.obj" >/dev/null

ms() { "$@" 2>/dev/null | sed -n 's/.* ms \([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-22s %10s %10s %8s\n' file this-ms other-ms ratio
for f in grid-2m.stl grid-2m-ascii.stl grid-2m.obj polygons.obj grid-1m.smf; do
  ms "$load" "$d/$f" >/dev/null
  ms "$other" "$d/$f" >/dev/null
  a=() b=() r=()
  for _ in $(seq "$RUNS"); do
    x=$(ms "$load" "$d/$f")
    y=$(ms "$other" "$d/$f")
    [ -n "$x" ] && [ -n "$y" ] || { echo "$f: a harness failed" >&2; exit 1; }
    a+=("$x") b+=("$y") r+=("$(awk -v x="$x" -v y="$y" 'BEGIN { printf "%.4f", x / y }')")
  done
  printf '%-22s %10s %10s %8s\n' "$f" "$(printf '%s\n' "${a[@]}" | median)" "$(printf '%s\n' "${b[@]}" | median)" \
    "$(printf '%s\n' "${r[@]}" | median)"
done
