#pragma once

#include <cstdint>

#include "renderer/RenderState.h"

namespace tessera {

class GLProgramState;
class Mat4;
class Node;
class Technique;
class VertexAttribBinding;

// One drawing pass of a technique: a program with its values, an optional
// vertex attribute binding, and its own state block over the technique's and
// the material's.
class Pass : public RenderState
{
public:
    static Pass* create(Technique* parent);
    // The state is retained.
    static Pass* createWithGLProgramState(Technique* parent, GLProgramState* programState);

    // A new pass with the render state copied, a clone of the program state and
    // the same attribute binding; autoreleased.
    Pass* clone() const;

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* glProgramState);
    VertexAttribBinding* getVertexAttributeBinding() const { return _vertexAttribBinding; }
    void setVertexAttribBinding(VertexAttribBinding* binding);

    // Binds the attribute binding (when asked), applies the program with the
    // model-view matrix and its uniforms, then the render state. Without a
    // program state of its own, the pass draws with the material's target
    // node's program state; with neither, no program is applied.
    void bind(const Mat4& modelView, bool bindAttributes = true);
    // Every state back to the defaults, then the attribute binding unbound.
    void unbind();

    // Program name ^ texture name (0xFFFFFFFF without texture) ^ state block
    // hash; a pass without program state counts its program as 0.
    uint32_t getHash();

    Technique* getTechnique() const;
    // The node drawing with the pass's material, or null.
    Node* getTarget() const;

protected:
    friend class Material;
    friend class Technique;

    Pass() = default;
    ~Pass() override;
    bool init(Technique* parent);
    bool initWithGLProgramState(Technique* parent, GLProgramState* programState);
    void setTechnique(Technique* technique);

    GLProgramState* _glProgramState = nullptr;
    VertexAttribBinding* _vertexAttribBinding = nullptr;
};

} // namespace tessera
