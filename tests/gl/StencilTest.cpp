/*
 * Tests StencilStateManager's nested clipping against real GL output. Each level's onBeforeVisit
 * starts writing its own stencil bit. Shapes drawn before onAfterDrawStencil set that bit without
 * writing colour. Content drawn afterwards is kept only where the bits of the enclosing levels
 * pass the test. onAfterVisit closes the level and restores the state it found. The static s_layer
 * holds the nesting depth and is -1 when no level is open, so levels must be opened and closed in
 * matching reverse order. drawBand paints vertical bands in clip space, and row() turns one pixel
 * row into text so the clipped result can be compared as a string.
 */
#include <gtest/gtest.h>

#include "support/GLTestContext.h"
#include "core/Director.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/StencilStateManager.h"

using namespace tessera;
using tessera_test::GLTestContext;

namespace {

// drawBand feeds two floats per vertex, so GL fills a_position's z and w with their defaults 0 and
// 1.
const char* kVertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
const char* kFragment = "precision lowp float; uniform vec4 u_color; void main() { gl_FragColor = u_color; }";

// Draws the rectangle [x0,x1] x [-1,1] in clip space in the colour.
void drawBand(GLuint program, float x0, float x1, float r, float g, float b)
{
    GL::useProgram(program);
    // The location is looked up on every call, so the helper works with whatever program it is
    // given.
    glUniform4f(glGetUniformLocation(program, "u_color"), r, g, b, 1.0f);
    const GLfloat vertices[] = {x0, -1.0f, x1, -1.0f, x1, 1.0f, x0, 1.0f};
    // With no array buffer bound, the pointer below refers to the local vertices array in client
    // memory, which stays alive until glDrawArrays returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    // A fan over the four corners fills the rectangle. On the 40-pixel row, x0 -1 and x1 0.5 cover
    // pixels 0 to 29, because (0.5 + 1) / 2 * 40 = 30.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

class StencilTest : public ::testing::Test
{
protected:
    GLTestContext context{40, 4};
    GLuint program = 0;
    void SetUp() override
    {
        // Every GL call below needs a current context, so the test stops here if none was made.
        ASSERT_TRUE(context.ok());
        // The clearing quad draws with a cached program: it must be this context's.
        GLProgramCache::destroyInstance();
        program = GLTestContext::buildProgram(kVertex, kFragment);
        ASSERT_NE(program, 0u);
        // A black colour buffer and a zero stencil buffer mean each test starts with no level bits
        // set and no red pixels.
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // Also destroyed after the test, so programs built for this context are not kept for the next
    // one.
    void TearDown() override { GLProgramCache::destroyInstance(); }
    // The 40 pixels of a row: '#' where red was drawn, '.' elsewhere.
    std::string row()
    {
        std::string text;
        for (int x = 0; x < 40; ++x)
            text += context.readPixel(x, 1)[0] > 128 ? '#' : '.';
        return text;
    }
};

TEST_F(StencilTest, NestedLevelsUseOneBitEachAndClipToTheirIntersection)
{
    StencilStateManager outer;
    StencilStateManager inner;
    // Before any level opens, the depth is -1.
    EXPECT_EQ(StencilStateManager::s_layer, -1);
    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    // Stats are cleared here, so the counts checked below include only the two levels' clearing
    // quads.
    renderer->clearDrawStats();

    outer.onBeforeVisit();
    // The first level owns bit 1, and its test mask covers only that bit.
    EXPECT_EQ(outer.getMaskLayer(), 1u);
    EXPECT_EQ(outer.getMaskLayerLe(), 1u);
    drawBand(program, -1.0f, 0.5f, 0, 0, 1); // stencil of the outer level: pixels 0..29
    outer.onAfterDrawStencil();

    inner.onBeforeVisit();
    EXPECT_EQ(inner.getMaskLayer(), 2u);
    // The second level owns bit 2. Its test mask 3 is bits 1 and 2, so its content needs both
    // bands: pixels 0..29 of the outer level and 10..39 of the inner give 10..29.
    EXPECT_EQ(inner.getMaskLayerLe(), 3u);
    drawBand(program, -0.5f, 1.0f, 0, 0, 1); // stencil of the inner level: pixels 10..39
    inner.onAfterDrawStencil();
    drawBand(program, -1.0f, 1.0f, 1, 0, 0); // content of the inner level
    inner.onAfterVisit();
    // Closing the inner level returns the depth to the outer level's 0.
    EXPECT_EQ(StencilStateManager::s_layer, 0);
    outer.onAfterVisit();
    EXPECT_EQ(StencilStateManager::s_layer, -1);
    // Each level's clearing quad counts as one draw of 4 vertices.
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 8u);

    // Stencil shapes draw no colour; the content shows only where both clip.
    EXPECT_EQ(row(), std::string(10, '.') + std::string(20, '#') + std::string(10, '.'));
    EXPECT_EQ(context.readPixel(35, 1)[2], 0) << "a stencil shape drew colour";
}

TEST_F(StencilTest, InvertedLevelDrawsOutsideItsShape)
{
    StencilStateManager level;
    // Inverted, content is kept where the level's shape did not set its bit: pixels 0..9 and
    // 30..39.
    level.setInverted(true);
    level.onBeforeVisit();
    drawBand(program, -0.5f, 0.5f, 0, 0, 1); // pixels 10..29
    level.onAfterDrawStencil();
    drawBand(program, -1.0f, 1.0f, 1, 0, 0);
    level.onAfterVisit();
    EXPECT_EQ(row(), std::string(10, '#') + std::string(20, '.') + std::string(10, '#'));
}

TEST_F(StencilTest, AfterVisitRestoresTheStencilStateFoundBefore)
{
    // Unusual values for every stencil setting, so the restore check below can tell each one apart
    // from a GL default.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_LEQUAL, 3, 0x0F);
    glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
    glStencilMask(0x7F);
    glDepthMask(GL_TRUE);
    StencilStateManager level;
    level.onBeforeVisit();
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    // Depth writes are off while stencil shapes draw.
    EXPECT_EQ(depthWrite, GL_FALSE) << "stencil shapes must not write depth";
    level.onAfterDrawStencil();
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    // Depth writes come back on once content drawing starts.
    EXPECT_EQ(depthWrite, GL_TRUE);
    level.onAfterVisit();

    struct Case
    {
        GLenum name;
        GLint expected;
    };
    // Each row pairs a glGet name with the value set before the level opened.
    const Case cases[] = {{GL_STENCIL_FUNC, GL_LEQUAL},          {GL_STENCIL_REF, 3},
                          {GL_STENCIL_VALUE_MASK, 0x0F},         {GL_STENCIL_FAIL, GL_INCR},
                          {GL_STENCIL_PASS_DEPTH_FAIL, GL_DECR}, {GL_STENCIL_PASS_DEPTH_PASS, GL_INVERT},
                          {GL_STENCIL_WRITEMASK, 0x7F}};
    for (const Case& c : cases)
    {
        GLint value = 0;
        glGetIntegerv(c.name, &value);
        EXPECT_EQ(value, c.expected) << "state 0x" << std::hex << c.name;
    }
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));

    // Stencil testing was off before this level, so the level must switch it off again when it
    // closes.
    glDisable(GL_STENCIL_TEST);
    level.onBeforeVisit();
    level.onAfterDrawStencil();
    level.onAfterVisit();
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(StencilTest, LevelsBeyondTheStencilBitsClipByTheEnclosingLevelsOnly)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // The expected mask values below assume exactly 8 stencil bits.
    ASSERT_EQ(bits, 8);
    // Eight levels take bits 1 to 128; the ninth has no bit left.
    StencilStateManager levels[9];
    testing::internal::CaptureStdout();
    for (int i = 0; i < 9; ++i)
    {
        levels[i].onBeforeVisit();
        // Level 0 keeps pixels 0..19, every deeper level everything.
        drawBand(program, -1.0f, i == 0 ? 0.0f : 1.0f, 0, 0, 1);
        levels[i].onAfterDrawStencil();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The overflowing level reports itself on standard output.
    EXPECT_NE(out.find("exceeds the 8 stencil bits"), std::string::npos) << out;
    EXPECT_EQ(levels[7].getMaskLayer(), 128u);
    // The ninth level gets mask 0 and test mask 255, so it clips only by the eight enclosing bits.
    EXPECT_EQ(levels[8].getMaskLayer(), 0u);
    EXPECT_EQ(levels[8].getMaskLayerLe(), 255u);
    drawBand(program, -1.0f, 1.0f, 1, 0, 0);
    // Levels close in reverse order of opening, so s_layer returns to -1.
    for (int i = 8; i >= 0; --i)
        levels[i].onAfterVisit();
    EXPECT_EQ(StencilStateManager::s_layer, -1);
    // Level 0 kept pixels 0..19 and every deeper level kept everything, so only the left half
    // shows red.
    EXPECT_EQ(row(), std::string(20, '#') + std::string(20, '.'));
}

} // namespace
