#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/GLHeaders.h"

namespace tessera {
class CCES2Renderer;
}

namespace tessera_test {

// A headless GL ES 2 context (EGL on Mesa) drawing into a frame buffer object
// of the given size with RGBA 8-8-8-8 colour and a depth 24 / stencil 8 buffer.
// Current while it lives; the GL state cache is emptied on entry.
class GLTestContext
{
public:
    explicit GLTestContext(int width = 64, int height = 64);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool ok() const { return _renderer != nullptr; }
    tessera::CCES2Renderer* renderer() const { return _renderer; }
    int width() const { return _width; }
    int height() const { return _height; }

    // RGBA of one pixel of the currently bound frame buffer (origin bottom left).
    std::array<uint8_t, 4> readPixel(int x, int y) const;

    // Links a program from sources with attribute 0 bound to "a_position" and 1
    // to "a_color"; 0 on failure (the log is printed).
    static GLuint buildProgram(const char* vertexSource, const char* fragmentSource);

    // Bytes of the buffer bound to the target, read through a mapping.
    static std::vector<uint8_t> readBuffer(GLenum target, GLuint buffer, size_t size);

private:
    tessera::CCES2Renderer* _renderer = nullptr;
    int _width;
    int _height;
};

} // namespace tessera_test
