/*
 * Lets a script draw a node itself. draw queues a custom command each frame, and when the renderer
 * runs it, onDraw calls the node's script handler with its transform and flags.
 * ScriptDrawStateGuard surrounds that call. It saves GL bindings and the Director's matrix stacks,
 * then puts them back, resets the GL state cache, and disables every vertex attribute array.
 * Through the file-wide floor, the guard also sets how far a script may pop the model-view stack;
 * nested guards restore the previous floor in reverse order.
 */
#include "scripting/lua/GLNode.h"

#include <new>

#include <lua.hpp>

#include "core/Director.h"
#include "core/ScriptSupport.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaProtect.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace tessera {

namespace {

// 1 while no handler runs. Otherwise it is the model-view depth the innermost guard found.
size_t s_matrixFloor = 1;

// The order here fixes which saved vector in _stacks belongs to which matrix stack.
const MATRIX_STACK_TYPE kStacks[3] = {MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW,
                                      MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION,
                                      MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE};

int glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

GLNode* GLNode::create()
{
    // The node is ready as constructed: no init step of its own.
    GLNode* node = new (std::nothrow) GLNode();
    if (node)
        node->autorelease();
    return node;
}

GLNode::~GLNode()
{
    // Unregisters the draw handler so that none remains attached to this destroyed node.
    ScriptHandlerMgr::getInstance()->removeObjectHandler(this, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
}

void GLNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _customCommand.init(_globalZOrder);
    // The transform is captured by value because the command runs later, during rendering, after
    // this call returns.
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void GLNode::onDraw(const Mat4& transform, uint32_t flags)
{
    const int handler =
        ScriptHandlerMgr::getInstance()->getObjectHandler(this, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    if (!handler)
        return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine || engine->getScriptType() != kScriptTypeLua)
        return;
    LuaStack* stack = static_cast<LuaEngine*>(engine)->getLuaStack();
    lua_State* L = stack->getLuaState();
    // The 16 matrix elements go into a table at keys 1 to 16, followed by the flags. Both are
    // pushed under protection, so an error while building them does not escape.
    const int pushed = luaProtectedPush(L, [&transform, flags](lua_State* s) {
        lua_createtable(s, 16, 0);
        for (int i = 0; i < 16; ++i)
        {
            lua_pushnumber(s, transform.m[i]);
            lua_rawseti(s, -2, i + 1);
        }
        lua_pushinteger(s, static_cast<lua_Integer>(flags));
        return 2;
    });
    // A partial push is popped, and the handler is not called with the wrong arguments.
    if (pushed != 2)
    {
        if (pushed > 0)
            lua_pop(L, pushed);
        return;
    }
    // The guard lives until the end of onDraw, so its destructor runs after both
    // executeFunctionByHandler and clean.
    ScriptDrawStateGuard guard;
    stack->executeFunctionByHandler(handler, 2);
    stack->clean();
}

ScriptDrawStateGuard::ScriptDrawStateGuard()
{
    _arrayBuffer = glInteger(GL_ARRAY_BUFFER_BINDING);
    _elementBuffer = glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    _framebuffer = glInteger(GL_FRAMEBUFFER_BINDING);
    _renderbuffer = glInteger(GL_RENDERBUFFER_BINDING);
    _packAlignment = glInteger(GL_PACK_ALIGNMENT);
    _unpackAlignment = glInteger(GL_UNPACK_ALIGNMENT);
    _activeTexture = glInteger(GL_ACTIVE_TEXTURE);
    glGetIntegerv(GL_VIEWPORT, _viewport);
    Director* director = Director::getInstance();
    for (int i = 0; i < 3; ++i)
        _stacks[i] = director->getMatrixStack(kStacks[i]);
    _outerFloor = s_matrixFloor;
    // For example, a model-view depth of 3 here means script pops stop at 3. The floor of an outer
    // guard is kept for the destructor.
    s_matrixFloor = _stacks[0].size();
}

ScriptDrawStateGuard::~ScriptDrawStateGuard()
{
    Director* director = Director::getInstance();
    // The stacks are restored before the floor, so a nested guard leaves the outer one's floor in
    // place.
    for (int i = 0; i < 3; ++i)
        director->setMatrixStack(kStacks[i], _stacks[i]);
    s_matrixFloor = _outerFloor;

    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(_arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(_elementBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_framebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(_renderbuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, _packAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, _unpackAlignment);
    glActiveTexture(static_cast<GLenum>(_activeTexture));
    glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
    forgetEngineGLState();
}

void forgetEngineGLState()
{
    // The cache's attribute set is that of the default vertex array object.
    if (glBindVertexArrayOES)
        glBindVertexArrayOES(0);
    GL::contextChanged();
    // For example, a limit of 16 disables attributes 0 through 15.
    const int attributes = glInteger(GL_MAX_VERTEX_ATTRIBS);
    for (int i = 0; i < attributes; ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(i));
}

size_t ScriptDrawStateGuard::scriptMatrixFloor() { return s_matrixFloor; }

} // namespace tessera
