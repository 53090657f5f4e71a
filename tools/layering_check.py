#!/usr/bin/env python3
"""Holds the tree to its layers: a file may include only headers of its own
layer or of layers listed before it in the README's architecture table.

The layers and their files come from the build: every kite_library writes
its folders, sources, header-only files and dependencies into a manifest
at configure time (cmake/KiteTargets.cmake). A file belongs to
  - the library that lists it (a higher library may list single files of a
    lower one's folder, which the lower one's EXCLUDE leaves to it);
  - else the library whose folder (DIRS) holds it, the deepest folder
    winning;
  - else the library that lists the source of the same name beside it (or,
    for a platform header, in its linux/ folder);
  - else the library owning most of the sources of its folder.
A file none of these place is no library's and is not checked.

Faults, each one line naming the file and what is wrong:
  - a file includes a header of a layer listed after its own, or a header
    below tests/;
  - a header outside kite/doubles includes a stand-in header of kite/doubles;
  - a library links a library listed after it in the table;
  - a library is missing from the table, or the table names one that does
    not exist (libraries below tests/ are test helpers and need no row).
Prints "layering: N files, M layers" when the tree holds.

Usage: layering_check.py --root DIR --manifest FILE [--readme FILE]
"""

import argparse
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TABLE_ROW = re.compile(r"^\|\s*`(kite_\w+)`")
CODE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")


def read_manifest(path):
    """Libraries in declaration order: name -> {dirs, sources, headers, deps}."""
    layers = collections.OrderedDict()
    current = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            kind, _, value = line.partition(" ")
            if kind == "layer":
                current = layers.setdefault(value, {"dirs": [], "sources": [], "headers": [], "deps": []})
            elif current is not None and kind in ("dir", "source", "header", "dep"):
                current[kind + "s"].append(value)
    return layers


def read_table(path):
    """The layer names of the README's architecture table, in order."""
    order = []
    with open(path) as f:
        for line in f:
            m = TABLE_ROW.match(line)
            if m:
                order.append(m.group(1))
    return order


def is_test_helper(spec):
    return any(d == "tests" or d.startswith("tests/") for d in spec["dirs"] + spec["sources"])


def code_files(root, folder):
    for base, dirs, files in os.walk(os.path.join(root, folder)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(CODE_SUFFIXES):
                yield os.path.relpath(os.path.join(base, name), root)


class Owners:
    """Which library a file of the tree belongs to."""

    def __init__(self, root, layers):
        self.root = root
        self.dirs = []          # (folder, library), deepest first
        self.listed = {}        # file -> library
        self.stems = {}         # path without suffix -> library
        self.by_folder = collections.defaultdict(collections.Counter)
        for name, spec in layers.items():
            for d in spec["dirs"]:
                self.dirs.append((d.rstrip("/"), name))
            for s in spec["sources"] + spec["headers"]:
                self.listed[s] = name
            for s in spec["sources"]:
                self.stems[os.path.splitext(s)[0]] = name
                self.by_folder[os.path.dirname(s)][name] += 1
        self.dirs.sort(key=lambda item: -len(item[0]))
        self.rank = {}

    def owner(self, path):
        if path in self.listed:
            return self.listed[path]
        for folder, name in self.dirs:
            if path.startswith(folder + "/"):
                return name
        stem = os.path.splitext(path)[0]
        if stem in self.stems:
            return self.stems[stem]
        folder, base = os.path.split(stem)
        linux = os.path.join(folder, "linux", base)
        if linux in self.stems:
            return self.stems[linux]
        counts = self.by_folder.get(folder)
        if counts:
            # The most sources; on a tie the lowest layer, the stricter one.
            return min(counts, key=lambda n: (-counts[n], self.rank.get(n, len(self.rank))))
        return None

    def files(self, layers):
        """Every code file the libraries own, once."""
        seen = set()
        for spec in layers.values():
            for d in spec["dirs"]:
                for path in code_files(self.root, d):
                    if path not in seen:
                        seen.add(path)
                        yield path
            for path in spec["sources"] + spec["headers"]:
                if path not in seen:
                    seen.add(path)
                    yield path
            # Headers beside the listed sources (a folder shared by layers).
            for folder in sorted({os.path.dirname(s) for s in spec["sources"]}):
                full = os.path.join(self.root, folder)
                if not os.path.isdir(full):
                    continue
                for name in sorted(os.listdir(full)):
                    path = os.path.join(folder, name)
                    if name.endswith((".h", ".hpp")) and path not in seen:
                        seen.add(path)
                        yield path


def resolve(root, including, target):
    """The tree path an include names, or None for a header outside the tree."""
    for candidate in (target, os.path.join(os.path.dirname(including), target)):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    if target.startswith("tests/"):
        return target
    return None


def check(root, manifest, readme):
    layers = read_manifest(manifest)
    order = read_table(readme)
    faults = []

    product = [n for n, spec in layers.items() if not is_test_helper(spec)]
    for name in product:
        if name not in order:
            faults.append("%s: library %s has no row in the layer table" % (os.path.basename(readme), name))
    for name in order:
        if name not in layers:
            faults.append("%s: the layer table names %s, which the build does not declare"
                          % (os.path.basename(readme), name))
    rank = {name: i for i, name in enumerate(order)}

    for name in product:
        for dep in layers[name]["deps"]:
            if dep in rank and name in rank and rank[dep] > rank[name]:
                faults.append("%s links %s, a layer listed after it" % (name, dep))

    owners = Owners(root, layers)
    owners.rank = rank
    checked = 0
    for path in owners.files(layers):
        mine = owners.owner(path)
        if mine not in rank:
            continue
        full = os.path.join(root, path)
        if not os.path.isfile(full):
            continue
        checked += 1
        with open(full, errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                included = resolve(root, path, m.group(1))
                if included is None:
                    continue
                where = "%s:%d" % (path, number)
                if included.startswith("tests/"):
                    faults.append('%s: %s includes "%s", a test header' % (where, mine, m.group(1)))
                    continue
                theirs = owners.owner(included)
                if theirs not in rank:
                    continue
                if rank[theirs] > rank[mine]:
                    faults.append('%s: %s includes "%s" of %s, a layer above it'
                                  % (where, mine, m.group(1), theirs))
                elif (theirs == "kite_doubles" and mine != "kite_doubles" and path.endswith((".h", ".hpp"))):
                    faults.append('%s: header of %s includes the stand-in header "%s"'
                                  % (where, mine, m.group(1)))
    return faults, checked, len(order)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--readme")
    args = parser.parse_args()
    readme = args.readme or os.path.join(args.root, "README.md")
    faults, checked, count = check(args.root, args.manifest, readme)
    for fault in faults:
        print(fault)
    if faults:
        print("layering: %d fault(s)" % len(faults))
        return 1
    print("layering: %d files, %d layers" % (checked, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
