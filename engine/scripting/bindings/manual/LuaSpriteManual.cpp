/*
 * Implements hand-written script functions for sprites, sprite batch nodes, polygon meshes,
 * generated polygons and property files, plus the rect and filename fields of the polygon class.
 * Each function counts the arguments after the value at position 1, converts them, calls the
 * engine and pushes the result, reporting wrong counts and bad arguments through the bind helpers.
 * A generated polygon and a property tree are pushed with pushOwned; sprites go through
 * object_to_luaval.
 */
#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "core/Properties.h"
#include "platform/FileUtils.h"
#include "scene/AutoPolygon.h"
#include "scene/PolygonInfo.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaSceneManual.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {

namespace {

using bind::Format;

// Only strings and numbers pass, so a number such as 5 is read as the file name "5".
bool isText(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER; }

// A polygon mesh argument; nil and other classes are refused.
bool meshAt(lua_State* L, int index, PolygonInfo** out, const char* function)
{
    // The userdata test runs first, so nil, numbers and tables fail without a conversion call.
    return lua_type(L, index) == LUA_TUSERDATA &&
           bind::toLiveObject<PolygonInfo>(L, index, "cc.PolygonInfo", out, function);
}

int getPolygonRect(lua_State* L)
{
    auto* info = bind::selfPlain<PolygonInfo>(L, "cc.PolygonInfo", "lua_tessera_get_PolygonInfo_rect");
    rect_to_luaval(L, info->getRect());
    return 1;
}

int setPolygonRect(lua_State* L)
{
    auto* info = bind::selfPlain<PolygonInfo>(L, "cc.PolygonInfo", "lua_tessera_set_PolygonInfo_rect");
    Rect rect;
    // A value that is not a rect resets the rect to zero instead of keeping the old one.
    if (!luaval_to_rect(L, 2, &rect, "lua_tessera_set_PolygonInfo_rect"))
        rect = Rect::ZERO;
    info->setRect(rect);
    return 0;
}

int getPolygonFilename(lua_State* L)
{
    auto* info = bind::selfPlain<PolygonInfo>(L, "cc.PolygonInfo", "lua_tessera_get_PolygonInfo_filename");
    // Pushed with its length, so the whole string is kept, zero bytes included.
    lua_pushlstring(L, info->getFilename().data(), info->getFilename().size());
    return 1;
}

int setPolygonFilename(lua_State* L)
{
    auto* info = bind::selfPlain<PolygonInfo>(L, "cc.PolygonInfo", "lua_tessera_set_PolygonInfo_filename");
    std::string name;
    // Non-text values, nil included, clear the file name.
    if (!isText(L, 2) || !luaval_to_std_string(L, 2, &name, "lua_tessera_set_PolygonInfo_filename"))
        name.clear();
    info->setFilename(name);
    return 0;
}

} // namespace

int lua_tessera_Sprite_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    Sprite* sprite = nullptr;
    bool converted = false;
    if (argc == 0)
    {
        sprite = Sprite::create();
        converted = true;
    }
    else if (argc == 1 && isText(L, 2))
    {
        std::string file;
        converted = luaval_to_std_string(L, 2, &file, "lua_tessera_Sprite_create");
        if (converted)
            sprite = Sprite::create(file);
    }
    else if (argc == 1)
    {
        PolygonInfo* info = nullptr;
        converted = meshAt(L, 2, &info, "lua_tessera_Sprite_create");
        if (converted)
            sprite = Sprite::create(*info);
    }
    else if (argc == 2 && isText(L, 2))
    {
        std::string file;
        Rect rect;
        converted = luaval_to_std_string(L, 2, &file, "lua_tessera_Sprite_create") &&
                    luaval_to_rect(L, 3, &rect, "lua_tessera_Sprite_create");
        if (converted)
            sprite = Sprite::create(file, rect);
    }
    // Any failed conversion or unmatched count is reported as an arity error expecting 2.
    if (!converted)
        return bind::arityError(L, Format::StaticN, "cc.Sprite:create", argc, 2);
    object_to_luaval<Sprite>(L, "cc.Sprite", sprite);
    return 1;
}

int lua_tessera_Sprite_initWithPolygon(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, Format::Member, "cc.Sprite:initWithPolygon", argc, 1);
    Sprite* sprite = bind::self<Sprite>(L, "cc.Sprite", "lua_tessera_Sprite_initWithPolygon");
    PolygonInfo* info = nullptr;
    if (!meshAt(L, 2, &info, "lua_tessera_Sprite_initWithPolygon"))
        return bind::invalidArguments(L, "lua_tessera_Sprite_initWithPolygon");
    // Pushes the result of initWithPolygon as a boolean.
    lua_pushboolean(L, sprite->initWithPolygon(*info));
    return 1;
}

int lua_tessera_Sprite_setPolygonInfo(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, Format::Member, "cc.Sprite:setPolygonInfo", argc, 1);
    Sprite* sprite = bind::self<Sprite>(L, "cc.Sprite", "lua_tessera_Sprite_setPolygonInfo");
    PolygonInfo* info = nullptr;
    if (!meshAt(L, 2, &info, "lua_tessera_Sprite_setPolygonInfo"))
        return bind::invalidArguments(L, "lua_tessera_Sprite_setPolygonInfo");
    sprite->setPolygonInfo(*info);
    // Only the sprite is left on the stack, returned for chaining.
    lua_settop(L, 1);
    return 1;
}

int tolua_tessera_SpriteBatchNode_getDescendants(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bind::arityError(L, Format::Member, "cc.SpriteBatchNode:getDescendants", argc, 0);
    auto* batch = bind::self<SpriteBatchNode>(L, "cc.SpriteBatchNode", "tolua_tessera_SpriteBatchNode_getDescendants");
    // The script's identity keeps each pushed sprite alive while it holds it:
    // no extra reference is taken (one per call would never be given back).
    const std::vector<Sprite*> descendants = batch->getDescendants();
    // Sized for every descendant; null entries are skipped, so the array stays dense from index 1.
    lua_createtable(L, static_cast<int>(descendants.size()), 0);
    int index = 1;
    for (Sprite* sprite : descendants)
    {
        if (!sprite)
            continue;
        object_to_luaval<Sprite>(L, "cc.Sprite", sprite);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

int lua_tessera_AutoPolygon_generatePolygon(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // One to four arguments: file, then optional rect, epsilon and threshold.
    if (argc < 1 || argc > 4)
        return bind::arityError(L, Format::Static1, "cc.AutoPolygon:generatePolygon", argc, 1);
    const char* function = "lua_tessera_AutoPolygon_generatePolygon";
    std::string file;
    Rect rect = Rect::ZERO;
    // Defaults when omitted: zero rect, epsilon 2.0, threshold 0.05; generatePolygon("a.png") uses
    // all three.
    double epsilon = 2.0;
    double threshold = 0.05;
    // Each later conversion runs only while the earlier ones succeeded, and the count decides how
    // many are read.
    bool ok = isText(L, 2) && luaval_to_std_string(L, 2, &file, function);
    if (ok && argc >= 2)
        ok = luaval_to_rect(L, 3, &rect, function);
    if (ok && argc >= 3)
        ok = luaval_to_number(L, 4, &epsilon, function);
    if (ok && argc >= 4)
        ok = luaval_to_number(L, 5, &threshold, function);
    if (!ok)
        return bind::invalidArguments(L, function);
    // The result is copied into a heap object the script can own; nothrow new gives null on
    // allocation failure, which the script receives as nil.
    auto* info = new (std::nothrow) PolygonInfo(
        AutoPolygon::generatePolygon(file, rect, static_cast<float>(epsilon), static_cast<float>(threshold)));
    if (!info)
    {
        lua_pushnil(L);
        return 1;
    }
    // Ownership passes to the script value.
    bind::pushOwned<PolygonInfo>(L, info, "cc.PolygonInfo");
    return 1;
}

int lua_tessera_Properties_createNonRefCounted(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, Format::Static1, "cc.Properties:createNonRefCounted", argc, 1);
    std::string url;
    // Only strings and numbers are taken as the url.
    if (!isText(L, 2) || !luaval_to_std_string(L, 2, &url, "lua_tessera_Properties_createNonRefCounted"))
        return bind::invalidArguments(L, "lua_tessera_Properties_createNonRefCounted");
    // The engine reads a missing file as an empty tree; scripts get nil.
    if (!FileUtils::getInstance()->isFileExist(url.substr(0, url.rfind('#'))))
    {
        // The existence test used the url up to its last '#': "a.properties#ns" checks
        // "a.properties", and a url without '#' is checked whole, since rfind returns npos.
        lua_pushnil(L);
        return 1;
    }
    // A null tree also gives nil.
    Properties* properties = Properties::createNonRefCounted(url);
    if (!properties)
    {
        lua_pushnil(L);
        return 1;
    }
    bind::pushOwned<Properties>(L, properties, "cc.Properties");
    return 1;
}

void registerPolygonInfoVariables(lua_State* L)
{
    // The class table is looked up in the registry by name; the fields are added only when it is
    // there, and the looked-up value is popped either way.
    lua_pushstring(L, "cc.PolygonInfo");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        tolua_variable(L, "rect", getPolygonRect, setPolygonRect);
        tolua_variable(L, "filename", getPolygonFilename, setPolygonFilename);
    }
    lua_pop(L, 1);
}

} // namespace tessera
