/*
 * Implements the keyframe kinds a timeline steps through. Each frame retains the node it drives.
 * onEnter writes the frame's value to that node and, for the tweening kinds, stores the difference
 * to the next keyframe. apply then eases the percent, and onApply writes the value plus percent
 * times that difference. clone copies the kind's own fields first and then the shared index, tween
 * and easing settings through cloneProperty.
 */
#include "editor-support/studio/timeline/Frame.h"

#include <new>

#include "core/Log.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "effects/PlayableProtocol.h"
#include "scene/Component.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TextureProtocol.h"

using namespace tessera;

namespace studio {
namespace timeline {

namespace {

template <class T> T* make()
{
    // Returns an autoreleased frame, or null if the nothrow allocation fails.
    T* frame = new (std::nothrow) T();
    if (frame)
        frame->autorelease();
    return frame;
}

// The next keyframe as one of the frame's own kind; the frame itself (no change to tween toward)
// when a script put a frame of another kind next to it.
template <class T> const T* sameKind(Frame* next, const T* self)
{
    const T* frame = dynamic_cast<const T*>(next);
    return frame ? frame : self;
}

// The low 8 bits of a value computed in float and truncated toward zero; a script's progress may
// make it NaN or huge, which gives 0.
uint8_t lowByte(float value)
{
    // The negated range test also rejects NaN, for which both comparisons are false, and the
    // bounds keep the value inside int64_t. For example, 300.7 becomes 300 and then 300 & 0xFF =
    // 44, while -1.5 becomes -1 and then 255.
    if (!(value > -9.2e18f && value < 9.2e18f))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
}

} // namespace

// ---- Frame ----

Frame::~Frame()
{
    // Releases the node that setNode retained.
    if (_node)
        _node->release();
}

void Frame::setTimeline(Timeline* timeline) { _timeline = timeline; }

Timeline* Frame::getTimeline() const { return _timeline.get(); }

void Frame::setNode(Node* node)
{
    // The new node is retained before the old one is released, and setting the same node again
    // returns early.
    if (node == _node)
        return;
    if (node)
        node->retain();
    if (_node)
        _node->release();
    _node = node;
}

void Frame::apply(float percent)
{
    // Frames without tweening ignore apply. Linear and TWEEN_EASING_MAX pass the percent through
    // unchanged.
    if (!_tween)
        return;
    if (_tweenType != tweenfunc::Linear && _tweenType != tweenfunc::TWEEN_EASING_MAX)
        percent = tweenPercent(percent);
    onApply(percent);
}

float Frame::tweenPercent(float percent)
{
    // The custom curve reads parameters 1, 3, 5 and 7: a shorter list is padded with zeros.
    if (_tweenType == tweenfunc::CUSTOM_EASING && !_easingParams.empty() && _easingParams.size() < 8)
    {
        // For example, three parameters {a, b, c} become {a, b, c, 0, 0, 0, 0, 0}. Lists of eight
        // or more, and any non-custom type, are passed as they are; an empty list passes null.
        float padded[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        std::copy(_easingParams.begin(), _easingParams.end(), padded);
        return tweenfunc::tweenTo(percent, _tweenType, padded);
    }
    return tweenfunc::tweenTo(percent, _tweenType, _easingParams.empty() ? nullptr : _easingParams.data());
}

void Frame::emitEvent()
{
    // Nothing is emitted when the frame has no timeline or the timeline has no action.
    Timeline* timeline = _timeline.get();
    if (ActionTimeline* action = timeline ? timeline->getActionTimeline() : nullptr)
        action->emitFrameEvent(this);
}

void Frame::cloneProperty(Frame* frame)
{
    // Only the shared fields are copied; the node and timeline bindings are not.
    setFrameIndex(frame->getFrameIndex());
    setTween(frame->isTween());
    setTweenType(frame->getTweenType());
    setEasingParams(frame->getEasingParams());
}

// ---- VisibleFrame ----

VisibleFrame* VisibleFrame::create() { return make<VisibleFrame>(); }

void VisibleFrame::onEnter(Frame*, int)
{
    // Visibility does not tween; it is set once, on entry.
    if (_node)
        _node->setVisible(_visible);
}

Frame* VisibleFrame::clone()
{
    VisibleFrame* frame = create();
    frame->setVisible(_visible);
    frame->cloneProperty(this);
    return frame;
}

// ---- TextureFrame ----

TextureFrame* TextureFrame::create() { return make<TextureFrame>(); }

void TextureFrame::setNode(Node* node)
{
    Frame::setNode(node);
    // _sprite is null for any node that is not a Sprite, which makes onEnter a no-op. Only the
    // node, through Frame::setNode, is retained.
    _sprite = dynamic_cast<Sprite*>(node);
}

void TextureFrame::onEnter(Frame*, int)
{
    if (!_sprite)
        return;
    // The blend from before the swap is restored if changing the frame or texture altered it.
    const BlendFunc blend = _sprite->getBlendFunc();
    // A sprite frame cached under the name takes priority; otherwise the name is handed to
    // setTexture.
    if (SpriteFrame* spriteFrame = SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName))
        _sprite->setSpriteFrame(spriteFrame);
    else
        _sprite->setTexture(_textureName);
    if (_sprite->getBlendFunc() != blend)
        _sprite->setBlendFunc(blend);
}

Frame* TextureFrame::clone()
{
    TextureFrame* frame = create();
    frame->setTextureName(_textureName);
    frame->cloneProperty(this);
    return frame;
}

// ---- RotationFrame ----

RotationFrame* RotationFrame::create() { return make<RotationFrame>(); }

void RotationFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    // The value is set on entry, and the difference is computed only when tweening. For example,
    // 30 followed by 90 gives a difference of 60, so percent 0.5 sets 60.
    _node->setRotation(_rotation);
    if (_tween)
        _betwennRotation = sameKind(nextFrame, this)->_rotation - _rotation;
}

void RotationFrame::onApply(float percent)
{
    // A zero difference skips the write, leaving the rotation as onEnter or something else set it.
    if (_node && _betwennRotation != 0)
        _node->setRotation(_rotation + percent * _betwennRotation);
}

Frame* RotationFrame::clone()
{
    RotationFrame* frame = create();
    frame->setRotation(_rotation);
    frame->cloneProperty(this);
    return frame;
}

// ---- SkewFrame ----

SkewFrame* SkewFrame::create() { return make<SkewFrame>(); }

void SkewFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    // Both axes are set on entry and tweened together; onApply skips the write only when both
    // differences are zero.
    _node->setSkewX(_skewX);
    _node->setSkewY(_skewY);
    if (_tween)
    {
        const SkewFrame* next = sameKind<SkewFrame>(nextFrame, this);
        _betweenSkewX = next->_skewX - _skewX;
        _betweenSkewY = next->_skewY - _skewY;
    }
}

void SkewFrame::onApply(float percent)
{
    if (!_node || (_betweenSkewX == 0 && _betweenSkewY == 0))
        return;
    _node->setSkewX(_skewX + percent * _betweenSkewX);
    _node->setSkewY(_skewY + percent * _betweenSkewY);
}

Frame* SkewFrame::clone()
{
    SkewFrame* frame = create();
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->cloneProperty(this);
    return frame;
}

// ---- RotationSkewFrame ----

RotationSkewFrame* RotationSkewFrame::create() { return make<RotationSkewFrame>(); }

void RotationSkewFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    // Same scheme as SkewFrame, applied through the rotation-skew setters.
    _node->setRotationSkewX(_skewX);
    _node->setRotationSkewY(_skewY);
    if (_tween)
    {
        const RotationSkewFrame* next = sameKind(nextFrame, this);
        _betweenSkewX = next->_skewX - _skewX;
        _betweenSkewY = next->_skewY - _skewY;
    }
}

void RotationSkewFrame::onApply(float percent)
{
    if (!_node || (_betweenSkewX == 0 && _betweenSkewY == 0))
        return;
    _node->setRotationSkewX(_skewX + percent * _betweenSkewX);
    _node->setRotationSkewY(_skewY + percent * _betweenSkewY);
}

Frame* RotationSkewFrame::clone()
{
    RotationSkewFrame* frame = create();
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->cloneProperty(this);
    return frame;
}

// ---- PositionFrame ----

PositionFrame* PositionFrame::create() { return make<PositionFrame>(); }

void PositionFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    // For example, (0,0) followed by (100,40) gives differences 100 and 40, so percent 0.25 places
    // the node at (25,10).
    _node->setPosition(_position);
    if (_tween)
    {
        const PositionFrame* next = sameKind(nextFrame, this);
        _betweenX = next->_position.x - _position.x;
        _betweenY = next->_position.y - _position.y;
    }
}

void PositionFrame::onApply(float percent)
{
    if (!_node || (_betweenX == 0 && _betweenY == 0))
        return;
    _node->setPosition(_position + Vec2(_betweenX, _betweenY) * percent);
}

Frame* PositionFrame::clone()
{
    PositionFrame* frame = create();
    frame->setPosition(_position);
    frame->cloneProperty(this);
    return frame;
}

// ---- ScaleFrame ----

ScaleFrame* ScaleFrame::create() { return make<ScaleFrame>(); }

void ScaleFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    // The two scale axes tween independently from one stored difference each.
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    if (_tween)
    {
        const ScaleFrame* next = sameKind(nextFrame, this);
        _betweenScaleX = next->_scaleX - _scaleX;
        _betweenScaleY = next->_scaleY - _scaleY;
    }
}

void ScaleFrame::onApply(float percent)
{
    if (!_node || (_betweenScaleX == 0 && _betweenScaleY == 0))
        return;
    _node->setScaleX(_scaleX + _betweenScaleX * percent);
    _node->setScaleY(_scaleY + _betweenScaleY * percent);
}

Frame* ScaleFrame::clone()
{
    ScaleFrame* frame = create();
    frame->setScaleX(_scaleX);
    frame->setScaleY(_scaleY);
    frame->cloneProperty(this);
    return frame;
}

// ---- AnchorPointFrame ----

AnchorPointFrame* AnchorPointFrame::create() { return make<AnchorPointFrame>(); }

void AnchorPointFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    // The difference is taken from the frame's own values, so setting the node's anchor afterwards
    // does not affect it.
    if (_tween)
        _betweenAnchorPoint = sameKind(nextFrame, this)->_anchorPoint - _anchorPoint;
    _node->setAnchorPoint(_anchorPoint);
}

void AnchorPointFrame::onApply(float percent)
{
    if (!_node || (_betweenAnchorPoint.x == 0 && _betweenAnchorPoint.y == 0))
        return;
    _node->setAnchorPoint(_betweenAnchorPoint * percent + _anchorPoint);
}

Frame* AnchorPointFrame::clone()
{
    AnchorPointFrame* frame = create();
    frame->setAnchorPoint(_anchorPoint);
    frame->cloneProperty(this);
    return frame;
}

// ---- InnerActionFrame ----

const std::string InnerActionFrame::AnimationAllName = "-- ALL --";

InnerActionFrame* InnerActionFrame::create() { return make<InnerActionFrame>(); }

// The inner timeline is looked up on the node under the node's own tag. AnimationAllName selects
// the inner timeline's whole range, from 0 to its duration, instead of a stored animation.
void InnerActionFrame::onEnter(Frame*, int)
{
    if (!_node)
        return;
    // Only a timeline counts: another action may carry the node's tag.
    auto* inner = dynamic_cast<ActionTimeline*>(_node->getActionByTag(_node->getTag()));
    if (!inner)
        return;
    if (_innerActionType == SingleFrame)
    {
        // SingleFrame jumps to one index and pauses; the start and end values are not used.
        inner->gotoFrameAndPause(_singleFrameIndex);
        return;
    }
    int start = _startFrameIndex;
    int end = _endFrameIndex;
    if (_enterWithName)
    {
        if (_animationName == AnimationAllName)
        {
            start = 0;
            end = inner->getDuration();
        }
        else if (inner->IsAnimationInfoExists(_animationName))
        {
            const AnimationInfo info = inner->getAnimationInfo(_animationName);
            start = info.startIndex;
            end = info.endIndex;
        }
        else
        {
            // An unknown name keeps the stored start and end indices.
            log("Animation %s not exists!", _animationName.c_str());
        }
    }
    Timeline* timeline = _timeline.get();
    ActionTimeline* outer = timeline ? timeline->getActionTimeline() : nullptr;
    const int duration = outer ? outer->getDuration() : 0;
    // Shortens end so the inner run fits within the outer timeline. For example, start 0, end 50,
    // outer duration 60 and this frame at 20 give diff = 60 - 70 = -10, so end becomes 40. Without
    // an outer action the duration counts as 0.
    const int diff = (start + duration) - (end + static_cast<int>(_frameIndex));
    if (diff < 0)
        end += diff;
    // Any inner action type other than these two plays nothing.
    if (_innerActionType == LoopAction)
        inner->gotoFrameAndPlay(start, end, true);
    else if (_innerActionType == NoLoopAction)
        inner->gotoFrameAndPlay(start, end, false);
}

void InnerActionFrame::setStartFrameIndex(int frameIndex)
{
    // The setters enforce the entry mode: start and end only when entering by index, the name only
    // when entering by name, so setEnterWithName has to come first.
    TS_RETURN_VOID_IF(_enterWithName, " cannot set start when enter frame with name. setEnterWithName false firstly!");
    _startFrameIndex = frameIndex;
}

void InnerActionFrame::setEndFrameIndex(int frameIndex)
{
    TS_RETURN_VOID_IF(_enterWithName, " cannot set end when enter frame with name. setEnterWithName false firstly!");
    _endFrameIndex = frameIndex;
}

void InnerActionFrame::setAnimationName(const std::string& animationName)
{
    TS_RETURN_VOID_IF(!_enterWithName,
                      " cannot set aniamtioname when enter frame with index. setEnterWithName true firstly!");
    _animationName = animationName;
}

Frame* InnerActionFrame::clone()
{
    InnerActionFrame* frame = create();
    frame->setInnerActionType(_innerActionType);
    frame->setSingleFrameIndex(_singleFrameIndex);
    if (_enterWithName)
    {
        // The mode is set before the name so the guarded setter accepts the copied value.
        frame->setEnterWithName(true);
        frame->setAnimationName(_animationName);
    }
    else
    {
        frame->setStartFrameIndex(_startFrameIndex);
        frame->setEndFrameIndex(_endFrameIndex);
    }
    frame->cloneProperty(this);
    return frame;
}

// ---- ColorFrame ----

ColorFrame* ColorFrame::create() { return make<ColorFrame>(); }

void ColorFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    _node->setColor(_color);
    if (_tween)
    {
        const Color3B next = sameKind(nextFrame, this)->_color;
        // The differences are computed as signed values, so 200 followed by 50 gives -150 for that
        // channel.
        _betweenRed = next.r - _color.r;
        _betweenGreen = next.g - _color.g;
        _betweenBlue = next.b - _color.b;
    }
}

void ColorFrame::onApply(float percent)
{
    if (!_node || (_betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0))
        return;
    Color3B color;
    // Each channel is interpolated in float and cut to a byte; for example, 200 with -150 at
    // percent 0.5 gives 125.
    color.r = lowByte(_color.r + _betweenRed * percent);
    color.g = lowByte(_color.g + _betweenGreen * percent);
    color.b = lowByte(_color.b + _betweenBlue * percent);
    _node->setColor(color);
}

Frame* ColorFrame::clone()
{
    ColorFrame* frame = create();
    frame->setColor(_color);
    frame->cloneProperty(this);
    return frame;
}

// ---- AlphaFrame ----

AlphaFrame* AlphaFrame::create() { return make<AlphaFrame>(); }

void AlphaFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    _node->setOpacity(_alpha);
    if (_tween)
        _betweenAlpha = sameKind(nextFrame, this)->_alpha - _alpha;
}

void AlphaFrame::onApply(float percent)
{
    // Unlike the other tweening kinds, alpha is written even when its difference is zero.
    if (_node)
        _node->setOpacity(lowByte(_alpha + _betweenAlpha * percent));
}

Frame* AlphaFrame::clone()
{
    AlphaFrame* frame = create();
    frame->setAlpha(_alpha);
    frame->cloneProperty(this);
    return frame;
}

// ---- EventFrame ----

EventFrame* EventFrame::create()
{
    EventFrame* frame = make<EventFrame>();
    // init runs only when the allocation succeeded.
    if (frame)
        frame->init();
    return frame;
}

void EventFrame::init() { _enterWhenPassed = true; }

void EventFrame::setNode(Node* node) { Frame::setNode(node); }

// Fires when playback has reached or passed this frame's index and that index lies within the
// action's start and end frames. For example, with a range of 10 to 40, an event at 45 never
// fires.
void EventFrame::onEnter(Frame*, int currentFrameIndex)
{
    // The action timeline is asked each time: it may have changed, or gone, since binding.
    Timeline* timeline = _timeline.get();
    ActionTimeline* action = timeline ? timeline->getActionTimeline() : nullptr;
    if (!action)
        return;
    const int index = static_cast<int>(_frameIndex);
    if (index < action->getStartFrame() || index > action->getEndFrame())
        return;
    if (currentFrameIndex >= index)
        emitEvent();
}

Frame* EventFrame::clone()
{
    EventFrame* frame = create();
    frame->setEvent(_event);
    frame->cloneProperty(this);
    return frame;
}

// ---- ZOrderFrame ----

ZOrderFrame* ZOrderFrame::create() { return make<ZOrderFrame>(); }

void ZOrderFrame::onEnter(Frame*, int)
{
    // The z-order is set once, on entry; on a BoneNode this also flags the skeleton's order as
    // dirty.
    if (_node)
        _node->setLocalZOrder(_zorder);
}

Frame* ZOrderFrame::clone()
{
    ZOrderFrame* frame = create();
    frame->setZOrder(_zorder);
    frame->cloneProperty(this);
    return frame;
}

// ---- BlendFuncFrame ----

BlendFuncFrame* BlendFuncFrame::create() { return make<BlendFuncFrame>(); }

void BlendFuncFrame::onEnter(Frame*, int)
{
    // Only nodes implementing BlendProtocol change; other nodes and null are ignored.
    if (auto* blendNode = dynamic_cast<BlendProtocol*>(_node))
        blendNode->setBlendFunc(_blendFunc);
}

Frame* BlendFuncFrame::clone()
{
    BlendFuncFrame* frame = create();
    frame->setBlendFunc(_blendFunc);
    frame->cloneProperty(this);
    return frame;
}

// ---- PlayableFrame ----

const std::string PlayableFrame::START_ACT = "start";
const std::string PlayableFrame::STOP_ACT = "stop";
// The component name searched when the node itself is not playable.
const std::string PlayableFrame::PLAYABLE_EXTENTION = "playable_extension";

PlayableFrame* PlayableFrame::create() { return make<PlayableFrame>(); }

void PlayableFrame::onEnter(Frame*, int)
{
    if (!_node)
        return;
    // The node itself is tried first, then its component under PLAYABLE_EXTENTION. An act other
    // than start or stop does nothing.
    auto* playable = dynamic_cast<PlayableProtocol*>(_node);
    if (!playable)
        playable = dynamic_cast<PlayableProtocol*>(_node->getComponent(PLAYABLE_EXTENTION));
    if (!playable)
        return;
    if (_playableAct == START_ACT)
        playable->start();
    else if (_playableAct == STOP_ACT)
        playable->stop();
}

Frame* PlayableFrame::clone()
{
    PlayableFrame* frame = create();
    frame->setPlayableAct(_playableAct);
    frame->cloneProperty(this);
    return frame;
}

} // namespace timeline
} // namespace studio
