#!/usr/bin/env python3
"""The binding generator on small tables: a malformed or inconsistent table
stops it with file:line and writes nothing; the check mode names a stale,
missing or extra file and the refresh target; the conformance it derives
from an overload chain expects the error of the chain's first registration
and leaves out the calls that another registration takes.
"""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "bindgen"))
import bindgen  # noqa: E402

ORDER = """package Toy open=LuaToy
types CCObject CCNode CCSize
class CCObject
  retain
class CCSize base=CCObject collector=heap
  new x2
  new_local x2
  .call x2
class CCNode base=CCObject
  addChild x3
  getTag
  setScale
  create
function ccp
const N 1
"""

BIND = """label bindings
class CCNode
  void addChild(CCNode* child)
  void addChild(CCNode* child, int z)
  void addChild(CCNode* child, int z, int tag)
  int getTag() const
"""


class Tables:
    def __init__(self, order=ORDER, bind=BIND):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        os.makedirs(os.path.join(self.root, "tables", "toy"))
        self.order = os.path.join(self.root, "tables", "Toy.order")
        self.bind = os.path.join(self.root, "tables", "toy", "nodes.bind")
        with open(self.order, "w") as f:
            f.write(order)
        if bind is not None:
            with open(self.bind, "w") as f:
                f.write(bind)
        self.out = os.path.join(self.root, "out")

    def run(self, *extra):
        err = io.StringIO()
        with redirect_stderr(err):
            rc = bindgen.main(["--tables", os.path.join(self.root, "tables"), "--out", self.out] + list(extra))
        return rc, err.getvalue()


class TableErrors(unittest.TestCase):
    # (order text or None for the default, bind text, file, line, part of the message)
    CASES = [
        (None, BIND.replace("int getTag() const", "int getTag( const"), "nodes.bind", 6, "cannot read row"),
        (None, BIND.replace("int z, int tag", "int z, tag t"), "nodes.bind", 5, "unknown type 'tag'"),
        (None, BIND + "  void setScale(handler|nil h = 0)\n", "nodes.bind", 7, "a handlernil parameter has no default"),
        (None, BIND + "  void setScale(float s) release\n", "nodes.bind", 7, "'release' needs a handler or table parameter"),
        (None, BIND + "  void setScale(handler h) release=yes\n", "nodes.bind", 7, "'release' takes no value"),
        (None, BIND + "  void setScale(float s) returns=handlerid\n", "nodes.bind", 7,
         "returns=handlerid needs a void row with one handler parameter"),
        (None, BIND + "  int setScale(handler h) returns=handlerid\n", "nodes.bind", 7,
         "returns=handlerid needs a void row with one handler parameter"),
        (None, BIND + "  void setScale(handler h) returns=id\n", "nodes.bind", 7, "returns= takes handlerid"),
        (None, BIND + "  void setScale(float s) selfcheck\n", "nodes.bind", 7, "not supported yet"),
        (None, BIND + "  void setScale(float s) self=\"f()\"\n", "nodes.bind", 7, "self= belongs on a static row"),
        (None, BIND + "  void setScale(float s) nilskip\n", "nodes.bind", 7, "nilskip needs a text parameter"),
        (None, BIND + "  void setScale(cstr s) nilskip=yes\n", "nodes.bind", 7, "'nilskip' takes no value"),
        (None, BIND + "  void setScale(float s) ptvec2\n", "nodes.bind", 7, "ptvec2 needs a 'val CCPoint'"),
        (None, BIND + "  void setScale(float s) fallback=CCNode\n", "nodes.bind", 7, "fallback= takes Class.member"),
        (None, BIND + "  void setScale(float s) noobj=2\n", "nodes.bind", 7, "noobj=2 lies within the parameters"),
        (None, BIND + "  void setScale(float s) noobj=x\n", "nodes.bind", 7, "noobj= takes the position"),
        (None, BIND + "  void setScale(float s) noobj=of\n", "nodes.bind", 7, "noobj= takes the position"),
        (None, BIND + "  void setScale(val const CCSize s)\n", "nodes.bind", 7, "unknown type 'val const CCSize'"),
        (None, BIND + "  void setScale(float s) own\n", "nodes.bind", 7, "'own' applies to constructor rows and static rows making an object"),
        (None, BIND + "  void setScale(float s) own=yes\n", "nodes.bind", 7, "'own' takes no value"),
        (None, BIND + "  void setScale(float s) push=wrong\n", "nodes.bind", 7, "unknown push kind"),
        (None, BIND + "  void setScale(float s) else=nil\n", "nodes.bind", 7, "else= without guard="),
        (None, BIND + "  void setScale(float s) lognil\n", "nodes.bind", 7, "lognil needs a pointer result"),
        (None, BIND + "  void setScale(float s = 1, float t)\n", "nodes.bind", 7, "without default follows"),
        (None, BIND + "  void setScale(nonnil int s)\n", "nodes.bind", 7, "applies to object pointers and texts only"),
        (None, BIND + "  var float setScale\n", "nodes.bind", 7, "'setScale' is not a variable of class CCNode"),
        (ORDER.replace("  .call x2\n", "  .call x2\n  array m 4\n"), BIND + "class CCSize\n  var val CCNode m\n",
         "nodes.bind", 8, "an array holds numbers"),
        # order and rows disagree
        (None, BIND.replace("  void addChild(CCNode* child)\n", ""), "nodes.bind", 3,
         "'addChild' has 2 row(s), the order file registers it 3 time(s)"),
        (None, BIND + "  void removeAll()\n", "nodes.bind", 7, "has no member 'removeAll'"),
        (None, BIND + "class CCSprite\n", "nodes.bind", 7, "class CCSprite is not in Toy.order"),
        (None, "class CCNode\n", "nodes.bind", 1, "the first line must be 'label NAME'"),
        # the order file itself
        (ORDER.replace("types CCObject CCNode CCSize", "types CCObject CCSize"), BIND, "Toy.order", 9,
         "class CCNode is not declared"),
        (ORDER.replace("class CCSize base=CCObject", "class CCSize base=CCNode"), BIND, "Toy.order", 5,
         "base CCNode of CCSize is not registered before it"),
        (ORDER.replace("addChild x3", "addChild 3"), BIND, "Toy.order", 10, "bad overload count '3'"),
        (ORDER.replace("addChild x3", "addChild x0"), BIND, "Toy.order", 10, "bad overload count"),
        (ORDER.replace("const N 1", "const N one"), BIND, "Toy.order", 15, "is not a number"),
        (ORDER.replace("  getTag\n", "  getTag\n  getTag\n"), BIND, "Toy.order", 12,
         "getTag listed twice in CCNode (mark a later registration 'again')"),
        (ORDER.replace("  getTag\n", "  getTag again\n"), BIND, "Toy.order", 11, "'again' on the first"),
        ("types CCObject\n", BIND, "Toy.order", 1, "the first entry must be 'package NAME'"),
        # a held reference is a method's cref result, into an engine object
        (None, BIND + "  static cref CCSize setScale() push=heldref\n", "nodes.bind", 7,
         "push=heldref needs a cref result of a method member"),
        (ORDER.replace("function ccp", "function ccp\nfunction size"), BIND + "global\n  cref CCSize size() push=heldref\n",
         "nodes.bind", 8, "which is no engine object"),
        (None, BIND + "  static void setScale(float s) call=\"::f($self, $1)\"\n", "nodes.bind", 7,
         "a static row has no $self"),
        (ORDER.replace("function ccp", "function ccp\nfunction size"), BIND + "global\n  include \"a.h\"\n",
         "nodes.bind", 8, "the global functions take the area's includes"),
        # an operator member names what it calls, or hands back its value
        (ORDER.replace("  create\n", "  create\n  .add\n"), BIND + "  int .add(int b)\n", "nodes.bind", 7,
         "an operator member needs call= or ret=self"),
        (ORDER.replace("  create\n", "  create\n  .add\n"), BIND + "  int .add() ret=self\n", "nodes.bind", 7,
         "ret=self needs a method row with a void result"),
        # a delete is generated in its one mode or written by hand
        (ORDER.replace("  .call x2\n", "  .call x2\n  delete\n"), BIND + "class CCSize\n  delete mode=soft\n",
         "nodes.bind", 8, "delete mode= takes plain"),
        (ORDER.replace("  .call x2\n", "  .call x2\n  delete\n"), BIND + "class CCSize\n  void delete()\n",
         "nodes.bind", 8, "'delete' is bound with mode=plain or custom= only"),
        # a const copy is a result only; a hand-written field is read-only
        (None, BIND + "  void setScale(val const CCSize s)\n", "nodes.bind", 7, "unknown type 'val const CCSize'"),
        (ORDER.replace("  .call x2\n", "  .call x2\n  var w\n"), BIND + "class CCSize\n  var w custom=GetW\n",
         "nodes.bind", 8, "a hand-written variable is read-only: 'w' is not"),
        (None, BIND + "  var getTag custom=GetTag\n", "nodes.bind", 7, "'getTag' is not a variable of class CCNode"),
    ]

    def test_each_fault_is_named_with_its_place_and_nothing_is_written(self):
        for order, bind, fname, line, text in self.CASES:
            with self.subTest(text=text):
                t = Tables(ORDER if order is None else order, bind)
                rc, err = t.run()
                self.assertEqual(rc, 1)
                self.assertIn("%s:%d: " % (fname, line), err)
                self.assertIn(text, err)
                self.assertFalse(os.path.exists(t.out), "a failed run writes nothing")


class Output(unittest.TestCase):
    def test_stubs_counts_and_manifest(self):
        t = Tables()
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "manifest", "Toy.tsv")) as f:
            rows = [line.split("\t") for line in f.read().splitlines()[1:]]
        kinds = [(r[0], r[2], r[-1]) for r in rows]
        self.assertEqual(sum(1 for k in kinds if k[0] == "member"), 1 + 6 + 3 + 1 + 1 + 1)
        self.assertIn(("member", "addChild", "real"), kinds)
        self.assertIn(("member", "setScale", "stub"), kinds)
        self.assertIn(("function", "ccp", "stub"), kinds)
        self.assertIn(("const", "N", "1"), kinds)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            text = f.read()
        # Later rows are tried first and hand failures to the earlier ones.
        self.assertIn("return w_addChild_01(L);", text)
        self.assertIn("return w_addChild_00(L);", text)
        self.assertIn('ArgError(L, "addChild", &err)', text)
        # Members carry their class's metatable for the quick self check,
        # which falls back to tolua++'s check by name.
        self.assertIn('RegisterMember(L, "addChild", w_addChild_02, "CCNode");', text)
        self.assertIn('(::kite::luabind::IsOwnClass(L) || tolua_isusertype(L, 1, "CCNode", 0, &err))', text)

    def test_a_chain_split_by_other_names_falls_back_across_them(self):
        t = Tables(ORDER.replace("  create\n", "  create\n  setScale again\n"),
                   BIND + "  void setScale(float s)\n  void setScale(float x, float y)\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            text = f.read()
        self.assertIn("return w_setScale_00(L);", text)
        self.assertLess(text.index('RegisterMember(L, "setScale", w_setScale_00, "CCNode")'),
                        text.index('{"create", nullptr}'))
        self.assertLess(text.index('{"create", nullptr}'),
                        text.index('RegisterMember(L, "setScale", w_setScale_01, "CCNode")'))

    def test_fields_and_arrays_get_accessors(self):
        t = Tables(ORDER.replace("  .call x2\n", "  .call x2\n  var w\n  var parent\n  array m 4\n"),
                   BIND + "class CCSize\n  var float w\n  var val CCNode parent\n  var u8 m\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCSize.cpp")) as f:
            text = f.read()
        self.assertIn('tolua_variable(L, "w", vget_w, vset_w);', text)
        self.assertIn("invalid 'self' in accessing variable 'w'", text)
        self.assertIn("#vinvalid type in variable assignment.", text)
        # A record field is a reference into its holder, assigned from the class itself.
        self.assertIn('PushFieldRef(L, &self->parent, "CCNode", 1);', text)
        self.assertIn('tolua_isusertype(L, 2, "CCNode", 0, &err)', text)
        self.assertIn('tolua_array(L, "m", aget_m, aset_m);', text)
        self.assertIn("array indexing out of range.", text)
        self.assertIn("self->m[i] = ::kite::luabind::ToU8(tolua_tonumber(L, 3, 0));", text)

    def test_held_references_and_whole_expression_calls(self):
        t = Tables(ORDER.replace("  create\n", "  create\n  getSize\n  setSize\n"),
                   BIND + "  cref CCSize getSize() push=heldref\n"
                          "  void setScale(float s) call=\"::toy::Scale($self, $1)\"\n"
                          "  void setSize(float w) call=\"::toy::Resize($1)\"\n"
                          "  static CCNode* create() call=\"make()\"\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            text = f.read()
        self.assertIn('PushHeldRef(L, const_cast<CCSize*>(r), "const CCSize", self);', text)
        self.assertIn("::toy::Scale(self, a1);", text)
        self.assertIn("::toy::Resize(a1);", text)
        self.assertIn("r = CCNode::make();", text)
        # A static member compares argument 1 with its class's table first,
        # and asks tolua++ by name only when that fails.
        self.assertIn('(::kite::luabind::IsOwnTable(L) || tolua_isusertable(L, 1, "CCNode", 0, &err))', text)

    def test_class_includes_shorts_and_classless_objects(self):
        # A header under a class reaches that class's file alone; an i16
        # converts by its own rule; push=object registers a type without class.
        t = Tables(ORDER.replace("types CCObject CCNode CCSize", "types CCObject CCNode CCSize CCSet")
                        .replace("  create\n", "  create\n  paused\n"),
                   'label bindings\ninclude "area.h"\nclass CCNode\n  include "node_only.h"\n'
                   "  void setScale(i16 s)\n  CCSet* paused() push=object\n"
                   "class CCSize\n  new(int w)\n  new(int w, int h)\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            node = f.read()
        with open(os.path.join(t.out, "toy", "CCSize.cpp")) as f:
            size = f.read()
        self.assertIn('#include "node_only.h"', node)
        self.assertIn('#include "area.h"', node)
        self.assertNotIn('#include "node_only.h"', size)
        self.assertIn('#include "area.h"', size)
        self.assertIn("const int16_t a1 = ::kite::luabind::ToI16(", node)
        self.assertIn('PushObject(L, r, "CCSet", "CCSet");', node)

    def test_own_hands_new_to_the_collector_too(self):
        # Without 'own' only new_local and .call register for collection.
        for own, collected in (("", 2), (" own", 3)):
            t = Tables(ORDER, BIND + "class CCSize\n  new(int w)%s\n  new(int w, int h)%s\n" % (own, own))
            rc, err = t.run()
            self.assertEqual(rc, 0, err)
            with open(os.path.join(t.out, "toy", "CCSize.cpp")) as f:
                size = f.read()
            self.assertEqual(size.count("PushOwned(L, r, "), 2 * collected, own)

    def test_operators_are_named_by_index_and_ret_self_hands_back_the_box(self):
        t = Tables(ORDER.replace("  create\n", "  create\n  .add x2\n"),
                   BIND + "  void .add() const ret=self\n  int .add(int b) const call=\"getTag()\"\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            node = f.read()
        unary = node[node.index("static int w__add_00"):node.index("static int w__add_01")]
        self.assertIn("lua_pushvalue(L, 1);", unary)
        self.assertNotIn("Guarded", unary, "ret=self without call= calls nothing")
        with open(os.path.join(t.out, "conformance", "nodes.lua")) as f:
            self.assertIn('CCNode[".add"](', f.read())

    def test_qualified_type_names_and_an_owned_static_result(self):
        order = ORDER.replace("types CCObject CCNode CCSize", "types CCObject CCNode CCSize kite::CCPoint")
        t = Tables(order, BIND + "  void setScale(val kite::CCPoint p) call=\"setTag(0)\"\n"
                   "  static CCNode* create() call=\"::new CCNode()\" own\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            node = f.read()
        self.assertIn('"const kite::CCPoint"', node)
        self.assertIn('PushOwned(L, r, "CCNode");', node)

    def test_handlers_or_nil_and_ids_let_go_before_the_self_error(self):
        t = Tables(ORDER.replace("  create\n", "  create\n  setHandlers\n"),
                   BIND + "  void setHandlers(handler|nil a, table t, handler|nil b) release\n"
                   "  void setScale(handler|nil a, handler b)\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            node = f.read()
        def body(name):
            start = node.index("static int w_%s_00" % name)
            return node[start:node.index("\n}\n", start)]
        released = body("setHandlers")
        self.assertIn("IsHandlerOrNil(L, 2, top, &err)", released)
        self.assertIn("IsHandlerOrNil(L, 4, top, &err)", released)
        # Every id is taken before the self check and let go before its error.
        self_check = released.index("if (!self) {")
        for taken in ("a1 = toluafix_ref_function(L, 2, 0)", "a2 = toluafix_ref_table(L, 3, 0)",
                      "a3 = toluafix_ref_function(L, 4, 0)"):
            self.assertLess(released.index(taken), self_check, taken)
        error = released.index("SelfError", self_check)
        for let_go in ("toluafix_remove_function_by_refid(L, a1)", "toluafix_remove_table_by_refid(L, a2)",
                       "toluafix_remove_function_by_refid(L, a3)"):
            self.assertTrue(self_check < released.index(let_go) < error, let_go)
        self.assertNotIn("remove_function_by_refid", body("setScale"))
        # nil passes a handler-or-nil position: no conformance case expects
        # its error; a number there fails as a wrong handler does.
        with open(os.path.join(t.out, "conformance", "nodes.lua")) as f:
            conformance = f.read()
        self.assertIn('"setHandlers", 2, "number", "[not function]"', conformance)
        self.assertNotIn('"setHandlers", 2, "nil"', conformance)

    def test_plain_delete_takes_the_box_before_the_object_goes(self):
        t = Tables(ORDER.replace("  .call x2\n", "  .call x2\n  delete\n"), BIND + "class CCSize\n  delete mode=plain\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCSize.cpp")) as f:
            size = f.read()
        taken = size.index('TakeBoxForDelete(L, 1, "CCSize")')
        self.assertLess(taken, size.index("delete self;", taken))
        self.assertIn('tolua_function(L, "delete", ', size)

    def test_const_copies_and_hand_written_fields(self):
        order = ORDER.replace("  .call x2\n", "  .call x2\n  var w readonly\n").replace("  create\n", "  create\n  getSize\n")
        t = Tables(order, BIND + "  val const CCSize getSize()\nclass CCSize\n  var w custom=LuaSizeWidth\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            node = f.read()
        # Owned under the const twin, counted under the plain class.
        self.assertIn('PushConstOwned(L, const_cast<CCSize*>(r), "CCSize", "const CCSize");', node)
        with open(os.path.join(t.out, "toy", "CCSize.cpp")) as f:
            size = f.read()
        self.assertIn('tolua_variable(L, "w", LuaSizeWidth, nullptr);', size)
        self.assertIn("int LuaSizeWidth(lua_State* L);  // hand-written", size)
        with open(os.path.join(t.out, "manifest", "Toy.tsv")) as f:
            self.assertIn("var\tCCSize\tw\t\t\t\tcustom readonly", f.read())

    def test_check_mode_names_stale_missing_and_extra_files(self):
        t = Tables()
        self.assertEqual(t.run()[0], 0)
        committed = os.path.join(t.root, "committed")
        t2 = Tables()
        t2.out = committed
        self.assertEqual(t2.run()[0], 0)
        # same tables: no difference
        rc, err = t.run("--check", committed)
        self.assertEqual(rc, 0, err)
        with open(os.path.join(committed, "toy", "CCNode.cpp"), "a") as f:
            f.write("// edited by hand\n")
        os.remove(os.path.join(committed, "LuaToy.cpp"))
        with open(os.path.join(committed, "toy", "CCGone.cpp"), "w") as f:
            f.write("")
        rc, err = t.run("--check", committed)
        self.assertEqual(rc, 1)
        self.assertIn("toy/CCNode.cpp: differs from what its tables give; run the target bindgen_update", err)
        self.assertIn("LuaToy.cpp: is missing", err)
        self.assertIn("toy/CCGone.cpp: is not generated any more", err)


class ChainConformance(unittest.TestCase):
    def cases(self, bind_rows, order_extra="", member="addChild"):
        order = ORDER.replace("  create\n", "  create\n" + order_extra)
        t = Tables(order, "label bindings\nclass CCNode\n" + bind_rows)
        model = bindgen.load([os.path.join(t.root, "tables")])
        cls = model.packages[0].classes["CCNode"]
        m = [x for x in cls.members if x.name == member][0]
        return dict(bindgen.conformance_cases(model, cls, m))

    def test_addchild_chain_expects_the_first_registrations_error(self):
        bind = BIND.split("class CCNode\n", 1)[1]
        cases = self.cases(bind)
        # A wrong child fails every form; the first one's check names argument 2.
        self.assertIn('"addChild", 2, "number", "CCNode"', cases["argument 2 wrong (addChild#0)"])
        # A wrong z: the first form's end-of-arguments check fails first, at 3.
        self.assertIn('"addChild", 3, "table", "[no object]"', cases["argument 3 wrong (addChild#1)"])
        # nil self passes every check; the last form that takes the arguments raises.
        self.assertIn('T.selferr', cases["nil self (addChild#2)"])
        # A wrong tag: the first form's end-of-arguments check fails first, at 3.
        self.assertIn('"addChild", 3, "number", "[no object]"', cases["argument 4 wrong (addChild#2)"])

    def test_a_call_another_registration_takes_is_left_out(self):
        rows = ("  void setScale(bool on)\n"
                "  void setScale(cstr name)\n")
        order = ORDER.replace("  setScale\n", "  setScale x2\n")
        t = Tables(order, "label bindings\nclass CCNode\n" + rows)
        model = bindgen.load([os.path.join(t.root, "tables")])
        cls = model.packages[0].classes["CCNode"]
        m = [x for x in cls.members if x.name == "setScale"][0]
        cases = dict(bindgen.conformance_cases(model, cls, m))
        # The number that the boolean form refuses is a text to the other
        # form, which would run: no case for it.
        self.assertNotIn("argument 2 wrong (setScale#0)", cases)
        # A table fails both; the first registration's check is named.
        self.assertIn('"setScale", 2, "table", "boolean"', cases["argument 2 wrong (setScale#1)"])

    def test_noobj_moves_the_surplus_check(self):
        t = Tables(ORDER, "label bindings\nclass CCNode\n  void setScale() noobj=3\n")
        model = bindgen.load([os.path.join(t.root, "tables")])
        cls = model.packages[0].classes["CCNode"]
        row = [x for x in cls.members if x.name == "setScale"][0].chain[0]
        box = bindgen.Val("b", "CCNode", "box", "CCNode")
        one = bindgen.Val("1", "number", "number")
        # One value after self of any kind is taken; a second is the error.
        self.assertIsNone(bindgen.simulate(model, cls, row, [box, one]))
        self.assertEqual(bindgen.simulate(model, cls, row, [box, one, one]), (3, "[no object]"))
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            self.assertIn("IsNoObj(top, 3, &err)", f.read())

    def test_noobj_off_checks_no_surplus_position(self):
        # A row that ignores whatever follows its parameters: any surplus of
        # any kind runs it, in the wrapper and in the conformance simulation.
        t = Tables(ORDER, "label bindings\nclass CCNode\n  void setScale(bool update = true) noobj=off\n")
        model = bindgen.load([os.path.join(t.root, "tables")])
        cls = model.packages[0].classes["CCNode"]
        row = [x for x in cls.members if x.name == "setScale"][0].chain[0]
        box = bindgen.Val("b", "CCNode", "box", "CCNode")
        one = bindgen.Val("1", "number", "number")
        flag = bindgen.Val("true", "boolean", "boolean")
        self.assertIsNone(bindgen.simulate(model, cls, row, [box]))
        self.assertIsNone(bindgen.simulate(model, cls, row, [box, flag, one, one]))
        # The parameter itself is still checked.
        self.assertEqual(bindgen.simulate(model, cls, row, [box, one]), (2, "boolean"))
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            self.assertNotIn("IsNoObj", f.read())
        with open(os.path.join(t.out, "conformance", "nodes.lua")) as f:
            self.assertNotIn("extra nil (", f.read())

    def test_noobj_off_in_a_chain_hands_on_only_too_few_arguments(self):
        # The last registration takes any surplus, so only a count below its
        # parameters goes down the chain unchecked.
        bind = BIND.replace("  void addChild(CCNode* child, int z, int tag)\n",
                            "  void addChild(CCNode* child, int z, int tag) noobj=off\n")
        t = Tables(ORDER, bind)
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            text = f.read()
        self.assertIn("if (top < 4) return w_addChild_01(L);", text)
        model = bindgen.load([os.path.join(t.root, "tables")])
        cls = model.packages[0].classes["CCNode"]
        rows = [x for x in cls.members if x.name == "addChild"][0].chain
        box = bindgen.Val("b", "CCNode", "box", "CCNode")
        one = bindgen.Val("1", "number", "number")
        self.assertEqual(bindgen.chain_outcome(model, cls, rows, [box, box, one, one, one, one]), ("run", rows[2]))
        self.assertEqual(bindgen.chain_outcome(model, cls, rows, [box, box, one]), ("run", rows[1]))

    def test_a_singleton_self_and_a_nil_text_that_does_nothing(self):
        t = Tables(ORDER.replace("  create\n", "  create\n  setName\n"),
                   BIND + "  static int setScale(handler|nil h) self=\"::Shared()\" release\n"
                   "  void setName(float size, cstr name) nilskip\n")
        rc, err = t.run()
        self.assertEqual(rc, 0, err)
        with open(os.path.join(t.out, "toy", "CCNode.cpp")) as f:
            node = f.read()
        def body(name):
            start = node.index("static int w_%s_00" % name)
            return node[start:node.index("\n}\n", start)]
        shared = body("setScale")
        # The class table is checked; the singleton stands in for self, and
        # a null one lets go of the handler before its error.
        self.assertIn('tolua_isusertable(L, 1, "CCNode"', shared)
        at = shared.index("CCNode* self = ::Shared();")
        self.assertLess(at, shared.index("toluafix_remove_function_by_refid(L, a1)"))
        self.assertIn('SelfError(L, "setScale")', shared)
        self.assertIn("self->setScale(a1)", shared)
        skip = body("setName")
        # The nil test comes after the self error and before any conversion.
        nil_at = skip.index('if (lua_isnil(L, 3)) KITE_LB_RETURN(L, top, 0, "setName");')
        self.assertLess(skip.index("SelfError"), nil_at)
        self.assertLess(nil_at, skip.index("const float a1 ="))

    def test_const_box_is_refused_where_the_class_itself_is_expected(self):
        t = Tables()
        model = bindgen.load([os.path.join(t.root, "tables")])
        const_box = bindgen.Val("b", "const CCSize", "box", "const CCSize")
        box = bindgen.Val("b", "CCSize", "box", "CCSize")
        self.assertFalse(bindgen.box_passes(model, const_box, "CCSize"))
        self.assertTrue(bindgen.box_passes(model, const_box, "const CCSize"))
        self.assertTrue(bindgen.box_passes(model, box, "const CCObject"))
        self.assertTrue(bindgen.box_passes(model, box, "CCObject"))
        self.assertFalse(bindgen.box_passes(model, box, "CCNode"))


if __name__ == "__main__":
    unittest.main()
