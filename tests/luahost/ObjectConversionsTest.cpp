/*
 * Tests the conversions between engine objects or Values and Lua values. Objects are pushed under
 * their most derived registered Lua type. When no class table exists, nil is pushed and the stack
 * still grows by one. Reads of objects check the class and leave the output untouched when they
 * fail. Container writers skip elements that have no Lua form, and container readers skip entries
 * of the wrong class. Value writers push exactly one value and cut nesting at kMaxValueDepth.
 */
#include <string>

#include "EngineFixture.h"
#include "core/Map.h"
#include "core/Touch.h"
#include "core/Vector.h"
#include "scripting/lua/LuaBasicConversions.h"

using namespace tessera;
using luahost_test::captureLog;
using luahost_test::describe;
using luahost_test::FakeNode;
using luahost_test::FakeSprite;
using luahost_test::FakeUnregistered;
using luahost_test::LuaEngineTest;
using luahost_test::luaTypeAt;

namespace {

using ObjectConversionsTest = LuaEngineTest;

// A class outside the Ref family, registered as "cc.Plain".
struct Plain
{
    int value = 3;
};

TEST_F(ObjectConversionsTest, ObjectsArePushedUnderTheirMostDerivedType)
{
    auto* sprite = make<FakeSprite>("sprite");
    auto* plainNode = make<FakeUnregistered>("plainNode");
    // The sprite is passed under "cc.Node" but is pushed under its registered type, cc.Sprite.
    object_to_luaval(L, "cc.Node", sprite);
    EXPECT_EQ(luaTypeAt(L, -1), "cc.Sprite");
    object_to_luaval(L, "cc.Node", plainNode);
    EXPECT_EQ(luaTypeAt(L, -1), "cc.Node") << "no entry: the given name";
    object_to_luaval<Node>(L, "cc.Node", nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(getLuaTypeName(static_cast<Node*>(sprite), "x"), std::string("cc.Sprite"));
    // With no type entry for the object, getLuaTypeName falls back to the given name, and for a
    // null object it returns nullptr.
    EXPECT_STREQ(getLuaTypeName(static_cast<Node*>(plainNode), "x"), "x");
    EXPECT_EQ(getLuaTypeName<Node>(nullptr, "x"), nullptr);
    lua_settop(L, 0);

    // Outside the Ref family: a plain userdata, no identity record.
    tolua_usertype(L, "cc.Plain");
    // These lines register a class table for cc.Plain in the global module, so that
    // object_to_luaval can find it.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Plain", "cc.Plain", "", nullptr);
    tolua_endmodule(L);
    Plain plain;
    object_to_luaval(L, "cc.Plain", &plain);
    EXPECT_EQ(luaTypeAt(L, -1), "cc.Plain");
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), &plain);
    // Even with no class table, one value is pushed, so the stack holds two.
    object_to_luaval(L, "cc.Unregistered", &plain);
    EXPECT_TRUE(lua_isnil(L, -1)) << "no class table: nil, not a crash";
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
}

TEST_F(ObjectConversionsTest, ReadingObjectsTestsTheirType)
{
    auto* sprite = make<FakeSprite>("sprite");
    object_to_luaval(L, "cc.Sprite", sprite); // 1
    lua_pushnil(L);                           // 2
    lua_pushnumber(L, 5);                     // 3
    run("return newproxy(true)");             // 4 (a userdata of no class)
    // The copy takes slot 4's place, so the stack stays at four values and index 5 in the cases is
    // an empty slot.
    lua_pushvalue(L, 4);
    lua_remove(L, -2);

    struct Case
    {
        int lo;
        const char* type;
        bool ok;
        Node* read;
        const char* log;
    };
    // Index -4 reaches slot 1 when four values are on the stack. cc.Ref accepts the sprite as a
    // base class. Nil is read as nullptr and returns true, with a warning that names argument 2
    // and "fn".
    const Case cases[] = {
        {1, "cc.Node", true, sprite, ""},
        {1, "cc.Sprite", true, sprite, ""},
        {-4, "cc.Ref", true, sprite, ""},
        {1, "cc.Touch", false, nullptr, ""},
        {2, "cc.Node", true, nullptr, "Warning: fn argument 2 is invalid native object(nullptr)\n"},
        {3, "cc.Node", false, nullptr, ""},
        {4, "cc.Node", false, nullptr, ""},
        {5, "cc.Node", false, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        // A sentinel pointer shows whether a failed read wrote to the output.
        Node* read = reinterpret_cast<Node*>(0x1);
        bool ok = false;
        const std::string out = captureLog([&] { ok = luaval_to_object(L, c.lo, c.type, &read, "fn"); });
        EXPECT_EQ(ok, c.ok) << c.lo << " " << c.type;
        if (c.ok)
            EXPECT_EQ(read, c.read) << c.lo << " " << c.type;
        else
            EXPECT_EQ(read, reinterpret_cast<Node*>(0x1)) << "untouched: " << c.lo << " " << c.type;
        EXPECT_EQ(out, c.log) << c.lo << " " << c.type;
    }

    // An index past the top counts as missing: it is accepted only when optional is 1, and nil is
    // accepted even when optional is 0.
    EXPECT_TRUE(luaval_is_usertype(L, 9, "cc.Node", 1)) << "a missing optional argument";
    EXPECT_FALSE(luaval_is_usertype(L, 9, "cc.Node", 0));
    EXPECT_TRUE(luaval_is_usertype(L, 2, "cc.Node", 0)) << "nil";
    EXPECT_TRUE(luaval_is_usertype(L, 1, "cc.Ref", 0));
    // A number is rejected even when the argument is optional.
    EXPECT_FALSE(luaval_is_usertype(L, 3, "cc.Ref", 1));
    EXPECT_EQ(lua_gettop(L), 4);
    lua_settop(L, 0);
}

TEST_F(ObjectConversionsTest, ObjectContainersBothWays)
{
    auto* sprite = make<FakeSprite>("sprite");
    auto* node = make<FakeNode>("node");
    auto* stranger = make<FakeUnregistered>("stranger");
    Vector<Node*> nodes{sprite, stranger, node};
    ccvector_to_luaval(L, nodes);
    // The stranger has no Lua type and is dropped, while the order of the other elements is kept.
    EXPECT_EQ(describeTop(), "{cc.Sprite:sprite, cc.Node:node}") << "elements without a Lua type are skipped";
    lua_settop(L, 0);

    Map<std::string, Node*> named;
    named.insert("a", sprite);
    named.insert("b", stranger);
    ccmap_string_key_to_luaval(L, named);
    lua_getfield(L, -1, "a");
    EXPECT_EQ(describeTop(), "cc.Sprite:sprite");
    lua_getfield(L, -2, "b");
    // The map entry for the unregistered object is absent from the table.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);

    // Only live engine objects of the element class are taken.
    auto* touch = make<Touch>("touch");
    auto* doomed = new FakeNode();
    object_to_luaval(L, "cc.Node", doomed);
    lua_setglobal(L, "doomed");
    // After the release, Lua holds a userdata whose object is gone, and the vector read must skip
    // it.
    doomed->release();
    object_to_luaval(L, "cc.Node", node);
    lua_setglobal(L, "node");
    object_to_luaval(L, "cc.Sprite", sprite);
    lua_setglobal(L, "sprite");
    object_to_luaval(L, "cc.Touch", touch);
    lua_setglobal(L, "touch");
    // Of these eight entries, only sprite and node are live Nodes. The rest are a number, a file
    // handle, a classless proxy, the dead object, a Touch and a string.
    run("list = {sprite, 5, io.stdout, newproxy(true), doomed, touch, 'x', node}");
    lua_getglobal(L, "list");
    Vector<Node*> read;
    const unsigned before = sprite->getReferenceCount();
    EXPECT_TRUE(luaval_to_ccvector(L, -1, &read, "fn"));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0), sprite);
    EXPECT_EQ(read.at(1), node);
    // The read retains each element it adds, so the sprite's count rises by 1.
    EXPECT_EQ(sprite->getReferenceCount(), before + 1) << "the vector retains";
    lua_pushnumber(L, 1);
    // A non-table value, or a null output pointer, makes the read return false.
    EXPECT_FALSE(luaval_to_ccvector(L, -1, &read, "fn"));
    EXPECT_FALSE(luaval_to_ccvector<Node*>(L, 1, nullptr, "fn"));
    lua_settop(L, 0);
}

// Writers of Values push exactly one value, whatever the type.
TEST_F(ObjectConversionsTest, ValueWritersPushOneValueOfEachType)
{
    ValueMapIntKey intKeys{{-5, Value(true)}};
    ValueVector mixed{Value(1), Value(7u), Value(3.5f), Value()};
    // The "none" and "b" entries have no pushed form, which is why the Lua check later finds only
    // "a".
    ValueMap map{{"a", Value("x")}, {"none", Value()}, {"b", Value(static_cast<unsigned char>(2))}};
    struct Case
    {
        const char* name;
        Value value;
        const char* pushed;
    };
    // The zero-byte string is cut at the zero, and 4000000000 arrives as the number 4e+09.
    const Case cases[] = {
        {"integer", Value(7), "7"},
        {"float", Value(1.5f), "1.5"},
        {"double", Value(-2.25), "-2.25"},
        {"boolean", Value(false), "boolean"},
        {"string with a zero byte", Value(std::string("ab\0cd", 5)), "'ab'"},
        {"none", Value(), "nil"},
        {"byte", Value(static_cast<unsigned char>(200)), "200"},
        {"unsigned", Value(4000000000u), "4e+09"},
        {"vector skips none, byte and unsigned", Value(mixed), "{1, 3.5}"},
    };
    for (const Case& c : cases)
    {
        ccvalue_to_luaval(L, c.value);
        EXPECT_EQ(lua_gettop(L), 1) << c.name;
        EXPECT_EQ(describeTop(), c.pushed) << c.name;
        lua_settop(L, 0);
    }

    ccvaluemapintkey_to_luaval(L, intKeys);
    lua_getfield(L, -1, "-5");
    EXPECT_TRUE(lua_toboolean(L, -1)) << "the key -5 becomes the string -5";
    // The integer key exists only as the string "-5", so a raw read at -5 finds nil.
    lua_rawgeti(L, -2, -5);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);

    ccvaluemap_to_luaval(L, map);
    lua_setglobal(L, "m");
    run("local n = 0 for k in pairs(m) do n = n + 1 end assert(n == 1 and m.a == 'x', n)");

    // Nesting past the cap is cut with nil, not pushed without end.
    Value deep = Value(ValueVector{});
    // The 100 wrappings go far deeper than the cap, so the Lua walk counts tables until it reaches
    // the nil cut, which must equal kMaxValueDepth.
    for (int i = 0; i < 100; ++i)
        deep = Value(ValueVector{deep});
    ccvalue_to_luaval(L, deep);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_setglobal(L, "deep");
    run("local d, n = deep, 0 while type(d) == 'table' do d, n = d[1], n + 1 end depth = n");
    lua_getglobal(L, "depth");
    EXPECT_EQ(lua_tointeger(L, -1), kMaxValueDepth);
    lua_settop(L, 0);
}

// A length-3 table with a hole: entries 1 .. #t are read, nil ones skipped.
TEST_F(ObjectConversionsTest, VectorReadSkipsHoles)
{
    lua_createtable(L, 3, 0);
    lua_pushnumber(L, 1);
    lua_rawseti(L, -2, 1);
    lua_pushstring(L, "a");
    lua_rawseti(L, -2, 3);
    // The assert pins the length Lua chooses for this table with a hole, so that entries 1 to 3
    // are read.
    ASSERT_EQ(lua_objlen(L, -1), 3u);
    ValueVector read{Value("kept")};
    // The read appends to "kept" and skips the nil at entry 2, which gives kept, 1, 'a'.
    EXPECT_TRUE(luaval_to_ccvaluevector(L, -1, &read, "fn"));
    EXPECT_EQ(describe(Value(read)), "['kept', 1, 'a']") << "appended to what the vector held";
    lua_settop(L, 0);
}

} // namespace
