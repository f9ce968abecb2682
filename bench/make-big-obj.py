#!/usr/bin/env python3
"""Writes a Wavefront OBJ of about N vertices (default 2,000,000) for bench_model_file_load and
bench/compare-assimp.sh: one height-field grid, Y up, written as an exporter writes it ("o" and "g"
lines, "v" with six decimals, quad faces), with no "vn" lines, so that both loaders make smooth
normals. Every inner vertex is shared by four quads.
Usage: bench/make-big-obj.py out.obj [vertices]"""
import math
import sys


def main():
    out = sys.argv[1]
    want = int(sys.argv[2]) if len(sys.argv) > 2 else 2000000
    side = max(1, math.isqrt(want) - 1)  # squares per row: (side + 1)^2 vertices
    n = side + 1
    with open(out, 'w', newline='\n') as f:
        f.write('# big grid for the load benchmarks\no Grid\ng Grid\n')
        for y in range(n):
            cy = math.cos(y * 0.05) * 10
            f.write(''.join('v %.6f %.6f %.6f\n' % (x, math.sin(x * 0.05) * cy, -y) for x in range(n)))
        for y in range(side):
            a = y * n + 1  # OBJ indices start at 1
            f.write(''.join('f %d %d %d %d\n' % (a + x, a + x + 1, a + x + n + 1, a + x + n) for x in range(side)))
    print('%s: %d vertices, %d quads' % (out, n * n, side * side))


if __name__ == '__main__':
    main()
