#!/usr/bin/env python3
"""Runs the kite client for 120 frames with a trace of the engine services
and checks its output and its client log.

Usage: check_client_run.py KITE_EXECUTABLE SCRATCH_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# The smallest bundle the client launches from (tools/host_bundle.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import host_bundle  # noqa: E402

SERVICES = ("CCActionManager ResService TexDecoder CCResCspriteManager "
            "CCSkeleton3DManager CCMeshManager CCParticleDataManager")


def fail(message, output=""):
    print("FAIL:", message)
    if output:
        print(output)
    sys.exit(1)


def main():
    kite, parent = sys.argv[1], sys.argv[2]
    # A folder of this run's own: runs at once never share a data folder.
    os.makedirs(parent, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=parent)
    data = os.path.join(scratch, "data")
    os.makedirs(data)

    bundle = host_bundle.write(os.path.join(scratch, "bundle"))
    run = subprocess.run([kite, "--frames", "120", "--data", data, "--trace-services", "2", "--bundle", bundle],
                         capture_output=True, text=True, timeout=120)
    out = run.stdout
    if run.returncode != 0:
        fail("kite exited with %d" % run.returncode, out + run.stderr)

    lines = out.splitlines()
    ticks = [l for l in lines if l.startswith("tick ")]
    if ticks != ["tick 1: " + SERVICES, "tick 2: " + SERVICES]:
        fail("unexpected service trace", out)
    summary = re.fullmatch(r"frames=(\d+) dt_mean_ms=(\d+\.\d) size=960x640 mode=headless",
                           lines[-1] if lines else "")
    if not summary or summary.group(1) != "120":
        fail("unexpected summary line", out)
    mean = float(summary.group(2))
    # Paced at 60 Hz, frames never come faster than about 16.7 ms. The upper
    # bound only catches a stalled loop: on a machine busy with other tests
    # frames run late.
    if not 14 <= mean <= 100:
        fail("mean frame time %.1f ms is not between 14 and 100" % mean, out)

    with open(os.path.join(data, "client.log"), encoding="utf-8") as f:
        log = f.read()
    for needle in ("engine (Info): kite: kite-2.1beta3-2.1.0", "kite: GL supports shareable VAO: YES"):
        if needle not in log:
            fail("client.log lacks %r" % needle, log)
    print("ok:", lines[-1])
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
