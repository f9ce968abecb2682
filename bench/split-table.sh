#!/bin/sh
# split-table.sh [bench_model_view_fps]: every figure the split draw is held to, as one table.
#   load     split / one-context median frames, the median over PAIRS interleaved pairs (default 5) of
#            FRAMES frames (default 30), paced as the program runs, on MODEL (default 401k): quiet; the
#            test suite (SUITE_BUILD, a build folder; its case is skipped without) and 24 busy processes
#            beside it; 8 busy processes; taskset -c 0-1 (bench/split-fit.sh)
#   shrink   a memory cgroup whose limit falls to its usage + 10, 20 and 40 MB after the first frame, on the
#            401k and 2M-facet STL, pace off and on, split against one context, RUNS runs each (default 4):
#            runs completed, helpers, usage before and after, the frames that ended helpers against their
#            run's median frame (bench/split-shrink.sh; root and a memory cgroup needed); quiet, and again
#            with the suite beside it where SUITE_BUILD names a build folder
# PARTS="load shrink" (default both). The runs' own lines go to $WORK/split-table.log (default
# /tmp/split-fit). Run it on a quiet machine: the load cases bring their own load.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=${WORK:-/tmp/split-fit}
parts=${PARTS:-load shrink}
bin=${1:-$here/../build/bench/bench_model_view_fps}
mkdir -p "$work"
log=$work/split-table.log
: >"$log"
echo "$(date -u '+%F %T') | $(nproc) processors | load $(cut -d' ' -f1-3 /proc/loadavg) | $bin"
case " $parts " in
  *" load "*)
    echo "split / one context, median frames | case | median of pairs (each pair)"
    PAIRS=${PAIRS:-5} FRAMES=${FRAMES:-30} CASES="quiet suitebusy24 busy8 taskset" "$here/split-fit.sh" "$bin" |
      tee -a "$log" | sed -n 's/^\(.*\) | median split\/one \([0-9.]*\) of \([0-9]*\) pairs (\(.*\))$/load | \1 | \2 (\4)/p; s/^\(suitebusy24\) | skipped: \(.*\)/load | \1 | skipped: \2/p'
    ;;
esac
case " $parts " in
  *" shrink "*)
    RUNS=${RUNS:-4} FRAMES=${SHRINK_FRAMES:-30} QUIET=1 SUITE_BUILD= "$here/split-shrink.sh" "$bin" |
      tee -a "$log" | sed -n '/^model | margin/,$p; /cannot be made/p' | sed 's/^/shrink | quiet | /'
    if [ -n "${SUITE_BUILD:-}" ]; then
      RUNS=${RUNS:-4} FRAMES=${SHRINK_FRAMES:-30} QUIET=1 "$here/split-shrink.sh" "$bin" | tee -a "$log" |
        sed -n '/^model | margin/,$p; /cannot be made/p; /holds no test suite/p' | sed 's/^/shrink | suite | /'
    fi
    ;;
esac
