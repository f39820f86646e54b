/*
 * Lua bindings that create labels from TrueType fonts. Argument 1 is the class table, so each
 * script argument sits one index higher than its position. createWithTTF01 tests whether the
 * arguments fit the font-file form (text, font, size, optional dimensions table, optional
 * alignments). If they don't, it hands the whole call to createWithTTF00, the TTF-config form
 * (config table, text, optional alignment, optional maximum line width). Both push the new label
 * as "cc.Label" userdata and return one result.
 */
#include <cmath>
#include <string>

#include <lua.hpp>

#include "scene/Label.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaSceneManual.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {

namespace {

// tolua++'s tests: nil passes as a string (and an optional value may be
// absent), never as a table or a number.
bool stringOrNil(lua_State* L, int index)
{
    return lua_isnil(L, index) || lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER;
}
// A missing trailing argument also passes, so with a top of 4, index 5 counts as an absent
// optional table.
bool optionalTable(lua_State* L, int index) { return lua_gettop(L) < index || lua_istable(L, index); }
bool optionalNumber(lua_State* L, int index) { return lua_gettop(L) < index || lua_isnumber(L, index); }

// Nil gives an empty string, and a number gives its string form. The length is kept, so embedded
// zero bytes survive.
std::string textAt(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_isnil(L, index) ? nullptr : lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

// A script number truncated to an int; values outside the range (and NaN) are
// held at its ends (0 for NaN) instead of overflowing the conversion.
int truncated(lua_State* L, int index, int fallback)
{
    // The fallback is used only when the argument is absent or not convertible to a number.
    if (lua_gettop(L) < index || !lua_isnumber(L, index))
        return fallback;
    const double d = lua_tonumber(L, index);
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    // In range, the cast truncates toward zero: 3.9 gives 3 and -3.9 gives -3, while 1e10 is held
    // at 2147483647.
    return static_cast<int>(d);
}

// True only when argument 1 is the very table registered as "cc.Label", compared raw so no
// metamethod runs.
bool isLabelClass(lua_State* L)
{
    if (!lua_istable(L, 1))
        return false;
    lua_pushstring(L, "cc.Label");
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool same = lua_rawequal(L, 1, -1) != 0;
    lua_pop(L, 1);
    return same;
}

} // namespace

int lua_tessera_Label_createWithTTF00(lua_State* L)
{
    if (!L)
        return 0;
    // The count leaves out the class table at index 1.
    const int argc = lua_gettop(L) - 1;
    if (argc < 2 || argc > 4)
        return bind::arityError(L, bind::Format::Static1, "cc.Label:createWithTTF", argc, 2);
    TTFConfig config;
    std::string text;
    // If a conversion fails, the call returns no results.
    if (!luaval_to_ttfconfig(L, 2, &config, "lua_tessera_Label_createWithTTF00") ||
        !luaval_to_std_string(L, 3, &text, "lua_tessera_Label_createWithTTF00"))
        return 0;
    // Alignment defaults to 1 and maximum line width to 0 when absent.
    const int alignment = truncated(L, 4, 1);
    const int maxLineWidth = truncated(L, 5, 0);
    Label* label = Label::createWithTTF(config, text, static_cast<TextHAlignment>(alignment), maxLineWidth);
    object_to_luaval<Label>(L, "cc.Label", label);
    return 1;
}

int lua_tessera_Label_createWithTTF01(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // An argc of 3 to 6 spans stack indices 2 to 7.
    const bool fileForm = isLabelClass(L) && argc >= 3 && argc <= 6 && stringOrNil(L, 2) && stringOrNil(L, 3) &&
                          lua_isnumber(L, 4) && optionalTable(L, 5) && optionalNumber(L, 6) && optionalNumber(L, 7);
    if (!fileForm)
        return lua_tessera_Label_createWithTTF00(L);
    const std::string text = textAt(L, 2);
    const std::string font = textAt(L, 3);
    const auto size = static_cast<float>(lua_tonumber(L, 4));
    Size dimensions = Size::ZERO;
    // The dimensions table exists only when argc reaches 4; a table that fails conversion leaves
    // the dimensions at zero.
    if (argc >= 4 && lua_istable(L, 5) && !luaval_to_size(L, 5, &dimensions, "lua_tessera_Label_createWithTTF01"))
        dimensions = Size::ZERO;
    // Both alignments default to 0.
    const int horizontal = truncated(L, 6, 0);
    const int vertical = truncated(L, 7, 0);
    Label* label = Label::createWithTTF(text, font, size, dimensions, static_cast<TextHAlignment>(horizontal),
                                        static_cast<TextVAlignment>(vertical));
    object_to_luaval<Label>(L, "cc.Label", label);
    return 1;
}

} // namespace tessera
