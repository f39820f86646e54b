#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "renderer/RenderState.h"

namespace tessera {

class GLProgramState;
class Material;
class Pass;

// One way of drawing a material: an ordered list of passes.
class Technique : public RenderState
{
public:
    static Technique* create(Material* parent);
    // A technique of one pass drawing with the program state.
    static Technique* createWithGLProgramState(Material* parent, GLProgramState* state);

    // The name and render state copied, every pass cloned and re-parented; autoreleased.
    Technique* clone() const;

    std::string getName() const { return _techniqueName; }

    // Appends and retains; the pass keeps its parent.
    void addPass(Pass* pass);
    Pass* getPassByIndex(ssize_t index) const;
    ssize_t getPassCount() const { return static_cast<ssize_t>(_passes.size()); }
    const std::vector<Pass*>& getPasses() const { return _passes; }

protected:
    friend class Material;

    Technique() = default;
    ~Technique() override;
    bool init(Material* parent);
    bool initWithGLProgramState(Material* parent, GLProgramState* state);
    void setName(const std::string& name) { _techniqueName = name; }
    void setMaterial(Material* material);

    std::string _techniqueName;
    std::vector<Pass*> _passes;
};

} // namespace tessera
