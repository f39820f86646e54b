#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/AutoreleasePool.h"
#include "platform/GLHeaders.h"
#include "renderer/RenderState.h"
#include "support/GLTestContext.h"

namespace renderer_test {

// A headless GL context with the default state block, both fresh per test; GL
// starts in the engine's defaults (blending and depth test on).
class GLStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _gl.reset(new tessera_test::GLTestContext());
        ASSERT_TRUE(_gl->ok());
        tessera::RenderState::finalize();
        tessera::RenderState::initialize();
        glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }

    void TearDown() override
    {
        tessera::RenderState::finalize();
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        _gl.reset();
    }

    static bool enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }
    static GLint integer(GLenum name)
    {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }
    static bool depthMask()
    {
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        return mask == GL_TRUE;
    }

    std::unique_ptr<tessera_test::GLTestContext> _gl;
};

} // namespace renderer_test
