#!/usr/bin/env python3
"""Runs the kite client from the test bundle against the loopback test
server, as a new user would: the update flow finds nothing to update and
ends after its delayed finish; the login, run as a robot with an account,
trades it for a ticket at the server's ticket page; background at frame 200, foreground at 205, and
the scripts ask for the exit at their 100th Update. Checks the exit code,
the scripts' journal, the exported files, the client log's launch lines and
the start-up statistics request the server saw.

Usage: check_app_run.py KITE KITE_TESTSERVER FIXTURES_DIR SCRATCH_DIR
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def fail(message, detail=""):
    print("FAIL:", message)
    if detail:
        print(detail)
    sys.exit(1)


def main():
    kite, testserver, fixtures, parent = sys.argv[1:5]
    # A folder of this run's own: runs at once never share a data folder.
    os.makedirs(parent, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=parent)
    bundle = os.path.join(fixtures, "bundle")
    data = os.path.join(scratch, "data")
    cache = os.path.join(scratch, "cache")
    shutil.copytree(os.path.join(fixtures, "scripts"), os.path.join(data, "scripts"))
    events = os.path.join(scratch, "events.txt")
    with open(events, "w") as f:
        f.write("200 background\n205 foreground\n")
    port_file = os.path.join(scratch, "port")
    server_journal = os.path.join(scratch, "server.jsonl")
    journal = os.path.join(scratch, "journal.txt")

    server = subprocess.Popen([testserver, "--tree", bundle, "--port-file", port_file,
                               "--journal", server_journal, "--lifetime", "150"])
    try:
        for _ in range(200):
            if os.path.exists(port_file):
                break
            time.sleep(0.05)
        else:
            fail("the test server wrote no port")
        port = open(port_file).read().strip()
        env = dict(os.environ, KITE_TEST_PORT=port, KITE_TEST_JOURNAL=journal, KITE_TEST_EXIT_AT="100")
        run = subprocess.run([kite, "--bundle", bundle, "--data", data, "--cache", cache, "--frames", "600",
                              "--account", "robot",
                              "--events", events], capture_output=True, text=True, timeout=150, env=env)
    finally:
        server.terminate()
        server.wait(timeout=10)
    output = run.stdout + run.stderr
    if run.returncode != 0:
        fail("kite exited with %d" % run.returncode, output)

    lines = open(journal).read().splitlines() if os.path.exists(journal) else []
    if [l for l in lines if l.startswith("Start")] != ["Start 0 0"]:
        fail("Start should be journalled once as 'Start 0 0'", "\n".join(lines))
    updates = [l.split() for l in lines if l.startswith("Update ")]
    if len(updates) != 100 or [int(u[1]) for u in updates] != list(range(1, 101)):
        fail("expected 100 Update lines", "\n".join(lines))
    nows = [float(u[2]) for u in updates]
    if any(b <= a for a, b in zip(nows, nows[1:])):
        fail("Update's now does not rise", "\n".join(lines))
    for name in ("Deactive", "BeforeActive", "Stop"):
        if lines.count(name) != 1:
            fail("%s should be journalled once" % name, "\n".join(lines))
    if not lines.index("Deactive") < lines.index("BeforeActive") < lines.index("Stop") == len(lines) - 1:
        fail("lifecycle lines out of order", "\n".join(lines))

    for item in ("demo.wvf", "platform/platform.lua", "scriptspak/engineconfig.lua", "scriptspak/device.lua",
                 "scriptspak/cn.lua", "res/audio/open_film.xx", "res/audio/palvorin_theme.xx",
                 "pack/rawpack/raw_media.pzdb", "res/loading/loading.txt", "res/effect/texture/fire.txt"):
        if not os.path.isfile(os.path.join(data, item)):
            fail("%s was not exported" % item)
    log = open(os.path.join(data, "client.log"), encoding="utf-8").read()
    at = 0
    for needle in ("VT_SEQ_NUM: 53526", "version_dir%s/version/53526  0" % os.path.realpath(data),
                   "exportResourceFile cost: ",
                   "screen adapt: frame_inch 3.50 frame_size.width 960.00 frame_size.height 640.00 "
                   "screen_adapt_rate 1.00000000 game_width 960.00 game_height 640.00"):
        found = log.find(needle, at)
        if found < 0:
            fail("client.log lacks %r after the earlier launch lines" % needle, log[:4000])
        at = found

    for needle in ("OnAsyncLoadVersionFinsh  set m_deleay_finsh_flag true",
                   "Key-Path  [LoadingFinsh]  work_module[3]   m_loading_state[110] "):
        if needle not in log:
            fail("client.log lacks the update flow's %r" % needle, log[-4000:])

    requests = [json.loads(l) for l in open(server_journal)]
    targets = [r["target"].split("?")[0] for r in requests]
    for target in ("/mobile_config.php", "/diff/version/remote/version.wvf"):
        if target not in targets:
            fail("the update flow did not ask for %s" % target, json.dumps(targets, indent=1))
    if "/cgi/update.php" in targets:
        fail("equal versions must ask for no difference list", json.dumps(targets, indent=1))
    statistics = [r for r in requests if r["form"].get("ac") == "init_loading"]
    if len(statistics) != 1 or statistics[0]["method"] != "GET" or \
            not statistics[0]["target"].startswith("/device_static.php?") or \
            statistics[0]["form"].get("ditch_name") != "kite-test":
        fail("expected one start-up statistics GET", json.dumps(requests, indent=1))
    tickets = [r for r in requests if r["target"].split("?")[0] == "/login/ticket/kite-test.php"]
    if len(tickets) != 1 or tickets[0]["form"].get("ditch_name") != "kite-test" or \
            tickets[0]["form"].get("plat_user_name") != "robot":
        fail("expected one ticket request for the robot account", json.dumps(requests, indent=1))
    print("ok: %d journal lines, %s" % (len(lines), run.stdout.splitlines()[-1] if run.stdout else ""))
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
