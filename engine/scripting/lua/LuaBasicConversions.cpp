/*
 * Converts values between the Lua stack and engine types: numbers with truncating, clamping
 * integer rules; field-keyed records such as vectors, sizes, rects and colours; string lists and
 * maps; nested Value trees; and engine objects through tolua++. Each reader resolves its index lo
 * once through absIndex and returns false when no usable value or table sits there. Each pusher
 * leaves its result as one new value on top of the stack. ValueReader walks nested tables with a
 * stack of open tables, refusing cycles and depths past kMaxValueDepth, and pushValue applies the
 * same cap on the way back. Engine objects are pushed under the Lua type names that g_luaType maps
 * from RTTI names.
 */
#include "scripting/lua/LuaBasicConversions.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <lua.hpp>
#include <tolua++.h>

#include "core/Log.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "renderer/GLProgram.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

// Maps an RTTI type name to a Lua class name; it is filled elsewhere and read by
// luaTypeNameForRtti, and so by pushRegisteredObject.
std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

// Returns the mapped Lua name, or defaultType when rttiName has no entry. The returned pointer
// points into the map's own string, so it stays valid only while that entry is neither erased nor
// reassigned.
const char* luaTypeNameForRtti(const char* rttiName, const char* defaultType)
{
    // Every object push asks: one reused key spares an allocation per push
    // for names past the short-string size.
    static std::string key;
    key.assign(rttiName);
    const auto iter = g_luaType.find(key);
    return iter != g_luaType.end() ? iter->second.c_str() : defaultType;
}

namespace conversions_detail {

// Truncated toward zero and saturated; NaN reads as 0.
int64_t toInt64(double d)
{
    // NaN compares false with every bound, so without this test it would reach the cast, whose
    // result is undefined for NaN.
    if (std::isnan(d))
        return 0;
    // The literal rounds to 2^63 as a double, which is the first value the cast cannot represent.
    // For example, 1e19 gives INT64_MAX.
    if (d >= 9223372036854775807.0)
        return INT64_MAX;
    // -2^63 is itself representable and also lands here. Anything lower, such as -1e19, would be
    // undefined in the cast.
    if (d <= -9223372036854775808.0)
        return INT64_MIN;
    // In range, the cast truncates toward zero: -2.7 gives -2 and 2.7 gives 2.
    return static_cast<int64_t>(d);
}

// Truncates through toInt64, then clamps to the 32-bit range: 3e9 gives INT32_MAX, -3e9 gives
// INT32_MIN, and 5.9 gives 5.
int32_t saturateInt32(double d)
{
    const int64_t v = toInt64(d);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// As saturateInt32, but a value that truncates to 2^31 keeps its bit pattern.
int32_t toInt32(double d)
{
    // Only values that truncate to exactly 2^31, such as 2147483648.5, map to INT32_MIN, the
    // signed reading of bit pattern 0x80000000. 2^31 + 1 and beyond still saturate to INT32_MAX.
    if (toInt64(d) == 2147483648LL)
        return INT32_MIN;
    return saturateInt32(d);
}

uint32_t toUint32(double d)
{
    // Negative values clamp to 0 rather than wrapping: -1 gives 0, and 5e9 gives UINT32_MAX.
    const int64_t v = toInt64(d);
    return v < 0 ? 0u : v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

} // namespace conversions_detail

using conversions_detail::saturateInt32;
using conversions_detail::toInt32;
using conversions_detail::toInt64;
using conversions_detail::toUint32;

namespace {

// The absolute position of lo, or 0 when it names no value on the stack (above
// the top, below the bottom or a pseudo-index): readers never look past it.
int absIndex(lua_State* L, int lo)
{
    // Example with top 3: lo 2 gives 2, lo -1 gives 3, lo -3 gives 1, and lo -4, lo 4 and lo 0 all
    // give 0.
    const int top = lua_gettop(L);
    if (lo > 0)
        return lo <= top ? lo : 0;
    // Pseudo-indices such as the registry and upvalues sit at or below LUA_REGISTRYINDEX, so only
    // true relative indices are converted.
    if (lo < 0 && lo > LUA_REGISTRYINDEX)
        return -lo <= top ? top + lo + 1 : 0;
    return 0;
}

bool isTable(lua_State* L, int index)
{
    // tolua++ fills err on failure, and it is discarded. A def of 0 means a missing slot is not
    // taken as a table.
    tolua_Error err;
    return tolua_istable(L, index, 0, &err) != 0;
}

// Pushes t[key] (through __index) for the table at absolute index t.
void getField(lua_State* L, int t, const char* key)
{
    lua_pushstring(L, key);
    // lua_gettable pops the key and honours __index. The table must be given as an absolute index,
    // because the pushed key has shifted any relative one.
    lua_gettable(L, t);
}

double fieldNumber(lua_State* L, int t, const char* key, double def)
{
    getField(L, t, key);
    // Only nil falls back to def. A field that is present but not numeric reads as lua_tonumber
    // gives it: 0 for a table or a non-numeric string.
    const double v = lua_isnil(L, -1) ? def : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

// Reads the fields in order into out; defaults apply to nil fields.
template <size_t N>
bool readNumbers(lua_State* L, int lo, const char* const (&keys)[N], const double (&defaults)[N], double (&out)[N])
{
    if (!L)
        return false;
    // Nothing is written to out unless the slot holds a table, so a refused read leaves out as it
    // was.
    const int t = absIndex(L, lo);
    if (!t || !isTable(L, t))
        return false;
    for (size_t i = 0; i < N; ++i)
        out[i] = fieldNumber(L, t, keys[i], defaults[i]);
    return true;
}

// The text of a string or number value at index without converting the slot in
// place (it may be a traversal key or the caller's argument).
std::string textOf(lua_State* L, int index)
{
    size_t len = 0;
    // A real string is read straight from its slot. lua_tolstring on a number would turn the slot
    // itself into a string, which breaks lua_next when that slot is a traversal key.
    if (lua_type(L, index) == LUA_TSTRING)
    {
        const char* s = lua_tolstring(L, index, &len);
        return std::string(s, len);
    }
    // The copy on top absorbs the conversion. A value that is neither a string nor a number yields
    // a null pointer, and so an empty string.
    lua_pushvalue(L, index);
    const char* s = lua_tolstring(L, -1, &len);
    std::string text = s ? std::string(s, len) : std::string();
    lua_pop(L, 1);
    return text;
}

void setNumber(lua_State* L, const char* key, double value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    // The key and value sit at -2 and -1, so the table being filled must lie directly under them.
    // rawset bypasses any __newindex.
    lua_rawset(L, -3);
}

void setString(lua_State* L, const char* key, const std::string& value)
{
    lua_pushstring(L, key);
    lua_pushlstring(L, value.data(), value.size());
    lua_rawset(L, -3);
}

void setBoolean(lua_State* L, const char* key, bool value)
{
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

template <size_t N> void pushRecord(lua_State* L, const char* const (&keys)[N], const double (&values)[N])
{
    if (!L)
        return;
    // Leaves the new table on top with one numeric field per key; for example, vec2 (3, 4) becomes
    // {x = 3, y = 4}.
    lua_createtable(L, 0, 0);
    for (size_t i = 0; i < N; ++i)
        setNumber(L, keys[i], values[i]);
}

// Reads the record at lo and hands its fields, in key order, to assign(*out, fields).
template <typename T, size_t N, typename Assign>
bool readRecord(lua_State* L, int lo, T* out, const char* const (&keys)[N], const double (&defaults)[N],
                Assign&& assign)
{
    double v[N];
    // A null out fails before the stack is touched. The assign step runs only after every field
    // has been read.
    if (!out || !readNumbers(L, lo, keys, defaults, v))
        return false;
    assign(*out, v);
    return true;
}

// The absolute index of lo when there is somewhere to write and check accepts the value, else 0.
int checkedIndex(lua_State* L, int lo, const void* out, int (*check)(lua_State*, int, int, tolua_Error*))
{
    if (!L || !out)
        return 0;
    const int index = absIndex(L, lo);
    tolua_Error err;
    // The check runs with def 0, so an absent value is refused rather than taken as a default.
    return index && check(L, index, 0, &err) ? index : 0;
}

// The absolute index of the table at lo, or 0.
int tableIndex(lua_State* L, int lo)
{
    if (!L)
        return 0;
    const int t = absIndex(L, lo);
    // Uses the plain Lua type test on the resolved slot.
    return t && lua_istable(L, t) ? t : 0;
}

// *out = convert(the number at lo).
template <typename T, typename Convert> bool readNumberAs(lua_State* L, int lo, T* out, Convert&& convert)
{
    double d = 0;
    // A refusal, from a null out or a value the number check rejects, leaves *out untouched. The
    // convert function decides the clamping, for example toInt32 or toUint32.
    if (!out || !luaval_to_number(L, lo, &d, nullptr))
        return false;
    *out = static_cast<T>(convert(d));
    return true;
}

// Narrowing to float rounds to nearest, so integers past 2^24 may change: 16777217 becomes
// 16777216.
float toFloat(double d) { return static_cast<float>(d); }

} // namespace

bool luaval_to_number(lua_State* L, int lo, double* outValue, const char*)
{
    const int index = checkedIndex(L, lo, outValue, tolua_isnumber);
    if (index)
        *outValue = lua_tonumber(L, index);
    return index != 0;
}

bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char*)
{
    return readNumberAs(L, lo, outValue, toInt32);
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char*)
{
    return readNumberAs(L, lo, outValue, toUint32);
}

bool luaval_to_uint16(lua_State* L, int lo, unsigned short* outValue, const char*)
{
    // Saturates to 32 bits first, then keeps the low 16 bits: 70000 gives 4464, -1 gives 65535,
    // and 1e12 saturates to INT32_MAX, which gives 65535.
    return readNumberAs(L, lo, outValue, [](double d) { return static_cast<uint32_t>(saturateInt32(d)) & 0xFFFFu; });
}

bool luaval_to_long(lua_State* L, int lo, long* outValue, const char*)
{
    return readNumberAs(L, lo, outValue, toInt64);
}

bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char*)
{
    return readNumberAs(L, lo, outValue, toInt64);
}

bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char*)
{
    const int index = checkedIndex(L, lo, outValue, tolua_isboolean);
    if (index)
        *outValue = lua_toboolean(L, index) != 0;
    return index != 0;
}

bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char*)
{
    const int index = checkedIndex(L, lo, outValue, tolua_isstring);
    // A nil that passes tolua_isstring gives the empty string. A number gives its Lua text, so 1.5
    // gives "1.5", and the caller's argument slot is not converted.
    if (index)
        *outValue = lua_isnil(L, index) ? std::string() : textOf(L, index);
    return index != 0;
}

bool luaval_to_vec2(lua_State* L, int lo, Vec2* outValue, const char*)
{
    static const char* const keys[] = {"x", "y"};
    // Missing fields default to 0, so {x = 2} gives (2, 0). A non-table fails and leaves *outValue
    // as it was.
    return readRecord(L, lo, outValue, keys, {0, 0},
                      [](Vec2& o, const double* v) { o.set(toFloat(v[0]), toFloat(v[1])); });
}

bool luaval_to_vec3(lua_State* L, int lo, Vec3* outValue, const char*)
{
    static const char* const keys[] = {"x", "y", "z"};
    return readRecord(L, lo, outValue, keys, {0, 0, 0},
                      [](Vec3& o, const double* v) { o.set(toFloat(v[0]), toFloat(v[1]), toFloat(v[2])); });
}

namespace {

const char* const kXYZW[] = {"x", "y", "z", "w"};

// Shared by Quaternion and Vec4, whose set takes four floats in x, y, z, w order.
template <typename T> void setXYZW(T& o, const double* v)
{
    o.set(toFloat(v[0]), toFloat(v[1]), toFloat(v[2]), toFloat(v[3]));
}

// A colour byte keeps the low 8 bits of the 32-bit truncation: 256 gives 0, -1 gives 255.
uint8_t colorByte(double d) { return static_cast<uint8_t>(static_cast<uint32_t>(toInt32(d)) & 0xFFu); }

const char* const kRGBA[] = {"r", "g", "b", "a"};

} // namespace

bool luaval_to_quaternion(lua_State* L, int lo, Quaternion* outValue, const char*)
{
    return readRecord(L, lo, outValue, kXYZW, {0, 0, 0, 0}, setXYZW<Quaternion>);
}

bool luaval_to_vec4(lua_State* L, int lo, Vec4* outValue, const char*)
{
    return readRecord(L, lo, outValue, kXYZW, {0, 0, 0, 0}, setXYZW<Vec4>);
}

bool luaval_to_size(lua_State* L, int lo, Size* outValue, const char*)
{
    static const char* const keys[] = {"width", "height"};
    return readRecord(L, lo, outValue, keys, {0, 0},
                      [](Size& o, const double* v) { o.setSize(toFloat(v[0]), toFloat(v[1])); });
}

bool luaval_to_rect(lua_State* L, int lo, Rect* outValue, const char*)
{
    static const char* const keys[] = {"x", "y", "width", "height"};
    return readRecord(L, lo, outValue, keys, {0, 0, 0, 0}, [](Rect& o, const double* v) {
        o.setRect(toFloat(v[0]), toFloat(v[1]), toFloat(v[2]), toFloat(v[3]));
    });
}

bool luaval_to_color3b(lua_State* L, int lo, Color3B* outValue, const char*)
{
    static const char* const keys[] = {"r", "g", "b"};
    return readRecord(L, lo, outValue, keys, {0, 0, 0}, [](Color3B& o, const double* v) {
        // Each channel goes through colorByte, so {r = 300} stores 44 (300 & 0xFF) rather than
        // clamping to 255.
        o = Color3B(colorByte(v[0]), colorByte(v[1]), colorByte(v[2]));
    });
}

bool luaval_to_color4b(lua_State* L, int lo, Color4B* outValue, const char*)
{
    // Alpha defaults to 255, so {r = 255} reads as opaque red; the other channels default to 0.
    return readRecord(L, lo, outValue, kRGBA, {0, 0, 0, 255}, [](Color4B& o, const double* v) {
        o = Color4B(colorByte(v[0]), colorByte(v[1]), colorByte(v[2]), colorByte(v[3]));
    });
}

bool luaval_to_color4f(lua_State* L, int lo, Color4F* outValue, const char*)
{
    // Float channels are not clamped: {r = 2} keeps 2.0.
    return readRecord(L, lo, outValue, kRGBA, {0, 0, 0, 0}, [](Color4F& o, const double* v) {
        o = Color4F(toFloat(v[0]), toFloat(v[1]), toFloat(v[2]), toFloat(v[3]));
    });
}

bool luaval_to_blendfunc(lua_State* L, int lo, BlendFunc* outValue, const char*)
{
    static const char* const keys[] = {"src", "dst"};
    return readRecord(L, lo, outValue, keys, {0, 0}, [](BlendFunc& o, const double* v) {
        // Negative factors become 0, and values past UINT32_MAX clamp there.
        o.src = toUint32(v[0]);
        o.dst = toUint32(v[1]);
    });
}

bool luaval_to_affinetransform(lua_State* L, int lo, AffineTransform* outValue, const char*)
{
    if (!L || !outValue)
        return false;
    const int t = absIndex(L, lo);
    if (!t || !isTable(L, t))
        return false;
    // Pointers into *outValue let one loop fill the six floats in key order.
    float* fields[] = {&outValue->a, &outValue->b, &outValue->c, &outValue->d, &outValue->tx, &outValue->ty};
    static const char* const keys[] = {"a", "b", "c", "d", "tx", "ty"};
    for (size_t i = 0; i < 6; ++i)
    {
        getField(L, t, keys[i]);
        // Every field is required here, unlike the defaulted records. A nil field fails the read,
        // but the fields before it have already been written.
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            return false;
        }
        *fields[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_mat4(lua_State* L, int lo, Mat4* outValue, const char*)
{
    if (!L || !outValue)
        return false;
    const int t = absIndex(L, lo);
    // Only a sequence of exactly 16 entries is accepted. Entry i is copied into m[i - 1], in
    // storage order.
    if (!t || !isTable(L, t) || lua_objlen(L, t) != 16)
        return false;
    for (int i = 1; i <= 16; ++i)
    {
        lua_pushinteger(L, i);
        lua_gettable(L, t);
        // A non-number entry becomes 0 rather than failing the read.
        outValue->m[i - 1] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_fontdefinition(lua_State* L, int lo, FontDefinition* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = absIndex(L, lo);
    if (!t || !isTable(L, t))
        return false;

    // Only these three are reset before reading, so absent keys give no shadow, no stroke and a
    // white fill. _dimensions and the remaining shadow and stroke fields keep whatever *outValue
    // held.
    outValue->_shadow._shadowEnabled = false;
    outValue->_stroke._strokeEnabled = false;
    outValue->_fontFillColor = Color3B::WHITE;

    getField(L, t, "fontName");
    // Defaults to "Arial". lua_isstring also accepts a number, which becomes its text.
    outValue->_fontName = lua_isstring(L, -1) ? textOf(L, -1) : std::string("Arial");
    lua_pop(L, 1);

    getField(L, t, "fontSize");
    // Absent gives 32. A non-numeric value gives 0 through lua_tonumber, and 20.9 gives 20.
    outValue->_fontSize = lua_isnil(L, -1) ? 32 : toInt32(lua_tonumber(L, -1));
    lua_pop(L, 1);

    getField(L, t, "fontAlignmentH");
    // The integer is cast to the enum as it stands; absent gives 0.
    outValue->_alignment = static_cast<TextHAlignment>(lua_isnil(L, -1) ? 0 : toInt32(lua_tonumber(L, -1)));
    lua_pop(L, 1);

    getField(L, t, "fontAlignmentV");
    outValue->_vertAlignment = static_cast<TextVAlignment>(lua_isnil(L, -1) ? 0 : toInt32(lua_tonumber(L, -1)));
    lua_pop(L, 1);

    getField(L, t, "fontFillColor");
    // A fill colour that is not a table leaves white in place, since luaval_to_color3b fails
    // without writing.
    if (!lua_isnil(L, -1))
        luaval_to_color3b(L, -1, &outValue->_fontFillColor, funcName);
    lua_pop(L, 1);

    getField(L, t, "fontDimensions");
    if (!lua_isnil(L, -1))
        luaval_to_size(L, -1, &outValue->_dimensions, funcName);
    lua_pop(L, 1);

    getField(L, t, "shadowEnabled");
    // The nested reads run whenever shadowEnabled is present, even when it is false. Each one
    // pushes and pops its own field, so the flag stays at -1 until the pop after this block.
    if (!lua_isnil(L, -1))
    {
        luaval_to_boolean(L, -1, &outValue->_shadow._shadowEnabled, funcName);
        // Enabling first sets offset (5, 5), blur 1 and opacity 1, which the optional fields below
        // then override. A false flag keeps the old values, apart from any overrides given.
        if (outValue->_shadow._shadowEnabled)
        {
            outValue->_shadow._shadowOffset = Size(5, 5);
            outValue->_shadow._shadowBlur = 1;
            outValue->_shadow._shadowOpacity = 1;
        }
        getField(L, t, "shadowOffset");
        if (!lua_isnil(L, -1))
            luaval_to_size(L, -1, &outValue->_shadow._shadowOffset, funcName);
        lua_pop(L, 1);
        getField(L, t, "shadowBlur");
        if (!lua_isnil(L, -1))
            outValue->_shadow._shadowBlur = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        getField(L, t, "shadowOpacity");
        if (!lua_isnil(L, -1))
            outValue->_shadow._shadowOpacity = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    // Pops the shadowEnabled value fetched above, on both paths.
    lua_pop(L, 1);

    getField(L, t, "strokeEnabled");
    if (!lua_isnil(L, -1))
    {
        luaval_to_boolean(L, -1, &outValue->_stroke._strokeEnabled, funcName);
        // Unlike the shadow fields, colour and size are read only when the flag is true; otherwise
        // they keep their prior values.
        if (outValue->_stroke._strokeEnabled)
        {
            outValue->_stroke._strokeColor = Color3B::BLUE;
            outValue->_stroke._strokeSize = 1;
            getField(L, t, "strokeColor");
            if (!lua_isnil(L, -1))
                luaval_to_color3b(L, -1, &outValue->_stroke._strokeColor, funcName);
            lua_pop(L, 1);
            getField(L, t, "strokeSize");
            if (!lua_isnil(L, -1))
                outValue->_stroke._strokeSize = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    // Pops strokeEnabled, which returns the stack to its height on entry.
    lua_pop(L, 1);
    return true;
}

bool luaval_to_ttfconfig(lua_State* L, int lo, TTFConfig* outValue, const char*)
{
    if (!L || !outValue)
        return false;
    const int t = absIndex(L, lo);
    if (!t || !isTable(L, t))
        return false;

    getField(L, t, "fontFilePath");
    // A missing or non-string field gives the empty path.
    outValue->fontFilePath = lua_isstring(L, -1) ? textOf(L, -1) : std::string();
    lua_pop(L, 1);

    getField(L, t, "fontSize");
    // Truncated toward zero before becoming a float: 12.7 gives 12.0, and absent gives 0.
    outValue->fontSize = lua_isnumber(L, -1) ? static_cast<float>(toInt64(lua_tonumber(L, -1))) : 0.0f;
    lua_pop(L, 1);

    getField(L, t, "glyphs");
    // A missing or non-numeric field defaults to 1, cast to GlyphCollection.
    outValue->glyphs = static_cast<GlyphCollection>(lua_isnumber(L, -1) ? toInt32(lua_tonumber(L, -1)) : 1);
    lua_pop(L, 1);

    getField(L, t, "customGlyphs");
    // The configuration copies the text (the Lua string may be collected).
    outValue->customGlyphs = lua_isstring(L, -1) ? textOf(L, -1).c_str() : "";
    lua_pop(L, 1);

    getField(L, t, "distanceFieldEnabled");
    // Only a real boolean true enables it; 1 or "yes" give false.
    outValue->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);

    getField(L, t, "outlineSize");
    outValue->outlineSize = lua_isnumber(L, -1) ? toInt32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return true;
}

bool luaval_to_array_of_vec2(lua_State* L, int lo, Vec2** points, int* numPoints, const char* funcName)
{
    if (!L || !points || !numPoints)
        return false;
    const int t = absIndex(L, lo);
    if (!t || !isTable(L, t))
        return false;
    // #t counts from 1 up to a border, so keys past it are ignored.
    const size_t len = lua_objlen(L, t);
    // An empty table succeeds without writing *points or *numPoints, so the caller must preset
    // them.
    if (len == 0)
        return true;
    if (len > static_cast<size_t>(INT32_MAX))
        return false;
    const int n = static_cast<int>(len);
    // On success the caller owns the array and frees it with delete[]. nothrow turns an allocation
    // failure into a false return.
    Vec2* array = new (std::nothrow) Vec2[n];
    if (!array)
        return false;
    for (int i = 0; i < n; ++i)
    {
        lua_pushinteger(L, i + 1);
        lua_gettable(L, t);
        // Each entry must itself be a table. luaval_to_vec2 receives -1 and resolves it to the
        // entry's absolute slot.
        const bool ok = lua_istable(L, -1) && luaval_to_vec2(L, -1, &array[i], funcName);
        lua_pop(L, 1);
        if (!ok)
        {
            // A bad entry frees the array and fails, leaving both outputs untouched.
            delete[] array;
            return false;
        }
    }
    *points = array;
    *numPoints = n;
    return true;
}

namespace {

// Calls fn(index of the entry) for entries 1 .. #t of the table at lo.
template <typename Fn> bool forEachEntry(lua_State* L, int lo, Fn&& fn)
{
    const int t = tableIndex(L, lo);
    if (!t)
        return false;
    // The length is taken once before the loop. fn must leave the stack as it found it, since the
    // pop assumes the entry is still on top.
    const size_t len = lua_objlen(L, t);
    for (size_t i = 1; i <= len; ++i)
    {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_gettable(L, t);
        // fn receives the absolute slot of the entry, which stays valid because nothing is pushed
        // between the fetch and the call.
        fn(lua_gettop(L));
        lua_pop(L, 1);
    }
    return true;
}

} // namespace

bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret, const char*)
{
    // Appends to *ret without clearing it. Entries that are neither strings nor numbers are
    // skipped, so {"a", true, 3} gives "a", "3".
    return ret && forEachEntry(L, lo, [&](int e) {
               if (lua_isstring(L, e))
                   ret->push_back(textOf(L, e));
           });
}

bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char*)
{
    return ret && forEachEntry(L, lo, [&](int e) {
               // Numeric strings pass lua_isnumber too, so {"7", 2.9} gives 7, 2.
               if (lua_isnumber(L, e))
                   ret->push_back(toInt32(lua_tonumber(L, e)));
           });
}

bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* ret, const char*)
{
    return ret && forEachEntry(L, lo, [&](int e) {
               if (lua_isnumber(L, e))
                   ret->push_back(static_cast<float>(lua_tonumber(L, e)));
           });
}

namespace {

template <class StringMap> bool readStringMap(lua_State* L, int lo, StringMap* ret)
{
    // A null ret yields 0, and so false, without touching the stack.
    const int t = ret ? tableIndex(L, lo) : 0;
    if (!t)
        return false;
    lua_pushnil(L);
    // lua_next pops the key and pushes the next pair; the loop pops only the value, so the key
    // stays for the next call. Pairs merge into *ret, overwriting keys it already holds.
    while (lua_next(L, t) != 0)
    {
        // key at -2, value at -1; textOf never converts the key in place.
        if (lua_isstring(L, -2) && lua_isstring(L, -1))
            (*ret)[textOf(L, -2)] = textOf(L, -1);
        lua_pop(L, 1);
    }
    return true;
}

} // namespace

bool luaval_to_std_map_string_string(lua_State* L, int lo, std::unordered_map<std::string, std::string>* ret,
                                     const char*)
{
    return readStringMap(L, lo, ret);
}

bool luaval_to_std_map_string_string(lua_State* L, int lo, std::map<std::string, std::string>* ret, const char*)
{
    return readStringMap(L, lo, ret);
}

bool luaval_to_animationInfo(lua_State* L, int lo, studio::timeline::AnimationInfo* ret, const char*)
{
    // Absolute first: every field is fetched with its key pushed on top.
    const int t = ret ? tableIndex(L, lo) : 0;
    if (!t)
        return false;
    getField(L, t, "name");
    ret->name = lua_isstring(L, -1) ? textOf(L, -1) : std::string();
    lua_pop(L, 1);
    getField(L, t, "startIndex");
    ret->startIndex = lua_isnumber(L, -1) ? toInt32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    getField(L, t, "endIndex");
    ret->endIndex = lua_isnumber(L, -1) ? toInt32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return true;
}

void animationInfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& info)
{
    if (!L)
        return;
    // Reserves three hash slots, one per field written below.
    lua_createtable(L, 0, 3);
    setString(L, "name", info.name);
    setNumber(L, "startIndex", info.startIndex);
    setNumber(L, "endIndex", info.endIndex);
}

void vec2_to_luaval(lua_State* L, const Vec2& vec2)
{
    static const char* const keys[] = {"x", "y"};
    pushRecord(L, keys, {vec2.x, vec2.y});
}

void vec3_to_luaval(lua_State* L, const Vec3& vec3)
{
    static const char* const keys[] = {"x", "y", "z"};
    pushRecord(L, keys, {vec3.x, vec3.y, vec3.z});
}

void quaternion_to_luaval(lua_State* L, const Quaternion& inValue)
{
    pushRecord(L, kXYZW, {inValue.x, inValue.y, inValue.z, inValue.w});
}

void size_to_luaval(lua_State* L, const Size& sz)
{
    static const char* const keys[] = {"width", "height"};
    pushRecord(L, keys, {sz.width, sz.height});
}

void rect_to_luaval(lua_State* L, const Rect& rt)
{
    static const char* const keys[] = {"x", "y", "width", "height"};
    pushRecord(L, keys, {rt.origin.x, rt.origin.y, rt.size.width, rt.size.height});
}

void color3b_to_luaval(lua_State* L, const Color3B& cc)
{
    static const char* const keys[] = {"r", "g", "b"};
    pushRecord(L, keys, {static_cast<double>(cc.r), static_cast<double>(cc.g), static_cast<double>(cc.b)});
}

void color4b_to_luaval(lua_State* L, const Color4B& cc)
{
    pushRecord(
        L, kRGBA,
        {static_cast<double>(cc.r), static_cast<double>(cc.g), static_cast<double>(cc.b), static_cast<double>(cc.a)});
}

void color4f_to_luaval(lua_State* L, const Color4F& cc) { pushRecord(L, kRGBA, {cc.r, cc.g, cc.b, cc.a}); }

void blendfunc_to_luaval(lua_State* L, const BlendFunc& func)
{
    static const char* const keys[] = {"src", "dst"};
    pushRecord(L, keys, {static_cast<double>(func.src), static_cast<double>(func.dst)});
}

void affinetransform_to_luaval(lua_State* L, const AffineTransform& inValue)
{
    static const char* const keys[] = {"a", "b", "c", "d", "tx", "ty"};
    pushRecord(L, keys, {inValue.a, inValue.b, inValue.c, inValue.d, inValue.tx, inValue.ty});
}

namespace {

// A new array table of the values, each pushed by push(value).
template <typename Range, typename Push> void pushArray(lua_State* L, const Range& values, Push&& push)
{
    // Indices start at 1 and follow the range's order with no gaps. The new table is left on top.
    lua_createtable(L, 0, 0);
    int index = 1;
    for (const auto& value : values)
    {
        push(value);
        // push must leave exactly one value, which is stored from -1 into the table at -2.
        lua_rawseti(L, -2, index++);
    }
}

} // namespace

void mat4_to_luaval(lua_State* L, const Mat4& mat)
{
    // Each float of m, in storage order, becomes entries 1 onward.
    if (L)
        pushArray(L, mat.m, [L](float f) { lua_pushnumber(L, f); });
}

namespace {

// A uniform or an attribute: its slot under slotKey, then size, type and name.
template <typename Input> void pushShaderInput(lua_State* L, const char* slotKey, double slot, const Input& input)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    // Only the slot key differs: uniforms use "location" and attributes use "index".
    setNumber(L, slotKey, slot);
    setNumber(L, "size", input.size);
    setNumber(L, "type", input.type);
    setString(L, "name", input.name);
}

} // namespace

void uniform_to_luaval(lua_State* L, const Uniform& uniform)
{
    pushShaderInput(L, "location", uniform.location, uniform);
}

void vertexattrib_to_luaval(lua_State* L, const VertexAttrib& verAttrib)
{
    pushShaderInput(L, "index", verAttrib.index, verAttrib);
}

void fontdefinition_to_luaval(lua_State* L, const FontDefinition& inValue)
{
    if (!L)
        return;
    // Every field is written whether or not shadow or stroke is enabled.
    lua_createtable(L, 0, 0);
    setString(L, "fontName", inValue._fontName);
    setNumber(L, "fontSize", inValue._fontSize);
    setNumber(L, "fontAlignmentH", static_cast<int>(inValue._alignment));
    setNumber(L, "fontAlignmentV", static_cast<int>(inValue._vertAlignment));
    lua_pushstring(L, "fontFillColor");
    // The nested push leaves the colour table on top, so the outer table is again at -3 for
    // rawset.
    color3b_to_luaval(L, inValue._fontFillColor);
    lua_rawset(L, -3);
    lua_pushstring(L, "fontDimensions");
    size_to_luaval(L, inValue._dimensions);
    lua_rawset(L, -3);
    setBoolean(L, "shadowEnabled", inValue._shadow._shadowEnabled);
    lua_pushstring(L, "shadowOffset");
    size_to_luaval(L, inValue._shadow._shadowOffset);
    lua_rawset(L, -3);
    setNumber(L, "shadowBlur", inValue._shadow._shadowBlur);
    setNumber(L, "shadowOpacity", inValue._shadow._shadowOpacity);
    setBoolean(L, "strokeEnabled", inValue._stroke._strokeEnabled);
    lua_pushstring(L, "strokeColor");
    color3b_to_luaval(L, inValue._stroke._strokeColor);
    lua_rawset(L, -3);
    setNumber(L, "strokeSize", inValue._stroke._strokeSize);
}

void ttfconfig_to_luaval(lua_State* L, const TTFConfig& config)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    setString(L, "fontFilePath", config.fontFilePath);
    setNumber(L, "fontSize", config.fontSize);
    setNumber(L, "glyphs", static_cast<int>(config.glyphs));
    // A null customGlyphs is written as the empty string.
    setString(L, "customGlyphs", config.customGlyphs ? config.customGlyphs : "");
    setBoolean(L, "distanceFieldEnabled", config.distanceFieldEnabled);
    setNumber(L, "outlineSize", config.outlineSize);
}

void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue)
{
    if (L)
        pushArray(L, inValue, [L](const std::string& s) { lua_pushstring(L, s.c_str()); });
}

void ccvector_float_to_luaval(lua_State* L, const std::vector<float>& inValue)
{
    if (L)
        pushArray(L, inValue, [L](float f) { lua_pushnumber(L, f); });
}

// ---- Values ----

namespace {

// Reads Values out of nested tables, refusing cycles and depths past the cap.
class ValueReader
{
public:
    // Holds no stack values of its own. _path lists the tables currently open, outermost first.
    explicit ValueReader(lua_State* L) : _L(L) {}

    // *produced tells whether the value gave a Value; false refuses the read.
    bool read(int index, Value* out, bool* produced)
    {
        *produced = false;
        switch (lua_type(_L, index))
        {
        case LUA_TTABLE:
        {
            if (!enter(index))
                return false;
            // A non-nil t[1], fetched through __index, picks the array form. So {1, x = 2} becomes
            // a one-entry ValueVector without x, while an empty table becomes an empty ValueMap.
            lua_pushinteger(_L, 1);
            lua_gettable(_L, index);
            const bool isArray = !lua_isnil(_L, -1);
            lua_pop(_L, 1);
            bool ok;
            if (isArray)
            {
                ValueVector vector;
                ok = readVector(index, &vector);
                if (ok)
                    *out = Value(std::move(vector));
            }
            else
            {
                ValueMap map;
                ok = readMap(index, [&](const std::string& key, Value&& value) { map[key] = std::move(value); });
                if (ok)
                    *out = Value(std::move(map));
            }
            // leave runs on both outcomes, keeping _path matched to enter.
            leave();
            *produced = ok;
            return ok;
        }
        case LUA_TSTRING:
        {
            // The type is already a string here, so reading in place converts nothing, and
            // embedded NULs are kept.
            size_t len = 0;
            const char* text = lua_tolstring(_L, index, &len);
            *out = Value(std::string(text, len));
            *produced = true;
            return true;
        }
        case LUA_TBOOLEAN:
            *out = Value(lua_toboolean(_L, index) != 0);
            *produced = true;
            return true;
        case LUA_TNUMBER:
            *out = Value(static_cast<double>(lua_tonumber(_L, index)));
            *produced = true;
            return true;
        default:
            return true;
        }
    }

    // Entries 1 .. #t of the table at absolute index t, appended.
    bool readVector(int t, ValueVector* out)
    {
        // Relies on t being absolute, since each fetch pushes above it.
        const size_t len = lua_objlen(_L, t);
        for (size_t i = 1; i <= len; ++i)
        {
            lua_pushinteger(_L, static_cast<lua_Integer>(i));
            lua_gettable(_L, t);
            Value value;
            bool produced = false;
            const bool ok = read(lua_gettop(_L), &value, &produced);
            lua_pop(_L, 1);
            // A refused nested read ends the whole read. Entries that produced nothing are dropped
            // and later ones close up, so {1, print, 3} gives [1, 3].
            if (!ok)
                return false;
            if (produced)
                out->push_back(std::move(value));
        }
        return true;
    }

    // store(key text, Value) for each pair with a string or number key.
    template <typename Store> bool readMap(int t, Store&& store)
    {
        lua_pushnil(_L);
        while (lua_next(_L, t) != 0)
        {
            const int keyType = lua_type(_L, -2);
            // Keys of other types, such as booleans or tables, are skipped along with their
            // values.
            if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER)
            {
                Value value;
                bool produced = false;
                if (!read(lua_gettop(_L), &value, &produced))
                {
                    // Pops the value and the key, so the stack is back at its height before the
                    // traversal began.
                    lua_pop(_L, 2);
                    return false;
                }
                // textOf converts a number key on a copy: lua_next goes on from the key.
                if (produced)
                    store(textOf(_L, -2), std::move(value));
            }
            // Only the value is popped; the key stays for lua_next.
            lua_pop(_L, 1);
        }
        return true;
    }

    // Marks the table at index as being read; false for a cycle or too deep.
    bool enter(int index)
    {
        // A table's address is its identity. Only the open path is checked, so one table reached
        // through two sibling branches is read twice, while t.self = t is refused on the second
        // visit.
        const void* table = lua_topointer(_L, index);
        // Four free slots per level cover what one nested read holds at once: the traversal key
        // and value, a fetched entry, and a copy made by textOf.
        if (_path.size() >= static_cast<size_t>(kMaxValueDepth) || !lua_checkstack(_L, 4))
            return false;
        for (const void* open : _path)
        {
            if (open == table)
                return false;
        }
        _path.push_back(table);
        return true;
    }

    void leave() { _path.pop_back(); }

private:
    lua_State* _L;
    std::vector<const void*> _path;
};

} // namespace

bool luaval_to_ccvalue(lua_State* L, int lo, Value* ret, const char*)
{
    if (!L || !ret)
        return false;
    const int index = absIndex(L, lo);
    if (!index)
        return true; // no value there gives no Value
    Value value;
    bool produced = false;
    // A nil or unsupported value returns true with *ret untouched.
    if (!ValueReader(L).read(index, &value, &produced))
        return false;
    if (produced)
        *ret = std::move(value);
    return true;
}

bool luaval_to_ccvaluevector(lua_State* L, int lo, ValueVector* ret, const char*)
{
    const int t = ret ? tableIndex(L, lo) : 0;
    if (!t)
        return false;
    ValueReader reader(L);
    ValueVector read;
    // enter registers the outer table, so a nested reference back to it is refused. A table
    // without array entries gives zero entries, since only 1 .. #t are read.
    if (!reader.enter(t) || !reader.readVector(t, &read))
        return false;
    // Entries are appended only after the whole read succeeded, so a refusal leaves *ret
    // unchanged.
    for (Value& value : read)
        ret->push_back(std::move(value));
    return true;
}

namespace {

// Reads the map at lo completely before storing it under keyOf(key text), so a refused read
// leaves *ret as it was.
template <typename Map, typename KeyOf> bool readValueMap(lua_State* L, int lo, Map* ret, KeyOf&& keyOf)
{
    const int t = ret ? tableIndex(L, lo) : 0;
    if (!t)
        return false;
    ValueReader reader(L);
    std::vector<std::pair<typename Map::key_type, Value>> read;
    if (!reader.enter(t) || !reader.readMap(t, [&](const std::string& key, Value&& value) {
            read.emplace_back(keyOf(key), std::move(value));
        }))
        return false;
    // Keys already in *ret are overwritten; keys absent from the table are kept.
    for (auto& entry : read)
        (*ret)[entry.first] = std::move(entry.second);
    return true;
}

} // namespace

bool luaval_to_ccvaluemap(lua_State* L, int lo, ValueMap* ret, const char*)
{
    return readValueMap(L, lo, ret, [](const std::string& key) { return key; });
}

bool luaval_to_ccvaluemapintkey(lua_State* L, int lo, ValueMapIntKey* ret, const char*)
{
    // strtoll and a clamp: atoi of a long digit string is undefined
    return readValueMap(L, lo, ret, [](const std::string& key) {
        // The leading digits decide: "12" and "12abc" give 12, "abc" gives 0, "1.5" gives 1, and
        // "99999999999" clamps to INT_MAX. Keys with the same number, such as "1" and "1.0",
        // collapse into one entry, and the later one in traversal order wins.
        const long long v = std::strtoll(key.c_str(), nullptr, 10);
        return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    });
}

bool luavals_variadic_to_ccvaluevector(lua_State* L, int argc, ValueVector* ret)
{
    if (!L || !ret || argc <= 0)
        return false;
    const int top = lua_gettop(L);
    ValueVector read;
    // Reads argc slots starting at slot 2, stopping at the stack top: with argc 3 and top 3, only
    // slots 2 and 3 are read.
    for (int i = 2; i <= argc + 1 && i <= top; ++i)
    {
        Value value;
        bool produced = false;
        // Each argument gets a fresh reader, so one table passed twice is not taken as a cycle.
        if (!ValueReader(L).read(i, &value, &produced))
            return false;
        if (produced)
            read.push_back(std::move(value));
    }
    // Values are appended only once every argument has been read, so a refusal leaves *ret
    // unchanged.
    for (Value& value : read)
        ret->push_back(std::move(value));
    return true;
}

namespace {

// NONE, BYTE and UNSIGNED values are left out of vectors and maps, although pushValue can still
// push them as a top-level value.
bool hasLuaForm(const Value& value)
{
    switch (value.getType())
    {
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::UNSIGNED:
        return false;
    default:
        return true;
    }
}

void pushValue(lua_State* L, const Value& value, int depth);

void pushVector(lua_State* L, const ValueVector& vector, int depth)
{
    // The array-part hint is the vector size, or 0 when that does not fit an int. Skipped entries
    // leave no holes, since index advances only on a push.
    lua_createtable(L, static_cast<int>(vector.size() < INT32_MAX ? vector.size() : 0), 0);
    int index = 1;
    for (const Value& value : vector)
    {
        if (!hasLuaForm(value))
            continue;
        pushValue(L, value, depth + 1);
        lua_rawseti(L, -2, index++);
    }
}

template <typename MapType, typename KeyText> void pushMap(lua_State* L, const MapType& map, int depth, KeyText&& text)
{
    // Keys are always pushed as strings, so int-key map entry 7 becomes t["7"], not t[7].
    lua_createtable(L, 0, static_cast<int>(map.size() < INT32_MAX ? map.size() : 0));
    for (const auto& entry : map)
    {
        if (!hasLuaForm(entry.second))
            continue;
        const std::string key = text(entry.first);
        lua_pushlstring(L, key.data(), key.size());
        pushValue(L, entry.second, depth + 1);
        lua_rawset(L, -3);
    }
}

std::string sameKey(const std::string& key) { return key; }
std::string decimalKey(int key) { return std::to_string(key); }

void pushValue(lua_State* L, const Value& value, int depth)
{
    const Value::Type type = value.getType();
    const bool container = type == Value::Type::VECTOR || type == Value::Type::MAP || type == Value::Type::INT_KEY_MAP;
    // A table, a key and a value per level.
    if (container && (depth >= kMaxValueDepth || !lua_checkstack(L, 3)))
    {
        // A container past the cap, or without stack room, pushes nil in its place, so the caller
        // still gets exactly one value.
        lua_pushnil(L);
        return;
    }
    switch (type)
    {
    case Value::Type::NONE:
        lua_pushnil(L);
        break;
    case Value::Type::BYTE:
        lua_pushnumber(L, value.asByte());
        break;
    case Value::Type::INTEGER:
        lua_pushnumber(L, value.asInt());
        break;
    case Value::Type::UNSIGNED:
        lua_pushnumber(L, value.asUnsignedInt());
        break;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        // FLOAT widens through asDouble, so 0.1f arrives as a double slightly above 0.1.
        lua_pushnumber(L, value.asDouble());
        break;
    case Value::Type::BOOLEAN:
        lua_pushboolean(L, value.asBool());
        break;
    case Value::Type::STRING:
        lua_pushstring(L, value.asString().c_str());
        break;
    case Value::Type::VECTOR:
        pushVector(L, value.asValueVector(), depth);
        break;
    case Value::Type::MAP:
        pushMap(L, value.asValueMap(), depth, sameKey);
        break;
    case Value::Type::INT_KEY_MAP:
        pushMap(L, value.asIntKeyMap(), depth, decimalKey);
        break;
    }
}

} // namespace

void ccvalue_to_luaval(lua_State* L, const Value& inValue)
{
    // Pushes exactly one value; a NONE Value gives nil.
    if (L)
        pushValue(L, inValue, 0);
}

void ccvaluevector_to_luaval(lua_State* L, const ValueVector& inValue)
{
    if (L)
        pushVector(L, inValue, 0);
}

void ccvaluemap_to_luaval(lua_State* L, const ValueMap& inValue)
{
    if (L)
        pushMap(L, inValue, 0, sameKey);
}

void ccvaluemapintkey_to_luaval(lua_State* L, const ValueMapIntKey& inValue)
{
    if (L)
        pushMap(L, inValue, 0, decimalKey);
}

// ---- Engine objects ----

namespace {

bool isRegisteredClass(lua_State* L, const char* type)
{
    if (!type)
        return false;
    // A table stored in the registry under the type name marks a registered class; anything else,
    // including nil, does not.
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    return registered;
}

} // namespace

bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def)
{
    if (!L)
        return false;
    const int index = absIndex(L, lo);
    // A missing value passes only as an optional trailing argument, with def set and lo past the
    // top. A pseudo-index never passes.
    if (!index)
        return def != 0 && lo > lua_gettop(L);
    // nil passes for every type, even a null type name, and readers treat it as a null object.
    if (lua_isnil(L, index))
        return true;
    const int luaType = lua_type(L, index);
    // Only userdata or tables can carry a class, and a null type name refuses them.
    if (!type || (luaType != LUA_TUSERDATA && luaType != LUA_TTABLE))
        return false;
    // tolua++'s test reads its class tables without checking they exist.
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
    const bool opened = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!opened)
        return false;
    // tolua++ leaves two values behind when a userdata's class has no bases.
    const int top = lua_gettop(L);
    tolua_Error err;
    const bool is = tolua_isusertype(L, index, type, 0, &err) != 0;
    // Restoring the top drops anything tolua++ left behind, so the check leaves the stack as it
    // found it.
    lua_settop(L, top);
    return is;
}

void luaval_push_ref_object(lua_State* L, Ref* object, const char* type)
{
    if (!object)
    {
        lua_pushnil(L);
        return;
    }
    // Pushes through toluafix, passing the object's _objectID and the address of its _luaID. A
    // null object pushes nil instead.
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->_objectID), &object->_luaID, object, type);
}

void luaval_push_plain_object(lua_State* L, void* object, const char* type)
{
    // tolua++ would read a missing class table as one.
    if (!object || !isRegisteredClass(L, type))
        lua_pushnil(L);
    else
        tolua_pushusertype(L, object, type);
}

bool luaval_read_object(lua_State* L, int lo, const char* type, void** ret, const char* funcName)
{
    if (!L || !ret)
        return false;
    const int index = absIndex(L, lo);
    if (!index || !luaval_is_usertype(L, index, type, 0))
        return false;
    // A nil value gives a null object. The read still succeeds, with a warning that names funcName
    // and the caller's lo as given, which may be negative.
    void* object = lua_isnil(L, index) ? nullptr : tolua_tousertype(L, index, nullptr);
    if (!object)
        log("Warning: %s argument %d is invalid native object(nullptr)", funcName ? funcName : "", lo);
    *ret = object;
    return true;
}

Ref* luaval_ref_object_at(lua_State* L, int index)
{
    // Only a userdata of an engine class holds an engine object: any other (a
    // file handle, a proxy) would be read as one.
    if (lua_type(L, index) != LUA_TUSERDATA || !luaval_is_usertype(L, index, "cc.Ref", 0))
        return nullptr;
    return static_cast<Ref*>(tolua_tousertype(L, index, nullptr));
}

namespace conversions_detail {

void pushTable(lua_State* L, int arraySize, int hashSize) { lua_createtable(L, arraySize, hashSize); }

// Returns the absolute index or 0. *length is written only on success, clamped to INT32_MAX.
int tableAt(lua_State* L, int lo, int* length)
{
    const int t = absIndex(L, lo);
    if (!t || !lua_istable(L, t))
        return 0;
    const size_t len = lua_objlen(L, t);
    *length = len > INT32_MAX ? INT32_MAX : static_cast<int>(len);
    return t;
}

// Pops the value on top into the table beneath it at index.
void setIndex(lua_State* L, int index) { lua_rawseti(L, -2, index); }

// Expects the table at -2 and the value at -1. The key is slipped under the value, and rawset pops
// both, leaving the table on top.
void setKey(lua_State* L, const std::string& key)
{
    lua_pushlstring(L, key.data(), key.size());
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

void popValue(lua_State* L) { lua_pop(L, 1); }

// lo must be absolute, as tableAt returns it: the pushed integer would shift a relative index off
// the table.
void pushEntry(lua_State* L, int lo, int index)
{
    lua_pushinteger(L, index);
    // Leaves t[index] on top, fetched through __index; popValue removes it.
    lua_gettable(L, lo);
}

bool pushRegisteredObject(lua_State* L, Ref* object)
{
    if (!object)
        return false;
    // Looks up the RTTI name of the dynamic type, so a subclass without its own entry in g_luaType
    // pushes nothing and returns false.
    const char* type = luaTypeNameForRtti(typeid(*object).name(), nullptr);
    if (!type)
        return false;
    // A nonzero result counts as failure, and the value it pushed is popped, so a false return
    // leaves the stack unchanged.
    if (toluafix_pushusertype_ccobject(L, static_cast<int>(object->_objectID), &object->_luaID, object, type) != 0)
    {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

} // namespace conversions_detail

} // namespace tessera
