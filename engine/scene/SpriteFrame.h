#pragma once

#include <string>

#include "core/Clonable.h"
#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "scene/PolygonInfo.h"

namespace tessera {

class Texture2D;

// One rectangle of a texture and what puts a trimmed image back into its
// original bounds: the offset of the trimmed rectangle from the original's
// centre, the untrimmed size, whether the rectangle is stored turned 90
// degrees clockwise, and optionally an anchor point, a nine-slice centre and
// a polygon mesh. Geometry is kept in texture pixels and in points (pixels
// divided by the content scale factor at the time of each conversion). A
// frame holds its texture, or only names the image file, loaded through the
// texture cache on each use.
class SpriteFrame : public Ref, public Clonable
{
public:
    // Public for the script bindings' `new`; create() is the usual road.
    SpriteFrame();

    // Rect in points; an empty frame (no texture, no file) when the file does not exist.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    // Pixels; null when the file does not exist.
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize);

    const Rect& getRectInPixels() const { return _rectInPixels; }
    void setRectInPixels(const Rect& rectInPixels);
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect);

    // The nine-slice centre in points relative to the frame's rectangle.
    const Rect& getCenterRect() const { return _centerRect; }
    void setCenterRectInPixels(const Rect& centerRect);
    bool hasCenterRect() const;

    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    void setOffsetInPixels(const Vec2& offsetInPixels);
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    void setOriginalSizeInPixels(const Size& sizeInPixels) { _originalSizeInPixels = sizeInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& sizeInPoints) { _originalSize = sizeInPoints; }

    // The held texture, or the named file's through the texture cache.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offsets);

    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    bool hasAnchorPoint() const;

    void setPolygonInfo(const PolygonInfo& polygonInfo) { _polygonInfo = polygonInfo; }
    const PolygonInfo& getPolygonInfo() const { return _polygonInfo; }
    bool hasPolygonInfo() const { return _polygonInfo.triangles.vertCount != 0; }

    // Texture, rectangle, rotation, offset and size; no anchor point or centre.
    SpriteFrame* clone() const override;

protected:
    ~SpriteFrame() override;

    Vec2 _offset;
    Vec2 _anchorPoint;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Rect _centerRect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
    PolygonInfo _polygonInfo;
};

} // namespace tessera
