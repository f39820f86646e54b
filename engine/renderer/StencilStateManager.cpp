#include "renderer/StencilStateManager.h"

#include "core/Log.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"

namespace tessera {

GLint StencilStateManager::s_layer = -1;

namespace {

// The quad only has to cover the target: with the stencil function "never" it
// writes no colour. Until the program cache is there it has a program of its
// own, made once per context.
GLuint quadProgram(GLint* colorLocation)
{
    static unsigned long s_serial = 0;
    static GLuint s_program = 0;
    static GLint s_colorLocation = -1;
    const unsigned long serial = glext::currentContextSerial();
    if (s_program == 0 || s_serial != serial)
    {
        static const char* vertexSource = "attribute vec4 a_position;\n"
                                          "void main() { gl_Position = a_position; }\n";
        static const char* fragmentSource = "precision lowp float;\n"
                                            "uniform vec4 u_color;\n"
                                            "void main() { gl_FragColor = u_color; }\n";
        GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(vertex, 1, &vertexSource, nullptr);
        glCompileShader(vertex);
        GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(fragment, 1, &fragmentSource, nullptr);
        glCompileShader(fragment);
        GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            tessera::log("tessera: stencil clear program failed to link");
            glDeleteProgram(program);
            program = 0;
        }
        s_program = program;
        s_serial = serial;
        s_colorLocation = program ? glGetUniformLocation(program, "u_color") : -1;
    }
    *colorLocation = s_colorLocation;
    return s_program;
}

GLint stencilBits()
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

} // namespace

void StencilStateManager::drawFullScreenQuadClearStencil()
{
    GLint colorLocation = -1;
    const GLuint program = quadProgram(&colorLocation);
    if (program == 0)
        return;
    GL::useProgram(program);
    glUniform4f(colorLocation, 1.0f, 1.0f, 1.0f, 1.0f);
    static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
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
        _mask_layer_le = bits >= 32 ? ~0u : ((1u << bits) - 1u);
    }
    else
    {
        _mask_layer = 1u << s_layer;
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
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    glDepthMask(GL_FALSE);
    if (RenderState::StateBlock::_defaultState)
        RenderState::StateBlock::_defaultState->setDepthWrite(false);

    glStencilFunc(GL_NEVER, GLint(_mask_layer), _mask_layer);
    glStencilOp(!_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    glStencilFunc(GL_NEVER, GLint(_mask_layer), _mask_layer);
    glStencilOp(!_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterDrawStencil()
{
    glDepthMask(_currentDepthWriteMask);
    if (RenderState::StateBlock::_defaultState)
        RenderState::StateBlock::_defaultState->setDepthWrite(_currentDepthWriteMask != 0);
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
    --s_layer;
}

} // namespace tessera
