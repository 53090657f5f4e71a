#!/usr/bin/env python3
"""Runs the kite client from the update bundle against kite_testserver
serving the update server's tree, as a new user would, then interrupted.

  first   a first run updates (remote version 2 against local 0): the flow
          ends in 110, the scripts start, every package's MD5 is the
          server's; a second run finds nothing (the delayed finish) and asks
          no difference request.
  points  for each named point, a first run killed there
          (KITE_TEST_ABORT_AT), then a clean rerun that ends in 110 with every
          MD5 the server's, then a further run that asks no difference request.
  random  the same with runs killed (SIGKILL) at random moments of a first
          run; the seed is printed so a failure can be replayed. Five kills,
          or twenty with KITE_SOAK=1 in the environment.
  refix   a must-load package fails (the server answers 404): the run ends
          in 81; the server is mended and the application's return to the
          foreground runs the flow again to 110.

Usage: check_update_run.py KITE KITE_TESTSERVER FIXTURES_DIR SCRATCH_DIR first|points|random|refix [KILLS] [SEED]
"""

import hashlib
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FINISH_110 = "Key-Path  [LoadingFinsh]  work_module[3]   m_loading_state[110] "
DELAYED = "OnAsyncLoadVersionFinsh  set m_deleay_finsh_flag true"
PACKAGES = ("a.dat", "b.dat", "c.dat")
POINTS = ("release", "copy", "version-stored", "pack-list", "download")
ABORT_CODE = 86


def fail(message, detail=""):
    print("FAIL:", message)
    if detail:
        print(detail[-6000:])
    sys.exit(1)


class Server:
    def __init__(self, testserver, tree, scratch):
        self.journal = os.path.join(scratch, "server.jsonl")
        self.rules = os.path.join(scratch, "rules.txt")
        open(self.rules, "w").close()
        port_file = os.path.join(scratch, "port")
        self.process = subprocess.Popen([testserver, "--tree", tree, "--port-file", port_file, "--journal",
                                         self.journal, "--lifetime", "1500", "--rules", self.rules])
        for _ in range(400):
            if os.path.exists(port_file):
                break
            time.sleep(0.05)
        else:
            self.stop()
            fail("the test server wrote no port")
        self.port = open(port_file).read().strip()

    def targets(self):
        if not os.path.exists(self.journal):
            return []
        return [json.loads(l)["target"] for l in open(self.journal)]

    def count(self, prefix):
        return sum(1 for t in self.targets() if t.startswith(prefix))

    def set_rules(self, text):
        scratch = self.rules + ".part"
        with open(scratch, "w") as f:
            f.write(text)
        os.replace(scratch, self.rules)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Client:
    """One game folder; each run appends to the same client log."""

    def __init__(self, kite, fixtures, folder, server):
        self.kite = kite
        self.bundle = os.path.join(fixtures, "update-bundle")
        self.folder = folder
        self.data = os.path.join(folder, "data")
        self.server = server
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(os.path.join(fixtures, "scripts"), os.path.join(self.data, "scripts"))
        self.journal = os.path.join(folder, "journal.txt")

    def log(self):
        path = os.path.join(self.data, "client.log")
        return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""

    def command(self, frames, paced=False, events=None):
        args = [self.kite, "--bundle", self.bundle, "--data", self.data, "--cache",
                os.path.join(self.folder, "cache"), "--frames", str(frames),
                # A run with an account logs in by itself at the ticket page.
                "--account", "robot"]
        if not paced:
            args.append("--unpaced")
        if events:
            args += ["--events", events]
        return args

    def env(self, abort=None):
        env = dict(os.environ, KITE_TEST_PORT=self.server.port, KITE_TEST_JOURNAL=self.journal,
                   KITE_TEST_EXIT_AT="5")
        env.pop("KITE_TEST_ABORT_AT", None)
        if abort:
            env["KITE_TEST_ABORT_AT"] = abort
        return env

    def set_log_aside(self):
        """Each run's client log on its own: the earlier one is renamed."""
        path = os.path.join(self.data, "client.log")
        if os.path.exists(path):
            self.runs = getattr(self, "runs", 0) + 1
            os.replace(path, "%s.%d" % (path, self.runs))

    def run(self, abort=None, frames=4000):
        """A run to its end; its exit code, its client log and its output."""
        self.set_log_aside()
        run = subprocess.run(self.command(frames), capture_output=True, text=True, timeout=240,
                             env=self.env(abort))
        return run.returncode, self.log(), run.stdout + run.stderr

    def run_killed(self, seconds):
        """A run killed after `seconds` (or ended on its own before)."""
        self.set_log_aside()
        process = subprocess.Popen(self.command(4000), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=self.env())
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
            process.wait(timeout=30)

    def check_whole(self, what, tree):
        for name in PACKAGES:
            path = os.path.join(self.data, "scriptspak", name)
            served = os.path.join(tree, "res", "scriptspak", name)
            mine = hashlib.md5(open(path, "rb").read()).hexdigest() if os.path.exists(path) else "missing"
            theirs = hashlib.md5(open(served, "rb").read()).hexdigest()
            if mine != theirs:
                fail("%s: %s has MD5 %s, the server's is %s" % (what, name, mine, theirs))


def clean_rerun(client, tree, what):
    """A clean run ends in 110 whole; a further one asks no difference request."""
    code, log, output = client.run()
    if code != 0:
        fail("%s: the clean rerun exited with %d" % (what, code), output)
    if FINISH_110 not in log:
        fail("%s: the clean rerun did not end in 110" % what, log)
    client.check_whole(what, tree)
    asked = client.server.count("/cgi/update.php")
    code, log, output = client.run()
    if code != 0 or FINISH_110 not in log or DELAYED not in log:
        fail("%s: a further run did not find everything up to date" % what, log)
    if client.server.count("/cgi/update.php") != asked:
        fail("%s: a further run asked for a difference list again" % what)


def main():
    kite, testserver, fixtures, parent, mode = sys.argv[1:6]
    # A folder of this run's own: runs at once never share a data folder.
    os.makedirs(parent, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=parent)
    tree = os.path.join(fixtures, "update-server")
    server = Server(testserver, tree, scratch)
    try:
        if mode == "first":
            client = Client(kite, fixtures, os.path.join(scratch, "first"), server)
            code, log, output = client.run()
            if code != 0 or FINISH_110 not in log:
                fail("the first run did not end in 110 (exit %d)" % code, log + output)
            lines = open(client.journal).read().splitlines() if os.path.exists(client.journal) else []
            if lines[:1] != ["Start 0 0"]:
                fail("the scripts did not start after the update", "\n".join(lines))
            client.check_whole("first run", tree)
            wanted = ["/cgi/mobile_config.php?ditch_name=test&sdk_version=1.0&client_type=4&channel_id=&"
                      "platform_appid=", "/diff/version/remote/version.wvf", "/res/version/remote/bin.wvf?v1=2",
                      "/cgi/update.php?file_diff=2_0", "/diff/version/remote/diff_2_0_v2.zip",
                      # then the login, trading the run's account for a ticket
                      "/login/ticket/test.php?ditch_name=test&plat_user_name=robot"]
            flow = [t for t in server.targets() if not t.startswith(("/device_static", "/res/scriptspak"))]
            if flow != wanted:
                fail("the flow's requests differ", json.dumps(flow, indent=1))
            code, log, output = client.run()
            if code != 0 or DELAYED not in log or FINISH_110 not in log:
                fail("the second run did not end in the delayed finish", log + output)
            if server.count("/cgi/update.php") != 1:
                fail("the second run asked for a difference list")
        elif mode == "points":
            for point in POINTS:
                client = Client(kite, fixtures, os.path.join(scratch, point), server)
                code, log, output = client.run(abort=point)
                if code != ABORT_CODE:
                    fail("the run was not stopped at %s (exit %d)" % (point, code), log + output)
                clean_rerun(client, tree, "killed at " + point)
        elif mode == "random":
            # Each kill is three client runs: a short round by default, the
            # long one in a soak (KITE_SOAK=1).
            soak = os.environ.get("KITE_SOAK", "0") not in ("", "0")
            kills = int(sys.argv[6]) if len(sys.argv) > 6 else (20 if soak else 5)
            seed = int(sys.argv[7]) if len(sys.argv) > 7 else int(time.time())
            print("seed", seed)
            chance = random.Random(seed)
            # How long a first run takes here, to spread the kills over it.
            probe = Client(kite, fixtures, os.path.join(scratch, "probe"), server)
            started = time.monotonic()
            code, log, output = probe.run()
            if code != 0 or FINISH_110 not in log:
                fail("the timing run did not end in 110", log + output)
            span = time.monotonic() - started
            for i in range(kills):
                client = Client(kite, fixtures, os.path.join(scratch, "kill%d" % i), server)
                at = chance.uniform(0.05, span)
                client.run_killed(at)
                clean_rerun(client, tree, "killed after %.2f s (kill %d, seed %d)" % (at, i, seed))
        elif mode == "refix":
            client = Client(kite, fixtures, os.path.join(scratch, "refix"), server)
            server.set_rules("/res/scriptspak/a.dat status 404\n")
            events = os.path.join(scratch, "events.txt")
            # Real frames (60 a second): the download's retries end the first
            # flow at about frame 1900 (30 s of retries on the engine clock);
            # the return to the foreground comes 500 frames later, long after
            # the server is mended.
            with open(events, "w") as f:
                f.write("2400 background\n2410 foreground\n")
            client.set_log_aside()
            process = subprocess.Popen(client.command(3200, paced=True, events=events), stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True, env=client.env())
            deadline = time.monotonic() + 120
            while "m_loading_state[81] " not in client.log() and time.monotonic() < deadline \
                    and process.poll() is None:
                time.sleep(0.1)
            failed_first = "m_loading_state[81] " in client.log()
            server.set_rules("")
            output, _ = process.communicate(timeout=240)
            if not failed_first:
                fail("the first flow did not end in 81", client.log() + output)
            if process.returncode != 0 or FINISH_110 not in client.log():
                fail("the flow run again at the foreground did not end in 110", client.log() + output)
            client.check_whole("mended server", tree)
        else:
            fail("unknown mode " + mode)
    finally:
        server.stop()
    print("ok:", mode)
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
