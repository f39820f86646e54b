#pragma once

// The conversions every script binding shares. Readers (luaval_to_*) take the
// value at a stack position (absolute or relative to the top) and write the
// engine value into the caller's output; they return false, writing nothing,
// for a null state or output, a position outside the stack or a value of the
// wrong kind, and never raise a Lua error or log. Writers (*_to_luaval) push
// exactly one value (nothing for a null state). Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/FontDefinition.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "core/math/AffineTransform.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "scene/TTFConfig.h"

struct lua_State;

namespace studio {
namespace timeline {
struct AnimationInfo;
} // namespace timeline
} // namespace studio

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

// The Lua type g_luaType records for a run-time type name, or defaultType.
const char* luaTypeNameForRtti(const char* rttiName, const char* defaultType);

// The Lua type registered for the object's dynamic type (its static type for a
// class without virtual functions), or defaultType; null for a null object.
template <class T> const char* getLuaTypeName(T* ret, const char* defaultType)
{
    if (!ret)
        return nullptr;
    return luaTypeNameForRtti(typeid(*ret).name(), defaultType);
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
// x, y, z and w, as a quaternion is read.
bool luaval_to_vec4(lua_State* L, int lo, Vec4* outValue, const char* funcName = "");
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
// The configuration keeps its own copy of customGlyphs.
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
// The same into a map kept in key order (skins changed bone by bone in name order).
bool luaval_to_std_map_string_string(lua_State* L, int lo, std::map<std::string, std::string>* ret,
                                     const char* funcName = "");
// A timeline clip {name = text, startIndex = n, endIndex = n}, fields read through metamethods: a
// name that is no string or number reads "", an index that is no number 0. False only for a value
// that is not a table.
bool luaval_to_animationInfo(lua_State* L, int lo, studio::timeline::AnimationInfo* ret, const char* funcName = "");
void animationInfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& info);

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

// Values. A table whose entry 1 (read through __index) is not nil is a vector,
// any other table a map; strings, booleans and numbers (as doubles) are read as
// such, other values give no Value and are skipped inside containers. Tables
// are read at most kMaxValueDepth deep, and a table that contains itself (at
// any depth) is refused: the read returns false and writes nothing.
constexpr int kMaxValueDepth = 64;
// True, output replaced, for a value that gives a Value; true, output
// untouched, for one that gives none.
bool luaval_to_ccvalue(lua_State* L, int lo, Value* ret, const char* funcName = "");
// Entries 1 .. #t appended, those giving no Value skipped.
bool luaval_to_ccvaluevector(lua_State* L, int lo, ValueVector* ret, const char* funcName = "");
// Pairs with string or number keys (as their text) stored, replacing.
bool luaval_to_ccvaluemap(lua_State* L, int lo, ValueMap* ret, const char* funcName = "");
// As the map, each key text read by atoi.
bool luaval_to_ccvaluemapintkey(lua_State* L, int lo, ValueMapIntKey* ret, const char* funcName = "");
// The arguments at positions 2 .. argc + 1 (1 is the receiver), appended.
bool luavals_variadic_to_ccvaluevector(lua_State* L, int argc, ValueVector* ret);

// Pushes one value: none as nil, byte and unsigned as numbers (containers skip
// Values of those three types). Nesting past kMaxValueDepth pushes nil there.
void ccvalue_to_luaval(lua_State* L, const Value& inValue);
void ccvaluevector_to_luaval(lua_State* L, const ValueVector& inValue);
void ccvaluemap_to_luaval(lua_State* L, const ValueMap& inValue);
// Keys become their decimal text.
void ccvaluemapintkey_to_luaval(lua_State* L, const ValueMapIntKey& inValue);

// Engine objects.

// True for a missing argument when def is set, for nil, and for a userdata (or
// a table standing for one) of type or a class derived from it.
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def);

// The non-template halves of the object conversions below.
void luaval_push_ref_object(lua_State* L, Ref* object, const char* type);
void luaval_push_plain_object(lua_State* L, void* object, const char* type);
bool luaval_read_object(lua_State* L, int lo, const char* type, void** ret, const char* funcName);
Ref* luaval_ref_object_at(lua_State* L, int index);

// Pushes the object under its most-derived registered type (an engine object
// keeps one userdata for its life, see tolua_fix.h); nil for a null pointer. An
// object of a class not derived from Ref gets a plain userdata that Lua does not
// own.
template <class T> void object_to_luaval(lua_State* L, const char* type, T* ret)
{
    if (!L)
        return;
    if (!ret)
    {
        luaval_push_plain_object(L, nullptr, type);
        return;
    }
    if constexpr (std::is_base_of<Ref, T>::value)
        luaval_push_ref_object(L, static_cast<Ref*>(const_cast<std::remove_cv_t<T>*>(ret)), type);
    else
        luaval_push_plain_object(L, const_cast<std::remove_cv_t<T>*>(ret), getLuaTypeName(ret, type));
}

// Reads an object of type (or derived) or nil (a null object, with the warning
// "Warning: %s argument %d is invalid native object(nullptr)"); false for a
// missing argument or a value of another type.
template <class T> bool luaval_to_object(lua_State* L, int lo, const char* type, T** ret, const char* funcName = "")
{
    void* object = nullptr;
    if (!ret || !luaval_read_object(L, lo, type, &object, funcName))
        return false;
    *ret = static_cast<T*>(object);
    return true;
}

// An array of the elements whose class has a registered Lua type, from 1.
template <class T> void ccvector_to_luaval(lua_State* L, const Vector<T>& inValue);
// The same for a plain array of object pointers (a material's techniques).
template <class T> void ccvector_to_luaval(lua_State* L, const std::vector<T*>& inValue);
// A table keyed by the map's keys, elements as in ccvector_to_luaval.
template <class T> void ccmap_string_key_to_luaval(lua_State* L, const Map<std::string, T>& v);
// Appends (retaining) entries 1 .. #t that are live engine objects of the
// element class; anything else is skipped.
template <class T> bool luaval_to_ccvector(lua_State* L, int lo, Vector<T>* ret, const char* funcName = "");

namespace conversions_detail {
// Numbers as the readers narrow them: truncated toward zero and saturated (NaN
// reads as 0); toInt32 keeps the bit pattern of a value that truncates to 2^31.
int64_t toInt64(double d);
int32_t saturateInt32(double d);
int32_t toInt32(double d);
uint32_t toUint32(double d);
void pushTable(lua_State* L, int arraySize, int hashSize);
// The absolute position of the table at lo and its length; 0 when no table.
int tableAt(lua_State* L, int lo, int* length);
void setIndex(lua_State* L, int index);
void setKey(lua_State* L, const std::string& key);
void popValue(lua_State* L);
void pushEntry(lua_State* L, int lo, int index);
// Pushes a registered object; false (nothing pushed) for a null one or one whose
// class has no Lua type.
bool pushRegisteredObject(lua_State* L, Ref* object);
} // namespace conversions_detail

template <class T> void ccvector_to_luaval(lua_State* L, const Vector<T>& inValue)
{
    if (!L)
        return;
    conversions_detail::pushTable(L, static_cast<int>(inValue.size()), 0);
    int index = 1;
    for (T object : inValue)
    {
        if (conversions_detail::pushRegisteredObject(L, object))
            conversions_detail::setIndex(L, index++);
    }
}

template <class T> void ccvector_to_luaval(lua_State* L, const std::vector<T*>& inValue)
{
    if (!L)
        return;
    conversions_detail::pushTable(L, static_cast<int>(inValue.size()), 0);
    int index = 1;
    for (T* object : inValue)
    {
        if (conversions_detail::pushRegisteredObject(L, object))
            conversions_detail::setIndex(L, index++);
    }
}

template <class T> void ccmap_string_key_to_luaval(lua_State* L, const Map<std::string, T>& v)
{
    if (!L)
        return;
    conversions_detail::pushTable(L, 0, static_cast<int>(v.size()));
    for (const auto& entry : v)
    {
        if (conversions_detail::pushRegisteredObject(L, entry.second))
            conversions_detail::setKey(L, entry.first);
    }
}

template <class T> bool luaval_to_ccvector(lua_State* L, int lo, Vector<T>* ret, const char*)
{
    int length = 0;
    const int t = L && ret ? conversions_detail::tableAt(L, lo, &length) : 0;
    if (!t)
        return false;
    using Element = std::remove_pointer_t<T>;
    for (int i = 1; i <= length; ++i)
    {
        conversions_detail::pushEntry(L, t, i);
        if (Element* element = dynamic_cast<Element*>(luaval_ref_object_at(L, -1)))
            ret->pushBack(element);
        conversions_detail::popValue(L);
    }
    return true;
}

} // namespace tessera
