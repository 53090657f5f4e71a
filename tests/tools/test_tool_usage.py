#!/usr/bin/env python3
"""Every program of tools/ given arguments it cannot follow prints its usage
on stderr and exits 2, as docs/tools.md says, before it does anything: no
argument where one is needed, an option it does not know (never taken for a
file), a value it cannot read. Exit status 1 stays a failure to do the work
(a file that cannot be read or written, a refused input). Asked for help
(--help or -h, anywhere on the line), each prints its usage on stdout and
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
    ("kite_tgawrite", []), ("kite_tgawrite", [BAD]), ("kite_tgawrite", ["a.tgaspec", BAD]),
    ("kite_mkfnt", []), ("kite_mkfnt", [BAD]), ("kite_mkfnt", ["font", "a.fntspec", BAD]),
    ("kite_netecho", [BAD]), ("kite_netecho", ["--frames"]), ("kite_netecho", ["--frames", "99999999999999999999"]),
    ("kite_netecho", ["--frames", " 5"]),
    ("kite_imgtool", []), ("kite_imgtool", [BAD]), ("kite_imgtool", ["text", "Hi", "--out", BAD]),
    ("kite_imgtool", ["text", "Hi", "--size", "nan", "--out", "t.png"]),
    ("kite_imgtool", ["text", "Hi", "--align", "0x44", "--out", "t.png"]),
    ("kite_imgtool", ["text", "Hi", "--color", "0,0,9", "--out", "t.png"]), ("kite_imgtool", ["compare", BAD, "b.png"]),
    ("kite_httpget", []), ("kite_httpget", [BAD]), ("kite_httpget", [URL, "-o", BAD]),
    ("kite_httpget", [URL, "--timeout-ms", "5s"]), ("kite_httpget", [URL, "--range", "5-2"]),
    ("kite-lua", [BAD]), ("kite-lua", ["--data", BAD, "--write-cookies"]),
    ("kite-lua", ["--data", "d", "--create-cookie", BAD]),
    ("kite_packtool", []), ("kite_packtool", [BAD]), ("kite_packtool", ["wvf-write", "a.wvf", "/a=1x"]),
    ("kite_packtool", ["wvf-write", "a.wvf", "/a=1", "--cut"]), ("kite_packtool", ["wvf-write", "a.wvf", BAD, "/a=1"]),
    ("kite_packtool", ["pak-write", BAD, "dir"]), ("kite_packtool", ["pack-write", "raw", "root", "media", "/a=1"]),
    ("kite_packtool", ["difflist-write", "a.zip", "--tag"]), ("kite_packtool", ["deflate", "a", BAD]),
    ("kite_packtool", ["difflist-dump", BAD]),
    ("kite_fx", []), ("kite_fx", [BAD]), ("kite_fx", ["actions", "--out", BAD]),
    ("kite_fx", ["glyph_cache", "--dump-cache", BAD]), ("kite_fx", ["grids", "nothing"]),
    ("kite_fx", ["run", "--frames", "2.5", "x"]), ("kite_fx", ["run", "--png", BAD, "x"]),
    ("kite_fx", ["run", "--bg", "1,2,4294967297", "x"]), ("kite_fx", ["roundtrip", BAD, "a.xml"]),
    ("kite_fx", ["value", "dyn", "fixed:1", "inf"]), ("kite_fx", ["texture", BAD, "4x4", "disc=ff0000ff"]),
    ("kite_fx", ["mesh", "build", "a.spec", BAD]),
    ("kite_luatest", []), ("kite_luatest", [BAD, "x.lua"]), ("kite_luatest", ["--output", BAD, "x.lua"]),
    ("kite_luatest", ["--data", BAD, "x.lua"]),
    ("kite_ui", []), ("kite_ui", [BAD]), ("kite_ui", ["--scenario", "nothing"]),
    ("kite_ui", ["--scenario", "plain_control", "--png-at", "5:" + BAD]),
    ("kite_ui", ["--scenario", "plain_control", "--frames", "10", "--png-at", "500:a.png"]),
    ("kite_testserver", []), ("kite_testserver", [BAD]),
    ("kite_testserver", ["--tree", ".", "--port-file", "port", "--journal", BAD]),
    ("kite_testserver", ["--tree", ".", "--port-file", "port", "--journal", "j", "--lifetime", "99999999999999999999"]),
    ("kite_csprite", []), ("kite_csprite", [BAD]), ("kite_csprite", ["build", "a.csspec", BAD]),
    ("kite_csprite", ["picture", "p.png", "png", "4x4x", "quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF"]),
    ("kite_csprite", ["picture", "p.png", "png", "4x4", "quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF", "bogus=1"]),
    ("kite_cspriteview", []), ("kite_cspriteview", [BAD]), ("kite_cspriteview", ["--data", ".", "--sheet", BAD, "p"]),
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
    ("kite_firepng", []), ("kite_firepng", [BAD]), ("kite_firepng", ["f.png", "--c-array", BAD]),
    ("kite_p2dplist", []), ("kite_p2dplist", [BAD]), ("kite_p2dplist", ["p.plist", "a=1", "--embed", BAD, "--gzip"]),
    ("kite_p2d", []), ("kite_p2d", [BAD]), ("kite_p2d", ["--preset", "Fire", "--out", BAD]),
    ("kite_p2d", ["--plist", BAD]),
    ("kite_tmxgen", []), ("kite_tmxgen", [BAD]), ("kite_tmxgen", ["a.tmxspec", BAD]),
    ("kite_tmxinfo", []), ("kite_tmxinfo", [BAD]), ("kite_tmxinfo", ["a.tmx", "b.tmx"]),
    ("kite_map", []), ("kite_map", [BAD]), ("kite_map", ["write", "a.mapspec", "a.map", "--prefix", "0g"]),
    ("kite_map", ["path", "a.map", "0,2", "9,2", "--dist", "inf"]),
    ("kite_map", ["block", "--root", BAD, "/a.map", "0,0"]),
    ("kite_map", ["view", "--root", ".", "--map", "/a.map", "--frames", "5x"]),
    ("kite_map", ["view", "--root", ".", "--map", "/a.map", "--png-at", "1:" + BAD]),
    ("kite_ccbi", []), ("kite_ccbi", [BAD]), ("kite_ccbi", ["render", "a.ccbi", "--size", "4x4", "--out", BAD]),
    ("kite_ccbi", ["trace", "a.ccbi", "--run", "r", "--tag", "1", "--prop", "scale", "--dt", "nan"]),
    ("kite_ccbi", ["render", "a.ccbi", "--size", "4x4", "--out", "o.png", "--tag", "1"]),
    ("kite_ccbi", ["write", "a.ccbispec", BAD]),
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
        # Help is asked anywhere on a line, even on one the program would
        # refuse, and is all that is done.
        lines = [(name, []) for name in dict.fromkeys(name for name, _ in CASES)] + [c for c in CASES if c[1]]
        with tempfile.TemporaryDirectory() as cwd:
            for name, args in lines:
                for word in ("--help", "-h"):
                    with self.subTest(" ".join([name] + args + [word])):
                        path = program(name)
                        self.assertIsNotNone(path, "%s is not built in %s" % (name, BUILD))
                        said = subprocess.run([path] + args + [word], cwd=cwd, capture_output=True, text=True,
                                              timeout=120)
                        self.assertEqual(said.returncode, 0, said.stderr)
                        self.assertIn("usage: ", said.stdout)
                        self.assertEqual(said.stderr, "")
                        self.assertEqual(os.listdir(cwd), [], "it wrote a file")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
