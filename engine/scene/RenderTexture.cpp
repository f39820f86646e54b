#include "scene/RenderTexture.h"

#include <cstring>
#include <new>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/QWAllocator.h"
#include "core/Utils.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"

namespace tessera {

RenderTexture* RenderTexture::create(int w, int h, Texture2DPixelFormat format, GLuint depthStencilFormat)
{
    return createWith(new (std::nothrow) RenderTexture(), [&](RenderTexture* ret) {
        return ret->initWithWidthAndHeight(w, h, format, depthStencilFormat);
    });
}

RenderTexture::~RenderTexture() { destroy(); }

void RenderTexture::destroy()
{
    if (_sprite)
    {
        _sprite->release();
        _sprite = nullptr;
    }
    _texture = nullptr;
    if (_FBO)
    {
        glDeleteFramebuffers(1, &_FBO);
        _FBO = 0;
    }
    if (_depthRenderBuffer)
    {
        glDeleteRenderbuffers(1, &_depthRenderBuffer);
        _depthRenderBuffer = 0;
    }
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format, GLuint depthStencilFormat)
{
    if (w <= 0 || h <= 0)
        return false;
    _fullRect = _rtTextureRect = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    const float scale = _director->getContentScaleFactor();
    w = static_cast<int>(w * scale);
    h = static_cast<int>(h * scale);
    if (w <= 0 || h <= 0)
        return false;
    _fullviewPort = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);

    int powW = w;
    int powH = h;
    if (!Configuration::getInstance()->supportsNPOT())
    {
        powW = ccNextPOT(w);
        powH = ccNextPOT(h);
    }

    const size_t dataLen = static_cast<size_t>(powW) * static_cast<size_t>(powH) * 4;
    void* data = ccMalloc(dataLen);
    if (!data)
        return false;
    std::memset(data, 0, dataLen);
    _pixelFormat = format;

    _texture = new (std::nothrow) Texture2D();
    if (!_texture || !_texture->initWithData(data, static_cast<ssize_t>(dataLen), _pixelFormat, powW, powH,
                                             Size(static_cast<float>(w), static_cast<float>(h))))
    {
        if (_texture)
            _texture->release();
        _texture = nullptr;
        ccFree(data);
        return false;
    }

    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);

    if (depthStencilFormat != 0)
    {
        _depthAndStencilFormat = depthStencilFormat;
        setupDepthAndStencil(powW, powH);
    }

    _texture->setAntiAliasTexParameters();

    // The sprite holds the texture from here on.
    setSprite(Sprite::createWithTexture(_texture));
    _texture->release();
    if (_sprite)
    {
        _sprite->setAnchorPoint(Vec2(0, 0));
        _sprite->setFlippedY(true);
        _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
        _sprite->setOpacityModifyRGB(true);
    }

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));

    if (_sprite)
        addChild(_sprite);
    ccFree(data);
    if (!_sprite)
    {
        _texture = nullptr;
        return false;
    }
    return true;
}

void RenderTexture::setupDepthAndStencil(int powW, int powH)
{
    glGenRenderbuffers(1, &_depthRenderBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, _depthAndStencilFormat, powW, powH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
    if (_depthAndStencilFormat == GL_DEPTH24_STENCIL8_OES)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
}

void RenderTexture::setSprite(Sprite* sprite)
{
    if (sprite)
        sprite->retain();
    if (_sprite)
        _sprite->release();
    _sprite = sprite;
}

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_sprite)
        _sprite->visit(renderer, _modelViewTransform, flags);
    if (isVisitableByVisitingCamera())
        draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Fits the current projection to the texture: window points map onto the texture's pixels.
static void fitProjectionToTexture(Director* director, Texture2D* texture)
{
    director->setProjection(director->getProjection());
    if (!texture)
        return;
    const Size size = director->getWinSizeInPixels();
    const Size& texSize = texture->getContentSizeInPixels();
    const float widthRatio = size.width / texSize.width;
    const float heightRatio = size.height / texSize.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio,
                                      -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
}

void RenderTexture::begin()
{
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _projectionMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _transformMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    fitProjectionToTexture(_director, _texture);

    Renderer* renderer = _director->getRenderer();
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this] { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::end()
{
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this] { onEnd(); };
    Renderer* renderer = _director->getRenderer();
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
}

void RenderTexture::onBegin()
{
    _oldProjMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _transformMatrix);

    fitProjectionToTexture(_director, _texture);

    const Vec2 viewportScale(_fullviewPort.size.width / _fullRect.size.width,
                             _fullviewPort.size.height / _fullRect.size.height);
    const float viewportX = (_fullRect.origin.x - _rtTextureRect.origin.x) * viewportScale.x;
    const float viewportY = (_fullRect.origin.y - _rtTextureRect.origin.y) * viewportScale.y;
    glGetIntegerv(GL_VIEWPORT, _oldViewport);
    glViewport(static_cast<GLint>(viewportX), static_cast<GLint>(viewportY),
               static_cast<GLsizei>(_fullviewPort.size.width), static_cast<GLsizei>(_fullviewPort.size.height));

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
}

void RenderTexture::onEnd()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    glViewport(_oldViewport[0], _oldViewport[1], _oldViewport[2], _oldViewport[3]);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

Image* RenderTexture::newImage(bool flipImage)
{
    if (!_texture)
        return nullptr;
    const Size& size = _texture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);

    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(height);
    auto* buffer = static_cast<unsigned char*>(ccMalloc(bytes));
    if (!buffer)
        return image;
    auto* tempData = static_cast<unsigned char*>(ccMalloc(bytes));
    if (!tempData)
    {
        ccFree(buffer);
        return image;
    }

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, tempData);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));

    unsigned char* kept = tempData;
    if (flipImage)
    {
        for (int i = 0; i < height; ++i)
            std::memcpy(buffer + static_cast<size_t>(i) * rowBytes,
                        tempData + static_cast<size_t>(height - 1 - i) * rowBytes, rowBytes);
        ccFree(tempData);
        kept = buffer;
    }
    else
    {
        ccFree(buffer);
    }
    if (!image->initWithRawDataNoCopy(kept, static_cast<ssize_t>(bytes), width, height, 8))
        ccFree(kept);
    return image;
}

} // namespace tessera
