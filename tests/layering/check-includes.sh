#!/bin/sh
# Fails, naming file and include, when a file under src/ includes a folder above its own.
# Usage: check-includes.sh <src folder> <allowed list>
# Folders from the bottom up; utility and math2d share one level (the foundation library: each
# uses the other, see docs/ARCHITECTURE.md). The allowed list holds one upward include a line:
# "<file> <include> <reason>"; a listed include that is no longer there fails too, so the list stays true.
# Every spelling counts: "folder/x.h", <folder/x.h> (src is on the include path) and "../folder/x.h"
# (taken from the including file's folder); the allowed list names the include as "folder/x.h".
set -eu
src=$1
allowed=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
[ -r "$allowed" ] || { echo "cannot read $2"; exit 1; }
cd "$src"
top=$(basename "$PWD")
find platform utility math2d raster rasterio rasterfx scene model modelio gui app -type f \
     \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort |
  xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^<>"]+[>"]' |
  awk -v allowed="$allowed" -v top="$top" '
    # "a/b/../c/./d.h" -> "a/c/d.h", under src/; "" when the path leaves src/.
    function normalise(path,    n, part, i, depth, out, k) {
      n = split(top "/" path, part, "/")
      depth = 0
      for (i = 1; i <= n; i++) {
        if (part[i] == "" || part[i] == ".") continue
        if (part[i] == "..") { if (depth == 0) return ""; depth--; continue }
        out[++depth] = part[i]
      }
      if (depth < 2 || out[1] != top) return ""
      path = out[2]
      for (k = 3; k <= depth; k++) path = path "/" out[k]
      return path
    }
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
      # file:line:  #include "folder/name.h"  (or <folder/name.h>, "../folder/name.h")
      split($0, p, ":")
      file = p[1]; at = p[2]
      text = $0
      sub(/^[^:]*:[^:]*:/, "", text)
      inc = text
      sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
      angled = (text ~ /include[[:space:]]*</)
      # A quoted "./" or "../" include starts from the including file'"'"'s folder, the rest from src/.
      dir = ""
      if (!angled && inc ~ /^\.\.?\//) { dir = file; sub(/\/[^\/]*$/, "", dir) }
      path = normalise(dir "/" inc)
      if (path !~ /\//) next
      from = file; sub(/\/.*/, "", from)
      to = path; sub(/\/.*/, "", to)
      if (!(to in level) || level[to] <= level[from]) next
      if ((file " " path) in ok) { used[file " " path] = 1; next }
      shown = angled ? "<" inc ">" : "\"" inc "\""
      if (inc != path) shown = shown " (src/" path ")"
      print "src/" file ":" at ": includes " shown ": " to " is above " from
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
