// "cc.DrawPrimitives": immediate drawing for script draw handlers, and the
// kmGL matrix globals.

#include <cstdint>
#include <memory>
#include <new>

#include <lua.hpp>
#include <tolua++.h>

#include "core/Deprecated.h"
#include "core/Director.h"
#include "core/Log.h"
#include "effects/PointArray.h"
#include "scene/DrawCurves.h"
#include "scene/DrawPrimitives.h"
#include "scripting/bindings/manual/LuaOpenGL.h"
#include "scripting/lua/GLNode.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {

namespace {} // namespace

// Checks the call's arguments against one letter per stack slot, starting at slot 1. The letters
// are: n a number, N a number that may be left out, t a table, b a boolean, s a string, and T nil
// or a table. For example, "tn" accepts a table followed by a number, and nothing after it.
bool checkToluaArgs(lua_State* L, const char* kinds, tolua_Error* err)
{
    // lo tracks the slot for the current letter, so the letters must list every argument in order.
    int lo = 1;
    for (const char* k = kinds; *k; ++k, ++lo)
    {
        bool ok = false;
        // A letter outside the list leaves ok false, so the whole check fails.
        switch (*k)
        {
        case 'n':
            ok = tolua_isnumber(L, lo, 0, err);
            break;
        case 'N':
            ok = tolua_isnumber(L, lo, 1, err);
            break;
        case 't':
            ok = tolua_istable(L, lo, 0, err);
            break;
        case 'b':
            ok = tolua_isboolean(L, lo, 0, err);
            break;
        case 's':
            ok = tolua_isstring(L, lo, 0, err);
            break;
        case 'T':
            ok = lua_isnoneornil(L, lo) || tolua_istable(L, lo, 0, err);
            break;
        }
        if (!ok)
            return false;
    }
    // After the last letter the next slot must be empty, so surplus arguments fail the check. With
    // "" the call must have no arguments at all.
    return tolua_isnoobj(L, lo, err);
}

namespace {

// Needs a lua_State* named L in scope. On a failed check it reports the binding's message through
// tolua_error, and the return 0 ends the binding with no results.
#define CHECK_ARGS(kinds, message)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        tolua_Error err;                                                                                               \
        if (!checkToluaArgs(L, kinds, &err))                                                                           \
        {                                                                                                              \
            tolua_error(L, message, &err);                                                                             \
            return 0;                                                                                                  \
        }                                                                                                              \
    } while (0)

// Reads the table at slot lo as a point. The returned value is meaningful only when *ok comes back
// true, which is why each caller checks its flags before drawing.
Vec2 pointAt(lua_State* L, int lo, bool* ok)
{
    Vec2 point;
    *ok = luaval_to_vec2(L, lo, &point, "cc.DrawPrimitives");
    return point;
}

// Truncated toward zero to an unsigned 32-bit count; values outside it are 0.
unsigned int countAt(lua_State* L, int lo)
{
    const double value = tolua_tonumber(L, lo, 0);
    // The negated test also catches NaN, and the cast below only ever sees values from 0 up to
    // just under 2^32. So 3.9 gives 3, while -1, NaN or 2^32 give 0.
    if (!(value >= 0) || value >= 4294967296.0)
        return 0;
    return static_cast<unsigned int>(value);
}

// def is used when the argument is left out, as with the optional last two numbers of the circle
// calls, which default to 1.
float floatAt(lua_State* L, int lo, double def = 0) { return static_cast<float>(tolua_tonumber(L, lo, def)); }

// The count points of the table at 1. False (and the error raised) when an
// element is not a table; empty when the count is 0 or beyond what may be
// drawn (logged).
bool readPoints(lua_State* L, unsigned int count, const char* message, std::unique_ptr<Vec2[]>* out)
{
    // A zero count returns true with *out untouched, so callers see no points and draw nothing.
    if (count == 0)
        return true;
    // A count over the limit is logged but still returns true with no points: the call draws
    // nothing and raises no error.
    if (count > drawcurves::kMaxPoints)
    {
        log("cc.DrawPrimitives: %u points exceed the limit of %zu", count, drawcurves::kMaxPoints);
        return true;
    }
    // A failed allocation is treated like an empty list: it returns true and nothing is drawn.
    std::unique_ptr<Vec2[]> points(new (std::nothrow) Vec2[count]);
    if (!points)
        return true;
    for (unsigned int i = 0; i < count; ++i)
    {
        // The count comes from argument 2, not from the table's length. A count of 3 on a
        // five-entry table reads entries 1 to 3. A count past the table's end reaches a nil entry,
        // which fails the table check below.
        lua_rawgeti(L, 1, static_cast<int>(i + 1));
        tolua_Error err;
        if (!tolua_istable(L, lua_gettop(L), 0, &err))
        {
            // Reports the binding's message through tolua_error and returns false, so the caller
            // skips drawing.
            tolua_error(L, message, &err);
            return false;
        }
        bool ok = false;
        points[i] = pointAt(L, lua_gettop(L), &ok);
        // Pops the entry so that lua_gettop again names the newly pushed element on the next pass.
        lua_pop(L, 1);
    }
    *out = std::move(points);
    // This return is reached only after every entry passed the check, and only then was *out set,
    // so a partial list is never drawn.
    return true;
}

int drawPoint(lua_State* L)
{
    // Draws only when slot 1 converts to a point; a table that fails conversion is ignored without
    // an error.
    CHECK_ARGS("t", "#ferror in function 'drawPoint'.");
    bool ok = false;
    const Vec2 point = pointAt(L, 1, &ok);
    if (ok)
        DrawPrimitives::drawPoint(point);
    return 0;
}

int drawPoints(lua_State* L)
{
    CHECK_ARGS("tn", "#ferror in function 'drawPoints'.");
    const unsigned int count = countAt(L, 2);
    std::unique_ptr<Vec2[]> points;
    // Both tests are needed, because readPoints returns true with no points for an empty,
    // oversized or unallocatable list.
    if (readPoints(L, count, "#ferror in function 'drawPoints'.", &points) && points)
        DrawPrimitives::drawPoints(points.get(), count);
    return 0;
}

int drawLine(lua_State* L)
{
    CHECK_ARGS("tt", "#ferror in function 'drawLine'.");
    bool ok1 = false, ok2 = false;
    const Vec2 origin = pointAt(L, 1, &ok1);
    const Vec2 destination = pointAt(L, 2, &ok2);
    // Both endpoints must convert; if either fails, nothing is drawn and no error is raised.
    if (ok1 && ok2)
        DrawPrimitives::drawLine(origin, destination);
    return 0;
}

int drawRect(lua_State* L)
{
    CHECK_ARGS("tt", "#ferror in function 'drawRect'.");
    bool ok1 = false, ok2 = false;
    const Vec2 origin = pointAt(L, 1, &ok1);
    const Vec2 destination = pointAt(L, 2, &ok2);
    if (ok1 && ok2)
        DrawPrimitives::drawRect(origin, destination);
    return 0;
}

int drawSolidRect(lua_State* L)
{
    CHECK_ARGS("ttt", "#ferror in function 'drawSolidRect'.");
    bool ok1 = false, ok2 = false;
    const Vec2 origin = pointAt(L, 1, &ok1);
    const Vec2 destination = pointAt(L, 2, &ok2);
    Color4F color;
    // The color in slot 3 is read only after both points converted, and all three must succeed for
    // the rectangle to be drawn.
    if (ok1 && ok2 && luaval_to_color4f(L, 3, &color, "drawSolidRect"))
        DrawPrimitives::drawSolidRect(origin, destination, color);
    return 0;
}

int drawPoly(lua_State* L)
{
    // The error text names 'ccDrawPoly' rather than 'drawPoly', both here and in the report
    // readPoints makes.
    CHECK_ARGS("tnb", "#ferror in function 'ccDrawPoly'.");
    const unsigned int count = countAt(L, 2);
    // Argument 3 is passed on as the polygon's closed flag.
    const bool closed = tolua_toboolean(L, 3, 0) != 0;
    std::unique_ptr<Vec2[]> points;
    if (readPoints(L, count, "#ferror in function 'ccDrawPoly'.", &points) && points)
        DrawPrimitives::drawPoly(points.get(), count, closed);
    return 0;
}

int drawSolidPoly(lua_State* L)
{
    CHECK_ARGS("tnt", "#ferror in function 'drawSolidPoly'.");
    const unsigned int count = countAt(L, 2);
    std::unique_ptr<Vec2[]> points;
    // Points come first: an empty or failed list returns before the color in slot 3 is read.
    if (!readPoints(L, count, "#ferror in function 'drawSolidPoly'.", &points) || !points)
        return 0;
    Color4F color;
    if (luaval_to_color4f(L, 3, &color, "drawSolidPoly"))
        DrawPrimitives::drawSolidPoly(points.get(), count, color);
    return 0;
}

int drawCircle(lua_State* L)
{
    // Slot 1 is a point and slots 2 and 3 are floats. Slot 4 goes through countAt, so a negative
    // or NaN value arrives as 0. Slot 5 is a boolean, and slots 6 and 7 are optional numbers that
    // default to 1 through floatAt.
    CHECK_ARGS("tnnnbNN", "#ferror in function 'drawCircle'.");
    bool ok = false;
    const Vec2 center = pointAt(L, 1, &ok);
    if (ok)
        DrawPrimitives::drawCircle(center, floatAt(L, 2), floatAt(L, 3), countAt(L, 4), tolua_toboolean(L, 5, 0) != 0,
                                   floatAt(L, 6, 1), floatAt(L, 7, 1));
    return 0;
}

int drawSolidCircle(lua_State* L)
{
    // Same layout as drawCircle without the boolean, so the two optional numbers are slots 5 and
    // 6.
    CHECK_ARGS("tnnnNN", "#ferror in function 'drawSolidCircle'.");
    bool ok = false;
    const Vec2 center = pointAt(L, 1, &ok);
    if (ok)
        DrawPrimitives::drawSolidCircle(center, floatAt(L, 2), floatAt(L, 3), countAt(L, 4), floatAt(L, 5, 1),
                                        floatAt(L, 6, 1));
    return 0;
}

int drawQuadBezier(lua_State* L)
{
    CHECK_ARGS("tttn", "#ferror in function 'drawQuadBezier'.");
    bool ok1 = false, ok2 = false, ok3 = false;
    const Vec2 origin = pointAt(L, 1, &ok1);
    const Vec2 control = pointAt(L, 2, &ok2);
    const Vec2 destination = pointAt(L, 3, &ok3);
    // All three points must convert; the count in slot 4 is read only then.
    if (ok1 && ok2 && ok3)
        DrawPrimitives::drawQuadBezier(origin, control, destination, countAt(L, 4));
    return 0;
}

int drawCubicBezier(lua_State* L)
{
    CHECK_ARGS("ttttn", "#ferror in function 'drawCubicBezier'.");
    bool ok[4] = {};
    Vec2 points[4];
    // Slots 1 to 4 are the four points, and slot 5 is the count passed on.
    for (int i = 0; i < 4; ++i)
        points[i] = pointAt(L, i + 1, &ok[i]);
    if (ok[0] && ok[1] && ok[2] && ok[3])
        DrawPrimitives::drawCubicBezier(points[0], points[1], points[2], points[3], countAt(L, 5));
    return 0;
}

// The whole array as a point array; null when it is empty, too long or holds
// something that is not a point.
PointArray* pointArrayAt(lua_State* L)
{
    Vec2* raw = nullptr;
    int count = 0;
    // A failed conversion returns before any buffer is owned here.
    if (!luaval_to_array_of_vec2(L, 1, &raw, &count, "cc.DrawPrimitives"))
        return nullptr;
    // From here the converted buffer belongs to the unique_ptr, so every return below frees it.
    std::unique_ptr<Vec2[]> points(raw);
    if (!points || count <= 0 || static_cast<size_t>(count) > drawcurves::kMaxPoints)
        return nullptr;
    // Sized for count points, then filled with them in the array's order.
    PointArray* array = PointArray::create(static_cast<ssize_t>(count));
    if (!array)
        return nullptr;
    for (int i = 0; i < count; ++i)
        array->addControlPoint(points[i]);
    return array;
}

int drawCatmullRom(lua_State* L)
{
    CHECK_ARGS("tn", "#ferror in function 'drawCatmullRom'.");
    // Slot 1 is the whole array of points. A null result from pointArrayAt draws nothing and
    // raises no error.
    if (PointArray* points = pointArrayAt(L))
        DrawPrimitives::drawCatmullRom(points, countAt(L, 2));
    return 0;
}

int drawCardinalSpline(lua_State* L)
{
    CHECK_ARGS("tnn", "#ferror in function 'drawCardinalSpline'.");
    // Slot 2 goes through floatAt and slot 3 through countAt.
    if (PointArray* points = pointArrayAt(L))
        DrawPrimitives::drawCardinalSpline(points, floatAt(L, 2), countAt(L, 3));
    return 0;
}

unsigned char byteAt(lua_State* L, int lo)
{
    const double value = tolua_tonumber(L, lo, 0);
    // NaN and values outside the signed 32-bit range give 0 before the cast, which would otherwise
    // be undefined for them.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    // Only the low 8 bits survive truncation: 255.9 gives 255, 256 gives 0, 300 gives 44 and -1
    // gives 255.
    return static_cast<unsigned char>(static_cast<int32_t>(value) & 0xFF);
}

int drawColor4B(lua_State* L)
{
    CHECK_ARGS("nnnn", "#ferror in function 'drawColor4B'.");
    // Each channel wraps through byteAt rather than being clamped, so 256 arrives as 0.
    DrawPrimitives::setDrawColor4B(byteAt(L, 1), byteAt(L, 2), byteAt(L, 3), byteAt(L, 4));
    return 0;
}

int drawColor4F(lua_State* L)
{
    CHECK_ARGS("nnnn", "#ferror in function 'drawColor4F'.");
    // The four numbers are passed on as floats without clamping.
    DrawPrimitives::setDrawColor4F(floatAt(L, 1), floatAt(L, 2), floatAt(L, 3), floatAt(L, 4));
    return 0;
}

int setPointSize(lua_State* L)
{
    CHECK_ARGS("n", "#ferror in function 'setPointSize'.");
    DrawPrimitives::setPointSize(floatAt(L, 1));
    return 0;
}

// ---- kmGL ----

int kmGLPushMatrix(lua_State* L)
{
    CHECK_ARGS("", "#ferror in function 'kmGLPushMatrix'.");
    // Qualified so the call reaches the engine function of that name and not this binding.
    tessera::kmGLPushMatrix();
    return 0;
}

int kmGLTranslatef(lua_State* L)
{
    CHECK_ARGS("nnn", "#ferror in function 'kmGLTranslatef'.");
    // Three numbers, each narrowed to float.
    tessera::kmGLTranslatef(floatAt(L, 1), floatAt(L, 2), floatAt(L, 3));
    return 0;
}

int kmGLPopMatrix(lua_State* L)
{
    CHECK_ARGS("", "#ferror in function 'kmGLPopMatrix'.");
    // Never below the base entry, nor, inside a draw handler, below the depth
    // the handler was given.
    if (Director::getInstance()->getMatrixStackDepth(currentActiveStackType) <=
        ScriptDrawStateGuard::scriptMatrixFloor())
        return luaL_error(L, "kmGLPopMatrix: no matrix pushed to pop");
    tessera::kmGLPopMatrix();
    return 0;
}

int kmGLLoadMatrix(lua_State* L)
{
    CHECK_ARGS("t", "#ferror in function 'kmGLLoadMatrix'.");
    // lua_objlen gives the table's raw length, and any length up to 16 is accepted.
    const size_t length = lua_objlen(L, 1);
    if (length > 16)
        return luaL_error(L, "kmGLLoadMatrix: a matrix has 16 elements, the table %d", static_cast<int>(length));
    Mat4 matrix;
    // Entry i goes to m[i - 1]. With fewer than 16 entries, the rest of the matrix keeps the
    // values a new Mat4 starts with.
    for (size_t i = 1; i <= length; ++i)
    {
        lua_rawgeti(L, 1, static_cast<int>(i));
        tolua_Error err;
        // A non-number entry reports through tolua_error, and the matrix is not loaded.
        if (!tolua_isnumber(L, lua_gettop(L), 0, &err))
        {
            tolua_error(L, "#ferror in function 'kmGLLoadMatrix'.", &err);
            return 0;
        }
        matrix.m[i - 1] = static_cast<float>(lua_tonumber(L, -1));
        // Pops the entry so the stack is back where it was before the next read.
        lua_pop(L, 1);
    }
    tessera::kmGLLoadMatrix(&matrix);
    return 0;
}

} // namespace

// Each tolua_function call sets a name on the table at the top of the stack, so the caller must
// have pushed the module's table first.
void registerDrawPrimitives(lua_State* L)
{
    tolua_function(L, "drawPoint", drawPoint);
    tolua_function(L, "drawPoints", drawPoints);
    tolua_function(L, "drawLine", drawLine);
    tolua_function(L, "drawRect", drawRect);
    tolua_function(L, "drawSolidRect", drawSolidRect);
    tolua_function(L, "drawPoly", drawPoly);
    tolua_function(L, "drawSolidPoly", drawSolidPoly);
    tolua_function(L, "drawCircle", drawCircle);
    tolua_function(L, "drawSolidCircle", drawSolidCircle);
    tolua_function(L, "drawQuadBezier", drawQuadBezier);
    tolua_function(L, "drawCubicBezier", drawCubicBezier);
    tolua_function(L, "drawCatmullRom", drawCatmullRom);
    tolua_function(L, "drawCardinalSpline", drawCardinalSpline);
    tolua_function(L, "drawColor4B", drawColor4B);
    tolua_function(L, "drawColor4F", drawColor4F);
    tolua_function(L, "setPointSize", setPointSize);
}

void registerMatrixGlobals(lua_State* L)
{
    // lua_register makes these plain globals, not members of a module table.
    lua_register(L, "kmGLPushMatrix", kmGLPushMatrix);
    lua_register(L, "kmGLTranslatef", kmGLTranslatef);
    lua_register(L, "kmGLPopMatrix", kmGLPopMatrix);
    lua_register(L, "kmGLLoadMatrix", kmGLLoadMatrix);
}

} // namespace tessera
