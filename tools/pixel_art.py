#!/usr/bin/env python3
"""Writes a sample's pictures from an art list: each line names a picture
and the drawing in tools/pixelart/ that makes it (small procedural pixel
art in one palette, tools/pixelart/palette.py), so no picture is committed.

  pixel_art.py ART OUT_DIR --root ROOT --csprite EXE

The list holds one directive a line; '#' starts a comment.

  picture NAME.png DRAWING            the drawing as a PNG in OUT_DIR
  sprite NAME.csprite DRAWING [delay=MS] [place=tile]
                                      a csprite package in OUT_DIR (built by
                                      EXE): a thing's picture as the one frame
                                      of the animation NAME, its sort point at
                                      the thing's foot; or a sheet's
                                      animations, a frame every MS ms (100 by
                                      default). place=tile moves the frames for
                                      a map's animated tile (kind 1), which
                                      puts a picture's bottom left corner at
                                      its box's centre, half the box's height
                                      below: moved by half the picture back,
                                      it covers a box of its own size
  ground PREFIX tile=T size=WxH       the blend images of a map whose slices
                                      are named PREFIX..., written below ROOT
                                      where the terrain asks for them
                                      ("." + PREFIX + RRCC + "_a.png")
  band LAYER WIDTH X,Y X,Y ...        the ground's shapes (tools/pixelart/
  pool LAYER X,Y R                    ground.py says what they paint)

DRAWING is MODULE.FUNCTION of tools/pixelart (meadow.tree, town.sky,
hero.sheet, ...). A drawing gives a picture, a thing's picture and its foot
(x, y from the picture's top left), or a sheet and its animations. Errors
name the line and exit 1, so a bad list fails the build.
"""

import argparse
import importlib
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pixelart.canvas import Canvas  # noqa: E402
from pixelart.ground import Ground  # noqa: E402


class Failure(Exception):
    pass


def drawing(name):
    module, _, function = name.partition(".")
    if module not in ("meadow", "town", "hero", "glow") or not function or function.startswith("_"):
        raise Failure("no drawing %s (MODULE.FUNCTION of tools/pixelart)" % name)
    found = getattr(importlib.import_module("pixelart." + module), function, None)
    if not callable(found):
        raise Failure("no drawing %s" % name)
    return found()


def keys(words):
    out = {}
    for word in words:
        key, sep, value = word.partition("=")
        if not sep:
            raise Failure("expected KEY=VALUE, not %s" % word)
        out[key] = value
    return out


def numbers(text, count):
    try:
        values = [float(v) for v in text.split(",")]
    except ValueError:
        values = []
    if len(values) != count:
        raise Failure("expected %d numbers, not %s" % (count, text))
    return values


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def sprite(out, name, made, options, csprite):
    """The csprite package `name` of a drawing's result."""
    stem = os.path.splitext(os.path.basename(name))[0]
    delay = int(options.get("delay", "100"))
    if options.get("place", "tile") != "tile":
        raise Failure("place=tile is the one placement")
    if isinstance(made, tuple) and isinstance(made[1], list):
        picture, animations = made
        sort = (0, 0)
    elif isinstance(made, tuple):
        picture, foot = made
        animations = [(stem, [(0, 0, picture.width, picture.height)])]
        # The sort point counts from the picture's bottom left, y up.
        sort = (foot[0], picture.height - foot[1])
    else:
        raise Failure("%s draws no sprite" % name)
    lines = ["# Written by tools/pixel_art.py.", "scale 100", "texture file %s.png" % stem]
    for animation, frames in animations:
        lines.append("sprite %s loop=0 delay=%d sort=%d,%d" % (animation, delay, sort[0], sort[1]))
        for x, y, w, h in frames:
            ox, oy = (-w / 2.0, h / 2.0) if "place" in options else (0, 0)
            # A file's texture has no size the writer knows: the frame's
            # corner is given as its share of the picture too.
            lines.append("frame tex=0 px=%d,%d,%d,%d frac=%r,%r offset=%g,%g orig=%d,%d" %
                         (x, y, w, h, x / picture.width, y / picture.height, ox, oy, w, h))
    with tempfile.TemporaryDirectory() as work:
        write(os.path.join(work, stem + ".png"), picture.png())
        with open(os.path.join(work, stem + ".csspec"), "w") as f:
            f.write("\n".join(lines) + "\n")
        result = subprocess.run([csprite, "build", os.path.join(work, stem + ".csspec"), os.path.join(out, name)],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure("%s: kite_csprite failed: %s%s" % (name, result.stdout, result.stderr))


def run(art, out, root, csprite):
    ground = None
    grounds = []
    for number, line in enumerate(open(art), 1):
        words = line.split("#")[0].split()
        if not words:
            continue
        try:
            what = words[0]
            if what == "picture" and len(words) == 3:
                made = drawing(words[2])
                picture = made[0] if isinstance(made, tuple) else made
                if not isinstance(picture, Canvas):
                    raise Failure("%s draws no picture" % words[2])
                write(os.path.join(out, words[1]), picture.png())
            elif what == "sprite" and len(words) >= 3:
                sprite(out, words[1], drawing(words[2]), keys(words[3:]), csprite)
            elif what == "ground" and len(words) == 4:
                options = keys(words[2:])
                width, height = numbers(options.get("size", "").replace("x", ","), 2)
                ground = Ground(words[1], int(options.get("tile", "0")), int(width), int(height))
                if ground.tile <= 0:
                    raise Failure("ground needs tile=T")
                grounds.append(ground)
            elif what in ("band", "pool") and ground is None:
                raise Failure("%s before any ground" % what)
            elif what in ("band", "pool") and (len(words) < 2 or words[1] not in ("1", "2")):
                raise Failure("the ground paints layers 1 and 2")
            elif what == "band" and len(words) >= 5:
                ground.band(int(words[1]), float(words[2]), [tuple(numbers(p, 2)) for p in words[3:]])
            elif what == "pool" and len(words) == 4:
                ground.pool(int(words[1]), tuple(numbers(words[2], 2)), float(words[3]))
            else:
                raise Failure("cannot read: %s" % line.strip())
        except ValueError as bad:
            # A number that is not one (tile=, delay=, a band's width).
            sys.exit("pixel_art: %s:%d: %s" % (art, number, bad))
        except Failure as failure:
            sys.exit("pixel_art: %s:%d: %s" % (art, number, failure))
    for ground in grounds:
        for name, picture in ground.images():
            write(os.path.join(root, name), picture.png())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("art", metavar="ART")
    parser.add_argument("out", metavar="OUT_DIR")
    parser.add_argument("--root", required=True, metavar="ROOT")
    parser.add_argument("--csprite", required=True, metavar="EXE")
    args = parser.parse_args()
    run(args.art, args.out, args.root, args.csprite)


if __name__ == "__main__":
    main()
