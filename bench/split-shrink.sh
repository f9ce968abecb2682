#!/bin/sh
# split-shrink.sh [bench_model_view_fps ...]: the split draw in a memory cgroup whose limit is lowered
# during the session, against one context (RV_SPLIT_DRAW=0) in the same. Each run starts the bench in a
# fresh group (swap off, no limit); after its first frame the limit is lowered to the group's usage then
# plus MARGIN MB (default 20), and the run goes on for FRAMES frames (default 60) with the pace off
# (RV_SPLIT_PACE=0: every pass splits while the budget gives helpers). RUNS runs of each mode (default 4),
# the modes' order alternating; WORKERS helpers asked (default 3: RV_SPLIT_WORKERS, still lowered to what
# memory holds). MODEL: 401k (default, 401,408 facets), 2m, or a model file; models are made by
# make-big-stl.py in $WORK (default /tmp/split-fit).
# Per run: completed or OOM-killed, the group's usage when the limit was lowered and the limit, the group's
# peak after that (sampled every 50 ms), VmHWM, and the helper count with the group's usage after the first
# frame, the last and every frame that changed the count, and what giving ended helpers' memory back
# took (the bench's --trace).
# Then per mode the completions. Needs root and cgroup v1 or v2 with the memory controller.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=${WORK:-/tmp/split-fit}
runs=${RUNS:-4}
frames=${FRAMES:-60}
margin=${MARGIN:-20}
workers=${WORKERS:-3}
mkdir -p "$work"
[ $# -gt 0 ] || set -- "$here/../build/bench/bench_model_view_fps"
BINS="$*"
nbins=$(echo "$BINS" | wc -w)
tmp=$work/shrink.$$
cgroup=""
bench_pid=""
sampler_pid=""

stl() {  # stl <name> <facets>: the model file, made once
  [ -f "$work/$1" ] || python3 "$here/make-big-stl.py" "$work/$1" "$2" >/dev/null
  echo "$work/$1"
}

cleanup() {
  [ -z "$sampler_pid" ] || kill "$sampler_pid" 2>/dev/null
  [ -z "$bench_pid" ] || kill "$bench_pid" 2>/dev/null
  if [ -n "$cgroup" ]; then  # a group goes only once its bench has
    kill -9 $(cat "$cgroup/cgroup.procs") 2>/dev/null
    i=0
    until rmdir "$cgroup" 2>/dev/null || [ "$i" -ge 50 ]; do sleep 0.1; i=$((i + 1)); done
  fi
  rm -f "$tmp" "$tmp".*
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A fresh memory cgroup without swap and without a limit, in $cgroup; its files in v1 or v2 names.
cg_make() {
  for base in /sys/fs/cgroup/memory /sys/fs/cgroup /sys/fs/cgroup/unified; do
    [ -f "$base/memory.limit_in_bytes" ] || [ -f "$base/cgroup.controllers" ] || continue
    # v2 gives a child its memory files only where the parent hands the controller down.
    [ ! -f "$base/cgroup.subtree_control" ] || grep -qw memory "$base/cgroup.subtree_control" ||
      echo +memory >"$base/cgroup.subtree_control" 2>/dev/null
    g=$base/split-shrink-$$-$1
    mkdir "$g" 2>/dev/null || continue
    if [ -f "$g/memory.limit_in_bytes" ]; then
      echo 0 >"$g/memory.swappiness" 2>/dev/null
      cg_usage=$g/memory.usage_in_bytes cg_limit=$g/memory.limit_in_bytes cg_swap=$g/memory.memsw.limit_in_bytes
      cgroup=$g
      return 0
    elif [ -f "$g/memory.max" ]; then
      [ ! -f "$g/memory.swap.max" ] || echo 0 >"$g/memory.swap.max"
      cg_usage=$g/memory.current cg_limit=$g/memory.max cg_swap=""
      cgroup=$g
      return 0
    fi
    rmdir "$g"
  done
  return 1
}
# cg_lower <bytes>: the group's limit (and v1's memory+swap limit, which may not be below it) to <bytes>.
cg_lower() {
  echo "$1" >"$cg_limit" || return 1
  [ -z "$cg_swap" ] || [ ! -f "$cg_swap" ] || echo "$1" >"$cg_swap" 2>/dev/null
  return 0
}
# The group's OOM kills ("-" where it does not count them).
cg_kills() {
  if [ -f "$cgroup/memory.oom_control" ]; then
    awk '$1 == "oom_kill" { k = $2 } END { print k == "" ? "-" : k }' "$cgroup/memory.oom_control"
  else
    awk '$1 == "oom_kill" { k = $2 } END { print k == "" ? "-" : k }' "$cgroup/memory.events"
  fi
}
mb() { echo $(($1 / 1048576)); }

# run <log> <bin> <model> [env...]: one run in a fresh group; sets rc, lowered_at, limit, kills and the
# samples in $tmp.samples (the group's usage in bytes, one a line, from the lowering on).
run() {
  r_log=$1 r_bin=$2 r_model=$3
  shift 3
  : >"$r_log"
  : >"$tmp.samples"
  sh -c 'echo $$ >"$0"; exec "$@"' "$cgroup/cgroup.procs" env DISPLAY= LIBGL_ALWAYS_SOFTWARE=1 RV_SPLIT_PACE=0 \
    RV_SPLIT_WORKERS="$workers" "$@" "$r_bin" --frames "$frames" --file "$r_model" --trace >"$r_log" 2>&1 &
  bench_pid=$!
  lowered_at=- limit=-
  while kill -0 "$bench_pid" 2>/dev/null; do
    if grep -q '^first frame' "$r_log"; then
      lowered_at=$(cat "$cg_usage")
      limit=$((lowered_at + margin * 1048576))
      cg_lower "$limit" || limit=-
      break
    fi
    sleep 0.02
  done
  # The group's usage until the bench ends.
  (while :; do cat "$cg_usage" >>"$tmp.samples"; sleep 0.05; done) 2>/dev/null &
  sampler_pid=$!
  wait "$bench_pid" 2>/dev/null
  rc=$?
  bench_pid=""
  kill "$sampler_pid" 2>/dev/null
  wait "$sampler_pid" 2>/dev/null
  sampler_pid=""
  kills=$(cg_kills)
}

case ${MODEL:-401k} in
  401k) model=$(stl big401k.stl 401408) ;;
  2m) model=$(stl big2m.stl 2000000) ;;
  *) model=$MODEL ;;
esac
# Read once out here, so that no group is charged for the file's pages.
cat "$model" >/dev/null
: >"$tmp.results"
echo "$(date -u '+%F %T') | $(nproc) processors | load $(cut -d' ' -f1-3 /proc/loadavg) | $frames frames of $model," \
  "limit lowered after the first frame to usage + $margin MB, pace off, $workers helpers asked, $runs runs of each mode"
n=1
while [ "$n" -le "$runs" ]; do
  b=0
  for bin in $BINS; do
    b=$((b + 1))
    if [ $((n % 2)) -eq 1 ]; then order="one split"; else order="split one"; fi
    for mode in $order; do
      if ! cg_make "$n-$b-$mode"; then
        echo "a memory cgroup cannot be made here (root and cgroup v1 or v2 with memory needed)"
        exit 1
      fi
      if [ "$mode" = one ]; then
        run "$tmp.log" "$bin" "$model" RV_SPLIT_DRAW=0
        label="one context"
      else
        run "$tmp.log" "$bin" "$model"
        label="split"
      fi
      if [ "$rc" -eq 0 ] && grep -q '^frames ' "$tmp.log"; then
        end="completed, $(sed -n 's/.*, ms per frame \([0-9.]*\),.*/\1/p' "$tmp.log") ms"
      elif [ "$rc" -eq 137 ] && [ "$kills" != - ] && [ "$kills" -gt 0 ]; then
        end="OOM-killed"
      else
        end="failed (exit $rc)"
      fi
      peak=$(sort -n "$tmp.samples" | tail -n 1)
      gave=$(sed -n 's/^frame [0-9]*: .*, gave back \([0-9]*\) times in \([0-9.]*\) ms/\1 give-backs, \2 ms/p' "$tmp.log" | tail -n 1)
      hwm=$(sed -n 's/^peak memory \([0-9]*\) MB.*/\1/p' "$tmp.log")
      trace=$(sed -n 's/^frame \([0-9]*\): split helpers \([0-9]*\), resident [0-9]* MB, group usage \([0-9]*\) MB.*/frame \1: \2 helpers, \3 MB/p' \
        "$tmp.log" | paste -sd';' | sed 's/;/; /g')
      [ "$lowered_at" = - ] || lowered_at=$(mb "$lowered_at")
      [ "$limit" = - ] || limit=$(mb "$limit")
      echo "$([ "$nbins" -eq 1 ] || echo "$bin | ")run $n | $label | $end |" \
        "usage at the first frame $lowered_at MB, limit $limit MB | peak after ${peak:+$(mb "$peak")} MB |" \
        "VmHWM ${hwm:--} MB | oom_kill $kills${trace:+ | usage $trace}${gave:+ | $gave}"
      echo "$b|$label|$end" >>"$tmp.results"
      kill -9 $(cat "$cgroup/cgroup.procs") 2>/dev/null
      i=0
      until rmdir "$cgroup" 2>/dev/null || [ "$i" -ge 50 ]; do sleep 0.1; i=$((i + 1)); done
      cgroup=""
    done
  done
  n=$((n + 1))
done
b=0
for bin in $BINS; do
  b=$((b + 1))
  for label in "one context" split; do
    awk -F'|' -v b=$b -v l="$label" -v p="$([ "$nbins" -eq 1 ] || echo "$bin | ")" '
      $1 == b && $2 == l { n++; if ($3 ~ /^completed/) c++; if ($3 ~ /^OOM/) k++ }
      END { printf "%s%s: %d/%d completed, %d OOM-killed\n", p, l, c, n, k }' "$tmp.results"
  done
done
