#pragma once

// The conversions every script binding shares. Readers (luaval_to_*) take the
// value at a stack position (absolute or relative to the top) and write the
// engine value into the caller's output; they return false, writing nothing,
// for a null state or output, a position outside the stack or a value of the
// wrong kind, and never raise a Lua error or log. Writers (*_to_luaval) push
// exactly one value (nothing for a null state). Main thread only.

#include <string>
#include <sys/types.h>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/FontDefinition.h"
#include "core/math/AffineTransform.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "scene/TTFConfig.h"

struct lua_State;

namespace tessera {

struct Uniform;
struct VertexAttrib;

// Run-time type name of an engine class ("N7tessera4NodeE") -> full Lua type
// name ("cc.Node"); emptied for every new Lua state, filled by the class
// registrations.
extern std::unordered_map<std::string, std::string> g_luaType;
// Bare class name ("Node") -> full Lua type name; filled by the registrations,
// never emptied.
extern std::unordered_map<std::string, std::string> g_typeCast;

// The Lua type registered for the object's dynamic type, or defaultType.
template <class T> const char* getLuaTypeName(T* ret, const char* defaultType)
{
    if (!ret)
        return nullptr;
    auto iter = g_luaType.find(typeid(*ret).name());
    return iter != g_luaType.end() ? iter->second.c_str() : defaultType;
}

// Numbers: a number or a numeric string; truncated toward zero and saturated to
// the target type.
bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName = "");
bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName = "");
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName = "");
bool luaval_to_uint16(lua_State* L, int lo, unsigned short* outValue, const char* funcName = "");
bool luaval_to_long(lua_State* L, int lo, long* outValue, const char* funcName = "");
bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName = "");
// A boolean or nil (false).
bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName = "");
// A string (every byte), a number (its Lua text) or nil (empty).
bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName = "");

// Records from tables of named fields; a nil field reads as its default.
bool luaval_to_vec2(lua_State* L, int lo, Vec2* outValue, const char* funcName = "");
bool luaval_to_vec3(lua_State* L, int lo, Vec3* outValue, const char* funcName = "");
bool luaval_to_quaternion(lua_State* L, int lo, Quaternion* outValue, const char* funcName = "");
bool luaval_to_size(lua_State* L, int lo, Size* outValue, const char* funcName = "");
bool luaval_to_rect(lua_State* L, int lo, Rect* outValue, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int lo, Color3B* outValue, const char* funcName = "");
bool luaval_to_color4b(lua_State* L, int lo, Color4B* outValue, const char* funcName = "");
bool luaval_to_color4f(lua_State* L, int lo, Color4F* outValue, const char* funcName = "");
bool luaval_to_blendfunc(lua_State* L, int lo, BlendFunc* outValue, const char* funcName = "");
// Every field is required; a missing one ends the read with false (earlier
// fields already written).
bool luaval_to_affinetransform(lua_State* L, int lo, AffineTransform* outValue, const char* funcName = "");
// A table of exactly 16 entries, column-major; a non-numeric entry reads as 0.
bool luaval_to_mat4(lua_State* L, int lo, Mat4* outValue, const char* funcName = "");
bool luaval_to_fontdefinition(lua_State* L, int lo, FontDefinition* outValue, const char* funcName = "");
// customGlyphs points into a store of the conversions that lives for the
// process, so the configuration never outlives its text.
bool luaval_to_ttfconfig(lua_State* L, int lo, TTFConfig* outValue, const char* funcName = "");

// A table of {x, y} tables: *points becomes a new[]'d array (delete[] it) of
// *numPoints elements. Outputs untouched on failure and for an empty table.
bool luaval_to_array_of_vec2(lua_State* L, int lo, Vec2** points, int* numPoints, const char* funcName = "");
// Entries 1 .. #t of the right kind are appended, others skipped.
bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret, const char* funcName = "");
bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char* funcName = "");
bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* ret, const char* funcName = "");
// Pairs whose key and value are strings or numbers, as text.
bool luaval_to_std_map_string_string(lua_State* L, int lo, std::unordered_map<std::string, std::string>* ret,
                                     const char* funcName = "");

void vec2_to_luaval(lua_State* L, const Vec2& vec2);
void vec3_to_luaval(lua_State* L, const Vec3& vec3);
void quaternion_to_luaval(lua_State* L, const Quaternion& inValue);
void size_to_luaval(lua_State* L, const Size& sz);
void rect_to_luaval(lua_State* L, const Rect& rt);
void color3b_to_luaval(lua_State* L, const Color3B& cc);
void color4b_to_luaval(lua_State* L, const Color4B& cc);
void color4f_to_luaval(lua_State* L, const Color4F& cc);
void blendfunc_to_luaval(lua_State* L, const BlendFunc& func);
void affinetransform_to_luaval(lua_State* L, const AffineTransform& inValue);
void mat4_to_luaval(lua_State* L, const Mat4& mat);
void uniform_to_luaval(lua_State* L, const Uniform& uniform);
void vertexattrib_to_luaval(lua_State* L, const VertexAttrib& verAttrib);
void fontdefinition_to_luaval(lua_State* L, const FontDefinition& inValue);
void ttfconfig_to_luaval(lua_State* L, const TTFConfig& config);
void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue);
void ccvector_float_to_luaval(lua_State* L, const std::vector<float>& inValue);

} // namespace tessera
