#!/usr/bin/env python3
"""Writes a model as C source of about N triangles (default 1,000,000) for bench_model_file_load: one
height-field grid, Z up, in the exporters' layout (two material records, then the faces with their
vertex, normal and texture indices, three to a line after a tab, the vertices, normals and texture
coordinates with "f" suffixes four to a line, and the material references), so that every kind of line the C-source
reader reads is read many times.
Usage: bench/make-big-cpp.py out.cpp [triangles]"""
import math
import sys


def num(v):
    """A float literal as the exporters write it: "0.0f", "0.49979f"."""
    t = '%g' % v
    return (t if '.' in t or 'e' in t else t + '.0') + 'f'


def array(f, aDecl, aWidth, aElements):
    """One array of elements, four to a line as the exporters write them."""
    f.write('static %s [%d][%d] = {\n' % (aDecl, len(aElements), aWidth))
    for i in range(0, len(aElements), 4):
        f.write(','.join(aElements[i:i + 4]) + (',\n' if i + 4 < len(aElements) else '\n'))
    f.write('};\n')


def main():
    out = sys.argv[1]
    want = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    side = math.ceil(math.sqrt(want / 2))
    n = side + 1
    faces = 2 * side * side
    with open(out, 'w') as f:
        f.write('// %s: a %d x %d grid for the C-source reader\n#include <GL/gl.h>\n\n' % (out, side, side))
        f.write('static sample_MATERIAL materials [2] = {\n')
        f.write('\t{{0.1f,0.1f,0.1f},{0.8f,0.1f,0.1f},{0.9f,0.9f,0.9f},{0.0f,0.0f,0.0f},1.0f,8.0f,-1}, //red\n')
        f.write('\t{{0.1f,0.1f,0.1f},{0.1f,0.1f,0.8f},{0.5f,0.5f,0.5f},{0.0f,0.0f,0.0f},0.5f,32.0f,0} //blue\n')
        f.write('};\n\n')
        f.write('static GLint face_indicies[%d][9] = {\n// Object #-1\n' % faces)
        corners = []
        for y in range(side):
            for x in range(side):
                a = y * n + x
                b, c, d = a + 1, a + n + 1, a + n
                corners.append((a, b, c))
                corners.append((a, c, d))
        for i in range(0, faces, 3):
            f.write('\t' + ', '.join('{%d,%d,%d ,%d,%d,%d ,%d,%d,%d }' % (t + t + t) for t in corners[i:i + 3]) +
                    (',\n' if i + 3 < faces else '\n'))
        f.write('};\n')
        points = [(x, y, round(math.sin(x * 0.05) * math.cos(y * 0.05) * 10, 5)) for y in range(n) for x in range(n)]
        array(f, 'GLfloat vertices', 3, ['{%s,%s,%s}' % tuple(map(num, p)) for p in points])
        array(f, 'GLfloat normals', 3, ['{%s,0.0f,1.0f}' % num(round(-math.cos(x * 0.05) * 0.05, 5)) for (x, y, z) in points])
        array(f, 'GLfloat textures', 2, ['{%s,%s}' % (num(x / side), num(y / side)) for (x, y, z) in points])
        f.write('/*{material index,face count}*/\nstatic int material_ref [2][2] = {\n')
        f.write('{0,%d},\n{1,%d}\n};\n' % (faces // 2, faces - faces // 2))
    print('%s: %d triangles' % (out, faces))


if __name__ == '__main__':
    main()
