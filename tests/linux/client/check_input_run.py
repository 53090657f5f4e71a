#!/usr/bin/env python3
"""Runs the kite client with an input file and --trace-input and checks the
calls the view made into the engine.

Usage: check_input_run.py KITE_EXECUTABLE SCRATCH_DIR

Three fingers put down at frame 2 must reach the engine as one call with the
ids in order; typed text as its UTF-8 bytes; an event of eleven fingers as
ten; a file with a line the reader cannot use is refused before the run
(exit 2), the line named.
"""

import os
import shutil
import subprocess
import sys
import tempfile

# The smallest bundle the client launches from (tools/host_bundle.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import host_bundle  # noqa: E402


def main():
    exe, parent = sys.argv[1], sys.argv[2]
    # A folder of this run's own: runs at once never share a data folder.
    os.makedirs(parent, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=parent)
    bundle = host_bundle.write(os.path.join(scratch, "bundle"))
    touch3 = os.path.join(scratch, "touch3.txt")
    eleven = " ".join("%d %d 50" % (20 + i, 10 * i) for i in range(11))
    with open(touch3, "w", encoding="utf-8") as f:
        f.write("# frame verb arguments\n"
                "2 begin 11 100 100 12 200 100 13 300 100\n"
                "3 end 11 100 100 12 200 100 13 300 100\n"
                "3 text \u00e9\n"
                "4 cancel " + eleven + "\n")
    wave = os.path.join(scratch, "wave.txt")
    with open(wave, "w", encoding="utf-8") as f:
        f.write("2 begin 11 100 100\n4 wave 1 2\n")
    refused = subprocess.run([exe, "--unpaced", "--frames", "5", "--input", wave, "--trace-input",
                              "--data", os.path.join(scratch, "data"), "--bundle", bundle],
                             capture_output=True, text=True, timeout=120)
    run = subprocess.run([exe, "--unpaced", "--frames", "5", "--input", touch3, "--trace-input",
                          "--data", os.path.join(scratch, "data"), "--bundle", bundle],
                         capture_output=True, text=True, timeout=120)
    lines = run.stdout.splitlines()
    expected = [
        "handleTouchesBegin n=3 ids=11,12,13",
        "handleTouchesEnd n=3 ids=11,12,13",
        "insertText C3 A9 len=2",
        "handleTouchesCancel n=10 ids=" + ",".join(str(20 + i) for i in range(10)),
    ]
    problems = []
    if run.returncode != 0:
        problems.append("exit %d" % run.returncode)
    if lines[:-1] != expected:
        problems.append("traced %r" % lines[:-1])
    if (refused.returncode != 2 or "wave.txt line 2: unknown verb \"wave\"" not in refused.stderr or
            refused.stdout):
        problems.append("a file with an unknown verb was not refused before the run: exit %d, %r" %
                        (refused.returncode, refused.stderr[-300:]))
    if not lines or not lines[-1].startswith("frames=5 "):
        problems.append("no summary of 5 frames")
    if problems:
        print("FAIL: " + "; ".join(problems))
        print("--- stdout\n" + run.stdout + "--- stderr\n" + run.stderr)
        sys.exit(1)
    print("ok")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
