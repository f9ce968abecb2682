#!/bin/sh
# split-fit.sh [bench_model_view_fps ...]: the split draw against one context (RV_SPLIT_DRAW=0) under the
# loads and memory limits a user meets. Models are made by make-big-stl.py in $WORK (default /tmp/split-fit):
# MODEL=401k (default, 401,408 facets), MODEL=2m (2,000,000) or a model file.
# Load cases run PAIRS interleaved pairs (default 3; odd pairs draw one context first, even pairs the split)
# of FRAMES frames (default 30), print each pair's mean and median frame, peak memory (VmHWM) and split/one
# of the median frames, then the median of the ratios:
#   quiet    nothing else running
#   busy8    8 busy processes at our priority; busy24: 24
#   suite    this project's tests, `ctest -j SUITE_JOBS` (default 8) over and over in $SUITE_BUILD, if set;
#            suitebusy24: that and 24 busy processes
#   build    a parallel build in $WORK/load-build (ccache off, BUILD_JOBS, default 3 per processor), if BUILD_LOAD=1
#   taskset  both runs under taskset -c 0-1
#   helpers  8 helpers asked on one processor (taskset -c 0; the processors cap them at 1): a split that
#            loses, to see it step back
#   wave     one run of WAVE_FRAMES frames (default 200) of each mode; 24 busy processes run from 25% to 60%
#            of the frame loop's expected time (WAVE_FRAMES x the quiet one-context ms per frame, or WAVE_MS),
#            counted from the run's first frame
#   ulimit   address-space limits of 3 and 2.5 GB, also with 16 helpers asked: one run each
#   cost     what a helper costs against what the budget reckons: the 2M and the 401k model with each of
#            HELPERS helpers asked (default "1 2 3 4 8"), pace off, COST_FRAMES frames (default 3): VmHWM and
#            VmPeak, the budget's figure for one helper, and what each helper past the first added to VmHWM
#            (at 0 and 1 helper the peak is the read's)
#   cgroup   the 2M model in a fresh memory cgroup (swap off) per run, at each of LIMITS MB (default
#            "625 650 675 700"), RUNS runs of each mode (default 4, FRAMES default 10): completed or
#            OOM-killed, helpers, the group's peak and VmHWM; then per limit and mode the completions, kills
#            and the peaks' range. Needs root and cgroup v1 or v2.
# Each split run counts the split's "split draw:" notes by kind, where a flip-flop would show. More than one
# binary (an older build's) runs each case in turn, so that all meet the same load. CASES limits the run to
# the cases whose name holds one of its words (e.g. CASES="quiet busy" runs quiet, busy8 and busy24).
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=${WORK:-/tmp/split-fit}
cases=${CASES:-}
pairs=${PAIRS:-3}
frames=${FRAMES:-30}
mkdir -p "$work"
[ $# -gt 0 ] || set -- "$here/../build/bench/bench_model_view_fps"
BINS="$*"
cpus=$(nproc)
tmp=$work/run.$$
load_pids=""
. "$here/suite-load.sh"
wave_pid=""
cgroup=""

stl() {  # stl <name> <facets>: the model file, made once
  [ -f "$work/$1" ] || python3 "$here/make-big-stl.py" "$work/$1" "$2" >/dev/null
  echo "$work/$1"
}

wanted() {
  [ -z "$cases" ] && return 0
  for w in $cases; do case $1 in *"$w"*) return 0 ;; esac; done
  return 1
}

stop_load() {
  for p in $load_pids; do kill "$p" 2>/dev/null; done
  for p in $load_pids; do wait "$p" 2>/dev/null; done
  load_pids=""
}
stop_wave() {
  [ -z "$wave_pid" ] || kill "$wave_pid" 2>/dev/null
  # A stopped process takes its TERM once it goes on.
  [ ! -f "$tmp.pids" ] || { kill $(cat "$tmp.pids"); kill -CONT $(cat "$tmp.pids"); } 2>/dev/null
  rm -f "$tmp.pids"
  wave_pid=""
}
cleanup() {
  stop_load
  stop_wave
  stop_suite
  if [ -n "$cgroup" ]; then  # a group goes only once its bench has
    kill -9 $(cat "$cgroup/cgroup.procs") 2>/dev/null
    i=0
    until rmdir "$cgroup" 2>/dev/null || [ "$i" -ge 50 ]; do sleep 0.1; i=$((i + 1)); done
  fi
  rm -f "$tmp" "$tmp".*
}
trap cleanup EXIT
trap 'exit 130' INT TERM

busy() {  # busy <count>: that many processes spinning on a processor each
  spin_load "$1"
  sleep 2
}

build_load() {
  mkdir -p "$work/load-build"
  "$here/../scripts/configure" "$work/load-build" >/dev/null 2>&1 || return 1
  ninja -C "$work/load-build" -t clean >/dev/null 2>&1
  (CCACHE_DISABLE=1 exec ninja -C "$work/load-build" -j "${BUILD_JOBS:-$((cpus * 3))}" >/dev/null 2>&1) &
  load_pids="$load_pids $!"
  sleep 20
}


uptime_s() { cut -d' ' -f1 /proc/uptime; }

# run <log> <bin> <frames> <model> <ulimit kB or -> <cgroup procs file or -> [env...] [command prefix...]:
# the bench's stdout and stderr in <log>, its exit status in rc (128 + the signal that ended it). The
# subshell waits for it, so that a shell's "Killed" goes nowhere.
run() {
  r_log=$1 r_bin=$2 r_frames=$3 r_model=$4 r_limit=$5 r_group=$6
  shift 6
  (
    [ "$r_limit" = - ] || ulimit -v "$r_limit"
    sh -c '[ "$0" = - ] || echo $$ >"$0"; exec "$@"' "$r_group" \
      env DISPLAY= LIBGL_ALWAYS_SOFTWARE=1 "$@" "$r_bin" --frames "$r_frames" --file "$r_model" >"$r_log" 2>&1
    exit $?
  ) 2>/dev/null
  rc=$?
}

ms_of() { sed -n 's/.*, ms per frame \([0-9.]*\),.*/\1/p' "$1"; }
med_of() { sed -n 's/.*, median frame ms \([0-9.]*\).*/\1/p' "$1"; }
hwm_of() { sed -n 's/^peak memory \([0-9]*\) MB.*/\1/p' "$1"; }
helpers_of() { sed -n 's/.*, split helpers \([0-9]*\).*/\1/p' "$1"; }
counts_of() { sed -n 's/.*, split helpers [0-9]*, \(.*\)/\1/p' "$1"; }
# The split's notes by kind, in the order first seen: "notes 2x one context is faster now, 1x ...".
notes_of() {
  grep '^split draw: ' "$1" | sed 's/^split draw: //; s/ (.*//; s/:.*//' | awk '
    { if (!($0 in n)) k[++m] = $0; n[$0]++ }
    END { if (m == 0) printf "no split notes"; for (i = 1; i <= m; i++) printf "%s%dx %s", (i > 1 ? ", " : "notes "), n[k[i]], k[i] }'
}
# outcome <log> <rc>: ok, or what went wrong
outcome() {
  if [ "$2" -eq 0 ] && [ -n "$(ms_of "$1")" ]; then
    echo ok
  elif [ "$2" -eq 137 ]; then
    echo "killed (signal 9)"
  elif [ "$2" -gt 128 ] || grep -q "terminate\|LLVM ERROR" "$1"; then
    echo "crashed (exit $2)"
  else
    echo "failed (exit $2)"
  fi
}
# describe <log> <rc> <one|split>: ms per frame and memory, the split's counts and notes
describe() {
  d=$(outcome "$1" "$2")
  [ "$d" = ok ] || { echo "$d"; return; }
  d="$(ms_of "$1") ms, median $(med_of "$1") ms, VmHWM $(hwm_of "$1") MB"
  [ "$3" = one ] || d="$d, helpers $(helpers_of "$1"), $(counts_of "$1"), $(notes_of "$1")"
  echo "$d"
}
ratio() { [ -n "$1" ] && [ -n "$2" ] && echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { if (NR) printf "%.2f", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
tag() { [ "$nbins" -eq 1 ] || echo "$(dirname "$(dirname "$1")") | "; }
nbins=$(echo "$BINS" | wc -w)

quiet_one=""  # the first binary's one-context ms per frame in quiet pairs, to time the wave by
# load_case <name> [env...] [command prefix...]: PAIRS pairs of one context and split for every binary,
# alternating which goes first, then each binary's median split/one.
load_case() {
  lc=$1
  shift
  : >"$tmp.ratios"
  p=1
  while [ "$p" -le "$pairs" ]; do
    b=0
    for bin in $BINS; do
      b=$((b + 1))
      if [ $((p % 2)) -eq 1 ]; then order="one split" first="one context first"; else order="split one" first="split first"; fi
      for mode in $order; do
        if [ "$mode" = one ]; then
          run "$tmp.one" "$bin" "$frames" "$model" - - RV_SPLIT_DRAW=0 "$@"
          rc_one=$rc
        else
          run "$tmp.split" "$bin" "$frames" "$model" - - "$@"
          rc_split=$rc
        fi
      done
      one_ms=$(med_of "$tmp.one") split_ms=$(med_of "$tmp.split")
      [ "$rc_one" -eq 0 ] || one_ms=""
      [ "$rc_split" -eq 0 ] || split_ms=""
      r=$(ratio "$split_ms" "$one_ms")
      [ -z "$r" ] || echo "$b $r" >>"$tmp.ratios"
      [ "$lc" != quiet ] || [ "$b" -ne 1 ] || [ -z "$one_ms" ] || quiet_one="$quiet_one $one_ms"
      echo "$(tag "$bin")$lc | pair $p, $first | one context $(describe "$tmp.one" "$rc_one" one) |" \
        "split $(describe "$tmp.split" "$rc_split" split) | split/one ${r:--}"
    done
    p=$((p + 1))
  done
  b=0
  for bin in $BINS; do
    b=$((b + 1))
    rs=$(awk -v b=$b '$1 == b { print $2 }' "$tmp.ratios")
    if [ -n "$rs" ]; then
      echo "$(tag "$bin")$lc | median split/one $(median $rs) of $(echo $rs | wc -w) pairs ($(echo $rs))"
    else
      echo "$(tag "$bin")$lc | no pair completed"
    fi
  done
}

# wave_watch <log> <at s> <for s> <count>: <count> busy processes, made stopped beforehand so that they
# start together, run from <at> after the run's first frame for <for>; "$tmp.wave" notes when.
wave_watch() {
  w=0
  while [ "$w" -lt "$4" ]; do
    sh -c 'kill -STOP $$; while :; do :; done' &
    echo $! >>"$tmp.pids"
    w=$((w + 1))
  done
  until grep -q '^first frame' "$1" 2>/dev/null; do sleep 0.1; done
  w0=$(uptime_s)
  sleep "$2"
  kill -CONT $(cat "$tmp.pids")
  echo "$w0 $(uptime_s)" >"$tmp.wave"
  sleep "$3"
  kill $(cat "$tmp.pids")
  echo "$w0 $(uptime_s)" >>"$tmp.wave"
}

wave_case() {
  wf=${WAVE_FRAMES:-200}
  wms=${WAVE_MS:-$(median $quiet_one)}
  if [ -z "$wms" ]; then
    set -- $BINS
    run "$tmp.one" "$1" "$frames" "$model" - - RV_SPLIT_DRAW=0
    wms=$(ms_of "$tmp.one")
    echo "wave | one context quiet, to time the load: $(describe "$tmp.one" "$rc" one)"
    [ -n "$wms" ] || { echo "wave | cannot be timed"; return; }
  fi
  at=$(echo "$wf $wms" | awk '{ printf "%.1f", $1 * $2 / 1000 * 0.25 }')
  for_s=$(echo "$wf $wms" | awk '{ printf "%.1f", $1 * $2 / 1000 * 0.35 }')
  for bin in $BINS; do
    wave_one=""
    for mode in one split; do
      rm -f "$tmp.wave" "$tmp.pids"
      : >"$tmp.$mode"
      wave_watch "$tmp.$mode" "$at" "$for_s" "${WAVE_BUSY:-24}" &
      wave_pid=$!
      if [ "$mode" = one ]; then
        run "$tmp.$mode" "$bin" "$wf" "$model" - - RV_SPLIT_DRAW=0
      else
        run "$tmp.$mode" "$bin" "$wf" "$model" - -
      fi
      stop_wave
      ms=$(ms_of "$tmp.$mode")
      [ "$rc" -eq 0 ] || ms=""
      # When the load ran, in seconds from the first frame, against the frame loop's length.
      when=$(awk -v loop="$(echo "$wf ${ms:-0}" | awk '{ print $1 * $2 / 1000 }')" '
        NR == 1 { s = $2 - $1 } NR == 2 { e = $2 - $1 }
        END { printf "load +%.1f s to %s of a %.1f s frame loop", s, (NR > 1 ? sprintf("+%.1f s", e) : "its end"), loop }' "$tmp.wave" 2>/dev/null)
      [ -s "$tmp.wave" ] || when="load never started"
      if [ "$mode" = one ]; then
        wave_one=$ms
        label="one context"
        extra=""
      else
        label="split"
        r=$(ratio "$ms" "$wave_one")
        extra=" | split/one ${r:--}"
      fi
      echo "$(tag "$bin")wave | $label | $wf frames $(describe "$tmp.$mode" "$rc" "$mode") | ${WAVE_BUSY:-24} busy, $when$extra"
    done
  done
}

# A fresh memory cgroup of <MB> MB without swap, in $cgroup; fails where none can be made.
cg_make() {
  for base in /sys/fs/cgroup/memory /sys/fs/cgroup /sys/fs/cgroup/unified; do
    [ -f "$base/memory.limit_in_bytes" ] || [ -f "$base/cgroup.controllers" ] || continue
    # v2 gives a child its memory files only where the parent hands the controller down.
    [ ! -f "$base/cgroup.subtree_control" ] || grep -qw memory "$base/cgroup.subtree_control" ||
      echo +memory >"$base/cgroup.subtree_control" 2>/dev/null
    g=$base/split-fit-$$-$2
    mkdir "$g" 2>/dev/null || continue
    if [ -f "$g/memory.limit_in_bytes" ]; then
      if echo $(($1 * 1048576)) >"$g/memory.limit_in_bytes" 2>/dev/null; then
        [ ! -f "$g/memory.memsw.limit_in_bytes" ] || echo $(($1 * 1048576)) >"$g/memory.memsw.limit_in_bytes"
        echo 0 >"$g/memory.swappiness" 2>/dev/null
        cgroup=$g
        return 0
      fi
    elif [ -f "$g/memory.max" ] && echo $(($1 * 1048576)) >"$g/memory.max" 2>/dev/null; then
      [ ! -f "$g/memory.swap.max" ] || echo 0 >"$g/memory.swap.max"
      cgroup=$g
      return 0
    fi
    rmdir "$g"
  done
  return 1
}
# cg_read: "<peak MB> <failcnt: charges over the limit> <OOM kills>" of $cgroup, "-" for what it does not tell
cg_read() {
  if [ -f "$cgroup/memory.max_usage_in_bytes" ]; then
    # With swap counted, a charge fails at the memory+swap limit first.
    echo "$(($(cat "$cgroup/memory.max_usage_in_bytes") / 1048576))" \
      "$(cat "$cgroup/memory.failcnt" "$cgroup/memory.memsw.failcnt" 2>/dev/null | awk '{ n += $1 } END { print n }')" \
      "$(awk '$1 == "oom_kill" { k = $2 } END { print k == "" ? "-" : k }' "$cgroup/memory.oom_control")"
  else
    pk=-
    [ ! -f "$cgroup/memory.peak" ] || pk=$(($(cat "$cgroup/memory.peak") / 1048576))
    echo "$pk $(awk '$1 == "max" { m = $2 } $1 == "oom_kill" { k = $2 } END { print (m == "" ? "-" : m) " " (k == "" ? "-" : k) }' "$cgroup/memory.events")"
  fi
}

cgroup_case() {
  cf=${FRAMES:-10}
  m2=$(stl big2m.stl 2000000)
  # Read once out here, so that no group is charged for the file's pages and every run's peak is its own.
  cat "$m2" >/dev/null
  : >"$tmp.cgroups"
  echo "cgroup | $cf frames of $m2, limits ${LIMITS:-625 650 675 700} MB, ${RUNS:-4} runs of each mode"
  for mb in ${LIMITS:-625 650 675 700}; do
    n=1
    while [ "$n" -le "${RUNS:-4}" ]; do
      b=0
      for bin in $BINS; do
        b=$((b + 1))
        if [ $((n % 2)) -eq 1 ]; then order="one split"; else order="split one"; fi
        for mode in $order; do
          if ! cg_make "$mb" "$mb-$n-$b-$mode"; then
            echo "cgroup | a memory cgroup cannot be made here (root and cgroup v1 or v2 with memory needed)"
            return
          fi
          if [ "$mode" = one ]; then
            run "$tmp.cg" "$bin" "$cf" "$m2" - "$cgroup/cgroup.procs" RV_SPLIT_DRAW=0
            label="one context"
          else
            run "$tmp.cg" "$bin" "$cf" "$m2" - "$cgroup/cgroup.procs"
            label="split"
          fi
          set -- $(cg_read)
          rmdir "$cgroup" 2>/dev/null
          cgroup=""
          end=$(outcome "$tmp.cg" "$rc")
          case $end in
            ok) end="completed, $(ms_of "$tmp.cg") ms" ;;
            killed*)
              if [ "$3" = - ]; then
                end="OOM-killed (exit $rc; the group counts no kills)"
              elif [ "$3" -gt 0 ]; then
                end="OOM-killed (exit $rc)"
              else
                end="killed (signal 9), not by the group's OOM killer"
              fi
              ;;
          esac
          echo "$(tag "$bin")cgroup $mb MB | run $n | $label | $end | helpers $(helpers_of "$tmp.cg" | grep . || echo -) |" \
            "group peak $1 MB | VmHWM $(hwm_of "$tmp.cg" | grep . || echo -) MB | failcnt $2, oom_kill $3 |" \
            "$(notes_of "$tmp.cg")"
          echo "$b|$mb|$label|$end|$1" >>"$tmp.cgroups"
        done
      done
      n=$((n + 1))
    done
  done
  b=0
  for bin in $BINS; do
    b=$((b + 1))
    for mb in ${LIMITS:-625 650 675 700}; do
      for label in "one context" split; do
        awk -F'|' -v b=$b -v mb="$mb" -v l="$label" '
          $1 == b && $2 == mb && $3 == l {
            n++; if ($4 ~ /^completed/) c++; if ($4 ~ /^OOM-killed/) k++
            if ($5 != "-") { if (lo == "" || $5 + 0 < lo) lo = $5 + 0; if (hi == "" || $5 + 0 > hi) hi = $5 + 0 }
          }
          END { printf "%d/%d completed, %d OOM-killed, group peak %s MB\n", c, n, k, lo == "" ? "-" : lo "-" hi }' \
          "$tmp.cgroups" | sed "s/^/$(tag "$bin" | sed 's/[\/&]/\\&/g')cgroup $mb MB | $label | /"
      done
    done
  done
}

cost_case() {
  for m in big2m.stl:2000000 big401k.stl:401408; do
    file=$(stl "${m%%:*}" "${m##*:}")
    for bin in $BINS; do
      first="" first_hwm=""
      for n in ${HELPERS:-1 2 3 4 8}; do
        run "$tmp.cost" "$bin" "${COST_FRAMES:-3}" "$file" - - RV_SPLIT_WORKERS="$n" RV_SPLIT_PACE=0
        hwm=$(hwm_of "$tmp.cost")
        peak=$(sed -n 's/.*, peak address space \([0-9]*\) MB.*/\1/p' "$tmp.cost")
        figure=$(sed -n 's/^split budget: a helper reckoned at \([0-9.]*\) MB, \([0-9]*\) faces in hand/\1 MB (\2 faces in hand)/p' "$tmp.cost")
        each=-
        if [ "$rc" -eq 0 ] && [ -n "$hwm" ]; then
          if [ -z "$first" ]; then
            first=$n first_hwm=$hwm
          elif [ "$n" -gt "$first" ]; then
            each=$(echo "$hwm $first_hwm $n $first" | awk '{ printf "%.1f MB", ($1 - $2) / ($3 - $4) }')
          fi
        fi
        echo "$(tag "$bin")cost | ${m##*:} faces | $n helpers asked, $(helpers_of "$tmp.cost" | grep . || echo -) running |" \
          "$(outcome "$tmp.cost" "$rc") | VmHWM ${hwm:--} MB, VmPeak ${peak:--} MB | budget ${figure:--} |" \
          "each helper past $first: $each"
      done
    done
  done
}

case ${MODEL:-401k} in
  401k) model=$(stl big401k.stl 401408) ;;
  2m) model=$(stl big2m.stl 2000000) ;;
  *) model=$MODEL ;;
esac
echo "$(date -u '+%F %T') | $cpus processors | load $(cut -d' ' -f1-3 /proc/loadavg) | load cases: $frames frames of $model"
if wanted quiet; then load_case quiet; fi
if wanted busy8; then
  busy 8
  load_case "busy8 (8 busy processes)"
  stop_load
fi
if wanted busy24; then
  busy 24
  load_case "busy24 (24 busy processes)"
  stop_load
fi
if wanted suitebusy24; then
  if [ -z "${SUITE_BUILD:-}" ]; then
    echo "suitebusy24 | skipped: SUITE_BUILD names no build folder"
  elif suite_load; then
    busy 24
    load_case "suitebusy24 (ctest -j ${SUITE_JOBS:-8} in $SUITE_BUILD and 24 busy processes)"
    stop_load
    stop_suite
  else
    echo "suitebusy24 | skipped: no tests in $SUITE_BUILD"
  fi
fi
if wanted suite; then
  if [ -z "${SUITE_BUILD:-}" ]; then
    echo "suite | skipped: SUITE_BUILD names no build folder"
  elif suite_load; then
    load_case "suite (ctest -j ${SUITE_JOBS:-8} in $SUITE_BUILD)"
    stop_suite
  else
    echo "suite | skipped: no tests in $SUITE_BUILD"
  fi
fi
if [ "${BUILD_LOAD:-0}" = 1 ] && wanted build; then
  if build_load; then
    load_case "build (a parallel build, load $(cut -d' ' -f1 /proc/loadavg))"
  else
    echo "build | cannot configure $work/load-build"
  fi
  stop_load
fi
if wanted taskset; then load_case "taskset (-c 0-1)" taskset -c 0-1; fi
# A split made to lose: more helpers than processors, where the pace must step back to one context.
if wanted helpers; then load_case "helpers (8 asked, taskset -c 0)" RV_SPLIT_WORKERS=8 taskset -c 0; fi
if wanted wave; then wave_case; fi
if wanted ulimit; then
  for limit in 3000000 2500000; do
    for bin in $BINS; do
      run "$tmp.one" "$bin" "$frames" "$model" "$limit" - RV_SPLIT_DRAW=0
      echo "$(tag "$bin")ulimit -v $limit | one context | $(describe "$tmp.one" "$rc" one)"
      [ "$rc" -eq 0 ] && one_ms=$(ms_of "$tmp.one") || one_ms=""
      for asked in "" 16; do
        if [ -z "$asked" ]; then
          run "$tmp.split" "$bin" "$frames" "$model" "$limit" -
        else
          run "$tmp.split" "$bin" "$frames" "$model" "$limit" - RV_SPLIT_WORKERS="$asked"
        fi
        [ "$rc" -eq 0 ] && split_ms=$(ms_of "$tmp.split") || split_ms=""
        r=$(ratio "$split_ms" "$one_ms")
        echo "$(tag "$bin")ulimit -v $limit | split${asked:+, $asked helpers asked} |" \
          "$(describe "$tmp.split" "$rc" split) | split/one ${r:--}"
      done
    done
  done
fi
if wanted cost; then cost_case; fi
if wanted cgroup; then cgroup_case; fi
