#!/usr/bin/env python3
"""The pool roster checker on small trees, and the roster file itself."""

import collections
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))

import mempool_roster  # noqa: E402

ROSTER = """# test roster
namespace\tclass\tper_chunk\tlocked\thome
kite\tCCPoint\t64\tno\tkite/kite_mem_pool
kite\tCCNode\t8\tno\tkite/kite_mem_pool
kite::extension\tCCHttpResponse\t8\tyes\textensions/mem_pool
::\tJobRecv\t1024\tyes\tenginesrc/basicnetwork
"""

POINT = "namespace kite {\nstruct CCPoint {\n    float x, y;\n};\n}\n"
POINT_POOL = "namespace kite {\nKITE_MEM_POOL_DEFINE(CCPoint, 64);\n}\n"
NODE = "namespace kite {\nclass CC_DLL CCNode : public CCObject {\n};\n}\n"


class CheckerTest(unittest.TestCase):
    def run_tree(self, files, roster=ROSTER):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            roster_path = os.path.join(root, "roster.tsv")
            with open(roster_path, "w") as f:
                f.write(roster)
            return mempool_roster.check(root, roster_path)

    def test_trees(self):
        cases = [
            ("pooled class", {
                "kite/cocoa/CCGeometry.h": POINT,
                "kite/kite_mem_pool/kite_mem_pool.cpp": POINT_POOL,
            }, [], 1),
            ("class without its pool", {
                "kite/base/CCNode.h": NODE,
            }, ["kite/base/CCNode.h:2: kite::CCNode is on the pool roster but has no pool"], 0),
            ("typedef struct without its pool", {
                "kite/cocoa/CCGeometry.h": "namespace kite {\ntypedef struct {\n float x;\n} CCPoint;\n}\n",
            }, ["kite::CCPoint is on the pool roster but has no pool"], 0),
            ("nested namespaces", {
                "extensions/network/HttpResponse.h":
                    "namespace kite {\nnamespace extension {\nclass CCHttpResponse {\n};\n}\n}\n",
            }, ["kite::extension::CCHttpResponse is on the pool roster but has no pool"], 0),
            ("count differs", {
                "kite/kite_mem_pool/kite_mem_pool.cpp": "namespace kite {\nKITE_MEM_POOL_DEFINE(CCPoint, 8);\n}\n",
            }, ["pool of kite::CCPoint has 8 objects per chunk, roster says 64"], 1),
            ("lock differs", {
                "enginesrc/basicnetwork/job.cpp": "KITE_MEM_POOL_DEFINE(JobRecv, 1024);\n",
                "extensions/mem_pool/mem_pool.cpp":
                    "namespace kite::extension {\nKITE_MEM_POOL_DEFINE(CCHttpResponse, 8);\n}\n",
            }, ["pool of JobRecv is not locked, roster says locked",
                "pool of kite::extension::CCHttpResponse is not locked, roster says locked"], 2),
            ("pool without a row", {
                "kite/kite_mem_pool/kite_mem_pool.cpp": "namespace kite {\nKITE_MEM_POOL_DEFINE(CCSprite, 8);\n}\n",
            }, ["pool of kite::CCSprite has no roster row"], 0),
            ("pool in the wrong namespace", {
                "kite/kite_mem_pool/kite_mem_pool.cpp": "KITE_MEM_POOL_DEFINE(CCPoint, 64);\n",
            }, ["pool of CCPoint has no roster row"], 0),
            ("pool away from its home", {
                "kite/cocoa/CCGeometry.cpp": POINT_POOL,
            }, ["pool of kite::CCPoint belongs in kite/kite_mem_pool"], 1),
            ("pool defined twice", {
                "kite/kite_mem_pool/a.cpp": POINT_POOL,
                "kite/kite_mem_pool/b.cpp": POINT_POOL,
            }, ["second pool for kite::CCPoint"], 1),
            ("not definitions of roster classes", {
                "kite/a.h": "namespace kite {\nclass CCNode;\nstruct CCPoint* p;\n}\n",
                "kite/b.h": "namespace other {\nclass CCNode {\n};\n}\n",
                "kite/c.cpp": "namespace kite {\nvoid f() {\n    struct CCNode {\n    };\n}\n}\n",
                "kite/d.h": "namespace kite {\n// class CCNode {\nconst char* s = \"class CCNode {\";\n}\n",
                "kite/e.h": "#define KITE_MEM_POOL_DEFINE(Class, PerChunk) \\\n    MemPoolEx g_##Class;\n"
                            "namespace kite {\nenum class CCNode {\n};\n}\n",
                "tests/kite/double.h": NODE,
            }, [], 0),
            ("stand-in marked in product code", {
                "kite/doubles.h": "namespace kite {\n// mempool-roster: stand-in\nclass CCNode {\n};\n"
                                  "struct CCPoint {  // mempool-roster: stand-in\n};\n}\n",
            }, [], 0),
        ]
        for name, files, expected, applied in cases:
            with self.subTest(name):
                faults, got_applied, total = self.run_tree(files)
                self.assertEqual(total, 4)
                self.assertEqual(got_applied, applied)
                self.assertEqual(len(faults), len(expected), faults)
                for want in expected:
                    self.assertTrue(any(want in f for f in faults), (want, faults))

    def test_bad_roster_rows_are_faults(self):
        roster = ROSTER + "kite\tCCSize\tmany\tno\tkite/kite_mem_pool\n" \
                          "kite\tCCRect\t64\tmaybe\tkite/kite_mem_pool\n" \
                          "kite\tCCPoint\t64\tno\tkite/kite_mem_pool\n"
        faults, _, total = self.run_tree({}, roster)
        self.assertEqual(total, 4)
        self.assertEqual(len(faults), 3, faults)

    def test_prints_the_applied_count(self):
        with tempfile.TemporaryDirectory() as root:
            roster_path = os.path.join(root, "roster.tsv")
            with open(roster_path, "w") as f:
                f.write(ROSTER)
            import contextlib
            import io
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = mempool_roster.main(["--root", root, "--roster", roster_path])
            self.assertEqual(status, 0)
            self.assertEqual(out.getvalue(), "pool roster: 0/4 applied\n")


class RosterFileTest(unittest.TestCase):
    """The committed roster: 474 pools by the counts the engine uses (the
    connect-result job's among them)."""

    def test_counts(self):
        rows, faults = mempool_roster.load_roster(os.path.join(TOP, "tools", "mempool_roster.tsv"))
        self.assertEqual(faults, [])
        self.assertEqual(len(rows), 474)
        by_count = collections.Counter(row.per_chunk for row in rows.values())
        self.assertEqual(by_count, {8: 439, 64: 33, 16: 1, 1024: 1})
        by_namespace = collections.Counter(row.namespace for row in rows.values() if row.per_chunk == 8)
        self.assertEqual(by_namespace, {"kite": 141, "kite::extension": 293, "::": 5})
        locked = sorted(row.name for row in rows.values() if row.locked)
        self.assertEqual(locked, ["CCHttpRequest", "CCHttpResponse", "JobAccept", "JobConnect", "JobDisconect", "JobRecv"])


if __name__ == "__main__":
    unittest.main()
