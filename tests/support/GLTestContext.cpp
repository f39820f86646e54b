/*
 * Wraps the engine's ES 2 renderer as a test context of a fixed size. It adds helpers that read
 * one pixel, link a program with fixed attribute slots, and copy a buffer's bytes through a read
 * mapping. The constructor and the destructor both invalidate the GL state cache, so bindings
 * cached under another context are not trusted. ok() reports whether the renderer was made. The
 * helpers assume the context is current.
 */
#include "support/GLTestContext.h"

#include <cstdio>
#include <cstring>

#include "platform/linux/CCES2Renderer.h"
#include "renderer/GLStateCache.h"

// ES 3 entry point of the driver, used only to read buffers back in tests.
extern "C" void* glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access);
extern "C" GLboolean glUnmapBuffer(GLenum target);
// This has the same value as ES 3's GL_MAP_READ_BIT, for use with the entry points declared above.
#define TEST_GL_MAP_READ_BIT 0x0001

namespace tessera_test {

GLTestContext::GLTestContext(int width, int height) : _width(width), _height(height)
{
    // When create returns null, the constructor stops here and ok() is false.
    _renderer = tessera::CCES2Renderer::create(GL_DEPTH24_STENCIL8_OES, GL_RGBA8_OES, nullptr, false, 0, nullptr);
    if (!_renderer)
        return;
    // The drawable is sized before the viewport is set to the same width and height.
    _renderer->resizeFromLayer(width, height, GL_RGBA8_OES);
    glViewport(0, 0, width, height);
    tessera::GL::invalidateStateCache();
}

GLTestContext::~GLTestContext()
{
    delete _renderer;
    tessera::GL::invalidateStateCache();
}

std::array<uint8_t, 4> GLTestContext::readPixel(int x, int y) const
{
    std::array<uint8_t, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

GLuint GLTestContext::buildProgram(const char* vertexSource, const char* fragmentSource)
{
    // A failed compile still returns the shader after printing its log, so the failure shows up as
    // a failed link and buildProgram returns 0.
    auto compile = [](GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            char log[1024] = {};
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            std::printf("shader: %s\n", log);
        }
        return shader;
    };
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute bindings take effect only at link, so they must come before glLinkProgram.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glLinkProgram(program);
    // Deleting attached shaders only flags them. The program keeps them until the program itself
    // is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

std::vector<uint8_t> GLTestContext::readBuffer(GLenum target, GLuint buffer, size_t size)
{
    // If mapping fails, the bytes stay zero.
    std::vector<uint8_t> bytes(size);
    glBindBuffer(target, buffer);
    if (const void* mapped = glMapBufferRange(target, 0, GLsizeiptr(size), TEST_GL_MAP_READ_BIT))
    {
        std::memcpy(bytes.data(), mapped, size);
        glUnmapBuffer(target);
    }
    // Unbinding leaves the target at 0 for the next caller.
    glBindBuffer(target, 0);
    return bytes;
}

} // namespace tessera_test
