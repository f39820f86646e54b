/*
 * Timeline drives every kind the same way: when the playhead reaches a new segment it calls
 * onEnter with the keyframe that closes that segment, then calls apply with the fraction of the
 * segment covered, on every goto or step. Keyframes that the playhead steps over are entered only
 * when isEnterWhenPassed is true. A frame points back at its timeline through a Link and at the
 * node its timeline animates. Timeline sets the link when a frame is added, hands every frame its
 * node in setNode, and clears both on removal and in its destructor. Each kind is built through
 * its static create and copied through clone, which Timeline::clone uses to duplicate its list.
 */
#pragma once

// Keyframes of editor timelines: what one property of one node is at one frame
// index, and how to tween to the next keyframe of the same property. A Timeline
// holds the keyframes of one property, enters the one that becomes current and
// applies it with the progress towards the next. One family: Frame and its
// fifteen kinds.

#include <string>
#include <vector>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/Ref.h"
#include "core/math/Vec2.h"
#include "editor-support/studio/armature/ArmatureLink.h"
#include "effects/TweenFunction.h"

namespace tessera {
class Node;
class Sprite;
} // namespace tessera

namespace studio {
namespace timeline {

class ActionTimeline;
class Timeline;

// Ref-counted base of every keyframe kind; the constructor is protected, so frames are built only
// through a subclass.
class Frame : public tessera::Ref
{
public:
    ~Frame() override;

    // Timeline never re-sorts its list after this changes: both of its searches read the list as
    // ordered by ascending frame index, so a frame that is already added must keep its place in
    // that order.
    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    // Not held: reads null once the timeline is gone.
    virtual void setTimeline(Timeline* timeline);
    virtual Timeline* getTimeline() const;
    // Held while set, as a timeline holds its node.
    virtual void setNode(tessera::Node* node);
    virtual tessera::Node* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    virtual void setTweenType(const tessera::tweenfunc::TweenType& tweenType) { _tweenType = tweenType; }
    virtual tessera::tweenfunc::TweenType getTweenType() const { return _tweenType; }
    // Stored by copy; the getter returns a reference to that copy, which stays valid while the
    // frame lives.
    virtual void setEasingParams(const std::vector<float>& easingParams) { _easingParams = easingParams; }
    virtual const std::vector<float>& getEasingParams() const { return _easingParams; }
    // There is no public setter, so only a kind that writes _enterWhenPassed changes it. When it
    // is true, Timeline::stepToFrame enters this frame as the playhead steps over it, and
    // gotoFrame re-enters it on each call that lands at or after it when it is the last keyframe.
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    // The frame becomes current: nextFrame follows it on its timeline (itself when last).
    virtual void onEnter(Frame* nextFrame, int currentFrameIndex) = 0;
    // Progress 0..1 towards the next keyframe, eased by the frame's tween type.
    virtual void apply(float percent);
    // Timeline::clone adds each result to its copy; addFrame drops a null result there.
    virtual Frame* clone() = 0;

protected:
    Frame() = default;

    // Empty here. The kinds that declare no onApply of their own (visible, texture, inner action,
    // event, z-order, blend function and playable) keep this no-op.
    virtual void onApply(float /*percent*/) {}
    virtual float tweenPercent(float percent);
    // Hands this frame to the action timeline's frame event listener.
    virtual void emitEvent();
    virtual void cloneProperty(Frame* frame);

    unsigned int _frameIndex = 0;
    bool _tween = true;
    bool _enterWhenPassed = false;
    tessera::tweenfunc::TweenType _tweenType = tessera::tweenfunc::Linear;
    std::vector<float> _easingParams;
    Link<Timeline> _timeline;
    tessera::Node* _node = nullptr;
};

// Declares no onApply and no between values, so any change it makes comes from onEnter.
class VisibleFrame : public Frame
{
public:
    static VisibleFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

protected:
    bool _visible = true;
};

class TextureFrame : public Frame
{
public:
    static TextureFrame* create();
    void setNode(tessera::Node* node) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }

protected:
    tessera::Sprite* _sprite = nullptr;
    std::string _textureName;
};

class RotationFrame : public Frame
{
public:
    static RotationFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

protected:
    void onApply(float percent) override;
    float _rotation = 0;
    float _betwennRotation = 0;
};

class SkewFrame : public Frame
{
public:
    static SkewFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setSkewX(float skewx) { _skewX = skewx; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewy) { _skewY = skewy; }
    float getSkewY() const { return _skewY; }

protected:
    void onApply(float percent) override;
    float _skewX = 0;
    float _skewY = 0;
    float _betweenSkewX = 0;
    float _betweenSkewY = 0;
};

// Adds no fields: it reuses SkewFrame's skew and between values and overrides only onEnter,
// onApply and clone.
class RotationSkewFrame : public SkewFrame
{
public:
    static RotationSkewFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void onApply(float percent) override;
};

class PositionFrame : public Frame
{
public:
    static PositionFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setPosition(const tessera::Vec2& position) { _position = position; }
    const tessera::Vec2& getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    void setY(float y) { _position.y = y; }
    float getX() const { return _position.x; }
    float getY() const { return _position.y; }

protected:
    void onApply(float percent) override;
    tessera::Vec2 _position;
    float _betweenX = 0;
    float _betweenY = 0;
};

class ScaleFrame : public Frame
{
public:
    static ScaleFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    // Sets both axes to one value; setScaleX and setScaleY below change one axis each.
    void setScale(float scale)
    {
        _scaleX = scale;
        _scaleY = scale;
    }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

protected:
    void onApply(float percent) override;
    float _scaleX = 1;
    float _scaleY = 1;
    float _betweenScaleX = 0;
    float _betweenScaleY = 0;
};

class AnchorPointFrame : public Frame
{
public:
    static AnchorPointFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setAnchorPoint(const tessera::Vec2& point) { _anchorPoint = point; }
    const tessera::Vec2& getAnchorPoint() const { return _anchorPoint; }

protected:
    void onApply(float percent) override;
    tessera::Vec2 _betweenAnchorPoint;
    // Starts at (0.5, 0.5) rather than at zero.
    tessera::Vec2 _anchorPoint = tessera::Vec2(0.5f, 0.5f);
};

// Backed by int, with implicit values 0, 1 and 2 in the order listed.
enum InnerActionType : int
{
    LoopAction,
    NoLoopAction,
    SingleFrame
};

class InnerActionFrame : public Frame
{
public:
    static const std::string AnimationAllName;

    static InnerActionFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setInnerActionType(InnerActionType type) { _innerActionType = type; }
    InnerActionType getInnerActionType() const { return _innerActionType; }
    // This flag has no getter in this header.
    void setEnterWithName(bool isEnterWithName) { _enterWithName = isEnterWithName; }
    void setStartFrameIndex(int frameIndex);
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setEndFrameIndex(int frameIndex);
    int getEndFrameIndex() const { return _endFrameIndex; }
    void setAnimationName(const std::string& animationNamed);
    void setSingleFrameIndex(int frameIndex) { _singleFrameIndex = frameIndex; }
    int getSingleFrameIndex() const { return _singleFrameIndex; }

protected:
    // Defaults to SingleFrame, with every index at 0 and no animation name.
    InnerActionType _innerActionType = SingleFrame;
    int _startFrameIndex = 0;
    int _endFrameIndex = 0;
    int _singleFrameIndex = 0;
    std::string _animationName;
    bool _enterWithName = false;
};

class ColorFrame : public Frame
{
public:
    static ColorFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setColor(const tessera::Color3B& color) { _color = color; }
    tessera::Color3B getColor() const { return _color; }

protected:
    void onApply(float percent) override;
    tessera::Color3B _color = tessera::Color3B::WHITE;
    // These are int rather than a byte like the colour channels, so they can hold values below 0
    // or above 255.
    int _betweenRed = 0;
    int _betweenGreen = 0;
    int _betweenBlue = 0;
};

class AlphaFrame : public Frame
{
public:
    static AlphaFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }

protected:
    void onApply(float percent) override;
    uint8_t _alpha = 255;
    // This is int beside a uint8_t alpha, so it can hold negative values and values over 255.
    int _betweenAlpha = 0;
};

class EventFrame : public Frame
{
public:
    static EventFrame* create();
    void init();
    void setNode(tessera::Node* node) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }

protected:
    std::string _event;
};

class ZOrderFrame : public Frame
{
public:
    static ZOrderFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setZOrder(int zorder) { _zorder = zorder; }
    int getZOrder() const { return _zorder; }

protected:
    int _zorder = 0;
};

class BlendFuncFrame : public Frame
{
public:
    static BlendFuncFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    tessera::BlendFunc getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(tessera::BlendFunc blendFunc) { _blendFunc = blendFunc; }

protected:
    // Starts as premultiplied-alpha blending.
    tessera::BlendFunc _blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
};

class PlayableFrame : public Frame
{
public:
    static const std::string START_ACT;
    static const std::string STOP_ACT;
    static const std::string PLAYABLE_EXTENTION;

    static PlayableFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    const std::string& getPlayableAct() const { return _playableAct; }
    void setPlayableAct(const std::string& playableAct) { _playableAct = playableAct; }

protected:
    std::string _playableAct;
};

} // namespace timeline
} // namespace studio
