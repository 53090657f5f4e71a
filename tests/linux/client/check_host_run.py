#!/usr/bin/env python3
"""Runs the kite client as the host's users do and checks what it reports.

Usage: check_host_run.py KITE_EXECUTABLE SCRATCH_DIR headless|window

headless: an iphone5 run with its screenshot (opaque, as the screen shows
it), runs driven by an injected events file (one that ends paused must still
end), a file with bad lines and a missing one (refused before the run).
window: a run on an X11 window under xvfb-run; exits 77 (skipped) without it.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

# The smallest bundle the client launches from (tools/host_bundle.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import host_bundle  # noqa: E402
from pixelart.canvas import translucent  # noqa: E402

SUMMARY = re.compile(r"frames=(\d+) dt_mean_ms=(\d+\.\d) size=(\d+x\d+) mode=(headless|window)")


def fail(message, run=None):
    print("FAIL:", message)
    if run is not None:
        print(run.stdout)
        print(run.stderr)
    sys.exit(1)


# The host's runs need no game: the smallest bundle is enough to launch.
BUNDLE = []


def kite(exe, args, prefix=(), timeout=120):
    return subprocess.run(list(prefix) + [exe] + args + ["--bundle", BUNDLE[0]], capture_output=True,
                          text=True, timeout=timeout)


def summary_of(run):
    lines = run.stdout.splitlines()
    match = SUMMARY.fullmatch(lines[-1]) if lines else None
    if not match:
        fail("no summary line at the end", run)
    return int(match.group(1)), match.group(3), match.group(4)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


def headless(exe, scratch):
    data = os.path.join(scratch, "data")
    shot = os.path.join(scratch, "s.png")
    run = kite(exe, ["--unpaced", "--frames", "60", "--device", "iphone5", "--screenshot", shot, "--data", data,
                     "--time-exit"])
    if run.returncode != 0:
        fail("iphone5 run exited with %d" % run.returncode, run)
    frames, size, mode = summary_of(run)
    if (frames, size, mode) != (60, "1136x640", "headless"):
        fail("iphone5 run reported %s" % run.stdout.splitlines()[-1], run)
    # --time-exit: one line on stderr, measured from a frame that was drawn
    # (a run that never stamped its last frame would print 0).
    timed = re.findall(r"^kite: exit_ms=(\d+\.\d\d)$", run.stderr, re.M)
    if len(timed) != 1 or float(timed[0]) <= 0:
        fail("--time-exit printed %s" % timed, run)
    if png_size(shot) != (1136, 640):
        fail("the screenshot is %dx%d" % png_size(shot))
    # The loading screen's translucent layers leave the frame buffer's
    # alpha below 255; the picture is the screen's, opaque.
    seen = translucent(shot)
    if seen:
        fail("the screenshot has %d translucent pixels" % seen)
    # The process ends right after the engine's purge, without the exit
    # handlers: the screenshot whole, and the log written out to its last
    # line, the one the screenshot wrote just before the end.
    with open(shot, "rb") as f:
        if not f.read().endswith(b"IEND\xaeB`\x82"):
            fail("the screenshot is cut short")
    with open(os.path.join(data, "client.log"), encoding="utf-8") as f:
        log = f.read()
    if not log.endswith("\n") or "kite: screenshot written to %s\n" % shot not in log:
        fail("the client log lost its last lines:\n" + log[-500:])

    # Paused from tick 5 to 12 (4 ticks a second, nothing drawn), a memory
    # warning between, then terminated at tick 20 before the 40 frames.
    events = os.path.join(scratch, "events.txt")
    with open(events, "w") as f:
        f.write("# tick event\n5 resign\n9 memwarn\n12 active\n20 terminate\n")
    run = kite(exe, ["--unpaced", "--frames", "40", "--events", events, "--data", data])
    frames, _, _ = summary_of(run)
    if run.returncode != 0 or not 0 < frames < 20:
        fail("the events run drew %d frames, exit %d" % (frames, run.returncode), run)
    with open(os.path.join(data, "client.log"), encoding="utf-8") as f:
        log = f.read()
    calls = re.findall(r"PlatformSdk: (\w+)", log)
    if calls != ["_VtInit", "_VtPause", "_VtResume"]:
        fail("the adapter heard %s" % calls)

    # Left paused with nothing to wake it: the run must still end.
    with open(events, "w") as f:
        f.write("3 resign\n")
    run = kite(exe, ["--unpaced", "--frames", "40", "--events", events, "--data", data], timeout=60)
    if run.returncode != 0 or "stays paused" not in run.stderr:
        fail("a run left paused did not end cleanly", run)

    # A line it cannot read refuses the file before the run, named with
    # its number; nothing of the file runs.
    with open(events, "w") as f:
        f.write("3 nap\n5 terminate\n")
    run = kite(exe, ["--unpaced", "--frames", "40", "--events", events, "--data", data])
    if run.returncode != 2 or "line 1: unknown verb \"nap\"" not in run.stderr or run.stdout:
        fail("an events file with a bad line was not refused before the run", run)
    run = kite(exe, ["--events", os.path.join(scratch, "missing.txt"), "--data", data])
    if run.returncode != 2 or "cannot read the input file" not in run.stderr:
        fail("a missing events file was not refused", run)


def window(exe, scratch):
    xvfb = shutil.which("xvfb-run")
    if not xvfb:
        print("skipped: no xvfb-run")
        sys.exit(77)
    data = os.path.join(scratch, "data")
    run = kite(exe, ["--window", "--frames", "30", "--data", data], prefix=[xvfb, "-a"])
    if run.returncode != 0:
        fail("windowed run exited with %d" % run.returncode, run)
    frames, size, mode = summary_of(run)
    if (frames, size, mode) != (30, "960x640", "window"):
        fail("windowed run reported %s" % run.stdout.splitlines()[-1], run)


def main():
    exe, parent, mode = sys.argv[1:4]
    # A folder of this run's own: runs at once never share a data folder.
    os.makedirs(parent, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=parent)
    BUNDLE.append(host_bundle.write(os.path.join(scratch, "bundle")))
    try:
        {"headless": headless, "window": window}[mode](exe, scratch)
    except SystemExit as end:
        if end.code == 77:  # skipped: nothing to look at
            shutil.rmtree(scratch, ignore_errors=True)
        raise
    print("ok")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
