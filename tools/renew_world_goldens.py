#!/usr/bin/env python3
"""Copies the world sample's kept frames onto their goldens: each frame the
sample's events file keeps ("shot NAME.png") goes from the shots folder to
tests/golden/WorldSample.NAME.png, the name tests/e2e/check_world_run.py
compares it with. A frame missing from the shots folder stops it before
anything is copied. Look at each renewed golden (tests/e2e/world_frames.md
says what it shows) before committing it.

  renew_world_goldens.py [--shots DIR] [--root DIR]

--shots is the folder of a run's kept frames, by default that of the newest
run the test e2e_world_sample kept (it keeps a run's folder when the run
fails): build/test/test-output/e2e/world_sample/run-*/shots.
"""

import argparse
import glob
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


def newest_shots(root):
    """The shots of the newest run the world sample's test kept; the pattern
    itself when there is none, which renew then names as lacking every frame."""
    pattern = os.path.join(root, "build", "test", "test-output", "e2e", "world_sample", "run-*", "shots")
    runs = sorted(glob.glob(pattern), key=os.path.getmtime)
    return runs[-1] if runs else pattern


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--shots", default=None, metavar="DIR")
    parser.add_argument("--root", default=root, metavar="DIR")
    args = parser.parse_args()
    return renew(args.root, args.shots or newest_shots(args.root))


if __name__ == "__main__":
    sys.exit(main())
