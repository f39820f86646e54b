/*
 * Lua bindings for cc.Node and cc.Scheduler, each following one pattern: count the arguments after
 * self, reject a wrong count through manual::wrongCount or wrongCountBlank, resolve self with
 * bind::self, convert the remaining arguments, then call the engine. Script functions become
 * registry ids through toluafix_ref_function. Ids handed to ScriptHandlerMgr, the node's update or
 * the scheduler stay there; enumerateChildren drops its id when the walk ends, and
 * scheduleScriptFunc drops an id that no entry took. Setters answer with self through returnSelf,
 * so calls can chain.
 */
#include "scripting/bindings/manual/LuaNodeManual.h"

#include <string>

#include "core/Scheduler.h"
#include "scene/Node.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Cuts the stack down to self at index 1 and returns that one value, so node:setContentSize(100,
// 50):setAnchorPoint(0.5, 0.5) chains on the same node.
int returnSelf(lua_State* L)
{
    lua_settop(L, 1);
    return 1;
}

} // namespace

int tolua_tessera_Node_registerScriptHandler(lua_State* L)
{
    if (!L)
        return 0;
    // Index 1 is self, so argc counts only the script's arguments, which start at index 2.
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.Node:registerScriptHandler", argc, 1);
    Node* node = bind::self<Node>(L, "cc.Node", "tolua_tessera_Node_registerScriptHandler");
    // The function at index 2 becomes a registry id that ScriptHandlerMgr files under this node
    // with the NODE type.
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, HandlerType::NODE);
    return 0;
}

int tolua_tessera_Node_unregisterScriptHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, "cc.Node:unregisterScriptHandler", argc, 0);
    Node* node = bind::self<Node>(L, "cc.Node", "tolua_tessera_Node_unregisterScriptHandler");
    // Keyed by the same node and NODE type that registerScriptHandler uses.
    ScriptHandlerMgr::getInstance()->removeObjectHandler(node, HandlerType::NODE);
    return 0;
}

int tolua_Tessera_Node_scheduleUpdateWithPriorityLua(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // Script form is node:scheduleUpdateWithPriorityLua(f, priority): the function sits at index 2
    // and the priority at index 3.
    if (argc != 2)
        return manual::wrongCount(L, "cc.Node:scheduleUpdateWithPriorityLua", argc, 2);
    Node* node = bind::self<Node>(L, "cc.Node", "tolua_Tessera_Node_scheduleUpdateWithPriorityLua");
    // The priority first: a refused call makes no handler id that nobody would release.
    int priority = 0;
    if (!luaval_to_int32(L, 3, &priority, "cc.Node:scheduleUpdateWithPriorityLua"))
        return 0;
    node->scheduleUpdateWithPriorityLua(toluafix_ref_function(L, 2, 0), priority);
    return 0;
}

int tolua_tessera_Node_unscheduleUpdate(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, "cc.Node:unscheduleUpdate", argc, 0);
    bind::self<Node>(L, "cc.Node", "tolua_tessera_Node_unscheduleUpdate")->unscheduleUpdate();
    return 0;
}

int tolua_tessera_Node_getPosition(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // Accepts zero to two extra arguments; more than two raises a Lua error through luaL_error.
    if (argc > 2)
        return luaL_error(L, "%s function in Node has wrong number of arguments: %d, was expecting %d\n",
                          "cc.Node:getPosition", argc, 0);
    Node* node = bind::self<Node>(L, "cc.Node", "tolua_tessera_Node_getPosition");
    // The arguments are only starting values; the getter overwrites both.
    float x = argc >= 1 ? static_cast<float>(lua_tonumber(L, 2)) : 0.0f;
    float y = argc >= 2 ? static_cast<float>(lua_tonumber(L, 3)) : 0.0f;
    node->getPosition(&x, &y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    // Two results, so a script writes local x, y = node:getPosition().
    return 2;
}

int tolua_tessera_Node_setContentSize(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // Takes node:setContentSize(width, height) as two numbers, or node:setContentSize(size) as one
    // value for luaval_to_size; any other count is refused.
    if (argc != 1 && argc != 2)
        return manual::wrongCountBlank(L, "cc.Node:setContentSize", argc, 1);
    Node* node = bind::self<Node>(L, "cc.Node", "tolua_tessera_Node_setContentSize");
    Size size;
    if (argc == 2)
    {
        double width = 0, height = 0;
        // A failed conversion returns no results and leaves the node's size unchanged.
        if (!bind::toNumber(L, 2, &width, "cc.Node:setContentSize") ||
            !bind::toNumber(L, 3, &height, "cc.Node:setContentSize"))
            return 0;
        size.setSize(static_cast<float>(width), static_cast<float>(height));
    }
    else if (!luaval_to_size(L, 2, &size, "cc.Node:setContentSize"))
        return 0;
    node->setContentSize(size);
    return returnSelf(L);
}

int tolua_tessera_Node_setAnchorPoint(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return manual::wrongCountBlank(L, "cc.Node:setAnchorPoint", argc, 1);
    Node* node = bind::self<Node>(L, "cc.Node", "tolua_tessera_Node_setAnchorPoint");
    Vec2 point;
    // Same two forms as setContentSize: two numbers such as (0.5, 0.5), or one value for
    // luaval_to_vec2.
    if (argc == 2)
    {
        double x = 0, y = 0;
        if (!bind::toNumber(L, 2, &x, "cc.Node:setAnchorPoint") || !bind::toNumber(L, 3, &y, "cc.Node:setAnchorPoint"))
            return 0;
        point.set(static_cast<float>(x), static_cast<float>(y));
    }
    else if (!luaval_to_vec2(L, 2, &point, "cc.Node:setAnchorPoint"))
        return 0;
    node->setAnchorPoint(point);
    return returnSelf(L);
}

int lua_tessera_Node_enumerateChildren(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return manual::wrongCountBlank(L, "enumerateChildren", argc, 2);
    Node* node = bind::self<Node>(L, "cc.Node", "lua_tessera_Node_enumerateChildren");
    const int kind = lua_type(L, 2);
    // The type at index 2 picks the walk: a string, number or nil searches by name; a boolean
    // walks the children with that value as the recursive flag; any other type is refused.
    const bool byName = kind == LUA_TSTRING || kind == LUA_TNUMBER || kind == LUA_TNIL;
    if (!byName && kind != LUA_TBOOLEAN)
        return manual::wrongCountBlank(L, "enumerateChildren", argc, 2);
    std::string name;
    // Nil leaves the name empty; a number is read as its text, so 7 searches for "7".
    if (kind != LUA_TNIL && byName)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, 2, &length);
        name.assign(text, length);
    }
    // Stays false on the name path, where it is not used.
    const bool recursive = !byName && lua_toboolean(L, 2);

    // The id lives only for this call: each visited child is pushed as the handler's one argument,
    // and a nonzero result from manual::callHandler makes the predicate return true.
    const int handler = toluafix_ref_function(L, 3, 0);
    auto predicate = [L, handler](Node* child) {
        object_to_luaval<Node>(L, "cc.Node", child);
        return manual::callHandler(L, handler, 1) != 0;
    };
    // The predicate may take the node out of its parent: it stays alive for the
    // walk (the walk itself holds the children it visits).
    node->retain();
    if (byName)
        node->enumerateChildren(name, predicate);
    else
        node->enumerateChildren(recursive, predicate);
    node->release();
    // The predicate was the id's only user and the walk has returned, so the id is released here.
    toluafix_remove_function_by_refid(L, handler);
    return returnSelf(L);
}

int lua_tessera_Node_setAdditionalTransform(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCountBlank(L, "cc.Node:setAdditionalTransform", argc, 1);
    Node* node = bind::self<Node>(L, "cc.Node", "lua_tessera_Node_setAdditionalTransform");
    AffineTransform affine;
    // An affine transform is tried first; only when that conversion fails is the same value read
    // as a Mat4, and a value that is neither is reported through wrongCountBlank.
    if (luaval_to_affinetransform(L, 2, &affine, "cc.Node:setAdditionalTransform"))
    {
        node->setAdditionalTransform(affine);
        return returnSelf(L);
    }
    Mat4 matrix = Mat4::IDENTITY;
    if (!luaval_to_mat4(L, 2, &matrix, "cc.Node:setAdditionalTransform"))
        return manual::wrongCountBlank(L, "cc.Node:setAdditionalTransform", argc, 1);
    node->setAdditionalTransform(matrix);
    return returnSelf(L);
}

int lua_tessera_Node_setRotationQuat(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCountBlank(L, "cc.Node:setRotationQuat", argc, 1);
    Node* node = bind::self<Node>(L, "cc.Node", "lua_tessera_Node_setRotationQuat");
    Quaternion quat;
    // A value that does not convert to a quaternion is reported the same way as a wrong count, and
    // the node keeps its rotation.
    if (!luaval_to_quaternion(L, 2, &quat, "cc.Node:setRotationQuat"))
        return manual::wrongCountBlank(L, "cc.Node:setRotationQuat", argc, 1);
    node->setRotationQuat(quat);
    return returnSelf(L);
}

int tolua_tessera_Scheduler_scheduleScriptFunc(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return manual::wrongCount(L, "cc.Scheduler:scheduleScriptFunc", argc, 3);
    Scheduler* scheduler = bind::self<Scheduler>(L, "cc.Scheduler", "tolua_tessera_Scheduler_scheduleScriptFunc");
    // Script form is scheduler:scheduleScriptFunc(f, interval, paused); a nil interval reads as 0
    // and a nil paused flag as false.
    const float interval = static_cast<float>(tolua_tonumber(L, 3, 0));
    const bool paused = tolua_toboolean(L, 4, 0) != 0;
    const int handler = toluafix_ref_function(L, 2, 0);
    const unsigned int entry = scheduler->scheduleScriptFunc(static_cast<unsigned int>(handler), interval, paused);
    // No entry took the id: nobody else would release it.
    if (!entry && handler)
        toluafix_remove_function_by_refid(L, handler);
    // The entry id goes back to the script as a number, 0 when nothing was scheduled; this is the
    // value unscheduleScriptEntry expects.
    lua_pushnumber(L, entry);
    return 1;
}

int tolua_tessera_Scheduler_unscheduleScriptEntry(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.Scheduler:unscheduleScriptEntry", argc, 1);
    Scheduler* scheduler = bind::self<Scheduler>(L, "cc.Scheduler", "tolua_tessera_Scheduler_unscheduleScriptEntry");
    // The number at index 2 is turned into an unsigned id by conversions_detail::toUint32 before
    // it reaches the scheduler.
    scheduler->unscheduleScriptEntry(conversions_detail::toUint32(tolua_tonumber(L, 2, 0)));
    return 0;
}

} // namespace tessera
