#!/bin/sh
# split-fit.sh [bench_model_view_fps ...]: the split draw against one context on a 2-million-facet STL (made
# by make-big-stl.py in $WORK, default /tmp/split-fit) under the loads and limits a user meets:
#   quiet          nothing else running
#   busy           as many busy processes as processors, started and ended here
#   busy x3        three times as many
#   build          a parallel build of this project in $WORK/load-build (ccache off, BUILD_JOBS jobs, default
#                  three per processor), when BUILD_LOAD=1
#   taskset -c 0-1 two processors
#   8 helpers asked on one processor (taskset -c 0): a split that loses, to see it step back
#   ulimit -v      address-space limits of 3 and 2.5 GB, also with 16 helpers asked for
#   cgroup         memory cgroups of 900 and 700 MB, where one can be made (root, cgroup v1 or v2)
# More than one binary (an older build's) runs each case in turn, so that all meet the same load. Each line:
# the binary, the case, ms per frame, peak memory and helpers (and the split's own counts where the binary
# prints them), or "failed" / "crashed"; each split line is followed by its ratio to the one-context line.
# CASES limits the run to cases whose label holds one of its words (e.g. CASES="quiet busy").
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=${WORK:-/tmp/split-fit}
frames=${FRAMES:-30}
cases=${CASES:-}
mkdir -p "$work"
stl=$work/big2m.stl
[ -f "$stl" ] || python3 "$here/make-big-stl.py" "$stl" 2000000 >/dev/null
[ $# -gt 0 ] || set -- "$here/../build/bench/bench_model_view_fps"
cpus=$(nproc)
load_pids=""
cgroups=""

stop_load() {
  for p in $load_pids; do kill "$p" 2>/dev/null; done
  for p in $load_pids; do wait "$p" 2>/dev/null; done
  load_pids=""
}
cleanup() {
  stop_load
  for g in $cgroups; do rmdir "$g" 2>/dev/null; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

busy() {  # busy <count>: that many processes spinning on a processor each
  i=0
  while [ "$i" -lt "$1" ]; do
    sh -c 'while :; do :; done' &
    load_pids="$load_pids $!"
    i=$((i + 1))
  done
  sleep 2
}

build_load() {
  mkdir -p "$work/load-build"
  cmake -S "$here/.." -B "$work/load-build" -G Ninja >/dev/null 2>&1 || return 1
  ninja -C "$work/load-build" -t clean >/dev/null 2>&1
  (CCACHE_DISABLE=1 exec ninja -C "$work/load-build" -j "${BUILD_JOBS:-$((cpus * 3))}" >/dev/null 2>&1) &
  load_pids="$load_pids $!"
  sleep 20
}

# A memory cgroup of <MB>, printed as the file a process writes its pid into; nothing when none can be made.
make_cgroup() {
  for base in /sys/fs/cgroup/memory /sys/fs/cgroup/unified /sys/fs/cgroup; do
    g=$base/split-fit-$$-$1
    if [ -f "$base/memory.limit_in_bytes" ] || [ -f "$base/cgroup.controllers" ]; then
      mkdir "$g" 2>/dev/null || continue
      if [ -f "$g/memory.limit_in_bytes" ]; then
        echo $(($1 * 1048576)) >"$g/memory.limit_in_bytes" 2>/dev/null || { rmdir "$g"; continue; }
      elif [ -f "$g/memory.max" ]; then
        echo $(($1 * 1048576)) >"$g/memory.max" 2>/dev/null || { rmdir "$g"; continue; }
      else
        rmdir "$g"
        continue
      fi
      echo "$g/cgroup.procs"
      return 0
    fi
  done
  return 1
}

one_ms=""
one() {  # one <binary> <label> <limit kB or -> <cgroup procs file or -> [env...] [taskset ...]
  bin=$1 label=$2 limit=$3 group=$4
  shift 4
  out=$( (
    [ "$limit" = - ] || ulimit -v "$limit"
    exec sh -c '[ "$0" = - ] || echo $$ >"$0"; exec "$@"' "$group" \
      env DISPLAY= LIBGL_ALWAYS_SOFTWARE=1 "$@" "$bin" --frames "$frames" --file "$stl" 2>&1
  ) )
  rc=$?
  ms=$(printf '%s\n' "$out" | sed -n 's/.*ms per frame \([0-9.]*\).*/\1/p')
  peak=$(printf '%s\n' "$out" | sed -n 's/^peak memory \([0-9]*\) MB, peak address space \([0-9]*\) MB, split helpers \(.*\)/\1 MB, \2 MB address space, helpers \3/p')
  if [ -n "$ms" ]; then
    ratio=""
    case $label in
      "one context"*) one_ms=$ms ;;
      *) [ -n "$one_ms" ] && ratio=" | $(echo "$ms $one_ms" | awk '{printf "%.2f of one context", $1 / $2}')" ;;
    esac
    echo "$(dirname "$(dirname "$bin")") | $label | $ms ms | ${peak:-peak not printed}$ratio"
  elif [ $rc -ge 128 ] || printf '%s' "$out" | grep -q "terminate\|LLVM ERROR"; then
    echo "$(dirname "$(dirname "$bin")") | $label | crashed (exit $rc)"
  else
    echo "$(dirname "$(dirname "$bin")") | $label | failed (exit $rc)"
  fi
}

wanted() {
  [ -z "$cases" ] && return 0
  for w in $cases; do case $1 in *"$w"*) return 0 ;; esac; done
  return 1
}

pair() {  # pair <case> <limit> <cgroup> [env...]: one context then split, for every binary
  c=$1 limit=$2 group=$3
  shift 3
  for bin in $BINS; do
    one_ms=""
    one "$bin" "one context, $c" "$limit" "$group" RV_SPLIT_DRAW=0 "$@"
    one "$bin" "split, $c" "$limit" "$group" "$@"
  done
}

BINS="$*"
echo "$(date -u '+%F %T') | $cpus processors | load $(cut -d' ' -f1-3 /proc/loadavg) | $frames frames"
if wanted quiet; then pair quiet - -; fi
if wanted busy; then
  busy "$cpus"
  pair "busy ($cpus busy processes)" - -
  stop_load
  busy $((cpus * 3))
  pair "busy x3 ($((cpus * 3)) busy processes)" - -
  stop_load
fi
if [ "${BUILD_LOAD:-0}" = 1 ] && wanted build; then
  if build_load; then
    pair "during a parallel build (load $(cut -d' ' -f1 /proc/loadavg))" - -
  else
    echo "build load: cannot configure $work/load-build"
  fi
  stop_load
fi
if wanted taskset; then pair "taskset -c 0-1" - - taskset -c 0-1; fi
# A split made to lose: more helpers than processors, where the pace must step back to one context.
if wanted helpers; then pair "taskset -c 0, 8 helpers asked" - - RV_SPLIT_WORKERS=8 taskset -c 0; fi
if wanted ulimit; then
  for limit in 3000000 2500000; do
    pair "ulimit -v $limit" "$limit" -
    one_ms=""
    for bin in $BINS; do one "$bin" "16 helpers asked, ulimit -v $limit" "$limit" - RV_SPLIT_WORKERS=16; done
  done
fi
if wanted cgroup; then
  for mb in 900 700; do
    if group=$(make_cgroup $mb); then
      cgroups="$cgroups ${group%/cgroup.procs}"
      pair "memory cgroup of $mb MB" - "$group"
    else
      echo "memory cgroup of $mb MB: cannot be made here"
    fi
  done
fi
