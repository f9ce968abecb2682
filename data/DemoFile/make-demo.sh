#!/usr/bin/env bash
# Makes the demo scene the program opens at start: builds the tool tools/MakeDemoScene.cpp with the
# project and runs it, which writes FishWorld.3ds (and its material side file FishWorld.3DSEX) here with
# the project's own 3DS writer and reads it back through the model loader. assimp's import of the file
# must then give the same face count. Both files are committed.
# Usage: data/DemoFile/make-demo.sh   (run from anywhere; BUILD_DIR picks the build folder, default build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_dir=${BUILD_DIR:-build}
cd "$root"
[ -f "$build_dir/build.ninja" ] || scripts/configure "$build_dir" >/dev/null
cmake --build "$build_dir" --target make_demo_scene >/dev/null
summary=$("$build_dir/tools/make_demo_scene" "$here/FishWorld.3ds" 2>/dev/null)
echo "$summary"
ours=$(sed -n 's/.* faces \([0-9]*\) .*/\1/p' <<<"$summary")
theirs=$(assimp info "$here/FishWorld.3ds" 2>/dev/null | sed -n 's/^Faces: *//p')
if [ "$ours" != "$theirs" ]; then
  echo "assimp reads $theirs faces, the model loader $ours" >&2
  exit 1
fi
