#!/usr/bin/env python3
"""Every program of tools/ given arguments it cannot follow prints its usage
on stderr and exits 2, as docs/tools.md says, before it does anything: no
argument where one is needed, an option it does not know (never taken for a
file), a value it cannot read. Exit status 1 stays a failure to do the work
(a file that cannot be read or written, a refused input).

  test_tool_usage.py BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

BUILD = None
BAD = "--no-such-option"

# (program, arguments) a program must refuse; every program of tools/ that
# the build makes, with its commonest mistakes.
CASES = [
    ("kite_pathhash", []), ("kite_pathhash", [BAD]), ("kite_pathhash", ["--classic", "7", "x"]),
    ("kite_tgawrite", []), ("kite_tgawrite", [BAD]),
    ("kite_mkfnt", []), ("kite_mkfnt", [BAD]),
    ("kite_netecho", [BAD]), ("kite_netecho", ["--frames"]),
    ("kite_imgtool", []), ("kite_imgtool", [BAD]),
    ("kite_httpget", []), ("kite_httpget", [BAD]),
    ("kite-lua", [BAD]),
    ("kite_packtool", []), ("kite_packtool", [BAD]),
    ("kite_fx", []), ("kite_fx", [BAD]),
    ("kite_luatest", []), ("kite_luatest", [BAD, "x.lua"]),
    ("kite_ui", []), ("kite_ui", [BAD]),
    ("kite_testserver", []), ("kite_testserver", [BAD]),
    ("kite_csprite", []), ("kite_csprite", [BAD]),
    ("kite_cspriteview", []), ("kite_cspriteview", [BAD]),
    ("kite_props", []), ("kite_props", [BAD]),
    ("kite_layoutdump", []), ("kite_layoutdump", [BAD]),
    ("kite_lang", []), ("kite_lang", [BAD]),
    ("kite_watershot", [BAD]),
    ("kite_drawshot", []), ("kite_drawshot", [BAD]), ("kite_drawshot", ["--out", "x.png", "--scale-factor", "0"]),
    ("kite_transition", []), ("kite_transition", [BAD]), ("kite_transition", ["SlideInL", BAD]),
    ("kite_firepng", []), ("kite_firepng", [BAD]),
    ("kite_p2dplist", []), ("kite_p2dplist", [BAD]),
    ("kite_p2d", []), ("kite_p2d", [BAD]),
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


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
