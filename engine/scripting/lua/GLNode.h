#pragma once

#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace tessera {

// A node drawn by a script: each frame it queues one custom command, which
// calls the node's script draw handler (kind GL_NODE_DRAW in ScriptHandlerMgr)
// with the node's model-view transform and the draw flags. The handler draws
// with the "gl" table, cc.DrawPrimitives and the kmGL globals; the GL state
// and matrix stacks it may change are put back after it returns.
class GLNode : public Node
{
public:
    static GLNode* create();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onDraw(const Mat4& transform, uint32_t flags);

    GLNode() = default;
    ~GLNode() override;

protected:
    CustomCommand _customCommand;
};

// After script GL calls behind the engine's back: the GL state cache forgets
// the program, textures, blending and attribute arrays, and every vertex
// attribute array of the default vertex array object is disabled so that GL matches the cache's empty set (an
// array left enabled that the cache takes for disabled could still point at
// memory that is gone when the engine next draws).
void forgetEngineGLState();

// Saves what a script draw handler can change behind the engine (buffer and
// frame-buffer bindings, the viewport, pixel pack and unpack alignment, the
// Director's matrix stacks) and puts it back when it goes; the GL state cache is
// forgotten and every vertex attribute array disabled, so the engine's next
// draw sets its own state again. While a guard lives, script pops of the
// model-view stack stop at the depth it found (scriptMatrixFloor).
class ScriptDrawStateGuard
{
public:
    ScriptDrawStateGuard();
    ~ScriptDrawStateGuard();
    ScriptDrawStateGuard(const ScriptDrawStateGuard&) = delete;
    ScriptDrawStateGuard& operator=(const ScriptDrawStateGuard&) = delete;

    // The lowest model-view depth a script may pop to: 1 outside any handler.
    static size_t scriptMatrixFloor();

private:
    int _arrayBuffer = 0;
    int _elementBuffer = 0;
    int _framebuffer = 0;
    int _renderbuffer = 0;
    int _packAlignment = 4;
    int _unpackAlignment = 4;
    int _activeTexture = 0;
    int _viewport[4] = {0, 0, 0, 0};
    std::vector<Mat4> _stacks[3];
    size_t _outerFloor = 1;
};

} // namespace tessera
