#!/usr/bin/env python3
"""run-tests.sh's count of GoogleTest cases (tools/count_cases.py) on a small
build tree: the cases of the tests a filtered listing names, whether a
program is one CTest test, one per suite or one per case, and none for tests
of other kinds; not the cases of every program the build holds."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "count_cases.py"))

LISTS = {
    # one CTest test for the program
    "tests/a/test_alpha_suites.cmake": ("Alpha;Beta", "Alpha.One;Alpha.Two;Beta.Three", 3),
    # PER_SUITE
    "tests/b/test_beta_suites.cmake": ("Sa;Sb", "Sa.x;Sa.y;Sb.z", 3),
    # PER_CASE; "Sab" shares a prefix with "Sa" but is another suite
    "tests/c/test_gamma_suites.cmake": ("Sa;Sab", "Sa.p;Sa.q;Sab.r", 3),
    # built, but not picked by the listing
    "tests/d/test_delta_suites.cmake": ("D", "D.one;D.two;D.three;D.four", 4),
}


def listing(names):
    lines = ["Test project /somewhere/build"]
    lines += ["  Test #%d: %s" % (i + 1, n) for i, n in enumerate(names)]
    lines += ["", "Total Tests: %d" % len(names)]
    return "\n".join(lines) + "\n"


class CountCases(unittest.TestCase):
    def test_listings(self):
        with tempfile.TemporaryDirectory() as build:
            for rel, (suites, names, count) in LISTS.items():
                os.makedirs(os.path.dirname(os.path.join(build, rel)), exist_ok=True)
                with open(os.path.join(build, rel), "w") as f:
                    f.write("set(KITE_SUITES [==[%s]==])\nset(KITE_CASE_NAMES [==[%s]==])\nset(KITE_CASES %d)\n"
                            % (suites, names, count))
            cases = [
                ("everything", ["test_alpha", "test_beta.Sa", "test_beta.Sb", "test_gamma.Sa.p", "test_gamma.Sa.q",
                                "test_gamma.Sab.r", "test_delta", "lua.bind_nodes", "docs_check"], 13),
                ("one label's tests", ["test_alpha", "test_beta.Sb", "lua.bind_nodes"], 4),
                ("a suite of a program run a suite per process", ["test_beta.Sa"], 2),
                ("a case named like another suite's prefix", ["test_gamma.Sa.p", "test_gamma.Sab.r"], 2),
                ("no GoogleTest program", ["docs_check", "kite_transition.trace"], 0),
                ("nothing picked", [], 0),
            ]
            for name, tests, expected in cases:
                with self.subTest(name):
                    said = subprocess.run([sys.executable, TOOL, "--build", build], input=listing(tests),
                                          capture_output=True, text=True, check=True)
                    self.assertEqual(said.stdout.strip(), str(expected))


if __name__ == "__main__":
    unittest.main()
