#!/usr/bin/env python3
"""Writes the large TIFFs the picture-loading memory figures are taken on (bench_raster_file_load under
/usr/bin/time -v), into the folder given (default /tmp/big-tiffs):
  rgb-8192-none.tif          8192 x 8192 RGB, 8 bits, uncompressed, one strip (201 MB)
  ycbcr-14000-2x2-zip.tif    14000 x 14000 YCbCr subsampled 2 x 2, deflate, one strip
  ycbcr-14000-2x2-none.tif   the same uncompressed (294 MB)
  ycbcr-14001-4x4-zip.tif    14001 x 14001 YCbCr subsampled 4 x 4, deflate, one strip: its rows do not
                             end on a block, and its blocks of a row do not split into whole rows
The pictures are smooth gradients with a little texture, so that deflate neither stalls nor shrinks them
to nothing."""
import os
import struct
import sys
import zlib


def write_tiff(path, entries, chunks):
    """A little-endian TIFF: chunks (the strips' bytes, produced one after the other) from offset 8,
    then the directory; entries are (tag, type, values) with the strip offsets and counts added here."""
    with open(path, "wb") as f:
        f.write(b"II*\0\0\0\0\0")
        offsets, counts = [], []
        for chunk in chunks:
            offsets.append(f.tell())
            size = 0
            for piece in chunk:
                f.write(piece)
                size += len(piece)
            counts.append(size)
        entries = sorted(entries + [(273, 4, offsets), (279, 4, counts)])
        extra_at = f.tell()
        extra = b""
        out = []
        ifd_at = extra_at
        # Values that do not fit in an entry go before the directory.
        for tag, typ, values in entries:
            fmt = {3: "H", 4: "I"}[typ]
            data = struct.pack("<%d%s" % (len(values), fmt), *values)
            if len(data) <= 4:
                out.append(struct.pack("<HHI", tag, typ, len(values)) + data.ljust(4, b"\0"))
            else:
                out.append(struct.pack("<HHII", tag, typ, len(values), extra_at + len(extra)))
                extra += data
        f.write(extra)
        ifd_at = extra_at + len(extra)
        f.write(struct.pack("<H", len(out)) + b"".join(out) + b"\0\0\0\0")
        f.seek(4)
        f.write(struct.pack("<I", ifd_at))


def texture(n, seed):
    return bytes((i * 7 + (i * i >> 5) + seed * 13) & 0x3F for i in range(n))


def rgb_rows(w, h):
    # One row is a gradient plus texture; each row shifts it.
    base = bytes(((x // 32) + (x % 3) * 40) & 0xFF for x in range(3 * w * 2))
    tex = texture(3 * w * 2, 1)
    row = bytes((a + b) & 0xFF for a, b in zip(base, tex))
    for y in range(h):
        s = (y * 3) % (3 * w)
        yield row[s:s + 3 * w]


def ycbcr_block_rows(w, h, across, down):
    blocks = (w + across - 1) // across
    per = across * down + 2
    lumas = bytes(((i // (per * 8)) + (i % per) * 9) & 0xFF for i in range(blocks * per * 2))
    tex = texture(blocks * per * 2, 2)
    row = bytearray((a + b) & 0xFF for a, b in zip(lumas, tex))
    # Chroma near the middle, so that the colours stay in range.
    for b in range(blocks * 2):
        row[b * per + per - 2] = 96 + (b * 5) % 64
        row[b * per + per - 1] = 96 + (b * 3) % 64
    row = bytes(row)
    for by in range((h + down - 1) // down):
        s = (by % blocks) * per
        yield row[s:s + blocks * per]


def deflated(pieces):
    z = zlib.compressobj(1)
    for p in pieces:
        out = z.compress(p)
        if out:
            yield out
    yield z.flush()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/big-tiffs"
    os.makedirs(folder, exist_ok=True)
    w = h = 8192
    write_tiff(os.path.join(folder, "rgb-8192-none.tif"),
               [(256, 4, [w]), (257, 4, [h]), (258, 3, [8, 8, 8]), (259, 3, [1]), (262, 3, [2]), (277, 3, [3]),
                (278, 4, [h]), (284, 3, [1])], [rgb_rows(w, h)])
    for side, across, down, compression, name in [(14000, 2, 2, 8, "ycbcr-14000-2x2-zip.tif"),
                                                   (14000, 2, 2, 1, "ycbcr-14000-2x2-none.tif"),
                                                   (14001, 4, 4, 8, "ycbcr-14001-4x4-zip.tif")]:
        rows = ycbcr_block_rows(side, side, across, down)
        write_tiff(os.path.join(folder, name),
                   [(256, 4, [side]), (257, 4, [side]), (258, 3, [8, 8, 8]), (259, 3, [compression]), (262, 3, [6]),
                    (277, 3, [3]), (278, 4, [side]), (284, 3, [1]), (530, 3, [across, down])],
                   [deflated(rows) if compression == 8 else rows])


if __name__ == "__main__":
    main()
