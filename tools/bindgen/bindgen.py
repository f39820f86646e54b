#!/usr/bin/env python3
"""Binding generator: reads the binding tables of engine/scripting/bindings/tables/
and writes the C++ of the script bindings into the build folder.

  bindgen.py table  --modules DIRS --out OUT.cpp TABLE.bind
      the bound functions and class registrations of one table, whose module
      file <module>.module (the first found in DIRS, folders separated by the
      path separator) names the module's settings
  bindgen.py module --modules DIRS --module NAME --out OUT.cpp TABLE.bind...
      the register_all function of module NAME: every class the tables of that
      module bind, in the module's fixed order

Outputs are rewritten only when their text changes, so the build recompiles
only what a table change affects. See README.md for the table format."""

import argparse
import os
import sys

# Nothing written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from emit import emit_module, emit_table  # noqa: E402
from kinds import TableError  # noqa: E402
from tables import Table, load_module, module_of  # noqa: E402


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=("table", "module"))
    parser.add_argument("--modules", required=True)
    parser.add_argument("--module")
    parser.add_argument("--out", required=True)
    parser.add_argument("tables", nargs="+")
    args = parser.parse_args(argv)
    try:
        if args.what == "table":
            if len(args.tables) != 1:
                raise TableError("one table at a time")
            module = load_module(args.modules, module_of(args.tables[0]))
            table = Table(args.tables[0], module)
            text = emit_table(table, module, os.path.basename(args.tables[0]))
        else:
            if not args.module:
                raise TableError("module needs --module")
            module = load_module(args.modules, args.module)
            tables = [Table(t, module) for t in args.tables if module_of(t) == module.name]
            text = emit_module(module, tables)
    except (TableError, OSError) as e:
        print("bindgen: error: %s" % e, file=sys.stderr)
        return 1
    write_if_changed(args.out, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
