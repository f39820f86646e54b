#pragma once

#include <cstdint>
#include <string>

#include "core/math/Geometry.h"
#include "scene/Sprite.h"

namespace tessera {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;

namespace ui {

// A sprite drawn in nine slices: the corners keep their size while the edges
// and the centre stretch to the content size. The slicing itself is Sprite's
// SLICE9 mode; this class keeps cap insets measured on the untrimmed image,
// turns them into the sprite's centre rectangle, picks them up from nine-patch
// images and swaps the shader for the gray state.
class Scale9Sprite : public Sprite
{
public:
    enum class State : int32_t
    {
        NORMAL = 0,
        GRAY = 1,
    };

    enum class RenderingType : int32_t
    {
        SIMPLE = 0,
        SLICE = 1,
    };

    // Autoreleased, or null when the sprite init fails.
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    Scale9Sprite() = default;

    // These three keep the current cap insets for the new image.
    bool init() override;
    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFile(const std::string& file) override;
    bool initWithFile(const std::string& file, const Rect& rect) override;

    using Sprite::initWithSpriteFrame;
    // A zero rect means the whole file.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    // A zero rect is the sprite's whole texture; a zero original size is the rect's.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    // Shows a frame of the sprite's texture; false without a sprite.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    using Sprite::setSpriteFrame;
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);

    // A new sprite of this one's frame with other insets.
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets);

    // (left, top, width, height) on the untrimmed image, origin at its top left;
    // the zero rectangle means thirds of the image.
    void setCapInsets(const Rect& capInsets);
    Rect getCapInsets() const;

    void setInsetLeft(float left);
    void setInsetTop(float top);
    void setInsetRight(float right);
    void setInsetBottom(float bottom);
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }

    Size getOriginalSize() const { return _originalContentSize; }
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }

    // Values other than NORMAL and GRAY change nothing.
    void setState(State state);
    State getState() const { return _brightState; }
    void setRenderingType(RenderingType type);
    RenderingType getRenderingType() const { return _renderingType; }
    // Off also stops stretching: the image keeps its own size, centred.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _renderingType == RenderingType::SLICE; }

    // Makes `other` show what this one shows (for the widgets' clones).
    void copyTo(Scale9Sprite* other) const;

    Scale9Sprite* getSprite() { return this; }
    void resetRender() {}

protected:
    ~Scale9Sprite() override = default;

    // Takes the insets of a nine-patch texture, else applies `capInsets`.
    void setupSlice9(Texture2D* texture, const Rect& capInsets);
    // The stored insets again, in the SLICE type only.
    void updateCapInsets();

    bool _isPatch9 = false;
    float _insetLeft = 0;
    float _insetRight = 0;
    float _insetTop = 0;
    float _insetBottom = 0;
    State _brightState = State::NORMAL;
    RenderingType _renderingType = RenderingType::SLICE;
};

} // namespace ui
} // namespace tessera
