/*
 * Sets up stencil state around a clipping subtree, giving each nesting level one bit; the static
 * counter s_layer tracks the depth. onBeforeVisit raises the depth, works out the level's masks,
 * saves the stencil and depth-write state, and clears the level's bit with a full-screen quad. It
 * then leaves a state in which the owner's stencil shape writes only that bit. onAfterDrawStencil
 * restores depth writes and limits drawing to the bits of this and every enclosing level.
 * onAfterVisit restores the saved state and lowers the depth, so the three calls must come in
 * order and nest properly.
 */
#include "renderer/StencilStateManager.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"

namespace tessera {

GLint StencilStateManager::s_layer = -1;

namespace {

GLint stencilBits()
{
    // Stays 0 if the query writes nothing. With 0 bits, level 0 already counts as too deep, and
    // both masks become 0.
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

} // namespace

// With the stencil function "never" the quad writes no colour; it only has to
// cover the whole target, so both matrices are identity while it draws.
void StencilStateManager::drawFullScreenQuadClearStencil()
{
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    GLProgramCache* cache = GLProgramCache::getInstance();
    // Without the program nothing is drawn, but the matrices pushed above are still popped.
    GLProgram* program = cache ? cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR) : nullptr;
    if (program)
    {
        const GLint colorLocation = program->getUniformLocation("u_color");
        program->use();
        program->setUniformsForBuiltins();
        static const GLfloat color[] = {1.0f, 1.0f, 1.0f, 1.0f};
        program->setUniformLocationWith4fv(colorLocation, color, 1);

        static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (Renderer* renderer = director->getRenderer())
        {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void StencilStateManager::onBeforeVisit()
{
    ++s_layer;
    // A level deeper than the stencil buffer has no bit of its own: it writes
    // nothing and its content is clipped by the enclosing levels only (the
    // shift would otherwise leave the buffer, or the integer).
    const GLint bits = stencilBits();
    if (s_layer >= bits || s_layer > 31)
    {
        static bool s_warned = false;
        if (!s_warned)
        {
            s_warned = true;
            tessera::log("tessera: clipping nested %d deep exceeds the %d stencil bits; deeper levels do not clip",
                         s_layer + 1, bits);
        }
        _mask_layer = 0;
        // The test covers every stencil bit: with 8 bits, level 8 gets 0 for its own bit and 0xFF
        // for the test mask, so only the enclosing levels clip.
        _mask_layer_le = bits >= 32 ? ~0u : ((1u << bits) - 1u);
    }
    else
    {
        _mask_layer = 1u << s_layer;
        // Level 2 gives its own bit 4 and a test mask of 7 (bits 0 to 2).
        _mask_layer_le = ~0u >> (31 - s_layer);
    }

    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = GLuint(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = GLenum(value);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = GLuint(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = GLenum(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = GLenum(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = GLenum(value);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(_mask_layer);
    // Depth writes are saved and turned off so the stencil shape leaves the depth buffer alone.
    // The default state block is told the same, so its cached value matches the GL.
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    glDepthMask(GL_FALSE);
    if (RenderState::StateBlock::_defaultState)
        RenderState::StateBlock::_defaultState->setDepthWrite(false);

    // Every fragment fails "never", so the fail operation does the writing, limited to the level's
    // bit by the write mask. The quad clears the bit, or sets it everywhere when inverted.
    glStencilFunc(GL_NEVER, GLint(_mask_layer), _mask_layer);
    glStencilOp(!_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    glStencilFunc(GL_NEVER, GLint(_mask_layer), _mask_layer);
    // From here each fragment of the owner's shape sets the bit, or clears it when inverted.
    glStencilOp(!_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterDrawStencil()
{
    glDepthMask(_currentDepthWriteMask);
    if (RenderState::StateBlock::_defaultState)
        RenderState::StateBlock::_defaultState->setDepthWrite(_currentDepthWriteMask != 0);
    // Passes only where every bit up to this level is set: with a test mask of 7, the stencil
    // value masked by 7 must equal 7.
    glStencilFunc(GL_EQUAL, GLint(_mask_layer_le), _mask_layer_le);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterVisit()
{
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled)
        glDisable(GL_STENCIL_TEST);
    // The depth is lowered last, so a clipping node visited next at the enclosing level reuses
    // this bit.
    --s_layer;
}

} // namespace tessera
