#!/usr/bin/env python3
"""Runs the kite client from the update bundle with the opening film on
(KITE_TEST_NO_FILM=0), against kite_testserver serving the update server's
tree, as a new user would:

  wait   240 frames without input: the update ends in 110, but the film
         (32 s of wall clock) still runs, so the scripts' Start never comes;
  tap    a tap at (480, 320) through --input skips the film: Start follows;
  speed  --film-speed 64 ends the film by itself (half a second): Start.

Usage: check_film_run.py KITE KITE_TESTSERVER FIXTURES_DIR SCRATCH_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_update_run import FINISH_110, Client, Server, fail  # noqa: E402


def run(client, frames, extra=(), events=None):
    """One paced run from a fresh game folder; its client log and journal."""
    args = client.command(frames, paced=True, events=events) + list(extra)
    env = dict(client.env(), KITE_TEST_NO_FILM="0")
    done = subprocess.run(args, capture_output=True, text=True, timeout=240, env=env)
    if done.returncode != 0:
        fail("the run exited with %d" % done.returncode, client.log() + done.stdout + done.stderr)
    journal = open(client.journal).read().splitlines() if os.path.exists(client.journal) else []
    return client.log(), journal


def main():
    kite, testserver, fixtures, parent = sys.argv[1:5]
    # A folder of this run's own: runs at once never share a data folder.
    os.makedirs(parent, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=parent)
    server = Server(testserver, os.path.join(fixtures, "update-server"), scratch)
    try:
        client = Client(kite, fixtures, os.path.join(scratch, "wait"), server)
        log, journal = run(client, 240)
        if FINISH_110 not in log:
            fail("240 frames with the film did not end the update in 110", log)
        if any(line.startswith("Start") for line in journal):
            fail("the scripts started while the film was still running", "\n".join(journal))

        client = Client(kite, fixtures, os.path.join(scratch, "tap"), server)
        events = os.path.join(scratch, "tap.txt")
        with open(events, "w") as f:
            f.write("# a tap in the middle of the window\n120 begin 1 480 320\n122 end 1 480 320\n")
        log, journal = run(client, 900, events=events)
        if FINISH_110 not in log or not any(line.startswith("Start") for line in journal):
            fail("a tap did not skip the film to the scripts' Start", log + "\n".join(journal))

        client = Client(kite, fixtures, os.path.join(scratch, "speed"), server)
        log, journal = run(client, 900, extra=["--film-speed", "64"])
        if not any(line.startswith("Start") for line in journal):
            fail("--film-speed 64 did not reach the scripts' Start", log + "\n".join(journal))
    finally:
        server.stop()
    print("ok: the film holds the scripts until it ends or is skipped")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
