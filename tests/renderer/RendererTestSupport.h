#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/VertexTypes.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Texture2D.h"
#include "support/GLTestContext.h"

namespace render_test {

// A texture over a 1x1 GL texture of one colour.
class SolidTexture : public tessera::Texture2D
{
public:
    explicit SolidTexture(std::array<uint8_t, 4> rgba)
    {
        glGenTextures(1, &_name);
        tessera::GL::bindTexture2DN(0, _name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
};

using Pixel = std::array<uint8_t, 4>;
constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};
constexpr Pixel kClear = {0, 0, 0, 0};

// An axis-aligned quad in clip coordinates, white, sampling the texture's one texel.
inline tessera::V3F_C4B_T2F_Quad makeQuad(float left, float bottom, float right, float top, float z = 0.0f)
{
    const tessera::Color4B white(255, 255, 255, 255);
    tessera::V3F_C4B_T2F_Quad quad;
    quad.tl = {tessera::Vec3(left, top, z), white, tessera::Tex2F(0, 0)};
    quad.bl = {tessera::Vec3(left, bottom, z), white, tessera::Tex2F(0, 1)};
    quad.tr = {tessera::Vec3(right, top, z), white, tessera::Tex2F(1, 0)};
    quad.br = {tessera::Vec3(right, bottom, z), white, tessera::Tex2F(1, 1)};
    return quad;
}

// Everything logged while `action` runs.
template <typename Action> std::string captureLog(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

inline int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A 16x16 headless target, the default state block, and the configuration with
// or without vertex array objects (the parameter).
class GLFixture : public ::testing::TestWithParam<bool>
{
protected:
    static constexpr int kSize = 16;

    void SetUp() override
    {
        ASSERT_TRUE(context.ok());
        // Programs cached by earlier tests belong to their contexts.
        tessera::GLProgramStateCache::destroyInstance();
        tessera::GLProgramCache::destroyInstance();
        tessera::Configuration::destroyInstance();
        if (useVAO())
        {
            tessera::Configuration::getInstance()->gatherGPUInfo();
            if (!tessera::Configuration::getInstance()->supportsShareableVAO())
                GTEST_SKIP() << "no vertex array objects on this driver";
        }
        tessera::RenderState::finalize();
        tessera::RenderState::initialize();
        glClearColor(0, 0, 0, 0);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override
    {
        for (auto* texture : textures)
            texture->release();
        tessera::GLProgramStateCache::destroyInstance();
        tessera::GLProgramCache::destroyInstance();
        tessera::RenderState::finalize();
        tessera::Configuration::destroyInstance();
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    bool useVAO() const { return GetParam(); }

    tessera::Texture2D* texture(Pixel rgba)
    {
        textures.push_back(new SolidTexture(rgba));
        return textures.back();
    }

    // The program of merged triangles: positions already in world space.
    static tessera::GLProgramState* worldSpaceState()
    {
        return tessera::GLProgramState::getOrCreateWithGLProgramName(
            tessera::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    }

    // Pixel at the centre of the cell (column, row) of a 4x4 grid over the target.
    Pixel cell(int column, int row) const { return context.readPixel(column * 4 + 2, row * 4 + 2); }

    tessera_test::GLTestContext context{kSize, kSize};
    std::vector<tessera::Texture2D*> textures;
};

// Clip-space rectangle of the cell (column, row) of the 4x4 grid.
inline tessera::V3F_C4B_T2F_Quad cellQuad(int column, int row)
{
    const float left = -1.0f + column * 0.5f;
    const float bottom = -1.0f + row * 0.5f;
    return makeQuad(left, bottom, left + 0.5f, bottom + 0.5f);
}

inline std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

inline std::string vaoName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithVAO" : "WithoutVAO"; }

} // namespace render_test
