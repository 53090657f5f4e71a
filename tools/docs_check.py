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
    kite_layers.txt); with the manifest too: a path assigned whole (no
    words of the page narrow it, as "host files" does) that holds a file
    of another layer but its exceptions, a layer the parentheses name that
    has no file there, a file of the layer that no path of its page names;
  - a binding table (.bind) is not named in docs/layers/kite_bindings.md;
  - a command a page gives (a code block's line, a backticked span) that
    runs the client, a program of tools/ or a build: a program no CMake
    file builds, a path into a build folder the program is not built in,
    an option the program does not take (the option texts of its sources,
    or what a script's --help prints, the client's too for a runner that
    passes the rest on), the options before the argument its usage puts
    first (tools/run_sample BUILD_DIR ...), a target no CMake file
    declares.
With --build (a build tree: its C++ programs in tools/, the client in
linux/), every program docs/tools.md has a row for is run, a few at a time,
each run in an empty folder of its own with nothing on stdin and a time-out,
and must keep the page's rule:
  - with --help: exit 0, its usage on stdout, nothing on stderr;
  - with an option it does not know (BAD_OPTION below): exit 2, its usage
    on stderr, nothing on stdout;
  - in both, nothing written in the folder it runs in.
  Each run that does otherwise is one fault naming the program, its row and
  what it did; so is a program the build lacks, a script of tools/ that is
  not executable (unless its row runs it as "python3 tools/NAME"), and a
  run still going at the time-out (it is killed, with what it started).
Prints "docs: N pages, M links" when all hold.

Usage: docs_check.py --root DIR [--manifest FILE] [--build DIR]
"""

import argparse
import concurrent.futures
import fnmatch
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile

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


def check(root, manifest=None, build=None, timeout=None):
    """(faults, pages, links) of the tree at root; with build, the programs
    the tools page lists are run too, each run stopped after timeout
    seconds (RUN_TIMEOUT by default)."""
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
    faults += check_command_lines(root, listed)
    if build:
        faults += check_tool_runs(root, build, RUN_TIMEOUT if timeout is None else timeout)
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


class Claim:
    """One folder or file a Folders section assigns to its page's layer."""

    def __init__(self, number, path):
        self.number = number
        self.path = path
        self.exceptions = set()  # paths inside it that are not the layer's
        self.layers = set()      # layers the parentheses after it name
        self.bare = True         # no words after it narrow it ("host files")


CONNECTORS = {"and", "or", "its", "the", "whole"}


def folder_tokens(lines):
    """The claims of a Folders section, in order. The paths in the
    parentheses after a path are its exceptions (relative to it, or whole)
    and the layers named there the ones they build into; '.../x' goes on
    the path before. A path followed by words of its own before the next
    path ("`kite/platform/linux/` host files") is a partial claim."""
    previous = None
    found = []
    for number, line in lines:
        depth = 0
        excluding = False  # a "but", "without" or "not" came in these parentheses
        for piece in re.split(r"(`[^`]*`|[()])", line):
            if piece == "(":
                depth += 1
                excluding = False
            elif piece == ")":
                depth = max(0, depth - 1)
            elif piece.startswith("`") and "/" in piece:
                path = piece.strip("`")
                if depth and found:
                    base = found[-1].path.rstrip("/")
                    found[-1].exceptions.add(path.rstrip("/") if path.startswith(base + "/") else
                                             os.path.join(base, path).rstrip("/"))
                    continue
                if depth:
                    continue
                if path.startswith(".../") and previous:
                    path = os.path.join(os.path.dirname(previous.rstrip("/")), path[4:])
                previous = path
                found.append(Claim(number, path))
            elif piece.startswith("`"):
                token = piece.strip("`")
                if depth and found and re.match(r"^kite_\w+$", token):
                    found[-1].layers.add(token)
                elif depth and excluding and found and re.match(r"^[\w.*-]+$", token) and re.search(r"[.*]", token):
                    # A file or a pattern of files inside the path before.
                    found[-1].exceptions.add(os.path.join(found[-1].path.rstrip("/"), token))
            elif depth:
                if re.search(r"\b(but|without|not|except)\b", piece):
                    excluding = True
            elif found and found[-1].number == number:
                words = re.findall(r"[A-Za-z]\w*", piece)
                if any(w.lower() not in CONNECTORS for w in words):
                    found[-1].bare = False
    return found


def excepted(path, exceptions):
    return any(path == e or path.startswith(e + "/") or path.startswith(e + ".") or fnmatch.fnmatch(path, e)
               for e in exceptions)


def claim_files(root, claim):
    """The code files a claim names (a file, a glob or a folder's whole
    tree), None when its path does not exist."""
    import layering_check
    full = os.path.join(root, claim.path)
    matched = sorted(glob.glob(full)) if "*" in claim.path else ([full] if os.path.exists(full) else [])
    if not matched:
        return None
    files = []
    for item in matched:
        rel = os.path.relpath(item, root)
        files += [rel] if os.path.isfile(item) else list(layering_check.code_files(root, rel))
    return files


def folder_faults(root, owners, layer, claim):
    """What a page's claim that a path builds into its layer gets wrong: the
    path, and each folder inside it that is not an exception, must hold a
    file of the layer; a bare claim must hold no file of another layer but
    its exceptions; a layer its parentheses name must own a file in it."""
    import layering_check
    path, exceptions = claim.path, claim.exceptions
    files = claim_files(root, claim)
    if files is None:
        return ["assigns %s, which does not exist" % path]
    groups = [(path, files)]
    for item in (sorted(glob.glob(os.path.join(root, path))) if "*" in path else [os.path.join(root, path)]):
        if not os.path.isdir(item):
            continue
        rel = os.path.relpath(item, root)
        for sub in sorted(os.listdir(item)):
            inner = os.path.join(rel, sub)
            if os.path.isdir(os.path.join(root, inner)) and inner not in exceptions:
                groups.append((inner + "/", list(layering_check.code_files(root, inner))))
    faults = []
    for claimed, inside in groups:
        inside = [f for f in inside if not excepted(f, exceptions)]
        if inside and not any(owners.owner(f) == layer for f in inside):
            built = sorted({owners.owner(f) or "no library" for f in inside})
            faults.append("assigns %s to %s, but it builds into %s" % (claimed, layer, ", ".join(built)))
    if claim.bare and not faults:
        others = {}
        for f in files:
            owner = owners.owner(f)
            if owner and owner != layer and not excepted(f, exceptions):
                others.setdefault(owner, []).append(f)
        for owner in sorted(others):
            shown = others[owner]
            faults.append("assigns %s to %s, but %s%s build%s into %s" % (
                path, layer, shown[0], " and %d more" % (len(shown) - 1) if len(shown) > 1 else "",
                "s" if len(shown) == 1 else "", owner))
    for named in sorted(claim.layers):
        if named != layer and not any(owners.owner(f) == named for f in files):
            faults.append("says %s holds files of %s, but none there builds into it" % (path, named))
    return faults


def covers(claim, path):
    """Whether a claim names the file `path`, but as an exception."""
    base = claim.path.rstrip("/")
    named = fnmatch.fnmatch(path, base) if "*" in base else path == base or path.startswith(base + "/")
    return named and not excepted(path, claim.exceptions)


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
        claims = folder_tokens(section(text, "Folders"))
        for claim in claims:
            faults += ["%s:%d: %s" % (rel, claim.number, f) for f in folder_faults(root, owners, layer, claim)]
        if layer in layers:
            missed = [f for f in sorted(set(owners.files({layer: layers[layer]})))
                      if owners.owner(f) == layer and os.path.exists(os.path.join(root, f))
                      and not any(covers(c, f) for c in claims)]
            if missed:
                faults.append("%s: %s builds %s%s, which its Folders section does not name" % (
                    rel, layer, missed[0], " and %d more" % (len(missed) - 1) if len(missed) > 1 else ""))
    return faults


# --- Command lines the pages give, against the programs -------------------

# The client's options live in its command line's source.
KITE_SOURCES = ["linux/main.cpp", "linux/HostOptions.cpp"]
# A prefix naming a build tree in a program's path: build/run/, <build>/, ...
BUILD_PREFIX = re.compile(r"^(?:\./)?(?:build/[^/\s]+|<build>|BUILD_DIR|<BUILD_DIR>)/(?:(.+)/)?([^/]+)$")
PLACEHOLDER = re.compile(r"^[A-Z][A-Z0-9_]*(?:\.\.\.)?$")
FORWARDS_TO_KITE = re.compile(r"kite options|host options", re.I)


def code_lines_and_spans(text):
    """(line number, text) of each command a page may give: a line of a
    code block (a line ending in a backslash joined to the next), or a
    backticked span of its prose."""
    fenced = False
    previous_blank = True
    pending, start = "", 0
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        code = fenced or (previous_blank and line.startswith("    ") and
                          not line.lstrip().startswith(("-", "*", "|")))
        if code:
            if not pending:
                start = number
            if line.rstrip().endswith("\\"):
                pending += line.rstrip()[:-1] + " "
                continue
            yield start, pending + line
            pending = ""
            continue
        previous_blank = not line.strip()
    # A span may run over a line break inside its paragraph.
    for number, paragraph in paragraphs(text):
        for m in BACKTICKED.finditer(paragraph):
            yield number, m.group(1)


def simple_commands(text):
    """The simple commands of a command text: split at &&, ||, ; and | out
    of brackets (a table cell's escaped \\| stays an alternative), with a
    subshell's parentheses and leading variable settings taken off."""
    text = re.sub(r"\$\([^()]*\)", "VALUE", text.replace("\\|", "\x00"))
    parts, depth, current, i = [], 0, "", 0
    while i < len(text):
        c = text[i]
        if c == "[":
            depth += 1
        elif c == "]":
            depth = max(0, depth - 1)
        if depth == 0 and (text.startswith("&&", i) or text.startswith("||", i)):
            parts.append(current)
            current, i = "", i + 2
            continue
        if depth == 0 and c in ";|":
            parts.append(current)
            current, i = "", i + 1
            continue
        current += c
        i += 1
    parts.append(current)
    for part in parts:
        words = part.replace("\x00", "|").strip().strip("()").split()
        while words and (re.match(r"^[A-Za-z_]\w*=", words[0]) or words[0] in ("exec", "env")):
            words = words[1:]
        if words:
            yield words


def executable_folders(root):
    """Every executable target (and its output name) -> the folder of the
    CMake file that declares it, where the build puts it."""
    folders = {}
    for base, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS)
        if "CMakeLists.txt" not in files:
            continue
        rel = os.path.relpath(base, root)
        text = re.sub(r"#[^\n]*", "", read(root, os.path.join(rel, "CMakeLists.txt")))
        renamed = dict(OUTPUT_NAME.findall(text))
        for kind, target in CMAKE_TARGET.findall(text):
            if kind in ("add_executable", "kite_test", "kite_bench"):
                folders[renamed.get(target, target)] = "" if rel == "." else rel
            elif kind == "kite_fuzz_target":
                folders["fuzz_" + target] = "" if rel == "." else rel
        for name in globbed_programs(root, rel, text):
            folders[name] = rel
    return folders


def globbed_programs(root, rel, text):
    """The programs a CMake file makes one per source of a glob (the
    benchmarks: a bench_*.cpp each)."""
    if not re.search(r"\b(?:kite_bench|add_executable)\(\s*\$\{", text):
        return []
    names = []
    for pattern in re.findall(r"file\(GLOB\s+\w+\s+(?:CONFIGURE_DEPENDS\s+)?\$\{CMAKE_CURRENT_SOURCE_DIR\}/"
                              r"([\w*]+\.cpp)\s*\)", text):
        names += [os.path.splitext(os.path.basename(f))[0]
                  for f in sorted(glob.glob(os.path.join(root, rel, pattern)))]
    return names


def synopses(root, files, name):
    """What the program's usage gives after its name, a line each: the
    "usage: NAME ..." texts of its sources, the "  NAME ..." lines of a
    script's opening docstring."""
    found = []
    for rel in files:
        text = read(root, rel)
        if not rel.endswith((".cpp", ".h")):
            doc = re.match(r'(?:#![^\n]*\n)?\s*"""(.*?)"""', text, re.S)
            if doc:
                found += re.findall(r"^\s+(?:tools/)?%s ([^\n]*)$" % re.escape(name), doc.group(1), re.M)
        found += re.findall(r"usage: (?:tools/)?%s ([^\n\"]*)" % re.escape(name), text)
    return found


class Programs:
    """What the tree builds and holds that a command may run."""

    def __init__(self, root):
        self.root = root
        self.tools = tool_programs(root)
        self.folders = executable_folders(root)
        self.targets = cmake_targets(root) | set(self.folders) | {"all", "clean", "install", "test"}
        self.kite_options = program_options(root, [f for f in KITE_SOURCES if os.path.isfile(os.path.join(root, f))])
        self.cache = {}

    def tool_key(self, word):
        """The name in tools/ a command's first word runs, or None."""
        path = re.sub(r"^(?:\./)?tools/", "", word)
        if path in self.tools:
            return path
        m = BUILD_PREFIX.match(word)
        if m and m.group(2) in self.tools and (m.group(1) or "") == "tools":
            return m.group(2)
        return None

    def options(self, key):
        """(options, synopses) of a program of tools/ or of the client."""
        if key not in self.cache:
            if key == "kite":
                files, name = KITE_SOURCES, "kite"
            else:
                files, name = self.tools[key], os.path.basename(key)
            files = [f for f in files if os.path.isfile(os.path.join(self.root, f))]
            options = program_options(self.root, files) | {"--help"}
            if key != "kite" and any(FORWARDS_TO_KITE.search(read(self.root, f)) for f in files):
                options |= self.kite_options
            self.cache[key] = (options, synopses(self.root, files, name))
        return self.cache[key]


def command_faults(programs, words):
    """What a command a page gives gets wrong of the tree."""
    first = words[0]
    faults = []
    if first == "ninja" or (first == "cmake" and "--build" in words):
        targets, after = [], False
        args = words[1:]
        i = 0
        while i < len(args):
            w = args[i]
            if first == "ninja":
                if w in ("-C", "-j", "-f", "-t", "-l", "-k"):
                    if w == "-t":
                        return []  # a ninja tool, not a build
                    i += 2
                    continue
                if not w.startswith("-"):
                    targets.append(w)
            else:
                if w in ("--target", "-t"):
                    after = True
                elif w.startswith("-"):
                    after = False
                    if w in ("-j", "--parallel", "--build", "--config"):
                        i += 1
                elif after:
                    targets.append(w)
            i += 1
        for target in targets:
            if re.match(r"^[\w.+-]+$", target) and target not in programs.targets:
                faults.append("builds %s, which no CMake file declares" % target)
        return faults
    name = os.path.basename(first)
    if name in ("run-tests.sh",) or "<" in name or "$" in first:
        return []
    key = "kite" if name == "kite" else programs.tool_key(first)
    if key is None and name == "run-client.sh":
        key = "run-client.sh"
    m = BUILD_PREFIX.match(first)
    built = m and m.group(1) is not None
    if key is None and re.match(r"^kite[_-][\w-]+$", name):
        # A program by name with arguments, or by its path in a build tree
        # (a name alone may be a library or a CMake function).
        if built and name not in programs.folders:
            faults.append("runs %s, which no CMake file builds" % first)
        elif "/" not in first and len(words) > 1 and name not in programs.targets:
            faults.append("runs %s, which no CMake file builds" % name)
    if built and name in programs.folders and m.group(1) != programs.folders[name]:
        faults.append("runs %s, but the build puts %s in <build>/%s/" % (first, name, programs.folders[name]))
    if key is None:
        return faults
    if key == "run-client.sh":
        options, usage = programs.kite_options | {"--help"}, []
    else:
        options, usage = programs.options(key)
    for word in words[1:]:
        # A usage's optional parts come in brackets and alternatives.
        m = re.match(r"^(--[a-z0-9][a-z0-9-]*)(?:=|$)", word.lstrip("[(|").rstrip("])|."))
        if m and m.group(1) not in options:
            faults.append("gives %s the option %s, which it does not take" % (name, m.group(1)))
    arguments = [w for w in words[1:] if w not in ("--help", "-h")]
    if usage and all(PLACEHOLDER.match(u.split()[0]) for u in usage if u.split()) and len(arguments) == len(
            words) - 1 and arguments and arguments[0].startswith("-"):
        faults.append("gives %s %s first, where its usage wants %s (usage: %s %s)" % (
            name, arguments[0], usage[0].split()[0], name, usage[0].strip()))
    return faults


def check_command_lines(root, listed):
    """Each command a page gives (a code block's line, a backticked span)
    that runs the client, a program or script of tools/, or builds targets:
    the program exists (a CMake target, or a script of tools/), in the
    build folder the command says, takes every option the command gives it
    (the option texts of its sources, or what a script's --help prints;
    a runner that passes the rest on to the client takes the client's),
    and gets its leading argument before its options when its usage starts
    with one (BUILD_DIR); the targets it builds are declared."""
    programs = Programs(root)
    faults = []
    for page in listed:
        for number, text in code_lines_and_spans(read(root, page)):
            for words in simple_commands(text):
                faults += ["%s:%d: `%s`: %s" % (page, number, " ".join(words), f)
                           for f in command_faults(programs, words)]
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


# --- The programs the tools page lists, run --------------------------------

HELP = "--help"
BAD_OPTION = "--no-such-option"
# A run answers at once; the time-out only stops one that does the work
# instead (or waits on something), with room for a sanitised start on a
# loaded machine.
RUN_TIMEOUT = 60
# Runs at once: each is a start and an exit, a second or so under the
# sanitizers on a busy core, so a few at a time keep the check short on two
# cores without crowding out the tests ctest runs beside it.
RUNS_AT_ONCE = 4
# Where a program that reaches for the network by mistake is sent: a closed
# loopback port, so apt-get, pip or curl fails at once instead of fetching.
NOWHERE = "http://127.0.0.1:9"


def run_environment():
    """The environment a listed program runs in: the check's own, with
    every proxy pointing nowhere and no bytecode written beside a script."""
    env = dict(os.environ)
    for name in ("http_proxy", "https_proxy", "ftp_proxy", "all_proxy"):
        env[name] = env[name.upper()] = NOWHERE
    env["no_proxy"] = env["NO_PROXY"] = ""
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    return env


def run_program(command, timeout, env):
    """(exit status, stdout, stderr, the names it left in its folder) of one
    run in a fresh empty folder; the status is None when it was still
    running at the time-out. The run gets a session of its own: no terminal
    for sudo to ask a password on, and one group to kill with whatever it
    started (a child still holding its output would otherwise keep the
    check waiting)."""
    with tempfile.TemporaryDirectory(prefix="docs-check-") as cwd:
        child = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = child.communicate(timeout=timeout)
            status = child.returncode
        except subprocess.TimeoutExpired:
            out, err, status = b"", b"", None
        try:
            # Also after a clean exit: what it left running keeps its group.
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        if status is None:
            child.communicate()
        left = sorted(os.listdir(cwd))
    return status, out.decode(errors="replace"), err.decode(errors="replace"), left


def first_line(text):
    """A stream's first line that says anything, short, in quotes."""
    lines = text.strip().splitlines()
    if not lines:
        return repr(text)
    return '"%s"' % (lines[0] if len(lines[0]) <= 80 else lines[0][:77] + "...")


def run_deviations(option, status, out, err, left):
    """What one run did against the page's rule, a phrase each."""
    wanted, usage_on, quiet_on = (0, "stdout", "stderr") if option == HELP else (2, "stderr", "stdout")
    said = {"stdout": out, "stderr": err}
    found = []
    if status < 0:
        found.append("dies of signal %d" % -status)
    elif status != wanted:
        found.append("exits %d" % status)
    if "usage" not in said[usage_on].lower():
        found.append("prints no usage on %s" % usage_on)
    if said[quiet_on]:
        found.append("writes %s on %s" % (first_line(said[quiet_on]), quiet_on))
    if left:
        found.append("wrote %s" % ", ".join("./" + name for name in left))
    return found


def check_tool_runs(root, build, timeout):
    """Each program the tools page has a row for, run with --help and with
    an option it does not know: C++ programs from the build tree, scripts
    from tools/ as they are (python3 first only when their row's usage
    says so)."""
    if not os.path.isfile(os.path.join(root, TOOLS_PAGE)):
        return []
    programs = tool_programs(root)
    folders = executable_folders(root)
    rows = []  # (row, name, the fault that keeps it from running or None, command)
    for number, name, line in table_rows(read(root, TOOLS_PAGE)):
        row = "%s:%d" % (TOOLS_PAGE, number)
        if programs.get(name) == ["tools/" + name]:
            path = os.path.join(os.path.abspath(root), "tools", name)
            if os.access(path, os.X_OK):
                rows.append((row, name, None, [path]))
            elif re.search(r"\bpython3 (?:\./)?tools/%s\b" % re.escape(name), line):
                rows.append((row, name, None, ["python3", path]))
            else:
                rows.append((row, name, "tools/%s is not executable, and its usage does not run it with python3"
                             % name, None))
        elif name in folders:
            rel = os.path.join(folders[name], name)
            path = os.path.abspath(os.path.join(build, rel))
            if os.path.isfile(path) and os.access(path, os.X_OK):
                rows.append((row, name, None, [path]))
            else:
                rows.append((row, name, "%s is not in the build (<build>/%s)" % (name, rel), None))
        # A row naming no program at all is check_tools's fault.
    env = run_environment()
    runs = [(row, name, command + [option]) for row, name, fault, command in rows if command
            for option in (HELP, BAD_OPTION)]
    with concurrent.futures.ThreadPoolExecutor(RUNS_AT_ONCE) as pool:
        results = pool.map(lambda run: run_program(run[2], timeout, env), runs)
        said = {(row, command[-1]): result for (row, _, command), result in zip(runs, results)}
    faults = []
    for row, name, fault, command in rows:
        if fault:
            faults.append("%s: %s" % (row, fault))
            continue
        for option in (HELP, BAD_OPTION):
            status, out, err, left = said[row, option]
            if status is None:
                faults.append("%s: %s %s: still running after %g s, killed" % (row, name, option, timeout))
                continue
            found = run_deviations(option, status, out, err, left)
            if found:
                faults.append("%s: %s %s: %s" % (row, name, option, ", ".join(found)))
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--manifest", help="the build's layer manifest (kite_layers.txt), for the layer pages' folders")
    parser.add_argument("--build", help="a build tree: run every program the tools page lists from it (and tools/)")
    args = parser.parse_args()
    # A tree that is not there has no pages to find fault with.
    if not os.path.isdir(args.root):
        print("docs_check: no folder %s" % args.root, file=sys.stderr)
        return 1
    faults, count, links = check(args.root, args.manifest, args.build)
    for fault in faults:
        print(fault)
    if faults:
        print("docs: %d fault(s)" % len(faults))
        return 1
    print("docs: %d pages, %d links" % (count, links))
    return 0


if __name__ == "__main__":
    sys.exit(main())
