#!/usr/bin/env python3
"""Every program of tools/ given arguments it cannot follow prints its usage
on stderr and exits 2, as docs/tools.md says, before it does anything: no
argument where one is needed, an option it does not know (never taken for a
file), a value it cannot read. Exit status 1 stays a failure to do the work
(a file that cannot be read or written, a refused input). Asked for help
(--help or -h, wherever it stands), each prints its usage on stdout and
exits 0, having done nothing else.

  test_tool_usage.py BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

BUILD = None
BAD = "--no-such-option"
# Refused before any connection is tried (port 9 discards, were one tried).
URL = "http://127.0.0.1:9/a"

# (program, arguments) a program must refuse; every program of tools/ that
# the build makes, with its commonest mistakes.
CASES = [
    ("kite_pathhash", []), ("kite_pathhash", [BAD]), ("kite_pathhash", ["--classic", "7", "x"]),
    ("kite_pathhash", ["res/a.png", "-q"]), ("kite_pathhash", ["--classic", "3", BAD]),
    ("kite_tgawrite", []), ("kite_tgawrite", [BAD]),
    ("kite_mkfnt", []), ("kite_mkfnt", [BAD]),
    ("kite_netecho", [BAD]), ("kite_netecho", ["--frames"]),
    ("kite_netecho", ["--frames", "99999999999999999999"]), ("kite_netecho", ["--frames", " 5"]),
    ("kite_imgtool", []), ("kite_imgtool", [BAD]),
    ("kite_httpget", []), ("kite_httpget", [BAD]),
    ("kite_httpget", [URL, "-o", BAD]), ("kite_httpget", [URL, "--timeout-ms", "5s"]),
    ("kite_httpget", [URL, "--range", "5-2"]),
    ("kite-lua", [BAD]),
    ("kite_packtool", []), ("kite_packtool", [BAD]),
    ("kite_fx", []), ("kite_fx", [BAD]),
    ("kite_fx", ["actions", "--out", BAD]), ("kite_fx", ["glyph_cache", "--dump-cache", BAD]),
    ("kite_fx", ["grids", "nothing"]), ("kite_fx", ["run", "--frames", "2.5", "x"]),
    ("kite_fx", ["run", "--png", BAD, "x"]),
    ("kite_fx", ["run", "--bg", "1,2,4294967297", "x"]), ("kite_fx", ["roundtrip", BAD, "a.xml"]),
    ("kite_fx", ["value", "dyn", "fixed:1", "inf"]), ("kite_fx", ["texture", BAD, "4x4", "disc=ff0000ff"]),
    ("kite_fx", ["mesh", "build", "a.spec", BAD]),
    ("kite_luatest", []), ("kite_luatest", [BAD, "x.lua"]),
    ("kite_ui", []), ("kite_ui", [BAD]), ("kite_ui", ["--scenario", "nothing"]),
    ("kite_ui", ["--scenario", "plain_control", "--png-at", "5:" + BAD]),
    ("kite_ui", ["--scenario", "plain_control", "--frames", "10", "--png-at", "500:a.png"]),
    ("kite_testserver", []), ("kite_testserver", [BAD]),
    ("kite_csprite", []), ("kite_csprite", [BAD]),
    ("kite_cspriteview", []), ("kite_cspriteview", [BAD]),
    ("kite_props", []), ("kite_props", [BAD]), ("kite_props", ["list", BAD]),
    ("kite_props", ["get", "node", "--data", BAD]),
    ("kite_layoutdump", []), ("kite_layoutdump", [BAD]), ("kite_layoutdump", ["--png", BAD, "a.layout"]),
    ("kite_layoutdump", ["--clone", " 3", "a.layout"]),
    ("kite_lang", []), ("kite_lang", [BAD]), ("kite_lang", ["dump", BAD]),
    ("kite_lang", ["async", "lang.xml", "--data", BAD]),
    ("kite_watershot", [BAD]), ("kite_watershot", ["--out", BAD]), ("kite_watershot", ["--cell-size", "40px"]),
    ("kite_watershot", ["--cells", "99999999999,1"]),
    ("kite_drawshot", []), ("kite_drawshot", [BAD]), ("kite_drawshot", ["--out", "x.png", "--scale-factor", "0"]),
    ("kite_drawshot", ["--out", BAD]),
    ("kite_transition", []), ("kite_transition", [BAD]), ("kite_transition", ["SlideInL", BAD]),
    ("kite_transition", ["SlideInL", "--shot", "0.5:" + BAD]), ("kite_transition", ["SlideInL", "--seed", "1.5"]),
    ("kite_transition", ["SlideInL", "--colour", "1,2,4294967297"]),
    ("kite_firepng", []), ("kite_firepng", [BAD]),
    ("kite_p2dplist", []), ("kite_p2dplist", [BAD]),
    ("kite_p2d", []), ("kite_p2d", [BAD]), ("kite_p2d", ["--preset", "Fire", "--out", BAD]),
    ("kite_p2d", ["--plist", BAD]),
    ("kite_tmxgen", []), ("kite_tmxgen", [BAD]),
    ("kite_tmxinfo", []), ("kite_tmxinfo", [BAD]), ("kite_tmxinfo", ["a.tmx", "b.tmx"]),
    ("kite_map", []), ("kite_map", [BAD]),
    ("kite_ccbi", []), ("kite_ccbi", [BAD]),
]


def program(name):
    for place in ("tools", "linux"):
        path = os.path.join(BUILD, place, name)
        if os.path.isfile(path):
            return path
    return None


class ToolUsage(unittest.TestCase):
    def test_bad_arguments(self):
        with tempfile.TemporaryDirectory() as cwd:
            for name, args in CASES:
                with self.subTest(" ".join([name] + args)):
                    path = program(name)
                    self.assertIsNotNone(path, "%s is not built in %s" % (name, BUILD))
                    said = subprocess.run([path] + args, cwd=cwd, capture_output=True, text=True, timeout=120)
                    self.assertEqual(said.returncode, 2, said.stderr)
                    self.assertIn("usage: ", said.stderr)
                    self.assertEqual(said.stdout, "")
                    self.assertEqual(os.listdir(cwd), [], "it wrote a file")

    def test_help(self):
        # Help wherever it stands: "kite_x write --help" asks for help, it
        # names no file.
        with tempfile.TemporaryDirectory() as cwd:
            for name in sorted({name for name, _ in CASES}):
                for args in (["--help"], ["-h"], ["x", "--help"]):
                    with self.subTest(" ".join([name] + args)):
                        path = program(name)
                        self.assertIsNotNone(path, "%s is not built in %s" % (name, BUILD))
                        said = subprocess.run([path] + args, cwd=cwd, capture_output=True, text=True, timeout=120)
                        self.assertEqual(said.returncode, 0, said.stderr)
                        self.assertIn("usage: ", said.stdout)
                        self.assertEqual(said.stderr, "")
                        self.assertEqual(os.listdir(cwd), [], "it wrote a file")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
