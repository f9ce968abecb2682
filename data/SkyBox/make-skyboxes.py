#!/usr/bin/env python3
"""Draws the three sky boxes that ship beside the program, with nothing but the Python standard library.

    python3 data/SkyBox/make-skyboxes.py            # all three, about a minute on 3 cores
    python3 data/SkyBox/make-skyboxes.py Sky3       # one of them

Sky1/ a daylight sky with soft clouds and green hills (.tga), Sky2/ a sunset over the sea (.bmp), Sky3/ a
starry night with a moon and the Milky Way (.tga): six 512 x 512 24-bit pictures each, named "Left",
"Right", "Front", "Back", "Bottom", "Top" plus the extension.

Every pixel is computed from its 3D view direction, so neighbouring faces meet without seams. The direction
of a face pixel follows the corners with which the sky box draws that face (s to the right, t upwards, t = 0
the bottom row, which both formats store first); -Z is the front, +Y up.
"""
import math
import multiprocessing
import os
import random
import struct
import sys

SIZE = 512
HERE = os.path.dirname(os.path.abspath(__file__))
FACES = ("Left", "Right", "Front", "Back", "Bottom", "Top")


def face_point(face, s, t):
    """The point of the unit cube that face pixel (s, t) shows, s and t in 0..1."""
    a, b = 2 * s - 1, 2 * t - 1
    if face == "Front":
        return (a, b, -1.0)
    if face == "Back":
        return (-a, b, 1.0)
    if face == "Right":
        return (1.0, b, a)
    if face == "Left":
        return (-1.0, b, -a)
    if face == "Top":
        return (-a, 1.0, -b)
    return (a, -1.0, -b)  # Bottom


def face_st(face, d):
    """Where direction d meets the face's plane, as (s, t) (may lie outside 0..1); None behind it."""
    x, y, z = d
    axis = {"Front": -z, "Back": z, "Right": x, "Left": -x, "Top": y, "Bottom": -y}[face]
    if axis <= 1e-6:
        return None
    x, y, z = x / axis, y / axis, z / axis
    if face == "Front":
        a, b = x, y
    elif face == "Back":
        a, b = -x, y
    elif face == "Right":
        a, b = z, y
    elif face == "Left":
        a, b = -z, y
    elif face == "Top":
        a, b = -x, -z
    else:
        a, b = x, -z
    return ((a + 1) / 2, (b + 1) / 2)


# ---- noise ----

class Noise:
    """Value noise in 2 and 3 dimensions from a fixed seed, smooth between lattice points."""

    def __init__(self, seed):
        rnd = random.Random(seed)
        perm = list(range(256))
        rnd.shuffle(perm)
        self.perm = perm + perm
        self.vals = [rnd.random() for _ in range(256)]

    def n2(self, x, y):
        p, v = self.perm, self.vals
        xi, yi = math.floor(x), math.floor(y)
        xf, yf = x - xi, y - yi
        xi &= 255
        yi &= 255
        u = xf * xf * (3 - 2 * xf)
        w = yf * yf * (3 - 2 * yf)
        a, b = p[xi] + yi, p[xi + 1] + yi
        v00, v01 = v[p[a]], v[p[a + 1]]
        v10, v11 = v[p[b]], v[p[b + 1]]
        top = v00 + (v10 - v00) * u
        bot = v01 + (v11 - v01) * u
        return top + (bot - top) * w

    def n3(self, x, y, z):
        p, v = self.perm, self.vals
        xi, yi, zi = math.floor(x), math.floor(y), math.floor(z)
        xf, yf, zf = x - xi, y - yi, z - zi
        xi &= 255
        yi &= 255
        zi &= 255
        u = xf * xf * (3 - 2 * xf)
        w = yf * yf * (3 - 2 * yf)
        q = zf * zf * (3 - 2 * zf)
        a, b = p[xi] + yi, p[xi + 1] + yi
        aa, ab, ba, bb = p[a] + zi, p[a + 1] + zi, p[b] + zi, p[b + 1] + zi

        def lerp(m, n, k):
            return m + (n - m) * k

        x00 = lerp(v[p[aa]], v[p[ba]], u)
        x10 = lerp(v[p[ab]], v[p[bb]], u)
        x01 = lerp(v[p[aa + 1]], v[p[ba + 1]], u)
        x11 = lerp(v[p[ab + 1]], v[p[bb + 1]], u)
        return lerp(lerp(x00, x10, w), lerp(x01, x11, w), q)

    def fbm2(self, x, y, octaves=5):
        total, amp, norm = 0.0, 1.0, 0.0
        for i in range(octaves):
            total += amp * self.n2(x + i * 17.3, y - i * 9.1)
            norm += amp
            amp *= 0.5
            x, y = x * 2.03, y * 2.03
        return total / norm

    def fbm3(self, x, y, z, octaves=5):
        total, amp, norm = 0.0, 1.0, 0.0
        for i in range(octaves):
            total += amp * self.n3(x + i * 17.3, y - i * 9.1, z + i * 5.7)
            norm += amp
            amp *= 0.5
            x, y, z = x * 2.03, y * 2.03, z * 2.03
        return total / norm


def smoothstep(e0, e1, x):
    if x <= e0:
        return 0.0
    if x >= e1:
        return 1.0
    k = (x - e0) / (e1 - e0)
    return k * k * (3 - 2 * k)


def mix(c1, c2, k):
    return (c1[0] + (c2[0] - c1[0]) * k, c1[1] + (c2[1] - c1[1]) * k, c1[2] + (c2[2] - c1[2]) * k)


def ramp(stops, x):
    """Colour at x from (position, colour) stops in rising order."""
    if x <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if x <= p1:
            return mix(c0, c1, (x - p0) / (p1 - p0))
    return stops[-1][1]


def direction(azimuth_deg, elevation_deg):
    """Unit vector; azimuth 0 is the front (-Z), 90 the right (+X)."""
    a, e = math.radians(azimuth_deg), math.radians(elevation_deg)
    return (math.sin(a) * math.cos(e), math.sin(e), -math.cos(a) * math.cos(e))


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def hills(noise, d, base, rise):
    """Height (as sin of elevation) of a ring of hills on the horizon in direction d."""
    h = math.hypot(d[0], d[2]) or 1.0
    cx, cz = d[0] / h, d[2] / h
    return base + rise * (noise.fbm2(cx * 2.2 + 40, cz * 2.2 - 13, 4) - 0.3)


# ---- the three skies ----

def day_sky(d, nz):
    x, y, z = d
    sun = direction(32, 30)
    cs = dot(d, sun)
    ridge = hills(nz, d, 0.02, 0.09)
    if y < ridge:
        haze = smoothstep(-0.35, ridge, y)
        shade = nz.fbm3(x * 9, y * 9, z * 9, 4)
        far = (96 + 30 * shade, 128 + 28 * shade, 86 + 10 * shade)
        # Fields and woods on the plain, seen in perspective.
        k = 1.0 / (0.04 - min(y, 0.0))
        fields = nz.fbm2(x * k * 0.8 - 11, z * k * 0.8 + 6, 5)
        near = mix((52, 84, 38), (118, 132, 58), smoothstep(0.35, 0.7, fields))
        near = mix(near, (38, 62, 34), smoothstep(0.62, 0.75, nz.fbm2(x * k * 1.9, z * k * 1.9, 3)))
        ground = mix(near, far, haze)
        return mix(ground, (190, 212, 228), 0.55 * smoothstep(-0.05, ridge, y) * haze)
    sky = ramp([(0.0, (208, 226, 243)), (0.12, (160, 196, 234)), (0.45, (86, 144, 216)), (1.0, (42, 98, 196))], y)
    g = max(cs, 0.0)
    sky = mix(sky, (255, 247, 224), min(1.0, 0.55 * g ** 48 + 0.18 * g ** 6))
    if cs > math.cos(math.radians(1.6)):
        sky = (255, 253, 244)
    # Clouds on a plane overhead: they crowd towards the horizon as real ones do.
    k = 1.0 / (y + 0.12)
    u, v = x * k * 1.3, z * k * 1.3
    n = nz.fbm2(u + 3.1, v - 7.7, 6)
    cover = smoothstep(0.48, 0.74, n) * smoothstep(0.0, 0.16, y)
    if cover > 0:
        lit = 0.78 + 0.3 * (nz.fbm2(u * 1.7 + 1.9, v * 1.7 + 4.2, 3) - 0.5) + 0.12 * g
        cloud = (250 * lit, 251 * lit, 255 * min(1.0, lit + 0.04))
        sky = mix(sky, cloud, 0.92 * cover)
    return sky


def sunset_sky(d, nz):
    x, y, z = d
    sun = direction(12, 3)
    cs = dot(d, sun)
    g = max(cs, 0.0)
    h = math.hypot(x, z) or 1.0
    hs = math.hypot(sun[0], sun[2])
    away = (1 - (x * sun[0] + z * sun[2]) / (h * hs)) / 2  # 0 towards the sun, 1 opposite
    if y < 0:
        # The water mirrors the sky above it, darker with depth.
        above = sunset_sky((x, -y, z), nz) if -y < 0.3 else (26, 28, 74)
        sea = mix(mix(above, (40, 22, 40), 0.45), (10, 8, 22), smoothstep(0.0, 0.35, -y) ** 0.7)
        # The sun's path on the water: broken bright streaks below it.
        ang = math.atan2(x * sun[2] - z * sun[0], x * sun[0] + z * sun[2])
        path = math.exp(-(ang / (0.03 + 0.2 * -y)) ** 2)
        streak = smoothstep(0.45, 0.75, nz.fbm2(ang * 40, math.log(-y + 0.002) * 22, 3))
        return mix(sea, (255, 180, 100), path * streak * (1 - smoothstep(0.0, 0.6, -y)))
    sky = ramp([(0.0, (255, 160, 74)), (0.06, (250, 118, 82)), (0.2, (196, 82, 108)), (0.45, (92, 58, 120)),
                (1.0, (26, 28, 74))], y)
    sky = mix(sky, ramp([(0.0, (150, 96, 138)), (0.3, (70, 52, 112)), (1.0, (26, 28, 74))], y), 0.75 * away ** 1.5)
    sky = mix(sky, (255, 214, 140), min(1.0, 0.75 * g ** 24 + 0.35 * g ** 4 * (1 - y)))
    if cs > math.cos(math.radians(2.2)):
        sky = (255, 236, 190)
    # Long thin clouds lit from below by the low sun.
    k = 1.0 / (y + 0.06)
    u, v = x * k, z * k
    n = nz.fbm2(u * 0.45 + 5.0, v * 1.8 - 2.0, 5)
    cover = smoothstep(0.52, 0.78, n) * smoothstep(0.0, 0.05, y) * (1 - smoothstep(0.5, 0.9, y))
    if cover > 0:
        warm = mix((255, 130, 80), (120, 62, 98), min(1.0, away * 1.4))
        sky = mix(sky, warm, 0.85 * cover)
    return sky


def night_sky(d, nz):
    x, y, z = d
    ridge = hills(nz, d, 0.015, 0.08)
    if y < ridge:
        return mix((3, 4, 8), (8, 10, 18), smoothstep(-0.3, ridge, y))
    sky = ramp([(0.0, (22, 32, 60)), (0.25, (9, 14, 34)), (1.0, (3, 5, 16))], y)
    band_axis = (0.35, 0.55, 0.76)
    nb = math.sqrt(dot(band_axis, band_axis))
    off = dot(d, band_axis) / nb
    band = math.exp(-(off * off) / 0.025)
    if band > 0.01:
        cloud = nz.fbm3(x * 5, y * 5, z * 5, 5)
        lanes = smoothstep(0.55, 0.7, nz.fbm3(x * 9 + 3, y * 9, z * 9, 3))
        glow = band * (0.35 + 0.9 * cloud) * (1 - 0.6 * lanes)
        sky = (sky[0] + 46 * glow, sky[1] + 48 * glow, sky[2] + 66 * glow)
    moon = direction(-24, 24)
    cm = dot(d, moon)
    if cm > 0:
        sky = mix(sky, (60, 70, 96), min(1.0, 0.5 * cm ** 220 + 0.15 * cm ** 30))
    if cm > math.cos(math.radians(2.0)):
        spots = nz.fbm3(x * 60, y * 60, z * 60, 3)
        sky = mix((236, 234, 218), (178, 176, 168), smoothstep(0.45, 0.7, spots))
    return sky


def stars(seed, count):
    """Random directions above the horizon with a brightness and a tint."""
    rnd = random.Random(seed)
    out = []
    while len(out) < count:
        v = (rnd.gauss(0, 1), rnd.gauss(0, 1), rnd.gauss(0, 1))
        n = math.sqrt(dot(v, v))
        if n == 0 or v[1] / n < 0.02:
            continue
        b = min(1.0, 0.2 + rnd.random() ** 5 * 1.3)
        tint = rnd.choice(((1.0, 1.0, 1.0), (0.85, 0.92, 1.0), (1.0, 0.93, 0.8), (1.0, 1.0, 1.0)))
        out.append(((v[0] / n, v[1] / n, v[2] / n), b, tint))
    return out


SKIES = {
    "Sky1": (".tga", day_sky, 11),
    "Sky2": (".bmp", sunset_sky, 23),
    "Sky3": (".tga", night_sky, 37),
}


def render_face(job):
    name, face = job
    ext, shade, seed = SKIES[name]
    nz = Noise(seed)
    dither = random.Random(seed * 100 + FACES.index(face))
    px = [[0.0, 0.0, 0.0] for _ in range(SIZE * SIZE)]
    for row in range(SIZE):
        t = (row + 0.5) / SIZE
        for col in range(SIZE):
            p = face_point(face, (col + 0.5) / SIZE, t)
            n = math.sqrt(dot(p, p))
            c = shade((p[0] / n, p[1] / n, p[2] / n), nz)
            px[row * SIZE + col] = [c[0], c[1], c[2]]
    if name == "Sky3":
        # Stars are splatted where they meet this face's plane, also just beyond its edges, so a star on an
        # edge shows on both faces at the same place in the sky.
        moon = direction(-24, 24)
        for d, b, tint in stars(seed, 2600):
            # None behind the hills or the moon.
            if d[1] < hills(nz, d, 0.015, 0.08) + 0.004 or dot(d, moon) > math.cos(math.radians(2.6)):
                continue
            st = face_st(face, d)
            if st is None:
                continue
            cx, cy = st[0] * SIZE - 0.5, st[1] * SIZE - 0.5
            r = 1.0 + 1.4 * b
            for yy in range(math.floor(cy - r), math.ceil(cy + r) + 1):
                if not 0 <= yy < SIZE:
                    continue
                for xx in range(math.floor(cx - r), math.ceil(cx + r) + 1):
                    if not 0 <= xx < SIZE:
                        continue
                    dd = (xx - cx) ** 2 + (yy - cy) ** 2
                    k = 255 * b * math.exp(-dd / (0.35 + 0.5 * b))
                    q = px[yy * SIZE + xx]
                    q[0] += k * tint[0]
                    q[1] += k * tint[1]
                    q[2] += k * tint[2]
    out = bytearray(SIZE * SIZE * 3)
    for i, (r, g, b) in enumerate(px):
        e = dither.random() - 0.5  # breaks up banding in the long gradients
        out[3 * i] = max(0, min(255, int(b + e + 0.5)))
        out[3 * i + 1] = max(0, min(255, int(g + e + 0.5)))
        out[3 * i + 2] = max(0, min(255, int(r + e + 0.5)))
    return name, face, bytes(out)


def tga_bytes(bgr_bottom_up):
    # Uncompressed true colour, 24 bits, origin at the bottom left.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 24, 0)
    return header + bgr_bottom_up


def bmp_bytes(bgr_bottom_up):
    row = SIZE * 3  # already a multiple of 4
    data = bgr_bottom_up
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, row * SIZE, 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    return head + info + data


def write_atomic(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main(names):
    jobs = [(n, f) for n in names for f in FACES]
    with multiprocessing.Pool(min(3, os.cpu_count() or 1)) as pool:
        for name, face, data in pool.imap_unordered(render_face, jobs):
            ext = SKIES[name][0]
            folder = os.path.join(HERE, name)
            os.makedirs(folder, exist_ok=True)
            write_atomic(os.path.join(folder, face + ext), tga_bytes(data) if ext == ".tga" else bmp_bytes(data))
            print(name, face + ext, flush=True)


if __name__ == "__main__":
    chosen = sys.argv[1:] or sorted(SKIES)
    unknown = [n for n in chosen if n not in SKIES]
    if unknown:
        sys.exit("unknown sky: " + ", ".join(unknown))
    main(chosen)
