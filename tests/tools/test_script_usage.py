#!/usr/bin/env python3
"""The scripts of tools/ answer their command line as docs/tools.md says,
each run as tools/NAME, so its executable bit and its #! line are tried too:
--help or -h prints the usage on stdout and does nothing else; a command
line a script cannot follow (no argument where one is needed, an unknown
option, an option without its value, a bad number, an extra word, options
that cannot go together) prints why and the usage on stderr and exits 2
before it writes or runs anything. Every case runs in an empty working
folder that must stay empty, with apt-get, sudo and cmake standing in for
the real ones: were install-deps.sh or run-fuzz.sh to go past their checks,
the stand-ins leave a file in that folder instead of installing or
building (wherever the script has moved to). The runs go side by side,
as many at once as the machine has cores, and are reported in table order.
(run_sample's own refusals are in test_run_sample_cli.py.)
"""

import concurrent.futures
import os
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.normpath(os.path.join(HERE, "..", "..", "tools"))
BAD = "--no-such-option"

# (script, arguments) it must refuse: each script's commonest mistakes and
# the lines that once made a folder "--help", took an option for a file or
# went on to install or build.
REFUSED = [
    ("run_sample", []), ("run_sample", [BAD]),
    ("host_bundle.py", []), ("host_bundle.py", [BAD]), ("host_bundle.py", ["out", "extra"]),
    ("pixel_art.py", []), ("pixel_art.py", ["a.art", "out", "--root", "."]),
    ("pixel_art.py", ["a.art", "out", "--root", ".", "--csprite"]),
    ("soak_events.py", []), ("soak_events.py", ["--helpful"]), ("soak_events.py", [BAD, "1", "out"]),
    ("soak_events.py", ["events.txt", "many", "out"]), ("soak_events.py", ["events.txt", "0", "out"]),
    ("soak_events.py", ["events.txt", "10", "out", "more.txt", "extra"]),
    ("startup_tree.py", []), ("startup_tree.py", ["--sample", "s", "--out", "--packtool", "p", "--csprite", "c"]),
    ("layering_check.py", []), ("layering_check.py", ["--manifest", "m", "--dot", "--update"]),
    ("docs_check.py", [BAD]), ("docs_check.py", ["--root"]),
    ("count_cases.py", [BAD]), ("count_cases.py", ["--build"]),
    ("mempool_roster.py", [BAD]), ("mempool_roster.py", ["--roster"]),
    ("bindgen/bindgen.py", []), ("bindgen/bindgen.py", ["--tables", "t", "--out", "o", "--refresh", "x"]),
    ("install-deps.sh", [BAD]), ("install-deps.sh", ["extra"]),
    ("renew_world_goldens.py", [BAD]), ("renew_world_goldens.py", ["--shots"]),
    ("run-fuzz.sh", []), ("run-fuzz.sh", [BAD]), ("run-fuzz.sh", ["no_such_reader"]), ("run-fuzz.sh", ["../wvf"]),
    ("run-fuzz.sh", ["wvf", "0"]), ("run-fuzz.sh", ["wvf", "ten"]), ("run-fuzz.sh", ["wvf", "5", "corpus"]),
    ("run-fuzz.sh", ["wvf", "5", "--jobs=2"]),
    ("colour_picker_sheet.py", []), ("colour_picker_sheet.py", [BAD]), ("colour_picker_sheet.py", ["out", "extra"]),
    ("ccbi/scene_sheet.py", []), ("ccbi/scene_sheet.py", [BAD]), ("ccbi/scene_sheet.py", ["out", "extra"]),
    ("water_mask.py", []), ("water_mask.py", [BAD]), ("water_mask.py", ["out", "notanumber"]),
    ("water_mask.py", ["out", "12"]), ("water_mask.py", ["out", "64", "extra"]),
]

# Help asked for after other words: still only the usage.
HELP_LATE = [
    ("host_bundle.py", ["out", "--help"]), ("water_mask.py", ["out", "64", "-h"]),
    ("run_sample", ["build", "--sample", "world", "--help"]), ("run-fuzz.sh", ["wvf", "5", "-h"]),
]

# Options written as --opt=VALUE, and "--" ending them, as every tool takes
# them: refused only for what the value or the operand is.
REFUSED += [
    ("docs_check.py", ["--root=--no-such-folder", "--", "extra"]), ("count_cases.py", ["--build=b", "extra"]),
    ("water_mask.py", ["--", "-out", "notanumber"]), ("soak_events.py", ["--", "--help", "many", "out"]),
]

STAND_INS = ("apt-get", "sudo", "cmake")


def scripts():
    """Every script of tools/: a file that starts with #!."""
    found = []
    for base, dirs, files in os.walk(TOOLS):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for name in sorted(files):
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                if f.read(2) == b"#!":
                    found.append(os.path.relpath(path, TOOLS))
    return found


class ScriptUsage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stand_ins = tempfile.TemporaryDirectory()
        for name in STAND_INS:
            path = os.path.join(cls.stand_ins.name, name)
            with open(path, "w") as f:
                f.write('#!/bin/sh\ntouch "$KITE_STAND_IN_DIR/ran-%s"\nexit 1\n' % name)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        cls.env = dict(os.environ, PATH=cls.stand_ins.name + os.pathsep + os.environ.get("PATH", ""))
        cls.pool = concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2)
        helped = [(script, [flag]) for script in scripts() for flag in ("--help", "-h")] + HELP_LATE
        cls.helped = [(line, cls.pool.submit(cls.run_script, *line)) for line in helped]
        cls.refused = [(line, cls.pool.submit(cls.run_script, *line)) for line in REFUSED]

    @classmethod
    def tearDownClass(cls):
        cls.pool.shutdown(wait=True, cancel_futures=True)
        cls.stand_ins.cleanup()

    @classmethod
    def run_script(cls, script, args):
        """(the finished run, what it left in its working folder)."""
        with tempfile.TemporaryDirectory() as cwd:
            env = dict(cls.env, KITE_STAND_IN_DIR=cwd)
            said = subprocess.run([os.path.join(TOOLS, script)] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=60)
            return said, sorted(os.listdir(cwd))

    def test_every_script_is_in_the_table(self):
        self.assertEqual(sorted(scripts()), sorted({script for script, _ in REFUSED}))

    def test_help(self):
        for (script, args), run in self.helped:
            with self.subTest(" ".join([script] + args)):
                said, left = run.result()
                self.assertEqual(said.returncode, 0, said.stderr)
                self.assertIn("usage: ", said.stdout)
                self.assertEqual(said.stderr, "")
                self.assertEqual(left, [])

    def test_refused(self):
        for (script, args), run in self.refused:
            with self.subTest(" ".join([script] + args)):
                said, left = run.result()
                self.assertEqual(said.returncode, 2, said.stderr)
                self.assertIn("usage: ", said.stderr)
                self.assertEqual(said.stdout, "")
                self.assertEqual(left, [], "it wrote or ran something")


if __name__ == "__main__":
    unittest.main()
