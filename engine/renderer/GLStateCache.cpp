/*
 * Mirrors, in file-static variables, the GL bindings the renderer changes most, so each setter
 * compares with the recorded value and calls GL only on a difference. The record is only correct
 * while every such change goes through these functions. The deleters and the forget functions set
 * entries back to unknown, so the next request reaches GL. Unknown is -1 for names and enums. The
 * VAO and the attribute flags start at 0, as in a fresh context.
 */
#include "renderer/GLStateCache.h"

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "renderer/RenderState.h"
#include "renderer/Texture2D.h"

namespace tessera {
namespace GL {

namespace {

// Unknown differs from every real name, 0 included, so the first bind of any name reaches GL, even
// the unbind with 0.
constexpr GLuint kNone = static_cast<GLuint>(-1);

GLuint s_currentProgram = kNone;
GLuint s_boundTextures[MAX_ACTIVE_TEXTURE] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                              kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
GLenum s_activeTexture = static_cast<GLenum>(-1);
GLenum s_blendingSource = static_cast<GLenum>(-1);
GLenum s_blendingDest = static_cast<GLenum>(-1);
GLuint s_VAO = 0;
uint32_t s_attributeFlags = 0;

// The configuration finds the extension; the entry point must have loaded too.
bool supportsShareableVAO()
{
    return Configuration::getInstance()->supportsShareableVAO() && glext::hasVertexArrayObject();
}

void forgetCachedState()
{
    // s_activeTexture is kept here; contextChanged and forgetBindings clear it as well.
    s_attributeFlags = 0;
    s_currentProgram = kNone;
    for (GLuint& texture : s_boundTextures)
        texture = kNone;
    s_blendingSource = static_cast<GLenum>(-1);
    s_blendingDest = static_cast<GLenum>(-1);
    s_VAO = 0;
}

} // namespace

void invalidateStateCache()
{
    Director::getInstance()->resetMatrixStack();
    forgetCachedState();
}

void contextChanged()
{
    forgetCachedState();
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
    RenderState::StateBlock* record = RenderState::StateBlock::_defaultState;
    // GL_ONE with GL_ZERO writes the source unchanged, so blending is switched off rather than
    // set. For example, blendFunc(GL_ONE, GL_ZERO) makes only a glDisable(GL_BLEND) call.
    if (sfactor == GL_ONE && dfactor == GL_ZERO)
    {
        glDisable(GL_BLEND);
        if (record)
            record->setBlend(false);
    }
    else
    {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
        if (record)
        {
            record->setBlend(true);
            record->setBlendSrc(static_cast<RenderState::Blend>(sfactor));
            record->setBlendDst(static_cast<RenderState::Blend>(dfactor));
        }
    }
}

void bindTexture2D(GLuint textureId) { bindTexture2DN(0, textureId); }

void bindTexture2D(Texture2D* texture)
{
    if (!texture)
        return;
    bindTexture2DN(0, texture->getName());
    // A zero alpha name binds nothing and leaves unit 1 as it was.
    if (GLuint alphaName = texture->getAlphaTextureName())
        bindTexture2DN(1, alphaName);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId) { bindTextureN(textureUnit, textureId, GL_TEXTURE_2D); }

void bindTextureN(GLuint textureUnit, GLuint textureId, GLuint textureType)
{
    // The cache has 16 slots; a larger unit would index past them.
    TS_RETURN_VOID_IF(textureUnit >= MAX_ACTIVE_TEXTURE, "GL::bindTextureN: texture unit %u is out of range",
                      textureUnit);
    if (s_boundTextures[textureUnit] == textureId)
        return;
    s_boundTextures[textureUnit] = textureId;
    // The active unit stays at this unit afterwards, so a later call on the same unit skips
    // glActiveTexture.
    if (s_activeTexture != GL_TEXTURE0 + textureUnit)
    {
        s_activeTexture = GL_TEXTURE0 + textureUnit;
        glActiveTexture(s_activeTexture);
    }
    glBindTexture(textureType, textureId);
}

void deleteTexture(GLuint textureId)
{
    // Every unit holding the deleted name goes back to unknown, so a new texture that GL gives the
    // same name is bound again rather than skipped.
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
    // Unbinds any VAO first so that these enables act on the default vertex array, not on a mesh's
    // VAO.
    bindVAO(0);
    // Only the arrays whose bit changed, lowest first.
    uint32_t changed = (flags ^ s_attributeFlags) & 0xFFFFu;
    // Only locations 0 to 15 are compared. For example, cached 0b0101 and flags 0b0011 give
    // changed 0b0110, which enables location 1 and disables location 2. Higher bits of flags are
    // still stored below.
    while (changed)
    {
        // ctz gives the index of the lowest set bit, and the loop guard keeps it from seeing 0.
        // The next line clears that bit.
        const GLuint i = GLuint(__builtin_ctz(changed));
        changed &= changed - 1;
        if (flags & (1u << i))
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
    }
    s_attributeFlags = flags;
}

uint32_t enabledVertexAttribs() { return s_attributeFlags; }

void forgetBindings()
{
    s_currentProgram = kNone;
    for (GLuint& texture : s_boundTextures)
        texture = kNone;
    s_activeTexture = static_cast<GLenum>(-1);
    s_blendingSource = static_cast<GLenum>(-1);
    s_blendingDest = static_cast<GLenum>(-1);
}

void setProjectionMatrixDirty() {}

} // namespace GL
} // namespace tessera
