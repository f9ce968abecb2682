#!/usr/bin/env bash
# Writes English.Default here from the main window as the program builds it (every named control's
# caption, hint and item texts), then brings every translation (*.lang) here in line with it: keys of
# controls that are gone are removed and new controls come in with their English text, to be translated
# by hand. Run it after controls were added or renamed; the files are committed.
# Usage: data/Languages/make-english-default.sh   (from anywhere; BUILD_DIR picks the build folder, default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-build}
cd "$root"
[ -f "$build/build.ninja" ] || scripts/configure "$build" >/dev/null
cmake --build "$build" --target make_english_default >/dev/null
exec "$build/tools/make_english_default" data/Languages
