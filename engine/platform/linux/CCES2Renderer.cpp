/*
 * Creates and tears down the GL ES 2 renderer. create picks a window context, or a headless one
 * configured from the view's pixel and depth formats, makes it current and, when headless, builds
 * a frame buffer with a colour render buffer attached. resizeFromLayer must run before drawing:
 * windowed it reads the window's frame buffer size; headless it allocates colour storage plus an
 * optional depth(-stencil) buffer of the same size and reports whether the frame buffer is
 * complete. The destructor deletes the GL names with the renderer's own context current, then puts
 * back whichever other context was current.
 */
#include "platform/linux/CCES2Renderer.h"

#include <cstdint>
#include <cstdio>

#include "core/Log.h"
#include "platform/linux/EAGLContext.h"
#include "platform/linux/GLFWWindow.h"
#include "platform/linux/Unsupported.h"

namespace tessera {

void checkGLError(const char* where, int line)
{
    // glGetError returns one error flag per call, so only one pending error is printed here; any
    // others stay for the next check.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGL error 0x%04X in %s %d\n", error, where, line);
}

namespace {

// Bit counts the context configuration is asked for, from the view's formats.
GLContextAttrs attrsFor(GLenum pixelFormat, GLenum depthFormat)
{
    // Any pixel format other than GL_RGB565 asks for 8 bits per channel. Depth and stencil start
    // at zero, so a zero or unrecognised depth format asks for neither.
    GLContextAttrs attrs{8, 8, 8, 8, 0, 0, 0};
    if (pixelFormat == GL_RGB565)
        attrs = {5, 6, 5, 0, 0, 0, 0};
    if (depthFormat == GL_DEPTH24_STENCIL8_OES)
    {
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
    }
    else if (depthFormat == GL_DEPTH_COMPONENT16)
    {
        attrs.depthBits = 16;
    }
    else if (depthFormat == GL_DEPTH_COMPONENT24_OES)
    {
        attrs.depthBits = 24;
    }
    return attrs;
}

} // namespace

CCES2Renderer* CCES2Renderer::create(GLenum depthFormat, GLenum pixelFormat, EAGLContext* sharegroup,
                                     bool multiSampling, unsigned numberOfSamples, GLFWWindow* window)
{
    if (window && sharegroup)
        platform::logUnsupportedOnce("sharing a context with a window", "the window's context shares nothing");
    // A window context comes from the window's handle and ignores sharegroup; only a headless
    // context is built from the requested bit counts and the share group.
    EAGLContext* context = window ? EAGLContext::createForWindow(window->getHandle())
                                  : EAGLContext::createHeadless(attrsFor(pixelFormat, depthFormat), sharegroup);
    // A context that exists but cannot be made current is deleted here, so the caller gets null
    // and nothing is left behind.
    if (!context || !EAGLContext::setCurrentContext(context))
    {
        delete context;
        return nullptr;
    }
    auto* renderer = new CCES2Renderer();
    renderer->_context = context;
    renderer->_window = window;
    renderer->_depthFormat = depthFormat;
    renderer->_pixelFormat = pixelFormat;
    if (multiSampling)
    {
        // The drivers here offer no multisampled ES 2 render buffers.
        platform::logUnsupportedOnce("multisampling", "frames are drawn without it");
        (void)numberOfSamples;
    }
    // Forced false whatever was asked, so isMultiSampling reports false and the msaa names stay 0.
    renderer->_multiSampling = false;

    // A window draws into its own frame buffer.
    if (!window)
    {
        // A failed name stays 0 and is only logged; creation goes on, and the problem shows later
        // in checkGLError or the completeness check in resizeFromLayer.
        glGenFramebuffers(1, &renderer->_defaultFramebuffer);
        if (renderer->_defaultFramebuffer == 0)
            tessera::log("Can't create default frame buffer");
        glGenRenderbuffers(1, &renderer->_colorRenderbuffer);
        if (renderer->_colorRenderbuffer == 0)
            tessera::log("Can't create default render buffer");
        glBindFramebuffer(GL_FRAMEBUFFER, renderer->_defaultFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderer->_colorRenderbuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer->_colorRenderbuffer);
    }
    checkGLError("initWithDepthFormat", __LINE__);
    return renderer;
}

bool CCES2Renderer::resizeFromLayer(int width, int height, GLenum colorFormat)
{
    // Binding 0 targets the window's frame buffer. width, height and colorFormat are ignored, the
    // backing size comes from the window, and true is returned without a completeness check.
    if (_window)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        _window->getFramebufferSize(&_backingWidth, &_backingHeight);
        checkGLError("resizeFromLayer", __LINE__);
        return true;
    }

    // Storage "from the layer": the drawable's pixel size; failures surface
    // through the completeness check below, as on the device.
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    // A zero or negative size keeps the current storage, so the queried backing size is whatever
    // was allocated before (0x0 for a fresh buffer).
    if (width > 0 && height > 0)
        glRenderbufferStorage(GL_RENDERBUFFER, colorFormat, width, height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &_backingWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &_backingHeight);
    checkGLError("resizeFromLayer", __LINE__);

    // The depth buffer is made once and reused; its storage follows the colour backing size, e.g.
    // 640x960 colour gets a 640x960 depth buffer.
    if (_depthFormat != 0)
    {
        if (_depthBuffer == 0)
        {
            glGenRenderbuffers(1, &_depthBuffer);
            if (_depthBuffer == 0)
                tessera::log("Can't create depth buffer");
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        if (_backingWidth > 0 && _backingHeight > 0)
            glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, _backingWidth, _backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        // A packed depth-stencil buffer is attached at both points so stencil tests work as well.
        if (_depthFormat == GL_DEPTH24_STENCIL8_OES)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        // Leaves the colour buffer bound to GL_RENDERBUFFER, as it was before the depth work.
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    }
    checkGLError("resizeFromLayer", __LINE__);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

CCES2Renderer::~CCES2Renderer()
{
    // GL names die with their own context; whatever was current stays so.
    EAGLContext* previous = EAGLContext::currentContext();
    // If this renderer's context was current, nothing is made current afterwards rather than the
    // context about to be deleted.
    if (previous == _context)
        previous = nullptr;
    if (_context && EAGLContext::currentContext() != _context)
        EAGLContext::setCurrentContext(_context);
    if (_defaultFramebuffer)
    {
        glDeleteFramebuffers(1, &_defaultFramebuffer);
        _defaultFramebuffer = 0;
    }
    if (_colorRenderbuffer)
    {
        glDeleteRenderbuffers(1, &_colorRenderbuffer);
        _colorRenderbuffer = 0;
    }
    if (_depthBuffer)
    {
        glDeleteRenderbuffers(1, &_depthBuffer);
        _depthBuffer = 0;
    }
    EAGLContext::setCurrentContext(previous);
    delete _context;
}

std::string CCES2Renderer::description() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "<%s = %08X | size = %ix%i>", "CCES2Renderer",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), _backingWidth, _backingHeight);
    return text;
}

} // namespace tessera
