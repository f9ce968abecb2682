#!/bin/sh
# The include rules of src/, judged from one list of its folders (LEVELS below). Both checks fail, naming
# it, on a folder under src/ that the list leaves out or a listed folder that src/ lacks.
#   check-includes.sh <src folder> <allowed list>
#     Fails, naming file and include, when a file includes a folder above its own. The allowed list holds
#     one upward include a line: "<file> <include> <reason>"; a listed include that is no longer there
#     fails too, so the list stays true. Every spelling counts: "folder/x.h", <folder/x.h> (src is on the
#     include path) and "../folder/x.h" (taken from the including file's folder); the allowed list names
#     the include as "folder/x.h".
#   check-includes.sh --toolkit <src folder>
#     Fails, naming file and include, when a file of a folder not marked "+qt" includes a Qt header: a
#     name that starts with Q or qt (<QWidget>, <QtCore/QString>) or a lone q*.h (<qglobal.h>), in
#     either spelling. Our own includes always start with their folder, so they never look like Qt's.
#   check-includes.sh --folders
#     Prints the listed folders from the bottom up, one a line.
set -eu

# The folders under src/ from the bottom up, one level a line. utility and math2d share one level (the
# foundation library: each uses the other, see docs/ARCHITECTURE.md). "+qt" marks the levels whose
# folders may include Qt headers: the widgets and the window; the libraries know nothing of the toolkit.
LEVELS='
platform
utility math2d
raster
rasterio
rasterfx
scene
model
modelio
gui +qt
app +qt
'

if [ "${1:-}" = --folders ]; then
  printf '%s\n' $LEVELS | grep -v '^+'
  exit 0
fi
mode=upward
if [ "${1:-}" = --toolkit ]; then
  mode=toolkit
  shift
  allowed=/dev/null
else
  allowed=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  [ -r "$allowed" ] || { echo "cannot read $2"; exit 1; }
fi
cd "$1"
top=$(basename "$PWD")
FOLDERS=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' | sed 's|^\./||' | LC_ALL=C sort)
export LEVELS FOLDERS
find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | LC_ALL=C sort |
  xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^<>"]+[>"]' |
  awk -v allowed="$allowed" -v top="$top" -v mode="$mode" '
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
      n = split(ENVIRON["LEVELS"], lines, "\n")
      levels = 0
      for (i = 1; i <= n; i++) {
        m = split(lines[i], words, " ")
        if (m == 0) continue
        levels++
        mayQt = 0
        for (j = 1; j <= m; j++) if (words[j] == "+qt") mayQt = 1
        for (j = 1; j <= m; j++) {
          if (words[j] ~ /^\+/) continue
          level[words[j]] = levels
          listed[++folders] = words[j]
          qt[words[j]] = mayQt
          if (qtFolders == "" && mayQt) qtFolders = words[j]
          else if (mayQt) qtFolders = qtFolders ", " words[j]
        }
      }
      n = split(ENVIRON["FOLDERS"], there, "\n")
      for (i = 1; i <= n; i++) {
        if (there[i] == "") continue
        present[there[i]] = 1
        if (!(there[i] in level)) {
          print "src/" there[i] ": a folder the list of check-includes.sh does not name (add it at its level)"
          bad = 1
        }
      }
      for (i = 1; i <= folders; i++)
        if (!(listed[i] in present)) {
          print "src/" listed[i] ": listed in check-includes.sh but not there"
          bad = 1
        }
      while (mode == "upward" && (getline line < allowed) > 0) {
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
      from = file; sub(/\/.*/, "", from)
      if (!(from in level)) next  # its folder is told of above
      text = $0
      sub(/^[^:]*:[^:]*:/, "", text)
      inc = text
      sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
      angled = (text ~ /include[[:space:]]*</)
      shown = angled ? "<" inc ">" : "\"" inc "\""
      if (mode == "toolkit") {
        if (qt[from]) next
        if (inc ~ /^(Q|qt)/ || inc ~ /^q[a-z0-9_]*\.h$/) {
          print "src/" file ":" at ": includes " shown ": only " qtFolders " include Qt headers"
          bad = 1
        }
        next
      }
      # A quoted "./" or "../" include starts from the including file'"'"'s folder, the rest from src/.
      dir = ""
      if (!angled && inc ~ /^\.\.?\//) { dir = file; sub(/\/[^\/]*$/, "", dir) }
      path = normalise(dir "/" inc)
      if (path !~ /\//) next
      to = path; sub(/\/.*/, "", to)
      if (!(to in level) || level[to] <= level[from]) next
      if ((file " " path) in ok) { used[file " " path] = 1; next }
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
