#!/usr/bin/env python3
"""Generates the Lua binding packages from two kinds of table.

  <Package>.order       what a package registers, in registration order:
                        type declarations, classes with their base and
                        collector, member names with their overload counts,
                        variables, arrays, constants, global functions.
  <package>/<area>.bind one file per engine area, its first line naming the
                        area's CTest label: the signature rows of the members
                        that are bound for real.

The two check each other: a class whose rows differ from its order names or
counts stops the generator with file:line. A name without rows becomes a stub
that raises "'create' of CCLabelTTF is not bound yet".

Output (every file is rewritten only when its text changes):
  <out>/<package>/<Class>.cpp    one per class: wrappers and registration
  <out>/<OpenFile>.cpp           one per package: type declarations, class
                                 registrations in order, globals, constants
  <out>/manifest/<Package>.tsv   every registration
  <out>/conformance/<area>.lua   argument and self checks of every real row
  <out>/conformance/freed_arguments.lua
                                 every non-nil object parameter given the box
                                 of a removed object (label hostile-scripts)
  <out>/fuzz/rows.inc            the rows the bindings fuzzer calls (fuzz=skip
                                 on a row or a class header leaves it out)

Order file (one registration a line, '#' comments):
  package NAME [open=FILE] [entry=luaopen_X] [rank=N] [namespace=NS]
  types NAME...                    declarations; a name may repeat
  class NAME [base=B] [collector=pool|heap|release] [nomembers]
    NAME [xN] [again]              N registrations of one name in a row;
                                   'again' for a later run of the same name
    var NAME [readonly] | array NAME SIZE | const NAME VALUE
  function NAME [xN] [again]       a global function
  const NAME VALUE                 a global constant
  "new", "new_local", ".call" and ".add" style names are members like any
  other; "delete" is bound with mode=plain or custom= only.

Bind file:
  label LABEL                      first line: the CTest label of the area
  include "header.h"                every class of the area includes it; indented
                                   under a class, that class alone (each class
                                   is a translation unit of its own)
  class NAME [cxx=C++Name] [gc=Function]
                                   or 'global' for global functions; gc= names
                                   a hand-written collector in custom/ in place
                                   of the generated one
    [static] RESULT NAME(TYPE [name] [= default], ...) [const] [FLAGS]
    new(PARAMS)                    rows of new, new_local and .call at once
    NAME custom=Function           a hand-written body in custom/
    delete mode=plain              the object is destroyed at once: its box
                                   leaves the collector's table and is emptied
                                   first, so a later collection destroys
                                   nothing and a second delete is the self
                                   error
    var TYPE NAME                  a field: a number type (converted as an
                                   argument is) or 'val T', read as a reference
                                   into the record and assigned from a T box;
                                   for an order 'array', the number type of its
                                   elements
    var NAME custom=Function       a read-only field whose getter is
                                   hand-written in custom/
  Parameter types: int uint u8 u16 i16 float double bool cstr stdstr stdstr&
  T* (nonnil T*: nil and the box of a removed object refused), const T* (nil
  allowed, checked as "const T"), val T, cref T, handler, handler|nil (the
  position must be written: a function, or nil for the id 0), table, voidp,
  inout float.
  Results: void, the number types, bool, cstr, stdstr, voidp, T*, val T,
  val const T (a copy the script owns, under "const T": a 'val T' parameter
  takes it, a 'T*' one refuses it), cref T, const T* (a plain reference
  under "const T"). 'nonnil' also
  applies to texts: nil is then refused as for an object. Flags: push=typename|actiontype|plain|copy|fieldref|light|heldref|object,
  lognil, guard="expr" else=nil|none, errname=, selfname=, call="m($1)",
  fuzz=skip (a row the bindings fuzzer must not call: it ends the run or
  reaches outside the process), noobj=N (the check for surplus arguments
  starts at position N instead of just past the last parameter: the values
  between are accepted and ignored; noobj=off: no check, whatever follows
  the parameters is ignored), own (on a new(...) row: 'new' too hands
  the object to the class's collector, as new_local and .call always do;
  on a static row making an object, the result is the script's). Without
  'own', 'new' of an engine object hands its one reference to the script
  (luabind::HandToScript), as a row named copy or copyWithZone (given no
  zone) does with its result: the script's release or autorelease gives it
  back.
  release (a row taking handlers or tables): a nil self lets go of the
  ids the row took before its self error is raised; without the flag they
  stay taken, as every other handler row keeps them.
  ptvec2: the row's 'val CCPoint' parameters reach the engine as two-float
  vectors (kmVec2), and a 'val CCPoint' result is built from the vector
  the engine answers. fallback=Class.member (a class member's first row):
  when its checks fail the call goes, whole, to that member as the script
  would reach it, with that member's overloads and errors.
  self="expr" (a static row): after the class-table check the row works
  on the instance expr gives (a singleton); a null one is the self error.
  nilskip: a nil text argument makes the call do nothing and return
  nothing.
  ret=self (a method row with a void result): the script gets the same
  userdata back, after the call when call= names one. returns=handlerid
  (a void row with one handler parameter): the script gets the id its
  function was registered under. NAME may be one of
  the operators ".add" ".sub" ".mul" ".div" ".lt" ".le" ".eq", which need
  call= or ret=self.
  call= is a member of self (or of the class, for a static row); one that
  starts with '::' or names $self is the whole expression ($self is self).
  push=heldref: a cref result of an engine object's member, a plain
  reference that holds its object (retained) until the reference is collected.
  push=object: a T* result of an engine object whose type the packages
  declare without a class (a CCSet): pushed with registration, as a class's
  object is, so its box is cleared when the engine frees it.
  push=storageref: a T* result pointing into storage the object may move
  (an atlas's quads): held as heldref, and withdrawn when the storage moves.
  Rows of a name register in row order; the last one is tried first and
  hands a failed check to the one before it.

Usage: bindgen.py --tables DIR [--tables DIR...] --out DIR
       bindgen.py ... --check DIR [--refresh TARGET]
                    (also compare with the committed DIR; a difference names
                    TARGET, bindgen_update by default, as what rewrites it)
Nothing is written when a table has an error.
"""

import argparse
import os
import re
import shlex
import sys

NUMBER_TYPES = {"int", "uint", "u8", "u16", "i16", "float", "double"}
SCALAR_TYPES = NUMBER_TYPES | {"bool", "cstr", "stdstr"}
PUSH_KINDS = {"typename", "actiontype", "plain", "copy", "fieldref", "light", "heldref", "storageref",
              "object"}
COLLECTORS = {"pool", "heap", "release"}
# Parsed now, refused until their first user arrives.
RESERVED_FLAGS = {"selfcheck", "mode"}
KNOWN_FLAGS = {"push", "lognil", "guard", "else", "errname", "selfname", "call", "custom", "fuzz", "own", "ret",
               "returns", "noobj", "release", "ptvec2", "fallback", "self", "nilskip"}
# Parameter kinds stored in the script host's registries before the self
# check: each call takes an id.
HANDLER_KINDS = {"handler", "handlernil", "table"}
# noobj=off: no position is checked for surplus arguments.
NOOBJ_OFF = "off"
# Values that derive from the object base but travel as value copies.
VALUE_OBJECTS = {"CCPoint", "CCSize", "CCRect"}
# Rows of the copy protocol, whose object result is a new reference the
# caller owns.
COPY_NAMES = ("copy", "copyWithZone")


class TableError(Exception):
    def __init__(self, path, line, text):
        super().__init__("%s:%d: %s" % (path, line, text))


# ---------------------------------------------------------------- order files

class OrderMember:
    def __init__(self, kind, name, count=1, line=0, value=None, readonly=False, size=0, vtype=""):
        self.kind = kind          # function | var | array | const | new | delete
        self.name = name
        self.count = count
        self.line = line
        self.value = value
        self.readonly = readonly
        self.size = size
        self.vtype = vtype
        self.rows = []            # the rows of this occurrence's registrations
        self.chain = None         # every row of the name, over all its occurrences
        self.offset = 0           # index of this occurrence's first registration
        self.again = False        # a later registration of a name listed before


class OrderClass:
    def __init__(self, name, base, collector, module, line):
        self.name = name
        self.base = base
        self.collector = collector
        self.module = module      # False: registered with no member table
        self.line = line
        self.members = []
        self.cxx = name
        self.bind = None          # (path, line) of its .bind class header
        self.includes = []
        self.gc = None            # hand-written collector, from the .bind header


class Package:
    def __init__(self, name, path):
        self.name = name
        self.path = path
        self.open_file = "Lua" + name
        self.entry = None
        self.namespace = "kite"
        self.rank = 0             # opening order; a base must come from an earlier package
        self.declarations = []    # (name, line)
        self.items = []           # ("class", OrderClass) | ("function"|"const", OrderMember)
        self.classes = {}


def parse_count(tok, path, line):
    m = re.fullmatch(r"x(\d+)", tok)
    if not m or int(m.group(1)) < 1:
        raise TableError(path, line, "bad overload count '%s' (want xN)" % tok)
    return int(m.group(1))


def parse_number(tok, path, line):
    try:
        if re.fullmatch(r"-?0[xX][0-9a-fA-F]+", tok):
            return int(tok, 16)
        if re.fullmatch(r"-?\d+", tok):
            return int(tok)
        return float(tok)
    except ValueError:
        raise TableError(path, line, "constant value '%s' is not a number" % tok)


def parse_order(path):
    pkg = None
    cls = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for no, raw in enumerate(lines, 1):
        text = raw.split("#", 1)[0].rstrip()
        if not text.strip():
            continue
        indented = text[0] in " \t"
        toks = text.split()
        head = toks[0]
        if not indented:
            cls = None
        if pkg is None:
            if head != "package" or len(toks) < 2:
                raise TableError(path, no, "the first entry must be 'package NAME'")
            pkg = Package(toks[1], path)
            for opt in toks[2:]:
                key, _, val = opt.partition("=")
                if key == "open" and val:
                    pkg.open_file = val
                elif key == "entry" and val:
                    pkg.entry = val
                elif key == "namespace" and val:
                    pkg.namespace = val
                elif key == "rank" and val.isdigit():
                    pkg.rank = int(val)
                else:
                    raise TableError(path, no, "unknown package option '%s'" % opt)
            continue
        if indented:
            if cls is None:
                raise TableError(path, no, "member outside a class")
            if not cls.module:
                raise TableError(path, no, "class %s is registered without members" % cls.name)
            cls.members.append(parse_order_member(toks, path, no, in_class=True))
            continue
        if head == "types":
            if len(toks) < 2:
                raise TableError(path, no, "'types' without a name")
            pkg.declarations.extend((t, no) for t in toks[1:])
        elif head == "class":
            if len(toks) < 2:
                raise TableError(path, no, "'class' without a name")
            name = toks[1]
            base, collector, module = "", None, True
            for opt in toks[2:]:
                key, _, val = opt.partition("=")
                if key == "base" and val:
                    base = val
                elif key == "collector" and val in COLLECTORS:
                    collector = val
                elif opt == "nomembers":
                    module = False
                else:
                    raise TableError(path, no, "unknown class option '%s'" % opt)
            if name in pkg.classes:
                raise TableError(path, no, "class %s registered twice" % name)
            cls = OrderClass(name, base, collector, module, no)
            pkg.classes[name] = cls
            pkg.items.append(("class", cls))
        elif head in ("function", "const"):
            pkg.items.append((head, parse_order_member(toks, path, no, in_class=False)))
        else:
            raise TableError(path, no, "unknown entry '%s'" % head)
    if pkg is None:
        raise TableError(path, 1, "empty order file")
    return pkg


def parse_order_member(toks, path, no, in_class):
    head = toks[0]
    if head == "const":
        if len(toks) != 3:
            raise TableError(path, no, "want 'const NAME VALUE'")
        return OrderMember("const", toks[1], line=no, value=parse_number(toks[2], path, no))
    if head == "function":
        toks = toks[1:]
        if not toks:
            raise TableError(path, no, "'function' without a name")
    elif not in_class:
        raise TableError(path, no, "unknown entry '%s'" % head)
    if in_class and toks[0] == "var":
        if len(toks) < 2 or len(toks) > 3 or (len(toks) == 3 and toks[2] != "readonly"):
            raise TableError(path, no, "want 'var NAME [readonly]'")
        return OrderMember("var", toks[1], line=no, readonly=len(toks) == 3)
    if in_class and toks[0] == "array":
        if len(toks) != 3 or not toks[2].isdigit():
            raise TableError(path, no, "want 'array NAME SIZE'")
        return OrderMember("array", toks[1], line=no, size=int(toks[2]))
    name = toks[0]
    # ".call", ".add" and the like are the runtime's names for a class call
    # and operators.
    if not re.fullmatch(r"\.?[A-Za-z_]\w*", name) or (name.startswith(".") and not in_class):
        raise TableError(path, no, "bad member name '%s'" % name)
    count = 1
    again = False
    rest = toks[1:]
    if rest and rest[-1] == "again":
        again = True
        rest = rest[:-1]
    if len(rest) == 1:
        count = parse_count(rest[0], path, no)
    elif len(rest) > 1:
        raise TableError(path, no, "unexpected '%s'" % " ".join(rest[1:]))
    kind = "delete" if in_class and name == "delete" else "function"
    m = OrderMember(kind, name, count, no)
    m.again = again
    return m


# ---------------------------------------------------------------- bind files

class Param:
    def __init__(self, kind, type_, name, default=None, nonnil=False):
        self.kind = kind      # number base type, bool, cstr, stdstr, stdstrref, ptr, val, cref,
        self.type = type_     # handler, table, voidp, inout
        self.name = name
        self.default = default
        self.nonnil = nonnil


class Row:
    def __init__(self, path, line):
        self.path = path
        self.line = line
        self.name = ""
        self.static = False
        self.const = False
        self.result = ("void", None)
        self.params = []
        self.flags = {}
        self.custom = None
        self.delete_mode = None  # "plain" for a generated delete
        self.ctor = False
        self.var = None       # (kind, type) for variable rows


# A Lua type name: an identifier, or names joined by "::" ("kite::CCPoint",
# a type the packages name apart from the Kite package's CCPoint).
TYPE_NAME = r"[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*"


def parse_type(text, path, line, is_result):
    """('int', None), ('ptr', 'CCNode'), ('val', 'CCPoint') ..."""
    t = text.strip()
    if t == "void" and is_result:
        return ("void", None)
    if t in SCALAR_TYPES:
        return (t, None)
    if t == "stdstr&" and not is_result:
        return ("stdstrref", None)
    if t in ("handler", "table", "voidp") and (not is_result or t == "voidp"):
        return (t, None)
    if t == "handler|nil" and not is_result:
        return ("handlernil", None)
    m = re.fullmatch(r"(val|cref)\s+(%s)" % TYPE_NAME, t)
    if m:
        return (m.group(1), m.group(2))
    # A copy the script owns under the const twin: it passes where a value is
    # read ("val T") and is refused where the plain class is wanted.
    m = re.fullmatch(r"val\s+const\s+(%s)" % TYPE_NAME, t)
    if m and is_result:
        return ("val", "const " + m.group(1))
    m = re.fullmatch(r"(const\s+)?(%s)\s*\*" % TYPE_NAME, t)
    if m:
        return ("ptr", ("const " if m.group(1) else "") + m.group(2))
    if t == "inout float" and not is_result:
        return ("inout", "float")
    raise TableError(path, line, "unknown type '%s'" % t)


def split_params(text):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur)
    return [p.strip() for p in parts]


def parse_param(text, path, line):
    default = None
    if "=" in text:
        text, default = text.split("=", 1)
        text, default = text.strip(), default.strip()
        if not default:
            raise TableError(path, line, "empty default")
    nonnil = False
    if text.startswith("nonnil "):
        nonnil = True
        text = text[len("nonnil "):].strip()
    m = re.fullmatch(r"(.*?)(?:\s+([A-Za-z_]\w*))?", text)
    type_text, name = m.group(1), m.group(2)
    # "float x" is type + name; a lone "float" is a type without a name.
    if name is None or type_text == "":
        type_text, name = text, None
    if type_text in ("val", "cref", "inout"):
        type_text, name = text, None
    kind, tname = parse_type(type_text, path, line, is_result=False)
    if nonnil and kind not in ("ptr", "cstr", "stdstr", "stdstrref"):
        raise TableError(path, line, "'nonnil' applies to object pointers and texts only")
    if kind in HANDLER_KINDS and default is not None:
        raise TableError(path, line, "a %s parameter has no default" % kind)
    return Param(kind, tname, name, default, nonnil)


# A name may be an operator member of the class (".add" ... ".eq"), which
# needs call=.
HEAD_RE = re.compile(r"^(static\s+)?(.*?)(?:\b|(?<=\s))(\.?[A-Za-z_]\w*)\s*\($")
OPERATOR_NAMES = {".add", ".sub", ".mul", ".div", ".lt", ".le", ".eq"}


def split_row(text):
    """(static, result, name, params, const, flags) or None."""
    open_at = text.find("(")
    if open_at < 0:
        return None
    m = HEAD_RE.match(text[:open_at + 1])
    if not m:
        return None
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                rest = text[i + 1:].strip()
                const = False
                if re.match(r"const\b", rest):
                    const, rest = True, rest[5:].strip()
                return (m.group(1), m.group(2), m.group(3), text[open_at + 1:i], const, rest)
    return None


def parse_flags(text, row, path, line):
    try:
        toks = shlex.split(text, posix=True)
    except ValueError as e:
        raise TableError(path, line, "bad flags: %s" % e)
    for tok in toks:
        key, eq, val = tok.partition("=")
        if key in RESERVED_FLAGS or tok in RESERVED_FLAGS:
            raise TableError(path, line, "'%s' is not supported yet" % key)
        if key not in KNOWN_FLAGS:
            raise TableError(path, line, "unknown flag '%s'" % tok)
        if key in ("lognil", "own", "release", "ptvec2", "nilskip"):
            if eq:
                raise TableError(path, line, "'%s' takes no value" % key)
            row.flags[key] = True
            continue
        if not val:
            raise TableError(path, line, "flag '%s' needs a value" % key)
        if key == "push" and val not in PUSH_KINDS:
            raise TableError(path, line, "unknown push kind '%s'" % val)
        if key == "else" and val not in ("nil", "none"):
            raise TableError(path, line, "else= takes nil or none")
        if key == "fuzz" and val != "skip":
            raise TableError(path, line, "fuzz= takes skip")
        if key == "fallback" and not re.fullmatch(r"[A-Za-z_]\w*\.[A-Za-z_]\w*", val):
            raise TableError(path, line, "fallback= takes Class.member")
        if key == "noobj":
            if val == "off":
                val = NOOBJ_OFF
            elif not val.isdigit() or int(val) < 1:
                raise TableError(path, line, "noobj= takes the position the surplus check starts at, or off")
            else:
                val = int(val)
        row.flags[key] = val
    if "else" in row.flags and "guard" not in row.flags:
        raise TableError(path, line, "else= without guard=")
    if "ret" in row.flags and row.flags["ret"] != "self":
        raise TableError(path, line, "ret= takes self")
    if "returns" in row.flags and row.flags["returns"] != "handlerid":
        raise TableError(path, line, "returns= takes handlerid")


def parse_row(text, path, line):
    row = Row(path, line)
    toks = text.split()
    if toks[0] == "delete" and len(toks) == 2 and toks[1].startswith("mode="):
        row.name = "delete"
        row.delete_mode = toks[1][len("mode="):]
        if row.delete_mode != "plain":
            raise TableError(path, line, "delete mode= takes plain")
        return row
    if len(toks) == 2 and toks[1].startswith("custom="):
        row.name = toks[0]
        row.custom = toks[1][len("custom="):]
        if not re.fullmatch(r"[A-Za-z_]\w*", row.custom):
            raise TableError(path, line, "bad custom function name")
        return row
    if toks[0] == "var" and len(toks) == 3 and toks[2].startswith("custom="):
        # A hand-written getter of a read-only field.
        row.name = toks[1]
        row.custom = toks[2][len("custom="):]
        row.var = ("custom", None)
        if not re.fullmatch(r"[A-Za-z_]\w*", row.custom) or not re.fullmatch(r"[A-Za-z_]\w*", row.name):
            raise TableError(path, line, "want 'var NAME custom=Function'")
        return row
    if toks[0] == "var":
        m = re.fullmatch(r"var\s+(.*?)\s+([A-Za-z_]\w*)", text.strip())
        if not m:
            raise TableError(path, line, "want 'var TYPE NAME'")
        row.var = parse_type(m.group(1), path, line, is_result=True)
        row.name = m.group(2)
        return row
    parts = split_row(text.strip())
    if not parts:
        raise TableError(path, line, "cannot read row '%s'" % text.strip())
    static, rtype, name, params, const, flags = parts
    row.name = name
    row.static = bool(static)
    row.const = bool(const)
    if name == "new" and not rtype.strip():
        row.ctor = True
        row.static = True
    else:
        if not rtype.strip():
            raise TableError(path, line, "row '%s' has no result type" % name)
        row.result = parse_type(rtype, path, line, is_result=True)
    ptexts = split_params(params)
    row.params = [parse_param(p, path, line) for p in ptexts]
    seen_default = False
    for p in row.params:
        if p.default is not None:
            seen_default = True
        elif seen_default and p.kind not in ("handler", "handlernil"):
            raise TableError(path, line, "a parameter without default follows one with a default")
    parse_flags(flags, row, path, line)
    if "push" in row.flags and row.result[0] not in ("ptr", "val", "cref", "voidp"):
        raise TableError(path, line, "push= needs a pointer or value result")
    if "own" in row.flags and not row.ctor and not (row.static and row.result[0] == "ptr"):
        raise TableError(path, line, "'own' applies to constructor rows and static rows making an object")
    if "release" in row.flags and not any(p.kind in HANDLER_KINDS for p in row.params):
        raise TableError(path, line, "'release' needs a handler or table parameter")
    if "lognil" in row.flags and row.result[0] != "ptr":
        raise TableError(path, line, "lognil needs a pointer result")
    if row.flags.get("push") == "heldref" and (row.result[0] != "cref" or row.static):
        raise TableError(path, line, "push=heldref needs a cref result of a method member")
    if "self" in row.flags and not row.static:
        raise TableError(path, line, "self= belongs on a static row")
    if "nilskip" in row.flags and not any(p.kind in ("cstr", "stdstr", "stdstrref") for p in row.params):
        raise TableError(path, line, "nilskip needs a text parameter")
    if row.static and "self" not in row.flags and "$self" in row.flags.get("call", "") + row.flags.get("guard", ""):
        raise TableError(path, line, "a static row has no $self")
    if name.startswith(".") and name not in OPERATOR_NAMES:
        raise TableError(path, line, "unknown operator member '%s'" % name)
    if name.startswith(".") and "call" not in row.flags and "ret" not in row.flags:
        raise TableError(path, line, "an operator member needs call= or ret=self")
    if "ret" in row.flags and (row.static or row.result[0] != "void"):
        raise TableError(path, line, "ret=self needs a method row with a void result")
    if "ptvec2" in row.flags and not any(p.kind == "val" and p.type == "CCPoint" for p in row.params) \
            and row.result != ("val", "CCPoint"):
        raise TableError(path, line, "ptvec2 needs a 'val CCPoint' parameter or result")
    if "returns" in row.flags and (row.result[0] != "void" or "ret" in row.flags or
                                   sum(1 for p in row.params if p.kind == "handler") != 1):
        raise TableError(path, line, "returns=handlerid needs a void row with one handler parameter")
    return row


class BindFile:
    def __init__(self, path, package, area):
        self.path = path
        self.package = package
        self.area = area
        self.label = None
        self.includes = []
        self.classes = []   # (class name or None for globals, [rows], line, cxx)
        self.gc = {}        # class name -> hand-written collector
        self.class_includes = {}  # class name -> headers only its own file needs
        self.nofuzz = set()  # classes the bindings fuzzer leaves alone (fuzz=skip)


def parse_bind(path, package):
    area = os.path.splitext(os.path.basename(path))[0]
    bf = BindFile(path, package, area)
    current = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for no, raw in enumerate(lines, 1):
        # A quoted flag may hold '#': the comment starts outside quotes only.
        text = strip_comment(raw)
        if not text.strip():
            continue
        toks = text.split()
        if bf.label is None:
            if toks[0] != "label" or len(toks) != 2:
                raise TableError(path, no, "the first line must be 'label NAME'")
            bf.label = toks[1]
            continue
        if text[0] not in " \t":
            if toks[0] == "include" and len(toks) == 2:
                bf.includes.append(toks[1].strip('"'))
            elif toks[0] == "class" and len(toks) >= 2:
                cxx = toks[1]
                for opt in toks[2:]:
                    if opt.startswith("cxx="):
                        cxx = opt[4:]
                    elif opt.startswith("gc=") and re.fullmatch(r"[A-Za-z_]\w*", opt[3:]):
                        bf.gc[toks[1]] = opt[3:]
                    elif opt == "fuzz=skip":
                        bf.nofuzz.add(toks[1])
                    else:
                        raise TableError(path, no, "unknown class option '%s'" % opt)
                current = (toks[1], [], no, cxx)
                bf.classes.append(current)
            elif toks[0] == "global" and len(toks) == 1:
                current = (None, [], no, None)
                bf.classes.append(current)
            else:
                raise TableError(path, no, "unknown entry '%s'" % toks[0])
            continue
        if current is None:
            raise TableError(path, no, "row outside a class")
        if toks[0] == "include" and len(toks) == 2:
            if current[0] is None:
                raise TableError(path, no, "the global functions take the area's includes")
            bf.class_includes.setdefault(current[0], []).append(toks[1].strip('"'))
            continue
        current[1].append(parse_row(text, path, no))
    if bf.label is None:
        raise TableError(path, 1, "the first line must be 'label NAME'")
    return bf


def strip_comment(raw):
    out, quoted = "", False
    for ch in raw:
        if ch == '"':
            quoted = not quoted
        if ch == "#" and not quoted:
            break
        out += ch
    return out.rstrip()


# ---------------------------------------------------------------- the model

class Model:
    def __init__(self):
        self.packages = []
        self.binds = []
        self.bases = {}       # class -> base over every package
        self.declared = set()

    def ancestors(self, t):
        out = []
        seen = set()
        while t in self.bases and self.bases[t] and self.bases[t] not in seen:
            t = self.bases[t]
            seen.add(t)
            out.append(t)
        return out

    def is_object(self, t):
        return t not in VALUE_OBJECTS and (t == "CCObject" or "CCObject" in self.ancestors(t))


def load(table_dirs):
    model = Model()
    for d in table_dirs:
        orders = sorted(f for f in os.listdir(d) if f.endswith(".order"))
        if not orders:
            raise TableError(d, 0, "no .order file")
        for f in orders:
            pkg = parse_order(os.path.join(d, f))
            model.packages.append(pkg)
            pkg.tables_dir = d
    model.packages.sort(key=lambda p: p.rank)
    for pkg in model.packages:
        for name, _ in pkg.declarations:
            model.declared.add(name)
        declared = {n for n, _ in pkg.declarations}
        for kind, item in pkg.items:
            if kind != "class":
                continue
            if item.name not in declared:
                raise TableError(pkg.path, item.line, "class %s is not declared in 'types'" % item.name)
            # A base is a class registered before, or a type this package
            # declares without a class.
            if item.base and item.base not in model.bases and (
                    item.base not in declared or item.base in pkg.classes):
                raise TableError(pkg.path, item.line,
                                 "base %s of %s is not registered before it" % (item.base, item.name))
            model.bases[item.name] = item.base
            check_repeats(pkg.path, item.members, item.name)
        check_repeats(pkg.path, [m for k, m in pkg.items if k != "class"], "the package")
    # Bind files: tables/<package-dir>/<area>.bind, package dir = lower-case package name.
    for pkg in model.packages:
        sub = os.path.join(pkg.tables_dir, pkg.name.lower())
        if not os.path.isdir(sub):
            continue
        for f in sorted(os.listdir(sub)):
            if not f.endswith(".bind"):
                continue
            bf = parse_bind(os.path.join(sub, f), pkg)
            model.binds.append(bf)
            attach(model, pkg, bf)
    return model


def check_repeats(path, members, owner):
    """A name listed again must say so; the overload offsets follow."""
    counts = {}
    for m in members:
        if m.kind == "const" or m.kind in ("var", "array"):
            key = (m.kind, m.name)
            if key in counts:
                raise TableError(path, m.line, "%s listed twice in %s" % (m.name, owner))
            counts[key] = 1
            continue
        if m.name in counts and not m.again:
            raise TableError(path, m.line, "%s listed twice in %s (mark a later registration 'again')"
                             % (m.name, owner))
        if m.again and m.name not in counts:
            raise TableError(path, m.line, "'again' on the first registration of %s" % m.name)
        m.offset = counts.get(m.name, 0)
        counts[m.name] = m.offset + m.count


CTOR_NAMES = ("new", "new_local", ".call")


def attach(model, pkg, bf):
    for cname, rows, line, cxx in bf.classes:
        if cname is None:
            targets = {}
            for k, m in pkg.items:
                if k == "function":
                    targets.setdefault(m.name, []).append(m)
            owner = "global functions of %s" % pkg.name
        else:
            cls = pkg.classes.get(cname)
            if cls is None:
                raise TableError(bf.path, line, "class %s is not in %s" % (cname, os.path.basename(pkg.path)))
            if cls.bind:
                raise TableError(bf.path, line, "class %s is bound twice (also %s:%d)" % (cname, cls.bind[0], cls.bind[1]))
            cls.bind = (bf.path, line)
            cls.cxx = cxx
            cls.gc = bf.gc.get(cname)
            if cls.gc and not cls.collector:
                raise TableError(bf.path, line, "gc= on %s, which registers no collector" % cname)
            cls.includes = bf.includes + bf.class_includes.get(cname, [])
            cls.area = bf
            targets = {}
            for m in cls.members:
                targets.setdefault(m.name, []).append(m)
            owner = "class %s" % cname
        bf_rows = {}
        for row in rows:
            names = [row.name]
            if row.ctor:
                names = [n for n in CTOR_NAMES if n in targets]
                if not names:
                    raise TableError(row.path, row.line, "%s registers no constructor" % owner)
            for name in names:
                occ = targets.get(name)
                if occ is None:
                    raise TableError(row.path, row.line, "%s has no member '%s' in %s"
                                     % (owner, name, os.path.basename(pkg.path)))
                if (row.var is not None) != (occ[0].kind in ("var", "array")):
                    raise TableError(row.path, row.line, "'%s' is %sa variable of %s"
                                     % (name, "not " if row.var is not None else "", owner))
                bf_rows.setdefault(name, []).append(row)
        for name, rs in bf_rows.items():
            occ = targets[name]
            want = sum(m.count if m.kind == "function" else 1 for m in occ)
            if occ[0].kind == "array" and rs[0].var[0] not in NUMBER_TYPES:
                raise TableError(rs[0].path, rs[0].line, "an array holds numbers")
            if rs[0].var is not None and rs[0].custom and not occ[0].readonly:
                raise TableError(rs[0].path, rs[0].line,
                                 "a hand-written variable is read-only: '%s' is not" % name)
            if len(rs) != want:
                raise TableError(rs[-1].path, rs[0].line,
                                 "%s: '%s' has %d row(s), the order file registers it %d time(s) (%s:%d)"
                                 % (owner, name, len(rs), want, os.path.basename(pkg.path), occ[0].line))
            if occ[0].kind == "delete" and any(not (r.custom or r.delete_mode) for r in rs):
                raise TableError(rs[0].path, rs[0].line, "'delete' is bound with mode=plain or custom= only")
            if occ[0].kind != "delete" and any(r.delete_mode for r in rs):
                raise TableError(rs[0].path, rs[0].line, "mode= applies to 'delete' only")
            for m in occ:
                m.chain = rs
                m.rows = rs[m.offset:m.offset + (m.count if m.kind == "function" else 1)]
                m.area = bf
        if cname is None:
            for name, rs in bf_rows.items():
                for r in rs:
                    if r.static or r.const:
                        raise TableError(r.path, r.line, "a global function is neither static nor const")


# ---------------------------------------------------------------- C++ output

def cident(name):
    return re.sub(r"\W", "_", name)


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Emitter:
    def __init__(self, model, pkg):
        self.model = model
        self.pkg = pkg

    def check_expr(self, p, idx):
        d = "1" if p.default is not None else "0"
        k = p.kind
        if k in NUMBER_TYPES or k == "inout":
            return "::kite::luabind::IsNumberArg(L, %d, %s, &err)" % (idx, d)
        if k == "bool":
            return "tolua_isboolean(L, %d, %s, &err)" % (idx, d)
        if k in ("cstr", "stdstr", "stdstrref"):
            base = "tolua_isstring(L, %d, %s, &err)" % (idx, d)
            if p.nonnil:
                return "(!tolua_isvaluenil(L, %d, &err) && %s)" % (idx, base)
            return base
        if k == "ptr":
            # A box of an accepted class passes at the cost of one lookup of
            # its metatable; nil, and anything else, takes tolua++'s check.
            base = "(::kite::luabind::IsBoxOf(L, %d, %s) || tolua_isusertype(L, %d, %s, %s, &err))" % (
                idx, c_string(p.type), idx, c_string(p.type), d)
            if p.nonnil:
                # A box whose object the engine removed holds null: refused
                # as nil is, never handed on.
                return "(!tolua_isvaluenil(L, %d, &err) && %s && ::kite::luabind::IsLiveBox(L, %d, &err))" % (
                    idx, base, idx)
            return base
        if k in ("val", "cref"):
            # A value is read through the box: the box of a withdrawn
            # reference (its pointer null) is refused as nil is. A box of an
            # accepted class passes at the cost of one lookup of its
            # metatable; anything else takes tolua++'s check by name, and
            # its error.
            t = c_string("const " + p.type)
            return ("(!tolua_isvaluenil(L, %d, &err) && "
                    "(::kite::luabind::IsBoxOf(L, %d, %s) || tolua_isusertype(L, %d, %s, %s, &err)) && "
                    "::kite::luabind::IsLiveBox(L, %d, &err))" % (idx, idx, t, idx, t, d, idx))
        if k == "handler":
            return "(!tolua_isvaluenil(L, %d, &err) && toluafix_isfunction(L, %d, \"LUA_FUNCTION\", 0, &err))" % (idx, idx)
        if k == "handlernil":
            return "::kite::luabind::IsHandlerOrNil(L, %d, top, &err)" % idx
        if k == "table":
            return "(!tolua_isvaluenil(L, %d, &err) && toluafix_istable(L, %d, \"LUA_TABLE\", 0, &err))" % (idx, idx)
        if k == "voidp":
            return "tolua_isuserdata(L, %d, %s, &err)" % (idx, d)
        raise AssertionError(k)

    def convert(self, p, idx, var):
        """Returns (declaration, expression used in the call)."""
        k = p.kind
        d = p.default
        if d is None:
            # The checks passed, so a parameter without a default is there.
            num = "::kite::luabind::RequiredNumberArg(L, %d)" % idx
        else:
            num = "::kite::luabind::NumberArg(L, %d, %s)" % (idx, d)
        if k == "int":
            return "const int32_t %s = ::kite::luabind::ToInt(%s);" % (var, num), var
        if k == "uint":
            return "const uint32_t %s = ::kite::luabind::ToUInt(%s);" % (var, num), var
        if k == "u8":
            return "const uint8_t %s = ::kite::luabind::ToU8(%s);" % (var, num), var
        if k == "u16":
            return "const uint16_t %s = ::kite::luabind::ToU16(%s);" % (var, num), var
        if k == "i16":
            return "const int16_t %s = ::kite::luabind::ToI16(%s);" % (var, num), var
        if k == "float":
            return "const float %s = static_cast<float>(%s);" % (var, num), var
        if k == "double":
            return "const double %s = %s;" % (var, num), var
        if k == "inout":
            return "float %s = static_cast<float>(%s);" % (var, num), "&" + var
        if k == "bool":
            return "const bool %s = ::kite::luabind::BoolArg(L, %d, %s);" % (
                var, idx, "1" if d in ("true", "1") else "0"), var
        if k == "cstr":
            return "const char* %s = ::kite::luabind::CStrArg(L, %d, %s);" % (
                var, idx, d if d is not None else "nullptr"), var
        if k == "stdstr":
            return "const char* %s = ::kite::luabind::StdStrArg(L, %d, %s);" % (
                var, idx, d if d is not None else "nullptr"), "std::string(%s)" % var
        if k == "stdstrref":
            return "const char* %s = ::kite::luabind::StdStrArg(L, %d, %s);" % (
                var, idx, d if d is not None else "nullptr"), var + "_text"
        if k == "ptr":
            ct = self.cxx_of(p.type)
            return "%s* %s = static_cast<%s*>(tolua_tousertype(L, %d, %s));" % (
                ct, var, ct, idx, d if d is not None else "nullptr"), var
        if k in ("val", "cref"):
            ct = self.cxx_of(p.type)
            decl = "const %s* %s = static_cast<const %s*>(tolua_tousertype(L, %d, nullptr));" % (ct, var, ct, idx)
            if d is not None:
                # Absent: a copy of the default (nil was refused by the check).
                return decl, "(%s ? *%s : %s(%s))" % (var, var, ct, d)
            return decl, "(*%s)" % var
        if k in ("handler", "handlernil"):
            # nil stores nothing and gives the id 0.
            return "const int %s = toluafix_ref_function(L, %d, 0);" % (var, idx), var
        if k == "table":
            return "const int %s = toluafix_ref_table(L, %d, 0);" % (var, idx), var
        if k == "voidp":
            return "void* %s = ::kite::luabind::VoidpArg(L, %d);" % (var, idx), var
        raise AssertionError(k)

    def cxx_of(self, lua_type):
        if lua_type.startswith("const "):
            return "const " + self.cxx_of(lua_type[6:])
        cls = self.find_class(lua_type)
        return cls.cxx if cls else lua_type

    def find_class(self, name):
        for pkg in self.model.packages:
            if name in pkg.classes:
                return pkg.classes[name]
        return None

    def result_decl(self, row):
        k, t = row.result
        if k == "void":
            return None, None
        ctypes = {"int": "int32_t", "uint": "uint32_t", "u8": "uint8_t", "u16": "uint16_t",
                  "i16": "int16_t", "float": "float", "double": "double", "bool": "bool", "cstr": "const char*",
                  "stdstr": "std::string", "voidp": "void*"}
        if k in ctypes:
            init = {"stdstr": "", "cstr": " = nullptr", "voidp": " = nullptr", "bool": " = false"}.get(k, " = 0")
            return "%s r%s;" % (ctypes[k], init), "r = %s;"
        if k == "ptr":
            return "%s* r = nullptr;" % self.cxx_of(t), "r = %s;"  # cxx_of keeps a "const"
        if k == "val":
            plain = self.cxx_of(t[6:] if t.startswith("const ") else t)
            return "%s* r = nullptr;" % plain, "r = new %s(%%s);" % plain
        if k == "cref":
            return "const %s* r = nullptr;" % self.cxx_of(t), "r = &(%s);"
        raise AssertionError(k)

    def push_result(self, row, name, cls_name=None):
        k, t = row.result
        push = row.flags.get("push")
        out = []
        if k == "void":
            return out, 0
        if k in NUMBER_TYPES:
            out.append("lua_pushnumber(L, static_cast<lua_Number>(r));")
        elif k == "bool":
            out.append("lua_pushboolean(L, r ? 1 : 0);")
        elif k == "cstr":
            out.append("::kite::luabind::PushCStr(L, r);")
        elif k == "stdstr":
            out.append("lua_pushstring(L, r.c_str());")
        elif k == "voidp":
            out.append("::kite::luabind::PushVoidp(L, r);")
        elif k == "val" or push == "copy":
            if k == "val" and t.startswith("const "):
                out.append("::kite::luabind::PushConstOwned(L, const_cast<%s*>(r), %s, %s);" % (
                    self.cxx_of(t[6:]), c_string(t[6:]), c_string(t)))
            elif k == "val":
                out.append("::kite::luabind::PushOwned(L, r, %s);" % c_string(t))
            else:
                out.append("if (r) ::kite::luabind::PushCopy(L, *r, %s); else lua_pushnil(L);" % c_string(t))
        elif k == "cref":
            if push == "heldref":
                if not self.model.is_object(cls_name):
                    raise TableError(row.path, row.line, "push=heldref on %s, which is no engine object" % cls_name)
                out.append("::kite::luabind::PushHeldRef(L, const_cast<%s*>(r), %s, self);" % (self.cxx_of(t), c_string("const " + t)))
            elif push == "fieldref":
                out.append("::kite::luabind::PushFieldRef(L, const_cast<%s*>(r), %s, 1);" % (self.cxx_of(t), c_string("const " + t)))
            else:
                out.append("::kite::luabind::PushRef(L, const_cast<%s*>(r), %s);" % (self.cxx_of(t), c_string("const " + t)))
        elif k == "ptr" and t.startswith("const "):
            # A const result is a plain reference under the const twin.
            out.append("::kite::luabind::PushRef(L, const_cast<%s*>(r), %s);" % (self.cxx_of(t[6:]), c_string(t)))
        elif k == "ptr" and row.flags.get("own"):
            # A new object the script owns: its collector frees it.
            out.append("::kite::luabind::PushOwned(L, r, %s);" % c_string(t))
        elif k == "ptr":
            if row.flags.get("lognil"):
                out.append("if (!r) CCLog(kLogError, \"## %s return nil\");" % name)
            if push == "typename":
                out.append("::kite::luabind::PushObject(L, r, r ? r->getTypeName() : %s, %s);" % (c_string(t), c_string(t)))
            elif push == "actiontype":
                out.append("::kite::luabind::PushObject(L, r, r ? r->getActionType() : \"CCAction\", %s);" % c_string(t))
            elif push == "plain":
                out.append("::kite::luabind::PushRef(L, r, %s);" % c_string(t))
            elif push == "object":
                out.append("::kite::luabind::PushObject(L, r, %s, %s);" % (c_string(t), c_string(t)))
            elif push == "storageref":
                if not self.model.is_object(cls_name):
                    raise TableError(row.path, row.line, "push=storageref on %s, which is no engine object" % cls_name)
                out.append("::kite::luabind::PushStorageRef(L, r, %s, self);" % c_string(t))
            elif push == "fieldref":
                out.append("::kite::luabind::PushFieldRef(L, r, %s, 1);" % c_string(t))
            elif push == "light":
                out.append("::kite::luabind::PushVoidp(L, r);")
            elif self.model.is_object(t):
                out.append("::kite::luabind::PushObject(L, r, %s, %s);" % (c_string(t), c_string(t)))
            else:
                out.append("::kite::luabind::PushRef(L, r, %s);" % c_string(t))
        return out, 1

    def wrapper(self, cls, member, index, row, fname, prev, lua_name):
        """C++ of one registration. `prev` is the function tried when the checks fail."""
        name = row.name
        errname = row.flags.get("errname", "new" if row.ctor else name)
        selfname = row.flags.get("selfname", name)
        lines = ["static int %s(lua_State* L) {" % fname]
        lines.append("    tolua_Error err;")
        lines.append("    const int top = lua_gettop(L);")
        if prev:
            # A count of arguments the checks below cannot pass (one past the
            # last parameter fails the end check, a missing parameter without
            # a default fails its own) goes down the chain at once; only the
            # first registration's error record is ever raised.
            lead = 1 if cls is not None else 0
            end = end_check(cls, row)
            least = lead + sum(1 for p in row.params if p.default is None)
            most = end - 1 if end is not None else None
            if most is None:
                lines.append("    if (top < %d) return %s(L);" % (least, prev))
            elif least == most:
                lines.append("    if (top != %d) return %s(L);" % (most, prev))
            else:
                lines.append("    if (top < %d || top > %d) return %s(L);" % (least, most, prev))
        checks = []
        pos = 1
        if cls is not None:
            if row.static:
                # The class's own table is the metatable the member
                # carries: one comparison, and tolua++'s check by name only
                # for anything else, for its error.
                checks.append("(::kite::luabind::IsOwnTable(L) || tolua_isusertable(L, 1, %s, 0, &err))" % c_string(cls.name))
            else:
                t = ("const " + cls.name) if row.const else cls.name
                # A box of the class itself passes at the cost of one
                # metatable comparison; anything else takes tolua++'s check
                # by name, and its error.
                checks.append("(::kite::luabind::IsOwnClass(L) || tolua_isusertype(L, 1, %s, 0, &err))" % c_string(t))
            pos = 2
        for i, p in enumerate(row.params):
            checks.append(self.check_expr(p, pos + i))
        end = end_check(cls, row)
        if end is not None:
            checks.append("::kite::luabind::IsNoObj(top, %d, &err)" % end)
        cond = " ||\n        ".join("!" + c if not c.startswith("(") else "!" + c for c in checks)
        lines.append("    if (%s) {" % cond)
        if prev:
            lines.append("        return %s(L);" % prev)
        elif "fallback" in row.flags:
            # The checks failed: the named member of another class takes the
            # whole call, with its own overloads and errors.
            owner, member = row.flags["fallback"].split(".")
            lines.append("        return ::kite::luabind::CallFallback(L, %s, %s);" % (c_string(owner), c_string(member)))
        else:
            lines.append("        ::kite::luabind::ArgError(L, %s, &err);" % c_string(errname))
        lines.append("    }")
        selfvar = None
        if cls is not None and not row.static:
            qual = "const " if row.const else ""
            lines.append("    %s%s* self = static_cast<%s%s*>(::kite::luabind::SelfPointer(L));" % (
                qual, cls.cxx, qual, cls.cxx))
            selfvar = "self"
        elif cls is not None and "self" in row.flags:
            # A class function working on one instance the engine names (a
            # singleton): a null one is the self error, as a nil box is.
            lines.append("    %s* self = %s;" % (cls.cxx, row.flags["self"]))
            selfvar = "self"
        # Handlers first: an id taken before the self error stays taken.
        call_args = []
        decls_late = []
        for i, p in enumerate(row.params):
            decl, expr = self.convert(p, pos + i, "a%d" % (i + 1))
            if p.kind in HANDLER_KINDS:
                lines.append("    " + decl)
            else:
                decls_late.append(decl)
            if "ptvec2" in row.flags and p.kind == "val" and p.type == "CCPoint":
                # The engine takes the point as a two-float vector.
                if p.default is not None:
                    raise TableError(row.path, row.line, "a ptvec2 point has no default")
                expr = "::kite::kmVec2{a%d->x, a%d->y}" % (i + 1, i + 1)
            call_args.append(expr)
        if selfvar and "release" in row.flags:
            lines.append("    if (!self) {")
            for i, p in enumerate(row.params):
                if p.kind in ("handler", "handlernil"):
                    lines.append("        toluafix_remove_function_by_refid(L, a%d);" % (i + 1))
                elif p.kind == "table":
                    lines.append("        toluafix_remove_table_by_refid(L, a%d);" % (i + 1))
            lines.append("        ::kite::luabind::SelfError(L, %s);" % c_string(selfname))
            lines.append("    }")
        elif selfvar:
            lines.append("    if (!self) ::kite::luabind::SelfError(L, %s);" % c_string(selfname))
        if "nilskip" in row.flags:
            # A nil text leaves things as they are: nothing is called.
            nils = ["lua_isnil(L, %d)" % (pos + i) for i, p in enumerate(row.params)
                    if p.kind in ("cstr", "stdstr", "stdstrref")]
            lines.append("    if (%s) KITE_LB_RETURN(L, top, 0, %s);" % (" || ".join(nils), c_string(name)))
        for d in decls_late:
            lines.append("    " + d)
        for i, p in enumerate(row.params):
            if p.kind == "stdstrref":
                lines.append("    std::string a%d_text(a%d);" % (i + 1, i + 1))
        # The call expression.
        if "call" in row.flags:
            expr = row.flags["call"]
            # A call= that leaves an argument out still checked it; the
            # converted value goes unused.
            for i, p in enumerate(row.params):
                if "$%d" % (i + 1) not in expr and "$%d" % (i + 1) not in row.flags.get("guard", "") \
                        and p.kind not in ("inout", "stdstrref"):
                    lines.append("    (void)a%d;" % (i + 1))
            for i in range(len(row.params), 0, -1):
                expr = expr.replace("$%d" % i, call_args[i - 1])
            if expr.startswith("::") or "$self" in expr:
                expr = expr.replace("$self", "self")
            elif selfvar:
                expr = "self->" + expr
            elif cls is not None:
                expr = "%s::%s" % (cls.cxx, expr)
        elif row.ctor:
            expr = "%s(%s)" % (cls.cxx, ", ".join(call_args))
        else:
            target = "self->%s" % name if selfvar else ("%s::%s" % (cls.cxx, name) if cls else name)
            expr = "%s(%s)" % (target, ", ".join(call_args))
        if "guard" in row.flags:
            g = row.flags["guard"]
            for i in range(len(row.params), 0, -1):
                g = g.replace("$%d" % i, call_args[i - 1])
            g = g.replace("$self", "self")
            lines.append("    if (!(%s)) {" % g)
            lines.append("        CCLog(kLogError, %s);" % c_string("%s: refused (%s)" % (name, row.flags["guard"].replace("%", "%%"))))
            if row.flags.get("else", "nil") == "nil" and row.result[0] != "void":
                lines.append("        lua_pushnil(L);")
                lines.append("        KITE_LB_RETURN(L, top, 1, %s);" % c_string(name))
            else:
                lines.append("        KITE_LB_RETURN(L, top, 0, %s);" % c_string(name))
            lines.append("    }")
        if row.flags.get("ret") == "self":
            # The value itself goes back: the same userdata, after the call
            # when there is one.
            if "call" in row.flags:
                lines.append("    ::kite::luabind::Guarded(L, %s, [&] { %s; });" % (c_string(name), expr))
            lines.append("    lua_pushvalue(L, 1);")
            n = 1
        elif row.ctor:
            ct = cls.cxx
            lines.append("    %s* r = nullptr;" % ct)
            lines.append("    ::kite::luabind::Guarded(L, %s, [&] { r = new %s; });" % (c_string(errname), expr))
            if row.flags.get("own") and not cls.collector:
                raise TableError(row.path, row.line, "'own' on %s, which has no collector" % cls.name)
            pushes, n = self.ctor_push(cls, lua_name, row.flags.get("own", False))
            lines.extend("    " + x for x in pushes)
        else:
            decl, assign = self.result_decl(row)
            if decl:
                lines.append("    " + decl)
                body = assign % expr
            else:
                body = expr + ";"
            lines.append("    ::kite::luabind::Guarded(L, %s, [&] { %s });" % (c_string(name), body))
            pushes, n = self.push_result(row, name, cls.name if cls else None)
            lines.extend("    " + x for x in pushes)
            if name in COPY_NAMES and row.result[0] == "ptr" and self.model.is_object(row.result[1]):
                # The copy protocol: a copy (copyWithZone without a zone)
                # carries the one reference its creation gave it, and that
                # reference is the script's to release or autorelease.
                cond = "r && !a1" if row.params else "r"
                lines.append("    if (%s) ::kite::luabind::HandToScript(r);" % cond)
            if row.flags.get("returns") == "handlerid":
                # The script gets the id its function was registered under,
                # whatever the engine made of it: the one name it can remove
                # the function by.
                h = next(i for i, p in enumerate(row.params) if p.kind == "handler")
                lines.append("    lua_pushnumber(L, static_cast<lua_Number>(a%d));" % (h + 1))
                n = 1
        for i, p in enumerate(row.params):
            if p.kind == "inout":
                lines.append("    lua_pushnumber(L, static_cast<lua_Number>(a%d));" % (i + 1))
                n += 1
            elif p.kind == "stdstrref":
                lines.append("    lua_pushstring(L, a%d_text.c_str());" % (i + 1))
                n += 1
        lines.append("    KITE_LB_RETURN(L, top, %d, %s);" % (n, c_string(name)))
        lines.append("}")
        return "\n".join(lines)

    def ctor_push(self, cls, lua_name, own=False):
        owned = own or lua_name in ("new_local", ".call")
        out = []
        # An engine object made by 'new' alone carries one reference that
        # nobody else holds: the script's, to release, autorelease or delete.
        hand = "::kite::luabind::HandToScript(r);"
        if self.model.is_object(cls.name):
            out.append("::kite::luabind::PushObject(L, r, %s, %s);" % (c_string(cls.name), c_string(cls.name)))
            if owned:
                out.append("tolua_register_gc(L, lua_gettop(L));")
                out.append("::kite::luabind::NoteOwned(%s, 1);" % c_string(cls.name))
            else:
                out.append(hand)
        elif owned:
            out.append("::kite::luabind::PushOwned(L, r, %s);" % c_string(cls.name))
        else:
            out.append("tolua_pushusertype(L, r, %s);" % c_string(cls.name))
            if "CCObject" in self.model.ancestors(cls.name):
                out.append(hand)
            if cls.collector in ("pool", "heap") and "CCObject" not in self.model.ancestors(cls.name):
                # A plain record nothing frees still counts as live; handed to
                # the collector with tolua.takeownership, its collector counts it
                # back. (An object's own release would not, so objects are left out.)
                out.append("::kite::luabind::NoteOwned(%s, 1);" % c_string(cls.name))
        return out, 1

    def variable(self, cls, m):
        """Getter and setter of a field: numbers convert as arguments do, a
        record field reads as a reference into its holder and is written by
        assignment from a box of the field's own class (a const box is refused)."""
        row = m.rows[0]
        kind, t = row.var
        if kind not in NUMBER_TYPES and kind != "val":
            raise TableError(row.path, row.line, "a variable is a number or 'val T'")
        ident = cident(m.name)
        take = ["    %s* self = static_cast<%s*>(tolua_tousertype(L, 1, nullptr));" % (cls.cxx, cls.cxx),
                "    if (!self) tolua_error(L, %s, nullptr);" % c_string(
                    "invalid 'self' in accessing variable '%s'" % m.name)]
        get = ["static int vget_%s(lua_State* L) {" % ident] + take
        if kind == "val":
            get.append("    ::kite::luabind::PushFieldRef(L, &self->%s, %s, 1);" % (m.name, c_string(t)))
        else:
            get.append("    lua_pushnumber(L, static_cast<lua_Number>(self->%s));" % m.name)
        get += ["    return 1;", "}"]
        text = "\n".join(get)
        if m.readonly:
            return "vget_" + ident, "nullptr", text
        conv = {"int": "::kite::luabind::ToInt(%s)", "uint": "::kite::luabind::ToUInt(%s)",
                "u8": "::kite::luabind::ToU8(%s)", "u16": "::kite::luabind::ToU16(%s)",
                "i16": "::kite::luabind::ToI16(%s)",
                "float": "static_cast<float>(%s)", "double": "%s"}
        put = ["static int vset_%s(lua_State* L) {" % ident] + take
        put.append("    tolua_Error err;")
        if kind == "val":
            put.append("    if (tolua_isvaluenil(L, 2, &err) || !tolua_isusertype(L, 2, %s, 0, &err) ||" % c_string(t))
            put.append("        !::kite::luabind::IsLiveBox(L, 2, &err))")
        else:
            put.append("    if (!tolua_isnumber(L, 2, 0, &err))")
        put.append("        tolua_error(L, \"#vinvalid type in variable assignment.\", &err);")
        if kind == "val":
            ct = self.cxx_of(t)
            put.append("    self->%s = *static_cast<%s*>(tolua_tousertype(L, 2, nullptr));" % (m.name, ct))
        else:
            put.append("    self->%s = %s;" % (m.name, conv[kind] % "tolua_tonumber(L, 2, 0)"))
        put += ["    return 0;", "}"]
        return "vget_" + ident, "vset_" + ident, text + "\n\n" + "\n".join(put)

    def array(self, cls, m):
        """Element accessors of a number array. The runtime's proxy holds the
        record under ".self"; the index is zero-based and truncated. A write
        converts as a number argument with default 0, without a check."""
        kind = m.rows[0].var[0]
        ident = cident(m.name)
        conv = {"int": "::kite::luabind::ToInt(%s)", "uint": "::kite::luabind::ToUInt(%s)",
                "u8": "::kite::luabind::ToU8(%s)", "u16": "::kite::luabind::ToU16(%s)",
                "i16": "::kite::luabind::ToI16(%s)",
                "float": "static_cast<float>(%s)", "double": "%s"}[kind]
        take = ["    lua_pushstring(L, \".self\");",
                "    lua_rawget(L, 1);",
                "    %s* self = static_cast<%s*>(lua_touserdata(L, -1));" % (cls.cxx, cls.cxx),
                "    lua_pop(L, 1);",
                "    if (!self) tolua_error(L, %s, nullptr);" % c_string(
                    "invalid 'self' in accessing array '%s'" % m.name),
                "    tolua_Error err;",
                "    if (!tolua_isnumber(L, 2, 0, &err))",
                "        tolua_error(L, \"#vinvalid type in array indexing.\", &err);",
                "    const double at = tolua_tonumber(L, 2, 0);",
                "    if (!(at > -1.0 && at < %d.0))" % m.size,
                "        tolua_error(L, \"array indexing out of range.\", nullptr);",
                "    const int i = static_cast<int>(at);"]
        get = ["static int aget_%s(lua_State* L) {" % ident] + take + [
            "    lua_pushnumber(L, static_cast<lua_Number>(self->%s[i]));" % m.name,
            "    return 1;", "}"]
        put = ["static int aset_%s(lua_State* L) {" % ident] + take + [
            "    self->%s[i] = %s;" % (m.name, conv % "tolua_tonumber(L, 3, 0)"),
            "    return 0;", "}"]
        return "aget_" + ident, "aset_" + ident, "\n".join(get) + "\n\n" + "\n".join(put)

    def plain_delete(self, cls, fname):
        """delete mode=plain: the box is taken from the collector and emptied
        before the object goes."""
        name = c_string(cls.name)
        return "\n".join([
            "static int %s(lua_State* L) {" % fname,
            "    tolua_Error err;",
            "    if (!tolua_isusertype(L, 1, %s, 0, &err) || !::kite::luabind::IsNoObj(lua_gettop(L), 2, &err))" % name,
            "        ::kite::luabind::ArgError(L, \"delete\", &err);",
            "    auto* self = static_cast<%s*>(::kite::luabind::TakeBoxForDelete(L, 1, %s));" % (cls.cxx, name),
            "    if (!self) ::kite::luabind::SelfError(L, \"delete\");",
            "    ::kite::luabind::Guarded(L, \"delete\", [&] { delete self; });",
            "    return 0;",
            "}"])

    def collector(self, cls):
        kind = cls.collector
        fn = "gc_%s" % cident(cls.name)
        lines = ["static int %s(lua_State* L) {" % fn,
                 "    %s* self = static_cast<%s*>(tolua_tousertype(L, 1, nullptr));" % (cls.cxx, cls.cxx),
                 "    if (!self) return 0;",
                 "    ::kite::luabind::NoteOwned(%s, -1);" % c_string(cls.name)]
        if kind == "release":
            # Lua gives up the one reference it holds; an engine reference
            # keeps the object alive past its box.
            lines.append("    self->release();")
        else:
            lines.append("    delete self;")
        lines += ["    return 0;", "}"]
        return fn, "\n".join(lines)


def class_has_rows(cls):
    return any(m.rows for m in cls.members)


def emit_class(model, pkg, cls):
    em = Emitter(model, pkg)
    real = class_has_rows(cls)
    fn = "Register_%s" % cident(cls.name)
    out = ["// Generated by tools/bindgen from the binding tables; do not edit.",
           "#include <cstdint>",
           "#include <string>",
           ""]
    incs = ['"lua.hpp"', '"tolua++.h"', '"scripting/lua/kite_support/runtime/kite_luabind.h"']
    if real or (cls.collector and cls.bind):
        incs += ['"kite/platform/CCCommon.h"', '"scripting/lua/kite_support/tolua_fix.h"']
        incs += ['"%s"' % i for i in cls.includes]
    out += ["#include %s" % i for i in sorted(set(incs))]
    out += ["", "namespace %s {" % pkg.namespace, "namespace {", ""]
    customs = sorted({r.custom for m in cls.members for r in m.rows if r.custom} |
                     ({cls.gc} if cls.gc else set()))
    body = []
    collector_fn = "nullptr"
    # A class whose rows are all stubs makes no Lua-owned box, so its
    # collector waits for its first bound constructor (and its headers).
    if cls.collector and cls.bind and cls.gc:
        collector_fn = cls.gc
    elif cls.collector and cls.bind:
        collector_fn, ctext = em.collector(cls)
        body.append(ctext)
    reg = []
    stubs = []
    for m in cls.members:
        if m.kind == "const":
            flush_stubs(reg, stubs, cls.name)
            reg.append("    tolua_constant(L, %s, %s);" % (c_string(m.name), num_literal(m.value)))
            continue
        if m.kind == "var" and m.rows and m.rows[0].custom:
            flush_stubs(reg, stubs, cls.name)
            reg.append("    tolua_variable(L, %s, %s, nullptr);" % (c_string(m.name), m.rows[0].custom))
            continue
        if m.kind == "var" and m.rows:
            flush_stubs(reg, stubs, cls.name)
            getter, setter, text = em.variable(cls, m)
            body.append(text)
            reg.append("    tolua_variable(L, %s, %s, %s);" % (c_string(m.name), getter, setter))
            continue
        if m.kind == "array" and m.rows:
            flush_stubs(reg, stubs, cls.name)
            getter, setter, text = em.array(cls, m)
            body.append(text)
            reg.append("    tolua_array(L, %s, %s, %s);" % (c_string(m.name), getter, setter))
            continue
        if m.kind in ("var", "array"):
            flush_stubs(reg, stubs, cls.name)
            stub = "vstub_%s" % cident(m.name)
            body.append("static int %s(lua_State* L) {\n    return luaL_error(L, %s);\n}" % (
                stub, c_string("'%s' of %s is not bound yet" % (m.name, cls.name))))
            if m.kind == "var":
                reg.append("    tolua_variable(L, %s, %s, %s);" % (c_string(m.name), stub, "nullptr" if m.readonly else stub))
            else:
                reg.append("    tolua_array(L, %s, %s, %s);" % (c_string(m.name), stub, stub))
            continue
        if not m.rows:
            stubs.extend([m.name] * m.count)
            continue
        flush_stubs(reg, stubs, cls.name)
        register_chain(em, cls, m, "w", body, reg)
    flush_stubs(reg, stubs, cls.name)
    for c in customs:
        out.insert(out.index("namespace {"), "int %s(lua_State* L);  // hand-written, custom/\n" % c)
    out += body and ["\n\n".join(body), ""] or []
    out += ["}  // namespace", ""]
    out.append("void %s(lua_State* L) {" % fn)
    out.append("    tolua_cclass(L, %s, %s, %s, %s);" % (
        c_string(cls.name), c_string(cls.name), c_string(cls.base), collector_fn))
    if cls.module:
        out.append("    tolua_beginmodule(L, %s);" % c_string(cls.name))
        out += reg
        out.append("    tolua_endmodule(L);")
    out.append("}")
    out += ["", "}  // namespace %s" % pkg.namespace, ""]
    return "\n".join(out)


def end_check(cls, row):
    """The position the check for surplus arguments starts at: just past the
    last parameter, or later where noobj= says so (the values between are
    taken and ignored); None for noobj=off, which checks no position."""
    first = (2 if cls is not None else 1) + len(row.params)
    at = row.flags.get("noobj", first)
    if at is NOOBJ_OFF:
        return None
    if at < first:
        raise TableError(row.path, row.line, "noobj=%d lies within the parameters" % at)
    return at


def chain_fn(prefix, name, i, row):
    return row.custom if row.custom else "%s_%s_%02d" % (prefix, cident(name), i)


def register_chain(em, cls, m, prefix, body, reg):
    """Wrappers of one occurrence of a name; each falls back to the
    registration before it in the name's whole chain."""
    for i in range(m.offset, m.offset + len(m.rows)):
        row = m.chain[i]
        if "fallback" in row.flags and (i > 0 or cls is None):
            raise TableError(row.path, row.line, "fallback= belongs on a class member's first row")
        fn = chain_fn(prefix, m.name, i, row)
        if row.delete_mode:
            body.append(em.plain_delete(cls, fn))
            reg.append("    tolua_function(L, %s, %s);" % (c_string(m.name), fn))
            continue
        if not row.custom:
            prev = chain_fn(prefix, m.name, i - 1, m.chain[i - 1]) if i > 0 else None
            body.append(em.wrapper(cls, m, i, row, fn, prev, m.name))
        if cls is not None and not row.custom:
            # The class's metatable rides along for IsOwnClass.
            reg.append("    ::kite::luabind::RegisterMember(L, %s, %s, %s);" % (c_string(m.name), fn, c_string(cls.name)))
        else:
            reg.append("    tolua_function(L, %s, %s);" % (c_string(m.name), fn))


def flush_stubs(reg, stubs, owner):
    if not stubs:
        return
    names = ", ".join(c_string(s) for s in stubs)
    reg.append("    {")
    reg.append("        static const char* const names[] = {%s, nullptr};" % names)
    reg.append("        ::kite::luabind::RegisterStubs(L, names, %s);" % c_string(owner))
    reg.append("    }")
    del stubs[:]


def num_literal(v):
    if isinstance(v, int):
        return "%d.0" % v
    return repr(float(v))


def emit_open(model, pkg):
    em = Emitter(model, pkg)
    out = ["// Generated by tools/bindgen from the binding tables; do not edit.",
           "// The %s package: its type declarations and registrations in order." % pkg.name,
           "#include <cstdint>", "#include <string>", ""]
    incs = {'"lua.hpp"', '"tolua++.h"', '"scripting/lua/kite_support/runtime/kite_luabind.h"',
            '"kite/platform/CCCommon.h"', '"scripting/lua/kite_support/tolua_fix.h"'}
    globals_ = [m for k, m in pkg.items if k == "function"]
    for bf in model.binds:
        if bf.package is pkg and any(c is None for c, _, _, _ in bf.classes):
            incs.update('"%s"' % i for i in bf.includes)
    out += ["#include %s" % i for i in sorted(incs)]
    out += ["", "namespace %s {" % pkg.namespace, ""]
    classes = [c for k, c in pkg.items if k == "class"]
    for c in classes:
        out.append("void Register_%s(lua_State* L);" % cident(c.name))
    body, reg, stubs = [], [], []
    out += ["", "namespace {", ""]
    for kind, item in pkg.items:
        if kind == "class":
            flush_stubs(reg, stubs, "")
            reg.append("    Register_%s(L);" % cident(item.name))
        elif kind == "const":
            flush_stubs(reg, stubs, "")
            reg.append("    tolua_constant(L, %s, %s);" % (c_string(item.name), num_literal(item.value)))
        else:
            if not item.rows:
                stubs.extend([item.name] * item.count)
                continue
            flush_stubs(reg, stubs, "")
            register_chain(em, None, item, "g", body, reg)
    flush_stubs(reg, stubs, "")
    customs = sorted({r.custom for m in globals_ for r in m.rows if r.custom})
    for c in customs:
        out.insert(out.index("namespace {"), "int %s(lua_State* L);  // hand-written, custom/\n" % c)
    out += body and ["\n\n".join(body), ""] or []
    names = []
    seen = set()
    for n, _ in pkg.declarations:
        if n not in seen:
            seen.add(n)
            names.append(n)
    if names:
        out.append("// Declared once each; tolua++ gives every name a \"const\" twin.")
        out.append("const char* const kTypes[] = {")
        for i in range(0, len(names), 4):
            out.append("    " + " ".join(c_string(n) + "," for n in names[i:i + 4]))
        out.append("};")
    out += ["", "}  // namespace", ""]
    open_fn = "tolua_%s_open" % pkg.name
    out.append("int %s(lua_State* L) {" % open_fn)
    out.append("    const int top = lua_gettop(L);")
    out.append("    tolua_open(L);")
    out.append("    ::kite::luabind::OpenRuntime(L);")
    if names:
        out.append("    for (const char* name : kTypes) tolua_usertype(L, name);")
    out.append("    tolua_module(L, nullptr, 0);")
    out.append("    tolua_beginmodule(L, nullptr);")
    out += reg
    out.append("    tolua_endmodule(L);")
    out.append("    lua_settop(L, top);")
    out.append("    return 1;")
    out.append("}")
    if pkg.entry:
        out += ["", "// C++ linkage on purpose: a C symbol of this name could take the place",
                "// of Lua's own library opener of the same name at link time.",
                "int %s(lua_State* L) { return %s(L); }" % (pkg.entry, open_fn)]
    out += ["", "}  // namespace %s" % pkg.namespace, ""]
    return "\n".join(out)


def emit_manifest(model, pkg):
    rows = ["kind\tclass\tname\toverload\tbase\tcollector\tstate"]
    seen = set()
    for n, _ in pkg.declarations:
        rows.append("type\t\t%s\t\t\t\t%s" % (n, "again" if n in seen else "declared"))
        seen.add(n)
    for kind, item in pkg.items:
        if kind == "class":
            c = item
            rows.append("class\t%s\t%s\t\t%s\t%s\t%s" % (c.name, c.name, c.base, c.collector or "",
                                                         "members" if c.module else "nomembers"))
            for m in c.members:
                rows.extend(manifest_member(c.name, m))
        else:
            rows.extend(manifest_member("", item))
    return "\n".join(rows) + "\n"


def manifest_member(owner, m):
    out = []
    if m.kind == "const":
        return ["const\t%s\t%s\t\t\t\t%s" % (owner, m.name, fmt_value(m.value))]
    if m.kind in ("var", "array"):
        state = ("custom" if m.rows[0].custom else "real") if m.rows else "stub"
        extra = " readonly" if m.readonly else (" %d" % m.size if m.kind == "array" else "")
        return ["%s\t%s\t%s\t\t\t\t%s%s" % (m.kind, owner, m.name, state, extra)]
    kind = "function" if owner == "" else "member"
    for i in range(m.count):
        state = "stub"
        if m.rows:
            state = "custom" if m.rows[i].custom else "real"
        out.append("%s\t%s\t%s\t%02d\t\t\t%s" % (kind, owner, m.name, m.offset + i, state))
    return out


def fmt_value(v):
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return str(v)


# ---------------------------------------------------------------- conformance

class Val:
    """A Lua argument in a conformance case: its Lua text, the type name the
    error gives for it, and what it is for the checks."""

    def __init__(self, lua, given, kind, box=None, freed=False):
        self.lua = lua
        self.given = given
        self.kind = kind     # number string boolean nil table function box classtable
        self.box = box
        self.freed = freed   # a box whose object the engine removed


def valid_value(p):
    k = p.kind
    if k in NUMBER_TYPES or k == "inout":
        return Val("1", "number", "number")
    if k == "bool":
        return Val("true", "boolean", "boolean")
    if k in ("cstr", "stdstr", "stdstrref"):
        return Val('"a"', "string", "string")
    if k in ("ptr", "val", "cref"):
        return Val('KiteTest.fakeBox("%s")' % p.type, p.type, "box", p.type)
    if k in ("handler", "handlernil"):
        return Val("function() end", "function", "function")
    if k == "table":
        return Val("{}", "table", "table")
    if k == "voidp":
        return Val("nil", "nil", "nil")
    raise AssertionError(k)


def wrong_value(p):
    k = p.kind
    if k in NUMBER_TYPES or k == "inout" or k in ("cstr", "stdstr", "stdstrref"):
        return Val("{}", "table", "table")
    if k in ("bool", "ptr", "val", "cref", "handler", "handlernil", "table", "voidp"):
        return Val("1", "number", "number")
    raise AssertionError(k)


def check_one(model, p, idx, args):
    """None when the check passes, else (position, expected)."""
    present = idx <= len(args)
    v = args[idx - 1] if present else None
    has_def = p.default is not None
    k = p.kind
    if k in NUMBER_TYPES or k == "inout":
        if not present:
            return None if has_def else (idx, "number")
        return None if v.kind == "number" else (idx, "number")
    if k == "bool":
        if not present:
            return None if has_def else (idx, "boolean")
        return None if v.kind in ("boolean", "nil") else (idx, "boolean")
    if k in ("cstr", "stdstr", "stdstrref"):
        if p.nonnil and present and v.kind == "nil":
            return (idx, "value")
        if not present:
            return None if has_def else (idx, "string")
        return None if v.kind in ("string", "number", "nil") else (idx, "string")
    if k in ("ptr", "val", "cref"):
        t = p.type if k == "ptr" else "const " + p.type
        if k != "ptr" or p.nonnil:
            if present and v.kind == "nil":
                return (idx, "value")
        if not present:
            return None if has_def else (idx, t)
        if v.kind == "nil":
            return None
        if not box_passes(model, v, t):
            return (idx, t)
        if (k != "ptr" or p.nonnil) and v.freed:
            return (idx, "value")
        return None
    if k == "handlernil":
        if present and v.kind in ("nil", "function"):
            return None
        return (idx, "[not function]")
    if k in ("handler", "table"):
        if present and v.kind == "nil":
            return (idx, "value")
        want = "function" if k == "handler" else "table"
        if present and v.kind == want:
            return None
        return (idx, "[not function]" if k == "handler" else "table")
    if k == "voidp":
        if not present:
            return None if has_def else (idx, "userdata")
        return None if v.kind in ("nil", "box") else (idx, "userdata")
    raise AssertionError(k)


def box_passes(model, v, t):
    if v.kind != "box":
        return False
    const = t.startswith("const ")
    want = t[6:] if const else t
    have = v.box
    have_const = have.startswith("const ")
    if have_const:
        have = have[6:]
        if not const:
            return False
    return want == have or want in model.ancestors(have)


def simulate(model, cls, row, args):
    """Runs the checks of one registration; None when all pass."""
    pos = 1
    if cls is not None:
        if not args:
            return (1, cls.name if not row.static else cls.name)
        v = args[0]
        if row.static:
            if not (v.kind == "classtable" and v.box == cls.name):
                return (1, cls.name)
        else:
            t = ("const " + cls.name) if row.const else cls.name
            if v.kind != "nil" and not box_passes(model, v, t):
                return (1, t)
        pos = 2
    for i, p in enumerate(row.params):
        r = check_one(model, p, pos + i, args)
        if r:
            return r
    end = end_check(cls, row)
    if end is not None and len(args) >= end:
        return (end, "[no object]")
    return None


def chain_outcome(model, cls, rows, args):
    """('run', row) for the registration that runs, or ('error', pos, given, expected)."""
    for row in reversed(rows):
        if simulate(model, cls, row, args) is None:
            return ("run", row)
    pos, expected = simulate(model, cls, rows[0], args)
    given = args[pos - 1].given if pos <= len(args) else "[no object]"
    return ("error", pos, given, expected)


def self_value(cls, row):
    if row.static:
        return Val(cls.name, "class " + cls.name, "classtable", cls.name)
    return Val('KiteTest.fakeBox("%s")' % cls.name, cls.name, "box", cls.name)


def member_text(holder, name):
    """How a script names a member: an operator's dotted name by index."""
    if not holder:
        return name
    return '%s["%s"]' % (holder, name) if name.startswith(".") else "%s.%s" % (holder, name)


def conformance_cases(model, cls, m):
    """(title, lua call text, expectation) for each case of one member name."""
    rows = m.chain
    if not rows or m.offset != 0 or any(r.custom for r in rows) or m.kind != "function":
        return []
    if any("fallback" in r.flags for r in rows):
        return []  # a failed check is the other member's call, with its errors
    if rows[0].ctor and cls is not None:
        present = [c.name for c in cls.members if c.name in CTOR_NAMES]
        if m.name != present[0]:
            return []  # the other constructor names share the same checks
    cases = []
    lua_name = m.name
    holder = cls.name if cls else None
    fn_text = member_text(holder, lua_name)
    for ri, row in enumerate(rows):
        tag = "%s#%d" % (lua_name, ri) if len(rows) > 1 else lua_name
        valid = [valid_value(p) for p in row.params]
        lead = [self_value(cls, row)] if cls is not None else []
        if cls is not None and not row.static:
            args = [Val("nil", "nil", "nil")] + valid
            out = chain_outcome(model, cls, rows, args)
            if out[0] == "run":
                cases.append(("nil self (%s)" % tag, fn_text, args,
                              ("selferr", out[1].flags.get("selfname", out[1].name))))
        args = lead + valid + [Val("nil", "nil", "nil")]
        cases.append(("extra nil (%s)" % tag, fn_text, args, chain_outcome(model, cls, rows, args)))
        for i, p in enumerate(row.params):
            args = lead + valid[:i] + [wrong_value(p)]
            out = chain_outcome(model, cls, rows, args)
            cases.append(("argument %d wrong (%s)" % (len(lead) + i + 1, tag), fn_text, args, out))
    result = []
    errname = rows[0].flags.get("errname", "new" if rows[0].ctor else rows[0].name)
    for title, fn, args, out in cases:
        if out[0] == "run":
            continue  # another registration takes these arguments
        call = "%s(%s)" % (fn, ", ".join(a.lua for a in args))
        if out[0] == "selferr":
            result.append((title, 'T.selferr(function() return %s end, "%s")' % (call, out[1])))
        else:
            _, pos, given, expected = out
            result.append((title, 'T.argerr(function() return %s end, "%s", %d, "%s", "%s")'
                           % (call, errname, pos, given, expected)))
    return result


def emit_conformance(model, bf):
    lines = ["-- label %s" % bf.label,
             "-- Generated by tools/bindgen from %s; do not edit." % os.path.basename(bf.path),
             "-- Every real row: nil self, an extra nil and a wrong type per parameter",
             "-- raise the errors the overload chain's checks give.",
             "local T = KiteTest"]
    count = 0
    for cname, _, _, _ in bf.classes:
        pkg = bf.package
        if cname is None:
            members = [m for k, m in pkg.items if k == "function"]
            cls = None
        else:
            cls = pkg.classes[cname]
            members = cls.members
        for m in members:
            if not m.rows or getattr(m, "area", None) is not bf:
                continue
            for title, check in conformance_cases(model, cls, m):
                owner = cname or "global"
                lines.append('T.case("%s.%s: %s", function() %s end)' % (owner, m.name, title, check))
                count += 1
    if count == 0:
        lines.append('T.case("no real rows yet", function() end)')
    return "\n".join(lines) + "\n"


def freed_cases(model, cls, m):
    """(title, check) for each non-nil object parameter of a member's rows:
    a box whose object was removed, given where the row wants a live object,
    raises the argument error the chain gives for it; it never reaches the
    engine as null."""
    rows = m.chain
    if not rows or m.offset != 0 or any(r.custom for r in rows) or m.kind != "function":
        return []
    out = []
    holder = cls.name if cls else None
    fn_text = member_text(holder, m.name)
    errname = rows[0].flags.get("errname", "new" if rows[0].ctor else rows[0].name)
    for ri, row in enumerate(rows):
        lead = [self_value(cls, row)] if cls is not None else []
        valid = [valid_value(p) for p in row.params]
        for i, p in enumerate(row.params):
            if p.kind != "ptr" or not p.nonnil:
                continue
            freed = Val('KiteTest.freedBox("%s")' % p.type, p.type, "box", p.type, freed=True)
            args = lead + valid[:i] + [freed] + valid[i + 1:]
            res = chain_outcome(model, cls, rows, args)
            if res[0] != "error":
                continue
            _, pos, given, expected = res
            call = "%s(%s)" % (fn_text, ", ".join(a.lua for a in args))
            tag = " (%s#%d)" % (m.name, ri) if len(rows) > 1 else ""
            out.append(("argument %d freed%s" % (len(lead) + i + 1, tag),
                        'T.argerr(function() return %s end, "%s", %d, "%s", "%s")'
                        % (call, errname, pos, given, expected)))
    return out


def emit_freed_arguments(model):
    lines = ["-- label hostile-scripts",
             "-- Generated by tools/bindgen from every table; do not edit.",
             "-- Every parameter that refuses nil refuses the box of a removed object",
             "-- too, with the argument error, before the engine sees a null.",
             "local T = KiteTest"]
    count = 0
    for bf in model.binds:
        pkg = bf.package
        for cname, _, _, _ in bf.classes:
            if cname is None:
                members, cls = [m for k, m in pkg.items if k == "function"], None
            else:
                cls = pkg.classes[cname]
                members = cls.members
            for m in members:
                if not m.rows or getattr(m, "area", None) is not bf:
                    continue
                for title, check in freed_cases(model, cls, m):
                    lines.append('T.case("%s.%s: %s", function() %s end)' % (cname or "global", m.name, title, check))
                    count += 1
    if count == 0:
        lines.append('T.case("no parameter refuses nil yet", function() end)')
    return "\n".join(lines) + "\n"


def fuzz_param(p):
    """A parameter as the bindings fuzzer sees it: its Lua kind, and for
    boxes the type it wants."""
    k = p.kind
    if k in NUMBER_TYPES or k == "inout":
        return "n"
    if k == "bool":
        return "b"
    if k in ("cstr", "stdstr", "stdstrref"):
        return "s"
    if k == "ptr":
        return "o:" + (p.type[6:] if p.type.startswith("const ") else p.type)
    if k in ("val", "cref"):
        return "v:" + p.type
    if k in ("handler", "handlernil"):
        return "h"
    if k == "table":
        return "t"
    if k == "voidp":
        return "p"
    raise AssertionError(k)


def emit_fuzz_rows(model):
    """The table fuzz/targets/fuzz_bindings.cpp calls from: every real row of
    every package, but those marked fuzz=skip (on the row or its class)."""
    lines = ["// Generated by tools/bindgen from every table; do not edit.",
             "// {class (empty for a global function), member, static (the class table",
             "// comes first), parameters: n number, b boolean, s text, o:T object,",
             "// v:T value, h handler, t table, p pointer; separated by '|'}"]
    count = 0
    for bf in model.binds:
        pkg = bf.package
        for cname, _, _, _ in bf.classes:
            if cname in bf.nofuzz:
                continue
            if cname is None:
                members, cls = [m for k, m in pkg.items if k == "function"], None
            else:
                cls = pkg.classes[cname]
                members = cls.members
            for m in members:
                if not m.rows or getattr(m, "area", None) is not bf or m.kind != "function":
                    continue
                if m.rows[0].ctor and m.name != "new_local":
                    continue  # new leaves its value to a delete; .call is new_local's twin
                for row in m.rows:
                    if row.custom or row.flags.get("fuzz") == "skip":
                        continue
                    static = 1 if (row.static or row.ctor or cls is None) else 0
                    params = "|".join(fuzz_param(p) for p in row.params)
                    lines.append('{"%s", "%s", %d, "%s"},' % (cname or "", m.name, static, params))
                    count += 1
    lines.append("// %d rows" % count)
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------- driver

def generate(model):
    files = {}
    for pkg in model.packages:
        pdir = pkg.name.lower()
        for kind, item in pkg.items:
            if kind == "class":
                files["%s/%s.cpp" % (pdir, item.name)] = emit_class(model, pkg, item)
        files["%s.cpp" % pkg.open_file] = emit_open(model, pkg)
        files["manifest/%s.tsv" % pkg.name] = emit_manifest(model, pkg)
    for bf in model.binds:
        files["conformance/%s.lua" % bf.area] = emit_conformance(model, bf)
    files["conformance/freed_arguments.lua"] = emit_freed_arguments(model)
    files["fuzz/rows.inc"] = emit_fuzz_rows(model)
    return files


def list_existing(root):
    out = set()
    if not os.path.isdir(root):
        return out
    for d, _, fs in os.walk(root):
        for f in fs:
            out.add(os.path.relpath(os.path.join(d, f), root))
    return out


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tables", action="append", required=True, metavar="DIR")
    ap.add_argument("--out", required=True, metavar="DIR")
    ap.add_argument("--check", metavar="DIR", help="committed folder to compare the output with")
    ap.add_argument("--refresh", metavar="TARGET", help="target named in a difference (bindgen_update by default)")
    args = ap.parse_args(argv)
    # The target is named only where --check finds a difference.
    if args.refresh and not args.check:
        ap.error("--refresh names the target a --check difference points to; it needs --check")
    args.refresh = args.refresh or "bindgen_update"
    try:
        model = load(args.tables)
        files = generate(model)
    except TableError as e:
        print("bindgen: %s" % e, file=sys.stderr)
        return 1
    except OSError as e:
        print("bindgen: %s" % e, file=sys.stderr)
        return 1
    # Written only after every table read cleanly; an unchanged file keeps its
    # time stamp so the build does not recompile it.
    stale = set(list_existing(args.out)) - set(files)
    for rel, text in sorted(files.items()):
        path = os.path.join(args.out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    for rel in stale:
        os.remove(os.path.join(args.out, rel))
    if args.check:
        committed = list_existing(args.check)
        bad = []
        for rel, text in sorted(files.items()):
            try:
                with open(os.path.join(args.check, rel), encoding="utf-8") as f:
                    if f.read() != text:
                        bad.append((rel, "differs from what its tables give"))
            except OSError:
                bad.append((rel, "is missing"))
        for rel in sorted(committed - set(files)):
            bad.append((rel, "is not generated any more"))
        for rel, why in bad:
            print("bindgen: %s: %s; run the target %s to refresh it"
                  % (os.path.join(args.check, rel), why, args.refresh), file=sys.stderr)
        if bad:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
