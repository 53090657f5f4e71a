#!/usr/bin/env python3
"""Holds the tree to its layers: a file may include only headers of its own
layer or of layers listed before it in the layer table of
docs/architecture.md.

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
    not exist (libraries below tests/ are test helpers and need no row);
  - a layer of the table has no page docs/layers/<layer>.md, or a page there
    names no layer of the table;
  - docs/layers.dot differs from the picture source the manifest gives, or
    docs/layers.svg was not drawn from that docs/layers.dot.
Prints "layering: N files, M layers" when the tree holds.

The picture is compared in its source form, which this check writes itself,
so the check does not depend on the Graphviz version; the SVG carries the
digest of the source it was drawn from. --dot prints the source; --update
rewrites docs/layers.dot and draws docs/layers.svg with Graphviz's dot
(CMake target layers_update).

Usage: layering_check.py --root DIR --manifest FILE [--docs DIR] [--dot | --update]
"""

import argparse
import collections
import hashlib
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A row's first cell is the target, plain or as a link to its page.
TABLE_ROW = re.compile(r"^\|\s*\[?`(kite_\w+)`")
CODE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")


def read_manifest(path):
    """Libraries in declaration order: name -> {dirs, sources, headers, deps}."""
    with open(path) as f:
        return read_manifest_text(f.read())


def read_manifest_text(text):
    layers = collections.OrderedDict()
    current = None
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        kind, _, value = line.partition(" ")
        if kind == "layer":
            current = layers.setdefault(value, {"dirs": [], "sources": [], "headers": [], "deps": []})
        elif current is not None and kind in ("dir", "source", "header", "dep"):
            current[kind + "s"].append(value)
    return layers


def read_table(path):
    """The layer names of the architecture page's layer table, in order."""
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


def links(layers, order):
    """The links between the table's layers, without those a longer path
    already implies: the picture shows how the layers stack, not every
    link a library declares."""
    in_table = set(order)
    direct = {n: [d for d in layers[n]["deps"] if d in in_table and d != n] for n in order if n in layers}

    def reachable(start, skip_edge):
        seen, todo = set(), [d for d in direct.get(start, []) if d != skip_edge]
        while todo:
            n = todo.pop()
            if n not in seen:
                seen.add(n)
                todo.extend(direct.get(n, []))
        return seen

    edges = []
    for name in order:
        for dep in sorted(set(direct.get(name, [])), key=order.index):
            if dep not in reachable(name, dep):
                edges.append((name, dep))
    return edges


def dot_source(layers, order):
    """The picture of the layers as Graphviz source: one box per layer of
    the table, an arrow from a layer to each layer it builds on."""
    lines = ["// The engine's layers, each above the layers it builds on. Written by",
             "// tools/layering_check.py --dot from the build's layer manifest; do not edit.",
             "digraph layers {",
             '  graph [rankdir=TB, nodesep=0.25, ranksep=0.35, fontname="DejaVu Sans"];',
             '  node [shape=box, style="rounded,filled", fillcolor="#eef3fb", fontname="DejaVu Sans", fontsize=11];',
             '  edge [color="#5a6b80", arrowsize=0.6];']
    for name in order:
        if name in layers:
            lines.append('  "%s" [URL="layers/%s.md"];' % (name, name))
    for name, dep in links(layers, order):
        lines.append('  "%s" -> "%s";' % (name, dep))
    lines.append("}")
    return "\n".join(lines) + "\n"


SVG_STAMP = "<!-- drawn from layers.dot, sha256 %s -->"


def read_text(path):
    """A file's text, or None where there is no file."""
    if not os.path.isfile(path):
        return None
    with open(path) as f:
        return f.read()


def digest(text):
    return hashlib.sha256(text.encode()).hexdigest()


def check_docs(docs, layers, order):
    """The architecture page's companions: a page per layer, and a picture
    drawn from what the manifest gives."""
    faults = []
    pages = os.path.join(docs, "layers")
    have = set()
    if os.path.isdir(pages):
        have = {f[:-3] for f in os.listdir(pages) if f.endswith(".md")}
    for name in order:
        if name not in have:
            faults.append("docs/layers/%s.md: layer %s has no page" % (name, name))
    for name in sorted(have - set(order)):
        faults.append("docs/layers/%s.md: page of %s, which the layer table does not name" % (name, name))

    source = dot_source(layers, order)
    dot_path = os.path.join(docs, "layers.dot")
    committed = read_text(dot_path)
    if committed != source:
        faults.append("docs/layers.dot: differs from the layers the manifest gives "
                      "(rebuild it with the layers_update target)")
    svg_path = os.path.join(docs, "layers.svg")
    svg = read_text(svg_path) or ""
    if committed is not None and (SVG_STAMP % digest(committed)) not in svg:
        faults.append("docs/layers.svg: not drawn from docs/layers.dot "
                      "(rebuild it with the layers_update target)")
    return faults


def update_docs(docs, layers, order):
    """Rewrites docs/layers.dot and draws docs/layers.svg from it."""
    source = dot_source(layers, order)
    try:
        drawn = subprocess.run(["dot", "-Tsvg"], input=source, capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        print("layering: could not draw the picture with Graphviz's dot: %s" % e)
        return 1
    # The stamp goes after the XML declaration, which must stay first.
    head, sep, rest = drawn.partition("?>\n")
    if not sep:
        head, rest = "", drawn
    stamped = head + sep + SVG_STAMP % digest(source) + "\n" + rest
    with open(os.path.join(docs, "layers.dot"), "w") as f:
        f.write(source)
    with open(os.path.join(docs, "layers.svg"), "w") as f:
        f.write(stamped)
    print("layering: wrote docs/layers.dot and docs/layers.svg")
    return 0


def check(root, manifest, table):
    layers = read_manifest(manifest)
    order = read_table(table)
    faults = []

    product = [n for n, spec in layers.items() if not is_test_helper(spec)]
    where = os.path.relpath(table, root)
    for name in product:
        if name not in order:
            faults.append("%s: library %s has no row in the layer table" % (where, name))
    for name in order:
        if name not in layers:
            faults.append("%s: the layer table names %s, which the build does not declare" % (where, name))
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
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(here), metavar="DIR")
    parser.add_argument("--manifest", required=True, metavar="FILE")
    parser.add_argument("--docs", metavar="DIR", help="the folder of architecture.md, layers/ and the picture")
    # --dot returns before --update would rewrite anything: the two together
    # are refused rather than half done.
    picture = parser.add_mutually_exclusive_group()
    picture.add_argument("--dot", action="store_true", help="print the picture's Graphviz source")
    picture.add_argument("--update", action="store_true", help="rewrite docs/layers.dot and docs/layers.svg")
    args = parser.parse_args()
    docs = args.docs or os.path.join(args.root, "docs")
    table = os.path.join(docs, "architecture.md")
    if args.dot or args.update:
        layers, order = read_manifest(args.manifest), read_table(table)
        if args.dot:
            sys.stdout.write(dot_source(layers, order))
            return 0
        return update_docs(docs, layers, order)
    faults, checked, count = check(args.root, args.manifest, table)
    faults += check_docs(docs, read_manifest(args.manifest), read_table(table))
    for fault in faults:
        print(fault)
    if faults:
        print("layering: %d fault(s)" % len(faults))
        return 1
    print("layering: %d files, %d layers" % (checked, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
