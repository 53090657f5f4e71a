#!/usr/bin/env python3
"""tools/run_sample's command line as a newcomer types it: --help prints the
usage and exits 0; a command line it cannot follow (no build folder, the
options before it, a sample or a mode value it does not know, an option of
its own without its value, two modes, a mode without the world sample, a
stray word) says why and the usage on stderr and exits 2, before it makes or
runs anything, instead of handing it to kite; the runner's own options are
taken anywhere after the build folder and the rest reaches kite in its
order; a build folder without the client's programs names the target that
builds them."""

import importlib.machinery
import importlib.util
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
                (["build", "--sample", "world", "--stop-after-connect", "-1"],
                 "run_sample: --stop-after-connect needs seconds, not -1"),
                (["build", "--sample", "world", "--soak", "0"], "run_sample: --soak needs a number of frames, not 0"),
                (["build", "--sample", "world", "--game-drops", "1.5"],
                 "run_sample: --game-drops needs a number of connections, not 1.5"),
                (["build", "--sample"], "run_sample: --sample needs a sample (startup or world)"),
                (["build", "--sample", "world", "--shots"], "run_sample: --shots needs a folder"),
                (["build", "--sample", "world", "--shots", "--keep-data"],
                 "run_sample: --shots needs a folder, not the option --keep-data"),
                (["build", "--sample", "world", "--soak="], "run_sample: --soak needs a number of frames"),
                (["build", "--sample", "world", "--kill-during-update", "--keep-data"],
                 "run_sample: --kill-during-update and --keep-data cannot go together: a run takes one of "
                 "--kill-during-update | --keep-data | --stop-after-connect | --game-drops | --soak"),
                (["build", "--sample", "world", "--soak", "30", "--stop-after-connect", "5"],
                 "run_sample: --stop-after-connect and --soak cannot go together: a run takes one of "
                 "--kill-during-update | --keep-data | --stop-after-connect | --game-drops | --soak"),
                (["build", "--kill-during-update"],
                 "run_sample: --kill-during-update is for the world sample: add --sample world"),
                (["build", "--sample", "startup", "--game-drops", "2"],
                 "run_sample: --game-drops is for the world sample: add --sample world"),
                (["build", "--shots", "frames"], "run_sample: --shots is for the world sample: add --sample world"),
                (["build", "--sample", "world", "--sample=world"], "run_sample: --sample is given twice"),
                (["build", "--sample", "world", "--keep-data=yes"], "run_sample: --keep-data takes no value"),
                (["build", "world"], "run_sample: world is no option (kite's options start with --)"),
                (["build", "--screenshot", "a.png", "stray"],
                 "run_sample: stray is no option (kite's options start with --)"),
            ]
            # A restart on the folder a killed run left needs that folder named.
            unkept = [(["build", "--sample", "world", "--keep-data"], "run_sample: --keep-data starts again on the "
                       "folder a run left: name it in KITE_SAMPLE_DIR")]
            for (args, line), env in ([(case, {"KITE_SAMPLE_DIR": kept}) for case in cases] +
                                      [(case, {"KITE_SAMPLE_DIR": ""}) for case in unkept]):
                with self.subTest(" ".join(args)):
                    said = run(args, cwd, env)
                    self.assertEqual(said.returncode, 2)
                    self.assertEqual(said.stderr.splitlines()[:1], [line])
                    self.assertTrue(said.stderr.splitlines()[1].startswith(USAGE), said.stderr)
                    self.assertEqual(said.stdout, "")
                    self.assertFalse(os.path.exists(kept), "the kept folder was made")

    def test_passed_on(self):
        """What the runner keeps of a command line and what reaches kite."""
        loader = importlib.machinery.SourceFileLoader("run_sample", RUN_SAMPLE)
        sample = importlib.util.module_from_spec(importlib.util.spec_from_loader("run_sample", loader))
        loader.exec_module(sample)
        shots = os.path.abspath("frames")
        cases = [
            ([], ("startup", None, None, [])),
            (["--screenshot", "a.png", "--window"], ("startup", None, None, ["--screenshot", "a.png", "--window"])),
            (["--window", "--sample", "world", "--frames=5", "--shots=frames"],
             ("world", shots, None, ["--window", "--frames=5"])),
            (["--sample=world", "--kill-during-update", "--screenshot", "a.png"],
             ("world", None, "--kill-during-update", ["--screenshot", "a.png"])),
            (["--soak", "30", "--sample", "world"], ("world", None, ("--soak", 30), [])),
            (["--sample", "world", "--game-drops", "0"], ("world", None, ("--game-drops", 0), [])),
            (["--sample", "world", "--stop-after-connect=2.5", "--unpaced"],
             ("world", None, ("--stop-after-connect", 2.5), ["--unpaced"])),
        ]
        for words, expected in cases:
            with self.subTest(" ".join(words)):
                self.assertEqual(sample.read_command_line(words), expected)

    def test_build_without_the_programs(self):
        with tempfile.TemporaryDirectory() as cwd:
            os.makedirs(os.path.join(cwd, "build"))
            said = run(["build", "--sample", "world"], cwd)
            self.assertEqual(said.returncode, 1)
            self.assertIn("run_sample: no kite in %s: build the client's programs first (cmake --build build "
                          "--target kite_client)" % os.path.join(os.path.realpath(cwd), "build"), said.stderr)


if __name__ == "__main__":
    unittest.main()
