/*
 * Describes a rectangle of a texture, kept both in pixels and in points, where points are pixels
 * divided by the director's content scale factor at the moment of each conversion. Every setter
 * writes one form and recomputes the other with the current factor, and the short init forms take
 * points and convert them to pixels before calling the full ones. A frame either holds a retained
 * texture or keeps only a file name. In the second case getTexture asks the texture cache on every
 * call and holds nothing. The anchor point and the centre rectangle use NaN to mean unset.
 */
#include "scene/SpriteFrame.h"

#include <cmath>
#include <new>

#include "core/Director.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace tessera {

namespace {

float scaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

// Scales every field of the rectangle, origin as well as size.
Rect times(const Rect& r, float f) { return Rect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f); }

Rect over(const Rect& r, float f) { return Rect(r.origin.x / f, r.origin.y / f, r.size.width / f, r.size.height / f); }

} // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect)
{
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame)
        return nullptr;
    // A missing file still gives a frame, only an empty one.
    frame->initWithTextureFilename(filename, rect);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize)
{
    return createWith(new (std::nothrow) SpriteFrame(), [&](SpriteFrame* frame) {
        return frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    return createWith(new (std::nothrow) SpriteFrame(),
                      [&](SpriteFrame* frame) { return frame->initWithTexture(texture, rect); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize)
{
    return createWith(new (std::nothrow) SpriteFrame(), [&](SpriteFrame* frame) {
        return frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    });
}

// NaN marks the anchor point and the centre rectangle as unset. The has* checks test only the x or
// origin.x component.
SpriteFrame::SpriteFrame() : _anchorPoint(NAN, NAN), _centerRect(NAN, NAN, NAN, NAN) {}

SpriteFrame::~SpriteFrame()
{
    if (_texture)
        _texture->release();
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect)
{
    // Points become pixels before the full init. With factor 2, the rect (10, 10, 32, 32) becomes
    // (20, 20, 64, 64), which also serves as the untrimmed size.
    const Rect inPixels = times(rect, scaleFactor());
    return initWithTexture(texture, inPixels, false, Vec2::ZERO, inPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize)
{
    setTexture(texture);
    const float factor = scaleFactor();
    _rectInPixels = rect;
    _rect = over(rect, factor);
    _offsetInPixels = offset;
    _offset = Vec2(offset.x / factor, offset.y / factor);
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / factor, originalSize.height / factor);
    _rotated = rotated;
    // Reinitialising clears any earlier anchor point and centre rectangle.
    _anchorPoint = Vec2(NAN, NAN);
    _centerRect = Rect(NAN, NAN, NAN, NAN);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect)
{
    const Rect inPixels = times(rect, scaleFactor());
    return initWithTextureFilename(filename, inPixels, false, Vec2::ZERO, inPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize)
{
    if (!FileUtils::getInstance()->isFileExist(filename))
        return false;
    // A null texture drops any texture the frame held before, so from now on only the file name
    // leads to one.
    initWithTexture(nullptr, rect, rotated, offset, originalSize);
    _textureFilename = filename;
    return true;
}

void SpriteFrame::setRect(const Rect& rect)
{
    _rect = rect;
    _rectInPixels = times(rect, scaleFactor());
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels)
{
    _rectInPixels = rectInPixels;
    _rect = over(rectInPixels, scaleFactor());
}

// Takes pixels and stores points, while the getter returns them relative to the frame's rectangle.
void SpriteFrame::setCenterRectInPixels(const Rect& centerRect) { _centerRect = over(centerRect, scaleFactor()); }

bool SpriteFrame::hasCenterRect() const { return !std::isnan(_centerRect.origin.x); }

void SpriteFrame::setOffset(const Vec2& offsets)
{
    _offset = offsets;
    const float factor = scaleFactor();
    _offsetInPixels = Vec2(offsets.x * factor, offsets.y * factor);
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels)
{
    _offsetInPixels = offsetInPixels;
    const float factor = scaleFactor();
    _offset = Vec2(offsetInPixels.x / factor, offsetInPixels.y / factor);
}

bool SpriteFrame::hasAnchorPoint() const { return !std::isnan(_anchorPoint.x); }

Texture2D* SpriteFrame::getTexture()
{
    if (_texture)
        return _texture;
    if (!_textureFilename.empty())
    {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        // Nothing is kept here, so each call goes through the cache again.
        return cache ? cache->addImage(_textureFilename) : nullptr;
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    // Each held texture keeps one reference, returned when it is replaced and in the destructor.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const
{
    // Passes the pixel values to the overload that takes pixels, so the copy matches without a
    // double conversion. A frame that only names a file yields a null texture in the copy.
    SpriteFrame* copy = createWithTexture(_texture, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    if (copy)
        copy->setPolygonInfo(_polygonInfo);
    return copy;
}

} // namespace tessera
