#!/usr/bin/env python3
"""Writes the water effect's 4 x 4 mask atlas as a PNG and the csprite
description that packs it (for kite_csprite build).

The atlas is SIZE x SIZE pixels of 16 cells; the cell of code k
(a·8 + b·4 + c·2 + d: a top-left, b top-right, c bottom-left, d
bottom-right) sits in column k mod 4 and row k div 4. By default each of
its four corners is opaque white where the code has water there and fully
transparent elsewhere: water in squares.

With --shore the water has a shore's shape instead. A cell is a quarter of
a water cell, and its code says which of the four cells round the quarter's
outer corner are water, so each corner of the mask stands for a neighbour
whose water comes in from there: one water corner is a quarter of a round
pool centred on it, reaching the middle of the cell's sides (four of them
make a lone cell a round pond); two beside each other fill their half up
to a straight line; three leave a round bay at the dry corner; two across
meet at the cell's middle. The line wanders a little (a noise that repeats
with the cell, so it meets itself across every side) and fades over a few
texels into the sand. Along each side the edge depends only on that side's
two corners, as the straight edges do, so two quarters that share those
corners join without a seam.

Usage: water_mask.py OUT_DIR [SIZE] [--shore]   writes OUT_DIR/mask.png, OUT_DIR/mask.csspec
"""

import argparse
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pixelart.canvas import smooth_noise  # noqa: E402

# The shore's shape, in a cell's side: how far the line wanders either way
# and how wide its fade into the sand is.
WANDER = 0.07
FADE = 0.05


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def square_alpha(code, u, v):
    """The default mask: a corner's square is water when its bit is set."""
    bit = {(False, False): 8, (True, False): 4, (False, True): 2, (True, True): 1}[(u >= 0.5, v >= 0.5)]
    return 255 if code & bit else 0


# The corners of a cell in its own units (0..1, y down) by their bits.
CORNERS = {8: (0.0, 0.0), 4: (1.0, 0.0), 2: (0.0, 1.0), 1: (1.0, 1.0)}


def shore_depth(code, u, v):
    """How far (u, v) lies inside the water of `code`, in the cell's side:
    positive in the water, negative on the sand, 0 on the shore line."""
    wet = [bit for bit in CORNERS if code & bit]
    dry = [bit for bit in CORNERS if not code & bit]
    if not wet:
        return -1.0
    if not dry:
        return 1.0

    def off(bit):
        cx, cy = CORNERS[bit]
        return math.hypot(u - cx, v - cy)

    if len(wet) == 1:
        return 0.5 - off(wet[0])
    if len(dry) == 1:
        return off(dry[0]) - 0.5
    (ax, ay), (bx, by) = CORNERS[wet[0]], CORNERS[wet[1]]
    if ax == bx:   # a side's two corners: water up to the middle line
        return (u - 0.5) if ax else (0.5 - u)
    if ay == by:
        return (v - 0.5) if ay else (0.5 - v)
    return max(0.5 - off(wet[0]), 0.5 - off(wet[1]))


def shore_alpha(code, x, y, side):
    """The shore mask's alpha at texel (x, y) of a cell `side` texels wide."""
    u, v = (x + 0.5) / side, (y + 0.5) / side
    # Two octaves of noise that repeat with the cell, from -1 to 1.
    wander = (smooth_noise(x, y, max(1, side // 4), side, 11) * 2 - 1) * 0.7 + \
             (smooth_noise(x, y, max(1, side // 8), side, 12) * 2 - 1) * 0.3
    depth = shore_depth(code, u, v) + WANDER * wander
    t = max(0.0, min(1.0, depth / FADE * 0.5 + 0.5))
    return int(round(255 * t * t * (3 - 2 * t)))


def atlas(size, shore):
    """The atlas's rows of RGBA bytes."""
    cell = size // 4
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            code = (y // cell) * 4 + (x // cell)
            if shore:
                alpha = shore_alpha(code, x % cell, y % cell, cell)
            else:
                alpha = square_alpha(code, (x % cell) / cell, (y % cell) / cell)
            row += bytes((255, 255, 255, alpha)) if alpha else bytes(4)
        rows.append(row)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", metavar="OUT_DIR")
    parser.add_argument("size", metavar="SIZE", nargs="?", default="64")
    parser.add_argument("--shore", action="store_true", help="water with a shore's shape instead of squares")
    args = parser.parse_args()
    size = int(args.size) if args.size.isascii() and args.size.isdigit() else 0
    if size <= 0 or size % 8 or size > 4096:
        parser.error("SIZE must be a multiple of 8 from 8 to 4096, not %s" % args.size)
    out, shore = args.out, args.shore
    rows = atlas(size, shore)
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
