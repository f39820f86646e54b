#pragma once

#include <string>

#include "core/math/Geometry.h"
#include "platform/GLHeaders.h"

namespace tessera {

class EAGLContext;
class GLFWWindow;

// Owns the GL ES 2 context and what the engine draws into. Headless that is a
// frame buffer object with a colour render buffer and an optional depth(-stencil)
// render buffer sized from the view; windowed it is the window's own frame
// buffer (name 0), whose depth and stencil come with the window.
class CCES2Renderer
{
public:
    // Null, with one log line, when no ES 2 context can be made current.
    static CCES2Renderer* create(GLenum depthFormat, GLenum pixelFormat, EAGLContext* sharegroup, bool multiSampling,
                                 unsigned numberOfSamples, GLFWWindow* window);
    ~CCES2Renderer();

    CCES2Renderer(const CCES2Renderer&) = delete;
    CCES2Renderer& operator=(const CCES2Renderer&) = delete;

    // Allocates storage for a drawable of width x height pixels in the colour
    // format (GL_RGBA8_OES or GL_RGB565); true when the frame buffer is complete.
    bool resizeFromLayer(int width, int height, GLenum colorFormat);

    EAGLContext* context() const { return _context; }
    Size backingSize() const { return Size(float(_backingWidth), float(_backingHeight)); }
    int getBackingWidth() const { return _backingWidth; }
    int getBackingHeight() const { return _backingHeight; }
    GLuint defaultFrameBuffer() const { return _defaultFramebuffer; }
    GLuint defaultFramebuffer() const { return _defaultFramebuffer; }
    GLuint colorRenderBuffer() const { return _colorRenderbuffer; }
    GLuint colorRenderbuffer() const { return _colorRenderbuffer; }
    GLuint msaaFrameBuffer() const { return _msaaFramebuffer; }
    GLuint msaaFramebuffer() const { return _msaaFramebuffer; }
    GLuint msaaColorBuffer() const { return _msaaColorbuffer; }
    GLuint msaaColorbuffer() const { return _msaaColorbuffer; }
    GLuint depthBuffer() const { return _depthBuffer; }
    GLenum depthFormat() const { return _depthFormat; }
    bool isMultiSampling() const { return _multiSampling; }
    GLFWWindow* window() const { return _window; }
    std::string description() const;

private:
    CCES2Renderer() = default;

    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned _samplesToUse = 0;
    bool _multiSampling = false;
    GLenum _depthFormat = 0;
    GLenum _pixelFormat = 0;
    GLuint _defaultFramebuffer = 0;
    GLuint _colorRenderbuffer = 0;
    GLuint _depthBuffer = 0;
    GLuint _msaaFramebuffer = 0;
    GLuint _msaaColorbuffer = 0;
    EAGLContext* _context = nullptr;
    GLFWWindow* _window = nullptr;
};

// Prints "OpenGL error 0x%04X in %s %d\n" when GL has an error pending.
void checkGLError(const char* where, int line);

} // namespace tessera
