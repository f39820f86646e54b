#pragma once

#include <cstddef>

namespace tessera {

class Mat4;

// What shader programs read from outside the renderer: the director's matrix
// stacks and frame clock behind the built-in uniforms, and the configuration's
// light limits baked into the lit programs. The default environment asks the
// Director and the Configuration; tests install their own. Main (GL) thread only.
class ShaderEnvironment
{
public:
    virtual ~ShaderEnvironment() = default;

    // Top of the model-view stack.
    virtual const Mat4& getModelViewMatrix() const;
    // Number of projection stacks (one per view); at least 1.
    virtual size_t getProjectionMatrixCount() const;
    // Top of projection stack `index`.
    virtual const Mat4& getProjectionMatrix(size_t index) const;
    virtual float getAnimationInterval() const;
    virtual unsigned int getTotalFrames() const;

    virtual int getMaxSupportDirLightInShader() const;
    virtual int getMaxSupportPointLightInShader() const;
    virtual int getMaxSupportSpotLightInShader() const;

    // The installed environment, or the default one.
    static ShaderEnvironment* getInstance();
    // Installs an environment (not owned); null goes back to the default.
    static void setInstance(ShaderEnvironment* environment);
};

} // namespace tessera
