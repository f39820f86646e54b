/*
 * Binds cc.GLNode and the hand-drawing tables for scripts in two steps. tolua_opengl_open declares
 * the class with create and setShaderProgram, and fills cc.DrawPrimitives and the global gl table.
 * register_glnode_manual then adds the draw handler functions to the class table it finds in the
 * registry, so it adds nothing unless the first step has run. Each binding checks its arguments
 * with tolua's type tests and raises tolua_error on a mismatch before touching the node.
 */
#include "scripting/bindings/manual/LuaOpenGL.h"

#include <typeinfo>

#include <lua.hpp>
#include <tolua++.h>

#include "renderer/GLProgram.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/lua/GLNode.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Lua owns no GLNode (create pushes it with its identity); a collector that
// runs all the same gives up a reference rather than deleting a shared node.
int collectGLNode(lua_State* L)
{
    // A null userdata gives nothing to release.
    if (auto* node = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr)))
        node->release();
    return 0;
}

GLNode* glNodeSelf(lua_State* L, const char* function)
{
    auto* node = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    // luaL_error does not return, so callers only continue with a non-null node.
    if (!node)
        luaL_error(L, "invalid 'self' in function '%s'", function);
    return node;
}

} // namespace

int tolua_Tessera_GLNode_create00(lua_State* L)
{
    tolua_Error err;
    // create is called on the class, so index 1 must be the cc.GLNode table itself and nothing may
    // follow it.
    if (!tolua_isusertable(L, 1, "cc.GLNode", 0, &err) || !tolua_isnoobj(L, 2, &err))
    {
        tolua_error(L, "#ferror in function 'create'.", &err);
        return 0;
    }
    GLNode* node = GLNode::create();
    if (!node)
        return 0;
    toluafix_pushusertype_ccobject(L, static_cast<int>(node->_objectID), &node->_luaID, node, "cc.GLNode");
    return 1;
}

int tolua_Tessera_GLNode_setShaderProgram00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "cc.GLNode", 0, &err) || !tolua_isusertype(L, 2, "cc.GLProgram", 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
    {
        tolua_error(L, "#ferror in function 'setShaderProgram'.", &err);
        return 0;
    }
    GLNode* node = glNodeSelf(L, "setShaderProgram");
    node->setGLProgram(static_cast<GLProgram*>(tolua_tousertype(L, 2, nullptr)));
    return 0;
}

int tolua_Tessera_GLNode_registerScriptDrawHandler00(lua_State* L)
{
    tolua_Error err;
    // Nil at index 2 is refused outright, before toluafix_isfunction runs.
    if (!tolua_isusertype(L, 1, "cc.GLNode", 0, &err) || lua_isnil(L, 2) ||
        !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
    {
        tolua_error(L, "#ferror in function 'registerScriptDrawHandler'.", &err);
        return 0;
    }
    GLNode* node = glNodeSelf(L, "registerScriptDrawHandler");
    // The function becomes a registry id filed for this node under GL_NODE_DRAW, the type that
    // unregisterScriptDrawHandler removes.
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, toluafix_ref_function(L, 2, 0), HandlerType::GL_NODE_DRAW);
    return 0;
}

int tolua_Tessera_GLNode_unregisterScriptDrawHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "cc.GLNode", 0, &err) || !tolua_isnoobj(L, 2, &err))
    {
        tolua_error(L, "#ferror in function 'unregisterScriptDrawHandler'.", &err);
        return 0;
    }
    GLNode* node = glNodeSelf(L, "unregisterScriptDrawHandler");
    ScriptHandlerMgr::getInstance()->removeObjectHandler(node, HandlerType::GL_NODE_DRAW);
    return 0;
}

int tolua_opengl_open(lua_State* L)
{
    if (!L)
        return 0;
    // The globals table is pushed as the root that tolua_module(nullptr) and
    // tolua_beginmodule(nullptr) work on; the final lua_pop takes it off again.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_open(L);
    tolua_usertype(L, "cc.GLNode");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // In tolua the class derives from cc.Node, with collectGLNode as its collector.
    tolua_cclass(L, "GLNode", "cc.GLNode", "cc.Node", collectGLNode);
    // Type entries as every registered class has: a GLNode met through
    // getChildren or getParent reaches scripts as a GLNode.
    g_luaType[typeid(GLNode).name()] = "cc.GLNode";
    g_typeCast["GLNode"] = "cc.GLNode";
    tolua_beginmodule(L, "GLNode");
    tolua_function(L, "create", tolua_Tessera_GLNode_create00);
    tolua_function(L, "setShaderProgram", tolua_Tessera_GLNode_setShaderProgram00);
    tolua_endmodule(L);
    // DrawPrimitives opens inside cc, before cc is closed, while gl below opens at the root, so gl
    // is global rather than under cc.
    tolua_module(L, "DrawPrimitives", 0);
    tolua_beginmodule(L, "DrawPrimitives");
    registerDrawPrimitives(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");
    registerGLTable(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_pop(L, 1);
    return 1;
}

int register_glnode_manual(lua_State* L)
{
    if (!L)
        return 0;
    lua_pushstring(L, "cc.GLNode");
    // The class table is looked up in the registry under its tolua name; when tolua_opengl_open
    // has not registered it, nothing is patched and the pushed value is still popped.
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, "registerScriptDrawHandler");
        lua_pushcfunction(L, tolua_Tessera_GLNode_registerScriptDrawHandler00);
        lua_rawset(L, -3);
        lua_pushstring(L, "unregisterScriptDrawHandler");
        lua_pushcfunction(L, tolua_Tessera_GLNode_unregisterScriptDrawHandler00);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
