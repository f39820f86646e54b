/*
 * Passes are render states at the bottom of the pass, technique and material chain. Each pass
 * retains its program state and its vertex attribute binding, and releases both when destroyed.
 * Binding a pass sets the attribute binding first, then the program with its uniforms, then the
 * texture and state blocks of the whole chain. A pass finds its material's target node through its
 * technique, and the node supplies a program state when the pass has none. The hash XORs the
 * program, texture and state block, so passes can be compared by value.
 */
#include "renderer/Pass.h"

#include <new>

#include "core/math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Material.h"
#include "renderer/Technique.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexAttribBinding.h"
#include "scene/Node.h"

namespace tessera {

Pass* Pass::create(Technique* parent)
{
    return createWith(new (std::nothrow) Pass(), [&](Pass* pass) { return pass->init(parent); });
}

Pass* Pass::createWithGLProgramState(Technique* parent, GLProgramState* programState)
{
    return createWith(new (std::nothrow) Pass(),
                      [&](Pass* pass) { return pass->initWithGLProgramState(parent, programState); });
}

Pass::~Pass()
{
    if (_glProgramState)
        _glProgramState->release();
    if (_vertexAttribBinding)
        _vertexAttribBinding->release();
}

// The base init only links the parent and gives the pass its own state block; the program state
// stays null.
bool Pass::init(Technique* parent) { return RenderState::init(parent); }

bool Pass::initWithGLProgramState(Technique* parent, GLProgramState* programState)
{
    // When the state block cannot be created, the program state is never retained, so a failed
    // pass holds no reference to release.
    if (!RenderState::init(parent))
        return false;
    setGLProgramState(programState);
    return true;
}

Pass* Pass::clone() const
{
    return createWith(new (std::nothrow) Pass(), [this](Pass* pass) {
        // Init with no parent gives the clone a fresh state block; cloneInto then copies its
        // values and links the clone to this pass's parent.
        if (!pass->init(nullptr))
            return false;
        RenderState::cloneInto(pass);
        // A pass without a program state leaves the clone's null as well, so at bind the clone
        // also falls back to the target node's state.
        if (_glProgramState)
            pass->setGLProgramState(_glProgramState->clone());
        // The binding is shared rather than copied, and setVertexAttribBinding retains it once
        // more for the clone.
        pass->setVertexAttribBinding(_vertexAttribBinding);
        return true;
    });
}

void Pass::setGLProgramState(GLProgramState* glProgramState)
{
    // The same-pointer check keeps the retain and release from touching the held object at all;
    // otherwise the new state is retained before the old one is released.
    if (_glProgramState == glProgramState)
        return;
    if (glProgramState)
        glProgramState->retain();
    if (_glProgramState)
        _glProgramState->release();
    _glProgramState = glProgramState;
    _hashDirty = true;
}

void Pass::setVertexAttribBinding(VertexAttribBinding* binding)
{
    if (_vertexAttribBinding == binding)
        return;
    if (binding)
        binding->retain();
    if (_vertexAttribBinding)
        _vertexAttribBinding->release();
    _vertexAttribBinding = binding;
}

void Pass::bind(const Mat4& modelView, bool bindAttributes)
{
    // Attributes are bound before the program is applied; with bindAttributes false the caller has
    // already bound them.
    if (bindAttributes && _vertexAttribBinding)
        _vertexAttribBinding->bind();
    GLProgramState* state = _glProgramState;
    if (!state)
    {
        // The fallback is looked up on every bind, so it follows whatever program state the target
        // node holds at that moment.
        Node* target = getTarget();
        state = target ? target->getGLProgramState() : nullptr;
    }
    if (state)
    {
        state->applyGLProgram(modelView);
        state->applyUniforms();
    }
    // This binds the texture and the state blocks of this pass and of every ancestor, with the
    // pass's own values applied last.
    RenderState::bind(this);
}

void Pass::unbind()
{
    // No override bits are passed, so every state that any block moved away from its default is
    // reset.
    RenderState::StateBlock::restore(0);
    if (_vertexAttribBinding)
        _vertexAttribBinding->unbind();
}

uint32_t Pass::getHash()
{
    // Recomputed on every call: the state block always reports itself dirty.
    const uint32_t program =
        _glProgramState && _glProgramState->getGLProgram() ? _glProgramState->getGLProgram()->getProgram() : 0;
    // Using 0xFFFFFFFF for no texture keeps a pass without a texture from hashing like one whose
    // texture name is 0. For example, program 3, texture 5 and state hash 0 give 3 ^ 5 ^ 0 = 6.
    const uint32_t texture = _texture ? _texture->getName() : 0xFFFFFFFFu;
    const uint32_t state = _state ? _state->getHash() : 0;
    _hash = program ^ texture ^ state;
    _hashDirty = false;
    return _hash;
}

// A script may give a pass any render state as its parent.
Technique* Pass::getTechnique() const { return dynamic_cast<Technique*>(_parent); }

Node* Pass::getTarget() const
{
    Technique* technique = getTechnique();
    // The material is the technique's parent. The dynamic_cast yields null when that parent is
    // some other render state, and then there is no target.
    Material* material = technique ? dynamic_cast<Material*>(technique->getParent()) : nullptr;
    return material ? material->getTarget() : nullptr;
}

// linkParent does not run the ancestor check that setParent does.
void Pass::setTechnique(Technique* technique) { linkParent(technique); }

} // namespace tessera
