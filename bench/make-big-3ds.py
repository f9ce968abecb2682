#!/usr/bin/env python3
"""Writes a 3DS file of about N triangles (default 1,000,000) for bench_model_file_load: height-field
grids of 180 x 180 squares, one object each (a 3DS object holds at most 65535 vertices).
Usage: bench/make-big-3ds.py out.3ds [triangles]"""
import math
import struct
import sys


def chunk(cid, data):
    return struct.pack('<HI', cid, len(data) + 6) + data


def grid_object(name, index, side=180):
    pts = []
    for y in range(side + 1):
        for x in range(side + 1):
            pts.append((x + index * side, y, math.sin(x * 0.1) * math.cos(y * 0.1)))
    verts = struct.pack('<H', len(pts)) + b''.join(struct.pack('<3f', *p) for p in pts)
    faces = []
    for y in range(side):
        for x in range(side):
            a = y * (side + 1) + x
            faces.append((a, a + 1, a + side + 2))
            faces.append((a, a + side + 2, a + side + 1))
    fdata = struct.pack('<H', len(faces)) + b''.join(struct.pack('<4H', *f, 7) for f in faces)
    mesh = chunk(0x4110, verts) + chunk(0x4120, fdata)
    return chunk(0x4000, name.encode() + b'\0' + chunk(0x4100, mesh)), len(faces)


def main():
    out = sys.argv[1]
    want = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    objects, total, i = [], 0, 0
    while total < want:
        data, n = grid_object('Grid%d' % i, i)
        objects.append(data)
        total += n
        i += 1
    editor = chunk(0x3D3D, b''.join(objects))
    with open(out, 'wb') as f:
        f.write(chunk(0x4D4D, chunk(0x0002, struct.pack('<I', 3)) + editor))
    print('%s: %d triangles in %d objects' % (out, total, i))


main()
