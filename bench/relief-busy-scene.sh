#!/bin/sh
# relief-busy-scene.sh [build dir] [harness arguments...]: runs bench_relief_busy_scene on a virtual X
# server of its own with Mesa's software rasteriser, as the window tests do; prints its one line.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
[ $# -gt 0 ] && shift
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb exec sh "$here/../tests/common/with-xvfb.sh" \
  "$build/bench/bench_relief_busy_scene" "$@"
