#!/bin/sh
# split-compare.sh <label>=<bench_model_view_fps> ...: bench/split-shrink.sh for several builds of the
# bench, their runs interleaved (ROUNDS rounds of one run of each mode each, default 3) so that each
# build meets the same load. The other knobs are split-shrink.sh's (MODELS, MARGINS, PACES, FRAMES,
# BUSY, SUITE_BUILD). Prints each run's line with its build's label, then per build, model and mode:
# runs completed, the median of the runs' median frames, the group's usage after the run (range), and
# the frames that ended helpers against their neighbours (the largest).
set -u
here=$(cd "$(dirname "$0")" && pwd)
rounds=${ROUNDS:-3}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
r=1
while [ "$r" -le "$rounds" ]; do
  for build in "$@"; do
    label=${build%%=*} bin=${build#*=}
    RUNS=1 QUIET=0 "$here/split-shrink.sh" "$bin" | grep ' | run ' | sed "s/^/$label | /" | tee -a "$log"
  done
  r=$((r + 1))
done
echo "build | model | mode | completed | median frame ms | usage after MB | ending frame / neighbours (largest)"
for build in "$@"; do
  label=${build%%=*}
  for line in $(sed -n "s/^$label | \([^ ]*\) .*| run [0-9]* | \([a-z]*\) |.*/\1:\2/p" "$log" | sort -u); do
    model=${line%%:*} mode=${line#*:}
    grep "^$label | $model .*| $mode |" "$log" | awk -F' [|] ' -v l="$label" -v mo="$model" -v md="$mode" '
      {
        n++
        if ($5 == "completed") c++
        if (match($0, /median frame [0-9.]+ ms/)) { m[++nm] = substr($0, RSTART + 13, RLENGTH - 16) + 0 }
        if (match($0, /after [0-9]+ MB/)) { a = substr($0, RSTART + 6, RLENGTH - 9) + 0; if (lo == "" || a < lo) lo = a; if (hi == "" || a > hi) hi = a }
        s = $0
        while (match(s, /[0-9]+:[0-9.]+x\/[0-9.]+x/)) {
          e = substr(s, RSTART, RLENGTH); s = substr(s, RSTART + RLENGTH)
          split(e, f, "/"); x = f[2]; sub(/x$/, "", x); if (x + 0 > worst) worst = x + 0; ne++
        }
      }
      END {
        for (i = 2; i <= nm; i++) { x = m[i]; for (k = i - 1; k >= 1 && m[k] > x; k--) m[k + 1] = m[k]; m[k + 1] = x }
        med = nm == 0 ? "-" : (nm % 2 ? m[(nm + 1) / 2] : (m[nm / 2] + m[nm / 2 + 1]) / 2)
        printf "%s | %s | %s | %d/%d | %s | %s | %s\n", l, mo, md, c, n, med,
          (lo == "" ? "-" : (lo == hi ? lo : lo "-" hi)), (ne ? sprintf("%d frames, %.1fx", ne, worst) : "none")
      }'
  done
done
