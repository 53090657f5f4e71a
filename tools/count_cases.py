#!/usr/bin/env python3
"""Counts the GoogleTest cases inside the CTest tests a `ctest -N` listing
names (read on stdin), for run-tests.sh's last line.

  ctest -N [ctest options] | count_cases.py [--build DIR]

A GoogleTest program is one CTest test, or one per suite (PER_SUITE:
"program.Suite") or per case (PER_CASE: "program.Suite.Case"); the cases of
each are read from the list its build wrote beside it
(<program>_suites.cmake, cmake/KiteTestSuites.cmake), so with -L or -R the
figure counts the cases of the tests picked, not of every program. Tests of
other kinds (scripts, Lua files) hold no GoogleTest case. Prints the number.
"""

import argparse
import os
import re
import sys

TEST_LINE = re.compile(r"^\s*Test\s+#\d+: (\S+)")
CASE_NAMES = re.compile(r"set\(KITE_CASE_NAMES \[==\[(.*?)\]==\]\)", re.S)
SUFFIX = "_suites.cmake"


def case_lists(build):
    """program -> its cases as "Suite.Case", from the build's lists."""
    lists = {}
    for base, dirs, files in os.walk(build):
        dirs.sort()
        for name in files:
            if name.endswith(SUFFIX):
                with open(os.path.join(base, name)) as f:
                    m = CASE_NAMES.search(f.read())
                lists[name[:-len(SUFFIX)]] = [c for c in m.group(1).split(";") if c] if m else []
    return lists


def count(listing, lists):
    total = 0
    for line in listing:
        m = TEST_LINE.match(line)
        if not m:
            continue
        program, _, part = m.group(1).partition(".")
        cases = lists.get(program)
        if cases is None:
            continue
        total += sum(1 for case in cases if not part or case == part or case.startswith(part + "."))
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=".", metavar="DIR", help="the build tree (the working directory by default)")
    args = parser.parse_args()
    # A build tree that is not there holds no case lists: counting none there
    # would print 0 for a typo.
    if not os.path.isdir(args.build):
        print("count_cases: no build tree %s" % args.build, file=sys.stderr)
        return 1
    print(count(sys.stdin, case_lists(args.build)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
