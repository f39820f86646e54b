#pragma once

#include <cstdint>
#include <set>

#include "core/Color.h"
#include "core/Ref.h"
#include "platform/GLHeaders.h"
#include "renderer/Viewport.h"

namespace tessera {

class Texture2D;

namespace experimental {

// Something a frame buffer draws into: a texture (type 1) or a render buffer.
class RenderTargetBase : public Ref
{
public:
    enum class Type
    {
        RenderBuffer = 0,
        Texture2D = 1,
    };

    Type getType() const { return _type; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    virtual Texture2D* getTexture() const { return nullptr; }
    virtual GLuint getBuffer() const { return 0; }

protected:
    RenderTargetBase() = default;
    ~RenderTargetBase() override = default;
    // Checks the size, then makes a render buffer of the format into `buffer`.
    bool initRenderBuffer(GLenum format, unsigned int width, unsigned int height, GLuint* buffer);

    Type _type = Type::RenderBuffer;
    unsigned int _width = 0;
    unsigned int _height = 0;
};

// A colour render buffer (RGBA 8-8-8-8).
class RenderTargetRenderBuffer : public RenderTargetBase
{
public:
    static RenderTargetRenderBuffer* create(unsigned int width, unsigned int height);
    GLuint getBuffer() const override { return _colorBuffer; }

protected:
    RenderTargetRenderBuffer() = default;
    ~RenderTargetRenderBuffer() override;
    bool init(unsigned int width, unsigned int height);

    GLuint _colorBuffer = 0;
};

// A packed depth 24 / stencil 8 render buffer.
class RenderTargetDepthStencil : public RenderTargetBase
{
public:
    static RenderTargetDepthStencil* create(unsigned int width, unsigned int height);
    GLuint getBuffer() const override { return _depthStencilBuffer; }

protected:
    RenderTargetDepthStencil() = default;
    ~RenderTargetDepthStencil() override;
    bool init(unsigned int width, unsigned int height);

    GLuint _depthStencilBuffer = 0;
};

// An off-screen frame buffer with a colour target and an optional
// depth-stencil target. Every live frame buffer is in a registry that the
// Director clears at the start of each drawn frame.
class FrameBuffer : public Ref
{
public:
    // A frame buffer of the size with no targets attached yet.
    static FrameBuffer* create(uint8_t fid, unsigned int width, unsigned int height);
    // A frame buffer with a colour render buffer and a depth-stencil buffer of its size.
    static FrameBuffer* createWithRenderTargets(uint8_t fid, unsigned int width, unsigned int height);

    static void clearAllFBOs();

    bool attachRenderTarget(RenderTargetBase* renderTarget);
    bool attachDepthStencilTarget(RenderTargetDepthStencil* renderTarget);
    RenderTargetBase* getRenderTarget() const { return _rt; }
    RenderTargetDepthStencil* getDepthStencilTarget() const { return _rtDepthStencil; }

    void clearFBO();
    void applyFBO();
    void restoreFBO();

    GLuint getFBO() const { return _fbo; }
    uint8_t getFID() const { return _fid; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    bool isDefaultFBO() const { return _isDefault; }

    void setClearColor(const Color4F& color) { _clearColor = color; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    void setClearStencil(int8_t stencil) { _clearStencil = stencil; }
    const Color4F& getClearColor() const { return _clearColor; }
    float getClearDepth() const { return _clearDepth; }
    int8_t getClearStencil() const { return _clearStencil; }

    static const std::set<FrameBuffer*>& getAllFrameBuffers();

protected:
    FrameBuffer() = default;
    ~FrameBuffer() override;
    bool init(uint8_t fid, unsigned int width, unsigned int height);

    GLuint _fbo = 0;
    GLuint _previousFBO = 0;
    uint8_t _fid = 0;
    unsigned int _width = 0;
    unsigned int _height = 0;
    bool _fboBindingDirty = true;
    Color4F _clearColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    float _clearDepth = 1.0f;
    int8_t _clearStencil = 0;
    RenderTargetBase* _rt = nullptr;
    RenderTargetDepthStencil* _rtDepthStencil = nullptr;
    bool _isDefault = false;
};

} // namespace experimental
} // namespace tessera
