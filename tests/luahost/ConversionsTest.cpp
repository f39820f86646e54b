/*
 * Tests the conversions between engine value types and Lua tables, run on the fixture's state `L`.
 * The writer test runs each case's push, checks that exactly one table was left and compares its
 * fields as sorted "key=value;" text, so the order of the hash part does not matter. Readers and
 * writers are also checked with null states and outputs. Custom glyph text in a TTFConfig is shown
 * to be copied out of the script string. Point arrays are shown to be allocated for the caller,
 * with missing fields reading as 0.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LuaHostFixture.h"
#include "renderer/GLProgram.h"
#include "scripting/lua/LuaBasicConversions.h"

using namespace tessera;
using luahost_test::LuaHostTest;

namespace {

using ConversionsTest = LuaHostTest;

// The table on top as "key=value" pairs in traversal order of a fresh table
// (lua_next), values of nested tables as "{...}".
std::string fields(lua_State* L)
{
    // Expects the table at index -1; after the nil key is pushed it sits at -2, which is where
    // lua_next looks for it.
    std::string out;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0)
    {
        // The key is copied before lua_tostring because converting a number key in place would
        // turn it into a string and break the lua_next walk.
        lua_pushvalue(L, -2);
        out += std::string(lua_tostring(L, -1)) + "=";
        lua_pop(L, 1);
        // Nested tables show only as "{...}", so their contents are not compared; booleans are
        // spelled out because lua_tostring gives null for them.
        out += lua_type(L, -1) == LUA_TTABLE     ? "{...}"
               : lua_type(L, -1) == LUA_TBOOLEAN ? (lua_toboolean(L, -1) ? "true" : "false")
                                                 : lua_tostring(L, -1);
        out += ";";
        // Pops the value but keeps the key, which lua_next needs for the next step.
        lua_pop(L, 1);
    }
    return out;
}

std::string sortedFields(lua_State* L)
{
    std::string all = fields(L);
    std::vector<std::string> parts;
    size_t begin = 0;
    // Cuts at each ';' and drops it, so "y=2;x=1;" becomes "y=2" and "x=1", which sort to
    // "x=1;y=2;".
    for (size_t end; (end = all.find(';', begin)) != std::string::npos; begin = end + 1)
        parts.push_back(all.substr(begin, end - begin));
    // The sort is by bytes, which is why the mat4 case expects "10=9" before "1=0": '0' sorts
    // before '='.
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (const std::string& p : parts)
        out += p + ";";
    return out;
}

TEST_F(ConversionsTest, WritersPushOneTableOfNumbers)
{
    struct Case
    {
        const char* name;
        std::function<void()> push;
        const char* expected;
    };
    Mat4 m;
    // Element i holds i, so the expected mat4 text shows that Lua index i+1 holds element i.
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i);
    const std::vector<Case> cases = {
        {"vec2", [&] { vec2_to_luaval(L, Vec2(1, 2)); }, "x=1;y=2;"},
        {"vec3", [&] { vec3_to_luaval(L, Vec3(1, 2, 3)); }, "x=1;y=2;z=3;"},
        {"quaternion", [&] { quaternion_to_luaval(L, Quaternion(1, 2, 3, 4)); }, "w=4;x=1;y=2;z=3;"},
        {"size", [&] { size_to_luaval(L, Size(5, 6)); }, "height=6;width=5;"},
        {"rect", [&] { rect_to_luaval(L, Rect(1, 2, 3, 4)); }, "height=4;width=3;x=1;y=2;"},
        {"color3b", [&] { color3b_to_luaval(L, Color3B(255, 0, 7)); }, "b=7;g=0;r=255;"},
        {"color4b", [&] { color4b_to_luaval(L, Color4B(1, 2, 3, 255)); }, "a=255;b=3;g=2;r=1;"},
        {"color4f", [&] { color4f_to_luaval(L, Color4F(0.5f, 0, 1, 0.25f)); }, "a=0.25;b=1;g=0;r=0.5;"},
        {"blendfunc",
         [&] {
             blendfunc_to_luaval(L, BlendFunc{770, 771});
         },
         "dst=771;src=770;"},
        {"affine",
         [&] {
             affinetransform_to_luaval(L, AffineTransform{1, 2, 3, 4, 5, 6});
         },
         "a=1;b=2;c=3;d=4;tx=5;ty=6;"},
        {"mat4", [&] { mat4_to_luaval(L, m); },
         "10=9;11=10;12=11;13=12;14=13;15=14;16=15;1=0;2=1;3=2;4=3;5=4;6=5;7=6;8=7;9=8;"},
        {"uniform",
         [&] {
             uniform_to_luaval(L, Uniform{3, 1, 0x1406, "u_color"});
         },
         "location=3;name=u_color;size=1;type=5126;"},
        {"vertexattrib",
         [&] {
             vertexattrib_to_luaval(L, VertexAttrib{0, 4, 0x1401, "a_color"});
         },
         "index=0;name=a_color;size=4;type=5121;"},
        {"strings",
         [&] {
             // fields builds a std::string from a char pointer, which stops at the NUL, so "b" is
             // expected whatever the table holds after it.
             ccvector_std_string_to_luaval(L, {"a", std::string("b\0c", 3)});
         },
         "1=a;2=b;"},
        {"floats",
         [&] {
             ccvector_float_to_luaval(L, {0.5f, -2});
         },
         "1=0.5;2=-2;"},
        {"ttfconfig", [&] { ttfconfig_to_luaval(L, TTFConfig("f.ttf", 18, GlyphCollection::ASCII, nullptr)); },
         "customGlyphs=;distanceFieldEnabled=false;fontFilePath=f.ttf;fontSize=18;glyphs=2;outlineSize=0;"},
    };
    for (const Case& c : cases)
    {
        c.push();
        // ASSERT rather than EXPECT, because the checks that follow read index 1 and would be
        // meaningless on a wrong stack.
        ASSERT_EQ(lua_gettop(L), 1) << c.name;
        EXPECT_TRUE(lua_istable(L, 1)) << c.name;
        EXPECT_EQ(sortedFields(L), c.expected) << c.name;
        // Empties the stack so the next case again starts with zero values.
        lua_settop(L, 0);
    }
}

TEST_F(ConversionsTest, FontDefinitionWriterCarriesTheFlags)
{
    FontDefinition def;
    def._fontName = "Sans";
    def._fontSize = 20;
    def._shadow._shadowEnabled = true;
    def._shadow._shadowBlur = 2;
    // Only the name, size and two shadow fields are set; every other expected value comes from
    // FontDefinition's defaults.
    fontdefinition_to_luaval(L, def);
    EXPECT_EQ(sortedFields(L), "fontAlignmentH=1;fontAlignmentV=0;fontDimensions={...};fontFillColor={...};"
                               "fontName=Sans;fontSize=20;shadowBlur=2;shadowEnabled=true;shadowOffset={...};"
                               "shadowOpacity=0;strokeColor={...};strokeEnabled=false;strokeSize=0;");
    lua_settop(L, 0);
}

TEST_F(ConversionsTest, NullStateAndOutputsAreRefused)
{
    Vec2 v(1, 1);
    int i = 5;
    EXPECT_FALSE(luaval_to_vec2(nullptr, 1, &v));
    EXPECT_FALSE(luaval_to_int32(nullptr, 1, &i));
    lua_pushinteger(L, 3);
    // The integer stays on the stack at index 1, so the table pushed next is at index 2.
    EXPECT_FALSE(luaval_to_int32(L, 1, nullptr));
    lua_newtable(L);
    EXPECT_FALSE(luaval_to_vec2(L, 2, nullptr));
    EXPECT_FALSE(luaval_to_fontdefinition(L, 2, nullptr));
    EXPECT_FALSE(luaval_to_array_of_vec2(L, 2, nullptr, &i));
    // The count is still 5, so the refused array read wrote nothing through its count pointer.
    EXPECT_EQ(i, 5);
    vec2_to_luaval(nullptr, v); // pushes nothing, anywhere
    // Still the integer and the table: a write with a null state leaves this state's stack
    // untouched.
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
}

TEST_F(ConversionsTest, CustomGlyphsOutliveTheScriptValue)
{
    // The configuration keeps its own copy of the text, for a number as for a
    // string, so it stays valid after the table is collected.
    TTFConfig fromNumber, fromString;
    // The number is converted, so the glyph text is "12345".
    ASSERT_EQ(luaL_dostring(L, "return {customGlyphs = 12345}"), 0);
    ASSERT_TRUE(luaval_to_ttfconfig(L, -1, &fromNumber));
    lua_settop(L, 0);
    ASSERT_EQ(luaL_dostring(L, "return {customGlyphs = string.rep('xy', 40)}"), 0);
    ASSERT_TRUE(luaval_to_ttfconfig(L, -1, &fromString));
    lua_settop(L, 0);
    // A collection, then a script that makes many new strings, then another collection: memory
    // freed from the old string is likely reused, so a pointer into it would no longer read the
    // expected text.
    lua_gc(L, LUA_GCCOLLECT, 0);
    run("local junk = {} for i = 1, 1000 do junk[i] = string.rep(tostring(i), 20) end");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_STREQ(fromNumber.customGlyphs, "12345");
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "xy";
    EXPECT_STREQ(fromString.customGlyphs, expected.c_str());

    // Each configuration holds its own copy.
    TTFConfig again;
    ASSERT_EQ(luaL_dostring(L, "return {customGlyphs = 12345}"), 0);
    ASSERT_TRUE(luaval_to_ttfconfig(L, -1, &again));
    EXPECT_STREQ(again.customGlyphs, fromNumber.customGlyphs);
    // Equal text at different addresses shows that each read makes its own allocation.
    EXPECT_NE(static_cast<const char*>(again.customGlyphs), static_cast<const char*>(fromNumber.customGlyphs));
    lua_settop(L, 0);
}

TEST_F(ConversionsTest, PointArraysAreOwnedByTheCaller)
{
    // The second point has no y and the third has no x; the checks below expect 0 for each missing
    // field.
    ASSERT_EQ(luaL_dostring(L, "return {{x = 1, y = 2}, {x = 3}, {y = 4}}"), 0);
    Vec2* points = nullptr;
    int count = 0;
    ASSERT_TRUE(luaval_to_array_of_vec2(L, 1, &points, &count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(points[0], Vec2(1, 2));
    EXPECT_EQ(points[1], Vec2(3, 0));
    EXPECT_EQ(points[2], Vec2(0, 4));
    // The caller frees the array with delete[].
    delete[] points;
    // The reader leaves the source table where it was and pushes nothing.
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

} // namespace
