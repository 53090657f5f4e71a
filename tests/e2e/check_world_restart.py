#!/usr/bin/env python3
"""The world sample against a game server that is restarting: it drops its
first three connections as soon as it accepts them (tools/run_sample
--game-drops 3). The game connects again after each drop; its chat line,
said while the server is still restarting, must go out on the connection
that lives and come back once.

  check_world_restart.py SOURCE_DIR BUILD_DIR OUT_DIR

The run works in a folder of its own below OUT_DIR (run-XXXX, removed when
the run passes, kept and named when it fails). It checks:

- the runner's last line: the update, the login, four walks, the chat line
  back once, three scenes and exit 0;
- the server's journal: the first three connections closed by the restart
  with nothing read from them, the chat line read on a later one;
- the client log's "world:" lines: every drop heard as "connected true"
  first and "disconnected" after it, never the other way round, and the
  chat line sent only once a connection that lived was up.

The frames are not compared: the reconnects move the chat's answer.
"""

import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_world_run import sample  # noqa: E402

DROPS = 3
WANT = "world: updated=1 login=1 walked=4 chat=1 scenes=3 exit=0"
CHAT = "68656C6C 6F207468 657265"  # "hello there", as the connection's frame carries it


def journal_problems(path):
    lines = [json.loads(line) for line in open(path)] if os.path.exists(path) else []
    problems = []
    for conn in range(1, DROPS + 1):
        events = [(line.get("target"), line.get("by")) for line in lines if line.get("conn") == conn]
        if events != [("game:accept", None), ("game:close", "restart")]:
            problems.append("server journal: connection %d was not dropped at once: %s" % (conn, events))
    carried = [line.get("conn") for line in lines if line.get("target") == "game:recv" and CHAT in line.get("hex", "")]
    if not carried:
        problems.append("server journal: the chat line never reached the game server")
    elif min(carried) <= DROPS:
        problems.append("server journal: the chat line was read on a dropped connection (%s)" % carried)
    return problems


def log_problems(path):
    said = [line.split("world: ", 1)[1].strip() for line in open(path, errors="replace") if "world: " in line] \
        if os.path.exists(path) else []
    if not said:
        return ["client log: no \"world:\" lines"]
    problems = []
    # Each connection is heard as connected before it is heard as gone.
    up = False
    connected = 0
    for i, line in enumerate(said):
        if line == "connected true":
            if up:
                problems.append("client log: line %d: connected again before the last was gone" % i)
            up = True
            connected += 1
        elif line == "disconnected":
            if not up:
                problems.append("client log: line %d: disconnected from no connection (%d connected so far)" %
                                (i, connected))
            up = False
        elif line == "chat out hello there" and connected <= DROPS:
            problems.append("client log: line %d: the chat line went out on connection %d, which the server "
                            "dropped" % (i, connected))
    if connected < DROPS + 1:
        problems.append("client log: %d connections heard, not %d" % (connected, DROPS + 1))
    return problems


def main():
    source, build, parent = sys.argv[1:4]
    os.makedirs(parent, exist_ok=True)
    out = tempfile.mkdtemp(prefix="run-", dir=parent)
    folder = os.path.join(out, "run")
    run = sample(source, build, folder, os.path.join(out, "shots"), "--game-drops", str(DROPS))
    said = run.stdout.strip().splitlines()
    problems = []
    if not said or said[-1] != WANT:
        problems.append("the run ended with %r, not %r" % (said[-1] if said else "", WANT))
    problems += journal_problems(os.path.join(folder, "server.jsonl"))
    problems += log_problems(os.path.join(folder, "data", "client.log"))
    if problems:
        print("\n".join(problems))
        print("--- runner output ---\n%s\n%s" % (run.stdout[-2000:], run.stderr[-2000:]))
        print("the run's folder is kept in %s" % out)
        return 1
    print("ok: %s after %d dropped connections" % (said[-1], DROPS))
    shutil.rmtree(out, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
