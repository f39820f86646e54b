/*
 * Declares the radial gradient layer, which keeps its colours twice: as bytes for the getters and
 * as floats for the shader uniforms. Every colour and opacity setter updates both copies together.
 * The radius, centre and expand setters only store values that the next draw uploads. The shader's
 * uniform locations are looked up at initialisation, and the draw transform is kept for the
 * deferred custom command.
 */
#pragma once

#include "core/Color.h"
#include "renderer/CustomCommand.h"
#include "scene/Layer.h"
#include "scene/TextureProtocol.h"

namespace tessera {

// A radial gradient drawn by a shader over the layer's rectangle: the start
// colour up to `expand` (a fraction of the radius) from the centre, blending
// to the end colour at the radius, nothing beyond.
class LayerRadialGradient : public Layer, public BlendProtocol
{
public:
    // Black to black, radius 0 at the origin.
    static LayerRadialGradient* create();
    // Radius and centre are in the layer's own coordinates, and expand is a fraction of the
    // radius.
    static LayerRadialGradient* create(const Color4B& startColor, const Color4B& endColor, float radius,
                                       const Vec2& center, float expand);

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startColor.a; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endColor.a; }
    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    void setCenter(const Vec2& center) { _center = center; }
    const Vec2& getCenter() const { return _center; }
    void setExpand(float expand) { _expand = expand; }
    float getExpand() const { return _expand; }
    // A three-byte colour becomes fully opaque, which replaces any opacity set earlier.
    void setStartColor(const Color3B& color) { setStartColor(Color4B(color, 255)); }
    void setStartColor(const Color4B& color);
    const Color4B& getStartColor() const { return _startColor; }
    Color3B getStartColor3B() const { return Color3B(_startColor.r, _startColor.g, _startColor.b); }
    void setEndColor(const Color3B& color) { setEndColor(Color4B(color, 255)); }
    void setEndColor(const Color4B& color);
    const Color4B& getEndColor() const { return _endColor; }
    Color3B getEndColor3B() const { return Color3B(_endColor.r, _endColor.g, _endColor.b); }

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    bool initWithColor(const Color4B& startColor, const Color4B& endColor, float radius, const Vec2& center,
                       float expand);

    // Public for scripts' new.
    LayerRadialGradient();

protected:
    void onDraw(const Mat4& transform, uint32_t flags);

    // The byte colour, which getStartColor and getStartOpacity return.
    Color4B _startColor = Color4B(0, 0, 0, 0);
    // The float copy of the same colour that onDraw passes to the shader.
    Color4F _startColorRend = Color4F(0, 0, 0, 0);
    Color4B _endColor = Color4B(0, 0, 0, 0);
    Color4F _endColorRend = Color4F(0, 0, 0, 0);
    float _radius = 0.0f;
    float _expand = 0.0f;
    Vec2 _center;
    // The rectangle's corners, set by setContentSize, in the order a triangle strip needs.
    Vec2 _vertices[4];
    // Uniform locations, at -1 until initWithColor finds a program.
    int _startColorLocation = -1;
    int _endColorLocation = -1;
    int _radiusLocation = -1;
    int _expandLocation = -1;
    int _centerLocation = -1;
    BlendFunc _blendFunc;
    // Run by the renderer after draw(), using the transform and flags saved beside it.
    CustomCommand _customCommand;
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

} // namespace tessera
