#!/bin/sh
# split-fit.sh [bench_model_view_fps ...]: the split draw against one context on a 2-million-facet STL
# (made by make-big-stl.py in $WORK, default /tmp/split-fit), on all processors, under taskset -c 0-1,
# with LP_NUM_THREADS=1, and under address-space limits of 3 and 2.5 GB with 16 helpers asked for and
# with the default count. Each line: the binary, the case, ms per frame, peak memory and helpers, or
# "failed" / "crashed". More than one binary (an older build's) runs the same cases in the same sitting.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=${WORK:-/tmp/split-fit}
frames=${FRAMES:-10}
mkdir -p "$work"
stl=$work/big2m.stl
[ -f "$stl" ] || python3 "$here/make-big-stl.py" "$stl" 2000000 >/dev/null
[ $# -gt 0 ] || set -- "$here/../build/bench/bench_model_view_fps"

one() {  # one <binary> <label> <limit kB or -> [env...] [-- taskset args]
  bin=$1 label=$2 limit=$3
  shift 3
  out=$( (
    [ "$limit" = - ] || ulimit -v "$limit"
    env DISPLAY= LIBGL_ALWAYS_SOFTWARE=1 "$@" "$bin" --frames "$frames" --file "$stl" 2>&1
  ) )
  rc=$?
  ms=$(printf '%s\n' "$out" | sed -n 's/.*ms per frame \([0-9.]*\).*/\1/p')
  peak=$(printf '%s\n' "$out" | sed -n 's/^peak memory \([0-9]*\) MB.*helpers \([0-9]*\).*/\1 MB, helpers \2/p')
  if [ -n "$ms" ]; then
    echo "$(basename "$bin") | $label | $ms ms | ${peak:-peak not printed}"
  elif [ $rc -ge 128 ] || printf '%s' "$out" | grep -q "terminate\|LLVM ERROR"; then
    echo "$(basename "$bin") | $label | crashed (exit $rc)"
  else
    echo "$(basename "$bin") | $label | failed (exit $rc)"
  fi
}

for bin in "$@"; do
  one "$bin" "one context" - RV_SPLIT_DRAW=0
  one "$bin" "split" -
  one "$bin" "one context, taskset -c 0-1" - RV_SPLIT_DRAW=0 taskset -c 0-1
  one "$bin" "split, taskset -c 0-1" - taskset -c 0-1
  one "$bin" "one context, LP_NUM_THREADS=1" - RV_SPLIT_DRAW=0 LP_NUM_THREADS=1
  one "$bin" "split, LP_NUM_THREADS=1" - LP_NUM_THREADS=1
  for limit in 3000000 2500000; do
    one "$bin" "one context, ulimit -v $limit" $limit RV_SPLIT_DRAW=0
    one "$bin" "split, ulimit -v $limit" $limit
    one "$bin" "16 helpers asked, ulimit -v $limit" $limit RV_SPLIT_WORKERS=16
  done
done
