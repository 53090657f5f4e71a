#!/usr/bin/env python3
"""Holds the README and the pages under docs/ to what a reader needs of them.

Faults, each one line naming the file (and the line) and what is wrong:
  - a link or picture to a file of the tree that does not exist, or to an
    anchor (#heading) that no heading of the target page gives;
  - the README is over 150 lines, or one of its lines over 400 characters
    (the front page is read in a few minutes; the design lives in docs/);
  - a page under docs/ has no heading, or a paragraph (a block of lines, a
    list item or a table row) over 1,500 characters;
  - the README's screenshot differs from the golden of the start-up sample's
    last frame, so the picture a newcomer sees is what the client draws.
Prints "docs: N pages, M links" when all hold.

Usage: docs_check.py --root DIR
"""

import argparse
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
README_LINES = 150
README_LINE_CHARS = 400
PARAGRAPH_CHARS = 1500
SCREENSHOT = "docs/screenshot.png"
SAMPLE_GOLDEN = "tests/golden/e2e_sample.png"


def pages(root):
    """The README and every Markdown page under docs/, as tree paths."""
    found = ["README.md"] if os.path.isfile(os.path.join(root, "README.md")) else []
    for base, dirs, files in os.walk(os.path.join(root, "docs")):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(".md"):
                found.append(os.path.relpath(os.path.join(base, name), root))
    return found


def prose_lines(text):
    """(number, line) of the lines outside fenced and indented code blocks."""
    fenced = False
    previous_blank = True
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        # An indented block after a blank line is code, unless it goes on a list item.
        if previous_blank and line.startswith("    ") and not line.lstrip().startswith(("-", "*", "|")):
            yield number, ""
            continue
        previous_blank = not line.strip()
        yield number, line


def anchor(heading):
    """The anchor a Markdown viewer gives a heading: lower case, punctuation
    dropped, spaces as hyphens."""
    text = re.sub(r"[`*_]", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, errors="replace") as f:
        return {anchor(m.group(2)) for _, line in prose_lines(f.read()) for m in [HEADING.match(line)] if m}


def paragraphs(text):
    """(first line number, text) of each paragraph: a block of lines, with a
    list item, a table row or a heading starting a block of its own."""
    block, start = [], 0
    for number, line in prose_lines(text):
        stripped = line.strip()
        starts_own = stripped.startswith(("- ", "* ", "|", "#")) or re.match(r"^\d+\. ", stripped)
        if not stripped or starts_own:
            if block:
                yield start, " ".join(block)
            block, start = [], number
            if not stripped:
                continue
        if not block:
            start = number
        block.append(stripped)
    if block:
        yield start, " ".join(block)


def check(root):
    faults = []
    link_count = 0
    listed = pages(root)
    for page in listed:
        with open(os.path.join(root, page), errors="replace") as f:
            text = f.read()
        here = os.path.dirname(page)
        for number, line in prose_lines(text):
            for m in LINK.finditer(line):
                target = m.group(1)
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                    continue  # a web address: nothing in the tree to resolve
                link_count += 1
                path, _, fragment = target.partition("#")
                full = os.path.normpath(os.path.join(root, here, path)) if path else os.path.join(root, page)
                if not os.path.exists(full):
                    faults.append("%s:%d: link to %s, which does not exist" % (page, number, target))
                elif fragment and full.endswith(".md") and fragment not in anchors(full):
                    faults.append("%s:%d: link to %s, whose page has no heading #%s"
                                  % (page, number, target, fragment))
        lines = text.splitlines()
        if page == "README.md":
            if len(lines) > README_LINES:
                faults.append("README.md: %d lines, more than %d" % (len(lines), README_LINES))
            for number, line in enumerate(lines, 1):
                if len(line) > README_LINE_CHARS:
                    faults.append("README.md:%d: a line of %d characters, more than %d"
                                  % (number, len(line), README_LINE_CHARS))
            continue
        if not any(HEADING.match(line) for _, line in prose_lines(text)):
            faults.append("%s: no heading" % page)
        for number, paragraph in paragraphs(text):
            if len(paragraph) > PARAGRAPH_CHARS:
                faults.append("%s:%d: a paragraph of %d characters, more than %d"
                              % (page, number, len(paragraph), PARAGRAPH_CHARS))

    shot, golden = os.path.join(root, SCREENSHOT), os.path.join(root, SAMPLE_GOLDEN)
    if os.path.isfile(golden):
        with open(golden, "rb") as g:
            want = g.read()
        have = None
        if os.path.isfile(shot):
            with open(shot, "rb") as f:
                have = f.read()
        if have != want:
            faults.append("%s: differs from %s, the sample's last frame (copy it over)" % (SCREENSHOT, SAMPLE_GOLDEN))
    return faults, len(listed), link_count


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    args = parser.parse_args()
    faults, count, links = check(args.root)
    for fault in faults:
        print(fault)
    if faults:
        print("docs: %d fault(s)" % len(faults))
        return 1
    print("docs: %d pages, %d links" % (count, links))
    return 0


if __name__ == "__main__":
    sys.exit(main())
