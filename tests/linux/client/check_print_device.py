#!/usr/bin/env python3
"""Runs `kite --print-device` for two device profiles and checks that each
prints its one line of screen figures and exits without running the client.

Usage: check_print_device.py KITE_EXECUTABLE SCRATCH_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

EXPECTED = {
    "ipad-retina": "dpi=264 screen=2048x1536 inch=9.7 rate=1.5 design=1366x1024",
    "iphone5": "dpi=326 screen=1136x640 inch=4.0 rate=1 design=1136x640",
}


def main():
    exe, parent = sys.argv[1], sys.argv[2]
    # A folder of this run's own: runs at once never share one.
    os.makedirs(parent, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=parent)
    problems = []
    for device, line in EXPECTED.items():
        run = subprocess.run([exe, "--print-device", "--device", device,
                              "--data", os.path.join(scratch, "data")],
                             capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            problems.append("%s: exit %d" % (device, run.returncode))
        if run.stdout != line + "\n":
            problems.append("%s: printed %r" % (device, run.stdout))
    if problems:
        print("FAIL: " + "; ".join(problems))
        sys.exit(1)
    print("ok")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
