#!/usr/bin/env python3
"""Runs the kite client with an input file and --trace-input and checks the
calls the view made into the engine.

Usage: check_input_run.py KITE_EXECUTABLE SCRATCH_DIR

Three fingers put down at frame 2 must reach the engine as one call with the
ids in order; typed text as its UTF-8 bytes; an event of eleven fingers as
ten; a line the reader cannot use is reported and the run goes on.
"""

import os
import shutil
import subprocess
import sys


def main():
    exe, scratch = sys.argv[1], sys.argv[2]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    touch3 = os.path.join(scratch, "touch3.txt")
    eleven = " ".join("%d %d 50" % (20 + i, 10 * i) for i in range(11))
    with open(touch3, "w", encoding="utf-8") as f:
        f.write("# frame verb arguments\n"
                "2 begin 11 100 100 12 200 100 13 300 100\n"
                "3 end 11 100 100 12 200 100 13 300 100\n"
                "3 text \u00e9\n"
                "4 wave 1 2\n"
                "4 cancel " + eleven + "\n")
    run = subprocess.run([exe, "--unpaced", "--frames", "5", "--input", touch3, "--trace-input",
                          "--data", os.path.join(scratch, "data"), "--bundle", scratch],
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
    if "touch3.txt line 5: unknown verb \"wave\", line skipped" not in run.stderr:
        problems.append("the unknown verb was not reported")
    if not lines or not lines[-1].startswith("frames=5 "):
        problems.append("no summary of 5 frames")
    if problems:
        print("FAIL: " + "; ".join(problems))
        print("--- stdout\n" + run.stdout + "--- stderr\n" + run.stderr)
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
