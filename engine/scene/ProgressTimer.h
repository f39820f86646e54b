#pragma once

#include "core/VertexTypes.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace tessera {

class Sprite;

// Shows part of a sprite's image by a percentage: a radial sweep around the
// midpoint (a clock wipe) or a bar growing from the midpoint along one or both
// axes. The vertices live in the sprite's quad space and are rebuilt only when
// the percentage, the sprite or the colour changes; they are drawn with the
// sprite's texture, blend function and colour in one custom command.
//
// Geometry is computed in "alpha space", the unit square of the sprite's quad:
// (0, 0) its bottom-left corner, (1, 1) its top-right.
class ProgressTimer : public Node
{
public:
    enum class Type : int32_t
    {
        RADIAL = 0,
        BAR = 1,
    };

    static ProgressTimer* create(Sprite* sprite);
    bool initWithSprite(Sprite* sprite);

    Type getType() const { return _type; }
    // A new type or direction drops the vertices: nothing is drawn until the next update.
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    // Clamped to 0 .. 100; an equal value changes nothing.
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    // A null sprite is refused.
    void setSprite(Sprite* sprite);
    bool isReverseDirection() const { return _reverseDirection; }
    void setReverseDirection(bool value);
    // Clamped into the unit square.
    void setMidpoint(const Vec2& point);
    Vec2 getMidpoint() const { return _midpoint; }
    // Per axis, how much the bar follows the percentage (1 fully, 0 not at all).
    void setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = barChangeRate; }
    Vec2 getBarChangeRate() const { return _barChangeRate; }

    // The vertices as last built (null until the first update after a reset).
    int getVertexCount() const { return _vertexDataCount; }
    const V2F_C4B_T2F* getVertexData() const { return _vertexData; }

    void setAnchorPoint(const Vec2& anchorPoint) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;

    // Public for scripts' new.
    ProgressTimer() = default;

protected:
    ~ProgressTimer() override;

    void updateColor() override;

    void onDraw(const Mat4& transform, uint32_t flags);
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(Vec2 alpha) const;
    void updateProgress();
    void updateBar();
    void updateRadial();
    // Corners of the unit square, clockwise from the top-right (reversed:
    // counter-clockwise from the top-left); (0, 0) past index 3.
    Vec2 boundaryTexCoord(char index) const;
    void freeVertexData();
    // False when memory runs out (the timer then draws nothing).
    bool allocateVertexData(int count);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    V2F_C4B_T2F* _vertexData = nullptr;
    CustomCommand _customCommand;
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
    bool _reverseDirection = false;
};

} // namespace tessera
