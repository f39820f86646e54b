#pragma once

#include "core/Color.h"
#include "renderer/CustomCommand.h"
#include "scene/Layer.h"
#include "scene/TextureProtocol.h"

namespace tessera {

// A layer that fills its content rectangle with one colour (the node's
// displayed colour and opacity), one vertex colour per corner.
class LayerColor : public Layer, public BlendProtocol
{
public:
    // Transparent black over the window.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    // Over the window.
    static LayerColor* create(const Color4B& color);

    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool init() override;

    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    virtual bool initWithColor(const Color4B& color, float width, float height);
    virtual bool initWithColor(const Color4B& color);

    // Corners in the order (0,0), (w,0), (0,h), (w,h).
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const Color4F* getSquareColors() const { return _squareColors; }

    // Public for scripts' new.
    LayerColor();

protected:
    void updateColor() override;
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    // The corners in eye space, computed at each draw for the program without
    // a model-view matrix.
    Vec3 _noMVPVertices[4];
    CustomCommand _customCommand;
    // What the queued command draws with.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

// A linear two-colour gradient over the layer's rectangle: from the start
// colour (the node's colour) and start opacity at one side to the end colour
// and opacity at the other, along a vector.
class LayerGradient : public LayerColor
{
public:
    // Opaque black to opaque black, downwards.
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool init() override;
    std::string getDescription() const override;

    virtual bool initWithColor(const Color4B& start, const Color4B& end);
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }
    // On: diagonal vectors reach the far corner fully, not just its projection.
    void setCompressedInterpolation(bool compress);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

    // Public for scripts' new.
    LayerGradient() = default;

protected:
    void updateColor() override;

    Color3B _endColor = Color3B(0, 0, 0);
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    bool _compressedInterpolation = true;
};

} // namespace tessera
