#!/usr/bin/env python3
"""The water effect's mask atlas (tools/water_mask.py): the square corners
the engine's water tests are drawn with, and the shore-shaped water of the
world sample's pond, whose quarters join without seams and make a lone
water cell a round pond."""

import math
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.normpath(os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, TOOLS)

from pixelart.canvas import read_png  # noqa: E402

SIDE = 128   # the atlas; a cell is a quarter of it each way


def atlas(*options):
    """The alpha of each cell of a written atlas: {code: rows of alpha}."""
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([sys.executable, os.path.join(TOOLS, "water_mask.py"), work, str(SIDE)] + list(options),
                       check=True)
        _, _, rows = read_png(os.path.join(work, "mask.png"), alpha=True)
    cell = SIDE // 4
    return {code: [[rows[(code // 4) * cell + y][(code % 4) * cell + x][3] for x in range(cell)]
                   for y in range(cell)]
            for code in range(16)}


# The corners' bits: a top-left, b top-right, c bottom-left, d bottom-right.
A, B, C, D = 8, 4, 2, 1


class Masks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.square = atlas()
        cls.shore = atlas("--shore")

    def test_square_corners_are_water_by_their_bits(self):
        half = SIDE // 8
        for code, cell in self.square.items():
            for bit, (x0, y0) in ((A, (0, 0)), (B, (half, 0)), (C, (0, half)), (D, (half, half))):
                with self.subTest(code=code, corner=bit):
                    values = {cell[y][x] for y in range(y0, y0 + half) for x in range(x0, x0 + half)}
                    self.assertEqual(values, {255 if code & bit else 0})

    def test_shore_keeps_open_water_and_dry_land_whole(self):
        self.assertEqual({a for row in self.shore[0] for a in row}, {0})
        self.assertEqual({a for row in self.shore[15] for a in row}, {255})

    def test_shore_quarters_join_where_they_share_corners(self):
        # Two quarters side by side share the two corners along the side
        # between them; whatever their other corners, the texels either
        # side of that side must agree (the shore crosses it, it does not
        # jump). Likewise one above the other.
        worst = 0
        for left in range(16):
            for right in range(16):
                if bool(left & B) == bool(right & A) and bool(left & D) == bool(right & C):
                    for y in range(SIDE // 4):
                        worst = max(worst, abs(self.shore[left][y][-1] - self.shore[right][y][0]))
                if bool(left & C) == bool(right & A) and bool(left & D) == bool(right & B):
                    for x in range(SIDE // 4):
                        worst = max(worst, abs(self.shore[left][-1][x] - self.shore[right][0][x]))
        self.assertLess(worst, 64)

    def test_a_lone_water_cell_is_a_round_pond(self):
        # A lone cell's quarters (top left, top right, bottom left, bottom
        # right) have their one water corner at the cell's middle. Put
        # together, the water is round about that middle, reaching half a
        # quarter from it: water within 0.35 of it, sand beyond 0.65 (the
        # shore wanders between). Square corners would leave water at the
        # square's corners, 0.71 from the middle.
        cell = SIDE // 4
        quarters = ((D, 0, 0), (C, cell, 0), (B, 0, cell), (A, cell, cell))
        for code, x0, y0 in quarters:
            for y in range(cell):
                for x in range(cell):
                    off = math.hypot(x0 + x + 0.5 - cell, y0 + y + 0.5 - cell) / cell
                    alpha = self.shore[code][y][x]
                    if off < 0.35:
                        self.assertEqual(alpha, 255, (code, x, y))
                    elif off > 0.65:
                        self.assertEqual(alpha, 0, (code, x, y))

    def test_a_bad_size_is_refused(self):
        for size in ("12", "0", "ten"):
            with self.subTest(size), tempfile.TemporaryDirectory() as work:
                run = subprocess.run([sys.executable, os.path.join(TOOLS, "water_mask.py"), work, size, "--shore"],
                                     capture_output=True, text=True)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn("SIZE must be", run.stderr)


if __name__ == "__main__":
    unittest.main()
