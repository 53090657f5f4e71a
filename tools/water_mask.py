#!/usr/bin/env python3
"""Writes the water effect's 4 x 4 mask atlas as a PNG and the csprite
description that packs it (for kite_csprite build).

The atlas is SIZE x SIZE pixels of 16 cells; the cell of code k
(a·8 + b·4 + c·2 + d: a top-left, b top-right, c bottom-left, d
bottom-right) sits in column k mod 4 and row k div 4, and each of its four
corners is opaque white where the code has water there and fully
transparent elsewhere.

Usage: water_mask.py OUT_DIR [SIZE]   writes OUT_DIR/mask.png, OUT_DIR/mask.csspec
"""

import os
import struct
import sys
import zlib


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    out = sys.argv[1]
    try:
        size = int(sys.argv[2]) if len(sys.argv) == 3 else 64
    except ValueError:
        size = 0
    if size <= 0 or size % 8 or size > 4096:
        sys.exit("water_mask.py: SIZE must be a multiple of 8 from 8 to 4096")
    cell, half = size // 4, size // 8
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            code = (y // cell) * 4 + (x // cell)
            right = (x % cell) >= half
            bottom = (y % cell) >= half
            bit = {(False, False): 8, (True, False): 4, (False, True): 2, (True, True): 1}[(right, bottom)]
            row += [255, 255, 255, 255] if code & bit else [0, 0, 0, 0]
        rows.append(row)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "mask.png"), "wb") as f:
        f.write(png(size, size, rows))
    with open(os.path.join(out, "mask.csspec"), "w") as f:
        f.write("# The water mask atlas (written by tools/water_mask.py).\n"
                "texture file mask.png\n"
                "sprite mask loop=0 delay=100 sort=0,0\n"
                "frame tex=0 px=0,0,%d,%d frac=0,0 offset=0,0 orig=%d,%d\n" % (size, size, size, size))


if __name__ == "__main__":
    main()
