#!/usr/bin/env bash
# Times whole processes, ours (bench_model_file_load) against assimp's ReadFile with triangulation,
# joined vertices and smooth normals (bench_assimp_file_load), on the same files, and prints each
# one's median and best wall time and the ratios.
#   bench/compare-assimp.sh [file ...]
# Without files it makes (once, in $BENCH_DATA) and times the default set: a binary STL of 1M
# triangles (bench/make-big-stl.py, target 10x), the 3DS file of bench/make-big-3ds.py (10x) and an
# OBJ of 2M vertices (bench/make-big-obj.py, 5x).
# BUILD_DIR (default build, under the source folder) holds both harnesses: build it in Release,
#   BUILD_DIR=build-perf scripts/build -DCMAKE_BUILD_TYPE=Release
# RUNS (default 7) runs per process after one warm-up run; hyperfine (Debian's) times them when it
# is installed, else the shell's clock does.
set -euo pipefail
files=()
for f in "$@"; do files+=("$(realpath -- "$f")"); done  # named from the caller's folder
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-7}
BENCH_DATA=${BENCH_DATA:-${TMPDIR:-/tmp}/rv-bench-data}
ours="$BUILD_DIR/bench/bench_model_file_load"
theirs="$BUILD_DIR/bench/bench_assimp_file_load"
for exe in "$ours" "$theirs"; do
  if [ ! -x "$exe" ]; then
    echo "missing $exe: build the benchmarks (libassimp-dev is needed for the second)" >&2
    exit 2
  fi
done

# The default set, with the speed-up each file must reach.
declare -A target=()
if [ ${#files[@]} -eq 0 ]; then
  mkdir -p "$BENCH_DATA"
  [ -s "$BENCH_DATA/big.stl" ] || python3 bench/make-big-stl.py "$BENCH_DATA/big.stl" 1000000 >&2
  [ -s "$BENCH_DATA/big.3ds" ] || python3 bench/make-big-3ds.py "$BENCH_DATA/big.3ds" >&2
  [ -s "$BENCH_DATA/big.obj" ] || python3 bench/make-big-obj.py "$BENCH_DATA/big.obj" 2000000 >&2
  files=("$BENCH_DATA/big.stl" "$BENCH_DATA/big.3ds" "$BENCH_DATA/big.obj")
  target["$BENCH_DATA/big.stl"]=10
  target["$BENCH_DATA/big.3ds"]=10
  target["$BENCH_DATA/big.obj"]=5
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "median best" in milliseconds of RUNS runs of the command.
time_runs() {
  if command -v hyperfine >/dev/null; then
    hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$work/t.json" "$(printf '%q ' "$@")" \
      >/dev/null 2>&1
    python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]
print("%.1f %.1f" % (r["median"] * 1000, r["min"] * 1000))' "$work/t.json"
  else
    "$@" >/dev/null 2>&1
    local times=()
    for _ in $(seq "$RUNS"); do
      local t0 t1
      t0=$(date +%s%N)
      "$@" >/dev/null 2>&1
      t1=$(date +%s%N)
      times+=($(((t1 - t0) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
      m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.1f %.1f\n", m / 1000, t[1] / 1000 }'
  fi
}

status=0
for f in "${files[@]}"; do
  echo "$f"
  ours_line=$("$ours" "$f" 2>/dev/null) || { echo "  ours failed" >&2; status=1; continue; }
  theirs_line=$("$theirs" "$f" 2>/dev/null) || { echo "  assimp failed" >&2; status=1; continue; }
  read -r om ob < <(time_runs "$ours" "$f")
  read -r am ab < <(time_runs "$theirs" "$f")
  printf '  ours:   %-52s whole process: median %8.1f ms, best %8.1f ms\n' "$ours_line" "$om" "$ob"
  printf '  assimp: %-52s whole process: median %8.1f ms, best %8.1f ms\n' "$theirs_line" "$am" "$ab"
  ratio=$(awk -v a="$am" -v o="$om" 'BEGIN { printf "%.1f", a / o }')
  best=$(awk -v a="$ab" -v o="$ob" 'BEGIN { printf "%.1f", a / o }')
  verdict=""
  want=${target[$f]:-}
  if [ -n "$want" ]; then
    if awk -v r="$ratio" -v w="$want" 'BEGIN { exit !(r >= w) }'; then verdict=", target ${want}x met"
    else verdict=", target ${want}x MISSED"; fi
  fi
  echo "  ratio: ${ratio}x (medians), ${best}x (best runs)$verdict"
done
exit $status
