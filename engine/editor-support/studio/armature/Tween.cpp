/*
 * Drives one bone through a movement. play picks the starting pair of frames into _from and
 * _between. On each tick updateHandler ends the phase by loop state, then either eases a blend-in
 * or asks updateFrameData for the key frame pair and the local percent. tweenNodeTo writes _from +
 * percent * _between into the bone's tween data. Each new pair goes through setBetween and
 * arriveKeyFrame.
 */
#include "editor-support/studio/armature/Tween.h"

#include <cmath>
#include <new>

#include "core/Log.h"

#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "effects/TweenFunction.h"

using namespace tessera;

namespace studio {

namespace {

// With this easing, updateHandler skips tweenNodeTo and updateFrameData never eases.
constexpr int kHoldEasing = 10000;

float dataVersionOf(Bone* bone)
{
    Armature* armature = bone ? bone->getArmature() : nullptr;
    // Zero when the bone, its armature or its data is missing, so the 0.3 check in play fails.
    return armature && armature->getArmatureData() ? armature->getArmatureData()->dataVersion : 0.0f;
}

// A custom curve reads parameters 1, 3, 5 and 7: a shorter list is padded with zeros.
float ease(float percent, int type, const FrameData* from)
{
    float padded[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float* params = from->easingParams;
    // Lists of eight or more, and null params, pass through unchanged.
    if (params && from->easingParamCount < 8)
    {
        for (int i = 0; i < from->easingParamCount; ++i)
            padded[i] = params[i];
        params = padded;
    }
    return tweenfunc::tweenTo(percent, static_cast<tweenfunc::TweenType>(type), params);
}

} // namespace

Tween* Tween::create(Bone* bone)
{
    return createWith(new (std::nothrow) Tween(), [bone](Tween* tween) { return tween->init(bone); });
}

Tween::~Tween()
{
    // The tween owns both frames; the movement data is only referenced, so it is released.
    delete _from;
    delete _between;
    if (_movementBoneData)
        _movementBoneData->release();
}

void Tween::setMovementBoneData(MovementBoneData* data)
{
    if (data == _movementBoneData)
        return;
    if (data)
        data->retain();
    if (_movementBoneData)
        _movementBoneData->release();
    _movementBoneData = data;
}

bool Tween::init(Bone* bone)
{
    TS_RETURN_IF(!bone || !bone->getTweenData(), false, "tessera: Tween: init needs a bone that is set up");
    delete _from;
    delete _between;
    _from = new (std::nothrow) FrameData();
    _between = new (std::nothrow) FrameData();
    if (!_from || !_between)
        return false;
    _bone = bone;
    _tweenData = _bone->getTweenData();
    _tweenData->displayIndex = -1;
    _animation = _bone->getArmature() ? _bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void Tween::setAnimation(ArmatureAnimation* animation) { _animation = animation; }

bool Tween::ready()
{
    _tweenData = _bone ? _bone->getTweenData() : nullptr;
    return _tweenData && _from && _between;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing)
{
    TS_RETURN_VOID_IF(!movementBoneData || movementBoneData->frameList.empty(),
                      "tessera: Tween: play needs movement bone data with key frames");
    if (!ready())
        return;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    // Replaces the loop state play set: a looping movement blends in and then loops from the
    // front, while a one-shot blends in and then runs once.
    _loopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;

    // Compared before setMovementBoneData replaces the pointer; replaying the same movement skips
    // the blend from the current pose.
    const bool difMovement = movementBoneData != _movementBoneData;
    setMovementBoneData(movementBoneData);
    _rawDuration = static_cast<int>(_movementBoneData->duration);

    FrameData* nextKeyFrame = _movementBoneData->getFrameData(0);
    if (!nextKeyFrame)
        return;
    _tweenData->displayIndex = nextKeyFrame->displayIndex;

    // From data version 0.3 the tween data is made relative to the bone's own data; adding 1 turns
    // the scale difference back into a factor.
    if (dataVersionOf(_bone) >= 0.3f)
    {
        TransformHelp::nodeSub(*_tweenData, *_bone->getBoneData());
        _tweenData->scaleX += 1;
        _tweenData->scaleY += 1;
    }

    // A zero-length movement is one pose; it blends from the current pose only when durationTo is
    // not zero.
    if (_rawDuration == 0)
    {
        _loopType = SINGLE_FRAME;
        if (durationTo == 0)
            setBetween(nextKeyFrame, nextKeyFrame);
        else
            setBetween(_tweenData, nextKeyFrame);
        _frameTweenEasing = 0;
    }
    else if (_movementBoneData->frameList.size() > 1)
    {
        // Example: durationTween 30 at scale 0.5 gives 15 frames, truncated toward zero.
        _durationTween = static_cast<int>(durationTween * _movementBoneData->scale);
        if (loop && _movementBoneData->delay != 0)
            setBetween(_tweenData, tweenNodeTo(updateFrameData(1 - _movementBoneData->delay), _between));
        else if (!difMovement || durationTo == 0)
            setBetween(nextKeyFrame, nextKeyFrame);
        else
            setBetween(_tweenData, nextKeyFrame);
    }
    // Applies the start pose at percent 0 so the bone is placed before the first update.
    tweenNodeTo(0);
}

void Tween::gotoAndPlay(int frameIndex)
{
    // gotoFrame also moves a one-shot to ANIMATION_MAX and a blend-in loop to
    // ANIMATION_LOOP_FRONT, skipping the blend.
    ProcessBase::gotoFrame(frameIndex);
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;
    _isPlaying = true;
    _isComplete = _isPause = false;
    // A one-frame movement has nowhere to go: it stays at its start.
    _currentPercent = _rawDuration > 1 ? static_cast<float>(_curFrameIndex) / (_rawDuration - 1) : 0.0f;
    // Example: frame 10 of an 11-frame movement gives percent 1, and with a 20-frame phase the
    // clock sits at frame 20.
    _currentFrame = _nextFrameIndex * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::updateHandler()
{
    if (!ready() || !_movementBoneData)
        return;
    // A percent of 1 or more ends the current phase; what comes next depends on the loop state.
    if (_currentPercent >= 1)
    {
        switch (_loopType)
        {
        case SINGLE_FRAME:
            _currentPercent = 1;
            _isComplete = true;
            _isPlaying = false;
            break;
        case ANIMATION_NO_LOOP:
        {
            _loopType = ANIMATION_MAX;
            bool finished = true;
            if (_durationTween > 0)
            {
                // Overshoot past the blend-in is carried into the tween phase. Example: percent
                // 1.2 over a 10-frame blend into a 40-frame phase gives 0.05.
                _currentPercent = (_currentPercent - 1) * _nextFrameIndex / _durationTween;
                if (_currentPercent < 1)
                {
                    _nextFrameIndex = _durationTween;
                    _currentFrame = _currentPercent * _nextFrameIndex;
                    _totalDuration = 0;
                    _betweenDuration = 0;
                    _fromIndex = _toIndex = 0;
                    finished = false;
                }
            }
            if (finished)
            {
                _currentPercent = 1;
                _isComplete = true;
                _isPlaying = false;
            }
            break;
        }
        case ANIMATION_MAX:
            _currentPercent = 1;
            _isComplete = true;
            _isPlaying = false;
            break;
        case ANIMATION_TO_LOOP_FRONT:
            _loopType = ANIMATION_LOOP_FRONT;
            // At least one frame, so update never divides by zero.
            _nextFrameIndex = _durationTween > 1 ? _durationTween : 1;
            if (_movementBoneData->delay != 0)
            {
                _currentFrame = (1 - _movementBoneData->delay) * static_cast<float>(_nextFrameIndex);
                _currentPercent = _currentFrame / _nextFrameIndex;
            }
            else
            {
                _currentPercent = 0;
                _currentFrame = 0;
            }
            _totalDuration = 0;
            _betweenDuration = 0;
            _fromIndex = _toIndex = 0;
            break;
        default:
            _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
            break;
        }
    }

    float percent = _currentPercent;
    // Negative loop states are blend-ins, toward the pose play set up with setBetween.
    if (_currentPercent < 1 && _loopType < 0)
    {
        // Blend-in: ease out toward the first key frame.
        _currentPercent = static_cast<float>(std::sin(_currentPercent * M_PI / 2));
        // Example: 0.5 becomes sin(pi/4), about 0.707.
        percent = _currentPercent;
    }
    else if (_loopType >= 0)
    {
        // In the movement proper, the percent is local to the current key frame pair and already
        // eased.
        percent = updateFrameData(_currentPercent);
    }

    if (_frameTweenEasing != kHoldEasing)
        tweenNodeTo(percent);
}

void Tween::setBetween(FrameData* from, FrameData* to, bool limit)
{
    // When one end has no display, the blend holds the end that has one: _between is to minus
    // itself, all zero, so only the display changes.
    if (from->displayIndex < 0 && to->displayIndex >= 0)
    {
        _from->copy(to);
        _between->subtract(to, to, limit);
    }
    else if (to->displayIndex < 0 && from->displayIndex >= 0)
    {
        _from->copy(from);
        _between->subtract(to, to, limit);
    }
    else
    {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }
    // A from frame marked not to tween is copied straight into the tween data, and tweenNodeTo
    // then forces percent 0.
    if (!_from->isTween)
    {
        _tweenData->copy(_from);
        _tweenData->isTween = true;
    }
    // The frame passed in, not the copy, picks the display, z order, blend and child movement.
    arriveKeyFrame(from);
}

void Tween::arriveKeyFrame(FrameData* keyFrameData)
{
    if (!keyFrameData)
        return;
    DisplayManager* displayManager = _bone->getDisplayManager();
    if (displayManager && !displayManager->isForceChangeDisplay())
        displayManager->changeDisplayWithIndex(keyFrameData->displayIndex, false);

    _tweenData->zOrder = keyFrameData->zOrder;
    _bone->updateZOrder();
    _bone->setBlendFunc(keyFrameData->blendFunc);

    Armature* childArmature = _bone->getChildArmature();
    if (childArmature && childArmature->getAnimation() && !keyFrameData->movementName.empty())
        childArmature->getAnimation()->play(keyFrameData->movementName, -1, -1);
}

FrameData* Tween::tweenNodeTo(float percent, FrameData* node)
{
    if (!node)
        node = _tweenData;
    if (!_from->isTween)
        percent = 0;
    // Example: from x 10, between x 20 and percent 0.25 give x 15.
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;
    _bone->setTransformDirty(true);
    if (_between->useColorInfo)
        tweenColorTo(percent, node);
    return node;
}

void Tween::tweenColorTo(float percent, FrameData* node)
{
    node->a = static_cast<int>(_from->a + percent * _between->a);
    node->r = static_cast<int>(_from->r + percent * _between->r);
    node->g = static_cast<int>(_from->g + percent * _between->g);
    node->b = static_cast<int>(_from->b + percent * _between->b);
    _bone->updateColor();
}

float Tween::updateFrameData(float currentPercent)
{
    // Only a delayed loop wraps a percent past 1; otherwise the played time runs past the last key
    // frame and is held below.
    if (currentPercent > 1 && _movementBoneData->delay != 0)
        currentPercent = std::fmod(currentPercent, 1.0f);

    // Played time in frames. Example: a 61-frame movement at percent 0.5 is at frame 30.
    const float playedTime = (static_cast<float>(_rawDuration) - 1) * currentPercent;
    auto& frames = _movementBoneData->frameList;
    const int length = static_cast<int>(frames.size());
    if (length == 0)
        return currentPercent;

    // The pair is searched again only when the played time leaves [_totalDuration, _totalDuration
    // + _betweenDuration); both start at 0, so the first call always searches.
    if (playedTime < _totalDuration || playedTime >= _totalDuration + _betweenDuration)
    {
        FrameData* from = nullptr;
        FrameData* to = nullptr;

        if (playedTime < frames.at(0)->frameIndex)
        {
            from = to = frames.at(0);
            setBetween(from, to);
            return currentPercent;
        }
        if (playedTime >= frames.at(length - 1)->frameIndex)
        {
            // The first time past the last key frame runs the walk below so its event fires; later
            // calls just hold it.
            if (_passLastFrame)
            {
                from = to = frames.at(length - 1);
                setBetween(from, to);
                return currentPercent;
            }
            _passLastFrame = true;
        }
        else
        {
            _passLastFrame = false;
        }

        // Walks forward from the current pair, wrapping once past the last key frame, so every
        // key frame passed reports its event once. Bounded: a list never needs more than one lap.
        for (int steps = 0; steps <= length; ++steps)
        {
            _fromIndex = _toIndex;
            from = frames.at(_fromIndex);
            _totalDuration = from->frameIndex;
            _toIndex = _fromIndex + 1;
            if (_toIndex >= length)
                _toIndex = 0;
            to = frames.at(_toIndex);

            if (!from->eventName.empty() && _animation && !_animation->isIgnoreFrameEvent())
                _animation->frameEvent(_bone, from->eventName, from->frameIndex, static_cast<int>(playedTime));

            // Stops on an exact key frame hit, or on the last key frame once it has been passed.
            if (playedTime == from->frameIndex || (_passLastFrame && _fromIndex == length - 1))
                break;
            if (from->frameIndex <= playedTime && playedTime < to->frameIndex)
                break;
        }

        // With one key frame, from and to are the same and this is 0, which the percent below
        // treats as 0.
        _betweenDuration = to->frameIndex - from->frameIndex;
        _frameTweenEasing = from->tweenEasing;
        setBetween(from, to, false);
    }

    // Example: a pair at frames 10 and 20 with played time 15 gives 0.5.
    float percent = _betweenDuration != 0 ? (playedTime - _totalDuration) / static_cast<float>(_betweenDuration) : 0;

    // The key frame's own easing wins; the easing passed to play is the fallback.
    const int type = _frameTweenEasing != 0 ? _frameTweenEasing : _tweenEasing;
    // No easing past the last key frame, and none for the hold value.
    if (type != 0 && type != kHoldEasing && !_passLastFrame)
        percent = ease(percent, type, _from);
    return percent;
}

} // namespace studio
