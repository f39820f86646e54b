/*
 * Wraps GL framebuffer objects and the render buffers attached to them, and keeps a process-wide
 * set of live frame buffers so they can all be cleared in one call. Render targets own
 * size-checked render buffer storage, while a FrameBuffer only holds retained pointers to them and
 * marks its binding dirty. The GL attachment calls happen later, the next time applyFBO binds the
 * object. applyFBO and restoreFBO must be called in pairs because the earlier binding is kept in a
 * single field.
 */
#include "renderer/FrameBuffer.h"

#include <new>

#include "core/Log.h"

namespace tessera {
namespace experimental {

namespace {

// The function-local static is built on first use. Only frame buffers whose init got a GL object
// are inserted, and the destructor erases them.
std::set<FrameBuffer*>& registry()
{
    static std::set<FrameBuffer*> s_frameBuffers;
    return s_frameBuffers;
}

// Render buffer storage leaves the binding as it found it.
GLuint makeRenderBuffer(GLenum format, unsigned int width, unsigned int height)
{
    // Saving and restoring the binding means callers never see the new buffer bound.
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format, GLsizei(width), GLsizei(height));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
    return buffer;
}

// Zero is rejected on either side. With a limit of 4096, a size of 4096x1 passes but 4097x1 fails.
bool validSize(unsigned int width, unsigned int height)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    return width > 0 && height > 0 && width <= unsigned(maxSize) && height <= unsigned(maxSize);
}

} // namespace

RenderTargetRenderBuffer* RenderTargetRenderBuffer::create(unsigned int width, unsigned int height)
{
    return createWith(new (std::nothrow) RenderTargetRenderBuffer(),
                      [&](RenderTargetRenderBuffer* result) { return result->init(width, height); });
}

bool RenderTargetBase::initRenderBuffer(GLenum format, unsigned int width, unsigned int height, GLuint* buffer)
{
    TS_RETURN_IF(!validSize(width, height), false, "tessera: render target size %ux%u is not valid", width, height);
    // Type and size are set before storage is made, so they stay set even when the returned buffer
    // is 0 and init fails.
    _type = Type::RenderBuffer;
    _width = width;
    _height = height;
    *buffer = makeRenderBuffer(format, width, height);
    return *buffer != 0;
}

bool RenderTargetRenderBuffer::init(unsigned int width, unsigned int height)
{
    // GL_RGBA8_OES gives eight bits per channel; the matching depth target uses a packed depth and
    // stencil format.
    return initRenderBuffer(GL_RGBA8_OES, width, height, &_colorBuffer);
}

RenderTargetRenderBuffer::~RenderTargetRenderBuffer()
{
    if (_colorBuffer)
        glDeleteRenderbuffers(1, &_colorBuffer);
}

RenderTargetDepthStencil* RenderTargetDepthStencil::create(unsigned int width, unsigned int height)
{
    return createWith(new (std::nothrow) RenderTargetDepthStencil(),
                      [&](RenderTargetDepthStencil* result) { return result->init(width, height); });
}

bool RenderTargetDepthStencil::init(unsigned int width, unsigned int height)
{
    return initRenderBuffer(GL_DEPTH24_STENCIL8_OES, width, height, &_depthStencilBuffer);
}

RenderTargetDepthStencil::~RenderTargetDepthStencil()
{
    if (_depthStencilBuffer)
        glDeleteRenderbuffers(1, &_depthStencilBuffer);
}

FrameBuffer* FrameBuffer::create(uint8_t fid, unsigned int width, unsigned int height)
{
    return createWith(new (std::nothrow) FrameBuffer(),
                      [&](FrameBuffer* result) { return result->init(fid, width, height); });
}

FrameBuffer* FrameBuffer::createWithRenderTargets(uint8_t fid, unsigned int width, unsigned int height)
{
    FrameBuffer* result = create(fid, width, height);
    if (!result)
        return nullptr;
    // Both targets take the frame buffer's own size, so the size checks in the attach calls pass.
    RenderTargetRenderBuffer* color = RenderTargetRenderBuffer::create(width, height);
    RenderTargetDepthStencil* depthStencil = RenderTargetDepthStencil::create(width, height);
    if (!color || !depthStencil)
        return nullptr;
    result->attachRenderTarget(color);
    result->attachDepthStencilTarget(depthStencil);
    return result;
}

bool FrameBuffer::init(uint8_t fid, unsigned int width, unsigned int height)
{
    TS_RETURN_IF(!validSize(width, height), false, "tessera: frame buffer size %ux%u is not valid", width, height);
    _fid = fid;
    _width = width;
    _height = height;
    glGenFramebuffers(1, &_fbo);
    if (_fbo == 0)
        return false;
    // Registration comes after the GL object exists, so clearAllFBOs never binds a zero handle
    // from a failed init.
    registry().insert(this);
    return true;
}

FrameBuffer::~FrameBuffer()
{
    registry().erase(this);
    if (_rt)
        _rt->release();
    if (_rtDepthStencil)
        _rtDepthStencil->release();
    // Default frame buffers are not deleted here, though they are still removed from the registry.
    if (_fbo && !_isDefault)
        glDeleteFramebuffers(1, &_fbo);
}

const std::set<FrameBuffer*>& FrameBuffer::getAllFrameBuffers() { return registry(); }

bool FrameBuffer::attachRenderTarget(RenderTargetBase* renderTarget)
{
    if (_isDefault || !renderTarget)
        return false;
    // Sizes must match exactly; a 256x256 target is refused by a 256x255 frame buffer.
    TS_RETURN_IF(renderTarget->getWidth() != _width || renderTarget->getHeight() != _height, false,
                 "tessera: render target %ux%u does not fit frame buffer %ux%u", renderTarget->getWidth(),
                 renderTarget->getHeight(), _width, _height);
    // Retaining before releasing keeps the count above zero when the same target is attached
    // again.
    renderTarget->retain();
    if (_rt)
        _rt->release();
    _rt = renderTarget;
    _fboBindingDirty = true;
    return true;
}

bool FrameBuffer::attachDepthStencilTarget(RenderTargetDepthStencil* renderTarget)
{
    if (_isDefault)
        return false;
    // A null target is allowed and detaches depth and stencil; applyFBO then attaches buffer 0.
    TS_RETURN_IF(renderTarget && (renderTarget->getWidth() != _width || renderTarget->getHeight() != _height), false,
                 "tessera: render target %ux%u does not fit frame buffer %ux%u", renderTarget->getWidth(),
                 renderTarget->getHeight(), _width, _height);
    if (renderTarget)
        renderTarget->retain();
    if (_rtDepthStencil)
        _rtDepthStencil->release();
    _rtDepthStencil = renderTarget;
    _fboBindingDirty = true;
    return true;
}

void FrameBuffer::clearAllFBOs()
{
    // Each clearFBO binds and then restores, so the binding in place before the loop is back
    // afterwards.
    for (FrameBuffer* frameBuffer : registry())
        frameBuffer->clearFBO();
}

void FrameBuffer::clearFBO()
{
    applyFBO();
    // These clear values stay in GL state after the call.
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClearDepthf(_clearDepth);
    glClearStencil(_clearStencil);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    restoreFBO();
}

void FrameBuffer::applyFBO()
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Only one earlier binding is stored, so a nested applyFBO on the same object overwrites it.
    _previousFBO = GLuint(previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    if (_fboBindingDirty && !_isDefault)
    {
        const GLuint color = _rt ? _rt->getBuffer() : 0;
        // Attachments can only be written while this object is bound, which is why they wait until
        // here.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        const GLuint depthStencil = _rtDepthStencil ? _rtDepthStencil->getBuffer() : 0;
        // One packed buffer serves both the depth and the stencil attachment points.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        tessera::log("FBO is %d _fbo %d color, %d ds", int(_fbo), int(color), int(depthStencil));
        _fboBindingDirty = false;
    }
    // The status is checked on every bind; an incomplete buffer is only logged and stays bound.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        tessera::log("FrameBuffer Status Error %d", int(glCheckFramebufferStatus(GL_FRAMEBUFFER)));
}

void FrameBuffer::restoreFBO() { glBindFramebuffer(GL_FRAMEBUFFER, _previousFBO); }

} // namespace experimental
} // namespace tessera
