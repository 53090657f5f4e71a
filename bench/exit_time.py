#!/usr/bin/env python3
"""How long the client takes to end after its last frame: the time from the
last frame the director drew to the process's _exit, as the client's own
--time-exit prints it ("kite: exit_ms=X" on stderr).

    bench/exit_time.py BUILD_DIR [--frames N] [--reps R] [--core C] [--empty] [kite options]

BUILD_DIR is the client's build (build/run), with kite, kite_testserver and
the tools the world sample's tree is made with. Each repetition starts the
client on fresh data and cache folders against the sample's local server,
as tools/run_sample --sample world does, and lets it draw N frames (1: the
exit comes while the start-up's update is still downloading); --empty runs
it on the smallest bundle instead (tools/host_bundle.py: no server, no game). The client is pinned to
core C (taskset); other options go to the client (e.g. --unpaced). Prints every repetition's figure and their median.
"""
import argparse
import importlib.machinery
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load_run_sample():
    """tools/run_sample, whose way of making the world sample's tree and
    starting its server this shares."""
    path = os.path.join(SOURCE, "tools", "run_sample")
    loader = importlib.machinery.SourceFileLoader("run_sample", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("run_sample", loader))
    loader.exec_module(module)
    return module


sample = load_run_sample()


def exit_ms(stderr):
    for line in stderr.splitlines():
        if line.startswith("kite: exit_ms="):
            return float(line.split("=", 1)[1])
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--frames", type=int, default=1)
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--core", default="7")
    parser.add_argument("--empty", action="store_true")
    args, kite_options = parser.parse_known_args()

    kite = sample.tool(args.build, "kite")
    scratch = tempfile.mkdtemp(prefix="kite-exit-")
    server = None
    try:
        env = dict(os.environ)
        if args.empty:
            sys.path.insert(0, os.path.join(SOURCE, "tools"))
            import host_bundle
            bundle = host_bundle.write(os.path.join(scratch, "bundle"))
            extra = []
        else:
            tree = os.path.join(scratch, "tree")
            sample.world_tree(args.build, tree, quiet=True)
            server = sample.start_server(sample.tool(args.build, "kite_testserver"), tree, scratch, 600, quiet=True)
            port = sample.wait_for(os.path.join(scratch, "port"), server, 10)
            if not port:
                sys.exit("exit_time: the server did not start")
            env.update(KITE_TEST_PORT=port)
            bundle = os.path.join(tree, "bundle")
            extra = ["--kit", "login=ok,user=1001,session=S1,nick=tester"]
        figures = []
        for rep in range(args.reps):
            data = os.path.join(scratch, "data%d" % rep)
            command = ["taskset", "-c", args.core, kite, "--bundle", bundle, "--data", data, "--cache",
                       os.path.join(data, "Caches"), "--frames", str(args.frames), "--time-exit"] + extra + kite_options
            run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
            ms = exit_ms(run.stderr)
            if run.returncode != 0 or ms is None:
                print(run.stdout[-2000:])
                print(run.stderr[-2000:])
                sys.exit("exit_time: run %d exited with %d" % (rep, run.returncode))
            figures.append(ms)
            print("run %d: exit_ms=%.2f" % (rep + 1, ms))
        print("median exit_ms=%.2f (of %d, frames=%d)" % (statistics.median(figures), len(figures), args.frames))
        return 0
    finally:
        if server:
            server.terminate()
            server.wait(timeout=10)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
