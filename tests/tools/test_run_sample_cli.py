#!/usr/bin/env python3
"""tools/run_sample's command line as a newcomer types it: --help prints the
usage and exits 0; a command line it cannot follow (no build folder, the
options before it, a sample or a mode value it does not know) says why and
the usage on stderr and exits 2, before it makes or runs anything; a build
folder without the client's programs names the target that builds them."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "run_sample"))
USAGE = "usage: tools/run_sample BUILD_DIR"


def run(args, cwd, env=None):
    return subprocess.run([sys.executable, RUN_SAMPLE] + args, cwd=cwd, capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, **(env or {})))


class RunSampleCommandLine(unittest.TestCase):
    def test_help(self):
        with tempfile.TemporaryDirectory() as cwd:
            for flag in ("--help", "-h"):
                said = run([flag], cwd)
                self.assertEqual(said.returncode, 0, flag)
                self.assertIn("tools/run_sample BUILD_DIR [--sample world", said.stdout)
                self.assertIn("--stop-after-connect", said.stdout)
                self.assertEqual(said.stderr, "")

    def test_refused(self):
        with tempfile.TemporaryDirectory() as cwd:
            os.makedirs(os.path.join(cwd, "build"))
            kept = os.path.join(cwd, "kept")
            cases = [
                ([], "run_sample: no build folder given"),
                (["--sample", "world"], "run_sample: the build folder comes first, before --sample (e.g. "
                                        "tools/run_sample build/run --sample world)"),
                (["nowhere", "--sample", "world"], "run_sample: nowhere is no build folder (./run-client.sh "
                                                   "makes build/run)"),
                (["build", "--sample", "town"], "run_sample: no sample town (startup or world)"),
                (["build", "--sample=town"], "run_sample: no sample town (startup or world)"),
                (["build", "--sample", "world", "--soak", "many"],
                 "run_sample: --soak needs a number of frames, not many"),
                (["build", "--sample", "world", "--stop-after-connect=soon"],
                 "run_sample: --stop-after-connect needs seconds, not soon"),
            ]
            for args, line in cases:
                with self.subTest(" ".join(args)):
                    said = run(args, cwd, {"KITE_SAMPLE_DIR": kept})
                    self.assertEqual(said.returncode, 2)
                    self.assertEqual(said.stderr.splitlines()[:1], [line])
                    self.assertTrue(said.stderr.splitlines()[1].startswith(USAGE), said.stderr)
                    self.assertEqual(said.stdout, "")
                    self.assertFalse(os.path.exists(kept), "the kept folder was made")

    def test_build_without_the_programs(self):
        with tempfile.TemporaryDirectory() as cwd:
            os.makedirs(os.path.join(cwd, "build"))
            said = run(["build", "--sample", "world"], cwd)
            self.assertEqual(said.returncode, 1)
            self.assertIn("run_sample: no kite in %s: build the client's programs first (cmake --build build "
                          "--target kite_client)" % os.path.join(os.path.realpath(cwd), "build"), said.stderr)


if __name__ == "__main__":
    unittest.main()
