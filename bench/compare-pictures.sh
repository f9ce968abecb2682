#!/usr/bin/env bash
# Times whole processes through the picture file door against the reference tools, both commands of a
# pair in one hyperfine run, and prints each one's median wall time and the ratio theirs / ours
# (above 1: ours is faster).
#   bench/compare-pictures.sh
# Loading (bench_raster_file_load): a 2400 x 1600 256-colour GIF against giflib's gif2rgb, a
# 12-megapixel PNG (libpng's default compression, written by pnmtopng) against netpbm's pngtopnm and
# a 12-megapixel JPEG (quality 90, 4:2:0, written by cjpeg) against libjpeg-turbo's djpeg.
# Saving (bench_raster_file_save, which reads its input and then saves through the door's save
# path): JPEG against cjpeg -quality 90 and PNG against pnmtopng, both from the 12-megapixel PPM;
# BMP against ppmtobmp from the same PPM; GIF against pamtogif on the 256-colour picture, since the
# door writes an 8-bit picture's own palette and pamtogif on an input that already has at most 256
# colours does the same work (no quantising). The door writes no TIFF, so no TIFF row.
# Every tool writes its output to a file in $BENCH_DATA, as the door does (the door also syncs it).
# The pictures are made once in $BENCH_DATA from a photo-like synthetic image: ImageMagick's fractal
# plasma, blurred, with a little Gaussian noise (grain), 8 bits a channel.
# BUILD_DIR (default build, under the source folder) holds the harnesses; RUNS (default 15) runs per
# command after one warm-up run (RUNS_SLOW, default 3, for the PNG saves of several seconds). A first column of "before" figures: BUILD_DIR of the base commit.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-15}
RUNS_SLOW=${RUNS_SLOW:-3}
BENCH_DATA=${BENCH_DATA:-${TMPDIR:-/tmp}/rv-picture-data}
load=$(realpath "$BUILD_DIR/bench/bench_raster_file_load")
save=$(realpath "$BUILD_DIR/bench/bench_raster_file_save")
for exe in "$load" "$save"; do
  [ -x "$exe" ] || { echo "missing $exe: build the benchmarks" >&2; exit 2; }
done
for tool in hyperfine convert gif2rgb pngtopnm pnmtopng djpeg cjpeg ppmtobmp pamtogif; do
  command -v "$tool" >/dev/null || { echo "missing $tool (hyperfine, imagemagick, giflib-tools, netpbm, libjpeg-turbo-progs)" >&2; exit 2; }
done

mkdir -p "$BENCH_DATA"
cd "$BENCH_DATA"
if [ ! -s photo.jpg ]; then
  convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x2 -attenuate 0.1 +noise Gaussian -depth 8 photo.ppm
  pnmtopng photo.ppm >photo.png
  cjpeg -quality 90 -outfile photo.jpg photo.ppm
  convert photo.ppm -resize '2400x1600!' -colors 256 photo.gif
  convert photo.gif -depth 8 gif256.ppm
  convert photo.gif -compress None BMP3:gif256.bmp
  convert -size 1x1 xc:white one.gif
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Times "ours" against "theirs" in one hyperfine run (through the shell, for the redirections) and
# prints a row: label, both medians in ms and theirs / ours. A fifth argument sets fewer runs.
pair() {
  local label=$1 ours=$2 theirs=$3 runs=${4:-$RUNS}
  hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/t.json" "$ours" "$theirs" >/dev/null 2>&1
  python3 - "$work/t.json" "$label" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours, theirs = r[0]["median"] * 1000, r[1]["median"] * 1000
print("%-34s ours %8.1f ms   theirs %8.1f ms   theirs/ours %5.2f" % (sys.argv[2], ours, theirs, theirs / ours))
EOF
}

echo "module start-up inside the process (ms, of the 1 x 1 GIF load): $("$load" one.gif | sed -n 's/.*startup //p')"
pair "load 1x1 GIF vs gif2rgb" "$load one.gif" "gif2rgb -1 -o /dev/null one.gif"
pair "load 2400x1600 GIF vs gif2rgb" "$load photo.gif" "gif2rgb -1 -o /dev/null photo.gif"
pair "load 12MP PNG vs pngtopnm" "$load photo.png" "pngtopnm photo.png >/dev/null"
pair "load 12MP JPEG vs djpeg" "$load photo.jpg" "djpeg -outfile /dev/null photo.jpg"
pair "save 12MP JPEG vs cjpeg -q 90" "$save photo.ppm $work/o.jpg" "cjpeg -quality 90 -outfile $work/t.jpg photo.ppm"
pair "save 12MP PNG vs pnmtopng" "$save photo.ppm $work/o.png" "pnmtopng photo.ppm >$work/t.png" "$RUNS_SLOW"
pair "save 12MP BMP vs ppmtobmp" "$save photo.ppm $work/o.bmp" "ppmtobmp photo.ppm >$work/t.bmp"
pair "save 2400x1600 GIF vs pamtogif" "$save gif256.bmp $work/o.gif" "pamtogif gif256.ppm >$work/t.gif"
