#!/bin/sh
# make-relief-photos.sh <folder>: the photos the relief import's memory estimate is measured with, cut and
# scaled from Debian's mate-backgrounds (apt-get install mate-backgrounds) with ImageMagick, JPEG
# quality 90: landscape (4:3), portrait (3:4) and square, of about 1, 4, 12 and 24 megapixels, named
# <shape>-<MP>mp-<width>x<height>.jpg.
set -eu
out=${1:?usage: make-relief-photos.sh <folder>}
src=/usr/share/backgrounds/mate/nature
mkdir -p "$out"
make() {  # make <source> <crop WxH+X+Y> <width> <height> <name>
  [ -f "$out/$5-$3x$4.jpg" ] ||
    convert "$src/$1" -gravity center -crop "$2" +repage -resize "$3x$4!" -quality 90 "$out/$5-$3x$4.jpg"
}
for size in "1 1155 866 1000" "4 2309 1732 2000" "12 4000 3000 3464" "24 5657 4243 4899"; do
  set -- $size
  make Garden.jpg 2134x1600+0+0 "$2" "$3" "landscape-$1mp"
  make Wood.jpg 1440x1920+0+0 "$3" "$2" "portrait-$1mp"
  make LadyBird.jpg 1600x1600+0+0 "$4" "$4" "square-$1mp"
done
ls "$out"
