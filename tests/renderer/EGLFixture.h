/*
 * Provides a gtest fixture that creates a surfaceless EGL display and GLES 2 context before each
 * test and makes it current. It then rebuilds the engine's default render-state block inside that
 * context. TearDown drops that block and the autoreleased objects before it releases the context.
 * Small static helpers read enable flags, integers and the depth mask back from GL.
 */
#pragma once

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "core/AutoreleasePool.h"
#include "renderer/RenderState.h"

namespace renderer_test {

// A headless GLES 2 context (Mesa surfaceless), current for the fixture's life.
class GLStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        ASSERT_NE(_display, EGL_NO_DISPLAY);
        ASSERT_TRUE(eglInitialize(_display, nullptr, nullptr));
        ASSERT_TRUE(eglBindAPI(EGL_OPENGL_ES_API));
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // If no config matches, count stays 0 and the context below is requested with a null
        // config. The assertion that follows then catches a refusal.
        eglChooseConfig(_display, configAttribs, &config, 1, &count);
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        _context = eglCreateContext(_display, count > 0 ? config : nullptr, EGL_NO_CONTEXT, contextAttribs);
        ASSERT_NE(_context, EGL_NO_CONTEXT);
        // No surface is bound: the context is made current without one.
        ASSERT_TRUE(eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context));
        // finalize comes first so that a default block left by an earlier test is dropped.
        // initialize then builds a fresh one under this context.
        tessera::RenderState::finalize();
        tessera::RenderState::initialize();
    }

    void TearDown() override
    {
        // Engine objects are released while the context is still current, before it is unbound and
        // destroyed.
        tessera::RenderState::finalize();
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        if (_context != EGL_NO_CONTEXT)
        {
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(_display, _context);
        }
    }

    static bool enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }
    static GLint integer(GLenum name)
    {
        // -1 stays when the query writes nothing.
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

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
};

} // namespace renderer_test
