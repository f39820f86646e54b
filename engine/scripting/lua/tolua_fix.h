#pragma once

// Object identity and function references across the script boundary: three
// tables in the registry of each Lua state. Main thread only.

struct lua_State;
struct tolua_Error;

namespace tessera {

#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"

// Creates the three registry tables, empty (also the root table of object
// userdata and the trampoline of protected engine-side calls).
void toluafix_open(lua_State* L);

// Pushes the engine object (a Ref) under its most-derived registered Lua type,
// recording id -> object and id -> type on its first push into this state, and
// keeps its one userdata in the root table until the object is detached.
// Always pushes one value. 0 on success; -1 (nil pushed) for a null object or
// id address, or when no class of that type is registered in this state.
int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type);

// Detaches the object recorded under refid from its userdata (the object is
// going away): 0 done, -1 id 0 or a broken record, -2 not pushed into this state,
// -3 already collected by Lua.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);

// Keeps the function at stack index lo under a reference id: a new id when def
// is 0 (ids count up from 1 for the process and are never reused), else def.
// 0 when the value is not a function.
int toluafix_ref_function(lua_State* L, int lo, int def);

// Pushes exactly one value: the function kept under refid, or nil.
void toluafix_get_function_by_refid(lua_State* L, int refid);

void toluafix_remove_function_by_refid(lua_State* L, int refid);

// 1 when the stack holds a function at lo; else 0 with err filled for
// tolua_error (index lo, type "[not function]"). name and def are unused.
int toluafix_isfunction(lua_State* L, int lo, const char* name, int def, tolua_Error* err);

} // namespace tessera
