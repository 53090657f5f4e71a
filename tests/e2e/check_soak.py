#!/usr/bin/env python3
"""The world sample played for a long while: tools/run_sample --soak repeats
the sample's round (its walks, the bag, the music, a chat line, the town and
back) on the stepped clock, with a "stats" line in the client log at the end
of every round, and this script checks that what the client holds stays
level.

  check_soak.py SOURCE_DIR BUILD_DIR PARENT_DIR

Each run plays in a folder of its own below PARENT_DIR, removed when the
soak passes and kept (its path printed) when it fails.

3,000 frames, or 20,000 under KITE_SOAK=1. After two rounds of warm-up (the
first visits fill the caches the later ones reuse) the live engine objects
and the script handler ids and table handles held may not grow by more than
OBJECTS and REFS per 1,000 frames; every round must have been played (its
chat line back and its two scenes), so a game that stalled cannot pass as
level. The resident memory is printed, not checked: under the sanitizers it
follows their quarantine, not the client.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

OBJECTS = 5  # per 1,000 frames after warm-up
REFS = 1
WARM_UP = 2  # rounds
STATS = re.compile(r"kite: stats frame=(\d+) objects=(\d+) refs=(-?\d+) rss_kb=(-?\d+)")


def slope(points, column):
    """The least-squares growth of a column per frame: the memory's figure
    moves a little either way from round to round, a leak moves it one way."""
    n = len(points)
    mean_x = sum(p[0] for p in points) / n
    mean_y = sum(p[column] for p in points) / n
    spread = sum((p[0] - mean_x) ** 2 for p in points)
    return sum((p[0] - mean_x) * (p[column] - mean_y) for p in points) / spread


def main():
    source, build, parent = sys.argv[1:4]
    frames = 20000 if os.environ.get("KITE_SOAK") == "1" else 3000
    os.makedirs(parent, exist_ok=True)
    out = tempfile.mkdtemp(prefix="run-", dir=parent)
    run = subprocess.run([sys.executable, os.path.join(source, "tools", "run_sample"), build, "--sample", "world",
                          "--soak", str(frames)], env=dict(os.environ, KITE_SAMPLE_DIR=out),
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(run.stdout[-4000:])
    log = os.path.join(out, "data", "client.log")
    text = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
    stats = [tuple(int(v) for v in m.groups()) for m in STATS.finditer(text)]
    said = [line.split("world: ", 1)[1] for line in text.splitlines() if "world: " in line]
    rounds = len(stats) - 1
    failures = []
    if run.returncode != 0:
        failures.append("the soak's run ended with %d" % run.returncode)
    if rounds < WARM_UP + 1:
        failures.append("%d rounds logged their stats; a soak of %d frames plays more" % (rounds, frames))
    chats = sum(1 for line in said if line.startswith("chat back "))
    scenes = sum(1 for line in said if line.startswith("scene "))
    if chats < rounds or scenes < 1 + 2 * rounds:
        failures.append("%d rounds played but %d chat lines came back and %d scenes were shown" %
                        (rounds, chats, scenes))
    if rounds >= WARM_UP + 1:
        kept = stats[WARM_UP:]
        base, last = kept[0], kept[-1]
        growth = [slope(kept, i) * 1000 for i in (1, 2, 3)]
        print("soak: %d frames after warm-up, per 1,000 frames: objects %+.1f, refs %+.1f, rss %+.0f KB "
              "(objects %d to %d, refs %d to %d)" % (last[0] - base[0], growth[0], growth[1], growth[2], base[1],
                                                     last[1], base[2], last[2]))
        if growth[0] > OBJECTS:
            failures.append("live objects grew by %.1f per 1,000 frames (at most %d)" % (growth[0], OBJECTS))
        if growth[1] > REFS:
            failures.append("handler ids and table handles grew by %.1f per 1,000 frames (at most %d)" %
                            (growth[1], REFS))
    for failure in failures:
        print("FAIL: %s" % failure)
    if failures:
        print("the run's folder is kept in %s" % out)
        return 1
    shutil.rmtree(out, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
