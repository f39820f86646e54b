#pragma once

#include <string>

#include "core/Color.h"
#include "core/VertexTypes.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace tessera {

// A fading ribbon behind a moving point. Every frame the head position is
// appended as a new point when it moved far enough, every point fades by the
// elapsed time, faded points are dropped, and the points are drawn as a
// textured triangle strip of fixed width. The node itself stays at its
// parent's origin: its position setters move only the head, so the ribbon
// lives in the parent's space. Capacity (fade x frame rate + 2 points) is
// fixed at creation.
class MotionStreak : public Node, public TextureProtocol
{
public:
    // A fade time of 0 or less is refused (null).
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // minSeg -1 stands for stroke / 5.
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // Recolours the existing strip (keeping its fading alpha); new points take the displayed colour.
    void tintWithColor(const Color3B& colors);
    // Drops all points at once.
    void reset();

    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool bFastMode) { _fastMode = bFastMode; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke) { _stroke = stroke; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool bStartingPositionInitialized)
    {
        _startingPositionInitialized = bStartingPositionInitialized;
    }

    unsigned int getNumberOfPoints() const { return _nuPoints; }
    unsigned int getMaxPoints() const { return _maxPoints; }
    // Remaining life of point i (1 when added, faded out at 0).
    float getPointState(unsigned int i) const { return i < _nuPoints ? _pointState[i] : 0.0f; }
    const Vec2* getPointVertices() const { return _pointVertexes; }
    const Vec2* getStripVertices() const { return _vertices; }
    const unsigned char* getStripColors() const { return _colorPointer; }
    const Tex2F* getStripTexCoords() const { return _texCoords; }

    // The position setters move the head only.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override;
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override;
    void setPositionY(float y) override;
    float getPositionY() const override;
    Vec3 getPosition3D() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;
    // Opacity is ignored: the strip fades by itself.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t /*opacity*/) override {}
    void setOpacityModifyRGB(bool /*value*/) override {}
    bool isOpacityModifyRGB() const override { return false; }

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Points beyond this are refused at creation (fade x frame rate).
    static constexpr unsigned int MAX_POINTS = 1u << 20;

    // Public for scripts' new.
    MotionStreak() = default;

protected:
    ~MotionStreak() override;

    void onDraw(const Mat4& transform, uint32_t flags);

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;
    float _stroke = 0.0f;
    float _fadeDelta = 0.0f;
    float _minSeg = 0.0f;
    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;
    Vec2* _pointVertexes = nullptr;
    float* _pointState = nullptr;
    Vec2* _vertices = nullptr;
    unsigned char* _colorPointer = nullptr;
    Tex2F* _texCoords = nullptr;
    CustomCommand _customCommand;
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

} // namespace tessera
