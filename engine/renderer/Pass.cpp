#include "renderer/Pass.h"

#include <new>

#include "renderer/Technique.h"

namespace tessera {

Pass* Pass::create(Technique* parent)
{
    auto* pass = new (std::nothrow) Pass();
    if (pass && pass->init(parent))
    {
        pass->autorelease();
        return pass;
    }
    delete pass;
    return nullptr;
}

bool Pass::init(Technique* parent) { return RenderState::init(parent); }

Pass* Pass::clone() const
{
    auto* pass = new (std::nothrow) Pass();
    if (!pass || !pass->init(nullptr))
    {
        delete pass;
        return nullptr;
    }
    RenderState::cloneInto(pass);
    pass->autorelease();
    return pass;
}

void Pass::unbind() { RenderState::StateBlock::restore(0); }

Technique* Pass::getTechnique() const { return static_cast<Technique*>(_parent); }

void Pass::setTechnique(Technique* technique) { _parent = technique; }

} // namespace tessera
