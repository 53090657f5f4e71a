#!/usr/bin/env python3
"""Writes a soak's events file from a sample's own: the sample's round played
over and over for a given number of frames, with a "stats" line before the
first round and at the end of every round.

  tools/soak_events.py EVENTS FRAMES OUT [MORE]

The round is every entry counted from the game's start ("start+N") after the
file's first "shot" and before its "terminate", its shots left out (a soak
keeps no pictures), then MORE's entries ("start+N" lines in the same count
of frames): what a round needs to end where it began, such as the way back
to where the first walk set out. Rounds follow each other with a pause, each
one's entries at the same distances as in the file, until the next round would end
past FRAMES; then the client is told to end. The stats lines fall at the
same point of every round, so a count that differs from round to round is
one the round left behind.
"""

import argparse
import sys

# Frames between one round's last entry and the next one's first: room for
# a walk the last entry started to end (the world sample's hero covers 300
# pixels a second).
PAUSE = 100


def read_round(path, whole=False):
    """The round's (frame, entry) pairs of an events file; `whole` takes
    every entry, not only those between the first shot and the end."""
    entries, shot_seen = [], whole
    for line in open(path, encoding="utf-8"):
        words = line.split(None, 2)
        if len(words) < 2 or line.startswith("#") or not words[0].startswith("start+"):
            continue
        frame, verb = int(words[0][len("start+"):]), words[1]
        if verb == "terminate":
            break
        if verb == "shot":
            shot_seen = True
            continue
        if shot_seen:
            entries.append((frame, line.split(None, 1)[1].rstrip("\n")))
    if not entries and not whole:
        sys.exit("soak_events: %s has no round between its first shot and its terminate" % path)
    return entries


def soak(entries, frames):
    first = entries[0][0]
    period = entries[-1][0] - first + PAUSE
    out = ["start+%d stats" % (first - 1)]
    start = first
    while start + period <= frames:
        out += ["start+%d %s" % (start + frame - first, rest) for frame, rest in entries]
        out.append("start+%d stats" % (start + period - 2))
        start += period
    if len(out) == 1:
        sys.exit("soak_events: %d frames hold no round of %d" % (frames, period))
    out.append("start+%d terminate" % (start + 1))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("events", metavar="EVENTS")
    parser.add_argument("frames", metavar="FRAMES")
    parser.add_argument("out", metavar="OUT")
    parser.add_argument("more", metavar="MORE", nargs="?")
    args = parser.parse_args()
    if not (args.frames.isascii() and args.frames.isdigit()) or int(args.frames) == 0:
        parser.error("FRAMES must be a whole number of frames above 0, not %s" % args.frames)
    try:
        entries = read_round(args.events)
        if args.more:
            entries = sorted(entries + read_round(args.more, whole=True), key=lambda entry: entry[0])
        lines = soak(entries, int(args.frames))
        with open(args.out, "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
    except OSError as e:
        sys.exit("soak_events: %s" % e)
    return 0


if __name__ == "__main__":
    sys.exit(main())
