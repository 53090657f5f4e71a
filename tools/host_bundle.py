#!/usr/bin/env python3
"""Writes the smallest bundle the client launches from, for runs of the
host that need no game: every starter file the launch copies
(Classes/AppDelegate.cpp), each an empty file or folder. The client refuses
a bundle that lacks any of them.

  host_bundle.py OUT

OUT is made when missing; files already there are kept.
"""

import argparse
import os

FILES = ("demo.wvf", "platform/platform.lua", "scriptspak/engineconfig.lua", "scriptspak/device.lua",
         "scriptspak/cn.lua", "res/audio/palvorin_theme.xx", "res/audio/open_film.xx",
         "pack/rawpack/raw_media.pzdb")
FOLDERS = ("platform", "res/loading", "res/film", "res/effect", "res/effect/script", "res/effect/texture")


def write(out):
    for folder in FOLDERS:
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    for name in FILES:
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not os.path.exists(path):
            open(path, "w").close()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", metavar="OUT")
    write(parser.parse_args().out)


if __name__ == "__main__":
    main()
