#!/usr/bin/env python3
"""Holds the README and the pages under docs/ to what a reader needs of them.

Faults, each one line naming the file (and the line) and what is wrong:
  - a link or picture to a file of the tree that does not exist, or to an
    anchor (#heading) that no heading of the target page gives;
  - the README is over 150 lines, or one of its lines over 400 characters
    (the front page is read in a few minutes; the design lives in docs/);
  - a page under docs/ has no heading, or a paragraph (a block of lines, a
    list item or a table row) over 1,500 characters;
  - the README's picture is not the golden of the frame the client command
    ends on (the last "shot" of samples/world/events.txt), so the picture a
    newcomer sees is what the client draws;
  - a program or script of tools/ (the executables tools/CMakeLists.txt
    builds, the scripts that start with "#!") has no row in docs/tools.md,
    or its row lacks an option it takes (for C++ the option texts its
    sources compare arguments with, for a script those its --help prints),
    or a row names no such program;
  - a fuzz target of fuzz/targets/ has no row in docs/testing.md's table, or
    a row names none;
  - a layer page names a kite_* target no CMake file declares, or its
    Folders section assigns a path that does not exist, or a folder (or a
    folder inside it, but the exceptions in parentheses after it) none of
    whose code builds into the page's layer (with --manifest, the build's
    kite_layers.txt);
  - a binding table (.bind) is not named in docs/layers/kite_bindings.md.
Prints "docs: N pages, M links" when all hold.

Usage: docs_check.py --root DIR [--manifest FILE]
"""

import argparse
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import renew_world_goldens  # noqa: E402  (the names the world sample keeps)

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
README_LINES = 150
README_LINE_CHARS = 400
PARAGRAPH_CHARS = 1500


def pages(root):
    """The README and every Markdown page under docs/, as tree paths."""
    found = ["README.md"] if os.path.isfile(os.path.join(root, "README.md")) else []
    for base, dirs, files in os.walk(os.path.join(root, "docs")):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(".md"):
                found.append(os.path.relpath(os.path.join(base, name), root))
    return found


def prose_lines(text):
    """(number, line) of the lines outside fenced and indented code blocks."""
    fenced = False
    previous_blank = True
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        # An indented block after a blank line is code, unless it goes on a list item.
        if previous_blank and line.startswith("    ") and not line.lstrip().startswith(("-", "*", "|")):
            yield number, ""
            continue
        previous_blank = not line.strip()
        yield number, line


def anchor(heading):
    """The anchor a Markdown viewer gives a heading: lower case, punctuation
    dropped, spaces as hyphens."""
    text = re.sub(r"[`*_]", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, errors="replace") as f:
        return {anchor(m.group(2)) for _, line in prose_lines(f.read()) for m in [HEADING.match(line)] if m}


def paragraphs(text):
    """(first line number, text) of each paragraph: a block of lines, with a
    list item, a table row or a heading starting a block of its own."""
    block, start = [], 0
    for number, line in prose_lines(text):
        stripped = line.strip()
        starts_own = stripped.startswith(("- ", "* ", "|", "#")) or re.match(r"^\d+\. ", stripped)
        if not stripped or starts_own:
            if block:
                yield start, " ".join(block)
            block, start = [], number
            if not stripped:
                continue
        if not block:
            start = number
        block.append(stripped)
    if block:
        yield start, " ".join(block)


def check(root, manifest=None):
    faults = []
    link_count = 0
    listed = pages(root)
    for page in listed:
        with open(os.path.join(root, page), errors="replace") as f:
            text = f.read()
        here = os.path.dirname(page)
        for number, line in prose_lines(text):
            for m in LINK.finditer(line):
                target = m.group(1)
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                    continue  # a web address: nothing in the tree to resolve
                link_count += 1
                path, _, fragment = target.partition("#")
                full = os.path.normpath(os.path.join(root, here, path)) if path else os.path.join(root, page)
                if not os.path.exists(full):
                    faults.append("%s:%d: link to %s, which does not exist" % (page, number, target))
                elif fragment and full.endswith(".md") and fragment not in anchors(full):
                    faults.append("%s:%d: link to %s, whose page has no heading #%s"
                                  % (page, number, target, fragment))
        lines = text.splitlines()
        if page == "README.md":
            if len(lines) > README_LINES:
                faults.append("README.md: %d lines, more than %d" % (len(lines), README_LINES))
            for number, line in enumerate(lines, 1):
                if len(line) > README_LINE_CHARS:
                    faults.append("README.md:%d: a line of %d characters, more than %d"
                                  % (number, len(line), README_LINE_CHARS))
            continue
        if not any(HEADING.match(line) for _, line in prose_lines(text)):
            faults.append("%s: no heading" % page)
        for number, paragraph in paragraphs(text):
            if len(paragraph) > PARAGRAPH_CHARS:
                faults.append("%s:%d: a paragraph of %d characters, more than %d"
                              % (page, number, len(paragraph), PARAGRAPH_CHARS))

    faults += check_readme_picture(root)
    faults += check_tools(root)
    faults += check_fuzz_targets(root)
    faults += check_layer_pages(root, manifest)
    faults += check_bind_tables(root)
    return faults, len(listed), link_count


# --- What the pages say of the tree, read from the tree ----------------------

SKIP_DIRS = {".git", "build", "out", "node_modules"}
CMAKE_TARGET = re.compile(r"\b(add_library|add_executable|add_custom_target|kite_library|kite_test|"
                          r"kite_fuzz_target|kite_bench)\(\s*([\w.+-]+)")
OUTPUT_NAME = re.compile(r"set_target_properties\(\s*(\w+)\s+PROPERTIES\s+OUTPUT_NAME\s+([\w.+-]+)")
OPTION = re.compile(r"(?<![\w-])(--[a-z0-9][a-z0-9-]*)")
CXX_OPTION = re.compile(r"\"(--[a-z0-9][a-z0-9-]*)")
ARGPARSE_OPTION = re.compile(r"add_argument\(\s*\"(--[a-z0-9][a-z0-9-]*)\"")
TABLE_FIRST_CELL = re.compile(r"^\|\s*\[?`([^`]+)`")
BACKTICKED = re.compile(r"`([^`]+)`")
SCRIPT_SUFFIXES = (".py", ".sh")
TOOLS_PAGE = "docs/tools.md"
TESTING_PAGE = "docs/testing.md"
BINDINGS_PAGE = "docs/layers/kite_bindings.md"
BIND_TABLES = "scripting/lua/kite_support/tables"
WORLD_EVENTS = "samples/world/events.txt"
WORLD_GOLDEN = "tests/golden/WorldSample.%s.png"
def read(root, rel):
    with open(os.path.join(root, rel), errors="replace") as f:
        return f.read()


def cmake_calls(text, command):
    """(first word, the other words) of each call of command in a CMake text."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b%s\(([^)]*)\)" % re.escape(command), text):
        words = m.group(1).split()
        if words:
            yield words[0], words[1:]


def tool_programs(root):
    """Every program and script of tools/: its name as run -> the files of
    tools/ it is made of (its sources, or the script itself)."""
    programs = {}
    cmake = os.path.join(root, "tools", "CMakeLists.txt")
    if os.path.isfile(cmake):
        text = read(root, "tools/CMakeLists.txt")
        libraries = {name: words for name, words in cmake_calls(text, "add_library")}
        sources = {}
        for name, words in cmake_calls(text, "add_executable"):
            sources[name] = list(words)
        for name, words in cmake_calls(text, "target_sources"):
            if name in sources:
                sources[name] += words
        for name, words in cmake_calls(text, "target_link_libraries"):
            if name in sources:
                for lib in words:
                    sources[name] += libraries.get(lib, [])
        renamed = dict(OUTPUT_NAME.findall(re.sub(r"#[^\n]*", "", text)))
        for name, words in sources.items():
            files = sorted({w for w in words if w.endswith((".cpp", ".h")) and "$" not in w
                            and os.path.isfile(os.path.join(root, "tools", w))})
            programs[renamed.get(name, name)] = ["tools/" + w for w in files]
    tools = os.path.join(root, "tools")
    if os.path.isdir(tools):
        for base, dirs, files in os.walk(tools):
            dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and d != "__pycache__")
            for name in sorted(files):
                path = os.path.join(base, name)
                rel = os.path.relpath(path, tools)
                if "/" in rel and not name.endswith(".py"):
                    continue  # the writers' own code beside a program
                if not (name.endswith(SCRIPT_SUFFIXES) or (os.access(path, os.X_OK) and "." not in name)):
                    continue
                with open(path, "rb") as f:
                    if f.read(2) == b"#!":  # a program; a module without one is imported
                        programs[rel] = ["tools/" + rel]
    return programs


def program_options(root, files):
    """The options a program takes: for C++ the option texts its sources
    compare arguments with; for a script what its --help prints (its
    argparse options and its opening docstring or comment)."""
    options = set()
    for rel in files:
        text = read(root, rel)
        if rel.endswith((".cpp", ".h")):
            options.update(CXX_OPTION.findall(text))
            continue
        options.update(ARGPARSE_OPTION.findall(text))
        doc = re.match(r'(?:#![^\n]*\n)?\s*"""(.*?)"""', text, re.S)
        if doc:
            options.update(OPTION.findall(doc.group(1)))
        elif rel.endswith(".sh"):
            header = re.match(r"(?:#[^\n]*\n)+", text)
            if header:
                options.update(OPTION.findall(header.group(0)))
    options.discard("--help")
    return options


def table_rows(text):
    """(line number, first cell, row text) of each table row of a page whose
    first cell is a name in backticks."""
    for number, line in prose_lines(text):
        m = TABLE_FIRST_CELL.match(line)
        if m:
            yield number, m.group(1), line


def check_tools(root):
    programs = tool_programs(root)
    if not programs:
        return []
    if not os.path.isfile(os.path.join(root, TOOLS_PAGE)):
        return ["%s: missing, while tools/ has %d programs" % (TOOLS_PAGE, len(programs))]
    faults = []
    rows = {}
    for number, name, line in table_rows(read(root, TOOLS_PAGE)):
        rows[name] = (number, line)
        if name not in programs:
            faults.append("%s:%d: a row for %s, which is no program of tools/" % (TOOLS_PAGE, number, name))
    for name in sorted(programs):
        if name not in rows:
            faults.append("%s: no row for %s" % (TOOLS_PAGE, name))
            continue
        number, line = rows[name]
        said = set(OPTION.findall(line))
        for option in sorted(program_options(root, programs[name]) - said):
            faults.append("%s:%d: the row of %s lacks its option %s" % (TOOLS_PAGE, number, name, option))
    return faults


def check_fuzz_targets(root):
    folder = os.path.join(root, "fuzz", "targets")
    if not os.path.isdir(folder):
        return []
    targets = {os.path.splitext(n)[0] for n in os.listdir(folder) if re.match(r"^fuzz_\w+\.cpp$", n)}
    rows = {}
    if os.path.isfile(os.path.join(root, TESTING_PAGE)):
        rows = {name: number for number, name, _ in table_rows(read(root, TESTING_PAGE))
                if name.startswith("fuzz_")}
    faults = ["%s: the fuzz table has no row for %s" % (TESTING_PAGE, t) for t in sorted(targets - set(rows))]
    faults += ["%s:%d: a fuzz row for %s, which fuzz/targets/ does not hold" % (TESTING_PAGE, rows[t], t)
               for t in sorted(set(rows) - targets)]
    return faults


def cmake_targets(root):
    """Every target name the tree's CMake files declare."""
    names = set()
    for base, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS)
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                text = re.sub(r"#[^\n]*", "", read(root, os.path.relpath(os.path.join(base, name), root)))
                for kind, target in CMAKE_TARGET.findall(text):
                    names.add("fuzz_" + target if kind == "kite_fuzz_target" else target)
                names.update(n for _, n in OUTPUT_NAME.findall(text))
    return names


def section(text, title):
    """The lines of a page's '## title' section."""
    out, inside = [], False
    for number, line in prose_lines(text):
        m = HEADING.match(line)
        if m:
            inside = m.group(2).strip() == title
            continue
        if inside:
            out.append((number, line))
    return out


def folder_tokens(lines):
    """(line, path, exceptions) of each folder or file a Folders section
    assigns; the paths in the parentheses after one are its exceptions
    (relative to it, or whole), and '.../x' goes on the path before."""
    previous = None
    found = []
    for number, line in lines:
        depth = 0
        for piece in re.split(r"(`[^`]*`|[()])", line):
            if piece == "(":
                depth += 1
            elif piece == ")":
                depth = max(0, depth - 1)
            elif piece.startswith("`") and "/" in piece:
                path = piece.strip("`")
                if depth and found:
                    base = found[-1][1]
                    found[-1][2].add(path.rstrip("/") if path.startswith(base) else
                                     os.path.join(base, path).rstrip("/"))
                    continue
                if depth:
                    continue
                if path.startswith(".../") and previous:
                    path = os.path.join(os.path.dirname(previous.rstrip("/")), path[4:])
                previous = path
                found.append((number, path, set()))
    return found


def folder_faults(root, owners, layer, path, exceptions):
    """What a page's claim that path builds into layer gets wrong: the path,
    and each folder inside it that is not an exception, must hold a file of
    the layer."""
    import layering_check
    full = os.path.join(root, path)
    matched = sorted(glob.glob(full)) if "*" in path else ([full] if os.path.exists(full) else [])
    if not matched:
        return ["assigns %s, which does not exist" % path]
    groups = []
    for item in matched:
        rel = os.path.relpath(item, root)
        if os.path.isfile(item):
            groups.append((path, [rel]))
            continue
        groups.append((path, list(layering_check.code_files(root, rel))))
        for sub in sorted(os.listdir(item)):
            inner = os.path.join(rel, sub)
            if os.path.isdir(os.path.join(root, inner)) and inner not in exceptions:
                groups.append((inner + "/", list(layering_check.code_files(root, inner))))
    faults = []
    for claimed, files in groups:
        files = [f for f in files if not any(f.startswith(e + "/") or f.startswith(e + ".") or f == e
                                             for e in exceptions)]
        if files and not any(owners.owner(f) == layer for f in files):
            built = sorted({owners.owner(f) or "no library" for f in files})
            faults.append("assigns %s to %s, but it builds into %s" % (claimed, layer, ", ".join(built)))
    return faults


def check_layer_pages(root, manifest):
    folder = os.path.join(root, "docs", "layers")
    if not os.path.isdir(folder):
        return []
    import layering_check  # beside this file
    layers = layering_check.read_manifest(manifest) if manifest else {}
    known = cmake_targets(root) | set(layers)
    owners = layering_check.Owners(root, layers) if layers else None
    faults = []
    for page in sorted(os.listdir(folder)):
        if not page.endswith(".md"):
            continue
        rel = "docs/layers/" + page
        layer = page[:-3]
        text = read(root, rel)
        for number, line in prose_lines(text):
            for token in BACKTICKED.findall(line):
                if re.match(r"^kite_\w+$", token) and token not in known:
                    faults.append("%s:%d: names %s, which no CMake file builds" % (rel, number, token))
        if owners is None:
            continue
        for number, path, exceptions in folder_tokens(section(text, "Folders")):
            faults += ["%s:%d: %s" % (rel, number, f) for f in folder_faults(root, owners, layer, path, exceptions)]
    return faults


def check_bind_tables(root):
    folder = os.path.join(root, BIND_TABLES)
    if not os.path.isdir(folder):
        return []
    tables = []
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(".bind"):
                tables.append(os.path.relpath(os.path.join(base, name), folder)[:-len(".bind")])
    named = set()
    if os.path.isfile(os.path.join(root, BINDINGS_PAGE)):
        # `tables/a/b`, or `tables/a/b` followed in its paragraph by `c`, `d` (a/c, a/d).
        for _, paragraph in paragraphs(read(root, BINDINGS_PAGE)):
            area = None
            for token in BACKTICKED.findall(paragraph):
                token = token[:-len(".bind")] if token.endswith(".bind") else token
                if token.startswith("tables/"):
                    named.add(token[len("tables/"):])
                    area = os.path.dirname(token[len("tables/"):])
                elif area and re.match(r"^\w+$", token):
                    named.add(area + "/" + token)
    return ["%s: names no table %s/%s.bind" % (BINDINGS_PAGE, BIND_TABLES, t) for t in tables if t not in named]


def check_readme_picture(root):
    """The README shows the frame the client command ends on: the golden of
    the world sample's last kept frame."""
    if not os.path.isfile(os.path.join(root, WORLD_EVENTS)):
        return []
    shots = renew_world_goldens.kept_frames(root)
    if not shots:
        return ["%s: keeps no frame, so the README has no picture to show" % WORLD_EVENTS]
    want = WORLD_GOLDEN % shots[-1]
    readme = read(root, "README.md") if os.path.isfile(os.path.join(root, "README.md")) else ""
    pictures = [m.group(1) for _, line in prose_lines(readme) for m in LINK.finditer(line) if m.group(0).startswith("!")]
    if want not in pictures:
        return ["README.md: its picture is not %s, the golden of the frame the client command ends on (%s's "
                "last shot)" % (want, WORLD_EVENTS)]
    return []


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--manifest", help="the build's layer manifest (kite_layers.txt), for the layer pages' folders")
    args = parser.parse_args()
    faults, count, links = check(args.root, args.manifest)
    for fault in faults:
        print(fault)
    if faults:
        print("docs: %d fault(s)" % len(faults))
        return 1
    print("docs: %d pages, %d links" % (count, links))
    return 0


if __name__ == "__main__":
    sys.exit(main())
