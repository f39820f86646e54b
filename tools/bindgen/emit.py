"""Writing the C++ of a table (its bound functions and class registrations) and of
a module (its register_all function in the module's fixed order)."""

import re

from kinds import TableError
from tables import cfunction

L = "tolua_S"
FORMAT_ENUM = {"member": "Member", "static1": "Static1", "staticN": "StaticN"}


def _c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Writer:
    def __init__(self):
        self.lines = []
        self.depth = 0

    def line(self, text=""):
        self.lines.append(("    " * self.depth + text) if text else "")

    def open(self, text=None):
        if text:
            self.line(text)
        self.line("{")
        self.depth += 1

    def close(self, suffix=""):
        self.depth -= 1
        self.line("}" + suffix)

    def text(self):
        return "\n".join(self.lines) + "\n"


def _accepted(counts):
    """A C++ condition true when argc is one of counts."""
    runs = []
    for c in counts:
        if runs and runs[-1][1] == c - 1:
            runs[-1][1] = c
        else:
            runs.append([c, c])
    parts = []
    for lo, hi in runs:
        parts.append("argc == %d" % lo if lo == hi else "(argc >= %d && argc <= %d)" % (lo, hi))
    return " || ".join(parts)


def _arity(row, cls):
    return "return bind::arityError(%s, bind::Format::%s, %s, argc, %d);" % (
        L, FORMAT_ENUM[row.format], _c_string(row.display(cls, row.sigs[-1])), row.expected)


def _call(cls, row, sig, args):
    """The C++ expression that calls the engine."""
    if row.constructor:
        return "new (std::nothrow) %s(%s)" % (cls.native, ", ".join(args))
    if sig.expr is not None:
        def sub(m):
            word = m.group(1)
            if word == "self":
                if row.static:
                    raise TableError("$self in a static row")
                return "cobj"
            if word == "class":
                return cls.native
            if word == "L":
                return L
            n = int(word)
            if n < 1 or n > len(args):
                raise TableError("$%d names no parameter" % n)
            return "(" + args[n - 1] + ")"
        return re.sub(r"\$(self|class|L|\d+)", sub, sig.expr)
    if row.static:
        return "%s::%s(%s)" % (cls.native, sig.native, ", ".join(args))
    return "cobj->%s(%s)" % (sig.native, ", ".join(args))


def _branch_body(w, cls, row, sig, count, display, single, fname):
    """Declares, reads and, when the reads succeed, calls and returns."""
    disp = _c_string(display)
    given = _given(sig, count)
    if any(p.fails for p, g in zip(sig.params, given) if g):
        # A type with no conversion: the signature fails at once.
        if single:
            w.line('return bind::invalidArguments(%s, "%s");' % (L, fname))
        return
    reads = []
    args = []
    for j, (p, g) in enumerate(zip(sig.params, given)):
        a = "a%d" % j
        if not g:
            args.append(p.default)
            continue
        decl = p.decl(a)
        if decl:
            w.line(decl)
        if p.lua:
            reads.append(p.read(L, sum(1 for q in sig.params[:j] if q.lua) + 2, a, disp))
        args.append(p.pass_(a))
    reads = [r for r in reads if r != "true"]
    if single:
        if reads:
            w.line("bool ok = true;")
            for r in reads:
                w.line("ok &= %s;" % r)
            w.open("if (!ok)")
            w.line('return bind::invalidArguments(%s, "%s");' % (L, fname))
            w.close()
        _call_and_return(w, cls, row, sig, args)
    else:
        if reads:
            w.open("if (%s)" % " && ".join(reads))
            _call_and_return(w, cls, row, sig, args)
            w.close()
        else:
            _call_and_return(w, cls, row, sig, args)


def _call_and_return(w, cls, row, sig, args):
    call = _call(cls, row, sig, args)
    if row.constructor:
        w.line("auto* cobj = %s;" % call)
        if cls.ref:
            w.open("if (cobj)")
            w.line("cobj->autorelease();")
            w.close()
            w.line('object_to_luaval<%s>(%s, "%s", cobj);' % (cls.native, L, cls.lua_type))
        else:
            w.line('bind::pushOwned(%s, cobj, "%s");' % (L, cls.lua_type))
        w.line("return 1;")
        return
    result = sig.result
    if row.fields.get("livetarget"):
        # An action whose node has gone is left alone.
        w.open("if (!bind::targetAlive(%s, cobj))" % L)
        w.line("lua_settop(%s, 1);" % L if result.void else "lua_pushnil(%s);" % L)
        w.line("return 1;")
        w.close()
    if result.pushed:
        w.line("%s;" % call)
        w.line("return 1;")
        return
    if result.last:
        # Nothing pushed: the top of the stack is the result.
        w.line("static_cast<void>(%s);" % call)
        w.line("return 1;")
        return
    if result.nil:
        w.line("static_cast<void>(%s);" % call)
        w.line("lua_pushnil(%s);" % L)
        w.line("return 1;")
        return
    if result.void or result.opaque:
        w.line("%s;" % call if result.void else "static_cast<void>(%s);" % call)
        w.line("lua_settop(%s, 1);" % L)
    else:
        w.line("auto&& ret = %s;" % call)
        w.line(result.push(L, "ret"))
        if row.fields.get("keep") and hasattr(result, "native"):
            # The result belongs to the receiver (a namespace of a tree): its
            # userdata keeps the receiver's alive.
            w.line("bind::keepAlive(%s, -1, 1);" % L)
    w.line("return 1;")


def _given(sig, count):
    """Whether each parameter of sig takes a value when count arguments are given."""
    given = []
    lua_index = 0
    for p in sig.params:
        if p.lua:
            given.append(lua_index < count)
            lua_index += 1
        else:
            given.append(True)
    return given


def _calls(row):
    """Whether some branch of the row calls the engine."""
    if row.fields.get("fails"):
        return False
    return any(not any(p.fails for p, g in zip(sig.params, _given(sig, count)) if g)
               for sig in row.sigs for count in sig.counts)


# Readers whose value is a plain function of the number lua_tonumberx gives.
FAST_CONVERSIONS = {
    "toNumber": "{d}",
    "toInt32": "conversions_detail::toInt32({d})",
    "toUint32": "conversions_detail::toUint32({d})",
}


def _fast_signature(row, count):
    """The signature the full path would call for count all-number arguments,
    when it is a setter (no result) whose every parameter is a plain number
    given by the caller."""
    for sig in row.sigs:
        if count not in sig.counts:
            continue
        params = sig.params
        if not sig.result.void or len(params) != count or not params:
            return None
        for p in params:
            if type(p).__name__ != "NumberParam" or p.bounds or p.reader not in FAST_CONVERSIONS:
                return None
        return sig
    return None


def _fast_path(w, module, cls, row, fname):
    """The exact-count, all-number call of a member setter: numbers read
    once, no overload dispatch. Anything else goes the full way below, so
    every error is raised there, in its own words."""
    if row.static or row.constructor or not cls.ref or cls.instance or row.fields.get("fails") \
            or row.fields.get("livetarget"):
        return
    for count in row.counts:
        sig = _fast_signature(row, count)
        if sig is None:
            continue
        w.open("if (argc == %d)" % count)
        for j in range(count):
            w.line("int n%d = 0;" % j)
            w.line("const lua_Number d%d = lua_tonumberx(%s, %d, &n%d);" % (j, L, j + 2, j))
        w.open("if (%s)" % " && ".join("n%d" % j for j in range(count)))
        w.line('auto* cobj = bind::self<%s>(%s, "%s", "%s");' % (cls.native, L, cls.lua_type, fname))
        args = []
        for j, p in enumerate(sig.params):
            w.line("const %s a%d = %s;" % (p.ctype, j, FAST_CONVERSIONS[p.reader].format(d="d%d" % j)))
            args.append(p.pass_("a%d" % j))
        _call_and_return(w, cls, row, sig, args)
        w.close()
        w.close()


def emit_function(w, module, cls, row):
    fname = cfunction(module, cls, row)
    w.line("int %s(lua_State* %s)" % (fname, L))
    w.open()
    w.line("const int argc = lua_gettop(%s) - 1;" % L)
    w.open("if (!(%s))" % _accepted(row.counts))
    w.line(_arity(row, cls))
    w.close()
    _fast_path(w, module, cls, row, fname)
    if not row.static:
        if cls.instance:
            fetch = "bind::selfInstance<%s>(%s, \"%s\", \"%s\", %s)" % (cls.native, L, cls.lua_type, fname,
                                                                       cls.instance)
        else:
            fetch = "bind::%s<%s>(%s, \"%s\", \"%s\")" % ("self" if cls.ref else "selfPlain", cls.native, L,
                                                           cls.lua_type, fname)
        # A row that never calls the engine still checks its receiver.
        w.line(("auto* cobj = %s;" if _calls(row) else "%s;") % fetch)
    single = len(row.sigs) == 1
    if row.fields.get("fails"):
        if single:
            w.line('return bind::invalidArguments(%s, "%s");' % (L, fname))
        else:
            w.line(_arity(row, cls))
        w.close()
        return
    if single:
        # The count was checked above: the last branch needs no test.
        sig = row.sigs[0]
        counts = sig.counts
        for count in counts[:-1]:
            w.open("if (argc == %d)" % count)
            _branch_body(w, cls, row, sig, count, row.display(cls, sig), True, fname)
            w.close()
        _branch_body(w, cls, row, sig, counts[-1], row.display(cls, sig), True, fname)
        w.close()
        return
    for sig in row.sigs:
        display = row.display(cls, sig)
        for count in sig.counts:
            w.open("if (argc == %d)" % count)
            _branch_body(w, cls, row, sig, count, display, False, fname)
            w.close()
    w.line(_arity(row, cls))
    w.close()


def emit_table(table, module, source_name):
    w = Writer()
    w.line("// Generated by tools/bindgen from %s; do not edit." % source_name)
    w.line('#include "scripting/bindings/LuaBindingSupport.h"')
    w.line()
    for inc in table.includes:
        w.line('#include "%s"' % inc)
    w.line()
    w.line("using namespace tessera;")
    for cls in table.classes:
        ordered = [r for r in cls.rows if r.constructor]
        ordered += [r for r in cls.rows if not r.static]
        ordered += [r for r in cls.rows if r.static and not r.constructor]
        for row in ordered:
            w.line()
            try:
                emit_function(w, module, cls, row)
            except TableError as e:
                raise TableError("%s:%d: %s" % (table.path, row.lineno, e)) from None
        w.line()
        w.line("int lua_register_%s_%s(lua_State* %s)" % (module.cpart, cls.name, L))
        w.open()
        if ordered:
            w.line("static const bind::BoundFunction functions[] = {")
            w.depth += 1
            for row in ordered:
                w.line('{"%s", %s},' % (row.lua_name, cfunction(module, cls, row)))
            w.depth -= 1
            w.line("};")
        collector = ""
        if not cls.ref:
            # Objects a script owns (made by new, or handed over by hand-written code)
            # are deleted; tolua++'s default collector would free() them.
            collector = ", bind::collect<%s>" % cls.native
        w.line('bind::registerClass(%s, {"%s", "%s", "%s", typeid(%s).name(), %s%s}, %s, %d);' % (
            L, cls.name, cls.lua_type, cls.base, cls.native, "true" if cls.ref else "false", collector,
            "functions" if ordered else "nullptr", len(ordered)))
        w.line("return 1;")
        w.close()
    return w.text()


def emit_module(module, tables):
    """register_all for the module: every bound class in the module's order;
    a class's base, when it belongs to the module, before the class."""
    bound = {}
    for t in tables:
        for c in t.classes:
            if c.name in bound:
                raise TableError("%s: class %s is also bound in %s" % (t.path, c.name, bound[c.name][0].path))
            bound[c.name] = (t, c)
    for name, (t, c) in bound.items():
        if name not in module.order:
            raise TableError("%s:%d: %s is not in the order of %s" % (t.path, c.lineno, name, module.path))
    done = set()
    for name in module.order:
        if name not in bound:
            continue
        t, c = bound[name]
        prefix = module.table + "."
        # A base of another module filling the same Lua table is that module's concern.
        if c.base.startswith(prefix) and c.base[len(prefix):] in module.order:
            base = c.base[len(prefix):]
            if base not in bound:
                raise TableError("%s:%d: the base %s of %s is not bound" % (t.path, c.lineno, c.base, name))
            if base not in done:
                raise TableError("%s: %s comes before its base %s" % (module.path, name, base))
        done.add(name)

    w = Writer()
    w.line("// Generated by tools/bindgen from %s; do not edit." % module.path.split("/")[-1])
    w.line('#include "scripting/bindings/LuaBindingSupport.h"')
    w.line('#include "scripting/bindings/LuaGeneratedModules.h"')
    w.line()
    for name in module.order:
        if name in bound:
            w.line("int lua_register_%s_%s(lua_State* %s);" % (module.cpart, name, L))
    w.line()
    w.line("namespace tessera {")
    w.line()
    w.line("int %s(lua_State* %s)" % (module.register, L))
    w.open()
    w.line("tolua_open(%s);" % L)
    w.line("tolua_module(%s, nullptr, 0);" % L)
    w.line("tolua_beginmodule(%s, nullptr);" % L)
    w.line('tolua_module(%s, "%s", 0);' % (L, module.table))
    w.line('tolua_beginmodule(%s, "%s");' % (L, module.table))
    for name in module.order:
        if name in bound:
            w.line("lua_register_%s_%s(%s);" % (module.cpart, name, L))
    w.line("tolua_endmodule(%s);" % L)
    w.line("tolua_endmodule(%s);" % L)
    w.line("return 1;")
    w.close()
    w.line()
    w.line("} // namespace tessera")
    return w.text()
