/*
 * Tests the GL state-cache wrappers against a live context: current program, the 2D texture on
 * each unit, the blend function, vertex attribute array enables and VAO binding. Small helpers
 * read GL state back without disturbing it. Each test sets state through a wrapper, changes it
 * with a raw GL call, then repeats the wrapper call, so the result shows whether GL was called.
 */
#include <gtest/gtest.h>

#include "support/GLTestContext.h"
#include "core/Configuration.h"
#include "renderer/GLStateCache.h"

using namespace tessera;
using tessera_test::GLTestContext;

namespace {

GLint getInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLuint makeTexture()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

// Switches units only for the query and restores the active unit, because several tests assert on
// GL_ACTIVE_TEXTURE afterwards.
GLint textureOnUnit(GLuint unit)
{
    const GLint active = getInt(GL_ACTIVE_TEXTURE);
    glActiveTexture(GL_TEXTURE0 + unit);
    const GLint bound = getInt(GL_TEXTURE_BINDING_2D);
    glActiveTexture(GLenum(active));
    return bound;
}

GLint attribEnabled(GLuint index)
{
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled;
}

const char* kVertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
const char* kFragment = "precision lowp float; void main() { gl_FragColor = vec4(1.0); }";

// The cache is checked by changing GL state behind its back: a call the cache
// skips leaves the tampered state in place, a call it issues overwrites it.
class GLStateCacheTest : public ::testing::Test
{
protected:
    GLTestContext context;
    void SetUp() override { ASSERT_TRUE(context.ok()); }
};

TEST_F(GLStateCacheTest, UseProgramSkipsTheProgramAlreadyInUse)
{
    const GLuint a = GLTestContext::buildProgram(kVertex, kFragment);
    const GLuint b = GLTestContext::buildProgram(kVertex, kFragment);
    ASSERT_NE(a, 0u);
    GL::useProgram(a);
    EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), GLint(a));

    glUseProgram(0);
    GL::useProgram(a);
    // The cache still records a as current, so no call is made and the raw 0 stays.
    EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), 0) << "a second use of the same program must make no GL call";

    GL::useProgram(b);
    EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), GLint(b));

    // Deleting another program keeps the cached one; invalidating forgets it.
    GL::deleteProgram(a);
    glUseProgram(0);
    GL::useProgram(b);
    EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), 0);
    // After invalidation nothing is assumed current, so the next use always reaches GL.
    GL::invalidateStateCache();
    GL::useProgram(b);
    EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), GLint(b));
    GL::useProgram(0);
    GL::deleteProgram(b);
}

TEST_F(GLStateCacheTest, BindingTheBoundTextureMakesNoCallNotEvenActiveTexture)
{
    const GLuint a = makeTexture();
    const GLuint b = makeTexture();
    // Binding to unit 3 selects that unit first, so the active unit is left at GL_TEXTURE3.
    GL::bindTexture2DN(3, a);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(textureOnUnit(3), GLint(a));

    glActiveTexture(GL_TEXTURE0);
    GL::bindTexture2DN(3, a);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0) << "expected no glActiveTexture for a bound texture";
    // Unit 0 is still empty, so no bind was issued on the active unit.
    EXPECT_EQ(textureOnUnit(0), 0) << "expected no glBindTexture for a bound texture";

    // A different texture on another unit switches the unit once.
    glActiveTexture(GL_TEXTURE3);
    GL::bindTexture2DN(5, b);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE5);
    EXPECT_EQ(textureOnUnit(5), GLint(b));
    // bindTexture2D works on unit 0, so it switches back from unit 5.
    GL::bindTexture2D(b);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(textureOnUnit(0), GLint(b));
}

TEST_F(GLStateCacheTest, DeleteTextureForgetsEveryUnitItWasBoundOn)
{
    const GLuint a = makeTexture();
    const GLuint other = makeTexture();
    GL::bindTexture2DN(0, a);
    GL::bindTexture2DN(3, a);
    GL::bindTexture2DN(4, other);
    // Deleting a clears its entry on units 0 and 3. Unit 4 keeps other.
    GL::deleteTexture(a);

    // Names that were never generated are still bindable in ES 2, so binding
    // the deleted name again shows whether the cache still believed it bound.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, other);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, other);
    // These binds are only issued if the cache forgot a on both units, which replaces the raw bind
    // of other.
    GL::bindTexture2DN(0, a);
    GL::bindTexture2DN(3, a);
    EXPECT_EQ(textureOnUnit(0), GLint(a));
    EXPECT_EQ(textureOnUnit(3), GLint(a));

    // Unit 4 held another texture and is still cached.
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, 0);
    GL::bindTexture2DN(4, other);
    // The cache still believes other is on unit 4, so it skips the call and the raw 0 stays.
    EXPECT_EQ(textureOnUnit(4), 0);
}

TEST_F(GLStateCacheTest, TextureUnitsPastTheCacheAreRefused)
{
    const GLuint a = makeTexture();
    glActiveTexture(GL_TEXTURE0);
    testing::internal::CaptureStdout();
    // Unit 16 is past the cache's range: a message is printed to stdout and the active unit is not
    // changed.
    GL::bindTexture2DN(16, a);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("out of range"), std::string::npos) << out;
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

TEST_F(GLStateCacheTest, BlendFuncOneZeroDisablesBlendingAndRepeatsAreSkipped)
{
    struct Case
    {
        GLenum source, destination;
        bool blending;
    };
    // GL_ONE/GL_ZERO disables blending instead of setting a function. The last case returns to it
    // after other pairs, so it must disable again.
    const Case cases[] = {
        {GL_ONE, GL_ZERO, false},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true},
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true},
        {GL_ONE, GL_ZERO, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.source << "/" << c.destination);
        GL::blendFunc(c.source, c.destination);
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blending ? GL_TRUE : GL_FALSE);
        if (c.blending)
        {
            EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GLint(c.source));
            EXPECT_EQ(getInt(GL_BLEND_DST_RGB), GLint(c.destination));
        }
        // The same pair again makes no call: the tampered switch stays.
        if (c.blending)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
        GL::blendFunc(c.source, c.destination);
        // The repeated pair is skipped, so the raw toggle made just before is still in effect.
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blending ? GL_FALSE : GL_TRUE);
        if (c.blending)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
}

TEST_F(GLStateCacheTest, EnableVertexAttribsTogglesOnlyChangedArrays)
{
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_EQ(attribEnabled(0), 1);
    EXPECT_EQ(attribEnabled(1), 1);
    EXPECT_EQ(attribEnabled(2), 1);
    EXPECT_EQ(attribEnabled(3), 0);

    // Attribute 1 is switched off behind the cache; the same flags leave it off.
    glDisableVertexAttribArray(1);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_EQ(attribEnabled(1), 0);

    // Bits map to attribute indices: bit 15 enables attribute 15, and cleared bits disable arrays
    // 1 and 2.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | (1u << 15));
    EXPECT_EQ(attribEnabled(0), 1);
    EXPECT_EQ(attribEnabled(2), 0);
    EXPECT_EQ(attribEnabled(15), 1);
    GL::enableVertexAttribs(0);
    EXPECT_EQ(attribEnabled(0), 0);
    EXPECT_EQ(attribEnabled(15), 0);
}

TEST_F(GLStateCacheTest, BindVAOSkipsTheBoundObject)
{
    if (!glext::hasVertexArrayObject())
        GTEST_SKIP() << "driver has no vertex array objects";
    GLuint vao = 0;
    glGenVertexArraysOES(1, &vao);

    // Until the configuration has seen the extension, nothing at all happens.
    Configuration::destroyInstance();
    GL::bindVAO(vao);
    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING_OES), 0);
    Configuration::getInstance()->gatherGPUInfo();
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());

    GL::bindVAO(vao);
    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING_OES), GLint(vao));
    glBindVertexArrayOES(0);
    GL::bindVAO(vao);
    // The VAO is still cached as bound, so the call is skipped and the raw unbind stays.
    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING_OES), 0);

    // enableVertexAttribs first returns to VAO 0 (through the cache).
    glBindVertexArrayOES(vao);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // enableVertexAttribs sets the cached VAO to 0, which differs from the cached vao and so
    // reaches GL, undoing the raw bind.
    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING_OES), 0);
    glDeleteVertexArraysOES(1, &vao);
}

} // namespace
