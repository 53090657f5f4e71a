#!/usr/bin/env python3
"""Every program of tools/ answers its command line as docs/tools.md says.

Given arguments it cannot follow, each prints its usage on stderr and exits
2 before it does anything: no argument where one is needed, an option it
does not know (never taken for a file), a value it cannot read, a flag given
a value with '='. Exit status 1 stays a failure to do the work (a file that
cannot be read or written, a refused input). Asked for help (--help or -h,
anywhere before "--"), each prints its usage on stdout and exits 0, having
done nothing else. And each reads its line as a Linux command is read: an
option's value as `--opt VALUE` or `--opt=VALUE` (the latter taken as it is,
even when it starts with '-'), "--" ending the options (the words after it
are operands, "-x.png" and "--help" too), lists of numbers with blanks after
their separators: small real jobs written that way must succeed.

Every run has an empty folder of its own and no input; the runs go side by
side, as many at once as the machine has cores, and are reported in table
order.

  test_tool_usage.py BUILD_DIR
"""

import concurrent.futures
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

BUILD = None
HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.normpath(os.path.join(HERE, ".."))
BAD = "--no-such-option"
# Refused before any connection is tried (port 9 discards, were one tried).
URL = "http://127.0.0.1:9/a"
# A run that outlives this is stuck: the slowest job here takes seconds even
# sanitized on a loaded machine.
RUN_TIMEOUT = 120

# (program, arguments) a program must refuse; every program of tools/ that
# the build makes, with its commonest mistakes.
CASES = [
    ("kite_pathhash", []), ("kite_pathhash", [BAD]), ("kite_pathhash", ["--classic", "7", "x"]),
    ("kite_pathhash", ["res/a.png", "-q"]), ("kite_pathhash", ["--classic", "3", BAD]),
    ("kite_pathhash", ["--classic=3"]), ("kite_pathhash", ["a.png", "--classic", "3", "x"]),
    ("kite_tgawrite", []), ("kite_tgawrite", [BAD]), ("kite_tgawrite", ["a.tgaspec", BAD]),
    ("kite_tgawrite", ["--", "a.tgaspec"]),
    ("kite_mkfnt", []), ("kite_mkfnt", [BAD]), ("kite_mkfnt", ["font", "a.fntspec", BAD]),
    ("kite_netecho", [BAD]), ("kite_netecho", ["--frames"]), ("kite_netecho", ["--frames", "99999999999999999999"]),
    ("kite_netecho", ["--frames", " 5"]), ("kite_netecho", ["--frames=5x"]), ("kite_netecho", ["--bogus=1"]),
    ("kite_netecho", ["--", "--frames", "5"]),
    ("kite_imgtool", []), ("kite_imgtool", [BAD]), ("kite_imgtool", ["text", "Hi", "--out", BAD]),
    ("kite_imgtool", ["text", "Hi", "--size", "nan", "--out", "t.png"]),
    ("kite_imgtool", ["text", "Hi", "--align", "0x44", "--out", "t.png"]),
    ("kite_imgtool", ["text", "Hi", "--color", "0,0,9", "--out", "t.png"]), ("kite_imgtool", ["compare", BAD, "b.png"]),
    ("kite_imgtool", ["text", "--out", "t.png", "-hello"]), ("kite_imgtool", ["text", "Hi", "--out", "--", "t.png"]),
    ("kite_imgtool", ["text", "Hi", "--color", "0, 0,0 ", "--out", "t.png"]),
    ("kite_httpget", []), ("kite_httpget", [BAD]), ("kite_httpget", [URL, "-o", BAD]),
    ("kite_httpget", [URL, "--timeout-ms", "5s"]), ("kite_httpget", [URL, "--range", "5-2"]),
    ("kite-lua", [BAD]), ("kite-lua", ["--data", BAD, "--write-cookies"]),
    ("kite-lua", ["--data", "d", "--create-cookie", BAD]),
    ("kite_packtool", []), ("kite_packtool", [BAD]), ("kite_packtool", ["wvf-write", "a.wvf", "/a=1x"]),
    ("kite_packtool", ["wvf-write", "a.wvf", "/a=1", "--cut"]), ("kite_packtool", ["wvf-write", "a.wvf", BAD, "/a=1"]),
    ("kite_packtool", ["pak-write", BAD, "dir"]), ("kite_packtool", ["pack-write", "raw", "root", "media", "/a=1"]),
    ("kite_packtool", ["difflist-write", "a.zip", "--tag"]), ("kite_packtool", ["deflate", "a", BAD]),
    ("kite_packtool", ["difflist-dump", BAD]), ("kite_packtool", ["wvf-write", "a.wvf", "--magic=TOOLONG", "/a=1"]),
    ("kite_fx", []), ("kite_fx", [BAD]), ("kite_fx", ["actions", "--out", BAD]),
    ("kite_fx", ["glyph_cache", "--dump-cache", BAD]), ("kite_fx", ["grids", "nothing"]),
    ("kite_fx", ["run", "--frames", "2.5", "x"]), ("kite_fx", ["run", "--png", BAD, "x"]),
    ("kite_fx", ["run", "--bg", "1,2,4294967297", "x"]), ("kite_fx", ["roundtrip", BAD, "a.xml"]),
    ("kite_fx", ["value", "dyn", "fixed:1", "inf"]), ("kite_fx", ["texture", BAD, "4x4", "disc=ff0000ff"]),
    ("kite_fx", ["mesh", "build", "a.spec", BAD]), ("kite_fx", ["run", "--bg", "1,2 ,3", "x"]),
    ("kite_fx", ["actions", "--", "--trace"]), ("kite_fx", ["skeleton", "play", "a.skel", "--anim", "a", "--times"]),
    ("kite_luatest", []), ("kite_luatest", [BAD, "x.lua"]), ("kite_luatest", ["--output", BAD, "x.lua"]),
    ("kite_luatest", ["--data", BAD, "x.lua"]), ("kite_luatest", ["--output=", "x.lua"]),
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
    ("kite_watershot", ["--cells", "99999999999,1"]), ("kite_watershot", ["--cells", "1 ,1"]),
    ("kite_drawshot", []), ("kite_drawshot", [BAD]), ("kite_drawshot", ["--out", "x.png", "--scale-factor", "0"]),
    ("kite_drawshot", ["--out", BAD]), ("kite_drawshot", ["--out="]), ("kite_drawshot", ["--out", "--", "x.png"]),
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

# (program, arguments) with a flag that takes no value given one after '=':
# refused like the lines above, the reason naming the flag.
GIVEN_A_VALUE = [
    ("kite_tmxinfo", ["--tiles=1", "a.tmx"]), ("kite_p2d", ["--preset", "Fire", "--trace=1"]),
    ("kite_transition", ["SlideInL", "--push=yes"]), ("kite_fx", ["--list=all"]), ("kite_fx", ["run", "--once=1", "x"]),
    ("kite_fx", ["actions", "--trace=1"]), ("kite_fx", ["roundtrip", "--test-types=1", "a.xml"]),
    ("kite-lua", ["--echo-log=1"]), ("kite_packtool", ["wvf-write", "a.wvf", "--no-names=1", "/a=1"]),
    ("kite_p2dplist", ["p.plist", "a=1", "--embed", "i.png", "--gzip=1"]),
    ("kite_map", ["view", "--root", ".", "--map", "/a.map", "--trace=1"]), ("kite_ui", ["--list=all"]),
    ("kite_luatest", ["--window=1", "x.lua"]),
]


def read(path):
    with open(os.path.join(TESTS, path), "rb") as f:
        return f.read()


def deflated(path):
    """A file of the tree as the resource service wants it: a zlib stream."""
    return zlib.compress(read(path))


LAYOUT = b'<Window Type="CCControl" Name="panel"><Window Type="CCButton" Name="ok"/></Window>'
LUA_TEST = b'KiteTest.case("one", function() KiteTest.eq(1, 1) end)\n'
QUAD = "quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF"

# Small real jobs written the way the habit allows: (program, arguments,
# files the folder holds first (None: a folder), runs before it there).
# Every run must exit 0 without printing a usage. Each program has one with
# --opt=VALUE (but those with no option that takes a value) and one with
# "--" (but those without operands), before an operand that starts with '-'
# where one may.
# "{url}" is a file the test serves on loopback. Tools that wait on a
# worker's load get frames enough for a loaded machine; they stop once it
# has come.
WORKS = [
    ("kite_pathhash", ["--classic=3", "abc"], {}, []),
    ("kite_pathhash", ["--", "-weird.png", "--help", "-h"], {}, []),
    ("kite_tgawrite", ["--", "-atlas.tgaspec", "."], {"-atlas.tgaspec": read("data/tilemaps/atlas.tgaspec")}, []),
    ("kite_mkfnt", ["font", "--", "-w.fntspec", "-w.fnt"], {"-w.fntspec": read("data/bmfont/wide_code.fntspec")}, []),
    ("kite_netecho", ["--frames=5", "--size=16", "--timeout-ms=60000"], {}, []),
    ("kite_imgtool", ["text", "Hi", "--size=12", "--color=1, 0.5, 0", "--out=-t.png"], {}, []),
    ("kite_imgtool", ["text", "--out", "t.png", "--", "-hello"], {}, []),
    ("kite_imgtool", ["decode", "--", "-t.png"], {}, [("kite_imgtool", ["text", "Hi", "--out=-t.png"])]),
    ("kite_httpget", ["--timeout-ms=60000", "--range=0-3", "{url}"], {}, []),
    ("kite_httpget", ["-o", "body", "--", "{url}"], {}, []),
    ("kite-lua", ["--data=--odd", "-e", "-- a comment", "-e", "x = 1"], {"--odd": None}, []),
    ("kite-lua", ["-e", "x = 1", "--", "-b.lua"], {"-b.lua": b"y = 2\n"}, []),
    ("kite_packtool", ["wvf-write", "a.wvf", "--count=1", "--magic=--X", "/a=1"], {}, []),
    ("kite_packtool", ["wvf-write", "--", "-a.wvf", "/a=1"], {}, []),
    ("kite_fx", ["run", "--frames=2", "--png", "p.png", "--size=32x 32", "--bg", "128, 128, 128", "once3s"],
     {"fx/once3s.xml": deflated("data/fx/once3s.xml")}, []),
    ("kite_fx", ["texture", "--", "-t.png", "4x4", "quad=FF0000FF, 00FF00FF, 0000FFFF, FFFFFFFF"], {}, []),
    ("kite_luatest", ["--output=out", "--", "-a.lua"], {"-a.lua": LUA_TEST}, []),
    ("kite_ui", ["--scenario=plain_control", "--frames=2"], {}, []),
    ("kite_testserver", ["--tree=.", "--port-file=port", "--journal=journal", "--lifetime=1"], {}, []),
    ("kite_csprite", ["picture", "--", "-p.png", "png", "4x4", QUAD], {}, []),
    ("kite_cspriteview", ["--data=cs", "--frames=600", "--sheet=s.png", "anim.csprite"], {"cs": None},
     [("kite_csprite", ["build", os.path.join(TESTS, "data/csprite/anim.csspec"), "cs/anim.csprite"])]),
    ("kite_cspriteview", ["--data", "cs", "--frames", "600", "--", "-anim.csprite"], {"cs": None},
     [("kite_csprite", ["build", os.path.join(TESTS, "data/csprite/anim.csspec"), "cs/-anim.csprite"])]),
    ("kite_props", ["get", "node", "--set=ScaleX=2", "--frames=1"], {}, []),
    ("kite_props", ["list", "--", "node"], {}, []),
    ("kite_layoutdump", ["--data=d", "--frames=1", "--", "-a.layout"], {"d/-a.layout": zlib.compress(LAYOUT)}, []),
    ("kite_lang", ["dump", "--", "-lang.xml"], {"-lang.xml": read("extensions/GUI/data/lang_fixture.xml")}, []),
    ("kite_lang", ["async", "lang.xml", "--data=d", "--frames=600"],
     {"d/lang.xml": deflated("extensions/GUI/data/lang_fixture.xml")}, []),
    ("kite_watershot", ["--cells", "1,1; 2,1", "--cell-size=32"], {}, []),
    ("kite_drawshot", ["--out=x.png", "--scale-factor=2"], {}, []),
    ("kite_transition", ["Fade", "--colour", "0, 255, 0", "--duration=0.1", "--size=64x 48"], {}, []),
    ("kite_transition", ["--", "Fade"], {}, []),
    ("kite_firepng", ["--c-array=fire.cpp", "--", "-fire.png"], {}, []),
    ("kite_p2dplist", ["--", "-p.plist", "maxParticles=5"], {}, []),
    ("kite_p2dplist", ["p.plist", "maxParticles=5", "--raw-data=--odd"], {}, []),
    ("kite_p2d", ["--preset=Fire", "--frames=2", "--dt=0.02"], {}, []),
    ("kite_tmxgen", ["--", "-ortho.tmxspec", "."], {"-ortho.tmxspec": read("data/tilemaps/golden_ortho.tmxspec")}, []),
    ("kite_tmxinfo", ["--tiles", "--", "-ortho.tmx"], {"-ortho.tmxspec": read("data/tilemaps/golden_ortho.tmxspec")},
     [("kite_tmxgen", ["--", "-ortho.tmxspec", "."])]),
    ("kite_map", ["write", os.path.join(TESTS, "data/map/maze.mapspec"), "--", "-maze.map"], {}, []),
    ("kite_map", ["path", "--dist=2", "maze.map", "0,2", "9, 2"], {},
     [("kite_map", ["write", os.path.join(TESTS, "data/map/maze.mapspec"), "maze.map"])]),
    ("kite_map", ["view", "--root=.", "--map=/maze.map", "--frames=2", "--camera", "10, 10", "--size=64x64"], {},
     [("kite_map", ["write", os.path.join(TESTS, "data/map/maze.mapspec"), "maze.map"])]),
    ("kite_ccbi", ["write", os.path.join(TESTS, "fixtures/ccbi/min.txt"), "--", "-min.ccbi"], {}, []),
    ("kite_ccbi", ["render", "min.ccbi", "--size=4x4", "--out=o.png"], {},
     [("kite_ccbi", ["write", os.path.join(TESTS, "fixtures/ccbi/min.txt"), "min.ccbi"])]),
]
NO_VALUES = {"kite_tgawrite", "kite_mkfnt", "kite_tmxgen", "kite_csprite", "kite_tmxinfo"}
NO_OPERANDS = {"kite_netecho", "kite_ui", "kite_testserver", "kite_watershot", "kite_drawshot", "kite_p2d"}


def program(name):
    for place in ("tools", "linux"):
        path = os.path.join(BUILD, place, name)
        if os.path.isfile(path):
            return path
    return None


class Served(http.server.BaseHTTPRequestHandler):
    BODY = b"kite tools\n"

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(len(self.BODY)))
        self.end_headers()
        self.wfile.write(self.BODY)

    def log_message(self, *args):
        pass


def run_line(name, args, files=None, before=()):
    """Runs a command line in an empty folder of its own (holding `files`
    after the runs `before`); answers (what failed first, or None; the last
    run; the folder's files after it)."""
    with tempfile.TemporaryDirectory() as cwd:
        for path, content in (files or {}).items():
            if content is None:
                os.makedirs(os.path.join(cwd, path), exist_ok=True)
                continue
            os.makedirs(os.path.dirname(os.path.join(cwd, path)), exist_ok=True)
            with open(os.path.join(cwd, path), "wb") as f:
                f.write(content)
        said = None
        for step, (tool, words) in enumerate(list(before) + [(name, args)]):
            path = program(tool)
            if path is None:
                return "%s is not built in %s" % (tool, BUILD), None, []
            said = subprocess.run([path] + words, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=RUN_TIMEOUT)
            if step < len(before) and said.returncode != 0:
                return "the run before, %s %s, failed:\n%s" % (tool, " ".join(words), said.stderr), said, []
        return None, said, sorted(os.listdir(cwd))


class ToolUsage(unittest.TestCase):
    """The runs go to one pool as the class starts; each test reads its own
    in table order."""

    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Served)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d/file" % cls.server.server_address[1]
        cls.pool = concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2)
        refused = CASES + GIVEN_A_VALUE
        cls.refused = [(line, cls.pool.submit(run_line, *line)) for line in refused]
        # Help is asked anywhere on a line before "--", even on one the
        # program would refuse, and is all that is done.
        lines = [(name, []) for name in dict.fromkeys(name for name, _ in refused)]
        lines += [line for line in refused if line[1] and "--" not in line[1]]
        cls.help = [((name, args + [word]), cls.pool.submit(run_line, name, args + [word]))
                    for name, args in lines for word in ("--help", "-h")]
        cls.works = []
        for name, args, files, before in WORKS:
            args = [word.replace("{url}", url) for word in args]
            cls.works.append(((name, args), cls.pool.submit(run_line, name, args, files, before)))

    @classmethod
    def tearDownClass(cls):
        cls.pool.shutdown(wait=True, cancel_futures=True)
        cls.server.shutdown()
        cls.server.server_close()

    def check(self, runs, expect):
        """expect(line, run, files left) for each run, in table order."""
        for (name, args), future in runs:
            with self.subTest(" ".join([name] + args)):
                failed, said, left = future.result()
                self.assertIsNone(failed, failed)
                expect((name, args), said, left)

    def test_bad_arguments(self):
        def refused(line, said, left):
            self.assertEqual(said.returncode, 2, said.stderr)
            self.assertIn("usage: ", said.stderr)
            self.assertEqual(said.stdout, "")
            self.assertEqual(left, [], "it wrote a file")
            if line in GIVEN_A_VALUE:
                flag = next(word for word in line[1] if word.startswith("--") and "=" in word).split("=")[0]
                self.assertIn(flag + " takes no value", said.stderr)

        self.check(self.refused, refused)

    def test_help(self):
        def helped(_, said, left):
            self.assertEqual(said.returncode, 0, said.stderr)
            self.assertIn("usage: ", said.stdout)
            self.assertEqual(said.stderr, "")
            self.assertEqual(left, [], "it wrote a file")

        self.check(self.help, helped)

    def test_the_habit_at_work(self):
        def worked(_, said, __):
            self.assertEqual(said.returncode, 0, said.stdout + said.stderr)
            self.assertNotIn("usage: ", said.stdout + said.stderr)

        self.check(self.works, worked)

    def test_every_program_is_in_the_tables(self):
        names = set(name for name, _ in CASES)
        attached = set(name for name, args, _, _ in WORKS if any(w.startswith("--") and "=" in w for w in args))
        ended = set(name for name, args, _, _ in WORKS if "--" in args)
        self.assertEqual(attached, names - NO_VALUES)
        self.assertEqual(ended, names - NO_OPERANDS)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
