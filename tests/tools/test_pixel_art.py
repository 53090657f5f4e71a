#!/usr/bin/env python3
"""The samples' pixel-art writer: its PNGs read back as the pixels drawn, a
map's blend images land on the slices their shapes cross (rows counted from
the map's bottom, as the terrain names them), and a bad art list stops with
its file and line."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.normpath(os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, TOOLS)

from pixelart.canvas import Canvas  # noqa: E402
from pixelart.ground import Ground  # noqa: E402


def decode(data):
    """(width, height, channels, rows of pixel tuples) of a PNG whose rows
    are all unfiltered, as the writer makes them."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        size, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        assert struct.unpack(">I", data[at + 8 + size:at + 12 + size])[0] == zlib.crc32(tag + body) & 0xFFFFFFFF
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            assert depth == 8
            channels = {2: 3, 6: 4}[kind]
        elif tag == b"IDAT":
            idat += body
        at += 12 + size
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        assert line[0] == 0
        rows.append([tuple(line[1 + x * channels:1 + (x + 1) * channels]) for x in range(width)])
    return width, height, channels, rows


class CanvasPng(unittest.TestCase):
    def test_pixels_read_back_as_drawn(self):
        # (what, fill, spots): an opaque picture is written as RGB, one with
        # any see-through pixel as RGBA; both read back pixel for pixel.
        cases = (
            ("opaque", (10, 20, 30, 255), {(0, 0): (255, 0, 0, 255), (4, 2): (1, 2, 3, 255)}, 3),
            ("see-through", (0, 0, 0, 0), {(1, 1): (200, 100, 50, 255), (4, 2): (9, 8, 7, 128)}, 4),
        )
        for what, fill, spots, channels in cases:
            with self.subTest(what):
                c = Canvas(5, 3, fill)
                for (x, y), colour in spots.items():
                    c.pixels[(y * 5 + x) * 4:(y * 5 + x) * 4 + 4] = bytes(colour)
                width, height, got_channels, rows = decode(c.png())
                self.assertEqual((width, height, got_channels), (5, 3, channels))
                for y in range(3):
                    for x in range(5):
                        self.assertEqual(rows[y][x], spots.get((x, y), fill)[:channels], (x, y))

    def test_enlarged_and_flipped_keep_every_pixel(self):
        c = Canvas(3, 2)
        c.put(0, 0, (255, 0, 0))
        c.put(2, 1, (0, 0, 255))
        big = c.enlarged(2)
        self.assertEqual((big.width, big.height), (6, 4))
        self.assertEqual([big.get(x, y) for x, y in ((0, 0), (1, 1), (4, 2), (5, 3), (2, 0))],
                         [(255, 0, 0, 255)] * 2 + [(0, 0, 255, 255)] * 2 + [(0, 0, 0, 0)])
        mirrored = c.flipped()
        self.assertEqual((mirrored.get(2, 0), mirrored.get(0, 1)), ((255, 0, 0, 255), (0, 0, 255, 255)))


class BlendImages(unittest.TestCase):
    def test_shapes_land_on_the_slices_they_cross(self):
        # A 512 x 512 map of four slices; a pool on the top left slice (map
        # y counts down), a band along the bottom right slice's middle row.
        ground = Ground("/res/m/m", 256, 512, 512)
        ground.pool(2, (128, 128), 60)
        ground.band(1, 40, [(256, 384), (512, 384)])
        images = dict(ground.images())
        self.assertEqual(sorted(images), ["./res/m/m%s_a.png" % rc for rc in ("0101", "0102", "0201", "0202")])
        # (slice, texel, red, green, blue): rows count from the map's
        # bottom, so the top left slice is row 2, column 1.
        cases = (
            ("0201", (32, 32), 255, 0, 255),   # the pool's middle: sand
            ("0201", (2, 2), 255, 0, 0),       # its slice's corner: grass
            ("0102", (32, 32), 255, 255, 0),   # the band's middle: earth
            ("0102", (32, 2), 255, 0, 0),      # above the band: grass
            ("0101", (32, 32), 255, 0, 0),
            ("0202", (32, 32), 255, 0, 0),
        )
        for name, (x, y), red, green, blue in cases:
            with self.subTest(slice=name, texel=(x, y)):
                picture = images["./res/m/m%s_a.png" % name]
                self.assertEqual((picture.width, picture.height), (64, 64))
                self.assertEqual(picture.get(x, y), (red, green, blue, 255))


class ArtList(unittest.TestCase):
    def test_a_bad_line_stops_the_writer_naming_it(self):
        cases = (
            ("picture a.png nowhere.thing", "no drawing nowhere.thing"),
            ("picture a.png meadow._private", "no drawing meadow._private"),
            ("band 1 10 0,0 5,5", "band before any ground"),
            ("ground /m tile=256 size=512", "expected 2 numbers"),
            ("sprite a.csprite meadow.tree place=middle", "place=tile is the one placement"),
            ("paint everything", "cannot read"),
        )
        with tempfile.TemporaryDirectory() as work:
            for line, said in cases:
                with self.subTest(line):
                    art = os.path.join(work, "bad.art")
                    with open(art, "w") as f:
                        f.write("# a comment\n\n%s\n" % line)
                    run = subprocess.run([sys.executable, os.path.join(TOOLS, "pixel_art.py"), art, work, "--root",
                                          work, "--csprite", "/nonexistent"], capture_output=True, text=True)
                    self.assertEqual(run.returncode, 1)
                    self.assertIn("%s:3: " % art, run.stderr)
                    self.assertIn(said, run.stderr)


if __name__ == "__main__":
    unittest.main()
