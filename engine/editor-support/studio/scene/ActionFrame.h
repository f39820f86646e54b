#pragma once

#include <vector>

#include "core/Color.h"
#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace tessera {
class ActionInterval;
}

namespace studio {

enum FrameType
{
    kKeyframeMove = 0,
    kKeyframeScale,
    kKeyframeRotate,
    kKeyframeTint,
    kKeyframeFade,
    kKeyframeMax
};

// One keyframe of an older UI file's widget animation: the state a widget reaches at a frame index,
// and the easing of the way there from the previous keyframe of the same kind.
class ActionFrame : public tessera::Ref
{
public:
    ActionFrame() = default;
    ~ActionFrame() override = default;

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameTime(float time) { _time = time; }
    float getFrameTime() const { return _time; }
    void setFrameType(int type) { _frameType = type; }
    int getFrameType() const { return _frameType; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }

    // The interval action to this keyframe's state over `duration`, eased; null for the base class.
    virtual tessera::ActionInterval* getAction(float duration);
    // The same, from `srcFrame` (the previous keyframe of the kind); only rotation uses it.
    virtual tessera::ActionInterval* getAction(float duration, ActionFrame* srcFrame);
    virtual void setEasingParameter(const std::vector<float>& parameter);
    // `action` wrapped in the ease this keyframe's easing code names; null for null.
    virtual tessera::ActionInterval* getEasingAction(tessera::ActionInterval* action);

    const std::vector<float>& getEasingParameter() const { return _parameter; }

protected:
    int _frameType = 0;
    int _frameIndex = 0;
    float _time = 0.0f;
    int _easingType = 0;
    std::vector<float> _parameter;
};

class ActionMoveFrame : public ActionFrame
{
public:
    ActionMoveFrame() { _frameType = kKeyframeMove; }
    void setPosition(const tessera::Vec2& position) { _position = position; }
    tessera::Vec2 getPosition() const { return _position; }
    tessera::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    tessera::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame
{
public:
    ActionScaleFrame() { _frameType = kKeyframeScale; }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }
    tessera::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame
{
public:
    ActionRotationFrame() { _frameType = kKeyframeRotate; }
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    tessera::ActionInterval* getAction(float duration) override;
    // RotateBy the angle between the source keyframe and this one.
    tessera::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

private:
    float _rotation = 0.0f;
};

class ActionFadeFrame : public ActionFrame
{
public:
    ActionFadeFrame() { _frameType = kKeyframeFade; }
    void setOpacity(int opacity) { _opacity = static_cast<float>(opacity); }
    int getOpacity() const { return static_cast<int>(_opacity); }
    tessera::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    float _opacity = 255.0f;
};

class ActionTintFrame : public ActionFrame
{
public:
    ActionTintFrame() { _frameType = kKeyframeTint; }
    void setColor(const tessera::Color3B& color) { _color = color; }
    tessera::Color3B getColor() const { return _color; }
    tessera::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    tessera::Color3B _color = tessera::Color3B(255, 255, 255);
};

} // namespace studio
