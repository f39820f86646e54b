#pragma once

#include "renderer/RenderState.h"

namespace tessera {

class Technique;

// One drawing pass of a technique: its own state block over the technique's
// and the material's.
class Pass : public RenderState
{
public:
    static Pass* create(Technique* parent);

    // A new pass with the render state copied; autoreleased.
    Pass* clone() const;

    // Every state back to the defaults.
    void unbind();

    Technique* getTechnique() const;

protected:
    friend class Material;
    friend class Technique;

    Pass() = default;
    ~Pass() override = default;
    bool init(Technique* parent);
    void setTechnique(Technique* technique);
};

} // namespace tessera
