#include "scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/Director.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Camera.h"

namespace tessera {

const char* const Sprite::CC_2x2_WHITE_IMAGE_KEY = "/cc_2x2_white_image";

Sprite* Sprite::create() { return createWith(new (std::nothrow) Sprite()); }

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return createWith(new (std::nothrow) Sprite(), [&](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return createWith(new (std::nothrow) Sprite(),
                      [&](Sprite* sprite) { return sprite->initWithTexture(texture, rect, rotated); });
}

Sprite::~Sprite()
{
    if (_texture)
        _texture->release();
}

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO); }

bool Sprite::initWithTexture(Texture2D* texture)
{
    Rect rect;
    if (texture)
        rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    const bool result = Node::init();
    if (result)
    {
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;
        std::memset(static_cast<void*>(&_quad), 0, sizeof(_quad));
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = Color4B::WHITE;
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
    }
    _director->setDirtyDraw();
    return result;
}

void Sprite::setTexture(Texture2D* texture)
{
    if (!_glProgramState)
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));

    if (!texture)
    {
        // One shared white texture for every sprite without one.
        TextureCache* cache = _director->getTextureCache();
        texture = cache ? cache->getTextureForKey(CC_2x2_WHITE_IMAGE_KEY) : nullptr;
        if (!texture && cache)
        {
            unsigned char white[16];
            std::memset(white, 0xFF, sizeof(white));
            auto* image = new (std::nothrow) Image();
            if (image && image->initWithRawData(white, sizeof(white), 2, 2, 8))
                texture = cache->addImage(image, CC_2x2_WHITE_IMAGE_KEY);
            if (image)
                image->release();
        }
    }

    if (texture != _texture)
    {
        if (texture)
            texture->retain();
        if (_texture)
            _texture->release();
        _texture = texture;
        updateBlendFunc();
    }
    _director->setDirtyDraw();
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    _rectRotated = rotated;
    Node::setContentSize(untrimmedSize);
    _originalContentSize = untrimmedSize;
    _rect = rect;
    updateStretchFactor();
    updatePoly();
}

void Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    updateStretchFactor();
    updatePoly();
}

void Sprite::updateStretchFactor()
{
    const Size& size = getContentSize();
    const float x = size.width / _originalContentSize.width;
    const float y = size.height / _originalContentSize.height;
    // A zero original size gives NaN, which counts as no stretch at all.
    _stretchFactor = Vec2(std::isnan(x) ? 0.0f : std::max(0.0f, x), std::isnan(y) ? 0.0f : std::max(0.0f, y));
    _director->setDirtyDraw();
}

void Sprite::updatePoly()
{
    const Rect placement(0, 0, _rect.size.width * _stretchFactor.x, _rect.size.height * _stretchFactor.y);
    setTextureCoords(_rect, &_quad);
    setVertexCoords(placement, &_quad);
    _director->setDirtyDraw();
}

void Sprite::setTextureCoords(const Rect& rectInPoints, V3F_C4B_T2F_Quad* outQuad)
{
    if (!_texture)
        return;
    const float factor = _director->getContentScaleFactor();
    const Rect rect(rectInPoints.origin.x * factor, rectInPoints.origin.y * factor, rectInPoints.size.width * factor,
                    rectInPoints.size.height * factor);
    const float atlasWidth = static_cast<float>(_texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(_texture->getPixelsHigh());

    const float rw = _rectRotated ? rect.size.height : rect.size.width;
    const float rh = _rectRotated ? rect.size.width : rect.size.height;
    float left = rect.origin.x / atlasWidth;
    float right = (rect.origin.x + rw) / atlasWidth;
    float top = rect.origin.y / atlasHeight;
    float bottom = (rect.origin.y + rh) / atlasHeight;

    if (_rectRotated)
    {
        if (_flippedY)
            std::swap(left, right);
        if (_flippedX)
            std::swap(top, bottom);
        outQuad->bl.texCoords = Tex2F(left, top);
        outQuad->br.texCoords = Tex2F(left, bottom);
        outQuad->tl.texCoords = Tex2F(right, top);
        outQuad->tr.texCoords = Tex2F(right, bottom);
    }
    else
    {
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        outQuad->bl.texCoords = Tex2F(left, bottom);
        outQuad->br.texCoords = Tex2F(right, bottom);
        outQuad->tl.texCoords = Tex2F(left, top);
        outQuad->tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad)
{
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX)
        relativeOffset.x = -relativeOffset.x;
    if (_flippedY)
        relativeOffset.y = -relativeOffset.y;
    _offsetPosition.x = relativeOffset.x + (_originalContentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_originalContentSize.height - _rect.size.height) / 2;
    _offsetPosition.x *= _stretchFactor.x;
    _offsetPosition.y *= _stretchFactor.y;

    const float x1 = _offsetPosition.x + rect.origin.x;
    const float y1 = _offsetPosition.y + rect.origin.y;
    const float x2 = x1 + rect.size.width;
    const float y2 = y1 + rect.size.height;
    outQuad->bl.vertices = Vec3(x1, y1, 0);
    outQuad->br.vertices = Vec3(x2, y1, 0);
    outQuad->tl.vertices = Vec3(x1, y2, 0);
    outQuad->tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setFlippedX(bool flippedX)
{
    if (_flippedX == flippedX)
        return;
    _flippedX = flippedX;
    flipX();
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY)
        return;
    _flippedY = flippedY;
    flipY();
}

void Sprite::flipX() { updatePoly(); }

void Sprite::flipY() { updatePoly(); }

void Sprite::updateBlendFunc()
{
    if (_texture && _texture->hasPremultipliedAlpha())
    {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _opacityModifyRGB = true;
    }
    else
    {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        _opacityModifyRGB = false;
    }
    _director->setDirtyDraw();
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_texture || !renderer || !_glProgramState)
        return;
    // Culled only under the default camera; no camera (render textures, captures) draws everything.
    _insideBounds = !Camera::getVisitingCamera() || renderer->checkVisibility(transform, getContentSize());
    if (!_insideBounds)
        return;

    TrianglesCommand::Triangles triangles;
    triangles.verts = &_quad.tl;
    triangles.vertCount = 4;
    triangles.indices = _quadIndices;
    triangles.indexCount = 6;
    _trianglesCommand.init(_globalZOrder, _texture, _glProgramState, _blendFunc, triangles, transform, flags);
    renderer->addCommand(&_trianglesCommand);
}

} // namespace tessera
