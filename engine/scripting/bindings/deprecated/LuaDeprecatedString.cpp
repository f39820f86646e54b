// CCString: the older interface's reference-counted string for older scripts.

#include <algorithm>

#include "core/LegacyString.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/deprecated/LuaDeprecatedSupport.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {
namespace deprecated {

namespace {

// The same name serves three purposes: the notice text, the user table tested at position 1, and
// the type that created strings are pushed under.
constexpr const char* kString = "CCString";

// As the array's tests: 'C' the class table, 's' a string value (as
// "const CCString"), 'S' a Lua string, 'N' a number; nothing may follow.
void test(lua_State* L, const char* function, const char* kinds)
{
    // The notice is logged on every call, before any test, so even a call with bad arguments logs
    // it.
    notice(kString);
    // 's' is mapped to the "const CCString" user type. For compare's "sS", this means a CCString
    // userdata at position 1, a Lua string at 2, and nothing at 3.
    testArguments(L, function, kString, kinds, {{'s', "const CCString"}});
}

__String* receiver(lua_State* L, const char* function)
{
    // objectAt goes through refAt and a dynamic_cast. A userdata that passed the tolua test but
    // holds no live __String therefore yields null here.
    auto* string = objectAt<__String>(L, 1);
    // invalidSelf raises and never returns, so callers of receiver never see null.
    if (!string)
        invalidSelf(L, function);
    return string;
}

// tolua++'s string test lets nil through: it reads as empty text.
const char* textAt(lua_State* L, int index, size_t* length = nullptr)
{
    size_t len = 0;
    // lua_tolstring gives null for anything other than a string or number. A number at this
    // position is converted to a string in place on the stack.
    const char* text = lua_tolstring(L, index, &len);
    if (!text)
    {
        text = "";
        len = 0;
    }
    if (length)
        *length = len;
    return text;
}

void pushString(lua_State* L, __String* string) { luaval_push_ref_object(L, string, kString); }

int intValue(lua_State* L)
{
    test(L, "intValue", "s");
    lua_pushnumber(L, receiver(L, "intValue")->intValue());
    return 1;
}

int uintValue(lua_State* L)
{
    test(L, "uintValue", "s");
    lua_pushnumber(L, receiver(L, "uintValue")->uintValue());
    return 1;
}

int floatValue(lua_State* L)
{
    test(L, "floatValue", "s");
    lua_pushnumber(L, static_cast<lua_Number>(receiver(L, "floatValue")->floatValue()));
    return 1;
}

int doubleValue(lua_State* L)
{
    test(L, "doubleValue", "s");
    lua_pushnumber(L, receiver(L, "doubleValue")->doubleValue());
    return 1;
}

int boolValue(lua_State* L)
{
    test(L, "boolValue", "s");
    lua_pushboolean(L, receiver(L, "boolValue")->boolValue());
    return 1;
}

int getCString(lua_State* L)
{
    test(L, "getCString", "s");
    lua_pushstring(L, receiver(L, "getCString")->getCString());
    return 1;
}

int length(lua_State* L)
{
    test(L, "length", "s");
    lua_pushnumber(L, receiver(L, "length")->length());
    return 1;
}

int compare(lua_State* L)
{
    test(L, "compare", "sS");
    __String* string = receiver(L, "compare");
    // The receiver is fetched only after test has passed, so a bad second argument is reported as
    // an argument error, not as an invalid self.
    lua_pushnumber(L, string->compare(textAt(L, 2)));
    return 1;
}

int isEqual(lua_State* L)
{
    notice(kString);
    tolua_Error err;
    // The second argument is tested against "const CCObject" here instead of through
    // testArguments' letters.
    if (!tolua_isusertype(L, 1, kString, 0, &err) || !tolua_isusertype(L, 2, "const CCObject", 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        argumentError(L, "isEqual", &err);
    __String* string = receiver(L, "isEqual");
    // refAt returns null when position 2 is not a RefBox userdata, and that null is what isEqual
    // receives.
    lua_pushboolean(L, string->isEqual(refAt(L, 2)));
    return 1;
}

int create(lua_State* L)
{
    test(L, "create", "CS");
    size_t len = 0;
    const char* text = textAt(L, 2, &len);
    // Building the std::string with the length keeps any bytes after an embedded zero.
    pushString(L, __String::create(std::string(text, len)));
    return 1;
}

int createWithData(lua_State* L)
{
    test(L, "createWithData", "CSN");
    size_t available = 0;
    const char* data = textAt(L, 2, &available);
    // The length a script names is cut to the bytes it passed.
    const lua_Number asked = tolua_tonumber(L, 3, 0);
    size_t length = available;
    // The asked count is clamped to the available bytes. With available 5: asked 3 gives 3, asked
    // 10 gives 5, and asked -2 gives 0. A NaN fails both comparisons and also gives 0.
    if (!(asked >= static_cast<lua_Number>(available)))
        length = asked > 0 ? static_cast<size_t>(asked) : 0;
    pushString(L, __String::createWithData(reinterpret_cast<const unsigned char*>(data), length));
    return 1;
}

int createWithContentsOfFile(lua_State* L)
{
    test(L, "createWithContentsOfFile", "CS");
    pushString(L, __String::createWithContentsOfFile(textAt(L, 2)));
    return 1;
}

const bind::BoundFunction kFunctions[] = {
    {"intValue", intValue},
    {"uintValue", uintValue},
    {"floatValue", floatValue},
    {"doubleValue", doubleValue},
    {"boolValue", boolValue},
    {"getCString", getCString},
    {"length", length},
    {"compare", compare},
    {"isEqual", isEqual},
    {"create", create},
    {"createWithData", createWithData},
    {"createWithContentsOfFile", createWithContentsOfFile},
};

} // namespace

void registerStringClass(lua_State* L)
{
    // The function count is derived from the array's size, so adding an entry to kFunctions needs
    // no other change.
    bind::registerClass(L, {"CCString", kString, "cc.Ref", typeid(__String).name(), true}, kFunctions,
                        sizeof(kFunctions) / sizeof(kFunctions[0]));
    // Removing any "CCString" mapping means tolua_bnd_cast_deprecated00, which keeps this prefix,
    // casts to "CCString" exactly as written.
    g_typeCast.erase("CCString");
}

} // namespace deprecated
} // namespace tessera
