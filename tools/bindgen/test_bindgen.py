"""Checks of the generator itself: faults in tables are reported with their
place, and the row fields reach the C++ they change. Run: python3 test_bindgen.py"""

import os
import re
import shutil
import sys
import tempfile
import unittest

# Nothing written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from emit import emit_module, emit_table  # noqa: E402
from kinds import TableError  # noqa: E402
from tables import Table, load_module  # noqa: E402

MODULE = """module cc
namespace tessera
cpart tessera
register register_all_tessera
order
    Ref Node Scene Widget
"""


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        with open(os.path.join(self.dir, "cc.module"), "w") as f:
            f.write(MODULE)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def table(self, text, name="t"):
        path = os.path.join(self.dir, name + ".bind")
        with open(path, "w") as f:
            f.write("module cc\n" + text)
        module = load_module(self.dir, "cc")
        return Table(path, module), module

    def cpp(self, text):
        table, module = self.table(text)
        return emit_table(table, module, "t.bind")


class Faults(Fixture):
    CASES = [
        ("class Node : Ref\n    setTag(integer)\n", ":3: unknown parameter type 'integer'"),
        ("class Node : Ref\n    setTag(int=1, int)\n", ":3: a parameter without default follows one"),
        ("class Node : Ref\n    setTag(int)\n    setTag(int)\n", ":4: setTag is bound twice"),
        ("class Node : Ref\n    a getX() | (int)\n    b getX()\n", ":4: two rows make the function"),
        ("class Node : Ref\n    f(Vec2, count(1))\n", ":3: count(1) names parameter 1, which is not an array"),
        ("class Node : Ref\n    f(Vec2[], count(3))\n", ":3: count(3) names parameter 3, which does not exist"),
        ("class Node : Ref\n    f(Vec2[]=x)\n", ":3: Vec2[] cannot have a default"),
        ("class Node : Ref\n    new create()\n", ":3: a constructor names no method"),
        ("class Node : Ref\n    f(int) expect=x\n", ":3: expect= takes a count"),
        ("class Node : Ref\n    f(int) color=red\n", ":3: unknown field 'color=red'"),
        ("class Node : Ref\n    f(int) format=static\n", ":3: format= takes one of"),
        ("class Node : Ref\n    f(int\n", ":3: unclosed ("),
        ("class Node : Ref extra\n", ":2: unknown class option 'extra'"),
        ("    f()\n", ":2: a row outside a class"),
        ("class Node : Ref\n    f() -> Map\n", ":3: unknown result type 'Map'"),
        ("class Node : Ref\n    f(int[3..1])\n", ":3: bad range 'int[3..1]'"),
        ("class Node : Ref\n    f(uint[-1..1])\n", ":3: bad range"),
        ("class Node : Ref instance=x()\n", ":2: instance= is for plain classes"),
        ("class Node : Ref\n    f() -> int  keep\n", ":3: keep is for member rows whose result is an object"),
        ("class Node : Ref\n    static f() -> Node*  keep\n", ":3: keep is for member rows"),
        ("class Node : Ref\n    f() -> lua\n", ":3: a lua result comes from an expression"),
    ]

    def test_faults_name_their_line(self):
        for text, want in self.CASES:
            with self.subTest(text=text):
                with self.assertRaises(TableError) as caught:
                    self.cpp(text)
                self.assertIn(want, str(caught.exception))

    def test_module_order_faults(self):
        for text, want in [
            ("class Sprite : Node\n    f()\n", "Sprite is not in the order"),
            ("class Scene : Node\n    f()\n", "the base cc.Node of Scene is not bound"),
        ]:
            with self.subTest(text=text):
                table, module = self.table(text)
                with self.assertRaises(TableError) as caught:
                    emit_module(module, [table])
                self.assertIn(want, str(caught.exception))

    def test_bases_come_first(self):
        with open(os.path.join(self.dir, "cc.module"), "w") as f:
            f.write(MODULE.replace("Ref Node Scene", "Ref Scene Node"))
        table, module = self.table("class Node : Ref\n    f()\nclass Scene : Node\n    g()\n")
        with self.assertRaises(TableError) as caught:
            emit_module(module, [table])
        self.assertIn("Scene comes before its base Node", str(caught.exception))

    def test_a_module_can_fill_another_modules_table(self):
        with open(os.path.join(self.dir, "cc_extension.module"), "w") as f:
            f.write("module cc_extension\ntable cc\nnamespace tessera::extension\ncpart tessera_extension\n"
                    "register register_all_tessera_extension\nuses cc\norder\n    Manager Listener\n")
        path = os.path.join(self.dir, "ext.bind")
        with open(path, "w") as f:
            f.write("module cc_extension\nclass Manager : Ref\n    update()\nclass Listener : Node\n    f()\n")
        module = load_module(self.dir, "cc_extension")
        table = Table(path, module)
        self.assertEqual([c.lua_type for c in table.classes], ["cc.Manager", "cc.Listener"])
        self.assertEqual([c.base for c in table.classes], ["cc.Ref", "cc.Node"])
        cpp = emit_table(table, module, "ext.bind")
        self.assertIn("tessera::extension::Manager", cpp)
        self.assertIn("lua_tessera_extension_Manager_update", cpp)
        # Bases of the other module need not be bound here; the table is "cc".
        registration = emit_module(module, [table])
        self.assertIn('tolua_module(tolua_S, "cc", 0);', registration)
        self.assertIn("int register_all_tessera_extension(", registration)


class Rows(Fixture):
    def test_expected_count_is_the_last_signatures_smallest_unless_given(self):
        cpp = self.cpp("class Node : Ref\n    visit() | (int, int, int)\n    draw() | (int, int, int) expect=0\n")
        self.assertIn('"cc.Node:visit", argc, 3)', cpp)
        self.assertIn('"cc.Node:draw", argc, 0)', cpp)

    def test_formats_follow_the_kind_unless_given(self):
        cpp = self.cpp("class Node : Ref\n    new()\n    static a() | (int)\n    static b()\n"
                       "    c()\n    static d() format=member\n")
        self.assertIn('Format::Member, "cc.Node:Node"', cpp)
        self.assertIn('Format::StaticN, "cc.Node:a"', cpp)
        self.assertIn('Format::Static1, "cc.Node:b"', cpp)
        self.assertIn('Format::Member, "cc.Node:c"', cpp)
        self.assertIn('Format::Member, "cc.Node:d"', cpp)

    def test_renames_and_names(self):
        cpp = self.cpp("class Node : Ref\n    getId getID() -> int\n"
                       "    f `$self->g($1, 2)`(float) name=h\n")
        self.assertIn("int lua_tessera_Node_getID(", cpp)
        self.assertIn('"cc.Node:getID"', cpp)
        self.assertIn('{"getId", lua_tessera_Node_getID}', cpp)
        self.assertIn("cobj->g((static_cast<float>(a0)), 2)", cpp)
        self.assertIn('{"f", lua_tessera_Node_h}', cpp)

    def test_registration_order_is_new_members_statics(self):
        cpp = self.cpp("class Node : Ref\n    static s()\n    m()\n    new()\n")
        reg = cpp[cpp.index("static const bind::BoundFunction"):]
        self.assertLess(reg.index('"new"'), reg.index('"m"'))
        self.assertLess(reg.index('"m"'), reg.index('"s"'))

    def test_failing_rows(self):
        cpp = self.cpp("class Node : Ref\n    a(!Attrs)\n    b(int) fails\n    c(int) | (string) fails\n"
                       "    d(fn:refuse)\n    e(fn) | (fn:noop, int)\n")
        body = lambda name: cpp[cpp.index("int lua_tessera_Node_%s(" % name):].split("\n}\n")[0]
        for name in ("a", "b", "d"):
            self.assertIn("bind::invalidArguments", body(name))
            self.assertNotIn("cobj->%s(" % name, body(name))
        self.assertNotIn("invalidArguments", body("c"))
        self.assertIn("cobj->e(nullptr)", body("e"))
        self.assertIn("cobj->e(bind::Noop{}, a1)", body("e"))

    def test_a_type_without_conversion_may_default_when_missing(self):
        cpp = self.cpp("class Node : Ref\n    send(string, !UserData=nullptr)\n")
        self.assertIn("cobj->send(a0, nullptr)", cpp)
        self.assertIn('bind::invalidArguments(tolua_S, "lua_tessera_Node_send")', cpp)

    def test_defaults_are_passed_for_missing_arguments(self):
        cpp = self.cpp("class Node : Ref\n    removeChild(Node*, bool=true)\n")
        self.assertIn("cobj->removeChild(a0, true)", cpp)
        self.assertIn("cobj->removeChild(a0, a1)", cpp)

    def test_arrays_and_counts(self):
        cpp = self.cpp("class Node : Ref\n    poly(Vec2[], count(1), #1:uint)\n")
        self.assertIn("static_cast<size_t>(a1) <= a0.size()", cpp)
        self.assertIn("a1 >= 0", cpp)
        self.assertIn("cobj->poly(a0.data(), a1, static_cast<unsigned int>(a0.size()))", cpp)

    def test_object_slots(self):
        cpp = self.cpp("class Node : Ref\n    a(Node*)\n    b(Scene*!)\n    c(Mat4*?)\n    d(Widget*@ccui.Widget)\n")
        self.assertIn('bind::toObject(tolua_S, 2, "cc.Node"', cpp)
        self.assertIn('bind::toLiveObject(tolua_S, 2, "cc.Scene"', cpp)
        self.assertIn('bind::toNilOnly(tolua_S, 2, "cc.Mat4"', cpp)
        self.assertIn('bind::toObject(tolua_S, 2, "ccui.Widget"', cpp)

    def test_ranges_refuse_values_outside(self):
        cpp = self.cpp("class Node : Ref\n    f(int[0..3])\n    g(uint[0..7])\n    h(uint[2..5])\n")
        self.assertIn("(bind::toInt32(tolua_S, 2, &a0, \"cc.Node:f\") && a0 >= 0 && a0 <= 3)", cpp)
        # No test an unsigned value always passes (a warning).
        self.assertIn("(bind::toUint32(tolua_S, 2, &a0, \"cc.Node:g\") && a0 <= 7)", cpp)
        self.assertIn("a0 >= 2 && a0 <= 5", cpp)

    def test_counts_over_strings(self):
        cpp = self.cpp("class Node : Ref\n    parse(cstr, count(1)) -> bool\n")
        self.assertIn("static_cast<size_t>(a1) <= a0.size()", cpp)
        self.assertIn("cobj->parse(a0.c_str(), a1)", cpp)

    def test_nil_results_and_kept_receivers(self):
        cpp = self.cpp("class Node : Ref\n    owner() -> nil:Owner*\n    child() -> string | (int) -> Node*  keep\n")
        owner = cpp[cpp.index("int lua_tessera_Node_owner("):].split("\n}\n")[0]
        self.assertIn("static_cast<void>(cobj->owner());", owner)
        self.assertIn("lua_pushnil(tolua_S);", owner)
        child = cpp[cpp.index("int lua_tessera_Node_child("):].split("\n}\n")[0]
        self.assertEqual(child.count("bind::keepAlive(tolua_S, -1, 1);"), 1)

    def test_singleton_receivers(self):
        cpp = self.cpp("class Node plain instance=Node::existing()\n    f()\n    static g()\n")
        self.assertIn('bind::selfInstance<tessera::Node>(tolua_S, "cc.Node", "lua_tessera_Node_f", '
                      'Node::existing())', cpp)
        self.assertIn("bind::collect<tessera::Node>", cpp)
    def test_results_pushed_by_the_expression(self):
        cpp = self.cpp("class Node : Ref\n    f `pushF($L, $self, $1)`(int) -> lua\n")
        body = cpp[cpp.index("int lua_tessera_Node_f("):].split("\n}\n")[0]
        self.assertIn("pushF(tolua_S, cobj, (a0));\n    return 1;", body)
        self.assertNotIn("lua_settop", body)

    def test_objects_made_for_the_caller(self):
        cpp = self.cpp("class Node : Ref\n    newImage() -> new:Scene*\n")
        self.assertIn('bind::pushNewObject<tessera::Scene>(tolua_S, "cc.Scene", ret);', cpp)

    def test_plain_classes_own_what_new_makes(self):
        cpp = self.cpp("class Node plain\n    new(int)\n")
        self.assertIn('bind::pushOwned(tolua_S, cobj, "cc.Node")', cpp)
        self.assertIn("bind::collect<tessera::Node>", cpp)
        self.assertIn("bind::selfPlain", self.cpp("class Node plain\n    f()\n"))

    def test_signed_narrowing(self):
        cpp = self.cpp("class Node : Ref\n    tint(int16, int8, uint8)\n")
        self.assertIn("static_cast<int16_t>(static_cast<uint16_t>(a0 & 0xFFFF))", cpp)
        self.assertIn("static_cast<int8_t>(static_cast<uint8_t>(a1 & 0xFF))", cpp)
        self.assertIn("static_cast<uint8_t>(a2 & 0xFFu)", cpp)
        self.assertIn("bind::toInt32(tolua_S, 2, &a0", cpp)

    def test_number_results_pass_through_the_named_type(self):
        cpp = self.cpp("class Node : Ref\n    a() -> uint\n    b() -> float\n    c() -> enum:Node::Kind\n")
        self.assertIn("static_cast<lua_Number>(static_cast<unsigned int>(ret))", cpp)
        self.assertIn("static_cast<lua_Number>(static_cast<float>(ret))", cpp)
        self.assertIn("static_cast<lua_Number>(static_cast<int>(ret))", cpp)

    def test_bare_names_of_classes_with_a_native_option(self):
        cpp = self.cpp("class Node : Ref\n    f(Scene*) -> Scene*\nclass Scene : Node  native=tessera::deep::Scene\n"
                       "    g(Node*)\n")
        self.assertIn("tessera::deep::Scene* a0 = nullptr;", cpp)
        self.assertIn('object_to_luaval<tessera::deep::Scene>(tolua_S, "cc.Scene", ret);', cpp)
        self.assertIn("bind::self<tessera::deep::Scene>", cpp)

    def test_ordered_maps_and_clips(self):
        cpp = self.cpp("class Node : Ref\n    f(sortedmap<string,string>, AnimationInfo) -> AnimationInfo\n")
        self.assertIn("std::map<std::string, std::string> a0;", cpp)
        self.assertIn("luaval_to_animationInfo(tolua_S, 3, &a1", cpp)
        self.assertIn("animationInfo_to_luaval(tolua_S, ret);", cpp)

    def test_name_maps(self):
        cpp = self.cpp("class Node : Ref\n    getNamed() -> Map<string,Scene*>\n")
        self.assertIn("ccmap_string_key_to_luaval(tolua_S, ret);", cpp)
        with self.assertRaises(TableError):
            self.cpp("class Node : Ref\n    f() -> Map<int,Scene*>\n")

    def test_results_of_unregistered_types_are_nil(self):
        cpp = self.cpp("class Node : Ref\n    getPoints() -> nil:PointArray*\n")
        body = cpp[cpp.index("int lua_tessera_Node_getPoints("):]
        self.assertIn("static_cast<void>(cobj->getPoints());", body)
        self.assertIn("lua_pushnil(tolua_S);", body)
        with self.assertRaises(TableError):
            self.cpp("class Node : Ref\n    f() -> nil:int\n")

    def test_results_that_push_nothing_yield_the_last_argument(self):
        cpp = self.cpp("class Node : Ref\n    setEmpty(int, float) -> last:TrackEntry*\n")
        body = cpp[cpp.index("int lua_tessera_Node_setEmpty("):]
        body = body[:body.index("\n}\n")]
        self.assertIn("static_cast<void>(cobj->setEmpty(a0, static_cast<float>(a1)));\n    return 1;", body)
        self.assertNotIn("lua_settop", body)
        self.assertNotIn("push", body)
        with self.assertRaises(TableError):
            self.cpp("class Node : Ref\n    f() -> last:int\n")

    def test_number_setters_take_the_short_way_only_where_the_full_way_would_agree(self):
        # (row, functions whose exact-count all-number call is taken first: the counts)
        cases = [
            ("move(float, float) | (Vec2)", {"move": [2]}),
            ("move(int, uint=0)", {"move": [2]}),  # one given: a default passed, not the exact count
            ("move(string, string) | (float, float)", {}),  # the full way reads strings first
            ("move(int[0..3])", {}),  # a range the full way checks
            ("move(float) -> float", {}),  # not a setter
            ("move(int) | (float, double) | (bool)", {"move": [1, 2]}),
        ]
        for row, expected in cases:
            cpp = self.cpp("class Node : Ref\n    %s\nclass Menu plain instance=Menu::existing()\n    go(float)\n"
                           "    static at(float)\n" % row)
            body = cpp[cpp.index("int lua_tessera_Node_move("):].split("\n}\n")[0]
            fast = [int(m) for m in re.findall(r"if \(argc == (\d+)\)\n\s+\{\n\s+int n0 = 0;", body)]
            self.assertEqual(fast, expected.get("move", []), row)
            # The short way still checks the receiver, and reaches the full way's call.
            for count in fast:
                short = body[body.index("if (argc == %d)" % count):]
                self.assertLess(short.index('bind::self<tessera::Node>'), short.index("cobj->move("), row)
            # Singletons and statics keep the full way alone.
            self.assertNotIn("lua_tonumberx", cpp[cpp.index("int lua_tessera_Menu_go("):], row)

    def test_live_target_rows_leave_the_object_alone(self):
        cpp = self.cpp("class Node : Ref\n    step(float) livetarget\n    getTarget() -> Node* livetarget\n"
                       "    g `bind::liveObject($L, $self->getTarget())`() -> Node* name=g\n")
        step = cpp[cpp.index("int lua_tessera_Node_step("):]
        self.assertLess(step.index("invalidArguments"), step.index("bind::targetAlive(tolua_S, cobj)"))
        self.assertLess(step.index("bind::targetAlive"), step.index("cobj->step("))
        self.assertIn("lua_pushnil(tolua_S);", cpp[cpp.index("int lua_tessera_Node_getTarget("):])
        self.assertIn("bind::liveObject(tolua_S, cobj->getTarget())", cpp)
        for text, want in [("    static f() livetarget\n", "livetarget is for member rows"),
                           ("    f() -> bool livetarget\n", "livetarget rows return nothing or an object")]:
            with self.assertRaises(TableError) as caught:
                self.cpp("class Node : Ref\n" + text)
            self.assertIn(want, str(caught.exception))


class SecondModule(Fixture):
    """A module after the core one: its own namespace, function names and
    registration, classes whose Lua bases are in the module it uses."""

    def test_experimental_module(self):
        with open(os.path.join(self.dir, "ccexp.module"), "w") as f:
            f.write("module ccexp\nnamespace tessera::experimental\ncpart tessera_experimental\n"
                    "register register_all_tessera_experimental\nuses cc\norder\n    TMXLayer TMXTiledMap\n")
        path = os.path.join(self.dir, "exp.bind")
        with open(path, "w") as f:
            f.write("module ccexp\nclass TMXLayer : Node\n    new()\n    getLayer() -> TMXLayer*\n"
                    "    setup(Node*)\n")
        module = load_module(self.dir, "ccexp")
        table = Table(path, module)
        cpp = emit_table(table, module, "exp.bind")
        self.assertIn("int lua_tessera_experimental_TMXLayer_getLayer(", cpp)
        self.assertIn('{"TMXLayer", "ccexp.TMXLayer", "cc.Node", typeid(tessera::experimental::TMXLayer).name()', cpp)
        self.assertIn('object_to_luaval<tessera::experimental::TMXLayer>(tolua_S, "ccexp.TMXLayer"', cpp)
        self.assertIn('bind::toObject(tolua_S, 2, "cc.Node", &a0', cpp)
        self.assertIn('"ccexp.TMXLayer:TMXLayer"', cpp)
        reg = emit_module(module, [table])
        self.assertIn("int register_all_tessera_experimental(lua_State* tolua_S)", reg)
        self.assertIn('tolua_module(tolua_S, "ccexp", 0);', reg)
        self.assertIn("lua_register_tessera_experimental_TMXLayer(tolua_S);", reg)
        self.assertNotIn("TMXTiledMap(tolua_S)", reg)

    def test_value_slots_and_resource_descriptions_outside_the_core_module(self):
        with open(os.path.join(self.dir, "ccui.module"), "w") as f:
            f.write("module ccui\nnamespace tessera::ui\ncpart tessera_ui\nregister register_all_tessera_ui\n"
                    "uses cc\norder\n    Widget\n")
        path = os.path.join(self.dir, "ui.bind")
        with open(path, "w") as f:
            f.write("module ccui\nclass Widget : Node\n    hitTest(Vec2, Node*, Vec3*?) -> bool\n"
                    "    getRenderFile() -> ResourceData\n")
        module = load_module(self.dir, "ccui")
        cpp = emit_table(Table(path, module), module, "ui.bind")
        # The output slot is the core value type, not one of the widget namespace.
        self.assertIn('tessera::Vec3* a2 = nullptr;', cpp)
        self.assertIn('bind::toNilOnly(tolua_S, 4, "cc.Vec3", &a2', cpp)
        self.assertIn("bind::pushResourceData(tolua_S, ret);", cpp)


if __name__ == "__main__":
    unittest.main()
