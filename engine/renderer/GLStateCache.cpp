#include "renderer/GLStateCache.h"

#include "core/Log.h"

namespace tessera {
namespace GL {

namespace {

constexpr GLuint kNone = static_cast<GLuint>(-1);

GLuint s_currentProgram = kNone;
GLuint s_boundTextures[MAX_ACTIVE_TEXTURE] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                              kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
GLenum s_activeTexture = static_cast<GLenum>(-1);
GLenum s_blendingSource = static_cast<GLenum>(-1);
GLenum s_blendingDest = static_cast<GLenum>(-1);
GLuint s_VAO = 0;
uint32_t s_attributeFlags = 0;

// Vertex array objects are used where the driver offers the OES extension.
bool supportsShareableVAO() { return glext::hasVertexArrayObject(); }

} // namespace

void invalidateStateCache()
{
    s_attributeFlags = 0;
    s_currentProgram = kNone;
    for (GLuint& texture : s_boundTextures)
        texture = kNone;
    s_blendingSource = static_cast<GLenum>(-1);
    s_blendingDest = static_cast<GLenum>(-1);
    s_VAO = 0;
}

void contextChanged()
{
    invalidateStateCache();
    s_activeTexture = static_cast<GLenum>(-1);
}

void useProgram(GLuint program)
{
    if (program != s_currentProgram)
    {
        s_currentProgram = program;
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program)
{
    if (program == s_currentProgram)
        s_currentProgram = kNone;
    glDeleteProgram(program);
}

void blendFunc(GLenum sfactor, GLenum dfactor)
{
    if (sfactor == s_blendingSource && dfactor == s_blendingDest)
        return;
    s_blendingSource = sfactor;
    s_blendingDest = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO)
    {
        glDisable(GL_BLEND);
    }
    else
    {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId) { bindTexture2DN(0, textureId); }

void bindTexture2DN(GLuint textureUnit, GLuint textureId) { bindTextureN(textureUnit, textureId, GL_TEXTURE_2D); }

void bindTextureN(GLuint textureUnit, GLuint textureId, GLuint textureType)
{
    // The cache has 16 slots; a larger unit would index past them.
    if (textureUnit >= MAX_ACTIVE_TEXTURE)
    {
        tessera::log("GL::bindTextureN: texture unit %u is out of range", textureUnit);
        return;
    }
    if (s_boundTextures[textureUnit] == textureId)
        return;
    s_boundTextures[textureUnit] = textureId;
    if (s_activeTexture != GL_TEXTURE0 + textureUnit)
    {
        s_activeTexture = GL_TEXTURE0 + textureUnit;
        glActiveTexture(s_activeTexture);
    }
    glBindTexture(textureType, textureId);
}

void deleteTexture(GLuint textureId)
{
    for (GLuint& texture : s_boundTextures)
        if (texture == textureId)
            texture = kNone;
    glDeleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId)
{
    if (supportsShareableVAO() && s_VAO != vaoId)
    {
        s_VAO = vaoId;
        glBindVertexArrayOES(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags)
{
    bindVAO(0);
    for (GLuint i = 0; i < 16; ++i)
    {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        if (enabled != ((s_attributeFlags & bit) != 0))
        {
            if (enabled)
                glEnableVertexAttribArray(i);
            else
                glDisableVertexAttribArray(i);
        }
    }
    s_attributeFlags = flags;
}

void setProjectionMatrixDirty() {}

} // namespace GL
} // namespace tessera
