#include "scripting/lua/LuaLz4.h"

#include <cmath>
#include <cstdint>

#include <lua.hpp>
#include <lz4.h>

#include "core/QWAllocator.h"
#include "scripting/lua/LuaExtensions.h"

namespace tessera {

namespace {

// lua_tonumber truncated toward zero and saturated to an int (NaN and
// non-numbers give 0).
int64_t countArg(lua_State* L, int index)
{
    const lua_Number n = lua_tonumber(L, index);
    if (std::isnan(n))
        return 0;
    if (n >= 2147483647.0)
        return INT32_MAX;
    if (n <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int64_t>(n);
}

// No block of n bytes decodes to more than this (each byte of a length
// extension adds at most 255 bytes of output), so a larger stated length
// never needs a larger buffer.
int64_t largestDecodedSize(int64_t compressedLength) { return compressedLength * 255 + 64; }

int compress(lua_State* L)
{
    size_t len = 0;
    const char* data = luaL_checklstring(L, 1, &len);
    const int64_t count = countArg(L, 2);
    luaL_argcheck(L, count >= 0, 2, "negative count");
    luaL_argcheck(L, static_cast<uint64_t>(count) <= len, 2, "count larger than the data");
    const int bound = LZ4_compressBound(static_cast<int>(count));
    luaL_argcheck(L, bound > 0, 2, "count above the LZ4 input limit");
    char* out = static_cast<char*>(ccMalloc(static_cast<size_t>(bound)));
    if (!out)
        return 0;
    const int written = LZ4_compress_default(data, out, static_cast<int>(count), bound);
    lua_pushlstring(L, out, written > 0 ? static_cast<size_t>(written) : 0);
    ccFree(out);
    return 1;
}

int decompress(lua_State* L)
{
    const int64_t length = countArg(L, 1);
    luaL_argcheck(L, length >= 0, 1, "negative length");
    size_t len = 0;
    const char* data = luaL_checklstring(L, 2, &len);
    const int64_t compressedLength = countArg(L, 3);
    luaL_argcheck(L, compressedLength >= 0, 3, "negative compressed length");
    luaL_argcheck(L, static_cast<uint64_t>(compressedLength) <= len, 3, "compressed length larger than the data");

    const int64_t capacity =
        length < largestDecodedSize(compressedLength) ? length : largestDecodedSize(compressedLength);
    // One spare byte: a stated length of 0 still gets a buffer and decodes to
    // nothing, which reads as nil below.
    char* out = static_cast<char*>(ccMalloc(static_cast<size_t>(capacity) + 1));
    if (!out)
        return 0;
    const int decoded = LZ4_decompress_safe(data, out, static_cast<int>(compressedLength), static_cast<int>(capacity));
    if (decoded <= 0)
        lua_pushnil(L);
    else
        lua_pushlstring(L, out, static_cast<size_t>(decoded));
    ccFree(out);
    return 1;
}

int compressBound(lua_State* L)
{
    const int64_t count = countArg(L, 1);
    lua_pushnumber(L, LZ4_compressBound(static_cast<int>(count)));
    return 1;
}

const luaL_Reg kLz4Functions[] = {
    {"compress", compress},
    {"decompress", decompress},
    {"compressBound", compressBound},
    {nullptr, nullptr},
};

} // namespace

int luaopen_lz4(lua_State* L)
{
    luax_openModule(L, "lz4", kLz4Functions, "LuaLZ4 1.0");
    return 1;
}

} // namespace tessera
