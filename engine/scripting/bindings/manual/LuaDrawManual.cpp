/*
 * Lua entry points, written by hand, for drawing on a DrawNode from point tables and splines, the
 * two-number setBlendFunc of eight node classes, GLProgram uniforms and attributes, GLProgramState
 * attribute pointers and Texture2D parameters. Each function takes its receiver at stack index 1
 * through bind::self and counts argc without it. Point-list draws share drawPointList, which
 * checks the count, copies the table's points into an owned array with readPoints, then hands them
 * to a lambda that reads the remaining arguments. Uniform arrays share uniformArray, which caps
 * the size, fills missing numbers with zero and calls a setter lambda. Only uniformArray and
 * setVertexAttribPointer return their receiver; the rest push nothing or one result.
 */
#include "scripting/bindings/manual/LuaDrawManual.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>

#include <lua.hpp>

#include "core/Log.h"
#include "effects/ParticleBatchNode.h"
#include "effects/ParticleSystem.h"
#include "effects/PointArray.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/AtlasNode.h"
#include "scene/DrawNode.h"
#include "scene/LayerColor.h"
#include "scene/MotionStreak.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/lua/LuaBasicConversions.h"

// The generated table forms the two-number forms hand other counts to.
int lua_tessera_DrawNode_setBlendFunc(lua_State* L);
int lua_tessera_Sprite_setBlendFunc(lua_State* L);
int lua_tessera_LayerColor_setBlendFunc(lua_State* L);
int lua_tessera_ParticleSystem_setBlendFunc(lua_State* L);
int lua_tessera_SpriteBatchNode_setBlendFunc(lua_State* L);
int lua_tessera_MotionStreak_setBlendFunc(lua_State* L);
int lua_tessera_AtlasNode_setBlendFunc(lua_State* L);
int lua_tessera_ParticleBatchNode_setBlendFunc(lua_State* L);

namespace tessera {

namespace {

// A uniform array a script asks for is read into memory of its own: more
// numbers than this are refused (no shader has that many uniform slots).
constexpr size_t kMaxUniformNumbers = size_t(1) << 16;

// The points of entries 1..count of the table at `index`; null (nothing to
// draw) when one of them is not a point or the table is shorter.
std::unique_ptr<Vec2[]> readPoints(lua_State* L, int index, size_t count, const char* function)
{
    // The table must hold at least `count` entries by lua_objlen, so a count of 5 against a
    // 3-entry table returns null before anything is allocated.
    if (!lua_istable(L, index) || count > lua_objlen(L, index))
        return nullptr;
    // A nothrow allocation, so running out of memory returns null and the caller draws nothing
    // instead of throwing.
    std::unique_ptr<Vec2[]> points(new (std::nothrow) Vec2[count]);
    if (!points)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        // Lua arrays are 1-based, so C slot i comes from table entry i+1.
        lua_rawgeti(L, index, static_cast<int>(i + 1));
        // Each entry must itself be a table; lua_gettop hands the converter the absolute index of
        // the entry just pushed.
        const bool ok = lua_istable(L, -1) && luaval_to_vec2(L, lua_gettop(L), &points[i], function);
        // Popped before the result is checked, so the stack is back as it was on both the success
        // and the failure path.
        lua_pop(L, 1);
        if (!ok)
            return nullptr;
    }
    return points;
}

// The unsigned count of the point primitives: a failed conversion leaves 0.
unsigned int countAt(lua_State* L, int index, const char* function)
{
    unsigned int count = 0;
    // Reset to 0 after a failed conversion, so callers can treat 0 as "no usable count" whatever
    // the converter wrote.
    if (!luaval_to_uint32(L, index, &count, function))
        count = 0;
    return count;
}

// Shared frame for the point-list draws: index 1 is the node, 2 the point table, 3 the count, and
// argc must lie in [argcLow, argcHigh]. A zero or unreadable count is reported like a wrong
// argument count, in the wording `format` selects, while an unreadable point table returns
// silently. `draw` gets the points, the count and argc, so it can read the later arguments and
// pick an overload.
template <class Draw>
int drawPointList(lua_State* L, const char* display, bind::Format format, int expected, int argcLow, int argcHigh,
                  const char* function, Draw&& draw)
{
    if (!L)
        return 0;
    // The node is not counted, so node:drawPoly(points, n, closed, colour) gives argc 4.
    const int argc = lua_gettop(L) - 1;
    if (argc < argcLow || argc > argcHigh)
        return format == bind::Format::Member ? bind::arityError(L, format, display, argc, expected)
                                              : manual::wrongCount(L, display, argc, expected);
    auto* node = bind::self<DrawNode>(L, "cc.DrawNode", function);
    const unsigned int count = countAt(L, 3, function);
    if (count == 0)
        return format == bind::Format::Member ? bind::arityError(L, format, display, argc, expected)
                                              : manual::wrongCount(L, display, argc, expected);
    // Points are read only once the count is known to be nonzero, and readPoints refuses a count
    // larger than the table.
    std::unique_ptr<Vec2[]> points = readPoints(L, 2, count, function);
    if (!points)
        return 0;
    // The unique_ptr keeps the array alive through the draw and frees it when the function
    // returns.
    draw(node, points.get(), count, argc);
    return 0;
}

bool colourAt(lua_State* L, int index, Color4F* out, const char* function)
{
    return luaval_to_color4f(L, index, out, function);
}

// The spline's control points from a Lua array of point tables.
PointArray* splinePoints(lua_State* L, int index, const char* function)
{
    // A temporary read buffer; its points are copied one by one into the engine PointArray below.
    bind::PointArray read;
    // An empty Lua array gives null, so both spline callers draw nothing.
    if (!bind::toPointArray(L, index, &read, function) || read.size() == 0)
        return nullptr;
    PointArray* points = PointArray::create(static_cast<ssize_t>(read.size()));
    if (!points)
        return nullptr;
    for (const Vec2& point : read.points())
        points->addControlPoint(point);
    return points;
}

// Exactly three stack slots (node, src, dst) select the two-number form. Any other count goes to
// the table-form function, which checks its own arguments. The log line is written on every
// two-number call.
template <class T> int blendFunc01(lua_State* L, const char* luaType, lua_CFunction tableForm)
{
    if (!L)
        return 0;
    if (lua_gettop(L) != 3)
        return tableForm(L);
    log("setBlendFunc of %s will deprecate two int parameter form,please pass a table like {src = xx, dst = xx} as a "
        "parameter",
        luaType);
    const std::string function = std::string(luaType) + ":setBlendFunc";
    T* node = bind::self<T>(L, luaType, function.c_str());
    int src = 0;
    int dst = 0;
    // If either number fails to convert, the blend function is left unchanged.
    if (!luaval_to_int32(L, 2, &src, function.c_str()) || !luaval_to_int32(L, 3, &dst, function.c_str()))
        return 0;
    // The ints are cast straight to GLenum, so the script passes the GL blend factor values
    // themselves.
    node->setBlendFunc(BlendFunc{static_cast<GLenum>(src), static_cast<GLenum>(dst)});
    return 0;
}

// Matrix and integer-vector uniform arrays: `per` numbers per element.
template <class Number, class Set>
int uniformArray(lua_State* L, const char* display, const char* function, size_t per, const char* arrayName, Set&& set)
{
    if (!L)
        return 0;
    // argc counts location, values table and element count after the program.
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return bind::arityError(L, bind::Format::Member, display, argc, 3);
    auto* program = bind::self<GLProgram>(L, "cc.GLProgram", function);
    int location = 0;
    unsigned int count = 0;
    // The location is at 2 and the element count at 4, and the values table sits between them at
    // 3.
    if (!luaval_to_int32(L, 2, &location, function) || !luaval_to_uint32(L, 4, &count, function))
        return luaL_error(L, "Parse params error in the %s", function);
    // In size_t, so the product cannot wrap; refused past what any shader holds.
    const size_t numbers = size_t(count) * per;
    // Example: Matrix3fv with count 2 gives 18 numbers. Count 0 still allocates one slot, so
    // `values` is non-null and the setter is called with 0 elements. 4097 4x4 matrices make 65552
    // numbers and are refused.
    std::unique_ptr<Number[]> values(numbers <= kMaxUniformNumbers ? new (std::nothrow) Number[numbers ? numbers : 1]
                                                                   : nullptr);
    if (!values)
        return luaL_error(L, "Allocate %s in the %s failed!", arrayName, function);
    // When argument 3 is not a table every number is 0; missing or non-numeric entries of a table
    // also become 0.
    const bool table = lua_istable(L, 3);
    for (size_t k = 0; k < numbers; ++k)
    {
        double d = 0;
        if (table)
        {
            lua_rawgeti(L, 3, static_cast<int>(k + 1));
            d = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
            lua_pop(L, 1);
        }
        // For integer arrays, values that are not finite or lie outside the int32 range become 0,
        // and the rest truncate toward zero, so -7.9 becomes -7.
        if constexpr (std::is_integral<Number>::value)
            values[k] = std::isfinite(d) && std::fabs(d) < 2147483648.0 ? static_cast<Number>(d) : 0;
        else
            values[k] = static_cast<Number>(d);
    }
    set(program, location, values.get(), count);
    // Leaves only the program on the stack and returns it, so calls can be chained.
    lua_settop(L, 1);
    return 1;
}

// Pushes exactly one value: the converted uniform, or nil when the program has no uniform of that
// name.
void pushUniform(lua_State* L, const Uniform* uniform)
{
    if (uniform)
        uniform_to_luaval(L, *uniform);
    else
        lua_pushnil(L);
}

} // namespace

// Arguments after the node: point table, count, fill colour, border width, border colour.
int tolua_tessera_DrawNode_drawPolygon(lua_State* L)
{
    if (!L)
        return 0;
    const char* function = "tolua_tessera_DrawNode_drawPolygon";
    const int argc = lua_gettop(L) - 1;
    if (argc != 5)
        return manual::wrongCount(L, "cc.DrawNode:drawPolygon", argc, 5);
    auto* node = bind::self<DrawNode>(L, "cc.DrawNode", function);
    // A plain number; held to the table's length before anything is
    // allocated, so a script's count never sizes memory by itself.
    const double announced = lua_isnumber(L, 3) ? lua_tonumber(L, 3) : 0;
    const size_t length = lua_istable(L, 2) ? lua_objlen(L, 2) : 0;
    size_t count = 0;
    // Example: an announced 10 with a 4-entry table draws 4 points and an announced 2.9 draws 2.
    // Anything below 1, or a non-number, gives 0 and the wrong-count error.
    if (announced >= 1)
        count = announced >= static_cast<double>(length) ? length : static_cast<size_t>(announced);
    // The upper bound keeps the later cast of count to int exact.
    if (count == 0 || count > static_cast<size_t>(INT32_MAX))
        return manual::wrongCount(L, "cc.DrawNode:drawPolygon", argc, 5);
    std::unique_ptr<Vec2[]> points = readPoints(L, 2, count, function);
    if (!points)
        return 0;
    Color4F fill;
    Color4F border;
    double width = 0;
    // An unreadable colour or width draws nothing; the points are freed by the unique_ptr.
    if (!colourAt(L, 4, &fill, function) || !luaval_to_number(L, 5, &width, function) ||
        !colourAt(L, 6, &border, function))
        return 0;
    node->drawPolygon(points.get(), static_cast<int>(count), fill, static_cast<float>(width), border);
    return 0;
}

int tolua_tessera_DrawNode_drawSolidPoly(lua_State* L)
{
    const char* function = "tolua_tessera_DrawNode_drawSolidPoly";
    // argc 3: points, count, and the fill colour at index 4.
    return drawPointList(L, "cc.DrawNode:drawSolidPoly", bind::Format::Member, 3, 3, 3, function,
                         [&](DrawNode* node, const Vec2* points, unsigned int count, int) {
                             Color4F colour;
                             if (colourAt(L, 4, &colour, function))
                                 node->drawSolidPoly(points, count, colour);
                         });
}

int tolua_tessera_DrawNode_drawPoly(lua_State* L)
{
    const char* function = "tolua_tessera_DrawNode_drawPoly";
    // argc 4: points, count, the closed flag at 4 and the colour at 5.
    return drawPointList(L, "cc.DrawNode:drawPoly", bind::Format::Member, 4, 4, 4, function,
                         [&](DrawNode* node, const Vec2* points, unsigned int count, int) {
                             bool closed = false;
                             Color4F colour;
                             if (luaval_to_boolean(L, 4, &closed, function) && colourAt(L, 5, &colour, function))
                                 node->drawPoly(points, count, closed, colour);
                         });
}

int tolua_tessera_DrawNode_drawPoints(lua_State* L)
{
    const char* function = "tolua_tessera_DrawNode_drawPoints";
    // Takes 3 or 4 arguments; the lambda uses argc to choose between the two overloads.
    return drawPointList(L, "cc.DrawNode:drawPoints", bind::Format::Member, 3, 3, 4, function,
                         [&](DrawNode* node, const Vec2* points, unsigned int count, int argc) {
                             Color4F colour;
                             // Three arguments carry no size, so the colour sits at index 4 and
                             // the overload without a size is called.
                             if (argc == 3)
                             {
                                 if (colourAt(L, 4, &colour, function))
                                     node->drawPoints(points, count, colour);
                                 return;
                             }
                             // Four arguments put the size at 4 and the colour at 5, as in
                             // node:drawPoints(pts, 3, 2.5, colour).
                             double size = 0;
                             if (luaval_to_number(L, 4, &size, function) && colourAt(L, 5, &colour, function))
                                 node->drawPoints(points, count, static_cast<float>(size), colour);
                         });
}

int tolua_tessera_DrawNode_drawCardinalSpline(lua_State* L)
{
    if (!L)
        return 0;
    const char* function = "tolua_tessera_DrawNode_drawCardinalSpline";
    const int argc = lua_gettop(L) - 1;
    // Arguments after the node: control points, tension, segment count, colour; the colour at 5 is
    // checked before the segment count at 4 is read.
    if (argc != 4)
        return bind::arityError(L, bind::Format::Member, "cc.DrawNode:drawCardinalSpline", argc, 4);
    auto* node = bind::self<DrawNode>(L, "cc.DrawNode", function);
    PointArray* points = splinePoints(L, 2, function);
    double tension = 0;
    Color4F colour;
    // If the points, the tension or the colour fail to convert, nothing is drawn.
    if (!points || !luaval_to_number(L, 3, &tension, function) || !colourAt(L, 5, &colour, function))
        return 0;
    // The node refuses more segments than its buffers hold (logged), so a
    // script's count never sizes memory by itself.
    node->drawCardinalSpline(points, static_cast<float>(tension), countAt(L, 4, function), colour);
    return 0;
}

int tolua_tessera_DrawNode_drawCatmullRom(lua_State* L)
{
    if (!L)
        return 0;
    const char* function = "tolua_tessera_DrawNode_drawCatmullRom";
    const int argc = lua_gettop(L) - 1;
    // Arguments after the node: control points at 2, segment count at 3, colour at 4.
    if (argc != 3)
        return bind::arityError(L, bind::Format::Member, "cc.DrawNode:drawCatmullRom", argc, 3);
    auto* node = bind::self<DrawNode>(L, "cc.DrawNode", function);
    PointArray* points = splinePoints(L, 2, function);
    Color4F colour;
    if (!points || !colourAt(L, 4, &colour, function))
        return 0;
    // An unreadable segment count is passed as 0.
    node->drawCatmullRom(points, countAt(L, 3, function), colour);
    return 0;
}

int tolua_tessera_DrawNode_setBlendFunc01(lua_State* L)
{
    // Each of the eight wrappers binds blendFunc01 to one class's Lua type name and that class's
    // table-form setter.
    return blendFunc01<DrawNode>(L, "cc.DrawNode", lua_tessera_DrawNode_setBlendFunc);
}
int tolua_tessera_Sprite_setBlendFunc01(lua_State* L)
{
    return blendFunc01<Sprite>(L, "cc.Sprite", lua_tessera_Sprite_setBlendFunc);
}
int tolua_tessera_LayerColor_setBlendFunc01(lua_State* L)
{
    return blendFunc01<LayerColor>(L, "cc.LayerColor", lua_tessera_LayerColor_setBlendFunc);
}
int tolua_tessera_ParticleSystem_setBlendFunc01(lua_State* L)
{
    return blendFunc01<ParticleSystem>(L, "cc.ParticleSystem", lua_tessera_ParticleSystem_setBlendFunc);
}
int tolua_tessera_SpriteBatchNode_setBlendFunc01(lua_State* L)
{
    return blendFunc01<SpriteBatchNode>(L, "cc.SpriteBatchNode", lua_tessera_SpriteBatchNode_setBlendFunc);
}
int tolua_tessera_MotionStreak_setBlendFunc01(lua_State* L)
{
    return blendFunc01<MotionStreak>(L, "cc.MotionStreak", lua_tessera_MotionStreak_setBlendFunc);
}
int tolua_tessera_AtlasNode_setBlendFunc01(lua_State* L)
{
    return blendFunc01<AtlasNode>(L, "cc.AtlasNode", lua_tessera_AtlasNode_setBlendFunc);
}
int tolua_tessera_ParticleBatchNode_setBlendFunc01(lua_State* L)
{
    return blendFunc01<ParticleBatchNode>(L, "cc.ParticleBatchNode", lua_tessera_ParticleBatchNode_setBlendFunc);
}

int tolua_tessera_GLProgram_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s wrong number of arguments: %d, was expecting %d\n", "cc.GLProgram:create", argc, 2);
    std::string vertex;
    std::string fragment;
    luaval_to_std_string(L, 2, &vertex, "tolua_tessera_GLProgram_create");
    luaval_to_std_string(L, 3, &fragment, "tolua_tessera_GLProgram_create");
    // A nothrow allocation; if it fails, the function returns without pushing a value.
    auto* program = new (std::nothrow) GLProgram();
    if (!program)
        return 0;
    // Autoreleased, so this function keeps no reference of its own; it is then initialised from
    // the two file names and pushed as cc.GLProgram.
    program->autorelease();
    program->initWithFilenames(vertex, fragment);
    object_to_luaval<GLProgram>(L, "cc.GLProgram", program);
    return 1;
}

int tolua_tessera_GLProgram_getProgram(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, "cc.GLProgram:getProgram", argc, 0);
    auto* program = bind::self<GLProgram>(L, "cc.GLProgram", "tolua_tessera_GLProgram_getProgram");
    // The GL program handle is pushed as a plain Lua number.
    lua_pushnumber(L, program->getProgram());
    return 1;
}

int tolua_tessera_GLProgram_setUniformLocationF32(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // One location plus one to four floats, so argc runs from 2 to 5.
    if (argc < 2 || argc > 5)
        return luaL_error(L, " %s has wrong number of arguments: %d, was expecting %d\n",
                          "cc.GLProgram:setUniformLocationF32", argc, 2);
    const char* function = "tolua_tessera_GLProgram_setUniformLocationF32";
    auto* program = bind::self<GLProgram>(L, "cc.GLProgram", function);
    int location = 0;
    double f[4] = {0, 0, 0, 0};
    if (!luaval_to_int32(L, 2, &location, function))
        return 0;
    // Reads argc-1 floats from index 3 on. With argc 4 it reads 3, 4 and 5 and leaves f[3] at 0;
    // any failed conversion sets nothing.
    for (int i = 0; i < argc - 1; ++i)
        if (!luaval_to_number(L, 3 + i, &f[i], function))
            return 0;
    const auto v = [&f](int i) { return static_cast<GLfloat>(f[i]); };
    // The float count picks the setter: argc 2 sets one float and argc 5 sets four.
    switch (argc)
    {
    case 2:
        program->setUniformLocationWith1f(location, v(0));
        break;
    case 3:
        program->setUniformLocationWith2f(location, v(0), v(1));
        break;
    case 4:
        program->setUniformLocationWith3f(location, v(0), v(1), v(2));
        break;
    default:
        program->setUniformLocationWith4f(location, v(0), v(1), v(2), v(3));
        break;
    }
    return 0;
}

int lua_tessera_GLProgram_getUniform(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, bind::Format::Member, "cc.GLProgram:getUniform", argc, 1);
    auto* program = bind::self<GLProgram>(L, "cc.GLProgram", "lua_tessera_GLProgram_getUniform");
    // A name that is not a string returns no value at all, not even nil.
    if (lua_type(L, 2) != LUA_TSTRING)
        return 0;
    pushUniform(L, program->getUniform(lua_tostring(L, 2)));
    return 1;
}

int lua_tessera_GLProgram_getVertexAttrib(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, bind::Format::Member, "cc.GLProgram:getVertexAttrib", argc, 1);
    auto* program = bind::self<GLProgram>(L, "cc.GLProgram", "lua_tessera_GLProgram_getVertexAttrib");
    if (lua_type(L, 2) != LUA_TSTRING)
        return 0;
    const VertexAttrib* attrib = program->getVertexAttrib(lua_tostring(L, 2));
    // As in getUniform, an unknown attribute name yields nil.
    if (attrib)
        vertexattrib_to_luaval(L, *attrib);
    else
        lua_pushnil(L);
    return 1;
}

// Each expansion defines a named Lua entry point that forwards to uniformArray with a lambda
// calling GLProgram's matching setter. Matrix setters take PER numbers per element (4, 9 or 16),
// and int-vector setters take N.
#define TS_MATRIX_SETTER(N, PER)                                                                                       \
    int lua_tessera_GLProgram_setUniformLocationWithMatrix##N##fv(lua_State* L)                                        \
    {                                                                                                                  \
        return uniformArray<GLfloat>(L, "cc.GLProgram:setUniformLocationWithMatrix" #N "fv",                           \
                                     "lua_tessera_GLProgram_setUniformLocationWithMatrix" #N "fv", PER, "matrixArry",  \
                                     [](GLProgram* p, GLint at, const GLfloat* v, unsigned int n) {                    \
                                         p->setUniformLocationWithMatrix##N##fv(at, v, n);                             \
                                     });                                                                               \
    }
#define TS_IVEC_SETTER(N)                                                                                              \
    int lua_tessera_GLProgram_setUniformLocationWith##N##iv(lua_State* L)                                              \
    {                                                                                                                  \
        return uniformArray<GLint>(L, "cc.GLProgram:setUniformLocationWith" #N "iv",                                   \
                                   "lua_tessera_GLProgram_setUniformLocationWith" #N "iv", N, "intArray",              \
                                   [](GLProgram* p, GLint at, const GLint* v, unsigned int n) {                        \
                                       p->setUniformLocationWith##N##iv(at, v, n);                                     \
                                   });                                                                                 \
    }

TS_MATRIX_SETTER(2, 4)
TS_MATRIX_SETTER(3, 9)
TS_MATRIX_SETTER(4, 16)
TS_IVEC_SETTER(2)
TS_IVEC_SETTER(3)
TS_IVEC_SETTER(4)

#undef TS_MATRIX_SETTER
#undef TS_IVEC_SETTER

int lua_tessera_GLProgramState_setVertexAttribPointer(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    const char* function = "lua_tessera_GLProgramState_setVertexAttribPointer";
    if (argc != 6)
        return bind::arityError(L, bind::Format::Member, "cc.GLProgramState:setVertexAttribPointer", argc, 6);
    auto* state = bind::self<GLProgramState>(L, "cc.GLProgramState", function);
    std::string name;
    int size = 0;
    unsigned int type = 0;
    bool normalized = false;
    int stride = 0;
    long offset = 0;
    // Any failed conversion sets nothing and returns no value.
    if (!luaval_to_std_string(L, 2, &name, function) || !luaval_to_int32(L, 3, &size, function) ||
        !luaval_to_uint32(L, 4, &type, function) || !luaval_to_boolean(L, 5, &normalized, function) ||
        !luaval_to_int32(L, 6, &stride, function) || !luaval_to_long(L, 7, &offset, function))
        return 0;
    // The number is an offset into the bound array buffer. With none bound GL
    // would read it as a client address: a script's number never becomes one.
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    if (buffer == 0 || offset < 0)
    {
        log("cc.GLProgramState:setVertexAttribPointer: '%s' needs a bound array buffer and an offset of 0 or more",
            name.c_str());
        return 0;
    }
    // The offset becomes a pointer through intptr_t; for example 12 means byte 12 of the bound
    // array buffer.
    state->setVertexAttribPointer(name, size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                                  reinterpret_cast<GLvoid*>(static_cast<intptr_t>(offset)));
    // Returns the state itself for chaining.
    lua_settop(L, 1);
    return 1;
}

int tolua_tessera_Texture2D_setTexParameters(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 4)
        return luaL_error(
            L, "'setTexParameters' function of Texture2D wrong number of arguments: %d, was expecting %d\n", argc, 4);
    auto* texture = bind::self<Texture2D>(L, "cc.Texture2D", "tolua_tessera_Texture2D_setTexParameters");
    // Four texture parameters in argument order, each read as a plain number.
    GLuint values[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        const double d = lua_isnumber(L, 2 + i) ? lua_tonumber(L, 2 + i) : 0;
        // Non-numbers, negatives and values at or above 2^32 become 0; others truncate, so 33.6
        // becomes 33.
        values[i] = d >= 0 && d < 4294967296.0 ? static_cast<GLuint>(d) : 0;
    }
    texture->setTexParameters(Texture2D::TexParams{values[0], values[1], values[2], values[3]});
    return 0;
}

} // namespace tessera
