// The table "cc.utils" and the math globals. None of these functions raises a
// Lua error for bad arguments: a value that does not convert (a nil node
// included) gives no results.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "platform/Image.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "renderer/Texture2DPixelFormat.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

// Method form: slot 1 is the table itself.
bool nodeAt(lua_State* L, int index, Node** out, const char* function)
{
    // Only a full userdata reaches the cc.Node lookup, so nil, a table or a number at the slot
    // fails at once and the caller returns no results.
    return lua_type(L, index) == LUA_TUSERDATA && bind::toLiveObject<Node>(L, index, "cc.Node", out, function);
}

// Accepts a string or a number; for a number, lua_tolstring turns the slot itself into a string,
// so 42 becomes "42". The length is taken from Lua, so embedded zero bytes survive.
std::string stringOr(lua_State* L, int index, const char* fallback)
{
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return fallback;
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// lua_isnumber also accepts numeric strings, so "1.5" gives 1.5, while nil, an absent slot, a
// table or "abc" give the fallback.
double numberOr(lua_State* L, int index, double fallback)
{
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : fallback;
}

// Saturates rather than overflowing the cast: NaN gives 0, 3e9 gives 2147483647, -5e9 gives
// -2147483648, and in-range values truncate toward zero, so -2.7 gives -2.
int clampedInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(d);
}

// Pushes one new table with fields x, y, z and w, leaving it on top of the stack for the caller to
// return.
void vec4ToLua(lua_State* L, const Vec4& v)
{
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, v.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, v.y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, v.z);
    lua_setfield(L, -2, "z");
    lua_pushnumber(L, v.w);
    lua_setfield(L, -2, "w");
}

// Slot 2 must be a function, or nothing happens and no results are returned. A reference to it is
// held until the capture reports, then the handler is called with (succeeded, path) and the
// reference is released.
int utilsCaptureScreen(lua_State* L)
{
    if (!lua_isfunction(L, 2))
        return 0;
    const int handler = toluafix_ref_function(L, 2, 0);
    const std::string file = stringOr(L, 3, "");
    utils::captureScreen(
        [handler](bool succeeded, const std::string& path) {
            // The engine is looked up when the capture finishes rather than when it starts. With
            // no engine at that point, the handler is not called.
            LuaEngine* engine = manual::luaEngine();
            if (!engine)
                return;
            LuaStack* stack = engine->getLuaStack();
            stack->pushBoolean(succeeded);
            stack->pushString(path.c_str(), static_cast<int>(path.size()));
            stack->executeFunctionByHandler(handler, 2);
            // Each captureScreen call makes its own reference, so releasing it after the single
            // call lets that function be collected.
            toluafix_remove_function_by_refid(stack->getLuaState(), handler);
        },
        file);
    return 0;
}

int utilsFindChildren(lua_State* L)
{
    Node* node = nullptr;
    if (!nodeAt(L, 2, &node, "tolua_tessera_utils_findChildren"))
        return 0;
    const std::vector<Node*> found = utils::findChildren(*node, stringOr(L, 3, ""));
    // The array part is sized for every found entry, but null entries are skipped and the index
    // only advances on a push. Results {a, null, b} therefore become {a, b} with no hole.
    lua_createtable(L, static_cast<int>(found.size()), 0);
    int index = 1;
    for (Node* child : found)
    {
        if (!child)
            continue;
        object_to_luaval<Node>(L, "cc.Node", child);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

int utilsFindChild(lua_State* L)
{
    Node* node = nullptr;
    if (!nodeAt(L, 2, &node, "tolua_tessera_utils_findChild"))
        return 0;
    Node* child = nullptr;
    // The overload follows the Lua type of slot 3. A number goes through clampedInt to the integer
    // form, a string goes to the name form, and nil or absent searches by an empty name. Any other
    // type, such as a table or boolean, is passed as integer 0.
    switch (lua_type(L, 3))
    {
    case LUA_TNUMBER:
        child = utils::findChild(node, clampedInt(lua_tonumber(L, 3)));
        break;
    case LUA_TSTRING:
        child = utils::findChild(node, stringOr(L, 3, ""));
        break;
    case LUA_TNIL:
    case LUA_TNONE:
        child = utils::findChild(node, std::string());
        break;
    default:
        child = utils::findChild(node, 0);
        break;
    }
    object_to_luaval<Node>(L, "cc.Node", child);
    return 1;
}

int utilsGetCascadeBoundingBox(lua_State* L)
{
    Node* node = nullptr;
    if (!nodeAt(L, 2, &node, "tolua_tessera_utils_getCascadeBoundingBox"))
        return 0;
    // The cascade bounding box is pushed through rect_to_luaval as one value.
    rect_to_luaval(L, utils::getCascadeBoundingBox(node));
    return 1;
}

int utilsGetFileMD5Hash(lua_State* L)
{
    // A missing or non-string path is passed as an empty string. The hash is pushed with its exact
    // length.
    const std::string hash = utils::getFileMD5Hash(stringOr(L, 2, ""));
    lua_pushlstring(L, hash.data(), hash.size());
    return 1;
}

int utilsCaptureNode(lua_State* L)
{
    Node* node = nullptr;
    if (!nodeAt(L, 2, &node, "tolua_tessera_utils_captureNode"))
        return 0;
    // The scale defaults to 1.0 when slot 3 is absent or not numeric.
    const auto scale = static_cast<float>(numberOr(L, 3, 1.0));
    bind::pushNewObject<Image>(L, "cc.Image", utils::captureNode(node, scale));
    return 1;
}

int utilsCaptureNodeSprite(lua_State* L)
{
    Node* node = nullptr;
    if (!nodeAt(L, 2, &node, "tolua_tessera_utils_captureNodeSprite"))
        return 0;
    // The format code comes from slot 3 as an int after saturating conversion, so 2.9 gives 2 and
    // a huge number cannot overflow before the range check below.
    const int code = clampedInt(numberOr(L, 3, 2.0));
    // Only the plain formats a render target can be made in: a compressed or
    // unknown code would ask the renderer for a target it cannot make.
    if (code < static_cast<int>(Texture2DPixelFormat::BGRA8888) ||
        code > static_cast<int>(Texture2DPixelFormat::RGB5A1))
    {
        log("cc.utils:captureNodeSprite: pixel format %d is not one a node can be drawn into", code);
        // Unlike a bad node, which gives no results, a refused format returns an explicit nil
        // after the log line.
        lua_pushnil(L);
        return 1;
    }
    // Slot 4 defaults to 1.0, and slots 5 and 6 default to 0.0, each read through numberOr so
    // non-numbers also take the default.
    Sprite* sprite =
        utils::captureNodeSprite(node, static_cast<Texture2DPixelFormat>(code), static_cast<float>(numberOr(L, 4, 1.0)),
                                 static_cast<float>(numberOr(L, 5, 0.0)), static_cast<float>(numberOr(L, 6, 0.0)));
    object_to_luaval<Sprite>(L, "cc.Sprite", sprite);
    return 1;
}

int utilsGettime(lua_State* L)
{
    lua_pushnumber(L, utils::gettime());
    return 1;
}

int utilsGetTimeInMilliseconds(lua_State* L)
{
    // The millisecond count is converted to a Lua number (a double), so it stays exact only up to
    // 2^53.
    lua_pushnumber(L, static_cast<lua_Number>(utils::getTimeInMilliseconds()));
    return 1;
}

// ---- math globals: arguments from slot 1 ----

bool mat4At(lua_State* L, int index, Mat4* out, const char* function)
{
    *out = Mat4::IDENTITY;
    // Only a table is tried. Because *out was set to identity first, callers always hold a defined
    // matrix even when the conversion is refused.
    return lua_istable(L, index) && luaval_to_mat4(L, index, out, function);
}

int mathGetInversed(lua_State* L)
{
    Mat4 m;
    if (!mat4At(L, 1, &m, "mat4_getInversed"))
        return 0;
    // The inverse is computed on the converted copy and pushed as a new Lua value.
    mat4_to_luaval(L, m.getInversed());
    return 1;
}

int mathTransformVector(lua_State* L)
{
    // The form is chosen by argument count. Two or three arguments mean (matrix, vec4) and return
    // an x/y/z/w table; five or six mean (matrix, x, y, z, w) and return a vec3. A trailing extra
    // argument is ignored, and any other count gives no results.
    const int top = lua_gettop(L);
    Mat4 m;
    if (top == 2 || top == 3)
    {
        Vec4 v;
        if (!mat4At(L, 1, &m, "mat4_transformVector") || !luaval_to_vec4(L, 2, &v, "mat4_transformVector"))
            return 0;
        Vec4 out;
        m.transformVector(v, &out);
        vec4ToLua(L, out);
        return 1;
    }
    if (top == 5 || top == 6)
    {
        if (!mat4At(L, 1, &m, "mat4_transformVector"))
            return 0;
        Vec3 out;
        // In the component form, each non-numeric component becomes 0, so mat4_transformVector(m,
        // 1, 2, nil, 1) transforms (1, 2, 0, 1).
        m.transformVector(static_cast<float>(numberOr(L, 2, 0.0)), static_cast<float>(numberOr(L, 3, 0.0)),
                          static_cast<float>(numberOr(L, 4, 0.0)), static_cast<float>(numberOr(L, 5, 0.0)), &out);
        vec3_to_luaval(L, out);
        return 1;
    }
    return 0;
}

int mathDecompose(lua_State* L)
{
    Mat4 m;
    if (!mat4At(L, 1, &m, "mat4_decompose"))
        return 0;
    // An absent argument counts as wanted; nil says "not wanted".
    const bool wantScale = !lua_isnil(L, 2) || lua_isnone(L, 2);
    const bool wantRotation = !lua_isnil(L, 3) || lua_isnone(L, 3);
    const bool wantTranslation = !lua_isnil(L, 4) || lua_isnone(L, 4);
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    // A wanted part must still convert from its slot, and any failure gives no results. The
    // converted values only seed the outputs that decompose fills.
    if (wantScale && !luaval_to_vec3(L, 2, &scale, "mat4_decompose"))
        return 0;
    if (wantRotation && !luaval_to_quaternion(L, 3, &rotation, "mat4_decompose"))
        return 0;
    if (wantTranslation && !luaval_to_vec3(L, 4, &translation, "mat4_decompose"))
        return 0;
    // With all three arguments nil there is nothing to compute, so no table is returned.
    if (!wantScale && !wantRotation && !wantTranslation)
        return 0;
    m.decompose(wantScale ? &scale : nullptr, wantRotation ? &rotation : nullptr,
                wantTranslation ? &translation : nullptr);
    // The result always has the three keys. Setting an unwanted part to nil leaves that key absent
    // from the table.
    lua_createtable(L, 0, 3);
    if (wantScale)
        vec3_to_luaval(L, scale);
    else
        lua_pushnil(L);
    lua_setfield(L, -2, "scale");
    if (wantRotation)
        quaternion_to_luaval(L, rotation);
    else
        lua_pushnil(L);
    lua_setfield(L, -2, "rotation");
    if (wantTranslation)
        vec3_to_luaval(L, translation);
    else
        lua_pushnil(L);
    lua_setfield(L, -2, "translation");
    return 1;
}

int mathMultiply(lua_State* L)
{
    Mat4 a;
    Mat4 b;
    if (!mat4At(L, 1, &a, "mat4_multiply") || !mat4At(L, 2, &b, "mat4_multiply"))
        return 0;
    // Copying a keeps the first argument's matrix unchanged while multiply builds a·b in place.
    Mat4 product = a;
    product.multiply(b);
    mat4_to_luaval(L, product);
    return 1;
}

int mathTranslate(lua_State* L)
{
    // Exactly two arguments are required, and any other count gives no results.
    if (lua_gettop(L) != 2)
        return 0;
    Mat4 m;
    Vec3 v;
    if (!mat4At(L, 1, &m, "mat4_translate") || !luaval_to_vec3(L, 2, &v, "mat4_translate"))
        return 0;
    // The translation is applied to the converted matrix, and the result goes back as a new Lua
    // value.
    m.translate(v);
    mat4_to_luaval(L, m);
    return 1;
}

int mathCreateRotationZ(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return 0;
    Mat4 m;
    double angle = 0;
    // The matrix argument is only checked for convertibility; createRotationZ then overwrites m
    // completely.
    if (!mat4At(L, 1, &m, "mat4_createRotationZ") || !luaval_to_number(L, 2, &angle, "mat4_createRotationZ"))
        return 0;
    Mat4::createRotationZ(static_cast<float>(angle), &m);
    mat4_to_luaval(L, m);
    return 1;
}

int mathSetIdentity(lua_State* L)
{
    if (lua_gettop(L) != 1)
        return 0;
    Mat4 m;
    if (!mat4At(L, 1, &m, "mat4_setIdentity"))
        return 0;
    // As with createRotationZ, the argument only has to convert; its contents are discarded.
    m.setIdentity();
    mat4_to_luaval(L, m);
    return 1;
}

int mathCreateTranslation(lua_State* L)
{
    Mat4 m;
    const int top = lua_gettop(L);
    // One argument is a vec3; three are separate numbers, each of which must convert. Any other
    // count gives no results.
    if (top == 1)
    {
        Vec3 v;
        if (!luaval_to_vec3(L, 1, &v, "mat4_createTranslation"))
            return 0;
        Mat4::createTranslation(v, &m);
    }
    else if (top == 3)
    {
        double xyz[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (!luaval_to_number(L, i + 1, &xyz[i], "mat4_createTranslation"))
                return 0;
        Mat4::createTranslation(static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2]), &m);
    }
    else
        return 0;
    mat4_to_luaval(L, m);
    return 1;
}

int mathCreateRotation(lua_State* L)
{
    Mat4 m;
    const int top = lua_gettop(L);
    if (top == 2)
    {
        Vec3 axis;
        double angle = 0;
        if (!luaval_to_vec3(L, 1, &axis, "mat4_createRotation"))
            return 0;
        // A nil angle skips conversion and keeps the initial 0, so createRotation(axis, nil)
        // yields a zero-angle rotation about axis.
        if (!lua_isnil(L, 2) && !luaval_to_number(L, 2, &angle, "mat4_createRotation"))
            return 0;
        Mat4::createRotation(axis, static_cast<float>(angle), &m);
    }
    else if (top == 1)
    {
        Quaternion q;
        if (!luaval_to_quaternion(L, 1, &q, "mat4_createRotation"))
            return 0;
        Mat4::createRotation(q, &m);
    }
    else
        return 0;
    mat4_to_luaval(L, m);
    return 1;
}

int mathCross(lua_State* L)
{
    const int top = lua_gettop(L);
    if (top != 2 && top != 3)
        return 0;
    Vec3 a;
    Vec3 b;
    Vec3 placeholder;
    if (!luaval_to_vec3(L, 1, &a, "vec3_cross") || !luaval_to_vec3(L, 2, &b, "vec3_cross"))
        return 0;
    // An optional third vec3 must convert but is not used; the result is always a × b.
    if (top == 3 && !luaval_to_vec3(L, 3, &placeholder, "vec3_cross"))
        return 0;
    Vec3 out;
    Vec3::cross(a, b, &out);
    vec3_to_luaval(L, out);
    return 1;
}

int mathIsLineIntersect(lua_State* L)
{
    // A wrong argument count still returns three values (false, 0, 0), whereas an unconvertible
    // point among four arguments returns nothing.
    if (lua_gettop(L) != 4)
    {
        lua_pushboolean(L, 0);
        lua_pushnumber(L, 0);
        lua_pushnumber(L, 0);
        return 3;
    }
    Vec2 p[4];
    for (int i = 0; i < 4; ++i)
        if (!luaval_to_vec2(L, i + 1, &p[i], "vec2_isLineIntersect"))
            return 0;
    float s = 0;
    float t = 0;
    // The points are passed as two segments, p[0]-p[1] and p[2]-p[3]. s and t are returned
    // whatever hit is.
    const bool hit = Vec2::isLineIntersect(p[0], p[1], p[2], p[3], &s, &t);
    lua_pushboolean(L, hit);
    lua_pushnumber(L, s);
    lua_pushnumber(L, t);
    return 3;
}

int mathRandom01(lua_State* L)
{
    // Scales std::rand by 2^-31, so the result lies in [0, RAND_MAX / 2^31], which is below 1 for
    // any RAND_MAX. Seeding is whatever std::srand last set.
    lua_pushnumber(L, std::rand() * (1.0 / 2147483648.0));
    return 1;
}

} // namespace

int register_all_tessera_module_manual(lua_State* L)
{
    if (!L)
        return 0;
    // The entry height is saved so that lua_settop can drop anything the tolua calls leave behind.
    // Each beginmodule below is matched by one endmodule.
    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    tolua_module(L, "utils", 0);
    tolua_beginmodule(L, "utils");
    tolua_function(L, "captureScreen", utilsCaptureScreen);
    tolua_function(L, "findChildren", utilsFindChildren);
    tolua_function(L, "findChild", utilsFindChild);
    tolua_function(L, "getCascadeBoundingBox", utilsGetCascadeBoundingBox);
    tolua_function(L, "getFileMD5Hash", utilsGetFileMD5Hash);
    tolua_function(L, "captureNode", utilsCaptureNode);
    tolua_function(L, "captureNodeSprite", utilsCaptureNodeSprite);
    tolua_function(L, "gettime", utilsGettime);
    tolua_function(L, "getTimeInMilliseconds", utilsGetTimeInMilliseconds);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_settop(L, top);
    return 0;
}

int register_all_tessera_math_manual(lua_State* L)
{
    if (!L)
        return 0;
    const int top = lua_gettop(L);
    // The math functions are registered in the root module, so scripts call them as plain globals
    // such as mat4_multiply.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_function(L, "mat4_getInversed", mathGetInversed);
    tolua_function(L, "mat4_transformVector", mathTransformVector);
    tolua_function(L, "mat4_decompose", mathDecompose);
    tolua_function(L, "mat4_multiply", mathMultiply);
    tolua_function(L, "mat4_translate", mathTranslate);
    tolua_function(L, "mat4_createRotationZ", mathCreateRotationZ);
    tolua_function(L, "mat4_setIdentity", mathSetIdentity);
    tolua_function(L, "mat4_createTranslation", mathCreateTranslation);
    tolua_function(L, "mat4_createRotation", mathCreateRotation);
    tolua_function(L, "vec3_cross", mathCross);
    tolua_function(L, "vec2_isLineIntersect", mathIsLineIntersect);
    tolua_function(L, "cc_mathutils_random", mathRandom01);
    tolua_endmodule(L);
    lua_settop(L, top);
    return 0;
}

} // namespace tessera
