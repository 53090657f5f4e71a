#!/usr/bin/env python3
"""Copies the world sample's kept frames onto their goldens: each frame the
sample's events file keeps ("shot NAME.png") goes from the shots folder to
tests/golden/WorldSample.NAME.png, the name tests/e2e/check_world_run.py
compares it with. A frame missing from the shots folder stops it before
anything is copied. Look at each renewed golden (tests/e2e/world_frames.md
says what it shows) before committing it.

  renew_world_goldens.py [--shots DIR] [--root DIR]

--shots is the folder of a run's kept frames, by default the one the test
e2e_world_sample leaves: build/test/test-output/e2e/world_sample/shots.
"""

import argparse
import os
import re
import shutil
import sys

SHOT = re.compile(r"^\S+\s+shot\s+(\S+)\.png\s*$")


def kept_frames(root):
    """The names the world sample's events file keeps, in order."""
    with open(os.path.join(root, "samples", "world", "events.txt")) as f:
        return [m.group(1) for line in f for m in [SHOT.match(line)] if m]


def renew(root, shots):
    names = kept_frames(root)
    missing = [n for n in names if not os.path.isfile(os.path.join(shots, n + ".png"))]
    if not names or missing:
        print("renew_world_goldens: %s lacks %s; nothing copied"
              % (shots, ", ".join(n + ".png" for n in missing) or "every frame"), file=sys.stderr)
        return 1
    for name in names:
        golden = os.path.join(root, "tests", "golden", "WorldSample.%s.png" % name)
        shutil.copyfile(os.path.join(shots, name + ".png"), golden)
        print("%s -> %s" % (name + ".png", os.path.relpath(golden, root)))
    return 0


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=root)
    parser.add_argument("--shots", default=None)
    args = parser.parse_args()
    shots = args.shots or os.path.join(args.root, "build", "test", "test-output", "e2e", "world_sample", "shots")
    return renew(args.root, shots)


if __name__ == "__main__":
    sys.exit(main())
