/*
 * Shared helpers for GL program tests. TestEnvironment is a shader environment whose matrices,
 * frame clock and per-shader light limits are plain fields a test sets directly. TestTexture wraps
 * a 1x1 RGBA GL texture. captureLog returns what a call prints to standard output, and
 * uniformFloats and uniformInts read uniform values back from a linked program. TestEnvironment
 * registers itself through setInstance when built and clears the instance when destroyed, so it
 * must outlive every call that reads the environment. A second one replaces the first, and
 * destroying either leaves no instance.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/math/Mat4.h"
#include "renderer/GLStateCache.h"
#include "renderer/ShaderEnvironment.h"
#include "renderer/Texture2D.h"

namespace program_test {

// Matrix stacks, clock and light limits the tests choose; installed while it lives.
struct TestEnvironment : tessera::ShaderEnvironment
{
    tessera::Mat4 modelView;
    // Starts with one default-constructed matrix, so the count is 1 and index 0 is valid until a
    // test changes the vector.
    std::vector<tessera::Mat4> projections{tessera::Mat4()};
    float interval = 1.0f / 60.0f;
    unsigned int frames = 0;
    int dirLights = 1;
    int pointLights = 1;
    int spotLights = 1;

    // Registration happens in the constructor, so the environment is live as soon as it is
    // declared.
    TestEnvironment() { setInstance(this); }
    ~TestEnvironment() override { setInstance(nullptr); }

    const tessera::Mat4& getModelViewMatrix() const override { return modelView; }
    size_t getProjectionMatrixCount() const override { return projections.size(); }
    // at() throws std::out_of_range for an index past the vector instead of reading beyond it.
    const tessera::Mat4& getProjectionMatrix(size_t index) const override { return projections.at(index); }
    float getAnimationInterval() const override { return interval; }
    unsigned int getTotalFrames() const override { return frames; }
    int getMaxSupportDirLightInShader() const override { return dirLights; }
    int getMaxSupportPointLightInShader() const override { return pointLights; }
    int getMaxSupportSpotLightInShader() const override { return spotLights; }
};

// A texture over a 1x1 GL texture of the given colour, made here rather than
// uploaded from an image.
class TestTexture : public tessera::Texture2D
{
public:
    // A null rgba, the default, gives an opaque white texel.
    explicit TestTexture(const unsigned char rgba[4] = nullptr)
    {
        static const unsigned char white[4] = {255, 255, 255, 255};
        glGenTextures(1, &_name);
        // glTexImage2D and glTexParameteri act on whatever is bound to GL_TEXTURE_2D, so this bind
        // must come first; it also leaves this texture bound on unit 0 through the state cache.
        tessera::GL::bindTexture2DN(0, _name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba ? rgba : white);
        // Without mipmaps the GL default minification filter would leave the texture incomplete,
        // so both filters are set to GL_NEAREST.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
};

// Everything logged while `action` runs.
template <typename Action> std::string captureLog(Action&& action)
{
    // Only standard output is captured; anything written to standard error still reaches the
    // console.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

inline std::vector<float> uniformFloats(GLuint program, GLint location, int count)
{
    // Prefilled with -12345 so that entries GL did not write stand out. glGetUniformfv writes the
    // whole uniform, for example 16 floats for a mat4, so count must be at least its component
    // count.
    std::vector<float> values(static_cast<size_t>(count), -12345.0f);
    glGetUniformfv(program, location, values.data());
    return values;
}

inline std::vector<int> uniformInts(GLuint program, GLint location, int count)
{
    // The same sentinel and size rule as uniformFloats, for integer and sampler uniforms.
    std::vector<int> values(static_cast<size_t>(count), -12345);
    glGetUniformiv(program, location, values.data());
    return values;
}

} // namespace program_test
