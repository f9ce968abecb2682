#!/bin/sh
# The include check on a made-up src/ tree: every spelling of an upward include is caught, scene stays a
# level below model, downward, same-level, system and out-of-tree includes pass, and the allowed list
# works both ways; Qt headers pass only in the folders marked for them; a folder the list leaves out, or
# a listed one that is not there, fails both checks.
# Usage: check-includes-test.sh <check-includes.sh>
set -eu
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
for d in $(sh "$check" --folders); do mkdir -p "$src/$d"; done
put() { printf '%s\n' "$2" >"$src/$1"; }

# Upward, one spelling a file.
put raster/Quoted.cpp '#include "scene/Scene.h"'
put raster/Angled.cpp '#include <scene/Scene.h>'
put raster/Relative.cpp '#include "../scene/Scene.h"'
put raster/Spaced.h '  #  include   <app/Main.h>'
put raster/Dotted.cpp '#include "./../raster/../gui/Form.h"'
put utility/Climb.cpp '#include "../../src/modelio/Io.h"'
put platform/Foundation.h '#include "math2d/Geo.h"'
# The scene services sit below the models they draw: a scene file reaching a model header would tie
# the two levels into one.
put scene/Models.cpp '#include "model/Mesh.h"'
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
src/scene/Models.cpp:1: includes "model/Mesh.h": model is above scene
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
rm "$src"/raster/*.cpp "$src"/raster/Spaced.h "$src"/utility/Climb.cpp "$src"/platform/Foundation.h \
  "$src"/scene/Models.cpp
sed -i '/Gone.cpp/d' "$work/allowed.txt"
if ! got=$(sh "$check" "$src" "$work/allowed.txt") || [ -n "$got" ]; then
  printf 'the clean tree failed:\n%s\n' "$got"
  fail=1
fi
# Qt headers: only gui and app include them, in any spelling; names of ours that start with a Q do not
# count, nor do system headers that start with a q.
put raster/Widget.cpp '#include <QWidget>'
put scene/Text.h '#include <QtCore/QString>'
put model/Global.h '  # include <qglobal.h>'
put modelio/Quoted.cpp '#include "QDialog"'
put gui/Form.cpp '#include <QDialog>
#include <QtCore/QString>'
put app/Main.cpp '#include <QMainWindow>
#include "gui/Form.h"'
put rasterio/Ours.cpp '#include "rasterio/QelGifImage.h"
#include <queue>'
expected='src/model/Global.h:1: includes <qglobal.h>: only gui, app include Qt headers
src/modelio/Quoted.cpp:1: includes "QDialog": only gui, app include Qt headers
src/raster/Widget.cpp:1: includes <QWidget>: only gui, app include Qt headers
src/scene/Text.h:1: includes <QtCore/QString>: only gui, app include Qt headers'
status=0
got=$(sh "$check" --toolkit "$src") || status=$?
if [ "$status" -eq 0 ]; then echo "the toolkit check passed Qt headers in the libraries"; fail=1; fi
if [ "$got" != "$expected" ]; then
  printf 'toolkit check, expected:\n%s\ngot:\n%s\n' "$expected" "$got"
  fail=1
fi
# Qt headers are no upward includes.
if ! got=$(sh "$check" "$src" "$work/allowed.txt") || [ -n "$got" ]; then
  printf 'the upward check failed on Qt headers:\n%s\n' "$got"
  fail=1
fi
rm "$src"/raster/Widget.cpp "$src"/scene/Text.h "$src"/model/Global.h "$src"/modelio/Quoted.cpp
if ! got=$(sh "$check" --toolkit "$src") || [ -n "$got" ]; then
  printf 'the toolkit check failed the clean tree:\n%s\n' "$got"
  fail=1
fi

# A folder the list leaves out fails both checks, whatever its files include; so does a listed folder
# that is gone.
mkdir "$src/extra"
put extra/Panel.cpp '#include "app/MainForm.h"
#include <QWidget>'
rmdir "$src/rasterfx"
expected='src/extra: a folder the list of check-includes.sh does not name (add it at its level)
src/rasterfx: listed in check-includes.sh but not there'
for args in "--toolkit $src" "$src $work/allowed.txt"; do
  status=0
  # shellcheck disable=SC2086 # the arguments are two words
  got=$(sh "$check" $args) || status=$?
  if [ "$status" -eq 0 ]; then echo "check $args passed an unlisted folder"; fail=1; fi
  if [ "$got" != "$expected" ]; then
    printf 'check %s, expected:\n%s\ngot:\n%s\n' "$args" "$expected" "$got"
    fail=1
  fi
done
exit $fail
