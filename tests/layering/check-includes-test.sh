#!/bin/sh
# The include check on a made-up src/ tree: every spelling of an upward include is caught, downward,
# same-level, system and out-of-tree includes pass, and the allowed list works both ways.
# Usage: check-includes-test.sh <check-includes.sh>
set -eu
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
for d in platform utility math2d raster rasterio rasterfx scene model modelio gui app; do mkdir -p "$src/$d"; done
put() { printf '%s\n' "$2" >"$src/$1"; }

# Upward, one spelling a file.
put raster/Quoted.cpp '#include "scene/Scene.h"'
put raster/Angled.cpp '#include <scene/Scene.h>'
put raster/Relative.cpp '#include "../scene/Scene.h"'
put raster/Spaced.h '  #  include   <app/Main.h>'
put raster/Dotted.cpp '#include "./../raster/../gui/Form.h"'
put utility/Climb.cpp '#include "../../src/modelio/Io.h"'
put platform/Foundation.h '#include "math2d/Geo.h"'
# Not upward.
put scene/Down.cpp '#include "raster/Pixels.h"
#include <raster/Pixels.h>
#include "../raster/Pixels.h"
#include "../scene/Own.h"
#include "Own.h"
#include <vector>
#include <sys/stat.h>
#include "../../tests/common/TestEnv.h"
// #include "app/Main.h"'
put utility/Side.cpp '#include "math2d/Geo.h"'
put math2d/Side.cpp '#include "../utility/Text.h"'
# Listed, in the angled spelling; and listed but gone.
put rasterio/Listed.cpp '#include <rasterfx/Process.h>'
cat >"$work/allowed.txt" <<'LIST'
# file include reason
rasterio/Listed.cpp  rasterfx/Process.h  the reason
rasterio/Gone.cpp    rasterfx/Process.h  the reason
LIST

expected='src/platform/Foundation.h:1: includes "math2d/Geo.h": math2d is above platform
src/raster/Angled.cpp:1: includes <scene/Scene.h>: scene is above raster
src/raster/Dotted.cpp:1: includes "./../raster/../gui/Form.h" (src/gui/Form.h): gui is above raster
src/raster/Quoted.cpp:1: includes "scene/Scene.h": scene is above raster
src/raster/Relative.cpp:1: includes "../scene/Scene.h" (src/scene/Scene.h): scene is above raster
src/raster/Spaced.h:1: includes <app/Main.h>: app is above raster
src/utility/Climb.cpp:1: includes "../../src/modelio/Io.h" (src/modelio/Io.h): modelio is above utility
'"$work"'/allowed.txt: listed upward include no longer found: rasterio/Gone.cpp rasterfx/Process.h'

status=0
got=$(sh "$check" "$src" "$work/allowed.txt") || status=$?
fail=0
if [ "$status" -eq 0 ]; then echo "the check passed a tree with upward includes"; fail=1; fi
if [ "$got" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got"
  fail=1
fi

# With the upward includes gone and the stale entry dropped, the same tree passes.
rm "$src"/raster/*.cpp "$src"/raster/Spaced.h "$src"/utility/Climb.cpp "$src"/platform/Foundation.h
sed -i '/Gone.cpp/d' "$work/allowed.txt"
if ! got=$(sh "$check" "$src" "$work/allowed.txt") || [ -n "$got" ]; then
  printf 'the clean tree failed:\n%s\n' "$got"
  fail=1
fi
exit $fail
