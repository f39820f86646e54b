/*
 * Builds techniques for a material, each owning an ordered list of passes that it retains.
 * Creation goes through createWith with an init step. Cloning copies the name and render state,
 * then clones each pass and points it at the new technique.
 */
#include "renderer/Technique.h"

#include <new>

#include "renderer/Material.h"
#include "renderer/Pass.h"

namespace tessera {

Technique* Technique::create(Material* parent)
{
    return createWith(new (std::nothrow) Technique(), [&](Technique* technique) { return technique->init(parent); });
}

Technique* Technique::createWithGLProgramState(Material* parent, GLProgramState* state)
{
    return createWith(new (std::nothrow) Technique(),
                      [&](Technique* technique) { return technique->initWithGLProgramState(parent, state); });
}

bool Technique::initWithGLProgramState(Material* parent, GLProgramState* state)
{
    if (!init(parent))
        return false;
    // The new pass gets this technique as its parent before it is appended.
    Pass* pass = Pass::createWithGLProgramState(this, state);
    if (!pass)
        return false;
    addPass(pass);
    return true;
}

Technique::~Technique()
{
    // Releases the reference that addPass took on each pass.
    for (Pass* pass : _passes)
        pass->release();
}

bool Technique::init(Material* parent) { return RenderState::init(parent); }

Technique* Technique::clone() const
{
    return createWith(new (std::nothrow) Technique(), [this](Technique* technique) {
        // The copy starts with a null parent, so it belongs to no material until setMaterial links
        // one.
        if (!technique->init(nullptr))
            return false;
        technique->_techniqueName = _techniqueName;
        RenderState::cloneInto(technique);
        for (const Pass* pass : _passes)
        {
            Pass* copy = pass->clone();
            // A pass that fails to clone is skipped, so the copy can hold fewer passes than the
            // source.
            if (!copy)
                continue;
            copy->setTechnique(technique);
            technique->addPass(copy);
        }
        return true;
    });
}

void Technique::addPass(Pass* pass)
{
    if (!pass)
        return;
    pass->retain();
    _passes.push_back(pass);
}

Pass* Technique::getPassByIndex(ssize_t index) const
{
    // A negative index or one past the end gives null rather than indexing the vector.
    if (index < 0 || index >= getPassCount())
        return nullptr;
    return _passes[static_cast<size_t>(index)];
}

void Technique::setMaterial(Material* material) { linkParent(material); }

} // namespace tessera
