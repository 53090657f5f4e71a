#!/usr/bin/env python3
"""Writes the client's bundle and its server's tree for a whole start-up,
from the readable sources of samples/startup, with the project's writers:

  OUT/bundle   the application bundle: configuration scripts, demo.wvf
               (installed version 100), the script package scriptspak/game.pak
               at version 1, the loading and login screens' csprites in the
               raw pack "raw_media", the first-run folders
  OUT/server   the update, login and statistics server's tree for
               kite_testserver: the configuration reply, version.wvf at 2
               listing the pack lists bin.wvf, raw_media.wvf and min_demo.wvf
               (minimum version 50), the difference request's answer, the
               format-2 difference list of the two files (game.pak at
               version 2 and the picture /res/e2e/hero.csprite), the files
               themselves and the login server's ticket reply
  OUT/game.txt the game server's script for every connection

  startup_tree.py --sample DIR --out DIR --packtool EXE --csprite EXE [--hero SPEC]
                  [--base DIR] [--map EXE] [--tmxgen EXE]

--hero names the picture's csprite description (the sample's hero.csspec by
default). --base takes the bundle, the server tree, the screens and the game
server's script from another sample (the files of the sample's own server/
still win, its game.txt and its configuration reply among them), for a
sample that starts up like that one. A sample's res/ folder
joins the update, each file under its own path: a .csspec is built into a
.csprite, a .mapspec into a .map (kite_map, --map) with its pictures, a
.tmxspec into a .tmx with its tilesets and sheets (kite_tmxgen, --tmxgen),
a .picture ("WxH quad=..." as kite_csprite picture reads it) into a .png,
a .layout or .xml (interface layouts, language files, particle scripts)
deflated, a .watermask (the side of the water's mask atlas in texels, then
"shore" for water with a shore's shape) into a .csprite of that atlas
(tools/water_mask.py), an .art list into the pictures it names
(tools/pixel_art.py; ahead of the folder's other files, which may use
them), any other file as it is.

A sample's packs/NAME/ folders join the bundle's file packs: every file
below one goes into the pack NAME under its own path, an .art list drawn
and a .layout or .xml deflated as in res/ (a raw pack for "raw_media", which
the loading screen reads before any update, an SQLite pack for the others,
as the client's work mode 3 keeps "media" and "default"); the remote
version lists give them version 1, as the screens. The loading screen and
the login scene find their particle effects there.

OUT is made afresh; a writer that fails stops it with its message.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

REMOTE = 2
MINIMUM = 50
INSTALLED = 100
SCREENS = ("engine_loading", "engine_lading_back", "loading_bg_1", "login_new")


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("startup_tree: %s failed (%d): %s%s" % (" ".join(command), result.returncode, result.stdout,
                                                         result.stderr))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def build_water_mask(source, out, csprite):
    """The water's mask atlas, `source` naming its side (and "shore" for
    shore-shaped water), as the csprite `out`."""
    words = [word for line in open(source) for word in line.split("#")[0].split()]
    if not 1 <= len(words) <= 2 or not words[0].isdigit() or words[1:] not in ([], ["shore"]):
        sys.exit("startup_tree: %s: the atlas's side in texels expected, then \"shore\" or nothing" % source)
    with tempfile.TemporaryDirectory() as work:
        run(sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "water_mask.py"), work, words[0],
            *["--" + word for word in words[1:]])
        run(csprite, "build", os.path.join(work, "mask.csspec"), out)


def place(source, target):
    """A file as the client reads it: interface layouts and XML files
    (language files, particle scripts) deflated, since the client's resource
    service inflates these two kinds; any other as it is."""
    if os.path.splitext(source)[1] in (".layout", ".xml"):
        with open(source, "rb") as plain, open(target, "wb") as packed:
            packed.write(zlib.compress(plain.read(), 9))
    else:
        shutil.copy(source, target)


def build_packs(sources, work, csprite):
    """The files of a sample's packs/ folder, drawn and copied below `work`:
    {pack name: [(path in the pack, file)]}."""
    packs = {}
    if not os.path.isdir(sources):
        return packs
    for name in sorted(os.listdir(sources)):
        into = os.path.join(work, "packs", name)
        for folder, _, names in sorted(os.walk(os.path.join(sources, name))):
            target = os.path.normpath(os.path.join(into, os.path.relpath(folder, os.path.join(sources, name))))
            os.makedirs(target, exist_ok=True)
            for file in sorted(names, key=lambda n: (not n.endswith(".art"), n)):
                if file.endswith(".art"):
                    run(sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pixel_art.py"),
                        os.path.join(folder, file), target, "--root", target, "--csprite", csprite)
                else:
                    place(os.path.join(folder, file), os.path.join(target, file))
        packs[name] = [("/" + os.path.relpath(path, into), path) for path in sorted(files_below(into))]
    return packs


def files_below(root):
    return {os.path.join(folder, name) for folder, _, names in os.walk(root) for name in names}


def build_resources(sources, remote_files, args, csprite):
    """Builds the files of a sample's res/ folder into the server's tree
    under /res; gives their paths as the update lists them (a writer may put
    files elsewhere in the update, as the terrain's blend images)."""
    if not os.path.isdir(sources):
        return []
    target = os.path.join(remote_files, "res")
    before = files_below(remote_files)
    for folder, _, names in sorted(os.walk(sources)):
        rel = os.path.relpath(folder, sources)
        into = os.path.normpath(os.path.join(target, rel))
        os.makedirs(into, exist_ok=True)
        for name in sorted(names, key=lambda n: (not n.endswith(".art"), n)):
            source = os.path.join(folder, name)
            stem, ext = os.path.splitext(name)
            if ext == ".art":
                run(sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pixel_art.py"), source,
                    into, "--root", remote_files, "--csprite", csprite)
            elif ext == ".csspec":
                run(csprite, "build", source, os.path.join(into, stem + ".csprite"))
            elif ext == ".mapspec":
                if not args.map:
                    sys.exit("startup_tree: %s needs --map" % source)
                run(args.map, "write", source, os.path.join(into, stem + ".map"))
            elif ext == ".picture":
                # One line: "WxH quad=C1,C2,C3,C4" or "WxH cells=... cuts=...".
                words = open(source).read().split("#")[0].split()
                run(csprite, "picture", os.path.join(into, stem + ".png"), "png", *words)
            elif ext == ".watermask":
                build_water_mask(source, os.path.join(into, stem + ".csprite"), csprite)
            elif ext == ".tmxspec":
                if not args.tmxgen:
                    sys.exit("startup_tree: %s needs --tmxgen" % source)
                run(args.tmxgen, source, into)
            else:
                place(source, os.path.join(into, name))
    return ["/" + os.path.relpath(path, remote_files) for path in sorted(files_below(remote_files) - before)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sample", required=True, metavar="DIR")
    parser.add_argument("--out", required=True, metavar="DIR")
    parser.add_argument("--packtool", required=True, metavar="EXE")
    parser.add_argument("--csprite", required=True, metavar="EXE")
    parser.add_argument("--hero", metavar="SPEC")
    parser.add_argument("--base", metavar="DIR")
    parser.add_argument("--map", metavar="EXE")
    parser.add_argument("--tmxgen", metavar="EXE")
    args = parser.parse_args()
    sample = os.path.abspath(args.sample)
    base = os.path.abspath(args.base) if args.base else sample
    out = os.path.abspath(args.out)
    hero_spec = os.path.abspath(args.hero or os.path.join(sample, "hero.csspec"))
    if not os.path.exists(hero_spec):
        hero_spec = os.path.join(base, "hero.csspec")
    pack, csprite = args.packtool, args.csprite
    # What the tree is made from and with is there before the old tree goes,
    # so a mistake leaves neither a half-made tree nor a trace of Python.
    for folder in dict.fromkeys([sample, base]):
        if not os.path.isdir(folder):
            print("startup_tree: no folder %s" % folder, file=sys.stderr)
            return 1
    for exe in (pack, csprite, args.map, args.tmxgen):
        if exe and not shutil.which(exe):
            print("startup_tree: no program %s" % exe, file=sys.stderr)
            return 1

    shutil.rmtree(out, ignore_errors=True)
    bundle = os.path.join(out, "bundle")
    server = os.path.join(out, "server")
    work = os.path.join(out, "work")
    shutil.copytree(os.path.join(base, "bundle"), bundle)
    shutil.copytree(os.path.join(base, "server"), server, ignore=shutil.ignore_patterns("game.txt"))
    own_server = os.path.join(sample, "server")
    if base != sample and os.path.isdir(own_server):
        shutil.copytree(own_server, server, ignore=shutil.ignore_patterns("game.txt"), dirs_exist_ok=True)
    game = os.path.join(sample, "server", "game.txt")
    shutil.copy(game if os.path.exists(game) else os.path.join(base, "server", "game.txt"),
                os.path.join(out, "game.txt"))

    # The bundle: the installed version, version 1 of the scripts (taken
    # from the bundle's scriptspak/ by the first run's file release), the
    # screens' pictures in the raw pack the loading screen reads them from.
    run(pack, "wvf-write", os.path.join(bundle, "demo.wvf"), "/bin/ios.monitor=%d" % INSTALLED)
    run(pack, "pak-write", os.path.join(bundle, "scriptspak", "game.pak"), "--prefix", "scripts",
        os.path.join(sample, "scripts", "v1"))
    entries = []
    for name in SCREENS:
        made = os.path.join(work, "res", "loading", name + ".csprite")
        os.makedirs(os.path.dirname(made), exist_ok=True)
        run(csprite, "build", os.path.join(base, "screens", name + ".csspec"), made)
        entries.append("/res/loading/%s.csprite=1:%s" % (name, made))
    packs = build_packs(os.path.join(sample, "packs"), work, csprite)
    entries += ["%s=1:%s" % (path, made) for path, made in packs.get("raw_media", [])]
    run(pack, "pack-write", "raw", bundle, "raw_media", *entries)
    for name, files in sorted(packs.items()):
        if name != "raw_media":
            run(pack, "pack-write", "sqlite", bundle, name, *["%s=1:%s" % (path, made) for path, made in files])

    # The server: what changed since version 0 is version 2 of the scripts
    # and the picture, both needed before the game starts (order 0).
    remote_files = os.path.join(server, "res")
    game_pak = os.path.join(remote_files, "scriptspak", "game.pak")
    hero = os.path.join(remote_files, "res", "e2e", "hero.csprite")
    run(pack, "pak-write", game_pak, "--prefix", "scripts", os.path.join(sample, "scripts", "v2"))
    os.makedirs(os.path.dirname(hero), exist_ok=True)
    run(csprite, "build", hero_spec, hero)
    extra = build_resources(os.path.join(sample, "res"), remote_files, args, csprite)

    lists = os.path.join(server, "diff", "version", "remote")
    pack_lists = os.path.join(remote_files, "version", "remote")
    os.makedirs(lists, exist_ok=True)
    os.makedirs(pack_lists, exist_ok=True)
    more = sorted(name for name in packs if name != "raw_media")
    run(pack, "wvf-write", os.path.join(lists, "version.wvf"),
        *["/version/remote/%s=%d" % (name, REMOTE)
          for name in ["version.wvf", "bin.wvf", "raw_media.wvf", "min_demo.wvf"] + [n + ".wvf" for n in more]])
    run(pack, "wvf-write", os.path.join(pack_lists, "bin.wvf"), "/scriptspak/game.pak=%d" % REMOTE)
    run(pack, "wvf-write", os.path.join(pack_lists, "raw_media.wvf"),
        *(["/res/loading/%s.csprite=1" % name for name in SCREENS] + ["/res/e2e/hero.csprite=%d" % REMOTE] +
          ["%s=1" % path for path, _ in packs.get("raw_media", [])] +
          ["%s=%d" % (path, REMOTE) for path in extra]))
    for name in more:
        run(pack, "wvf-write", os.path.join(pack_lists, name + ".wvf"), *["%s=1" % path for path, _ in packs[name]])
    run(pack, "wvf-write", os.path.join(pack_lists, "min_demo.wvf"), "/bin/ios.monitor=%d" % MINIMUM)
    write(os.path.join(server, "cgi", "update.php?file_diff=%d_0" % REMOTE),
          '{"code":0,"msg":"diff_%d_0.zip"}' % REMOTE)
    run(pack, "difflist-write", os.path.join(lists, "diff_%d_0_v2.zip" % REMOTE), "--format", "2",
        "0:/scriptspak/game.pak=" + game_pak, "0:/res/e2e/hero.csprite=" + hero,
        *["0:%s=%s" % (path, os.path.join(remote_files, path.lstrip("/"))) for path in extra])
    shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
