#!/usr/bin/env python3
"""The layering check on small trees: each case is a tree of a few files, a
manifest of a few layers and a layer table; the check must report exactly
the faults listed, naming the file, the line and the include. Then the
architecture page's companions: a page per layer, and a picture whose source
must be what the manifest gives and whose SVG must be drawn from it."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))

import layering_check  # noqa: E402

MANIFEST = """layer kite_foundation
dir base
layer kite_core
dir core
source platform/CCView.cpp
dep kite_foundation
layer kite_doubles
dir doubles
dep kite_core
layer kite_host
source platform/linux/CCWindow.cpp
header platform/linux/HostTypes.h
dep kite_core
layer kite_testsupport
dir tests/support
dep kite_host
"""

TABLE = """# Tree

| layer (target) | folders | what it holds |
|---|---|---|
| `kite_foundation` | `base/` | values |
| [`kite_core`](layers/kite_core.md) | `core/` | director |
| `kite_doubles` | `doubles/` | stand-ins |
| `kite_host` | `platform/linux/` | window |
"""

CLEAN = {
    "base/Value.h": "#pragma once\n",
    "core/Director.cpp": '#include "core/Director.h"\n#include "base/Value.h"\n#include <vector>\n',
    "core/Director.h": '#pragma once\n#include "platform/CCView.h"\n',
    "platform/CCView.h": "#pragma once\n",
    "platform/CCView.cpp": '#include "platform/CCView.h"\n',
    "platform/CCWindow.h": '#pragma once\n#include "platform/CCView.h"\n',
    "platform/linux/CCWindow.cpp": '#include "platform/CCWindow.h"\n#include "doubles/StandIns.h"\n',
    "platform/linux/HostTypes.h": '#include "core/Director.h"\n',
    "doubles/StandIns.h": '#pragma once\n#include "core/Director.h"\n',
    "tests/support/helper.h": '#include "platform/CCWindow.h"\n',
}


class LayeringCheckTest(unittest.TestCase):
    def run_tree(self, changes, manifest=MANIFEST, table=TABLE):
        files = dict(CLEAN)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            with open(os.path.join(root, "manifest.txt"), "w") as f:
                f.write(manifest)
            os.makedirs(os.path.join(root, "docs"))
            with open(os.path.join(root, "docs", "architecture.md"), "w") as f:
                f.write(table)
            faults, _, _ = layering_check.check(root, os.path.join(root, "manifest.txt"),
                                                os.path.join(root, "docs", "architecture.md"))
            return faults

    def test_trees(self):
        cases = [
            ("a clean tree", {}, MANIFEST, TABLE, []),
            ("core includes a host header (placed by its linux/ source)",
             {"core/Director.cpp": '#include "base/Value.h"\n\n#include "platform/CCWindow.h"\n'}, MANIFEST, TABLE,
             ['core/Director.cpp:3: kite_core includes "platform/CCWindow.h" of kite_host, a layer above it']),
            ("foundation includes a header-only file the host lists",
             {"base/Value.h": '#include "platform/linux/HostTypes.h"\n'}, MANIFEST, TABLE,
             ['base/Value.h:1: kite_foundation includes "platform/linux/HostTypes.h" of kite_host, '
              'a layer above it']),
            ("a product file includes a test header",
             {"platform/CCView.cpp": '#include "tests/support/helper.h"\n'}, MANIFEST, TABLE,
             ['platform/CCView.cpp:1: kite_core includes "tests/support/helper.h", a test header']),
            ("a host header includes a stand-in header; the host's source may",
             {"platform/CCWindow.h": '#include "doubles/StandIns.h"\n'}, MANIFEST, TABLE,
             ['platform/CCWindow.h:1: header of kite_host includes the stand-in header "doubles/StandIns.h"']),
            ("a file the host lists in core's folder is the host's, and core may not include it",
             {"core/Glass.cpp": '#include "core/Glass.h"\n#include "platform/CCWindow.h"\n',
              "core/Glass.h": '#pragma once\n#include "platform/CCWindow.h"\n',
              "core/Director.cpp": '#include "core/Glass.h"\n'},
             MANIFEST.replace("header platform/linux/HostTypes.h\n",
                              "header platform/linux/HostTypes.h\nsource core/Glass.cpp\nheader core/Glass.h\n"),
             TABLE,
             ['core/Director.cpp:1: kite_core includes "core/Glass.h" of kite_host, a layer above it']),
            ("core links the host",
             {}, MANIFEST.replace("dep kite_foundation\n", "dep kite_foundation\ndep kite_host\n"), TABLE,
             ["kite_core links kite_host, a layer listed after it"]),
            ("the table misses a library and names one that is gone",
             {}, MANIFEST, TABLE.replace("`kite_doubles`", "`kite_gone`"),
             ["docs/architecture.md: library kite_doubles has no row in the layer table",
              "docs/architecture.md: the layer table names kite_gone, which the build does not declare"]),
        ]
        for name, changes, manifest, table, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_tree(changes, manifest, table), expected)


DOCS_MANIFEST = """layer kite_base
dir base
layer kite_core
dir core
dep kite_base
layer kite_host
dir host
dep kite_core
dep kite_base
layer kite_testsupport
dir tests/support
dep kite_host
"""
DOCS_ORDER = ["kite_base", "kite_core", "kite_host"]


class DocsCheckTest(unittest.TestCase):
    """The pages and the picture against the manifest."""

    def make_docs(self, root, layers, order):
        os.makedirs(os.path.join(root, "layers"))
        for name in order:
            with open(os.path.join(root, "layers", name + ".md"), "w") as f:
                f.write("# %s\n" % name)
        source = layering_check.dot_source(layers, order)
        with open(os.path.join(root, "layers.dot"), "w") as f:
            f.write(source)
        # What Graphviz gives is not compared, only the stamp of the source.
        with open(os.path.join(root, "layers.svg"), "w") as f:
            f.write('<?xml version="1.0"?>\n' + layering_check.SVG_STAMP % layering_check.digest(source)
                    + "\n<svg></svg>\n")

    def test_picture_source(self):
        layers = layering_check.read_manifest_text(DOCS_MANIFEST)
        source = layering_check.dot_source(layers, DOCS_ORDER)
        # One box per layer of the table, none for the test helper; the host's
        # link to base is implied through core and left out.
        self.assertIn('"kite_host" -> "kite_core";', source)
        self.assertIn('"kite_core" -> "kite_base";', source)
        self.assertNotIn('"kite_host" -> "kite_base"', source)
        self.assertNotIn("kite_testsupport", source)
        self.assertEqual(source.count("->"), 2)
        # A link that nothing else implies stays.
        direct = layering_check.read_manifest_text(DOCS_MANIFEST.replace("dep kite_core\ndep kite_base\n",
                                                                         "dep kite_base\n"))
        self.assertIn('"kite_host" -> "kite_base";', layering_check.dot_source(direct, DOCS_ORDER))

    def test_docs(self):
        layers = layering_check.read_manifest_text(DOCS_MANIFEST)
        grown = layering_check.read_manifest_text(DOCS_MANIFEST.replace(
            "layer kite_testsupport", "layer kite_audio\ndir audio\ndep kite_base\nlayer kite_testsupport"))

        def remove(rel):
            return lambda root: os.remove(os.path.join(root, rel))

        def append(rel, text):
            def change(root):
                with open(os.path.join(root, rel), "a") as f:
                    f.write(text)
            return change

        cases = [
            ("pages and picture as the manifest gives", None, layers, DOCS_ORDER, []),
            ("a layer without its page", remove("layers/kite_core.md"), layers, DOCS_ORDER,
             ["docs/layers/kite_core.md: layer kite_core has no page"]),
            ("a page of no layer", append("layers/kite_gone.md", "# gone\n"), layers, DOCS_ORDER,
             ["docs/layers/kite_gone.md: page of kite_gone, which the layer table does not name"]),
            ("a layer added with its row but neither page nor picture", None, grown, DOCS_ORDER + ["kite_audio"],
             ["docs/layers/kite_audio.md: layer kite_audio has no page",
              "docs/layers.dot: differs from the layers the manifest gives (rebuild it with the "
              "layers_update target)"]),
            ("a link changed since the picture was drawn: the host builds on base alone", None,
             layering_check.read_manifest_text(DOCS_MANIFEST.replace("dep kite_core\ndep kite_base\n",
                                                                     "dep kite_base\n")),
             DOCS_ORDER,
             ["docs/layers.dot: differs from the layers the manifest gives (rebuild it with the "
              "layers_update target)"]),
            ("the source edited by hand, the SVG left", append("layers.dot", "// note\n"), layers, DOCS_ORDER,
             ["docs/layers.dot: differs from the layers the manifest gives (rebuild it with the "
              "layers_update target)",
              "docs/layers.svg: not drawn from docs/layers.dot (rebuild it with the layers_update target)"]),
            ("no picture at all", remove("layers.svg"), layers, DOCS_ORDER,
             ["docs/layers.svg: not drawn from docs/layers.dot (rebuild it with the layers_update target)"]),
        ]
        for name, change, checked_layers, order, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                self.make_docs(root, layers, DOCS_ORDER)
                if change:
                    change(root)
                self.assertEqual(layering_check.check_docs(root, checked_layers, order), expected)


if __name__ == "__main__":
    unittest.main()
