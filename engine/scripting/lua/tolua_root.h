#pragma once

// The two root-table calls of the binding runtime that Debian's tolua++ lacks.
// The root table (registry key "tolua_value_root") maps an object's address to
// its userdata and holds it strongly: tolua++'s box table "tolua_ubox" holds
// its userdata weakly, so without the root the collector could free a userdata
// while its engine object lives, and the next push would make a second one.
// Main thread only; both allocate, so engine code calls them under protection.

struct lua_State;

namespace tessera {

#define TOLUA_VALUE_ROOT "tolua_value_root"

// The userdata block of an engine object pushed through the root: the object
// pointer first (all tolua++ reads), then kRefBoxTag, which tells the bindings
// that the pointer is a Ref (null once the object is gone) without asking the
// metatable (see scripting/bindings/LuaBindingSupport.h).
struct RefBox
{
    void* object;
    const void* tag;
};
extern const char kRefBoxTag;

// Creates the root table when missing.
void tolua_root_open(lua_State* L);

// Pushes the weak-keyed table kept in the registry under the light userdata
// key, made when missing.
void tolua_push_weak_keyed_table(lua_State* L, const void* key);

// Pushes the table whose keys are the RefBox userdata alive in this state
// (weak keys; created when missing). Lua code can tell by it that a value is a
// RefBox before handing its block to native code: a light userdata, or a
// smaller userdata given a class metatable, is never a key.
void tolua_root_push_boxes(lua_State* L);

// Takes the userdata at the absolute index out of that table (its object is
// gone), so the table does not grow with userdata the collector has yet to
// free. Does not allocate.
void tolua_root_forget_box(lua_State* L, int index);

// Pushes the one userdata of value, an engine object (a Ref), as
// tolua_pushusertype does (made and boxed on the first push, as a RefBox; its
// metatable moved to type when type is not a base of its current class) and
// keeps it in the root table. Pushes nil for a null value or a type with no
// class table in this state.
void tolua_pushusertype_and_addtoroot(lua_State* L, void* value, const char* type);

// The same for a non-null value and type whose class table (a table) the
// caller has pushed: it is replaced by the userdata.
void tolua_root_push_with_class(lua_State* L, void* value, const char* type);

// Drops the root table's reference to the userdata of ptr.
void tolua_remove_value_from_root(lua_State* L, void* ptr);

} // namespace tessera
