/*
 * Checks FrameBuffer against a real 16x16 GL context: that a frame buffer with a colour and a
 * depth-stencil target binds complete, with the expected bit depths and one attachment log, that
 * clearAllFBOs clears each frame buffer with its own colour and stencil, that the registry tracks
 * lifetime through the autorelease pool, and that bad setups are logged or refused. Every test
 * pairs applyFBO with restoreFBO, which must put back the binding that was current before the
 * apply. Stdout is captured around calls that print, so the log text can be checked or thrown
 * away.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/GLTestContext.h"
#include "core/AutoreleasePool.h"
#include "renderer/FrameBuffer.h"

using namespace tessera;
using namespace tessera::experimental;
using tessera_test::GLTestContext;

namespace {

class FrameBufferTest : public ::testing::Test
{
protected:
    GLTestContext context{16, 16};
    // ASSERT in SetUp ends the test before any GL call when the context could not be made.
    void SetUp() override { ASSERT_TRUE(context.ok()); }
    // Clearing the current pool releases the frame buffers and targets that the create functions
    // returned, so none outlive their test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Name of the frame buffer bound right now; 0 is the context's default frame buffer.
GLint boundFrameBuffer()
{
    GLint value = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
    return value;
}

TEST_F(FrameBufferTest, DepthStencilFrameBufferIsCompleteWithTheRequestedBits)
{
    // Capture starts before creation so that whatever creation and the first apply print both land
    // in one string.
    testing::internal::CaptureStdout();
    // The 8x4 size is echoed by the later tests, where a target of another size is refused and a
    // zero width yields nullptr.
    FrameBuffer* fbo = FrameBuffer::createWithRenderTargets(1, 8, 4);
    ASSERT_NE(fbo, nullptr);
    const GLint previous = boundFrameBuffer();
    fbo->applyFBO();
    const std::string out = testing::internal::GetCapturedStdout();
    // applyFBO must leave this frame buffer bound, which is what the status and bit queries below
    // read from.
    EXPECT_EQ(boundFrameBuffer(), GLint(fbo->getFBO()));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(out.find("FrameBuffer Status Error"), std::string::npos) << out;
    // The first apply logs the GL names of the frame buffer, the colour target and the
    // depth-stencil target; the expected line is built from the getters so it matches whatever
    // names GL handed out.
    const std::string attached = "FBO is " + std::to_string(fbo->getFBO()) + " _fbo " +
                                 std::to_string(fbo->getRenderTarget()->getBuffer()) + " color, " +
                                 std::to_string(fbo->getDepthStencilTarget()->getBuffer()) + " ds";
    EXPECT_NE(out.find(attached), std::string::npos) << out;

    // These queries read the bound frame buffer, so they report the attached targets and not the
    // default frame buffer: 8 red bits, a 24-bit depth and an 8-bit stencil.
    GLint bits[3] = {};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_DEPTH_BITS, &bits[1]);
    glGetIntegerv(GL_STENCIL_BITS, &bits[2]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 24);
    EXPECT_EQ(bits[2], 8);
    // restoreFBO must put back the binding saved before the apply, not simply bind 0.
    fbo->restoreFBO();
    EXPECT_EQ(boundFrameBuffer(), previous);

    // Attachments are made once: a second apply logs nothing.
    testing::internal::CaptureStdout();
    fbo->applyFBO();
    fbo->restoreFBO();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(FrameBufferTest, ClearAllFBOsClearsEachWithItsOwnValuesAndRestoresTheBinding)
{
    testing::internal::CaptureStdout();
    // Both share the 4x4 size but get different clear values, so a clear that used one frame
    // buffer's values for the other would show in the pixels.
    FrameBuffer* red = FrameBuffer::createWithRenderTargets(1, 4, 4);
    FrameBuffer* blue = FrameBuffer::createWithRenderTargets(2, 4, 4);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    red->setClearColor(Color4F(1, 0, 0, 1));
    red->setClearStencil(5);
    blue->setClearColor(Color4F(0, 0, 1, 1));
    blue->setClearStencil(9);
    const GLint previous = boundFrameBuffer();
    // One call clears every registered frame buffer and must then return to the binding that was
    // current before it.
    FrameBuffer::clearAllFBOs();
    // The clear's output is thrown away; only the binding and the pixels are checked.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(boundFrameBuffer(), previous);

    struct Case
    {
        FrameBuffer* fbo;
        uint8_t r, b;
        GLint stencil;
    };
    // Each case names the frame buffer, the red and blue bytes of its clear colour, and its clear
    // stencil.
    for (const Case& c : {Case{red, 255, 0, 5}, Case{blue, 0, 255, 9}})
    {
        c.fbo->applyFBO();
        auto pixel = context.readPixel(1, 1);
        EXPECT_EQ(pixel[0], c.r);
        EXPECT_EQ(pixel[2], c.b);
        // Only pixels whose stencil equals the clear value pass the test.
        glEnable(GL_STENCIL_TEST);
        // GL_EQUAL against the clear stencil with a full 0xFF mask lets the green clear through
        // only where every stencil bit equals the value; a green byte of 255 therefore proves the
        // stencil was cleared to 5 for red and 9 for blue.
        glStencilFunc(GL_EQUAL, c.stencil, 0xFF);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_STENCIL_TEST);
        EXPECT_EQ(context.readPixel(1, 1)[1], 255) << "stencil was not cleared to " << c.stencil;
        c.fbo->restoreFBO();
    }
}

TEST_F(FrameBufferTest, RegistryFollowsTheFrameBuffersLife)
{
    // Compared against a count taken first, as other frame buffers may already be registered.
    const size_t before = FrameBuffer::getAllFrameBuffers().size();
    // create makes a frame buffer with no render targets; the autorelease pool holds its only
    // reference.
    FrameBuffer* fbo = FrameBuffer::create(3, 4, 4);
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(FrameBuffer::getAllFrameBuffers().size(), before + 1);
    // Draining the pool drops that reference, and the frame buffer must leave the registry with
    // it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FrameBuffer::getAllFrameBuffers().size(), before);
}

TEST_F(FrameBufferTest, IncompleteFrameBufferIsLoggedAndMismatchedTargetsRefused)
{
    // With no targets attached, the frame buffer cannot be complete.
    FrameBuffer* fbo = FrameBuffer::create(4, 4, 4);
    ASSERT_NE(fbo, nullptr);
    testing::internal::CaptureStdout();
    // The incomplete status is not fatal: applyFBO still runs and prints a status error.
    fbo->applyFBO();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("FrameBuffer Status Error"), std::string::npos) << out;
    fbo->restoreFBO();

    testing::internal::CaptureStdout();
    // An 8x8 colour target does not match the 4x4 frame buffer and is refused, as is a 2x4
    // depth-stencil target.
    EXPECT_FALSE(fbo->attachRenderTarget(RenderTargetRenderBuffer::create(8, 8)));
    EXPECT_FALSE(fbo->attachDepthStencilTarget(RenderTargetDepthStencil::create(2, 4)));
    // A zero width makes create return nullptr rather than a frame buffer.
    EXPECT_EQ(FrameBuffer::create(5, 0, 4), nullptr);
    // Output from the refusals is thrown away; only the return values matter.
    testing::internal::GetCapturedStdout();
}

} // namespace
