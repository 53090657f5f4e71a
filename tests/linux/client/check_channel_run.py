#!/usr/bin/env python3
"""Runs the kite client with the host's channel kit scripted and journalled:
a bad kit script or journal is refused with exit code 2 and a message naming
it; a run's journal holds the kit's initialisation after the launch, the
pause page a foreground shows and closes again, and the user centre's
actions from the input file; the pause page's close reaches the system log.

Usage: check_channel_run.py KITE SCRATCH_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

# The smallest bundle the client launches from (tools/host_bundle.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import host_bundle  # noqa: E402


def fail(message, run=None):
    print("FAIL:", message)
    if run is not None:
        print(run.stdout)
        print(run.stderr)
    sys.exit(1)


def kite(exe, args):
    # The channel's runs need no game: the smallest bundle is enough to launch.
    bundle = host_bundle.write(os.path.join(os.path.dirname(args[args.index("--data") + 1]), "bundle"))
    return subprocess.run([exe] + args + ["--bundle", bundle], capture_output=True, text=True, timeout=120)


def main():
    exe, parent = sys.argv[1:3]
    # A folder of this run's own: runs at once never share a data folder.
    os.makedirs(parent, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=parent)
    data = os.path.join(scratch, "data")
    kit_file = os.path.join(scratch, "kit.txt")
    with open(kit_file, "w") as f:
        f.write("# the account a login gives\nuser=77\nsurname=x\n")
    bad_events = os.path.join(scratch, "bad_events.txt")
    with open(bad_events, "w") as f:
        f.write("10 kit dance\n")

    refused = [
        (["--kit", "login=maybe"], "bad value \"maybe\" for login"),
        (["--kit", "delay=1,colour=red"], "unknown key \"colour\""),
        (["--kit-file", kit_file], "unknown key \"surname\""),
        (["--kit-journal", os.path.join(scratch, "no", "such", "journal.txt")], "cannot write the kit journal"),
        (["--events", bad_events], "line 1: \"kit\" kit needs relogin, logout, leave or session-invalid, not \"dance\""),
    ]
    for args, message in refused:
        run = kite(exe, args + ["--unpaced", "--frames", "5", "--data", data])
        if run.returncode != 2 or message not in run.stderr:
            fail("%s was not refused naming it" % " ".join(args), run)

    journal = os.path.join(scratch, "journal.txt")
    events = os.path.join(scratch, "events.txt")
    with open(events, "w") as f:
        f.write("5 foreground\n8 kit relogin\n9 kit session-invalid\n")
    run = kite(exe, ["--unpaced", "--frames", "30", "--data", data, "--events", events,
                     "--kit", "login=cancel,buy=fail:-2", "--kit-journal", journal])
    if run.returncode != 0:
        fail("the kit run exited with %d" % run.returncode, run)
    lines = open(journal, encoding="utf-8").read().splitlines()
    want = ["initialise appid=100001 check=0 orientation=3", "post init", "showPausePage", "post pause-closed",
            "post login result=1 error=0", "post session-invalid"]
    if lines != want:
        fail("the kit journalled %s" % lines, run)
    if "游戏暂停页已关闭，可以继续游戏了" not in run.stderr:
        fail("the pause page's close did not reach the system log", run)
    print("ok")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
