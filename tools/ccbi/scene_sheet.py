#!/usr/bin/env python3
"""Writes the pictures the node-graph reader's scene fixtures name, into
OUT_DIR:

  sheet.png, sheet.plist  a 64 x 16 sheet of four 16 x 16 frames, in a
                          format-2 property list:
                            red.png   at x 0    green.png at x 16
                            blue.png  at x 32   white.png at x 48
                          each with a black 4 x 4 square in its top left
                          corner, so a flip or a turn shows
  dot.png                 8 x 8 white, a particle's texture

Usage: scene_sheet.py OUT_DIR
"""

import argparse
import os
import struct
import zlib

FRAMES = [
    ("red.png", (230, 40, 40)),
    ("green.png", (40, 200, 60)),
    ("blue.png", (50, 80, 230)),
    ("white.png", (255, 255, 255)),
]


def png(width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def sheet():
    width, height = 16 * len(FRAMES), 16
    pixels = []
    for y in range(height):
        for x in range(width):
            colour = FRAMES[x // 16][1]
            if x % 16 < 4 and y < 4:
                colour = (0, 0, 0)
            pixels += list(colour) + [255]
    return png(width, height, pixels)


def plist():
    entries = "".join(
        "<key>%s</key><dict><key>frame</key><string>{{%d,0},{16,16}}</string>"
        "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{16,16}</string></dict>\n"
        % (name, 16 * i) for i, (name, _) in enumerate(FRAMES))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>\n'
            "<key>frames</key><dict>\n" + entries + "</dict>\n"
            "<key>metadata</key><dict><key>format</key><integer>2</integer>"
            "<key>textureFileName</key><string>sheet.png</string></dict>\n</dict></plist>\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", metavar="OUT_DIR")
    args = parser.parse_args()
    out = args.out
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "sheet.png"), "wb") as f:
        f.write(sheet())
    with open(os.path.join(out, "sheet.plist"), "w") as f:
        f.write(plist())
    with open(os.path.join(out, "dot.png"), "wb") as f:
        f.write(png(8, 8, [255] * (8 * 8 * 4)))


if __name__ == "__main__":
    main()
