#!/usr/bin/env python3
"""Draws the two test pictures that the main window shows in its scene, with the Python standard library,
and compresses them with cjpeg (Debian's libjpeg-turbo-progs):

    apt-get install libjpeg-turbo-progs     # once, for cjpeg
    python3 data/make-test-pictures.py

GLRasPainterTest.jpg: 128 x 128 in colour: a hue wheel on a blue-to-teal ground, a white ring, and a
square in each corner (red top left, green top right, blue bottom left, yellow bottom right), so a
picture drawn upside down, mirrored or with red and blue swapped is plain to see.
GLRasPainterTest_Alpha.jpg: its alpha as grey: opaque inside a rounded square with soft edges,
transparent in the corners and in a round hole at the centre.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

SIZE = 128
HERE = os.path.dirname(os.path.abspath(__file__))


def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - math.floor(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]


def colour_pixel(x, y):
    """Pixel (x, y), y = 0 the top row, as red, green, blue 0..1."""
    corner = 18
    if x < corner and y < corner:
        return (0.9, 0.1, 0.1)
    if x >= SIZE - corner and y < corner:
        return (0.1, 0.8, 0.2)
    if x < corner and y >= SIZE - corner:
        return (0.1, 0.2, 0.95)
    if x >= SIZE - corner and y >= SIZE - corner:
        return (0.98, 0.9, 0.1)
    k = y / (SIZE - 1)
    ground = (0.08 + 0.02 * k, 0.15 + 0.45 * k, 0.55 - 0.05 * k)
    cx, cy = x - (SIZE - 1) / 2, y - (SIZE - 1) / 2
    r = math.hypot(cx, cy)
    if 48 <= r < 53:
        return (1.0, 1.0, 1.0)
    if r < 48:
        # Hue by angle (red to the right, turning anticlockwise), paler towards the middle.
        h = (math.atan2(-cy, cx) / (2 * math.pi)) % 1.0
        return hsv(h, min(1.0, r / 40), 1.0)
    return ground


def alpha_pixel(x, y):
    cx, cy = abs(x - (SIZE - 1) / 2), abs(y - (SIZE - 1) / 2)
    half, radius, soft = SIZE / 2 - 4, 20.0, 5.0
    # Distance outside a rounded square (negative inside).
    qx, qy = cx - (half - radius), cy - (half - radius)
    outside = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    edge = min(1.0, max(0.0, -outside / soft))
    hole = min(1.0, max(0.0, (math.hypot(cx, cy) - 10) / 3))
    return edge * hole


def write_pnm(path, pixels, grey):
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n255\n" % (b"P5" if grey else b"P6", SIZE, SIZE))
        f.write(bytes(pixels))


def main():
    cjpeg = shutil.which("cjpeg")
    if cjpeg is None:
        sys.exit("cjpeg not found: apt-get install libjpeg-turbo-progs")
    colour, alpha = [], []
    for y in range(SIZE):
        for x in range(SIZE):
            colour.extend(int(round(255 * c)) for c in colour_pixel(x, y))
            alpha.append(int(round(255 * alpha_pixel(x, y))))
    with tempfile.TemporaryDirectory() as tmp:
        for name, pixels, grey in (("GLRasPainterTest", colour, False), ("GLRasPainterTest_Alpha", alpha, True)):
            src = os.path.join(tmp, name + (".pgm" if grey else ".ppm"))
            write_pnm(src, pixels, grey)
            out = os.path.join(tmp, name + ".jpg")
            subprocess.run([cjpeg, "-quality", "95", "-optimize", "-outfile", out, src], check=True)
            shutil.move(out, os.path.join(HERE, name + ".jpg"))
            print(name + ".jpg")


if __name__ == "__main__":
    main()
