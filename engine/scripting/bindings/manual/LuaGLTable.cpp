// The "gl" table: OpenGL ES 2.0 calls for script draw handlers, with numbers
// for object names and enumerations and tables for data. Scripts are outside
// input and GL trusts its pointers, so every call that hands GL memory checks
// first that the memory holds what GL will read or write (pixel rectangles
// under the current pack and unpack settings, uniform and attribute arrays,
// index arrays), and draws refuse vertex arrays that are not in buffers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "platform/GLHeaders.h"
#include "renderer/GLStateCache.h"
#include "scripting/bindings/manual/LuaOpenGL.h"
#include "scripting/lua/GLNode.h"

namespace tessera {

namespace {

// ES 3 names the ES 2 headers lack: the pixel storage a script can set
// through pixelStorei on an ES 3 context, and the pixel buffer bindings.
constexpr GLenum kPackRowLength = 0x0D02;
constexpr GLenum kPackSkipRows = 0x0D03;
constexpr GLenum kPackSkipPixels = 0x0D04;
constexpr GLenum kUnpackRowLength = 0x0CF2;
constexpr GLenum kUnpackSkipRows = 0x0CF3;
constexpr GLenum kUnpackSkipPixels = 0x0CF4;
constexpr GLenum kPixelPackBufferBinding = 0x88ED;
constexpr GLenum kPixelUnpackBufferBinding = 0x88EF;
// Both half-float enumerations size pixels alike in bytesPerPixel, at 2 bytes a channel.
constexpr GLenum kHalfFloat = 0x140B;
constexpr GLenum kHalfFloatOes = 0x8D61;

// The most elements one call copies (64 MB of floats).
constexpr int64_t kMaxElements = int64_t(1) << 24;

// Expands inside an entry function, where L is in scope: checkToluaArgs is given the kinds string,
// one letter per argument as the entries use it (such as "nnt"), and when it reports a mismatch
// tolua_error reports the message with the filled tolua_Error and the entry returns 0. The
// do/while(0) wrapper makes the macro act as one statement after an if without braces.
#define CHECK_GL_ARGS(kinds, message)                                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        tolua_Error err;                                                                                               \
        if (!checkToluaArgs(L, kinds, &err))                                                                           \
        {                                                                                                              \
            tolua_error(L, message, &err);                                                                             \
            return 0;                                                                                                  \
        }                                                                                                              \
    } while (0)

// ---- numbers ----

// Truncated toward zero; outside the 32-bit range the nearest end; NaN 0.
int64_t truncated(lua_State* L, int lo)
{
    // lua_tonumber gives 0 for a value that is not a number. Worked cases: 3.7 gives 3, -3.7 gives
    // -3, -5e9 gives INT32_MIN, 5e9 gives 4294967295. The bounds are tested before the cast, so
    // the cast never sees a value outside int64_t. The top end is UINT32_MAX rather than INT32_MAX
    // so that uintAt keeps the whole unsigned range for names and masks; intAt clamps again.
    const double value = lua_tonumber(L, lo);
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<int64_t>(value);
}

GLint intAt(lua_State* L, int lo)
{
    // truncated can return up to UINT32_MAX, so the upper clamp matters: 3e9 truncates to
    // 3000000000 and becomes 2147483647. The lower clamp never changes a value, since truncated
    // already stops at INT32_MIN.
    return static_cast<GLint>(std::min<int64_t>(std::max<int64_t>(truncated(L, lo), INT32_MIN), INT32_MAX));
}

// Unsigned GL values (names, enumerations, masks): negative numbers wrap.
GLuint uintAt(lua_State* L, int lo) { return static_cast<GLuint>(static_cast<uint32_t>(truncated(L, lo))); }
// Enumerations follow the unsigned rule, so a negative number such as -1 becomes 4294967295.
GLenum enumAt(lua_State* L, int lo) { return uintAt(L, lo); }
GLfloat floatAt(lua_State* L, int lo) { return static_cast<GLfloat>(lua_tonumber(L, lo)); }
// Keeps only the low byte of the truncated value, so 1 gives 1, 256 gives 0 and -1 gives 255.
GLboolean byteBoolAt(lua_State* L, int lo) { return static_cast<GLboolean>(truncated(L, lo) & 0xFF); }

GLint glInteger(GLenum name)
{
    // Starts at 0, so a query GL leaves unwritten reads as 0; the callers read 0 as no buffer
    // bound, no row length, no skips or no attribute slots, and the alignment is raised to 1.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool isES3()
{
    // Asked anew on every call. The first ten characters must be "OpenGL ES " and the eleventh is
    // the major version digit: "OpenGL ES 3.0" gives true, "OpenGL ES 2.0" false; a string without
    // that prefix, or a null one, gives false and takes the ES 2 path.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
}

// ---- data arrays ----

// The count n of a data call: 0 to kMaxElements, else the call is refused.
int64_t elementCount(lua_State* L, int lo, const char* function)
{
    // The !(n >= 0) form also catches NaN, which fails every comparison. luaL_error does not
    // return, so the cast only sees 0 to 16777216, and a fraction is dropped: 2.9 gives 2.
    const double n = lua_tonumber(L, lo);
    if (!(n >= 0) || n > static_cast<double>(kMaxElements))
        luaL_error(L, "gl.%s: the element count %f is out of range (0 to %d)", function, n,
                   static_cast<int>(kMaxElements));
    return static_cast<int64_t>(n);
}

// Elements 1..n of the table at lo; a missing or non-number element is 0.
template <class T, class Convert> std::unique_ptr<T[]> readArray(lua_State* L, int lo, int64_t n, Convert&& convert)
{
    // At least one element is allocated so that n = 0 still yields a usable pointer, and the
    // trailing () zero-fills it. With nothrow a failed allocation gives null, and every caller
    // then returns without calling GL and without an error. When the argument is not a table the
    // zeroed buffer comes back as it is.
    std::unique_ptr<T[]> data(new (std::nothrow) T[static_cast<size_t>(std::max<int64_t>(n, 1))]());
    if (!data || !lua_istable(L, lo))
        return data;
    for (int64_t i = 0; i < n; ++i)
    {
        // i + 1 fits in int because n is at most 16777216; lua_rawgeti skips metamethods.
        // lua_isnumber also accepts strings that convert, so "5" reads as 5.
        lua_rawgeti(L, lo, static_cast<int>(i + 1));
        data[i] = lua_isnumber(L, -1) ? convert(lua_tonumber(L, -1)) : T();
        lua_pop(L, 1);
    }
    return data;
}

std::unique_ptr<GLfloat[]> readFloats(lua_State* L, int lo, int64_t n)
{
    // Each double narrows straight to GLfloat, with none of the wrapping the integer paths apply.
    return readArray<GLfloat>(L, lo, n, [](double v) { return static_cast<GLfloat>(v); });
}

template <class T> T wrapped(double v)
{
    // The bound keeps the value inside int64_t before the cast; NaN and anything beyond about
    // 9.2e18 become 0. Fractions truncate (2.7 gives 2), then the int64_t narrows to T, which for
    // an unsigned T wraps: as GLubyte 300 gives 44 and -1 gives 255, as GLushort 65537 gives 1.
    if (std::isnan(v) || v <= -9.2e18 || v >= 9.2e18)
        return T();
    return static_cast<T>(static_cast<int64_t>(v));
}

// The array must hold what GL reads.
void requireElements(lua_State* L, int64_t have, int64_t needed, const char* function)
{
    // have and needed are element counts, or bytes for compressed data. Example: uniform3fv with
    // count 2 needs 6 values, so a table declared with n = 5 is refused. needed is capped at
    // INT32_MAX only for the message, since a count times components can pass the int range.
    if (have < needed)
        luaL_error(L, "gl.%s: the data holds %d values, the call reads %d", function, static_cast<int>(have),
                   static_cast<int>(std::min<int64_t>(needed, INT32_MAX)));
}

// ---- pixel rectangles ----

int components(GLenum format)
{
    // Channels per pixel for the component-sized types. An unknown format counts as 4, the most
    // any listed format has, so a pixel is never sized below a four-channel one.
    switch (format)
    {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 4;
    }
}

// Bytes per pixel; kinds GL does not know get the largest any format has.
int64_t bytesPerPixel(GLenum format, GLenum type)
{
    // Worked: GL_RGB with GL_UNSIGNED_BYTE is 3, GL_LUMINANCE_ALPHA with GL_UNSIGNED_SHORT is 4,
    // GL_RGBA with GL_FLOAT is 16. The packed 5_6_5, 4_4_4_4 and 5_5_5_1 types hold a whole pixel
    // in 2 bytes whatever the format. The default 16 equals four channels of four bytes.
    switch (type)
    {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components(format);
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return 2;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case kHalfFloat:
    case kHalfFloatOes:
        return 2 * components(format);
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        return 4 * components(format);
    default:
        return 16;
    }
}

// What GL reads or writes for a width x height rectangle under the pack
// (pack true) or unpack settings; -1 when a pixel buffer is bound (the
// pointer would be an offset into it).
int64_t rectangleBytes(int64_t width, int64_t height, GLenum format, GLenum type, bool pack)
{
    // An empty rectangle needs no bytes, which also keeps height - 1 below from going negative.
    if (width <= 0 || height <= 0)
        return 0;
    int64_t rowLength = 0, skipRows = 0, skipPixels = 0;
    // Only an ES 3 context is asked for pixel buffers and the row length and skip settings; on ES
    // 2 they stay 0 and only the alignment applies.
    if (isES3())
    {
        // With a pack or unpack buffer bound, GL takes the pointer as an offset into that buffer,
        // so -1 is reported before any size is worked out.
        if (glInteger(pack ? kPixelPackBufferBinding : kPixelUnpackBufferBinding) != 0)
            return -1;
        rowLength = glInteger(pack ? kPackRowLength : kUnpackRowLength);
        skipRows = glInteger(pack ? kPackSkipRows : kUnpackSkipRows);
        skipPixels = glInteger(pack ? kPackSkipPixels : kUnpackSkipPixels);
    }
    // The max with 1 keeps the division below defined if the query comes back 0.
    const int64_t alignment = std::max<int64_t>(1, glInteger(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT));
    const int64_t bpp = bytesPerPixel(format, type);
    const int64_t rowPixels = rowLength > 0 ? rowLength : width;
    // Each row starts on an alignment boundary: with width 3, GL_RGB and GL_UNSIGNED_BYTE (3 bytes
    // a pixel) under alignment 4, a row holds 9 bytes and the stride rounds up to 12. A nonzero
    // row length replaces the width here but not in the last-row term below.
    const int64_t stride = (rowPixels * bpp + alignment - 1) / alignment * alignment;
    // Every row but the last takes a full stride, skipped rows included, and the last row ends
    // after its skipped pixels and its width. The example above with height 2 needs 1 x 12 + 3 x 3
    // = 21 bytes; with one skipped row and two skipped pixels it needs 2 x 12 + 5 x 3 = 39.
    return (skipRows + height - 1) * stride + (skipPixels + width) * bpp;
}

void requireRectangle(lua_State* L, int64_t have, int64_t width, int64_t height, GLenum format, GLenum type, bool pack,
                      const char* function)
{
    // luaL_error does not return, so the size check runs only when no pixel buffer is bound. have
    // counts table values, one byte each, so the table must cover the whole rectangle GL will
    // touch under the current settings.
    const int64_t needed = rectangleBytes(width, height, format, type, pack);
    if (needed < 0)
        luaL_error(L, "gl.%s: a pixel buffer is bound; scripts pass their pixels in tables", function);
    if (have < needed)
        luaL_error(L, "gl.%s: %d bytes given, the rectangle takes %d", function, static_cast<int>(have),
                   static_cast<int>(std::min<int64_t>(needed, INT32_MAX)));
}

// ---- draws ----

// Every enabled vertex array must come from a buffer: a client pointer left
// by other code names memory that may be gone.
void requireBufferedArrays(lua_State* L, const char* function)
{
    // Walks every attribute slot GL reports and raises the error at the first enabled slot with no
    // buffer, before any draw call. The check reads the state at draw time, so an array enabled by
    // engine code is held to the same rule. Each call costs one or two GL queries a slot.
    const GLint attributes = glInteger(GL_MAX_VERTEX_ATTRIBS);
    for (GLint i = 0; i < attributes; ++i)
    {
        GLint enabled = 0, buffer = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled)
            continue;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        if (buffer == 0)
            luaL_error(L, "gl.%s: vertex attribute %d is enabled without an array buffer", function, i);
    }
}

int indexSize(GLenum type)
{
    // 0 marks a type drawElements will not draw with; the other sizes divide buffer bytes into
    // index counts there.
    switch (type)
    {
    case GL_UNSIGNED_INT:
        return 4;
    case GL_UNSIGNED_SHORT:
        return 2;
    case GL_UNSIGNED_BYTE:
        return 1;
    default:
        return 0;
    }
}

// ---- entries ----

#define GL_VOID(lua, kinds, message, call)                                                                             \
    int lua(lua_State* L)                                                                                              \
    {                                                                                                                  \
        CHECK_GL_ARGS(kinds, message);                                                                                 \
        call;                                                                                                          \
        return 0;                                                                                                      \
    }

// The expression is pushed as a Lua number; GLenum, GLuint and GLint values convert to double
// exactly. An immediately called lambda can stand as the expression where the value needs a local,
// as the parameter getters do.
#define GL_NUMBER(lua, kinds, message, expression)                                                                     \
    int lua(lua_State* L)                                                                                              \
    {                                                                                                                  \
        CHECK_GL_ARGS(kinds, message);                                                                                 \
        lua_pushnumber(L, static_cast<lua_Number>(expression));                                                        \
        return 1;                                                                                                      \
    }

// Any nonzero result, not only GL_TRUE, is pushed as true.
#define GL_BOOLEAN(lua, kinds, message, expression)                                                                    \
    int lua(lua_State* L)                                                                                              \
    {                                                                                                                  \
        CHECK_GL_ARGS(kinds, message);                                                                                 \
        lua_pushboolean(L, (expression) ? 1 : 0);                                                                      \
        return 1;                                                                                                      \
    }

int getSupportedExtensions(lua_State* L)
{
    CHECK_GL_ARGS("", "#ferror in function 'glGetSupportedExtensions'.");
    // A null pointer is read as the empty string, which yields an empty table.
    const auto* raw = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string text = raw ? raw : "";
    lua_newtable(L);
    int key = 1;
    size_t start = 0;
    const size_t length = text.size();
    // The character after a separator always joins the next name unexamined.
    for (size_t i = 0; i <= length; ++i)
    {
        // Both spaces and commas end a name. Trace for "A B": at i = 1, "A" is stored at key 1 and
        // start moves to 2; i then skips to 3, the end, and "B" is stored at key 2. For "A  B" the
        // second space is the skipped character, so no empty name is stored between the two.
        if (i == length || text[i] == ' ' || text[i] == ',')
        {
            // At the end with nothing left after start, no empty entry is added, so the empty
            // string gives an empty table. A string ending in one separator already carries i past
            // the end through the skip, so the loop stops without an empty entry there too.
            if (i == length && start >= length)
                break;
            lua_pushlstring(L, text.data() + start, i - start);
            lua_rawseti(L, -2, key++);
            start = i + 1;
            ++i;
        }
    }
    return 1;
}

// The call argument holds two statements, so the GL call runs first and GL::forgetBindings after
// it, before the return; bindTexture, blendFunc, blendFuncSeparate and deleteProgram keep the same
// order.
GL_VOID(activeTexture, "n", "#ferror in function 'glActiveTexture'.", glActiveTexture(enumAt(L, 1));
        GL::forgetBindings())
GL_VOID(attachShader, "nn", "#ferror in function 'glAttachShader'.", glAttachShader(uintAt(L, 1), uintAt(L, 2)))
GL_VOID(bindAttribLocation, "nns", "#ferror in function 'glBindAttribLocation'.",
        glBindAttribLocation(uintAt(L, 1), uintAt(L, 2), lua_tostring(L, 3)))
GL_VOID(bindBuffer, "nn", "#ferror in function 'glBindBuffer'.", glBindBuffer(enumAt(L, 1), uintAt(L, 2)))
GL_VOID(bindFramebuffer, "nn", "#ferror in function 'glBindFramebuffer'.",
        glBindFramebuffer(enumAt(L, 1), uintAt(L, 2)))
GL_VOID(bindRenderbuffer, "nn", "#ferror in function 'glBindRenderbuffer'.",
        glBindRenderbuffer(enumAt(L, 1), uintAt(L, 2)))
GL_VOID(bindTexture, "nn", "#ferror in function 'glBindTexture'.", glBindTexture(enumAt(L, 1), uintAt(L, 2));
        GL::forgetBindings())
GL_VOID(blendColor, "nnnn", "#ferror in function 'glBlendColor'.",
        glBlendColor(floatAt(L, 1), floatAt(L, 2), floatAt(L, 3), floatAt(L, 4)))
GL_VOID(blendEquation, "n", "#ferror in function 'glBlendEquation'.", glBlendEquation(enumAt(L, 1)))
GL_VOID(blendEquationSeparate, "nn", "#ferror in function 'glBlendEquationSeparate'.",
        glBlendEquationSeparate(enumAt(L, 1), enumAt(L, 2)))
GL_VOID(blendFunc, "nn", "#ferror in function 'glBlendFunc'.", glBlendFunc(enumAt(L, 1), enumAt(L, 2));
        GL::forgetBindings())
GL_VOID(blendFuncSeparate, "nnnn", "#ferror in function 'glBlendFuncSeparate'.",
        glBlendFuncSeparate(enumAt(L, 1), enumAt(L, 2), enumAt(L, 3), enumAt(L, 4));
        GL::forgetBindings())

int bufferData(lua_State* L)
{
    // Arguments: target, n, table, usage. The data is always n floats of 4 bytes, so n = 6 uploads
    // 24 bytes and the largest upload, 16777216 floats, is 64 MB. Gaps in the table upload as 0.
    CHECK_GL_ARGS("nntn", "#ferror in function 'glBufferData'.");
    const int64_t n = elementCount(L, 2, "bufferData");
    std::unique_ptr<GLfloat[]> data = readFloats(L, 3, n);
    if (!data)
        return 0;
    glBufferData(enumAt(L, 1), static_cast<GLsizeiptr>(n * 4), data.get(), enumAt(L, 4));
    return 0;
}

int bufferSubData(lua_State* L)
{
    CHECK_GL_ARGS("nnnt", "#ferror in function 'glBufferSubData'.");
    // The offset counts floats too: offset 3 with n = 2 writes bytes 12 to 19 of the buffer. The
    // count is checked before the offset, so a call with both wrong reports the count; truncated
    // keeps the offset under 2^32, so offset * 4 fits in int64_t.
    const int64_t offset = truncated(L, 2);
    const int64_t n = elementCount(L, 3, "bufferSubData");
    if (offset < 0)
        return luaL_error(L, "gl.bufferSubData: a negative offset");
    std::unique_ptr<GLfloat[]> data = readFloats(L, 4, n);
    if (!data)
        return 0;
    glBufferSubData(enumAt(L, 1), static_cast<GLintptr>(offset * 4), static_cast<GLsizeiptr>(n * 4), data.get());
    return 0;
}

GL_NUMBER(checkFramebufferStatus, "n", "#ferror in function 'glCheckFramebufferStatus'.",
          glCheckFramebufferStatus(enumAt(L, 1)))
GL_VOID(clear, "n", "#ferror in function 'glClear'.", glClear(uintAt(L, 1)))
GL_VOID(clearColor, "nnnn", "#ferror in function 'glClearColor'.",
        glClearColor(floatAt(L, 1), floatAt(L, 2), floatAt(L, 3), floatAt(L, 4)))
GL_VOID(clearDepthf, "n", "#ferror in function 'glClearDepthf'.", glClearDepthf(floatAt(L, 1)))
GL_VOID(clearStencil, "n", "#ferror in function 'glClearStencil'.", glClearStencil(intAt(L, 1)))
GL_VOID(colorMask, "nnnn", "#ferror in function 'glColorMask'.",
        glColorMask(byteBoolAt(L, 1), byteBoolAt(L, 2), byteBoolAt(L, 3), byteBoolAt(L, 4)))
GL_VOID(compileShader, "n", "#ferror in function 'glCompileShader'.", glCompileShader(uintAt(L, 1)))

// Compressed data comes as floats: GL reads imageSize bytes of them.
int compressedTexImage2D(lua_State* L)
{
    CHECK_GL_ARGS("nnnnnnnnt", "#ferror in function 'glCompressedTexImage2D'.");
    // Arguments: target, level, internal format, width, height, border, imageSize, n, table. Each
    // float carries 4 bytes of its own bit pattern, so imageSize 10 needs n of at least 3 (12
    // bytes). The count is checked before the size, and a negative size is refused before the
    // table is read.
    const int64_t imageSize = truncated(L, 7);
    const int64_t n = elementCount(L, 8, "compressedTexImage2D");
    if (imageSize < 0)
        return luaL_error(L, "gl.compressedTexImage2D: a negative image size");
    requireElements(L, n * 4, imageSize, "compressedTexImage2D");
    std::unique_ptr<GLfloat[]> data = readFloats(L, 9, n);
    if (!data)
        return 0;
    glCompressedTexImage2D(enumAt(L, 1), intAt(L, 2), enumAt(L, 3), intAt(L, 4), intAt(L, 5), intAt(L, 6),
                           static_cast<GLsizei>(imageSize), data.get());
    return 0;
}

int compressedTexSubImage2D(lua_State* L)
{
    CHECK_GL_ARGS("nnnnnnnnnt", "#ferror in function 'glCompressedTexSubImage2D'.");
    // Same byte rule as compressedTexImage2D, with the arguments target, level, xoffset, yoffset,
    // width, height, format, imageSize, n, table.
    const int64_t imageSize = truncated(L, 8);
    const int64_t n = elementCount(L, 9, "compressedTexSubImage2D");
    if (imageSize < 0)
        return luaL_error(L, "gl.compressedTexSubImage2D: a negative image size");
    requireElements(L, n * 4, imageSize, "compressedTexSubImage2D");
    std::unique_ptr<GLfloat[]> data = readFloats(L, 10, n);
    if (!data)
        return 0;
    glCompressedTexSubImage2D(enumAt(L, 1), intAt(L, 2), intAt(L, 3), intAt(L, 4), intAt(L, 5), intAt(L, 6),
                              enumAt(L, 7), static_cast<GLsizei>(imageSize), data.get());
    return 0;
}

GL_VOID(copyTexImage2D, "nnnnnnnn", "#ferror in function 'glCopyTexImage2D'.",
        glCopyTexImage2D(enumAt(L, 1), intAt(L, 2), enumAt(L, 3), intAt(L, 4), intAt(L, 5), intAt(L, 6), intAt(L, 7),
                         intAt(L, 8)))
GL_VOID(copyTexSubImage2D, "nnnnnnnn", "#ferror in function 'glCopyTexSubImage2D'.",
        glCopyTexSubImage2D(enumAt(L, 1), intAt(L, 2), intAt(L, 3), intAt(L, 4), intAt(L, 5), intAt(L, 6), intAt(L, 7),
                            intAt(L, 8)))
GL_NUMBER(createProgram, "", "#ferror in function 'glCreateProgram'.", glCreateProgram())
GL_NUMBER(createShader, "n", "#ferror in function 'glCreateShader'.", glCreateShader(enumAt(L, 1)))
GL_VOID(cullFace, "n", "#ferror in function 'glCullFace'.", glCullFace(enumAt(L, 1)))

int deleteBuffer(lua_State* L)
{
    // GL takes an array of names, so the single name is passed by address as a one-element array;
    // the other delete entries do the same.
    CHECK_GL_ARGS("n", "#ferror in function 'glDeleteBuffers'.");
    const GLuint name = uintAt(L, 1);
    glDeleteBuffers(1, &name);
    return 0;
}

int deleteFramebuffer(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glDeleteFramebuffers'.");
    const GLuint name = uintAt(L, 1);
    glDeleteFramebuffers(1, &name);
    return 0;
}

GL_VOID(deleteProgram, "n", "#ferror in function 'glDeleteProgram'.", glDeleteProgram(uintAt(L, 1));
        GL::forgetBindings())

int deleteRenderbuffer(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glDeleteRenderbuffers'.");
    const GLuint name = uintAt(L, 1);
    glDeleteRenderbuffers(1, &name);
    return 0;
}

GL_VOID(deleteShader, "n", "#ferror in function 'glDeleteShader'.", glDeleteShader(uintAt(L, 1)))

int deleteTexture(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glDeleteTextures'.");
    const GLuint name = uintAt(L, 1);
    glDeleteTextures(1, &name);
    // The cache must not take the name for still bound.
    GL::forgetBindings();
    return 0;
}

GL_VOID(depthFunc, "n", "#ferror in function 'glDepthFunc'.", glDepthFunc(enumAt(L, 1)))
GL_VOID(depthMask, "n", "#ferror in function 'glDepthMask'.", glDepthMask(byteBoolAt(L, 1)))
GL_VOID(depthRangef, "nn", "#ferror in function 'glDepthRangef'.", glDepthRangef(floatAt(L, 1), floatAt(L, 2)))
GL_VOID(detachShader, "nn", "#ferror in function 'glDetachShader'.", glDetachShader(uintAt(L, 1), uintAt(L, 2)))
GL_VOID(disable, "n", "#ferror in function 'glDisable'.", glDisable(enumAt(L, 1)))
// Attribute arrays switch through the cache, so that it always knows what GL
// has enabled: the engine's next draw then turns off what it does not use
// (an array left on could point at memory that is gone).
void switchAttribute(GLuint index, bool on)
{
    // Only indices 0 to 15 are kept in the mask, so higher ones go straight to GL, and the shift
    // below stays within 32 bits.
    if (index >= 16)
    {
        if (on)
            glEnableVertexAttribArray(index);
        else
            glDisableVertexAttribArray(index);
        return;
    }
    const uint32_t flags = GL::enabledVertexAttribs();
    // The whole mask is read, changed and passed back: with flags 0b0001, turning index 3 on
    // passes 0b1001, turning it off again passes 0b0001, and other bits are handed back as they
    // were.
    GL::enableVertexAttribs(on ? flags | (1u << index) : flags & ~(1u << index));
}

GL_VOID(disableVertexAttribArray, "n", "#ferror in function 'glDisableVertexAttribArray'.",
        switchAttribute(uintAt(L, 1), false))

int drawArrays(lua_State* L)
{
    // The buffer check comes first, so a refused draw issues no GL call. first and count go
    // through intAt, so a negative count reaches GL as it is.
    CHECK_GL_ARGS("nnn", "#ferror in function 'glDrawArrays'.");
    requireBufferedArrays(L, "drawArrays");
    glDrawArrays(enumAt(L, 1), intAt(L, 2), intAt(L, 3));
    return 0;
}

template <class T> void drawFromTable(lua_State* L, GLenum mode, GLsizei count, GLenum type, int64_t n)
{
    // Always reads stack slot 5, the table argument of drawElements, converting each value with
    // wrapped so it wraps to T: 65537 becomes 1 as GLushort.
    std::unique_ptr<T[]> indices = readArray<T>(L, 5, n, [](double v) { return wrapped<T>(v); });
    if (!indices)
        return;
    // The pointer is the index array itself only with no element buffer bound.
    const GLint elementBuffer = glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    if (elementBuffer)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(mode, count, type, indices.get());
    // Restoring the saved name leaves the element buffer binding as the caller had it; without it,
    // later code would find no element buffer bound.
    if (elementBuffer)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
}

int drawElements(lua_State* L)
{
    CHECK_GL_ARGS("nnnnT", "#ferror in function 'glDrawElements'.");
    // Arguments: mode, count, type, n, table. n = 0 selects the bound element buffer, any other n
    // the table of n indices.
    const GLenum mode = enumAt(L, 1);
    const int64_t count = truncated(L, 2);
    const GLenum type = enumAt(L, 3);
    const int64_t n = elementCount(L, 4, "drawElements");
    const int size = indexSize(type);
    // An unknown index type or a count of 0 or less draws nothing and returns without an error,
    // before any GL query.
    if (size == 0 || count <= 0)
        return 0;
    requireBufferedArrays(L, "drawElements");
    if (n == 0)
    {
        // From the bound element buffer, which must hold count indices; with
        // none bound, GL would read from address 0.
        const GLint buffer = glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING);
        if (!buffer)
            return 0;
        GLint bytes = 0;
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        // The buffer size in bytes divided by the index size gives whole indices: a 12-byte buffer
        // of GL_UNSIGNED_SHORT holds 6, so count 8 is refused. Passing this check also keeps count
        // under INT32_MAX for the GLsizei cast. Drawing always starts at offset 0 of the buffer.
        requireElements(L, bytes / size, count, "drawElements");
        glDrawElements(mode, static_cast<GLsizei>(count), type, nullptr);
        return 0;
    }
    // The table must hold count indices: count 6 with n = 4 is refused. Since n is at most
    // 16777216, count then fits the GLsizei cast.
    requireElements(L, n, count, "drawElements");
    // indexSize has already ruled out every other type, so the last branch is GL_UNSIGNED_BYTE.
    if (type == GL_UNSIGNED_INT)
        drawFromTable<GLuint>(L, mode, static_cast<GLsizei>(count), type, n);
    else if (type == GL_UNSIGNED_SHORT)
        drawFromTable<GLushort>(L, mode, static_cast<GLsizei>(count), type, n);
    else
        drawFromTable<GLubyte>(L, mode, static_cast<GLsizei>(count), type, n);
    return 0;
}

GL_VOID(enable, "n", "#ferror in function 'glEnable'.", glEnable(enumAt(L, 1)))
GL_VOID(enableVertexAttribArray, "n", "#ferror in function 'glEnableVertexAttribArray'.",
        switchAttribute(uintAt(L, 1), true))
GL_VOID(finish, "", "#ferror in function 'glFinish'.", glFinish())
GL_VOID(flush, "", "#ferror in function 'glFlush'.", glFlush())
GL_VOID(framebufferRenderbuffer, "nnnn", "#ferror in function 'glFramebufferRenderbuffer'.",
        glFramebufferRenderbuffer(enumAt(L, 1), enumAt(L, 2), enumAt(L, 3), uintAt(L, 4)))
GL_VOID(framebufferTexture2D, "nnnnn", "#ferror in function 'glFramebufferTexture2D'.",
        glFramebufferTexture2D(enumAt(L, 1), enumAt(L, 2), enumAt(L, 3), uintAt(L, 4), intAt(L, 5)))
GL_VOID(frontFace, "n", "#ferror in function 'glFrontFace'.", glFrontFace(enumAt(L, 1)))

int createBuffer(lua_State* L)
{
    CHECK_GL_ARGS("", "#ferror in function 'glGenBuffers'.");
    GLuint name = 0;
    // name stays 0 if GL generates none; GLuint names convert to Lua numbers exactly.
    glGenBuffers(1, &name);
    lua_pushnumber(L, name);
    return 1;
}

int createFramebuffer(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glGenFramebuffers'.");
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    lua_pushnumber(L, name);
    return 1;
}

int createRenderbuffer(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glGenRenderbuffers'.");
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    lua_pushnumber(L, name);
    return 1;
}

int createTexture(lua_State* L)
{
    CHECK_GL_ARGS("", "#ferror in function 'glGenTextures'.");
    GLuint name = 0;
    glGenTextures(1, &name);
    lua_pushnumber(L, name);
    return 1;
}

GL_VOID(generateMipmap, "n", "#ferror in function 'glGenerateMipmap'.", glGenerateMipmap(enumAt(L, 1)))

// Size, type and name of an active attribute or uniform; -1, -1 and "" when
// GL fills nothing.
template <class Get> int pushActive(lua_State* L, GLenum maxLengthName, Get&& get)
{
    // The buffer is one byte larger than the longest name GL reports and zero-filled, and its last
    // byte is forced to 0 after the call, so the pushed name is always terminated even when GL
    // writes nothing. A GLenum of all ones marks a type GL left unwritten.
    const GLuint program = uintAt(L, 1);
    const GLuint index = uintAt(L, 2);
    GLint maxLength = 0;
    glGetProgramiv(program, maxLengthName, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(std::max(maxLength, 0)) + 1, '\0');
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    get(program, index, static_cast<GLsizei>(name.size()), &size, &type, name.data());
    name.back() = '\0';
    lua_pushnumber(L, size);
    lua_pushnumber(L, type == static_cast<GLenum>(-1) ? -1.0 : static_cast<double>(type));
    lua_pushstring(L, name.data());
    // Three results in order: size, type, name.
    return 3;
}

int getActiveAttrib(lua_State* L)
{
    CHECK_GL_ARGS("nn", "#ferror in function 'glGetActiveAttrib'.");
    return pushActive(L, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
                      [](GLuint p, GLuint i, GLsizei n, GLint* s, GLenum* t, GLchar* name) {
                          // The length output is not asked for, since the name is read up to its
                          // terminator.
                          glGetActiveAttrib(p, i, n, nullptr, s, t, name);
                      });
}

int getActiveUniform(lua_State* L)
{
    CHECK_GL_ARGS("nn", "#ferror in function 'glGetActiveUniform'.");
    return pushActive(L, GL_ACTIVE_UNIFORM_MAX_LENGTH,
                      [](GLuint p, GLuint i, GLsizei n, GLint* s, GLenum* t, GLchar* name) {
                          glGetActiveUniform(p, i, n, nullptr, s, t, name);
                      });
}

int getAttachedShaders(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glGetAttachedShaders'.");
    const GLuint program = uintAt(L, 1);
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    lua_newtable(L);
    // An empty table comes back for a count of 0 or less, which includes a program GL does not
    // fill the count for.
    if (count <= 0)
        return 1;
    std::vector<GLuint> shaders(static_cast<size_t>(count), 0);
    GLsizei written = 0;
    glGetAttachedShaders(program, count, &written, shaders.data());
    // Both written and count bound the loop, so a larger written value never reads past the
    // vector; the shaders fill keys 1 onward.
    for (GLsizei i = 0; i < written && i < count; ++i)
    {
        lua_pushnumber(L, shaders[static_cast<size_t>(i)]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

GL_NUMBER(getAttribLocation, "ns", "#ferror in function 'glGetAttribLocation'.",
          glGetAttribLocation(uintAt(L, 1), lua_tostring(L, 2)))
GL_NUMBER(getError, "", "#ferror in function 'glGetError'.", glGetError())

// A log or source: its length first (0 for an object GL does not know), then
// a buffer of that size.
template <class Length, class Get> int pushText(lua_State* L, Length&& length, Get&& get)
{
    // GL lengths include the terminating NUL: a log length of 12 gives a 13-byte buffer, GL writes
    // at most 11 characters and reports written = 11, and those 11 bytes are pushed. The clamp
    // keeps a negative or oversized written value inside the buffer, and lua_pushlstring does not
    // depend on the terminator.
    const GLuint object = uintAt(L, 1);
    GLint size = 0;
    length(object, &size);
    if (size <= 0)
    {
        lua_pushstring(L, "");
        return 1;
    }
    std::vector<GLchar> text(static_cast<size_t>(size) + 1, '\0');
    GLsizei written = 0;
    get(object, size, &written, text.data());
    written = std::min<GLsizei>(std::max<GLsizei>(written, 0), size);
    lua_pushlstring(L, text.data(), static_cast<size_t>(written));
    return 1;
}

int getProgramInfoLog(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glGetProgramInfoLog'.");
    return pushText(
        L, [](GLuint o, GLint* n) { glGetProgramiv(o, GL_INFO_LOG_LENGTH, n); },
        [](GLuint o, GLint n, GLsizei* w, GLchar* t) { glGetProgramInfoLog(o, n, w, t); });
}

// An immediately called lambda, capturing L by reference, runs the query and yields its single
// integer as the pushed number; a query GL leaves unwritten pushes 0.
GL_NUMBER(getProgramParameter, "nn", "#ferror in function 'glGetProgramiv'.", [&] {
    GLint value = 0;
    glGetProgramiv(uintAt(L, 1), enumAt(L, 2), &value);
    return value;
}())

int getShaderInfoLog(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glGetShaderInfoLog'.");
    return pushText(
        L, [](GLuint o, GLint* n) { glGetShaderiv(o, GL_INFO_LOG_LENGTH, n); },
        [](GLuint o, GLint n, GLsizei* w, GLchar* t) { glGetShaderInfoLog(o, n, w, t); });
}

int getShaderSource(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glGetShaderSource'.");
    return pushText(
        L, [](GLuint o, GLint* n) { glGetShaderiv(o, GL_SHADER_SOURCE_LENGTH, n); },
        [](GLuint o, GLint n, GLsizei* w, GLchar* t) { glGetShaderSource(o, n, w, t); });
}

GL_NUMBER(getShaderParameter, "nn", "#ferror in function 'glGetShaderiv'.", [&] {
    GLint value = 0;
    glGetShaderiv(uintAt(L, 1), enumAt(L, 2), &value);
    return value;
}())
GL_NUMBER(getTexParameter, "nn", "#ferror in function 'glGetTexParameterfv'.", [&] {
    // Queried as a float for the texture bound to the target, so integer parameters such as filter
    // modes come back as numbers as well.
    GLfloat value = 0;
    glGetTexParameterfv(enumAt(L, 1), enumAt(L, 2), &value);
    return value;
}())
GL_NUMBER(getUniformLocation, "ns", "#ferror in function 'glGetUniformLocation'.",
          glGetUniformLocation(uintAt(L, 1), lua_tostring(L, 2)))

// The type of the uniform at a location: the active uniform (or array
// element) whose location it is; -1 when none is.
GLenum uniformTypeAt(GLuint program, GLint location)
{
    // Each active uniform is looked up by name and its location compared. When an array's reported
    // name holds a bracket, such as lights[0] with size 4, the inner loop builds lights[1] to
    // lights[3], so a location belonging to lights[2] matches on the second try. A negative
    // location skips the loop and gives the all-ones value. The cost grows with uniforms times
    // array sizes, all in GL calls.
    GLint count = 0, maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(std::max(maxLength, 0)) + 1, '\0');
    for (GLint i = 0; i < count && location >= 0; ++i)
    {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                           name.data());
        // The last byte is forced to 0 so the name is terminated even if GL writes nothing into
        // it.
        name.back() = '\0';
        if (glGetUniformLocation(program, name.data()) == location)
            return type;
        std::string base = name.data();
        const size_t bracket = base.find('[');
        if (size <= 1 || bracket == std::string::npos)
            continue;
        base.resize(bracket);
        for (GLint k = 1; k < size; ++k)
            if (glGetUniformLocation(program, (base + "[" + std::to_string(k) + "]").c_str()) == location)
                return type;
    }
    return static_cast<GLenum>(-1);
}

int getUniform(lua_State* L)
{
    CHECK_GL_ARGS("nn", "#ferror in function 'glGetUniformfv'.");
    const GLuint program = uintAt(L, 1);
    const GLint location = intAt(L, 2);
    // Found by its location: an active-uniform index is another number.
    const GLenum type = uniformTypeAt(program, location);
    int floats = 0;
    // Integer vectors take the first case block; float scalars, vectors and matrices set how many
    // floats the table gets, with mat2 at 4, mat3 at 9 and mat4 at 16. Any other type, samplers
    // and booleans among them, or the all-ones value for a location no uniform has, raises the
    // tolua error naming argument 2.
    switch (type)
    {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
    {
        // Room for the largest integer uniform: GL writes all its components.
        GLint values[4] = {0, 0, 0, 0};
        // The returned table holds one entry, values[0], at key 1.
        glGetUniformiv(program, location, values);
        lua_newtable(L);
        lua_pushnumber(L, values[0]);
        lua_rawseti(L, -2, 1);
        return 1;
    }
    case GL_FLOAT:
        floats = 1;
        break;
    case GL_FLOAT_VEC2:
        floats = 2;
        break;
    case GL_FLOAT_VEC3:
        floats = 3;
        break;
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2:
        floats = 4;
        break;
    case GL_FLOAT_MAT3:
        floats = 9;
        break;
    case GL_FLOAT_MAT4:
        floats = 16;
        break;
    default:
    {
        tolua_Error err;
        err.index = 2;
        err.array = 0;
        err.type = "a float or integer uniform";
        tolua_error(L, "#ferror in function 'glGetUniformfv'.", &err);
        return 0;
    }
    }
    // Sixteen floats take any float uniform GL could write.
    GLfloat values[16] = {};
    glGetUniformfv(program, location, values);
    lua_newtable(L);
    // Only the first floats values go into the table, at keys 1 onward.
    for (int i = 0; i < floats; ++i)
    {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

GL_VOID(hint, "nn", "#ferror in function 'glHint'.", glHint(enumAt(L, 1), enumAt(L, 2)))
GL_BOOLEAN(isBuffer, "n", "#ferror in function 'glIsBuffer'.", glIsBuffer(uintAt(L, 1)))
GL_BOOLEAN(isEnabled, "n", "#ferror in function 'glIsEnabled'.", glIsEnabled(enumAt(L, 1)))
GL_BOOLEAN(isFramebuffer, "n", "#ferror in function 'glIsFramebuffer'.", glIsFramebuffer(uintAt(L, 1)))
GL_BOOLEAN(isProgram, "n", "#ferror in function 'glIsProgram'.", glIsProgram(uintAt(L, 1)))
GL_BOOLEAN(isRenderbuffer, "n", "#ferror in function 'glIsRenderbuffer'.", glIsRenderbuffer(uintAt(L, 1)))
GL_BOOLEAN(isShader, "n", "#ferror in function 'glIsShader'.", glIsShader(uintAt(L, 1)))
GL_BOOLEAN(isTexture, "n", "#ferror in function 'glIsTexture'.", glIsTexture(uintAt(L, 1)))
GL_VOID(lineWidth, "n", "#ferror in function 'glLineWidth'.", glLineWidth(floatAt(L, 1)))
GL_VOID(linkProgram, "n", "#ferror in function 'glLinkProgram'.", glLinkProgram(uintAt(L, 1)))
GL_VOID(pixelStorei, "nn", "#ferror in function 'glPixelStorei'.", glPixelStorei(enumAt(L, 1), intAt(L, 2)))
GL_VOID(polygonOffset, "nn", "#ferror in function 'glPolygonOffset'.", glPolygonOffset(floatAt(L, 1), floatAt(L, 2)))

int readPixels(lua_State* L)
{
    CHECK_GL_ARGS("nnnnnnn", "#ferror in function 'glReadPixels'.");
    // Arguments: x, y, width, height, format, type, length. A negative length returns no results
    // and touches nothing; a length over 16777216 is refused before any GL query.
    const int64_t length = truncated(L, 7);
    if (length < 0)
        return 0;
    if (length > kMaxElements)
        return luaL_error(L, "gl.readPixels: %d bytes are more than one call reads", static_cast<int>(length));
    const int64_t width = truncated(L, 3), height = truncated(L, 4);
    const GLenum format = enumAt(L, 5), type = enumAt(L, 6);
    // The script's length must cover the rectangle under the current pack settings, or the call is
    // refused before any buffer is made.
    requireRectangle(L, length, width, height, format, type, true, "readPixels");
    std::unique_ptr<GLubyte[]> pixels(new (std::nothrow) GLubyte[static_cast<size_t>(std::max<int64_t>(length, 1))]());
    if (!pixels)
        return 0;
    glReadPixels(intAt(L, 1), intAt(L, 2), static_cast<GLsizei>(width), static_cast<GLsizei>(height), format, type,
                 pixels.get());
    // The table has length entries, one byte each from 0 to 255; bytes GL did not write stay 0
    // from the zero-filled buffer.
    lua_createtable(L, static_cast<int>(length), 0);
    for (int64_t i = 0; i < length; ++i)
    {
        lua_pushnumber(L, pixels[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

GL_VOID(releaseShaderCompiler, "", "#ferror in function 'glReleaseShaderCompiler'.", glReleaseShaderCompiler())
GL_VOID(renderbufferStorage, "nnnn", "#ferror in function 'glRenderbufferStorage'.",
        glRenderbufferStorage(enumAt(L, 1), enumAt(L, 2), intAt(L, 3), intAt(L, 4)))
GL_VOID(sampleCoverage, "nn", "#ferror in function 'glSampleCoverage'.",
        glSampleCoverage(floatAt(L, 1), byteBoolAt(L, 2)))
GL_VOID(scissor, "nnnn", "#ferror in function 'glScissor'.",
        glScissor(intAt(L, 1), intAt(L, 2), intAt(L, 3), intAt(L, 4)))

int shaderSource(lua_State* L)
{
    CHECK_GL_ARGS("ns", "#ferror in function 'glShaderSource'.");
    // One string with a null length array, so GL reads the source up to its first NUL.
    const GLchar* source = lua_tostring(L, 2);
    glShaderSource(uintAt(L, 1), 1, &source, nullptr);
    return 0;
}

GL_VOID(stencilFunc, "nnn", "#ferror in function 'glStencilFunc'.",
        glStencilFunc(enumAt(L, 1), intAt(L, 2), uintAt(L, 3)))
GL_VOID(stencilFuncSeparate, "nnnn", "#ferror in function 'glStencilFuncSeparate'.",
        glStencilFuncSeparate(enumAt(L, 1), enumAt(L, 2), intAt(L, 3), uintAt(L, 4)))
GL_VOID(stencilMask, "n", "#ferror in function 'glStencilMask'.", glStencilMask(uintAt(L, 1)))
GL_VOID(stencilMaskSeparate, "nn", "#ferror in function 'glStencilMaskSeparate'.",
        glStencilMaskSeparate(enumAt(L, 1), uintAt(L, 2)))
GL_VOID(stencilOp, "nnn", "#ferror in function 'glStencilOp'.", glStencilOp(enumAt(L, 1), enumAt(L, 2), enumAt(L, 3)))
GL_VOID(stencilOpSeparate, "nnnn", "#ferror in function 'glStencilOpSeparate'.",
        glStencilOpSeparate(enumAt(L, 1), enumAt(L, 2), enumAt(L, 3), enumAt(L, 4)))

int texImage2D(lua_State* L)
{
    CHECK_GL_ARGS("nnnnnnnnnt", "#ferror in function 'glTexImage2D'.");
    // Arguments: target, level, internal format, width, height, border, format, type, n, table.
    // Each table value becomes one byte: wrapped gives an integer and & 0xFF keeps its low byte,
    // so 3.9 gives 3, 256 gives 0 and -1 gives 255.
    const int64_t length = elementCount(L, 9, "texImage2D");
    const int64_t width = truncated(L, 4), height = truncated(L, 5);
    const GLenum format = enumAt(L, 7), type = enumAt(L, 8);
    // The n bytes must cover the unpack rectangle, checked before the table is read: a 2 x 2
    // GL_RGBA, GL_UNSIGNED_BYTE image at alignment 4 has a stride of 8 and needs 8 + 8 = 16
    // values.
    requireRectangle(L, length, width, height, format, type, false, "texImage2D");
    std::unique_ptr<GLubyte[]> pixels =
        readArray<GLubyte>(L, 10, length, [](double v) { return static_cast<GLubyte>(wrapped<int64_t>(v) & 0xFF); });
    if (!pixels)
        return 0;
    glTexImage2D(enumAt(L, 1), intAt(L, 2), intAt(L, 3), static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                 intAt(L, 6), format, type, pixels.get());
    return 0;
}

GL_VOID(texParameterf, "nnn", "#ferror in function 'glTexParameterf'.",
        glTexParameterf(enumAt(L, 1), enumAt(L, 2), floatAt(L, 3)))
GL_VOID(texParameteri, "nnn", "#ferror in function 'glTexParameteri'.",
        glTexParameteri(enumAt(L, 1), enumAt(L, 2), intAt(L, 3)))

// No data argument: the rectangle is cleared to zeros, and those zeros are
// what the call returns.
int texSubImage2D(lua_State* L)
{
    CHECK_GL_ARGS("nnnnnnnnn", "#ferror in function 'glTexSubImage2D'.");
    // Arguments: target, level, xoffset, yoffset, width, height, format, type, n. The rectangle is
    // sized against n exactly as in texImage2D.
    const int64_t length = elementCount(L, 9, "texSubImage2D");
    const int64_t width = truncated(L, 5), height = truncated(L, 6);
    const GLenum format = enumAt(L, 7), type = enumAt(L, 8);
    requireRectangle(L, length, width, height, format, type, false, "texSubImage2D");
    std::unique_ptr<GLubyte[]> pixels(new (std::nothrow) GLubyte[static_cast<size_t>(std::max<int64_t>(length, 1))]());
    if (!pixels)
        return 0;
    glTexSubImage2D(enumAt(L, 1), intAt(L, 2), intAt(L, 3), intAt(L, 4), static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), format, type, pixels.get());
    // One 0 per counted byte, n entries in all.
    lua_createtable(L, static_cast<int>(length), 0);
    for (int64_t i = 0; i < length; ++i)
    {
        lua_pushnumber(L, 0);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// ---- uniforms and attributes ----

GL_VOID(uniform1f, "nn", "#ferror in function 'glUniform1f'.", glUniform1f(intAt(L, 1), floatAt(L, 2)))
GL_VOID(uniform1i, "nn", "#ferror in function 'glUniform1i'.", glUniform1i(intAt(L, 1), intAt(L, 2)))
GL_VOID(uniform2f, "nnn", "#ferror in function 'glUniform2f'.", glUniform2f(intAt(L, 1), floatAt(L, 2), floatAt(L, 3)))
GL_VOID(uniform2i, "nnn", "#ferror in function 'glUniform2i'.", glUniform2i(intAt(L, 1), intAt(L, 2), intAt(L, 3)))
GL_VOID(uniform3f, "nnnn", "#ferror in function 'glUniform3f'.",
        glUniform3f(intAt(L, 1), floatAt(L, 2), floatAt(L, 3), floatAt(L, 4)))
GL_VOID(uniform3i, "nnnn", "#ferror in function 'glUniform3i'.",
        glUniform3i(intAt(L, 1), intAt(L, 2), intAt(L, 3), intAt(L, 4)))
GL_VOID(uniform4f, "nnnnn", "#ferror in function 'glUniform4f'.",
        glUniform4f(intAt(L, 1), floatAt(L, 2), floatAt(L, 3), floatAt(L, 4), floatAt(L, 5)))
GL_VOID(uniform4i, "nnnnn", "#ferror in function 'glUniform4i'.",
        glUniform4i(intAt(L, 1), intAt(L, 2), intAt(L, 3), intAt(L, 4), intAt(L, 5)))

// location, count, n, data: GL reads count x components values.
template <class T, class Call>
int uniformArray(lua_State* L, const char* message, const char* function, int components, Call&& call)
{
    CHECK_GL_ARGS("nnnt", message);
    // Arguments: location, count, n, table. count comes from truncated, at most 4294967295, so
    // count * components fits in int64_t; once the table covers it, count is at most 16777216 and
    // the GLsizei cast holds. Example: uniform4fv with count 2 needs n of at least 8.
    const int64_t count = truncated(L, 2);
    const int64_t n = elementCount(L, 3, function);
    if (count < 0)
        return luaL_error(L, "gl.%s: a negative count", function);
    requireElements(L, n, count * components, function);
    // if constexpr picks the conversion at compile time: integer arrays wrap through
    // wrapped<GLint>, float arrays narrow directly.
    std::unique_ptr<T[]> data = readArray<T>(L, 4, n, [](double v) {
        if constexpr (std::is_same<T, GLint>::value)
            return wrapped<GLint>(v);
        else
            return static_cast<T>(v);
    });
    if (data)
        call(intAt(L, 1), static_cast<GLsizei>(count), data.get());
    return 0;
}

// #glcall and #lua turn the names into strings, so uniform2fv reports tolua errors through
// "#ferror in function 'glUniform2fv'." and its own errors as "gl.uniform2fv: ...". The lambda
// captures nothing and forwards straight to its GL function.
#define GL_UNIFORM_V(lua, T, components, glcall)                                                                       \
    int lua(lua_State* L)                                                                                              \
    {                                                                                                                  \
        return uniformArray<T>(L, "#ferror in function '" #glcall "'.", #lua, components,                              \
                               [](GLint location, GLsizei count, const T* data) { glcall(location, count, data); });   \
    }

GL_UNIFORM_V(uniform1fv, GLfloat, 1, glUniform1fv)
GL_UNIFORM_V(uniform2fv, GLfloat, 2, glUniform2fv)
GL_UNIFORM_V(uniform3fv, GLfloat, 3, glUniform3fv)
GL_UNIFORM_V(uniform4fv, GLfloat, 4, glUniform4fv)
GL_UNIFORM_V(uniform1iv, GLint, 1, glUniform1iv)
GL_UNIFORM_V(uniform2iv, GLint, 2, glUniform2iv)
GL_UNIFORM_V(uniform3iv, GLint, 3, glUniform3iv)
GL_UNIFORM_V(uniform4iv, GLint, 4, glUniform4iv)

// One matrix of size x size floats.
template <class Call>
int uniformMatrix(lua_State* L, const char* kinds, const char* message, const char* function, int size, Call&& call)
{
    CHECK_GL_ARGS(kinds, message);
    const int64_t n = elementCount(L, 3, function);
    // One matrix is sent, so n must be at least size x size: 9 for a 3 x 3 matrix.
    requireElements(L, n, size * size, function);
    // Only uniformMatrix4fv passes 'b' as its second kind and takes transpose as a Lua boolean;
    // the 2 and 3 forms take a number whose low byte decides, so 1 gives GL_TRUE and 256 gives
    // GL_FALSE.
    const GLboolean transpose =
        kinds[1] == 'b' ? static_cast<GLboolean>(lua_toboolean(L, 2) ? GL_TRUE : GL_FALSE) : byteBoolAt(L, 2);
    std::unique_ptr<GLfloat[]> data = readFloats(L, 4, n);
    if (data)
        call(intAt(L, 1), transpose, data.get());
    return 0;
}

int uniformMatrix2fv(lua_State* L)
{
    return uniformMatrix(L, "nnnt", "#ferror in function 'glUniformMatrix2fv'.", "uniformMatrix2fv", 2,
                         [](GLint l, GLboolean t, const GLfloat* d) { glUniformMatrix2fv(l, 1, t, d); });
}

int uniformMatrix3fv(lua_State* L)
{
    return uniformMatrix(L, "nnnt", "#ferror in function 'glUniformMatrix3fv'.", "uniformMatrix3fv", 3,
                         [](GLint l, GLboolean t, const GLfloat* d) { glUniformMatrix3fv(l, 1, t, d); });
}

int uniformMatrix4fv(lua_State* L)
{
    return uniformMatrix(L, "nbnt", "#ferror in function 'glUniformMatrix4fv'.", "uniformMatrix4fv", 4,
                         [](GLint l, GLboolean t, const GLfloat* d) { glUniformMatrix4fv(l, 1, t, d); });
}

int useProgram(lua_State* L)
{
    CHECK_GL_ARGS("n", "#ferror in function 'glUseProgram'.");
    // Through the cache, so that it knows the program GL has.
    GL::useProgram(uintAt(L, 1));
    return 0;
}

GL_VOID(validateProgram, "n", "#ferror in function 'glValidateProgram'.", glValidateProgram(uintAt(L, 1)))
GL_VOID(vertexAttrib1f, "nn", "#ferror in function 'glVertexAttrib1f'.", glVertexAttrib1f(uintAt(L, 1), floatAt(L, 2)))
GL_VOID(vertexAttrib2f, "nnn", "#ferror in function 'glVertexAttrib2f'.",
        glVertexAttrib2f(uintAt(L, 1), floatAt(L, 2), floatAt(L, 3)))
GL_VOID(vertexAttrib3f, "nnnn", "#ferror in function 'glVertexAttrib3f'.",
        glVertexAttrib3f(uintAt(L, 1), floatAt(L, 2), floatAt(L, 3), floatAt(L, 4)))
GL_VOID(vertexAttrib4f, "nnnnn", "#ferror in function 'glVertexAttrib4f'.",
        glVertexAttrib4f(uintAt(L, 1), floatAt(L, 2), floatAt(L, 3), floatAt(L, 4), floatAt(L, 5)))

template <class Call>
int vertexAttribArray(lua_State* L, const char* message, const char* function, int size, Call&& call)
{
    CHECK_GL_ARGS("nnt", message);
    // Arguments: index, n, table. The table must hold at least size values, 3 for vertexAttrib3fv,
    // since GL reads that many from the pointer.
    const int64_t n = elementCount(L, 2, function);
    requireElements(L, n, size, function);
    std::unique_ptr<GLfloat[]> data = readFloats(L, 3, n);
    if (data)
        call(uintAt(L, 1), data.get());
    return 0;
}

#define GL_ATTRIB_V(lua, size, glcall)                                                                                 \
    int lua(lua_State* L)                                                                                              \
    {                                                                                                                  \
        return vertexAttribArray(L, "#ferror in function '" #glcall "'.", #lua, size,                                  \
                                 [](GLuint index, const GLfloat* data) { glcall(index, data); });                      \
    }

GL_ATTRIB_V(vertexAttrib1fv, 1, glVertexAttrib1fv)
GL_ATTRIB_V(vertexAttrib2fv, 2, glVertexAttrib2fv)
GL_ATTRIB_V(vertexAttrib3fv, 3, glVertexAttrib3fv)
GL_ATTRIB_V(vertexAttrib4fv, 4, glVertexAttrib4fv)

int vertexAttribPointer(lua_State* L)
{
    CHECK_GL_ARGS("nnnbnn", "#ferror in function 'glVertexAttribPointer'.");
    // Without an array buffer the null pointer would name client memory at 0.
    if (glInteger(GL_ARRAY_BUFFER_BINDING) == 0)
        return luaL_error(L, "gl.vertexAttribPointer: no array buffer is bound");
    // Arguments: index, size, type, normalized as a Lua boolean, stride; the pointer is null, so
    // the attribute always starts at offset 0 of the bound array buffer.
    glVertexAttribPointer(uintAt(L, 1), intAt(L, 2), enumAt(L, 3), lua_toboolean(L, 4) ? GL_TRUE : GL_FALSE,
                          intAt(L, 5), nullptr);
    return 0;
}

GL_VOID(viewport, "nnnn", "#ferror in function 'glViewport'.",
        glViewport(intAt(L, 1), intAt(L, 2), intAt(L, 3), intAt(L, 4)))
GL_VOID(enableVertexAttribs, "n", "#ferror in function 'glEnableVertexAttribs'.", GL::enableVertexAttribs(uintAt(L, 1)))

struct Entry
{
    const char* name;
    lua_CFunction function;
};

// The order only sets the registration order. A Lua name may differ from the C++ function, as
// "glEnableVertexAttribs" does for enableVertexAttribs, and a repeated name would leave the later
// function in the field.
const Entry kEntries[] = {
    {"getSupportedExtensions", getSupportedExtensions},
    {"activeTexture", activeTexture},
    {"_attachShader", attachShader},
    {"_bindAttribLocation", bindAttribLocation},
    {"_bindBuffer", bindBuffer},
    {"_bindFramebuffer", bindFramebuffer},
    {"_bindRenderbuffer", bindRenderbuffer},
    {"_bindTexture", bindTexture},
    {"blendColor", blendColor},
    {"blendEquation", blendEquation},
    {"blendEquationSeparate", blendEquationSeparate},
    {"blendFunc", blendFunc},
    {"blendFuncSeparate", blendFuncSeparate},
    {"bufferData", bufferData},
    {"bufferSubData", bufferSubData},
    {"checkFramebufferStatus", checkFramebufferStatus},
    {"clear", clear},
    {"clearColor", clearColor},
    {"clearDepthf", clearDepthf},
    {"clearStencil", clearStencil},
    {"colorMask", colorMask},
    {"_compileShader", compileShader},
    {"compressedTexImage2D", compressedTexImage2D},
    {"compressedTexSubImage2D", compressedTexSubImage2D},
    {"copyTexImage2D", copyTexImage2D},
    {"copyTexSubImage2D", copyTexSubImage2D},
    {"_createProgram", createProgram},
    {"_createShader", createShader},
    {"cullFace", cullFace},
    {"_deleteBuffer", deleteBuffer},
    {"_deleteFramebuffer", deleteFramebuffer},
    {"_deleteProgram", deleteProgram},
    {"_deleteRenderbuffer", deleteRenderbuffer},
    {"_deleteShader", deleteShader},
    {"_deleteTexture", deleteTexture},
    {"depthFunc", depthFunc},
    {"depthMask", depthMask},
    {"depthRangef", depthRangef},
    {"detachShader", detachShader},
    {"disable", disable},
    {"disableVertexAttribArray", disableVertexAttribArray},
    {"drawArrays", drawArrays},
    {"drawElements", drawElements},
    {"enable", enable},
    {"enableVertexAttribArray", enableVertexAttribArray},
    {"finish", finish},
    {"flush", flush},
    {"framebufferRenderbuffer", framebufferRenderbuffer},
    {"framebufferTexture2D", framebufferTexture2D},
    {"frontFace", frontFace},
    {"_createBuffer", createBuffer},
    {"_createFramebuffer", createFramebuffer},
    {"_createRenderbuffer", createRenderbuffer},
    {"_createTexture", createTexture},
    {"generateMipmap", generateMipmap},
    {"_getActiveAttrib", getActiveAttrib},
    {"_getActiveUniform", getActiveUniform},
    {"_getAttachedShaders", getAttachedShaders},
    {"_getAttribLocation", getAttribLocation},
    {"getError", getError},
    {"_getProgramInfoLog", getProgramInfoLog},
    {"_getProgramParameter", getProgramParameter},
    {"_getShaderInfoLog", getShaderInfoLog},
    {"_getShaderSource", getShaderSource},
    {"_getShaderParameter", getShaderParameter},
    {"getTexParameter", getTexParameter},
    {"_getUniformLocation", getUniformLocation},
    {"_getUniform", getUniform},
    {"hint", hint},
    {"isBuffer", isBuffer},
    {"isEnabled", isEnabled},
    {"isFramebuffer", isFramebuffer},
    {"isProgram", isProgram},
    {"isRenderbuffer", isRenderbuffer},
    {"isShader", isShader},
    {"isTexture", isTexture},
    {"lineWidth", lineWidth},
    {"_linkProgram", linkProgram},
    {"pixelStorei", pixelStorei},
    {"polygonOffset", polygonOffset},
    {"readPixels", readPixels},
    {"releaseShaderCompiler", releaseShaderCompiler},
    {"renderbufferStorage", renderbufferStorage},
    {"sampleCoverage", sampleCoverage},
    {"scissor", scissor},
    {"_shaderSource", shaderSource},
    {"stencilFunc", stencilFunc},
    {"stencilFuncSeparate", stencilFuncSeparate},
    {"stencilMask", stencilMask},
    {"stencilMaskSeparate", stencilMaskSeparate},
    {"stencilOp", stencilOp},
    {"stencilOpSeparate", stencilOpSeparate},
    {"_texImage2D", texImage2D},
    {"texParameterf", texParameterf},
    {"texParameteri", texParameteri},
    {"_texSubImage2D", texSubImage2D},
    {"uniform1f", uniform1f},
    {"uniform1fv", uniform1fv},
    {"uniform1i", uniform1i},
    {"uniform1iv", uniform1iv},
    {"uniform2f", uniform2f},
    {"uniform2fv", uniform2fv},
    {"uniform2i", uniform2i},
    {"uniform2iv", uniform2iv},
    {"uniform3f", uniform3f},
    {"uniform3fv", uniform3fv},
    {"uniform3i", uniform3i},
    {"uniform3iv", uniform3iv},
    {"uniform4f", uniform4f},
    {"uniform4fv", uniform4fv},
    {"uniform4i", uniform4i},
    {"uniform4iv", uniform4iv},
    {"uniformMatrix2fv", uniformMatrix2fv},
    {"uniformMatrix3fv", uniformMatrix3fv},
    {"uniformMatrix4fv", uniformMatrix4fv},
    {"_useProgram", useProgram},
    {"_validateProgram", validateProgram},
    {"vertexAttrib1f", vertexAttrib1f},
    {"vertexAttrib1fv", vertexAttrib1fv},
    {"vertexAttrib2f", vertexAttrib2f},
    {"vertexAttrib2fv", vertexAttrib2fv},
    {"vertexAttrib3f", vertexAttrib3f},
    {"vertexAttrib3fv", vertexAttrib3fv},
    {"vertexAttrib4f", vertexAttrib4f},
    {"vertexAttrib4fv", vertexAttrib4fv},
    {"vertexAttribPointer", vertexAttribPointer},
    {"viewport", viewport},
    {"glEnableVertexAttribs", enableVertexAttribs},
};

} // namespace

void registerGLTable(lua_State* L)
{
    // tolua_function sets each entry as a field of the table at the top of the stack, so the gl
    // table must be there when this runs.
    for (const Entry& entry : kEntries)
        tolua_function(L, entry.name, entry.function);
}

} // namespace tessera
