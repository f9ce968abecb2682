#!/usr/bin/env bash
# Saving the relief of a 12-megapixel photo: time and memory of each model writer, then ours against
# assimp's export of the same model (a binary STL of that relief) to ASCII STL and OBJ, whole
# processes, read then written.
#   bench/compare-save.sh [photo]
# Without a photo, bench_import_pipeline draws its 4000 x 3000 one (once, in $BENCH_DATA). BUILD_DIR
# (default build) holds the harnesses; RUNS (default 3) runs of each command after a warm-up. Every
# line gives the median of the runs: the harness's own save time and peak, and /usr/bin/time's wall
# time and maximum resident size of the whole process.
set -euo pipefail
photo=${1:+$(realpath -- "$1")}
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
BENCH_DATA=${BENCH_DATA:-${TMPDIR:-/tmp}/rv-bench-data}
save="$BUILD_DIR/bench/bench_model_file_save"
[ -x "$save" ] || { echo "missing $save: build the benchmarks" >&2; exit 2; }
command -v assimp >/dev/null || { echo "missing assimp (Debian's assimp-utils)" >&2; exit 2; }
mkdir -p "$BENCH_DATA"
if [ -z "$photo" ]; then
  photo=$BENCH_DATA/photo-12mp.jpg
  if [ ! -s "$photo" ]; then
    "$BUILD_DIR/bench/bench_import_pipeline" >/dev/null
    cp "${TMPDIR:-/tmp}/rv-import-photo.jpg" "$photo"
  fi
fi
work=$(mktemp -d "$BENCH_DATA/save.XXXXXX")
trap 'rm -rf "$work"' EXIT
relief=$work/relief.stl
"$save" "$photo" "$relief" >/dev/null

# Runs a command RUNS times after one warm-up; prints "wall-ms max-rss-mb last-output-line" medians.
measure() {
  "$@" >/dev/null 2>&1 || true
  local rows=()
  for _ in $(seq "$RUNS"); do
    local out
    out=$( { /usr/bin/time -f 'TIME %e %M' "$@" 2>&1 >"$work/out.txt"; } | grep '^TIME' || true)
    rows+=("$(awk '{ printf "%.0f %.1f", $2 * 1000, $3 / 1024 }' <<<"$out") $(tail -n 1 "$work/out.txt")")
  done
  printf '%s\n' "${rows[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p"
}

echo "The relief of $photo, saved through the model door (harness: save ms, memory once the model is"
echo "in, peak during the save; whole process: wall ms, maximum resident MB):"
for row in "binary STL:out.stl:" "ASCII STL:out.stl:--ascii" "OBJ + MTL:out.obj:" "SMF:out.smf:"; do
  IFS=: read -r name file flag <<<"$row"
  line=$(measure "$save" "$photo" "$work/$file" $flag)
  bytes=$(sed -n 's/.* bytes \([0-9]*\) .*/\1/p' <<<"$line")
  printf '  %-11s %s  (%s MB file)\n' "$name" "$line" "$((bytes / 1000000))"
  rm -f "$work"/out.*
done

echo "Read and written again, ours against assimp export (wall ms, maximum resident MB):"
for row in "ASCII STL:out.stl:--ascii:stl" "OBJ:out.obj::obj"; do
  IFS=: read -r name file flag format <<<"$row"
  ours=$(measure "$save" "$relief" "$work/$file" $flag)
  rm -f "$work"/out.*
  theirs=$(measure assimp export "$relief" "$work/$file" "-f$format")
  rm -f "$work"/out.*
  read -r oms omb _ <<<"$ours"
  read -r ams amb _ <<<"$theirs"
  printf '  %-10s ours %6s ms %7s MB   assimp %6s ms %7s MB   assimp/ours %s\n' "$name" "$oms" "$omb" "$ams" "$amb" \
    "$(awk -v a="$ams" -v o="$oms" 'BEGIN { printf "%.2f", a / o }')"
done
