#!/usr/bin/env bash
# Cuts every face of four corners or more of every OBJ file in a folder (or listed in a file, one path a
# line) with this clone's polygon cutter and with that of another commit, and lists, face by face, each
# one whose cut's area changed, against its own area (Newell's) and its fan's; then the figures: files
# and faces compared, faces changed, how many moved towards and away from their own area, the worst of
# each, and how many moved away by more than 0.1 % of it.
#   bench/compare-cut-areas.sh <folder or list> [commit (9b0e92d)] [worktree of it]
# The other commit's cutter is built from its source beside bench/ObjFaceAreas.cpp (its cutter alone:
# TPolygonCutter::Cut is all the harness calls), in the worktree given or in a temporary one made and
# removed here. Output: the changed faces, one a line, "file face corners old new newell fan
# (new-old)/newell", then the figures. Work files go to $OUT (a temporary folder by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
input=${1:?folder or list of OBJ files}
commit=${2:-9b0e92d}
tree=${3:-}
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"

if [ -d "$input" ]; then
  find "$input" -type f -iname '*.obj' | sort >"$out/files.txt"
else
  cp "$input" "$out/files.txt"
fi

made=""
if [ -z "$tree" ]; then
  tree=$out/tree-$commit
  git -C "$here" worktree add --detach "$tree" "$commit" >/dev/null 2>&1
  made=$tree
fi
cleanup() { [ -n "$made" ] && git -C "$here" worktree remove --force "$made" >/dev/null 2>&1 || true; }
trap cleanup EXIT

build() {  # <source tree> <binary>: the cutter and whatever of its own sources the tree has beside it
  local sources=("$1"/src/modelio/ModelPolygon*.cpp)
  [ -f "$1/src/modelio/ModelExactTurn.cpp" ] && sources+=("$1/src/modelio/ModelExactTurn.cpp")
  g++ -std=c++20 -O2 -DNDEBUG -I"$1/src" "$here/bench/ObjFaceAreas.cpp" "${sources[@]}" -o "$2"
}
build "$here" "$out/areas-new" &
build "$tree" "$out/areas-old" &
wait

"$out/areas-new" "$out/files.txt" >"$out/new.txt" &
"$out/areas-old" "$out/files.txt" >"$out/old.txt" &
wait

python3 - "$out/files.txt" "$out/old.txt" "$out/new.txt" <<'EOF'
import sys
files = [l.rstrip("\n") for l in open(sys.argv[1])]
def read(path):
    faces = {}
    for line in open(path):
        f, k, n, cut, newell, fan = line.split()
        faces[(int(f), int(k))] = (int(n), float(cut), float(newell), float(fan))
    return faces
old, new = read(sys.argv[2]), read(sys.argv[3])
assert old.keys() == new.keys(), "the two builds read different faces"
changed = towards = away = awayBeyond = 0
worstTowards = worstAway = (0.0, None)
touched = set()
print("file face corners old new newell fan (new-old)/newell")
for key in sorted(old):
    n, a, newell, fan = old[key]
    _, b, _, _ = new[key]
    if abs(b - a) <= 1e-9 * max(abs(a), abs(b), newell):
        continue
    changed += 1
    touched.add(key[0])
    scale = newell if newell > 0 else max(a, b)
    moved = (abs(b - newell) - abs(a - newell)) / scale
    print(f"{files[key[0]]} {key[1]} {n} {a:.9g} {b:.9g} {newell:.9g} {fan:.9g} {(b - a) / scale:+.3e}")
    if moved < 0:
        towards += 1
        if -moved > worstTowards[0]:
            worstTowards = (-moved, key)
    else:
        away += 1
        if moved > worstAway[0]:
            worstAway = (moved, key)
        if moved > 1e-3:
            awayBeyond += 1
def where(w):
    return f"{w[0] * 100:.4g} % of its own area ({files[w[1][0]]} face {w[1][1]})" if w[1] else "none"
print()
print(f"files compared: {len(set(k[0] for k in old))} of {len(files)} listed (with faces of 4+ corners)")
print(f"faces compared: {len(old)} (of 5+ corners: {sum(1 for v in old.values() if v[0] >= 5)})")
print(f"faces whose cut's area changed: {changed}, in {len(touched)} files")
print(f"  towards their own (Newell) area: {towards}, the most by {where(worstTowards)}")
print(f"  away from it: {away}, the most by {where(worstAway)}")
print(f"  away by more than 0.1 %: {awayBeyond}")
EOF
