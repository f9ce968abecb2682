#!/usr/bin/env python3
"""Writes a binary STL of about N triangles (default 1,000,000) for bench_model_file_load: one
height-field grid, Z up, so that every inner corner is shared by six triangles and smoothing the
normals has work to do.
Usage: bench/make-big-stl.py out.stl [triangles]"""
import math
import struct
import sys


def main():
    out = sys.argv[1]
    want = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    side = math.ceil(math.sqrt(want / 2))
    z = [[math.sin(x * 0.05) * math.cos(y * 0.05) * 10 for x in range(side + 1)] for y in range(side + 1)]
    record = struct.Struct('<12fH')
    count = 2 * side * side
    with open(out, 'wb') as f:
        f.write(b'big grid'.ljust(80, b'\0') + struct.pack('<I', count))
        for y in range(side):
            rows = []
            for x in range(side):
                a = (x, y, z[y][x])
                b = (x + 1, y, z[y][x + 1])
                c = (x + 1, y + 1, z[y + 1][x + 1])
                d = (x, y + 1, z[y + 1][x])
                # The facet normal is left 0: readers must not depend on it.
                rows.append(record.pack(0, 0, 0, *a, *b, *c, 0))
                rows.append(record.pack(0, 0, 0, *a, *c, *d, 0))
            f.write(b''.join(rows))
    print('%s: %d triangles' % (out, count))


if __name__ == '__main__':
    main()
