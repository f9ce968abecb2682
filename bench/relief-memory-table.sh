#!/bin/sh
# relief-memory-table.sh <photo folder> [program]: what Import > Raster Image takes for each photo of the
# folder (bench/make-relief-photos.sh makes them), with the split draw's helpers (RV_SPLIT_PACE=0: they
# start wherever the budget gives them) and without (RV_SPLIT_DRAW=0), next to the estimate; one
# bench/relief-memory-limit.sh run each, no limit, in a memory cgroup of its own (GROUP=1), JOBS at once
# (default 3). Prints: photo | size | helpers | VmPeak + | VmHWM + | group peak + | estimate | estimate / most.
set -u
here=$(cd "$(dirname "$0")" && pwd)
folder=${1:?usage: relief-memory-table.sh <photo folder> [program]}
program=${2:-$here/../build/src/app/ReliefViewer}
estimate=${ESTIMATE:-$here/../build/bench/bench_relief_estimate}
jobs=${JOBS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
n=0
for photo in "$folder"/*.jpg; do
  for helpers in on off; do
    if [ "$helpers" = on ]; then set -- RV_SPLIT_PACE=0; else set -- RV_SPLIT_DRAW=0; fi
    (env "$@" GROUP=1 PROGRAM="$program" "$here/relief-memory-limit.sh" "$photo" unlimited \
      "$work/$(basename "$photo" .jpg)-$helpers.png" >"$work/$(basename "$photo" .jpg)-$helpers.txt" 2>&1) &
    n=$((n + 1))
    [ $((n % jobs)) -ne 0 ] || wait
  done
done
wait
echo "photo | size | helpers | VmPeak + MB | VmHWM + MB | group peak + MB | estimate MB | estimate / most"
for photo in "$folder"/*.jpg; do
  name=$(basename "$photo" .jpg)
  size=$(identify -format '%wx%h' "$photo")
  for helpers in on off; do
    line=$(cat "$work/$name-$helpers.txt")
    vm=$(echo "$line" | sed -n 's/.*VmPeak +\([0-9]*\).*/\1/p')
    rss=$(echo "$line" | sed -n 's/.*VmHWM +\([0-9]*\).*/\1/p')
    group=$(echo "$line" | sed -n 's/.*group peak +\([0-9]*\).*/\1/p')
    est=$("$estimate" "${size%x*}" "${size#*x}" "$helpers" 2>/dev/null || echo -)
    if [ -n "$rss" ] && [ "$est" != - ]; then
      most=$rss
      [ -z "$group" ] || [ "$group" -le "$most" ] || most=$group
      ratio=$(awk -v e="$est" -v m="$most" 'BEGIN { printf "%.2f", e / m }')
    else
      ratio=-
    fi
    failed=""
    [ -n "$rss" ] || failed=" ($(echo "$line" | tail -n 1))"
    echo "$name | $size | $helpers | ${vm:--} | ${rss:--} | ${group:--} | $est | $ratio$failed"
  done
done
