#pragma once

// Shared pieces of the deprecated script classes (CCPoint, CCRect, CCSize,
// CCArray, CCString, the older labels) and the tolua.cast patch. Main thread
// only.

#include <initializer_list>

#include <lua.hpp>
#include <tolua++.h>

namespace tessera {

class Ref;

namespace deprecated {

// "<name> will be not binded in lua,please use the lua's table instead" in the
// log: older scripts learn at each call what to move to.
void notice(const char* className);

// tolua++'s "#ferror in function '<function>'." for the failed test in err.
// Never returns.
[[noreturn]] void argumentError(lua_State* L, const char* function, tolua_Error* err);

// The same for a value that passed tolua++'s type test but holds no live
// object (nil, or an object that is gone): reported as the expected type.
[[noreturn]] void missingObject(lua_State* L, int index, const char* type, const char* function);

// A type test for one letter of testArguments.
struct ArgumentType
{
    char letter;
    const char* type;
};

// tolua++'s argument tests of a function, one letter per position from 1: 'C'
// the class table of `className`, 'N' a number, 'S' a string, 'b' an optional
// boolean, or a letter of `userTypes` (a userdata of its type); nothing may
// follow. A failed test raises argumentError.
void testArguments(lua_State* L, const char* function, const char* className, const char* kinds,
                   std::initializer_list<ArgumentType> userTypes);

// "invalid 'self' in function '<function>'". Never returns.
[[noreturn]] void invalidSelf(lua_State* L, const char* function);

// The engine object in the userdata at index when it is a live T: only the
// identity push's userdata (a RefBox) is trusted to hold an engine object.
Ref* refAt(lua_State* L, int index);
template <class T> T* objectAt(lua_State* L, int index) { return dynamic_cast<T*>(refAt(L, index)); }

// Registrations, in the order register_all_tessera_deprecated runs them.
void registerValueClasses(lua_State* L); // CCPoint, CCRect, CCSize
void registerArrayClass(lua_State* L);   // CCArray
void registerStringClass(lua_State* L);  // CCString
void registerLabelClasses(lua_State* L); // cc.LabelBMFont, cc.LabelTTF (inside "cc")

// The replacement of tolua.cast.
int tolua_bnd_cast_deprecated00(lua_State* L);

} // namespace deprecated
} // namespace tessera
