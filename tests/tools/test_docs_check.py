#!/usr/bin/env python3
"""The docs check on small trees: a README, two pages under docs/ and the
sample's golden with its copy; each case changes one thing and the check
must report exactly the faults listed, naming the page and the line."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))

import docs_check  # noqa: E402

README = """# Tree

![the last frame](docs/screenshot.png)

Read [the design](docs/architecture.md#the-rule-layers-only-look-down) and
[a layer](docs/layers/kite_core.md), or the [web](https://example.org/x).

    cmake --build build   [not a link](nowhere.md)
"""

ARCHITECTURE = """# Architecture

## The rule: layers only look down

Each layer builds on the layers below it; see [core](layers/kite_core.md#classes).

- a short item
- another short item
"""

CORE = """# `kite_core`

## Classes

Back to [the rule](../architecture.md#the-rule-layers-only-look-down).

```
[not a link either](gone.md)
```
"""

CLEAN = {
    "README.md": README,
    "docs/architecture.md": ARCHITECTURE,
    "docs/layers/kite_core.md": CORE,
}
GOLDEN = b"\x89PNG one frame"


class DocsCheckTest(unittest.TestCase):
    def run_tree(self, changes, screenshot=GOLDEN):
        files = dict(CLEAN)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                if text is None:
                    continue
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            for rel, data in ((docs_check.SAMPLE_GOLDEN, GOLDEN), (docs_check.SCREENSHOT, screenshot)):
                if data is None:
                    continue
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "wb") as f:
                    f.write(data)
            return docs_check.check(root)[0]

    def test_trees(self):
        long_paragraph = " ".join(["word"] * 320)  # 1,599 characters over several lines
        long_paragraph = "\n".join(long_paragraph[i:i + 70] for i in range(0, len(long_paragraph), 70))
        many_items = "\n".join("- item %d of a long list, each its own paragraph" % i for i in range(60))
        cases = [
            ("a clean tree", {}, GOLDEN, []),
            ("a link to a page that is gone", {"docs/layers/kite_core.md": None}, GOLDEN,
             ["README.md:6: link to docs/layers/kite_core.md, which does not exist",
              "docs/architecture.md:5: link to layers/kite_core.md#classes, which does not exist"]),
            ("a link to a heading that is gone",
             {"docs/architecture.md": ARCHITECTURE.replace("## The rule: layers only look down", "## The rule")},
             GOLDEN,
             ["README.md:5: link to docs/architecture.md#the-rule-layers-only-look-down, "
              "whose page has no heading #the-rule-layers-only-look-down",
              "docs/layers/kite_core.md:5: link to ../architecture.md#the-rule-layers-only-look-down, "
              "whose page has no heading #the-rule-layers-only-look-down"]),
            ("the README's picture is missing", {}, None,
             ["README.md:3: link to docs/screenshot.png, which does not exist",
              "docs/screenshot.png: differs from tests/golden/e2e_sample.png, the sample's last frame "
              "(copy it over)"]),
            ("the README's picture is stale", {}, b"\x89PNG an older frame",
             ["docs/screenshot.png: differs from tests/golden/e2e_sample.png, the sample's last frame "
              "(copy it over)"]),
            ("a README too long, with a line too long",
             {"README.md": README + "x" * 401 + "\n" + "line\n" * 142}, GOLDEN,
             ["README.md: 151 lines, more than 150", "README.md:9: a line of 401 characters, more than 400"]),
            ("a page without a heading", {"docs/layers/kite_core.md": "Just text.\n"}, GOLDEN,
             ["docs/architecture.md:5: link to layers/kite_core.md#classes, whose page has no heading #classes",
              "docs/layers/kite_core.md: no heading"]),
            ("a paragraph too long; a long list is many short paragraphs",
             {"docs/architecture.md": ARCHITECTURE + "\n" + long_paragraph + "\n\n" + many_items + "\n"}, GOLDEN,
             ["docs/architecture.md:10: a paragraph of 1599 characters, more than 1500"]),
        ]
        for name, changes, screenshot, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_tree(changes, screenshot), expected)


if __name__ == "__main__":
    unittest.main()
