#!/usr/bin/env python3
"""Writes a Wavefront OBJ of about N vertices (default 2,000,000) for bench_model_file_load and
bench/compare-assimp.sh: one height-field grid, Y up, written as an exporter writes it ("o" and "g"
lines, "v" with six decimals, quad faces), with no "vn" lines, so that both loaders make smooth
normals. Every inner vertex is shared by four quads.
With --polygons it writes instead a grid of Q quads (default 500,000) and P faces of eight corners
(default 100,000), each of its own eight points on a tilted plane: most are convex octagons, one in
five a notched U, as real files mix them, for the reader's cutting of faces into triangles.
Usage: bench/make-big-obj.py out.obj [vertices]
       bench/make-big-obj.py --polygons out.obj [quads [polygons]]"""
import math
import sys


def write_grid(f, side, first):
    """A height field of side x side quads whose first vertex has the number first."""
    n = side + 1
    for y in range(n):
        cy = math.cos(y * 0.05) * 10
        f.write(''.join('v %.6f %.6f %.6f\n' % (x, math.sin(x * 0.05) * cy, -y) for x in range(n)))
    for y in range(side):
        a = y * n + first
        f.write(''.join('f %d %d %d %d\n' % (a + x, a + x + 1, a + x + n + 1, a + x + n) for x in range(side)))
    return n * n


# One face of eight corners in a unit cell, counter-clockwise: a convex octagon and a U.
OCTAGON = [(0.3, 0), (0.7, 0), (1, 0.3), (1, 0.7), (0.7, 1), (0.3, 1), (0, 0.7), (0, 0.3)]
NOTCHED = [(0, 0), (1, 0), (1, 1), (0.7, 1), (0.7, 0.4), (0.3, 0.4), (0.3, 1), (0, 1)]


def write_polygons(f, count, first):
    """count faces of eight corners on the plane z = 0.3 x + 0.2 y - 5, beside the grid."""
    row = max(1, math.isqrt(count))
    lines = []
    faces = []
    v = first
    for i in range(count):
        ox, oy = 1.5 * (i % row), 1.5 * (i // row)
        shape = NOTCHED if i % 5 == 4 else OCTAGON
        for (x, y) in shape:
            px, py = ox + x, oy + y
            lines.append('v %.6f %.6f %.6f\n' % (px, 0.3 * px + 0.2 * py - 5, -py))
        faces.append('f ' + ' '.join(str(v + k) for k in range(8)) + '\n')
        v += 8
    f.write(''.join(lines))
    f.write(''.join(faces))
    return v - first


def main():
    if len(sys.argv) > 1 and sys.argv[1] == '--polygons':
        out = sys.argv[2]
        quads = int(sys.argv[3]) if len(sys.argv) > 3 else 500000
        polygons = int(sys.argv[4]) if len(sys.argv) > 4 else 100000
        side = max(1, math.isqrt(quads))
        with open(out, 'w', newline='\n') as f:
            f.write('# quads and polygons for the load benchmarks\no Mixed\ng Mixed\n')
            vertices = write_grid(f, side, 1)
            vertices += write_polygons(f, polygons, vertices + 1)
        print('%s: %d vertices, %d quads, %d polygons of 8 corners' % (out, vertices, side * side, polygons))
        return
    out = sys.argv[1]
    want = int(sys.argv[2]) if len(sys.argv) > 2 else 2000000
    side = max(1, math.isqrt(want) - 1)  # squares per row: (side + 1)^2 vertices
    with open(out, 'w', newline='\n') as f:
        f.write('# big grid for the load benchmarks\no Grid\ng Grid\n')
        vertices = write_grid(f, side, 1)
    print('%s: %d vertices, %d quads' % (out, vertices, side * side))


if __name__ == '__main__':
    main()
