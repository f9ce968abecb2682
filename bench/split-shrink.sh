#!/bin/sh
# split-shrink.sh [bench_model_view_fps]: the split draw in a memory cgroup whose limit is lowered during
# the session, against one context (RV_SPLIT_DRAW=0) in the same. Each run starts the bench in a fresh
# group (swap off, no limit); after its first frame, before the next (the bench waits), the limit is
# lowered to the group's usage then plus a
# margin, and the run goes on for FRAMES frames (default 30). For each margin of MARGINS MB (default
# "10 20 40"), model of MODELS (401k: 401,408 facets, 2m: 2,000,000, or model files; default "401k 2m")
# and pace of PACES (0: RV_SPLIT_PACE=0, every pass splits while the budget gives helpers; 1: paced;
# default "0 1"), RUNS runs of each mode (default 4), the modes' order alternating; WORKERS helpers asked
# (default 3: RV_SPLIT_WORKERS, still lowered to what memory and processors hold). Models are made by
# make-big-stl.py in $WORK (default /tmp/split-fit).
# Per run (unless QUIET=1): completed or OOM-killed, the group's usage when the limit was lowered (before)
# and at the last frame (after), the group's peak after the lowering (sampled every 50 ms), and each frame
# that ended helpers, with its ms against the run's median frame and against the median of the two frames
# either side of it (the bench's --trace).
# Then one table row per margin, model, pace and mode: runs completed, helpers at the first and the last
# frame, usage before and after (ranges over the runs), and the frames that ended helpers as multiples
# of their run's median frame and of their neighbours (the largest). LOGS=<folder> keeps each run's own output there.
# SUITE_BUILD=<a build folder> runs this project's test suite there beside every run (`ctest -j
# SUITE_JOBS`, default 8, over and over); BUSY=<n> runs n processes that only spin beside every run, at
# the bench's own priority. Needs root and cgroup v1 or v2 with the memory controller.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=${WORK:-/tmp/split-fit}
runs=${RUNS:-4}
frames=${FRAMES:-30}
margins=${MARGINS:-10 20 40}
models=${MODELS:-401k 2m}
paces=${PACES:-0 1}
workers=${WORKERS:-3}
mkdir -p "$work"
bin=${1:-$here/../build/bench/bench_model_view_fps}
tmp=$work/shrink.$$
cgroup=""
bench_pid=""
sampler_pid=""

stl() {  # stl <name> <facets>: the model file, made once
  [ -f "$work/$1" ] || python3 "$here/make-big-stl.py" "$work/$1" "$2" >/dev/null
  echo "$work/$1"
}

. "$here/suite-load.sh"
cleanup() {
  stop_suite
  [ -z "$load_pids" ] || kill $load_pids 2>/dev/null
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
cg_drop() {
  kill -9 $(cat "$cgroup/cgroup.procs") 2>/dev/null
  i=0
  until rmdir "$cgroup" 2>/dev/null || [ "$i" -ge 50 ]; do sleep 0.1; i=$((i + 1)); done
  cgroup=""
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

# run <log> <model> <margin> [env...]: one run in a fresh group; sets rc, lowered_at, limit, kills and the
# samples in $tmp.samples (the group's usage in bytes, one a line, from the lowering on).
run() {
  r_log=$1 r_model=$2 r_margin=$3
  shift 3
  : >"$r_log"
  : >"$tmp.samples"
  rm -f "$tmp.go"
  sh -c 'echo $$ >"$0"; exec "$@"' "$cgroup/cgroup.procs" env DISPLAY= LIBGL_ALWAYS_SOFTWARE=1 \
    RV_SPLIT_WORKERS="$workers" "$@" "$bin" --frames "$frames" --file "$r_model" --trace \
    --hold-after-first "$tmp.go" >"$r_log" 2>&1 &
  bench_pid=$!
  lowered_at=- limit=-
  # The bench waits after its first frame until the limit is lowered.
  while kill -0 "$bench_pid" 2>/dev/null; do
    if grep -q '^first frame' "$r_log"; then
      lowered_at=$(cat "$cg_usage")
      limit=$((lowered_at + r_margin * 1048576))
      cg_lower "$limit" || limit=-
      break
    fi
    sleep 0.02
  done
  : >"$tmp.go"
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

model_file() {
  case $1 in
    401k) stl big401k.stl 401408 ;;
    2m) stl big2m.stl 2000000 ;;
    *) echo "$1" ;;
  esac
}

echo "$(date -u '+%F %T') | $(nproc) processors | load $(cut -d' ' -f1-3 /proc/loadavg) | $frames frames," \
  "limit lowered after the first frame to usage + ($margins) MB, models $models, paces $paces," \
  "$workers helpers asked, $runs runs of each mode${SUITE_BUILD:+, the suite in $SUITE_BUILD beside}" \
  "${BUSY:+, $BUSY busy processes beside}"
spin_load "${BUSY:-0}"
if [ -n "${SUITE_BUILD:-}" ] && ! suite_load; then
  echo "SUITE_BUILD=$SUITE_BUILD holds no test suite"
  exit 1
fi
: >"$tmp.results"
for model_name in $models; do
  model=$(model_file "$model_name")
  # Read once out here, so that no group is charged for the file's pages.
  cat "$model" >/dev/null
  for margin in $margins; do
    for pace in $paces; do
      n=1
      while [ "$n" -le "$runs" ]; do
        if [ $((n % 2)) -eq 1 ]; then order="one split"; else order="split one"; fi
        for mode in $order; do
          if ! cg_make "$n-$mode"; then
            echo "a memory cgroup cannot be made here (root and cgroup v1 or v2 with memory needed)"
            exit 1
          fi
          if [ "$mode" = one ]; then
            run "$tmp.log" "$model" "$margin" RV_SPLIT_DRAW=0 RV_SPLIT_PACE="$pace"
          else
            run "$tmp.log" "$model" "$margin" RV_SPLIT_PACE="$pace"
          fi
          median=$(sed -n 's/.*, median frame ms \([0-9.]*\).*/\1/p' "$tmp.log")
          if [ "$rc" -eq 0 ] && [ -n "$median" ]; then
            end="completed"
          elif [ "$rc" -eq 137 ] && [ "$kills" != - ] && [ "$kills" -gt 0 ]; then
            end="OOM-killed"
          else
            end="failed (exit $rc)"
          fi
          peak=$(sort -n "$tmp.samples" | tail -n 1)
          # frame <i> <helpers> <ms> <usage MB>, one a line, from the trace
          sed -n 's/^frame \([0-9]*\): split helpers \([0-9]*\), frame ms \([0-9.]*\), resident [0-9]* MB, group usage \([0-9]*\) MB.*/\1 \2 \3 \4/p' \
            "$tmp.log" >"$tmp.trace"
          first=$(head -n 1 "$tmp.trace" | cut -d' ' -f2)
          last=$(tail -n 1 "$tmp.trace" | cut -d' ' -f2)
          after=$(tail -n 1 "$tmp.trace" | cut -d' ' -f4)
          [ "$end" = completed ] || { last=-; after=-; }
          # The frames after which fewer helpers ran: <frame>:<its ms / the run's median frame>/<its ms / the
          # median of the two frames either side>.
          times=$(sed -n 's/^frame ms: //p' "$tmp.log")
          ended=$(awk -v m="${median:-0}" -v times="$times" '
            BEGIN { nt = split(times, t, " ") }
            function near(i,   k, j, v, c, x) {
              c = 0
              for (j = i - 2; j <= i + 2; j++) if (j != i && j >= 1 && j <= nt) v[++c] = t[j] + 0
              for (j = 2; j <= c; j++) { x = v[j]; for (k = j - 1; k >= 1 && v[k] > x; k--) v[k + 1] = v[k]; v[k + 1] = x }
              return c == 0 ? 0 : (c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2)
            }
            NR > 1 && $2 < h && m > 0 {
              b = near($1)
              printf "%s%d:%.1fx/%s", (n++ ? " " : ""), $1, $3 / m, (b > 0 ? sprintf("%.1fx", $3 / b) : "-")
            }
            { h = $2 }' "$tmp.trace")
          [ "$lowered_at" = - ] || lowered_at=$(mb "$lowered_at")
          [ "$limit" = - ] || limit=$(mb "$limit")
          [ "${QUIET:-0}" = 1 ] || echo "$model_name +$margin MB pace $pace | run $n | $mode | $end |" \
            "median frame ${median:--} ms | usage before $lowered_at MB, limit $limit MB, after ${after:--} MB," \
            "peak ${peak:+$(mb "$peak")} MB | helpers ${first:--} to ${last:--} | ended helpers ${ended:-none} |" \
            "oom_kill $kills"
          [ -z "${LOGS:-}" ] || { mkdir -p "$LOGS" && cp "$tmp.log" "$LOGS/$model_name-$margin-$pace-$mode-$n.log"; }
          echo "$model_name|$margin|$pace|$mode|$end|${first:--}|${last:--}|$lowered_at|${after:--}|${ended:-}" >>"$tmp.results"
          cg_drop
        done
        n=$((n + 1))
      done
    done
  done
done
echo "model | margin | pace | mode | completed | helpers first-last | usage before MB | usage after MB | frames that ended helpers"
for model_name in $models; do
  for margin in $margins; do
    for pace in $paces; do
      for mode in one split; do
        awk -F'|' -v mo="$model_name" -v ma="$margin" -v p="$pace" -v md="$mode" '
          function range(lo, hi) { return lo == "" ? "-" : (lo == hi ? lo : lo "-" hi) }
          $1 == mo && $2 == ma && $3 == p && $4 == md {
            n++
            if ($5 == "completed") c++
            h = h (h == "" ? "" : ",") $6 "-" $7
            if ($8 != "-") { if (b1 == "" || $8 + 0 < b1) b1 = $8 + 0; if (b2 == "" || $8 + 0 > b2) b2 = $8 + 0 }
            if ($9 != "-") { if (a1 == "" || $9 + 0 < a1) a1 = $9 + 0; if (a2 == "" || $9 + 0 > a2) a2 = $9 + 0 }
            k = split($10, e, " ")
            for (i = 1; i <= k; i++) {
              split(e[i], f, /[:\/]/); x = f[2]; y = f[3]; sub(/x$/, "", x); sub(/x$/, "", y)
              ne++; if (x + 0 > worst) worst = x + 0; if (y != "-" && y + 0 > worstn) worstn = y + 0
            }
          }
          END {
            printf "%s | +%s MB | %s | %s | %d/%d | %s | %s | %s | %s\n", mo, ma, (p == 1 ? "on" : "off"),
              (md == "one" ? "one context" : "split"), c, n, h, range(b1, b2), range(a1, a2),
              (ne ? sprintf("%d frames, at most %.1fx the median, %.1fx their neighbours", ne, worst, worstn) : "none")
          }' "$tmp.results"
      done
    done
  done
done
