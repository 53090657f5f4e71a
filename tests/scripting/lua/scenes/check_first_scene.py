#!/usr/bin/env python3
"""Runs the client on the first scene script and checks its log and its
last frame against the reviewed golden picture.

Usage: check_first_scene.py KITE KITE_IMGTOOL SCRIPT GOLDEN SCRATCH_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile


def fail(message, output=""):
    print("FAIL:", message)
    if output:
        print(output)
    sys.exit(1)


def main():
    kite, imgtool, script, golden, parent = sys.argv[1:6]
    # A folder of this run's own: runs at once never share a data folder.
    os.makedirs(parent, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=parent)
    data = os.path.join(scratch, "data")
    shot = os.path.join(scratch, "first_scene.png")
    os.makedirs(data)

    # The script replaces the game: an empty bundle folder is enough to launch.
    bundle = os.path.join(scratch, "bundle")
    os.makedirs(bundle)
    run = subprocess.run([kite, "--frames", "60", "--data", data, "--run-script", script, "--bundle", bundle,
                          "--screenshot", shot], capture_output=True, text=True, timeout=150)
    if run.returncode != 0:
        fail("kite exited with %d" % run.returncode, run.stdout + run.stderr)

    with open(os.path.join(data, "client.log"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    for needle in ("the update, the opening film and the login are skipped",
                   "lua (Info): scene enter", "lua (Info): frames 30"):
        if needle not in log:
            fail("client.log lacks %r" % needle, log)
    if log.count("lua (Info): scene enter") != 1:
        fail("the scene entered more than once", log)
    if "[LUA ERROR]" in log:
        fail("the script raised an error", log)

    compare = subprocess.run([imgtool, "compare", shot, golden], capture_output=True, text=True,
                             timeout=60)
    if compare.returncode != 0:
        fail("the last frame differs from %s" % golden, compare.stdout + compare.stderr)
    print("ok")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
