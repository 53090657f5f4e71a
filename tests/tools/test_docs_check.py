#!/usr/bin/env python3
"""The docs check on small trees: a README, pages under docs/, a world
sample's events file with its goldens, a tools/ folder with its page, fuzz
targets, two layers with their manifest and pages, and binding tables. Each
case changes one thing (most often removes one row, option or name from a
page, or adds one to the tree) and the check must report exactly the faults
listed, naming the page and the line. With a build tree beside it (tiny
shell programs standing in for the C++ ones), the listed programs are run
with --help and a bad option, and each way of drifting from the tools
page's rule is one case."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))

import docs_check  # noqa: E402

README = """# Tree

![the last frame](tests/golden/WorldSample.back.png)

Read [the design](docs/architecture.md#the-rule-layers-only-look-down) and
[a layer](docs/layers/kite_core.md), or the [web](https://example.org/x).

    cmake --build build   [not a link](nowhere.md)

Run the client by hand:

    KITE_TEST_PORT=5 build/run/linux/kite --bundle=out/tree/bundle --frames 9
    tools/runner build/run --sample world --frames 3 && ninja -C build/test kite_echo kite

or `kite --frames N` in a span, and `tools/runner BUILD_DIR [--sample NAME]`.
"""

ARCHITECTURE = """# Architecture

## The rule: layers only look down

Each layer builds on the layers below it; see [core](layers/kite_core.md#classes).

- a short item
- another short item
"""

CORE = """# `kite_core`

## Classes

Back to [the rule](../architecture.md#the-rule-layers-only-look-down).

```
[not a link either](gone.md)
```
"""

EVENTS = """# frames from the game's start
start+60 shot world.png
start+64 end 1 730 70
start+480 shot back.png
start+482 terminate
"""

TOOLS_CMAKE = """# The echo program, its helper library, and a program renamed on output.
add_library(kite_echohelp STATIC echo/help.cpp)
add_executable(kite_echo kite_echo.cpp)
target_link_libraries(kite_echo PRIVATE kite_echohelp)
add_executable(kite_dump_tool kite_dump.cpp)
set_target_properties(kite_dump_tool PROPERTIES OUTPUT_NAME kite_dump)
"""

RUNNER = '''#!/usr/bin/env python3
"""Runs a sample with a build's client.

  runner BUILD_DIR [--sample NAME] [kite options]
"""
import sys
USAGE = "usage: runner BUILD_DIR [--sample NAME] [kite options]"
if sys.argv[1:] in (["--help"], ["-h"]):
    print(USAGE)
    sys.exit(0)
sys.stderr.write(USAGE + "\\n")
sys.exit(2)
'''

KITE_CMAKE = """add_executable(kite main.cpp)
"""

HOST_OPTIONS = '''if (!std::strcmp(arg, "--frames")) frames = next();
const char* kTexts[] = {"--bundle", "--data"};
'''

MAKE_TREE = '''#!/usr/bin/env python3
"""Writes a tree.

  make_tree.py --out DIR [--keep]
"""
import argparse
parser = argparse.ArgumentParser()
parser.add_argument("--out")
parser.add_argument("--keep", action="store_true")
parser.parse_args()
'''

TOOLS_PAGE = """# Tools

| program | what it does | usage |
|---|---|---|
| `kite_echo` | echoes | `kite_echo [--loud] [--times N]` |
| `kite_dump` | dumps | `kite_dump FILE [--root PATH]` |
| `make_tree.py` | writes a tree | `make_tree.py --out DIR [--keep]` |
| `runner` | runs a sample | `tools/runner BUILD_DIR [--sample NAME] [kite options]` |
"""

TESTING = """# Testing

| target | reader |
|---|---|
| `fuzz_alpha` | the alpha reader |
| `fuzz_beta` | the beta reader |
"""

MANIFEST = """layer kite_core
layer kite_bindings
layer kite_low
dir lib/low
source lib/high/extra/x.cpp
header lib/high/low_part.h
layer kite_high
dir lib/high
dep kite_low
"""

LOW_PAGE = """# `kite_low`

## Folders

`lib/low/`, `lib/high/extra/x.cpp`, `lib/high/low_part.h`.
"""

HIGH_PAGE = """# `kite_high`

## Folders

`lib/high/` (but `extra/` and `low_part.h`, which are `kite_low`).

## Tests

Built on `kite_low`; its tool is `kite_echo`.
"""

BINDINGS_PAGE = """# `kite_bindings`

- The base tables: `tables/kite/node`, `scene` (label `bind-nodes`).
- `tables/math/vec2.bind` binds the vector.
"""

CLEAN = {
    "README.md": README,
    "docs/architecture.md": ARCHITECTURE,
    "docs/layers/kite_core.md": CORE,
    "samples/world/events.txt": EVENTS,
    "tools/CMakeLists.txt": TOOLS_CMAKE,
    "tools/kite_echo.cpp": 'if (arg == "--loud") loud = true;\n',
    "tools/echo/help.cpp": 'if (std::strcmp(argv[i], "--times") == 0) ++i;\n',
    "tools/kite_dump.cpp": 'if (arg == "--root") root = argv[++i];\n',
    "tools/make_tree.py": MAKE_TREE,
    "tools/runner": RUNNER,
    "linux/CMakeLists.txt": KITE_CMAKE,
    "linux/main.cpp": "int main() {}\n",
    "linux/HostOptions.cpp": HOST_OPTIONS,
    "tools/tree_helper.py": "# imported by make_tree.py, no program\n",
    "docs/tools.md": TOOLS_PAGE,
    "fuzz/targets/fuzz_alpha.cpp": "// alpha\n",
    "fuzz/targets/fuzz_beta.cpp": "// beta\n",
    "fuzz/fuzz_target.h": "// not a target\n",
    "docs/testing.md": TESTING,
    "lib/low/a.cpp": "// low\n",
    "lib/high/b.cpp": "// high\n",
    "lib/high/extra/x.cpp": "// low, in high's folder\n",
    "lib/high/low_part.h": "// low, beside high's files\n",
    "docs/layers/kite_low.md": LOW_PAGE,
    "docs/layers/kite_high.md": HIGH_PAGE,
    "scripting/lua/kite_support/tables/kite/node.bind": "label bind-nodes\n",
    "scripting/lua/kite_support/tables/kite/scene.bind": "label bind-nodes\n",
    "scripting/lua/kite_support/tables/math/vec2.bind": "label bind-system\n",
    "docs/layers/kite_bindings.md": BINDINGS_PAGE,
}
GOLDEN = b"\x89PNG one frame"
GOLDENS = ("tests/golden/WorldSample.world.png", "tests/golden/WorldSample.back.png")


def replaced(text, part, by):
    """text with part replaced; part must be there, so a case cannot go
    stale by changing nothing."""
    assert part in text, part
    return text.replace(part, by, 1)


def without(text, part):
    return replaced(text, part, "")


# Stand-ins for the C++ programs of a build tree (<build>/tools/), a shell
# script each, by the way it answers --help and a bad option.
OBEYS = """#!/bin/sh
case "$1" in
  --help|-h) echo "usage: ${0##*/} [--loud]" ;;
  *) echo "usage: ${0##*/} [--loud]" >&2; exit 2 ;;
esac
"""
REFUSES_HELP = """#!/bin/sh
echo "usage: ${0##*/} [--loud]" >&2
exit 2
"""
# A writer taking its first argument for its output folder.
WRITES_ITS_ARGUMENT = """#!/bin/sh
mkdir -p -- "$1"
"""
# The sleep is a child of the shell, holding the output pipes: killing the
# shell alone would leave the check waiting on them.
HANGS = """#!/bin/sh
sleep 600
exit 0
"""
BUILT = {"build/tools/kite_echo": OBEYS, "build/tools/kite_dump": OBEYS}
RUN_TIMEOUT = 3  # seconds; only the hanging program waits for it


class DocsCheckTest(unittest.TestCase):
    def run_tree(self, changes, goldens=GOLDENS, build=False):
        """The faults of CLEAN with changes (a file's text, None to leave it
        out, or (text, mode)); with build, the tree's build/ is the build
        tree whose programs are run."""
        files = dict(CLEAN)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                if text is None:
                    continue
                text, mode = text if isinstance(text, tuple) else (text, None)
                if mode is None and (rel.endswith(".py") or rel == "tools/runner" or rel.startswith("build/")):
                    mode = 0o755
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
                if mode is not None:
                    os.chmod(path, mode)
            for rel in goldens:
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "wb") as f:
                    f.write(GOLDEN)
            manifest = os.path.join(root, "kite_layers.txt")
            with open(manifest, "w") as f:
                f.write(MANIFEST)
            if not build:
                return docs_check.check(root, manifest)[0]
            return docs_check.check(root, manifest, os.path.join(root, "build"), RUN_TIMEOUT)[0]

    def test_trees(self):
        long_paragraph = " ".join(["word"] * 320)  # 1,599 characters over several lines
        long_paragraph = "\n".join(long_paragraph[i:i + 70] for i in range(0, len(long_paragraph), 70))
        many_items = "\n".join("- item %d of a long list, each its own paragraph" % i for i in range(60))
        cases = [
            ("a clean tree", {}, GOLDENS, []),
            ("a link to a page that is gone", {"docs/layers/kite_core.md": None}, GOLDENS,
             ["README.md:6: link to docs/layers/kite_core.md, which does not exist",
              "docs/architecture.md:5: link to layers/kite_core.md#classes, which does not exist"]),
            ("a link to a heading that is gone",
             {"docs/architecture.md": ARCHITECTURE.replace("## The rule: layers only look down", "## The rule")},
             GOLDENS,
             ["README.md:5: link to docs/architecture.md#the-rule-layers-only-look-down, "
              "whose page has no heading #the-rule-layers-only-look-down",
              "docs/layers/kite_core.md:5: link to ../architecture.md#the-rule-layers-only-look-down, "
              "whose page has no heading #the-rule-layers-only-look-down"]),
            ("the README's picture is missing", {}, GOLDENS[:1],
             ["README.md:3: link to tests/golden/WorldSample.back.png, which does not exist"]),
            ("the README shows another kept frame",
             {"README.md": README.replace("WorldSample.back.png", "WorldSample.world.png")}, GOLDENS,
             ["README.md: its picture is not tests/golden/WorldSample.back.png, the golden of the frame the "
              "client command ends on (samples/world/events.txt's last shot)"]),
            ("the sample now ends on a frame the README does not show",
             {"samples/world/events.txt": EVENTS.replace("start+482", "start+490 shot town.png\nstart+492")},
             GOLDENS,
             ["README.md: its picture is not tests/golden/WorldSample.town.png, the golden of the frame the "
              "client command ends on (samples/world/events.txt's last shot)"]),
            ("a README too long, with a line too long",
             {"README.md": README + "x" * 401 + "\n" + "line\n" * 135}, GOLDENS,
             ["README.md: 151 lines, more than 150", "README.md:16: a line of 401 characters, more than 400"]),
            ("a page without a heading", {"docs/layers/kite_core.md": "Just text.\n"}, GOLDENS,
             ["docs/architecture.md:5: link to layers/kite_core.md#classes, whose page has no heading #classes",
              "docs/layers/kite_core.md: no heading"]),
            ("a paragraph too long; a long list is many short paragraphs",
             {"docs/architecture.md": ARCHITECTURE + "\n" + long_paragraph + "\n\n" + many_items + "\n"}, GOLDENS,
             ["docs/architecture.md:10: a paragraph of 1599 characters, more than 1500"]),
        ]
        for name, changes, goldens, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_tree(changes, goldens), expected)

    def test_pages_against_the_tree(self):
        """Each kind of drift between a page and the tree, by one row, option
        or name removed from the page or one thing added to the tree."""
        bind = "scripting/lua/kite_support/tables/"
        cases = [
            ("a program's row removed",
             {"docs/tools.md": without(TOOLS_PAGE, "| `kite_dump` | dumps | `kite_dump FILE [--root PATH]` |\n")},
             ["docs/tools.md: no row for kite_dump"]),
            ("a script's row removed",
             {"docs/tools.md": without(TOOLS_PAGE, "| `make_tree.py` | writes a tree | `make_tree.py --out DIR [--keep]` |\n")},
             ["docs/tools.md: no row for make_tree.py"]),
            ("a new program in tools/ without a row",
             {"tools/CMakeLists.txt": TOOLS_CMAKE + "add_executable(kite_new kite_new.cpp)\n",
              "tools/kite_new.cpp": "int main() {}\n"},
             ["docs/tools.md: no row for kite_new"]),
            ("an option of the program's helper library dropped from its row",
             {"docs/tools.md": without(TOOLS_PAGE, " [--times N]")},
             ["docs/tools.md:5: the row of kite_echo lacks its option --times"]),
            ("an option the script's --help prints dropped from its row",
             {"docs/tools.md": without(TOOLS_PAGE, " [--keep]`")},
             ["docs/tools.md:7: the row of make_tree.py lacks its option --keep"]),
            ("a row for a program that is gone",
             {"tools/make_tree.py": None},
             ["docs/tools.md:7: a row for make_tree.py, which is no program of tools/"]),
            ("a fuzz target's row removed",
             {"docs/testing.md": without(TESTING, "| `fuzz_beta` | the beta reader |\n")},
             ["docs/testing.md: the fuzz table has no row for fuzz_beta"]),
            ("a new fuzz target without a row",
             {"fuzz/targets/fuzz_gamma.cpp": "// gamma\n"},
             ["docs/testing.md: the fuzz table has no row for fuzz_gamma"]),
            ("a fuzz row for a target that is gone",
             {"fuzz/targets/fuzz_alpha.cpp": None},
             ["docs/testing.md:5: a fuzz row for fuzz_alpha, which fuzz/targets/ does not hold"]),
            ("a layer page names a library no CMake file builds",
             {"docs/layers/kite_high.md": HIGH_PAGE.replace("Built on `kite_low`", "Built on `kite_lower`")},
             ["docs/layers/kite_high.md:9: names kite_lower, which no CMake file builds"]),
            ("a page's exception removed: a folder filed under the wrong layer",
             {"docs/layers/kite_high.md": without(HIGH_PAGE, "`extra/` and ")},
             ["docs/layers/kite_high.md:5: assigns lib/high/extra/ to kite_high, but it builds into kite_low"]),
            ("a page's file exception removed: a whole folder claimed, one file of it another layer's",
             {"docs/layers/kite_high.md": without(HIGH_PAGE, " and `low_part.h`")},
             ["docs/layers/kite_high.md:5: assigns lib/high/ to kite_high, but lib/high/low_part.h builds into "
              "kite_low"]),
            ("a claim narrowed by words of its own holds files of other layers",
             {"docs/layers/kite_high.md": without(HIGH_PAGE, " and `low_part.h`").replace(
                 "`lib/high/` (", "`lib/high/` high files (")},
             []),
            ("a layer's file its page does not name",
             {"docs/layers/kite_low.md": without(LOW_PAGE, ", `lib/high/low_part.h`")},
             ["docs/layers/kite_low.md: kite_low builds lib/high/low_part.h, which its Folders section does not "
              "name"]),
            ("a page's parentheses name a layer with no file in the folder",
             {"docs/layers/kite_high.md": HIGH_PAGE.replace("which are `kite_low`)",
                                                            "which are `kite_low`, and the headers `kite_core` lists)")},
             ["docs/layers/kite_high.md:5: says lib/high/ holds files of kite_core, but none there builds into it"]),
            ("a page assigns a file of another layer",
             {"docs/layers/kite_high.md": HIGH_PAGE.replace("`kite_low`).", "`kite_low`), `lib/low/a.cpp`.")},
             ["docs/layers/kite_high.md:5: assigns lib/low/a.cpp to kite_high, but it builds into kite_low"]),
            ("a page assigns a folder that is gone",
             {"docs/layers/kite_low.md": LOW_PAGE.replace("`lib/low/`", "`lib/lowest/`")},
             ["docs/layers/kite_low.md:5: assigns lib/lowest/, which does not exist",
              "docs/layers/kite_low.md: kite_low builds lib/low/a.cpp, which its Folders section does not name"]),
            ("a binding table's name removed from a list",
             {"docs/layers/kite_bindings.md": without(BINDINGS_PAGE, ", `scene`")},
             ["docs/layers/kite_bindings.md: names no table %skite/scene.bind" % bind]),
            ("a new binding table the page does not name",
             {bind + "math/quaternion.bind": "label bind-system\n"},
             ["docs/layers/kite_bindings.md: names no table %smath/quaternion.bind" % bind]),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_tree(changes), expected)

    def test_command_lines(self):
        """Each kind of drift between a command a page gives and the program
        it runs: an option it does not take, in a code block, a span or a
        table's usage; a program no CMake file builds; a build folder it is
        not in; a leading argument given after the options; a target no
        CMake file declares. Options the runner passes on to the client are
        the client's."""
        code = "    tools/runner build/run --sample world --frames 3 && ninja -C build/test kite_echo kite\n"
        cases = [
            ("an option the client does not take",
             {"README.md": README.replace("--frames 9", "--frames 9 --fps 60")},
             ["README.md:12: `build/run/linux/kite --bundle=out/tree/bundle --frames 9 --fps 60`: gives kite the "
              "option --fps, which it does not take"]),
            ("the client's option misspelt in a span",
             {"README.md": README.replace("`kite --frames N`", "`kite --frame N`")},
             ["README.md:15: `kite --frame N`: gives kite the option --frame, which it does not take"]),
            ("an option passed on to the client that it does not take",
             {"README.md": README.replace("--sample world --frames 3", "--sample world --frame 3")},
             ["README.md:13: `tools/runner build/run --sample world --frame 3`: gives runner the option --frame, "
              "which it does not take"]),
            ("a tool's option in a table's usage that it does not take",
             {"docs/tools.md": TOOLS_PAGE.replace("`kite_echo [--loud] [--times N]`",
                                                  "`kite_echo [--loud] [--times N] [--quiet]`")},
             ["docs/tools.md:5: `kite_echo [--loud] [--times N] [--quiet]`: gives kite_echo the option --quiet, "
              "which it does not take"]),
            ("the client's path in the wrong folder of the build",
             {"README.md": README.replace("build/run/linux/kite", "build/run/tools/kite")},
             ["README.md:12: `build/run/tools/kite --bundle=out/tree/bundle --frames 9`: runs build/run/tools/kite, "
              "but the build puts kite in <build>/linux/"]),
            ("a program no CMake file builds",
             {"README.md": README.replace("`kite --frames N`", "`kite_viewer --frames N`")},
             ["README.md:15: `kite_viewer --frames N`: runs kite_viewer, which no CMake file builds"]),
            ("the runner's options before its build folder",
             {"README.md": README.replace("tools/runner build/run --sample", "tools/runner --sample")},
             ["README.md:13: `tools/runner --sample world --frames 3`: gives runner --sample first, where its "
              "usage wants BUILD_DIR (usage: runner BUILD_DIR [--sample NAME] [kite options])"]),
            ("a target no CMake file declares",
             {"README.md": README.replace("kite_echo kite\n", "kite_echo kite_client\n")},
             ["README.md:13: `ninja -C build/test kite_echo kite_client`: builds kite_client, which no CMake file "
              "declares"]),
            ("a command the tree keeps up with", {"README.md": README.replace(code, code + "    " + code)}, []),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_tree(changes), expected)

    def test_programs_run(self):
        """Each listed program is run with --help (exit 0, usage on stdout,
        nothing on stderr) and with --no-such-option (exit 2, usage on
        stderr, nothing on stdout), in an empty folder it must leave empty.
        Each way of drifting is one program changed in a tree whose
        programs all keep the rule: a C++ program by its stand-in in the
        build tree, a script of tools/ by its text or its mode."""
        # The runner answers the bad option as it answers --help, and fails.
        runner_exits_1 = replaced(RUNNER, 'sys.stderr.write(USAGE + "\\n")\nsys.exit(2)', "print(USAGE)\nsys.exit(1)")
        by_python = replaced(TOOLS_PAGE, "`make_tree.py --out", "`python3 tools/make_tree.py --out")
        cases = [
            ("every program keeps the rule", {}, []),
            ("a program that refuses --help",
             {"build/tools/kite_echo": REFUSES_HELP},
             ["docs/tools.md:5: kite_echo --help: exits 2, prints no usage on stdout, writes \"usage: kite_echo "
              "[--loud]\" on stderr"]),
            ("a program that takes either for the folder it writes",
             {"build/tools/kite_dump": WRITES_ITS_ARGUMENT},
             ["docs/tools.md:6: kite_dump --help: prints no usage on stdout, wrote ./--help",
              "docs/tools.md:6: kite_dump --no-such-option: exits 0, prints no usage on stderr, "
              "wrote ./--no-such-option"]),
            ("a script that answers a bad option with its usage on stdout and exit status 1",
             {"tools/runner": runner_exits_1},
             ["docs/tools.md:8: runner --no-such-option: exits 1, prints no usage on stderr, writes \"usage: "
              "runner BUILD_DIR [--sample NAME] [kite options]\" on stdout"]),
            ("a script that is not executable",
             {"tools/make_tree.py": (MAKE_TREE, 0o644)},
             ["docs/tools.md:7: tools/make_tree.py is not executable, and its usage does not run it with python3"]),
            ("a script that is not executable, run with python3 as its usage says (and ignoring its arguments)",
             {"tools/make_tree.py": (without(MAKE_TREE, "parser.parse_args()\n"), 0o644), "docs/tools.md": by_python},
             ["docs/tools.md:7: make_tree.py --help: prints no usage on stdout",
              "docs/tools.md:7: make_tree.py --no-such-option: exits 0, prints no usage on stderr"]),
            ("a program the build lacks",
             {"build/tools/kite_dump": None},
             ["docs/tools.md:6: kite_dump is not in the build (<build>/tools/kite_dump)"]),
            ("a program that hangs, killed with the child it started",
             {"build/tools/kite_echo": HANGS},
             ["docs/tools.md:5: kite_echo --help: still running after 3 s, killed",
              "docs/tools.md:5: kite_echo --no-such-option: still running after 3 s, killed"]),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_tree(dict(BUILT, **changes), build=True), expected)


if __name__ == "__main__":
    unittest.main()
