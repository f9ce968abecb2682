#!/usr/bin/env bash
# Reads every model file of a list with two builds' bench_model_read_report and lists each file whose
# result changed: opened or refused, triangles, area (beyond 1e-9 of it), materials, or what was said.
#   bench/compare-real-models.sh BEFORE_BUILD AFTER_BUILD LIST [OUT_FOLDER]
# LIST holds one path a line (bench/make-real-obj-corpus.sh makes one of real OBJ files). The two reports
# are left in OUT_FOLDER (default: a temporary folder) as before.tsv and after.tsv.
set -euo pipefail
before=$1 after=$2 list=$3
out=${4:-$(mktemp -d)}
mkdir -p "$out"
"$before/bench/bench_model_read_report" "$list" > "$out/before.tsv" 2>/dev/null
"$after/bench/bench_model_read_report" "$list" > "$out/after.tsv" 2>/dev/null
python3 - "$out/before.tsv" "$out/after.tsv" <<'PY'
import sys
def read(p):
    rows = {}
    for line in open(p, encoding='utf-8', errors='replace'):
        f = line.rstrip('\n').split('\t')
        if len(f) == 6: rows[f[0]] = f
    return rows
a, b = read(sys.argv[1]), read(sys.argv[2])
changed = 0
kinds = {}
for path in a:
    x, y = a[path], b.get(path)
    if y is None: print('missing after:', path); continue
    what = []
    if x[1] != y[1]: what.append(f'{x[1]} -> {y[1]}')
    if x[2] != y[2]: what.append(f'triangles {x[2]} -> {y[2]}')
    ax, ay = float(x[3]), float(y[3])
    if abs(ax - ay) > 1e-9 * max(abs(ax), abs(ay), 1e-300): what.append(f'area {ax:.9g} -> {ay:.9g}')
    if x[4] != y[4]: what.append(f'materials {x[4]} -> {y[4]}')
    if x[5] != y[5]: what.append(f'said: "{x[5]}" -> "{y[5]}"')
    if what:
        changed += 1
        for w in what: kinds[w.split(' ')[0]] = kinds.get(w.split(' ')[0], 0) + 1
        print(path); [print('   ', w) for w in what]
opened = sum(1 for r in b.values() if r[1] == 'opened')
print(f'{len(a)} files, {opened} opened after, {changed} changed', kinds)
PY
