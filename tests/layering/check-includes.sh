#!/bin/sh
# Fails, naming file and include, when a file under src/ includes a folder above its own.
# Usage: check-includes.sh <src folder> <allowed list>
# Folders from the bottom up; utility and math2d share one level (the foundation library: each
# uses the other, see docs/ARCHITECTURE.md). The allowed list holds one upward include a line:
# "<file> <include> <reason>"; a listed include that is no longer there fails too, so the list stays true.
set -eu
src=$1
allowed=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
[ -r "$allowed" ] || { echo "cannot read $2"; exit 1; }
cd "$src"
find platform utility math2d raster rasterio rasterfx scene model modelio gui app -type f \
     \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort |
  xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z0-9]+/' |
  awk -v allowed="$allowed" '
    BEGIN {
      n = split("platform utility=math2d raster rasterio rasterfx scene model modelio gui app", levels, " ")
      for (i = 1; i <= n; i++) {
        m = split(levels[i], same, "=")
        for (j = 1; j <= m; j++) level[same[j]] = i
      }
      while ((getline line < allowed) > 0) {
        if (line ~ /^[[:space:]]*(#|$)/) continue
        split(line, f, /[[:space:]]+/)
        if (f[1] == "" || f[2] == "" || split(line, words, /[[:space:]]+/) < 3) {
          print allowed ": an entry needs a file, an include and a reason: " line
          bad = 1
          continue
        }
        ok[f[1] " " f[2]] = 1
      }
    }
    {
      # file:line:  #include "folder/name.h"
      split($0, p, ":")
      file = p[1]; at = p[2]
      inc = $0
      sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
      from = file; sub(/\/.*/, "", from)
      to = inc; sub(/\/.*/, "", to)
      if (!(to in level) || level[to] <= level[from]) next
      if ((file " " inc) in ok) { used[file " " inc] = 1; next }
      print "src/" file ":" at ": includes \"" inc "\": " to " is above " from
      bad = 1
    }
    END {
      for (k in ok)
        if (!(k in used)) {
          print allowed ": listed upward include no longer found: " k
          bad = 1
        }
      exit bad
    }'
