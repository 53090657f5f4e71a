#!/usr/bin/env python3
"""Every program of tools/ given an input it cannot read (a file that is not
there, a folder where a file is wanted, a folder that is not there, garbage
where a file of its kind is wanted, a map or package that does not load)
fails the job as docs/tools.md says: exit status 1, a line on stderr that
names the program and the path, no line on stdout that claims success ("ok
..."), and no picture or other output left behind. A shot kite_transition
cannot take is refused with the command line (2) when its length says so,
else fails the run. Where a mend widened what succeeds (kite_fx artfont
takes its --package in any form of path), the forms must exit 0.

Each command line runs in an empty folder of its own (the files a case
needs made there first), with stdin /dev/null and a time-out; the runs go
side by side, as many at once as the machine has cores.

  test_tool_failures.py BUILD_DIR
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = None
HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.normpath(os.path.join(HERE, "..", "..", "tools"))
# The artfont package the build writes for the art-font tests.
ARTFONT = os.path.join("tests", "data", "artfont", "digits.csprite")
# Under the sanitizers on two busy cores the slowest case (a load given up
# after its frames) took a few seconds; a hang shows as this.
RUN_TIMEOUT = 120

GARBAGE = bytes((i * 131 + 17) % 256 for i in range(400))
# Files a case finds in its folder: a name and its bytes, or None for an
# empty folder. "missing" and "gone/" never exist.
FOLDER = {"folder": None}
JUNK = {"junk.bin": GARBAGE}
PACKAGES = {"water/res/water/lake.csprite": GARBAGE, "water/res/mask.csprite": GARBAGE}


def case(program, args, names, files=None, status=1, says=None):
    """A command line that must fail: `names` is the path its stderr line
    names, `says` (a regular expression) what else that line must say."""
    return {"program": program, "args": args, "names": names, "files": files or {}, "status": status,
            "says": says}


# Every input each program takes, as a new user mistypes it.
FAILURES = [
    case("kite_lang", ["dump", "missing.xml"], "missing.xml"),
    case("kite_lang", ["write", "missing.xml"], "missing.xml"),
    case("kite_lang", ["dump", "folder"], "folder", FOLDER),
    case("kite_lang", ["write", "junk.bin"], "junk.bin", JUNK, says="no XML element"),
    case("kite_lang", ["async", "/missing.xml", "--data", "."], "/missing.xml"),
    case("kite_lang", ["async", "lang.xml", "--data", "gone"], "gone"),
    case("kite_map", ["view", "--root", ".", "--map", "/missing.map", "--trace", "--png-at", "0:view.png"],
         "/missing.map"),
    case("kite_map", ["view", "--root", ".", "--map", "/junk.bin", "--png-at", "0:view.png"], "/junk.bin", JUNK),
    case("kite_map", ["view", "--root", "gone", "--map", "/a.map", "--png-at", "0:view.png"], "gone"),
    case("kite_map", ["view", "--root", ".", "--map", "/a.map", "--camera-path", "folder"], "folder", FOLDER),
    case("kite_map", ["block", "--root", ".", "/missing.map", "0,0"], "/missing.map"),
    case("kite_map", ["block", "--root", "gone", "/a.map", "0,0"], "gone"),
    case("kite_map", ["dump", "folder"], "folder", FOLDER),
    case("kite_map", ["path", "folder", "0,0", "1,1"], "folder", FOLDER),
    case("kite_map", ["write", "folder", "out.map"], "folder", FOLDER),
    case("kite_watershot", ["--data", "gone", "--cells", "1,1", "--out", "water.png"], "gone"),
    case("kite_watershot", ["--data", "water", "--cells", "1,1", "--out", "water.png"], "water/res/water/lake.csprite",
         PACKAGES),
    case("kite_fx", ["artfont", "--package", "missing.csprite", "--out", "font.png"], "missing.csprite"),
    case("kite_fx", ["artfont", "--package", "folder", "--out", "font.png"], "folder", FOLDER),
    case("kite_fx", ["run", "--root", "gone", "--png", "fx.png", "fire"], "gone"),
    case("kite_fx", ["roundtrip", "folder"], "folder", FOLDER),
    case("kite_fx", ["mesh", "build", "folder", "out.mesh"], "folder", FOLDER),
    case("kite_fx", ["mesh", "info", "folder"], "folder", FOLDER),
    case("kite_fx", ["skeleton", "play", "folder", "--anim", "walk", "--times", "0"], "folder", FOLDER),
    case("kite_ui", ["--scenario", "plain_control", "--input", "missing.in", "--png-at", "1:ui.png"], "missing.in"),
    case("kite_ui", ["--scenario", "plain_control", "--input", "folder"], "folder", FOLDER),
    case("kite_transition", ["SlideInL", "--duration", "0.5", "--shot", "2:late.png"], "2:late.png", status=2,
         says="past the end"),
    # The base progress transition hands over at once, whatever its length.
    case("kite_transition", ["Progress", "--duration", "0.5", "--shot", "0:first.png", "--shot", "0.4:late.png"],
         "0.4:late.png"),
    case("kite_packtool", ["wvf-dump", "missing.wvf"], "missing.wvf"),
    case("kite_packtool", ["pak-list", "folder"], "folder", FOLDER),
    case("kite_packtool", ["cookie-dump", "folder"], "folder", FOLDER),
    case("kite_packtool", ["deflate", "folder", "out.z"], "folder", FOLDER),
    case("kite_packtool", ["pack-write", "raw", "game", "media", "/a.txt=1:missing"], "missing"),
    case("kite_packtool", ["difflist-write", "out.zip", "1:/a=folder"], "folder", FOLDER),
    case("kite_csprite", ["build", "folder", "out.csprite"], "folder", FOLDER),
    case("kite_csprite", ["dump", "folder"], "folder", FOLDER),
    case("kite_tgawrite", ["folder", "out"], "folder", FOLDER),
    case("kite_mkfnt", ["font", "folder", "out.fnt"], "folder", FOLDER),
    case("kite_ccbi", ["write", "folder", "out.ccbi"], "folder", FOLDER),
    case("kite_ccbi", ["dump", "/missing.ccbi"], "/missing.ccbi"),
    case("kite_ccbi", ["dump", "folder"], "folder", FOLDER),
    case("kite_ccbi", ["render", "missing.ccbi", "--size", "8x8", "--out", "doc.png"], "missing.ccbi"),
    case("kite_tmxgen", ["folder", "out"], "folder", FOLDER),
    case("kite_p2dplist", ["out.plist", "a=1", "--embed", "folder", "--gzip"], "folder", FOLDER),
    case("kite_p2d", ["--plist", "folder", "--out", "p2d.png"], "folder", FOLDER),
    case("kite_p2d", ["--plist", "junk.bin", "--out", "p2d.png"], "junk.bin", JUNK),
    case("kite_testserver", ["--tree", "gone", "--port-file", "port", "--journal", "journal"], "gone"),
    case("kite_testserver", ["--tree", ".", "--port-file", "port", "--journal", "journal", "--rules", "missing"],
         "missing"),
    case("kite_testserver", ["--tree", ".", "--port-file", "port", "--journal", "journal", "--game-port-file", "gp",
                             "--game-script", "folder"], "folder", FOLDER),
    case("kite_cspriteview", ["--data", "gone", "--sheet", "sheet.png", "res/a.csprite"], "gone"),
    case("kite_cspriteview", ["--data", ".", "--sheet", "sheet.png", "res/missing.csprite"], "res/missing.csprite"),
    case("kite_props", ["get", "node", "--data", "gone"], "gone"),
    case("kite_layoutdump", ["--data", "gone", "--png", "layout.png", "a.layout"], "gone"),
    case("kite_layoutdump", ["--lang", "missing.xml", "a.layout"], "missing.xml"),
    case("kite_imgtool", ["text", "Hi", "--bundle", "gone", "--out", "text.png"], "gone"),
    case("kite-lua", ["missing.lua"], "missing.lua"),
    case("kite-lua", ["--data", "gone", "-e", "x = 1"], "gone"),
    case("count_cases.py", ["--build", "gone"], "gone"),
    case("docs_check.py", ["--root", "gone"], "gone"),
    case("mempool_roster.py", ["--root", "gone"], "gone"),
    case("startup_tree.py", ["--sample", "gone", "--out", "tree", "--packtool", "p", "--csprite", "c"], "gone"),
]

# kite_fx artfont's --package as any tool takes a path: a folder above the
# file, a bare name in the working folder, "./", absolute.
ARTFONT_FORMS = ["fonts/digits.csprite", "digits.csprite", "./fonts/digits.csprite", "{cwd}/fonts/digits.csprite"]


def command(program, args):
    for place in ("tools", "linux"):
        path = os.path.join(BUILD, place, program)
        if os.path.isfile(path):
            return [path] + args
    script = os.path.join(TOOLS, program)
    if program.endswith(".py") and os.path.isfile(script):
        return [sys.executable, script] + args
    raise AssertionError("%s is neither built in %s nor a script of tools/" % (program, BUILD))


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(base, name), folder)
                  for base, dirs, names in os.walk(folder) for name in names + [d + "/" for d in dirs])


def run(program, args, files):
    """Runs one command line in a folder of its own holding `files`; what it
    said, and the files it left beside them."""
    cwd = tempfile.mkdtemp(prefix="tool-failure-")
    try:
        for name, data in files.items():
            path = os.path.join(cwd, name)
            if data is None:
                os.makedirs(path)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        before = files_below(cwd)
        line = command(program, [a.replace("{cwd}", cwd) for a in args])
        try:
            said = subprocess.run(line, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  errors="replace", timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired as hung:
            # A failure taken for success may go on: a server serving a tree
            # that is not there runs out its lifetime. What it said so far
            # comes as bytes.
            text = [(part or b"").decode(errors="replace") for part in (hung.stdout, hung.stderr)]
            said = subprocess.CompletedProcess(line, None, text[0], "still running after %d s\n%s" %
                                               (RUN_TIMEOUT, text[1]))
        return said, [f for f in files_below(cwd) if f not in before]
    finally:
        shutil.rmtree(cwd, ignore_errors=True)


class ToolFailures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        artfont = os.path.join(BUILD, ARTFONT)
        with open(artfont, "rb") as f:
            package = f.read()
        lines = [(c["program"], c["args"], c["files"]) for c in FAILURES]
        lines += [("kite_fx", ["artfont", "--package", form, "--frames", "1", "--trace"],
                   {"fonts/digits.csprite": package, "digits.csprite": package}) for form in ARTFONT_FORMS]
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            cls.results = list(pool.map(lambda line: run(*line), lines))

    def test_inputs_that_cannot_be_read_fail(self):
        for c, (said, left) in zip(FAILURES, self.results):
            with self.subTest(" ".join([c["program"]] + c["args"])):
                self.assertEqual(said.returncode, c["status"], said.stdout + said.stderr)
                # The program's own line: "kite_fx artfont: ...", "kite_map: ...".
                program = re.escape(c["program"].replace(".py", ""))
                reason = [line for line in said.stderr.splitlines()
                          if re.match(program + r"( \w+)?: ", line) and c["names"] in line]
                self.assertTrue(reason, "no line of %s naming %s on stderr:\n%s" %
                                (c["program"], c["names"], said.stderr))
                if c["says"]:
                    self.assertRegex(reason[0], c["says"])
                self.assertNotRegex(said.stdout, r"(?m)^ok\b")
                self.assertEqual(left, [], "it left files behind")

    def test_artfont_takes_a_package_path_in_any_form(self):
        for form, (said, left) in zip(ARTFONT_FORMS, self.results[len(FAILURES):]):
            with self.subTest(form):
                self.assertEqual(said.returncode, 0, said.stderr)
                self.assertIn("label alone0", said.stdout)
                self.assertEqual(left, [])


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
