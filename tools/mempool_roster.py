#!/usr/bin/env python3
"""Holds the tree to the pool roster (tools/mempool_roster.tsv).

Scans the product sources (every top-level folder but tests, bench, tools,
cmake and build folders) for class pools, KITE_MEM_POOL_DEFINE(Class, N) and
KITE_MEM_POOL_DEFINE_LOCKED(Class, N), and for definitions of classes and
structs (also `typedef struct {...} Name;`) at namespace level. It fails when

  - a pool has no roster row, or is defined twice;
  - a pool's objects per chunk, its lock or its home differs from its row;
  - a class or struct of a roster row (same namespace, same name) is defined
    without its pool.

A definition marked as a stand-in (a comment holding "mempool-roster:
stand-in" on its line or the line above) is skipped; so is everything below
tests/. Prints every fault as file:line: text, then
"pool roster: N/T applied" with N the rows whose pool exists.

Usage: mempool_roster.py [--root DIR] [--roster FILE]
"""

import argparse
import os
import re
import sys

MARKER = "mempool-roster: stand-in"
SKIPPED_TOP = {"tests", "bench", "tools", "cmake", "docs"}
SOURCE_EXTS = {".h", ".hh", ".hpp", ".inl", ".c", ".cc", ".cpp", ".cxx", ".mm"}
COLUMNS = ["namespace", "class", "per_chunk", "locked", "home"]

POOL_RE = re.compile(
    r"\bKITE_MEM_POOL_DEFINE(_LOCKED)?\s*\(\s*([A-Za-z_]\w*)\s*,\s*([^,()]*?)\s*\)")
CLASS_RE = re.compile(
    r"\b(?:class|struct)\s+"
    r"(?:(?:alignas\s*\([^()]*\)|__attribute__\s*\(\([^()]*\)\)|[A-Z][A-Z0-9_]*)\s+)*"
    r"([A-Za-z_]\w*)\s*(?:final\s*)?(?::(?!:)[^;{}()]*)?\{")
TYPEDEF_RE = re.compile(r"\btypedef\s+(?:struct|class)\s*(?:[A-Za-z_]\w*\s*)?\{")
NAMESPACE_RE = re.compile(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*\{|\bnamespace\s*\{")
ENUM_BEFORE_RE = re.compile(r"\benum\s*$")


class Row:
    def __init__(self, namespace, name, per_chunk, locked, home, line):
        self.namespace = namespace
        self.name = name
        self.per_chunk = per_chunk
        self.locked = locked
        self.home = home
        self.line = line


def load_roster(path):
    """Returns (rows by (namespace, class), faults)."""
    rows, faults = {}, []
    header_seen = False
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            where = "%s:%d" % (path, number)
            if not header_seen:
                header_seen = True
                if cells != COLUMNS:
                    faults.append("%s: header must be %s" % (where, "\\t".join(COLUMNS)))
                continue
            if len(cells) != len(COLUMNS):
                faults.append("%s: %d columns, expected %d" % (where, len(cells), len(COLUMNS)))
                continue
            namespace, name, per_chunk, locked, home = cells
            if not per_chunk.isdigit() or not 1 <= int(per_chunk) <= 65536:
                faults.append("%s: objects per chunk %r is not 1 to 65536" % (where, per_chunk))
                continue
            if locked not in ("yes", "no"):
                faults.append("%s: locked must be yes or no, not %r" % (where, locked))
                continue
            key = (namespace, name)
            if key in rows:
                faults.append("%s: %s listed twice" % (where, qualified(key)))
                continue
            rows[key] = Row(namespace, name, int(per_chunk), locked == "yes", home.strip("/"), number)
    return rows, faults


def qualified(key):
    namespace, name = key
    return name if namespace == "::" else namespace + "::" + name


def clean(text):
    """Blanks comments, string and character literals and preprocessor lines
    (newlines kept, so offsets and line numbers stay), and returns the set of
    line numbers whose comments hold the stand-in marker."""
    out = list(text)
    marked = set()
    i, n = 0, len(text)
    line = 1
    at_line_start = True

    def blank(start, end):
        for k in range(start, end):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            at_line_start = True
            i += 1
            continue
        if at_line_start and c == "#":
            # A directive with its continuation lines; macro bodies are not code.
            j = i
            while j < n and (text[j] != "\n" or text[j - 1] == "\\"):
                j += 1
            line += text.count("\n", i, j)
            blank(i, j)
            i = j
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            if MARKER in text[i:j]:
                marked.add(line)
            blank(i, j)
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            if MARKER in text[i:j]:
                marked.add(line + text.count("\n", i, j))
            line += text.count("\n", i, j)
            blank(i, j)
            i = j
            continue
        raw = re.match(r'R"([^()\\\s]{0,16})\(', text[i:i + 20])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', i)
            j = n if end < 0 else end + len(raw.group(1)) + 2
            line += text.count("\n", i, j)
            blank(i + 1, j)
            i = j
            continue
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isdigit())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            blank(i + 1, j - 1)
            i = j
            continue
        i += 1
    return "".join(out), marked


def matching_brace(text, open_at):
    depth = 0
    for k in range(open_at, len(text)):
        if text[k] == "{":
            depth += 1
        elif text[k] == "}":
            depth -= 1
            if depth == 0:
                return k
    return len(text)


def scan_file(path, rel):
    """Returns (pools, classes): lists of (namespace, name, line, extra)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code, marked = clean(text)

    events = []  # (offset, order, kind, payload)
    for m in NAMESPACE_RE.finditer(code):
        events.append((m.end() - 1, 0, "namespace", m.group(1) or "(anonymous)"))
    for m in re.finditer(r"[{}]", code):
        events.append((m.start(), 1, m.group(0), None))
    for m in POOL_RE.finditer(code):
        events.append((m.start(), -1, "pool", (m.group(2), m.group(3), bool(m.group(1)))))
    for m in CLASS_RE.finditer(code):
        if not ENUM_BEFORE_RE.search(code[max(0, m.start() - 16):m.start()]):
            events.append((m.start(), -1, "class", m.group(1)))
    for m in TYPEDEF_RE.finditer(code):
        close = matching_brace(code, m.end() - 1)
        name = re.match(r"\s*([A-Za-z_]\w*)", code[close + 1:])
        if name:
            events.append((m.start(), -1, "class", name.group(1)))
    events.sort(key=lambda e: (e[0], e[1]))

    pools, classes = [], []
    stack = []  # namespace name, or None for any other brace
    pending_namespace = None
    for offset, _, kind, payload in events:
        if kind == "namespace":
            pending_namespace = (offset, payload)
            continue
        if kind == "{":
            if pending_namespace and pending_namespace[0] == offset:
                stack.append(pending_namespace[1])
            else:
                stack.append(None)
            continue
        if kind == "}":
            if stack:
                stack.pop()
            continue
        if None in stack:
            continue  # inside a class or function: not a namespace-level name
        namespace = "::".join(stack) if stack else "::"
        line = code.count("\n", 0, offset) + 1
        if line in marked or line - 1 in marked:
            continue
        if kind == "pool":
            name, count, locked = payload
            pools.append((namespace, name, line, (count, locked)))
        else:
            classes.append((namespace, payload, line, None))
    return pools, classes


def product_files(root):
    for top in sorted(os.listdir(root)):
        full = os.path.join(root, top)
        if not os.path.isdir(full) or top.startswith(".") or top.startswith("build"):
            continue
        if top in SKIPPED_TOP:
            continue
        for folder, dirs, files in os.walk(full):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if os.path.splitext(name)[1] in SOURCE_EXTS:
                    path = os.path.join(folder, name)
                    yield path, os.path.relpath(path, root).replace(os.sep, "/")


def in_home(rel, home):
    stem = os.path.splitext(rel)[0]
    return stem == home or rel.startswith(home + "/")


def check(root, roster_path):
    """Returns (faults, applied, total)."""
    rows, faults = load_roster(roster_path)
    defined = {}  # key -> first place the class is defined
    pooled = {}   # key -> place of its pool
    for path, rel in product_files(root):
        pools, classes = scan_file(path, rel)
        for namespace, name, line, _ in classes:
            defined.setdefault((namespace, name), "%s:%d" % (rel, line))
        for namespace, name, line, (count, locked) in pools:
            key = (namespace, name)
            where = "%s:%d" % (rel, line)
            if key in pooled:
                faults.append("%s: second pool for %s (first at %s)" % (where, qualified(key), pooled[key]))
                continue
            pooled[key] = where
            row = rows.get(key)
            if row is None:
                faults.append("%s: pool of %s has no roster row" % (where, qualified(key)))
                continue
            if not count.isdigit() or int(count) != row.per_chunk:
                faults.append("%s: pool of %s has %s objects per chunk, roster says %d"
                              % (where, qualified(key), count, row.per_chunk))
            if locked != row.locked:
                faults.append("%s: pool of %s is %s, roster says %s"
                              % (where, qualified(key), "locked" if locked else "not locked",
                                 "locked" if row.locked else "not locked"))
            if not in_home(rel, row.home):
                faults.append("%s: pool of %s belongs in %s" % (where, qualified(key), row.home))
    for key in sorted(defined):
        if key in rows and key not in pooled:
            faults.append("%s: %s is on the pool roster but has no pool" % (defined[key], qualified(key)))
    applied = sum(1 for key in rows if key in pooled)
    return faults, applied, len(rows)


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(here), metavar="DIR")
    parser.add_argument("--roster", default=os.path.join(here, "mempool_roster.tsv"), metavar="FILE")
    args = parser.parse_args(argv)
    # A tree that is not there applies none of the roster: a fault, not "0/N".
    if not os.path.isdir(args.root):
        print("mempool_roster: no folder %s" % args.root, file=sys.stderr)
        return 1
    faults, applied, total = check(args.root, args.roster)
    for fault in faults:
        print(fault)
    print("pool roster: %d/%d applied" % (applied, total))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
