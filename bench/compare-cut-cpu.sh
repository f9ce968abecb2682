#!/usr/bin/env bash
# The processor time (user + system) of reading the OBJ files with the most polygons of five corners or
# more: this build's reader over another build's (bench_model_file_load of each) and over assimp's
# `assimp info`, the least of RUNS runs of each (5 by default), in turn so that a busy machine weighs on
# all alike.
#   bench/compare-cut-cpu.sh <other build's bench_model_file_load> <file list> [count (5)]
# The file list is one OBJ path a line (as for bench/compare-cut-areas.sh); the files are ranked by
# their polygons of five corners or more. BUILD_DIR names this build (build/ by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
other=${1:?the other build\'s bench_model_file_load}
list=${2:?file list}
count=${3:-5}
ours=${BUILD_DIR:-$here/build}/bench/bench_model_file_load
runs=${RUNS:-5}
command -v assimp >/dev/null || { echo "assimp (assimp-utils) is needed" >&2; exit 1; }
python3 - "$ours" "$other" "$list" "$count" "$runs" <<'EOF'
import resource, subprocess, sys
ours, other, listed, count, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
def polygons(path):
    n = 0
    with open(path, "rb") as f:
        for line in f:
            if line.startswith(b"f ") and len(line.split()) >= 6:
                n += 1
    return n
files = [l.strip() for l in open(listed) if l.strip()]
ranked = sorted(((polygons(p), p) for p in files), reverse=True)[:count]
def cpu(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
print("| file | polygons of 5+ corners | this build s | other build s | assimp info s | this / other | this / assimp |")
print("|---|--:|--:|--:|--:|--:|--:|")
for n, path in ranked:
    best = {"ours": 1e9, "other": 1e9, "assimp": 1e9}
    for _ in range(runs):
        best["ours"] = min(best["ours"], cpu([ours, path]))
        best["other"] = min(best["other"], cpu([other, path]))
        best["assimp"] = min(best["assimp"], cpu(["assimp", "info", path]))
    name = path.rsplit("/", 1)[-1]
    print(f"| {name} | {n} | {best['ours']:.3f} | {best['other']:.3f} | {best['assimp']:.3f} | "
          f"{best['ours'] / best['other']:.2f} | {best['ours'] / best['assimp']:.2f} |")
EOF
