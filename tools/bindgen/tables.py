"""Reading binding tables (*.bind) and module files (*.module). See README.md for
the format."""

import os
import re

from kinds import IDENT, QUALIFIED, Context, ObjectResult, TableError, parse_param, parse_result

FORMATS = ("member", "static1", "staticN")


class Module:
    """A module file: the Lua table, the native namespace, the module part of
    function names, the registration function and the fixed class order."""

    def __init__(self, path):
        self.path = path
        self.name = None
        self.table = None  # the Lua table; the module's name unless a table line says otherwise
        self.namespace = "tessera"
        self.cpart = None
        self.register = None
        self.order = []
        self.uses = []
        self.used = []  # the Module objects of uses, set by load_module
        self._read()

    def _read(self):
        in_order = False
        for lineno, line in _lines(self.path):
            try:
                words = line.split()
                if in_order and line[0].isspace():
                    for w in words:
                        if not re.fullmatch(IDENT, w):
                            raise TableError("bad class name %r in the order" % w)
                        if w in self.order:
                            raise TableError("%s is twice in the order" % w)
                        self.order.append(w)
                    continue
                in_order = False
                key = words[0]
                if key == "order" and len(words) == 1:
                    in_order = True
                elif key in ("module", "table", "namespace", "cpart", "register") and len(words) == 2:
                    setattr(self, "name" if key == "module" else key, words[1])
                elif key == "uses" and len(words) >= 2:
                    self.uses.extend(words[1:])
                else:
                    raise TableError("unknown line %r" % line.strip())
            except TableError as e:
                raise TableError("%s:%d: %s" % (self.path, lineno, e)) from None
        for key in ("name", "cpart", "register"):
            if not getattr(self, key):
                raise TableError("%s: no %s line" % (self.path, "module" if key == "name" else key))
        if not self.table:
            self.table = self.name


def find_module(directories, name):
    """The module file of name in the first of the folders (a list, or a string
    with os.pathsep between folders) that has one."""
    if isinstance(directories, str):
        directories = directories.split(os.pathsep)
    for directory in directories:
        path = os.path.join(directory, name + ".module")
        if os.path.exists(path):
            module = Module(path)
            if module.name != name:
                raise TableError("%s names the module %s" % (module.path, module.name))
            return module
    raise TableError("no module file %s.module in %s" % (name, ", ".join(directories)))


def load_module(directories, name):
    """The module name, with the modules it uses."""
    module = find_module(directories, name)
    for used in module.uses:
        module.used.append(find_module(directories, used))
    return module


def context(module):
    others = [(m.table, m.namespace, set(m.order)) for m in [module] + module.used]
    return Context(module.table, module.namespace, others)


class Signature:
    def __init__(self, native, expr, params, result):
        self.native = native  # engine method name, or None when expr is given
        self.expr = expr  # C++ expression with $self and $1..$n, or None
        self.params = params
        self.result = result

    @property
    def lua_params(self):
        return [p for p in self.params if p.lua]

    @property
    def counts(self):
        """Accepted argument counts, smallest first."""
        lua = self.lua_params
        required = 0
        for i, p in enumerate(lua):
            if p.default is None:
                if i != required:
                    raise TableError("a parameter without default follows one with a default")
                required += 1
        return list(range(required, len(lua) + 1))


class Row:
    def __init__(self, lua_name, static, sigs, fields, lineno):
        self.lua_name = lua_name
        self.static = static
        self.sigs = sigs
        self.fields = fields
        self.lineno = lineno
        self.constructor = lua_name == "new"

    @property
    def method(self):
        """The method name of the bound function and of the display names."""
        if "name" in self.fields:
            return self.fields["name"]
        first = self.sigs[0]
        return first.native if first.native else self.lua_name

    def display(self, cls, sig):
        if self.constructor:
            return "%s:%s" % (cls.lua_type, cls.name)
        if "name" in self.fields or not sig.native:
            return "%s:%s" % (cls.lua_type, self.method)
        return "%s:%s" % (cls.lua_type, sig.native)

    @property
    def counts(self):
        return sorted({c for s in self.sigs for c in s.counts})

    @property
    def expected(self):
        if "expect" in self.fields:
            return int(self.fields["expect"])
        return self.sigs[-1].counts[0]

    @property
    def format(self):
        if "format" in self.fields:
            return self.fields["format"]
        if self.static and not self.constructor:
            return "static1" if len(self.sigs) == 1 else "staticN"
        return "member"


class Class:
    def __init__(self, name, base, native, ref, lineno):
        self.name = name
        self.base = base  # full Lua type name or ""
        self.native = native
        self.ref = ref
        self.lineno = lineno
        # C++ expression of the live instance of a plain singleton (never creating it), or None.
        self.instance = None
        self.rows = []
        self.lua_type = None


class Table:
    def __init__(self, path, module=None):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.module_name = None
        self.includes = []
        self.classes = []
        self.module = module
        self._read()

    def _error(self, lineno, message):
        return TableError("%s:%d: %s" % (self.path, lineno, message))

    def _read(self):
        cls = None
        ctx = None
        # Classes of this table with a native= option: bare references to them anywhere in the
        # table name that C++ class.
        natives = {}
        for _, line in _lines(self.path):
            m = re.match(r"class\s+(" + IDENT + r")\b.*\snative=(" + QUALIFIED + r")(?:\s|$)", line)
            if m:
                natives[m.group(1)] = m.group(2)
        for lineno, line in _lines(self.path):
            words = line.split()
            try:
                if not line[0].isspace():
                    if words[0] == "module" and len(words) == 2:
                        if self.module_name:
                            raise TableError("a second module line")
                        self.module_name = words[1]
                        if self.module and self.module.name != self.module_name:
                            raise TableError("the module file is for %s" % self.module.name)
                        ctx = context(self.module) if self.module else Context(self.module_name, "tessera")
                        ctx.natives = natives
                    elif words[0] == "include" and len(words) == 2:
                        self.includes.append(words[1])
                    elif words[0] == "class":
                        if not ctx:
                            raise TableError("class before the module line")
                        cls = self._class_line(line, ctx, lineno)
                        self.classes.append(cls)
                    else:
                        raise TableError("unknown line %r" % line.strip())
                else:
                    if not cls:
                        raise TableError("a row outside a class")
                    cls.rows.append(parse_row(line.strip(), ctx, lineno))
            except TableError as e:
                raise self._error(lineno, e) from None
        if not self.module_name:
            raise TableError("%s: no module line" % self.path)
        for c in self.classes:
            self._check_class(c)

    def _class_line(self, line, ctx, lineno):
        m = re.fullmatch(r"class\s+(" + IDENT + r")(?:\s*:\s*([A-Za-z_][A-Za-z0-9_.]*))?((?:\s+\S+)*)\s*", line)
        if not m:
            raise TableError("bad class line %r" % line.strip())
        name, base, rest = m.group(1), m.group(2) or "", m.group(3).split()
        native = ctx.native(name)
        ref = True
        instance = None
        for opt in rest:
            if opt == "plain":
                ref = False
            elif opt.startswith("instance="):
                instance = opt[9:]
                if not instance:
                    raise TableError("instance= takes a C++ expression")
            elif opt.startswith("native="):
                native = opt[7:]
                if not re.fullmatch(QUALIFIED, native):
                    raise TableError("bad native class %r" % native)
            else:
                raise TableError("unknown class option %r" % opt)
        if base and "." not in base:
            base = ctx.lua_type(base)
        if any(c.name == name for c in self.classes):
            raise TableError("class %s twice" % name)
        if instance and ref:
            raise TableError("instance= is for plain classes")
        cls = Class(name, base, native, ref, lineno)
        cls.lua_type = ctx.module + "." + name
        cls.instance = instance
        return cls

    def _check_class(self, cls):
        seen = set()
        for row in cls.rows:
            if row.lua_name in seen:
                raise self._error(row.lineno, "%s is bound twice in %s" % (row.lua_name, cls.name))
            seen.add(row.lua_name)
            for s in row.sigs:
                if row.constructor and not s.result.void:
                    raise self._error(row.lineno, "a constructor has no result")
            if row.fields.get("keep") and (row.static or not any(hasattr(s.result, "native") for s in row.sigs)):
                raise self._error(row.lineno, "keep is for member rows whose result is an object")
        names = set()
        for row in cls.rows:
            cname = cfunction(self.module, cls, row)
            if cname in names:
                raise self._error(row.lineno, "two rows make the function %s (give one a name=)" % cname)
            names.add(cname)


def module_of(path):
    """The module a table names in its module line."""
    for lineno, line in _lines(path):
        words = line.split()
        if words[0] == "module" and len(words) == 2:
            return words[1]
        raise TableError("%s:%d: a table starts with its module line" % (path, lineno))
    raise TableError("%s: no module line" % path)


def cfunction(module, cls, row):
    cpart = module.cpart if module else "tessera"
    return "lua_%s_%s_%s" % (cpart, cls.name, "constructor" if row.constructor else row.method)


def _lines(path):
    """(line number, text) of the lines that hold more than a comment."""
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = _strip_comment(raw.rstrip("\n"))
            if line.strip():
                yield lineno, line.rstrip()


def _strip_comment(line):
    """Cuts a comment: # at the start or after a blank, outside quotes and
    parentheses (where #N is a parameter)."""
    quote = None
    depth = 0
    for pos, ch in enumerate(line):
        if quote:
            if ch == quote:
                quote = None
        elif ch in "\"'`":
            quote = ch
        elif ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "#" and depth <= 0 and (pos == 0 or line[pos - 1].isspace()):
            return line[:pos]
    return line


def parse_row(text, ctx, lineno):
    """[static] NAME SIG {| SIG} {key=value}; SIG is [native|`expr`](params)[ -> result]."""
    pos = 0
    static = False
    m = re.match(r"static\s+", text)
    if m:
        static = True
        pos = m.end()
    m = re.compile(IDENT).match(text, pos)
    if not m:
        raise TableError("a row starts with its Lua name")
    lua_name = m.group(0)
    pos = m.end()
    sigs = []
    native = lua_name
    while True:
        pos = _skip(text, pos)
        expr = None
        if text.startswith("`", pos):
            end = text.find("`", pos + 1)
            if end < 0:
                raise TableError("unclosed `")
            expr = text[pos + 1:end]
            pos = end + 1
            native = None
        else:
            m = re.compile(IDENT).match(text, pos)
            if m and text.startswith("(", _skip(text, m.end())):
                native = m.group(0)
                pos = _skip(text, m.end())
        if not text.startswith("(", pos):
            raise TableError("expected ( at %r" % text[pos:])
        end = _matching(text, pos)
        params = [parse_param(p.strip(), ctx) for p in _split_top(text[pos + 1:end])]
        pos = _skip(text, end + 1)
        result = None
        if text.startswith("->", pos):
            pos = _skip(text, pos + 2)
            m = re.compile(r"\S+").match(text, pos)
            if not m:
                raise TableError("-> without a result type")
            result = m.group(0)
            pos = m.end()
        # A type with no conversion may have a default: given, it fails the signature; missing,
        # the default is passed.
        for p in params:
            if p.default is not None and p.array:
                raise TableError("%s cannot have a default" % p.text)
        sig = Signature(native, expr, params, parse_result(result, ctx))
        if sig.result.pushed and expr is None:
            raise TableError("a lua result comes from an expression that pushes it")
        _bind_arrays(sig)
        sigs.append(sig)
        pos = _skip(text, pos)
        if text.startswith("|", pos):
            pos += 1
            continue
        break
    fields = {}
    for word in _split_fields(text[pos:]):
        key, sep, value = word.partition("=")
        if key in ("fails", "livetarget", "keep") and not sep:
            fields[key] = True
            continue
        if not sep or key not in ("expect", "name", "format"):
            raise TableError("unknown field %r" % word)
        if key == "expect" and not re.fullmatch(r"\d+", value):
            raise TableError("expect= takes a count")
        if key == "format" and value not in FORMATS:
            raise TableError("format= takes one of %s" % ", ".join(FORMATS))
        if key == "name" and not re.fullmatch(IDENT, value):
            raise TableError("name= takes a method name")
        fields[key] = value
    if lua_name == "new":
        for s in sigs:
            if s.native != "new" or s.expr is not None:
                raise TableError("a constructor names no method")
            s.native = None
    row = Row(lua_name, static or lua_name == "new", sigs, fields, lineno)
    if fields.get("livetarget"):
        if row.static:
            raise TableError("livetarget is for member rows")
        for s in sigs:
            if not (s.result.void or isinstance(s.result, ObjectResult)):
                raise TableError("livetarget rows return nothing or an object")
    for s in sigs:
        s.counts  # raises on a required parameter after an optional one
    return row


def _bind_arrays(sig):
    """Gives count(N) and #N parameters the array parameters they name."""
    for p in sig.params:
        targets = getattr(p, "arrays", None)
        if targets is None and hasattr(p, "array_index"):
            targets = [p.array_index]
        if targets is None:
            continue
        lengths = []
        for n in targets:
            if n < 1 or n > len(sig.params):
                raise TableError("%s names parameter %d, which does not exist" % (p.text, n))
            target = sig.params[n - 1]
            if not (target.array or getattr(target, "countable", False) or getattr(target, "mode", None) == "?"):
                raise TableError("%s names parameter %d, which is not an array" % (p.text, n))
            lengths.append(target.length("a%d" % (n - 1)))
        if hasattr(p, "array_index"):
            p.bound = lengths[0]
        else:
            p.bound = lengths


def _skip(text, pos):
    while pos < len(text) and text[pos].isspace():
        pos += 1
    return pos


def _matching(text, pos):
    depth = 0
    quote = None
    for i in range(pos, len(text)):
        ch = text[i]
        if quote:
            if ch == quote:
                quote = None
        elif ch in "\"'":
            quote = ch
        elif ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
            if depth == 0:
                return i
    raise TableError("unclosed (")


def _split_top(text):
    """Splits at commas outside brackets and quotes; nothing for blank text."""
    if not text.strip():
        return []
    parts, depth, quote, start = [], 0, None, 0
    for i, ch in enumerate(text):
        if quote:
            if ch == quote:
                quote = None
        elif ch in "\"'":
            quote = ch
        elif ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def _split_fields(text):
    return text.split()
