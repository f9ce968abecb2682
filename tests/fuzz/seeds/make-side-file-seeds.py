#!/usr/bin/env python3
"""Writes the seeds of fuzz_3dsex: material side files for tests/fixtures/3ds/wedge.3ds, whose materials
are Glass and Steel. A record is a material's 336 bytes in hexadecimal: the name as a length byte and 255
characters, alpha, shine, two texture names, then ambient, diffuse, specular and emission as RGBA floats,
all little-endian.
Usage: tests/fuzz/seeds/make-side-file-seeds.py   (run from anywhere)"""
import os
import struct


def record(name, alpha, ambient, diffuse, specular, emission, shine=0.3):
    raw = name.encode()
    data = bytes([len(raw)]) + raw.ljust(255, b"\0")
    data += struct.pack("<ffII", alpha, shine, 0, 0)
    for colour in (ambient, diffuse, specular, emission):
        data += struct.pack("<4f", *colour)
    assert len(data) == 336
    return data.hex().upper()


glass = record("Glass", 0.5, (0.6, 0.6, 0.6, 0.5), (0.5, 0.5, 1, 0.5), (0.9, 0.9, 0.9, 0.5), (0.1, 0.1, 0.3, 1))
steel = record("Steel", 1, (0.6, 0.6, 0.6, 1), (0.5, 0.5, 0.5, 1), (0.9, 0.9, 0.9, 1), (0, 0, 0, 1))
glowing = record("Steel", 0.25, (0.6, 0.6, 0.6, 0.25), (0.5, 0.5, 0.5, 0.25), (0.9, 0.9, 0.9, 0.25), (0.2, 0.2, 0.2, 1))
seeds = {
    # As the program's own save writes it.
    "wedge.3dsex": f"[Materials]\r\nMaterialNum=2\r\nGlass={glass}\r\nSteel={steel}\r\n",
    # One material, its key in other letter case, a comment and another section first, Unix line ends.
    "wedge-one.3dsex": f"; kept by hand\n[Other]\nGlass=1\n\n[Materials]\nMaterialNum=1\nsteel = {glowing}\n",
    # Damaged records: one cut short, one with a letter that is no hexadecimal digit.
    "wedge-damaged.3dsex": f"[Materials]\r\nMaterialNum=2\r\nGlass={glass[:100]}\r\nSteel=G{steel[1:]}\r\n",
}
here = os.path.dirname(os.path.abspath(__file__))
for name, text in seeds.items():
    with open(os.path.join(here, name), "w", newline="") as f:
        f.write(text)
