#!/usr/bin/env python3
"""The golden renewal on a small tree: the events file keeps two frames, the
shots folder holds them under the run's names, and each must land on its
golden name (the name the world run's check compares with); with one frame
missing nothing at all is copied, so a half-renewed set cannot result."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import renew_world_goldens  # noqa: E402

EVENTS = "start+60 shot world.png\nstart+64 end 1 730 70\nstart+480 shot back.png\n"


class RenewTest(unittest.TestCase):
    def tree(self, root, shots):
        os.makedirs(os.path.join(root, "samples", "world"))
        os.makedirs(os.path.join(root, "tests", "golden"))
        os.makedirs(os.path.join(root, "shots"))
        with open(os.path.join(root, "samples", "world", "events.txt"), "w") as f:
            f.write(EVENTS)
        for name in ("world", "back"):
            with open(os.path.join(root, "tests", "golden", "WorldSample.%s.png" % name), "wb") as f:
                f.write(b"old " + name.encode())
        for name in shots:
            with open(os.path.join(root, "shots", name + ".png"), "wb") as f:
                f.write(b"new " + name.encode())

    def goldens(self, root):
        folder = os.path.join(root, "tests", "golden")
        return {n: open(os.path.join(folder, n), "rb").read() for n in sorted(os.listdir(folder))}

    def test_renewal(self):
        cases = [
            ("every kept frame onto its golden", ("world", "back"), 0,
             {"WorldSample.back.png": b"new back", "WorldSample.world.png": b"new world"}),
            ("a frame missing: nothing copied", ("world",), 1,
             {"WorldSample.back.png": b"old back", "WorldSample.world.png": b"old world"}),
        ]
        for name, shots, status, goldens in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                self.tree(root, shots)
                self.assertEqual(renew_world_goldens.renew(root, os.path.join(root, "shots")), status)
                self.assertEqual(self.goldens(root), goldens)


if __name__ == "__main__":
    unittest.main()
