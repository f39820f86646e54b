#pragma once

#include "core/BlendFunc.h"
#include "core/VertexTypes.h"
#include "core/math/Geometry.h"
#include "renderer/TrianglesCommand.h"
#include "scene/Node.h"

namespace tessera {

class Texture2D;

// A node that shows a rectangle of a texture as one quad, drawn with a
// triangles command: textures and texture rectangles (rotated ones
// included), stretching to the content size and flipping.
class Sprite : public Node
{
public:
    // Key of the 2 x 2 white texture shown by a sprite without texture.
    static const char* const CC_2x2_WHITE_IMAGE_KEY;

    // Autoreleased, or null when initialisation fails.
    static Sprite* create();
    // The whole texture.
    static Sprite* createWithTexture(Texture2D* texture);
    // That rectangle of the texture (points), stored turned 90 degrees
    // clockwise when `rotated`.
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);

    // Retained; null shows the 2 x 2 white texture.
    virtual void setTexture(Texture2D* texture);
    virtual Texture2D* getTexture() const { return _texture; }

    virtual void setTextureRect(const Rect& rect);
    // The content size becomes the untrimmed size.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }

    // Stretches the texture rectangle over the new size.
    void setContentSize(const Size& size) override;

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    // Mirrored top to bottom; render-texture contents are stored bottom-up.
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setOpacityModifyRGB(bool modify) { _opacityModifyRGB = modify; }
    bool isOpacityModifyRGB() const { return _opacityModifyRGB; }

    // Corners top-left, bottom-left, top-right, bottom-right in node space.
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Sprite() = default;
    ~Sprite() override;

    virtual void setTextureCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    virtual void setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    virtual void updateBlendFunc();
    virtual void flipX();
    virtual void flipY();
    void updateStretchFactor();
    void updatePoly();

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;
    TrianglesCommand _trianglesCommand;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _stretchFactor{1.0f, 1.0f};
    Size _originalContentSize;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F_Quad _quad;
    unsigned short _quadIndices[6] = {0, 1, 2, 3, 2, 1};
    bool _opacityModifyRGB = true;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _insideBounds = true;
};

} // namespace tessera
