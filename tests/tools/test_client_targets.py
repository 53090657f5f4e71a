#!/usr/bin/env python3
"""The client's build target, kite_client, against what its run needs.

./run-client.sh builds only kite_client, then runs tools/run_sample, which
finds each program it calls in the build tree (its tool(build, "NAME")
calls): a program missing from the target's list would make the first run
of a fresh clone stop with "no NAME in build/run". And the target must stay
the client's: with the Ninja generator the programs it links are read from
the build's graph, and must be the list's and nothing else (no test
program, benchmark or fuzz replay).

  test_client_targets.py --run-sample FILE --targets "a;b;..." [--build DIR]
"""

import argparse
import os
import re
import subprocess
import sys

TOOL_CALL = re.compile(r"\btool\(\s*\w+\s*,\s*\"([\w.+-]+)\"\s*\)")


def called_tools(run_sample):
    with open(run_sample) as f:
        return sorted(set(TOOL_CALL.findall(f.read())))


def linked_programs(build, target):
    """The programs (by file name) the build links for `target`, from the
    Ninja graph; None without one."""
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        return None

    def ninja(*args):
        return subprocess.run(["ninja", "-C", build, "-t"] + list(args), check=True, capture_output=True,
                              text=True).stdout.splitlines()

    # What every command the target needs writes (its "-o" file), against
    # the outputs of the build's link rules.
    written = set()
    for command in ninja("commands", target):
        written.update(re.findall(r"(?:^|\s)-o\s+(\S+)", command))
    programs = set()
    for line in ninja("targets", "all"):
        output, _, rule = line.rpartition(": ")
        if rule.startswith("CXX_EXECUTABLE_LINKER") and output in written:
            programs.add(os.path.basename(output))
    return sorted(programs)


def faults(run_sample, targets, build):
    found = []
    tools = called_tools(run_sample)
    if not tools:
        found.append("%s: no tool(build, \"NAME\") call found; the check reads nothing" % run_sample)
    for name in tools:
        if name not in targets:
            found.append("tools/run_sample runs %s, which the kite_client target does not build" % name)
    if build:
        linked = linked_programs(build, "kite_client")
        if linked is not None:
            for name in linked:
                if name not in targets:
                    found.append("kite_client links %s, which is not one of its programs" % name)
            for name in targets:
                if name not in linked:
                    found.append("kite_client does not link its program %s" % name)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--run-sample", required=True)
    parser.add_argument("--targets", required=True, help="the kite_client target's list, ';' between names")
    parser.add_argument("--build", help="a build tree whose Ninja graph to read")
    args = parser.parse_args()
    targets = [t for t in args.targets.split(";") if t]
    found = faults(args.run_sample, targets, args.build)
    for fault in found:
        print(fault)
    if found:
        return 1
    print("kite_client: %s; run_sample calls %s" % (" ".join(targets), " ".join(called_tools(args.run_sample))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
