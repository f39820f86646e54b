"""Parameter and result kinds: how one table type is read from Lua, passed to the
engine and pushed back. Every kind knows the C++ it needs; emit.py strings them
together."""

import re


class TableError(Exception):
    """A fault in a table, reported with its file and line."""


# Numbers: table name -> (local C++ type, reader in bind::, how the local is passed).
# "{a}" in the pass expression is the local.
NUMBERS = {
    "int": ("int", "toInt32", "{a}"),
    "uint": ("unsigned int", "toUint32", "{a}"),
    "ushort": ("unsigned short", "toUint16", "{a}"),
    # 8-bit parameters (opacities) take the low 8 bits of the 16-bit read.
    "uint8": ("unsigned short", "toUint16", "static_cast<uint8_t>({a} & 0xFFu)"),
    # Character codes: the low 8 bits of the 32-bit read as a signed character.
    "char": ("int", "toInt32", "static_cast<char>(static_cast<signed char>({a} & 0xFF))"),
    # Signed 16-bit and 8-bit parameters (colour changes): the low bits of the
    # 32-bit read, as two's complement (40000 -> -25536).
    "int16": ("int", "toInt32", "static_cast<int16_t>(static_cast<uint16_t>({a} & 0xFFFF))"),
    "int8": ("int", "toInt32", "static_cast<int8_t>(static_cast<uint8_t>({a} & 0xFF))"),
    "long": ("long", "toLong", "{a}"),
    "ssize": ("ssize_t", "toSsize", "{a}"),
    "size": ("unsigned int", "toUint32", "static_cast<size_t>({a})"),
    "float": ("double", "toNumber", "static_cast<float>({a})"),
    "double": ("double", "toNumber", "{a}"),
    "bool": ("bool", "toBoolean", "{a}"),
}

# Value records: table name -> (C++ type, initial value, reader, writer).
RECORDS = {
    "Vec2": ("tessera::Vec2", "", "luaval_to_vec2", "vec2_to_luaval"),
    "Vec3": ("tessera::Vec3", "", "luaval_to_vec3", "vec3_to_luaval"),
    "Quaternion": ("tessera::Quaternion", "", "luaval_to_quaternion", "quaternion_to_luaval"),
    "Vec4": ("tessera::Vec4", "", "luaval_to_vec4", None),
    "Size": ("tessera::Size", "", "luaval_to_size", "size_to_luaval"),
    "Rect": ("tessera::Rect", "", "luaval_to_rect", "rect_to_luaval"),
    "Color3B": ("tessera::Color3B", "", "luaval_to_color3b", "color3b_to_luaval"),
    "Color4B": ("tessera::Color4B", "", "luaval_to_color4b", "color4b_to_luaval"),
    "Color4F": ("tessera::Color4F", "", "luaval_to_color4f", "color4f_to_luaval"),
    "BlendFunc": ("tessera::BlendFunc", "", "luaval_to_blendfunc", "blendfunc_to_luaval"),
    "AffineTransform": ("tessera::AffineTransform", "", "luaval_to_affinetransform", "affinetransform_to_luaval"),
    "Mat4": ("tessera::Mat4", "", "luaval_to_mat4", "mat4_to_luaval"),
    "FontDefinition": ("tessera::FontDefinition", "", "luaval_to_fontdefinition", "fontdefinition_to_luaval"),
    "TTFConfig": ("tessera::TTFConfig", "", "luaval_to_ttfconfig", "ttfconfig_to_luaval"),
    "string": ("std::string", "", "luaval_to_std_string", None),
    "vector<string>": ("std::vector<std::string>", "", "luaval_to_std_vector_string", "ccvector_std_string_to_luaval"),
    "vector<int>": ("std::vector<int>", "", "luaval_to_std_vector_int", None),
    "vector<float>": ("std::vector<float>", "", "luaval_to_std_vector_float", "ccvector_float_to_luaval"),
    "map<string,string>": ("std::unordered_map<std::string, std::string>", "", "luaval_to_std_map_string_string",
                           None),
    # The same read into a map kept in key order.
    "sortedmap<string,string>": ("std::map<std::string, std::string>", "", "luaval_to_std_map_string_string", None),
    # A timeline clip {name, startIndex, endIndex}.
    "AnimationInfo": ("studio::timeline::AnimationInfo", "", "luaval_to_animationInfo", "animationInfo_to_luaval"),
    "Value": ("tessera::Value", "", "luaval_to_ccvalue", "ccvalue_to_luaval"),
    "ValueVector": ("tessera::ValueVector", "", "luaval_to_ccvaluevector", "ccvaluevector_to_luaval"),
    "ValueMap": ("tessera::ValueMap", "", "luaval_to_ccvaluemap", "ccvaluemap_to_luaval"),
    "ValueMapIntKey": ("tessera::ValueMapIntKey", "", "luaval_to_ccvaluemapintkey", "ccvaluemapintkey_to_luaval"),
}

IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
QUALIFIED = IDENT + r"(?:::" + IDENT + r")*"


class Context:
    """Names a class's C++ type and Lua type from how a table writes it: a bare
    name belongs to the first module (the table's own, then those its module
    file uses) whose order lists it, a qualified one to the module of that
    namespace; other names (value types no class registers) to the table's own
    module and namespace."""

    def __init__(self, module, namespace, others=()):
        self.module = module
        self.namespace = namespace
        # (Lua table, namespace, class names) of the table's module and those it uses.
        self.others = list(others)
        # Bare names of the table's own classes declared with native=, and their C++ classes.
        self.natives = {}

    def _owner(self, name):
        short = name.split("::")[-1]
        qualifier = name.rpartition("::")[0]
        for module, namespace, classes in self.others:
            if short in classes and (not qualifier or qualifier == namespace):
                return module, namespace
        if not qualifier and short in RECORDS and short[0].isupper():
            # A pointer slot of a value type (hitTest's Vec3*? output) names the core type.
            return "cc", "tessera"
        return None

    def native(self, name):
        if "::" in name:
            return name
        if name in self.natives:
            return self.natives[name]
        owner = self._owner(name)
        return (owner[1] if owner else self.namespace) + "::" + name

    def lua_type(self, name):
        owner = self._owner(name)
        return (owner[0] if owner else self.module) + "." + name.split("::")[-1]


class Param:
    """One parameter of a signature.

    Attributes used by emit.py:
      lua      -- True when it takes a Lua argument (hidden lengths take none)
      default  -- C++ expression passed when the argument is not given, or None
      decl(a)  -- declaration of the local `a`
      read(L, i, a, disp) -- C++ bool expression reading position i into `a`
      pass_(a) -- the expression handed to the engine
      length(a)-- for arrays: C++ expression of the element count read
    """

    lua = True
    fails = False
    default = None
    array = False

    def length(self, a):
        raise NotImplementedError

    def after(self, a):
        return ""


class NumberParam(Param):
    def __init__(self, name, enum=None, bounds=None):
        self.ctype, self.reader, self.passing = NUMBERS[name]
        self.enum = enum
        self.bounds = bounds  # (lowest, highest) accepted, or None

    def decl(self, a):
        return "%s %s{};" % (self.ctype, a)

    def read(self, L, i, a, disp):
        read = "bind::%s(%s, %d, &%s, %s)" % (self.reader, L, i, a, disp)
        if self.bounds:
            lo, hi = self.bounds
            low = "%s >= %d && " % (a, lo) if (lo > 0 or self.ctype == "int") else ""
            return "(%s && %s%s <= %d)" % (read, low, a, hi)
        return read

    def pass_(self, a):
        if self.enum:
            return "static_cast<%s>(%s)" % (self.enum, a)
        return self.passing.format(a=a)


class RecordParam(Param):
    def __init__(self, name, cstring=False):
        self.ctype, self.init, self.reader, _ = RECORDS[name]
        self.cstring = cstring
        # A string's length bounds a count(N) naming it (bytes the engine reads).
        self.countable = name == "string"

    def length(self, a):
        return a + ".size()"

    def decl(self, a):
        return "%s %s%s;" % (self.ctype, a, self.init)

    def read(self, L, i, a, disp):
        return "%s(%s, %d, &%s, %s)" % (self.reader, L, i, a, disp)

    def pass_(self, a):
        return a + ".c_str()" if self.cstring else a


class ObjectParam(Param):
    """An engine object: nil passes a null pointer (after the conversion's
    warning), unless the slot refuses nil (`!`) or accepts nil only (`?`)."""

    def __init__(self, native, lua_type, mode):
        self.native = native
        self.lua_type = lua_type
        self.mode = mode  # "", "!" (not nil, not destroyed) or "?" (nil only)

    def decl(self, a):
        return "%s* %s = nullptr;" % (self.native, a)

    def read(self, L, i, a, disp):
        reader = {"": "toObject", "!": "toLiveObject", "?": "toNilOnly"}[self.mode]
        return 'bind::%s(%s, %d, "%s", &%s, %s)' % (reader, L, i, self.lua_type, a, disp)

    def pass_(self, a):
        return a

    def length(self, a):
        # A slot that holds an array of records through a pointer: nil is the
        # only value a script can pass, so nothing can be read through it.
        return "0"


class VectorParam(Param):
    """A Vector of engine objects: live objects of the element class, retained."""

    def __init__(self, native):
        self.native = native

    def decl(self, a):
        return "tessera::Vector<%s*> %s;" % (self.native, a)

    def read(self, L, i, a, disp):
        return "luaval_to_ccvector(%s, %d, &%s, %s)" % (L, i, a, disp)

    def pass_(self, a):
        return a


class CallableParam(Param):
    """A function object scripts cannot pass: the value is not read. "fn" passes
    an empty callable (for callbacks the engine tests before calling), "fn:noop"
    one that does nothing, "fn:refuse" fails the signature."""

    def __init__(self, mode):
        self.mode = mode
        self.fails = mode == "refuse"

    def decl(self, a):
        return ""

    def read(self, L, i, a, disp):
        return "false" if self.fails else "true"

    def pass_(self, a):
        return "bind::Noop{}" if self.mode == "noop" else "nullptr"


class OpaqueParam(Param):
    """A type with no conversion: the signature fails at once."""

    fails = True

    def __init__(self, name):
        self.name = name

    def decl(self, a):
        return ""

    def read(self, L, i, a, disp):
        return "false"

    def pass_(self, a):
        raise TableError("a parameter of type !%s cannot be passed" % self.name)


class Vec2ArrayParam(Param):
    """A table of points, passed as a pointer to the first; its length is what
    count(N) and #N parameters check and pass."""

    array = True

    def decl(self, a):
        return "bind::PointArray %s;" % a

    def read(self, L, i, a, disp):
        return "bind::toPointArray(%s, %d, &%s, %s)" % (L, i, a, disp)

    def pass_(self, a):
        return a + ".data()"

    def length(self, a):
        return a + ".size()"


class CountParam(Param):
    """count(N[,M...]): an integer the engine uses as the number of elements it
    reads from the array parameters N, M...; refused unless 0 <= value <= each
    array's length."""

    def __init__(self, ctype, arrays):
        self.ctype = ctype
        self.arrays = arrays  # 1-based parameter numbers
        self.bound = []  # filled by the signature: length expressions

    def decl(self, a):
        return "%s %s{};" % (NUMBERS[self.ctype][0], a)

    def read(self, L, i, a, disp):
        checks = " && ".join("static_cast<size_t>(%s) <= %s" % (a, length) for length in self.bound)
        positive = "%s >= 0 && " % a if self.ctype == "int" else ""
        return "(bind::%s(%s, %d, &%s, %s) && %s%s)" % (NUMBERS[self.ctype][1], L, i, a, disp, positive, checks)

    def pass_(self, a):
        return a


class LengthParam(Param):
    """#N: no Lua argument; passes the length of array parameter N."""

    lua = False

    def __init__(self, ctype, array):
        self.ctype = ctype
        self.array_index = array
        self.bound = None

    def decl(self, a):
        return ""

    def read(self, L, i, a, disp):
        return "true"

    def pass_(self, a):
        return "static_cast<%s>(%s)" % (NUMBERS[self.ctype][0], self.bound)


def parse_param(text, ctx):
    """Parses one parameter "TYPE" or "TYPE=DEFAULT"."""
    default = None
    depth = 0
    for pos, ch in enumerate(text):
        if ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        elif ch == "=" and depth == 0:
            default = text[pos + 1:].strip()
            text = text[:pos].strip()
            if not default:
                raise TableError("empty default value")
            break
    param = parse_param_type(text.strip(), ctx)
    if default is not None:
        if not param.lua:
            raise TableError("%s takes no Lua argument and cannot have a default" % text)
        param.default = default
    param.text = text
    return param


def parse_param_type(t, ctx):
    if not t:
        raise TableError("empty parameter")
    if t in NUMBERS:
        return NumberParam(t)
    m = re.fullmatch(r"(int|uint)\[(-?\d+)\.\.(-?\d+)\]", t)
    if m:
        lo, hi = int(m.group(2)), int(m.group(3))
        if lo > hi or (m.group(1) == "uint" and lo < 0):
            raise TableError("bad range %r" % t)
        return NumberParam(m.group(1), bounds=(lo, hi))
    if t.startswith("enum:"):
        name = t[5:]
        if not re.fullmatch(QUALIFIED, name):
            raise TableError("bad enumeration %r" % t)
        return NumberParam("int", enum=ctx.native(name))
    if t == "cstr":
        return RecordParam("string", cstring=True)
    if t in RECORDS:
        return RecordParam(t)
    if t in ("fn", "fn:noop", "fn:refuse"):
        return CallableParam(t[3:] or "empty")
    if t.startswith("!"):
        return OpaqueParam(t[1:])
    if t == "Vec2[]":
        return Vec2ArrayParam()
    m = re.fullmatch(r"count\((\d+(?:\s*,\s*\d+)*)\)(?::(int|uint))?", t)
    if m:
        return CountParam(m.group(2) or "int", [int(n) for n in m.group(1).split(",")])
    m = re.fullmatch(r"#(\d+)(?::(int|uint|size|ssize))?", t)
    if m:
        return LengthParam(m.group(2) or "int", int(m.group(1)))
    m = re.fullmatch(r"Vector<(" + QUALIFIED + r")\*>", t)
    if m:
        return VectorParam(ctx.native(m.group(1)))
    m = re.fullmatch(r"(" + QUALIFIED + r")\*(@[A-Za-z_][A-Za-z0-9_.]*)?([!?]?)", t)
    if m:
        lua_type = m.group(2)[1:] if m.group(2) else ctx.lua_type(m.group(1))
        return ObjectParam(ctx.native(m.group(1)), lua_type, m.group(3))
    raise TableError("unknown parameter type %r" % t)


class Result:
    """How an engine result reaches the script. push(L, r) is C++ that pushes
    the value held by `r`; None for void and for types with no conversion."""

    void = False
    opaque = False
    nil = False
    pushed = False
    last = False

    def push(self, L, r):
        raise NotImplementedError


class VoidResult(Result):
    void = True


class OpaqueResult(Result):
    opaque = True


class PushedResult(Result):
    """`lua`: the call pushes the one Lua value the row returns itself (a
    helper of the bindings given the calling state as $L)."""

    pushed = True


# The C++ type a number result is pushed as: the engine's value is first
# converted to the type the table names ("-> uint" pushes an unsigned 32-bit
# number whatever width the engine returns).
RESULT_TYPES = {
    "int": "int",
    "uint": "unsigned int",
    "ushort": "unsigned short",
    "uint8": "uint8_t",
    "int16": "int16_t",
    "int8": "int8_t",
    "long": "long",
    "ssize": "ssize_t",
    "size": "size_t",
    "float": "float",
    "double": "double",
}


class NumberResult(Result):
    def __init__(self, name="double", enum=False):
        self.ctype = "int" if enum else RESULT_TYPES[name]

    def push(self, L, r):
        return "tolua_pushnumber(%s, static_cast<lua_Number>(static_cast<%s>(%s)));" % (L, self.ctype, r)


class NilResult(Result):
    """An object of a type no class registers (nil:PointArray*): the engine is
    called and the script gets nil, never a userdata of an unknown type."""

    nil = True


class LastResult(Result):
    """last:spTrackEntry*: a result of a type no class registers, of which the
    engine's own binding pushes nothing: the engine is called and the call
    yields the value on top of the stack (its last argument, or the receiver)."""

    last = True


class BoolResult(Result):
    def push(self, L, r):
        return "tolua_pushboolean(%s, %s);" % (L, r)


class StringResult(Result):
    def push(self, L, r):
        return "lua_pushlstring(%s, %s.data(), %s.size());" % (L, r, r)


class CStringResult(Result):
    """Characters up to the first NUL, nil for a null pointer; a std::string result
    is pushed as its c_str()."""

    def push(self, L, r):
        return "tolua_pushstring(%s, bind::cString(%s));" % (L, r)


class WriterResult(Result):
    def __init__(self, writer):
        self.writer = writer

    def push(self, L, r):
        return "%s(%s, %s);" % (self.writer, L, r)


class ObjectResult(Result):
    def __init__(self, native, lua_type):
        self.native = native
        self.lua_type = lua_type

    def push(self, L, r):
        return 'object_to_luaval<%s>(%s, "%s", %s);' % (self.native, L, self.lua_type, r)


class NewObjectResult(ObjectResult):
    """new:Image*: an object the engine made for the caller (reference count 1,
    not autoreleased). The script owns that reference; the object is released
    when no class can take it, so it never leaks."""

    def push(self, L, r):
        return 'bind::pushNewObject<%s>(%s, "%s", %s);' % (self.native, L, self.lua_type, r)


class VectorResult(Result):
    def push(self, L, r):
        return "ccvector_to_luaval(%s, %s);" % (L, r)


class MapResult(Result):
    """Map<string,Node*>: a table keyed by name, entries of classes without a
    Lua type left out."""

    def push(self, L, r):
        return "ccmap_string_key_to_luaval(%s, %s);" % (L, r)


def parse_result(t, ctx):
    if t is None or t == "void":
        return VoidResult()
    if t == "bool":
        return BoolResult()
    if t in NUMBERS and t != "char":
        return NumberResult(t)
    if t.startswith("enum:"):
        return NumberResult(enum=True)
    if t.startswith("nil:"):
        if not re.fullmatch(QUALIFIED + r"\*", t[4:]):
            raise TableError("nil: takes an object pointer type, as nil:PointArray*")
        return NilResult()
    if t.startswith("last:"):
        if not re.fullmatch(QUALIFIED + r"\*", t[5:]):
            raise TableError("last: takes an object pointer type, as last:spTrackEntry*")
        return LastResult()
    if t == "lua":
        return PushedResult()
    if t == "string":
        return StringResult()
    if t == "cstr":
        return CStringResult()
    if t.startswith("!"):
        return OpaqueResult()
    if t in RECORDS and RECORDS[t][3]:
        return WriterResult(RECORDS[t][3])
    if t == "ResourceData":
        # How a widget loaded one of its images: {type = kind, file = name, plist = name}.
        return WriterResult("bind::pushResourceData")
    if re.fullmatch(r"Vector<" + QUALIFIED + r"\*>", t):
        return VectorResult()
    if re.fullmatch(r"Map<string," + QUALIFIED + r"\*>", t):
        return MapResult()
    m = re.fullmatch(r"new:(" + QUALIFIED + r")\*", t)
    if m:
        return NewObjectResult(ctx.native(m.group(1)), ctx.lua_type(m.group(1)))
    m = re.fullmatch(r"(" + QUALIFIED + r")\*(@[A-Za-z_][A-Za-z0-9_.]*)?", t)
    if m:
        lua_type = m.group(2)[1:] if m.group(2) else ctx.lua_type(m.group(1))
        return ObjectResult(ctx.native(m.group(1)), lua_type)
    raise TableError("unknown result type %r" % t)
