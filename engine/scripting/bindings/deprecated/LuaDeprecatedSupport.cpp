/*
 * Shared argument checking and error raising for the deprecated bindings. testArguments walks a
 * letter string against stack positions from 1 and then requires nothing after the last one.
 * argumentError and invalidSelf raise Lua errors and never come back to the caller. missingObject
 * builds a tolua_Error by hand for a value that holds no object. refAt hands out an engine object
 * only from a full userdata whose size and tag match a RefBox.
 */
#include "scripting/bindings/deprecated/LuaDeprecatedSupport.h"

#include <cstdio>

#include "core/Log.h"
#include "core/Ref.h"
#include "scripting/lua/tolua_root.h"

namespace tessera {
namespace deprecated {

void notice(const char* className)
{
    log("%s will be not binded in lua,please use the lua's table instead", className);
}

void testArguments(lua_State* L, const char* function, const char* className, const char* kinds,
                   std::initializer_list<ArgumentType> userTypes)
{
    tolua_Error err;
    int index = 1;
    // Each letter checks one position, starting at 1. After the loop, index is one past the last
    // letter, so the final isnoobj test rejects extra arguments. For example, "CSN" checks
    // positions 1 to 3 and requires position 4 to be empty.
    for (const char* k = kinds; *k; ++k, ++index)
    {
        bool ok = false;
        switch (*k)
        {
        case 'C':
            ok = tolua_isusertable(L, index, className, 0, &err);
            break;
        case 'N':
            ok = tolua_isnumber(L, index, 0, &err);
            break;
        case 'S':
            ok = tolua_isstring(L, index, 0, &err);
            break;
        case 'b':
            // Passing 1 as the default flag lets an absent value pass, which is why 'b' is the
            // optional boolean.
            ok = tolua_isboolean(L, index, 1, &err);
            break;
        default:
            // An unknown letter with no matching entry leaves ok false and raises an argument
            // error. If two entries share a letter, the last one decides.
            for (const ArgumentType& t : userTypes)
            {
                if (t.letter == *k)
                    ok = tolua_isusertype(L, index, t.type, 0, &err);
            }
            break;
        }
        if (!ok)
            argumentError(L, function, &err);
    }
    if (!tolua_isnoobj(L, index, &err))
        argumentError(L, function, &err);
}

void argumentError(lua_State* L, const char* function, tolua_Error* err)
{
    // A fixed buffer: nothing is left to free when the error unwinds.
    char message[128];
    // snprintf truncates a long function name to fit the 128 bytes rather than overrunning the
    // buffer.
    std::snprintf(message, sizeof(message), "#ferror in function '%s'.", function);
    tolua_error(L, message, err);
    // tolua_error raises a Lua error and unwinds past this frame, so control never reaches here.
    __builtin_unreachable();
}

void missingObject(lua_State* L, int index, const char* type, const char* function)
{
    tolua_Error err{};
    err.index = index;
    err.array = 0;
    err.type = type;
    argumentError(L, function, &err);
}

void invalidSelf(lua_State* L, const char* function)
{
    luaL_error(L, "invalid 'self' in function '%s'", function);
    __builtin_unreachable();
}

Ref* refAt(lua_State* L, int index)
{
    auto* box = static_cast<RefBox*>(lua_touserdata(L, index));
    // lua_touserdata also returns a pointer for light userdata, so the type test is what excludes
    // those. The exact size and the tag's address then show that the block really is a RefBox.
    if (!box || lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(RefBox) ||
        box->tag != &kRefBoxTag)
        return nullptr;
    return static_cast<Ref*>(box->object);
}

} // namespace deprecated
} // namespace tessera
