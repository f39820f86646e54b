/*
 * Animate turns each animation frame's delay units into a split time, the fraction of one loop at
 * which that frame starts. startWithTarget resets the frame cursor and loop count and, if the
 * animation asks, retains the sprite's current frame; stop puts that frame back. update maps
 * normalised time into the current loop and shows every frame whose split time has been reached
 * since the last call, firing a custom event for frames with user information. The animation, the
 * saved frame and the lazily made event are released on destruction.
 */
#include "effects/ActionAnimate.h"

#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "effects/ActionRetain.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace tessera {

using action_detail::releaseRetained;
using action_detail::replaceRetained;

namespace {

const char* const kFrameDisplayedEventName = "CCAnimationFrameDisplayedNotification";

// Shows `frame` without letting the frame change the sprite's blending.
void showFrame(Sprite* sprite, SpriteFrame* frame)
{
    // Setting a sprite frame may change the blend function, so the current one is read first and
    // written back after.
    const BlendFunc blend = sprite->getBlendFunc();
    sprite->setSpriteFrame(frame);
    sprite->setBlendFunc(blend);
}

} // namespace

Animate* Animate::create(Animation* animation)
{
    return createWith(new (std::nothrow) Animate(),
                      [animation](Animate* action) { return action->initWithAnimation(animation); });
}

bool Animate::initWithAnimation(Animation* animation)
{
    TS_RETURN_IF(!animation, false, "Animate::initWithAnimation: argument Animation must be non-nullptr");

    const float singleDuration = animation->getDuration();
    // The whole action lasts one loop times the loop count: 0.5 s per loop and 3 loops give 1.5 s.
    if (!ActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops())))
        return false;

    _nextFrame = 0;
    setAnimation(animation);
    // A frame saved by an earlier run is dropped; startWithTarget saves a fresh one.
    releaseRetained(_origFrame);
    _executedLoops = 0;

    // Each frame's start as a fraction of one loop. An animation without
    // frames or without delay has no time to share: every frame starts at 0.
    const float totalUnits = animation->getTotalDelayUnits();
    const bool timed = singleDuration > 0.0f && totalUnits > 0.0f;
    const float newUnitOfTimeValue = timed ? singleDuration / totalUnits : 0.0f;
    float accumUnitsOfTime = 0.0f;
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<size_t>(animation->getFrames().size()));
    for (AnimationFrame* frame : animation->getFrames())
    {
        // Delay units 1, 2 and 1 over a 2 s loop give a unit of 0.5 s, and starts of 0, 0.25 and
        // 0.75 of the loop; accumUnitsOfTime holds the units before this frame.
        float value = timed ? (accumUnitsOfTime * newUnitOfTimeValue) / singleDuration : 0.0f;
        // Extreme delay values can make the product non-finite; such a frame then starts at 0.
        if (!std::isfinite(value))
            value = 0.0f;
        accumUnitsOfTime += frame->getDelayUnits();
        _splitTimes.push_back(value);
    }
    return true;
}

Animate::~Animate()
{
    releaseRetained(_animation);
    releaseRetained(_origFrame);
    if (_frameDisplayedEvent)
        _frameDisplayedEvent->release();
}

void Animate::setAnimation(Animation* animation) { replaceRetained(_animation, animation); }

Animate* Animate::clone() const { return _animation ? Animate::create(_animation->clone()) : nullptr; }

Animate* Animate::reverse() const
{
    if (!_animation)
        return nullptr;
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    {
        AnimationFrame* copy = *it ? (*it)->clone() : nullptr;
        // Copying stops at the first null frame or failed clone, counted from the end, keeping the
        // frames copied so far.
        if (!copy)
            break;
        reversed.pushBack(copy);
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation)
        return nullptr;
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return Animate::create(animation);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Each start releases the frame from the previous run, so repeated starts never keep a stale
    // one.
    releaseRetained(_origFrame);

    auto* sprite = dynamic_cast<Sprite*>(target);
    // Only a Sprite whose animation restores its original frame saves one; replaceRetained keeps
    // it alive until stop.
    if (sprite && _animation && _animation->getRestoreOriginalFrame())
        replaceRetained(_origFrame, sprite->getSpriteFrame());
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite && _animation && _animation->getRestoreOriginalFrame() && _origFrame)
        showFrame(sprite, _origFrame);
    ActionInterval::stop();
}

void Animate::update(float t)
{
    auto* sprite = dynamic_cast<Sprite*>(_target);
    // A NaN time would poison fmod and every comparison with the split times, so it is ignored.
    if (!sprite || !_animation || std::isnan(t))
        return;

    // A listener of the frame event may replace the animation: keep this one
    // alive while its frames are walked.
    Animation* animation = _animation;
    animation->retain();

    // At t of 1 or more the time is not folded into a loop, so it reaches every split time and the
    // walk shows all remaining frames.
    if (t < 1.0f)
    {
        // With 3 loops, t 0.5 becomes 1.5; having run 0 loops, 1.5 reaches 1, so the frames
        // restart, the count becomes 1 and fmod leaves 0.5 within the second loop.
        t *= static_cast<float>(animation->getLoops());
        // A new loop starts the frames again (one loop per update at most).
        if (t >= static_cast<float>(_executedLoops) + 1.0f)
        {
            _nextFrame = 0;
            _executedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // The animation's frames may have changed since the split times were made.
    ssize_t numberOfFrames = frames.size();
    // Clamping keeps the index into _splitTimes in range.
    if (numberOfFrames > static_cast<ssize_t>(_splitTimes.size()))
        numberOfFrames = static_cast<ssize_t>(_splitTimes.size());

    // The walk resumes at the first frame not yet shown in this loop.
    for (ssize_t i = _nextFrame < 0 ? 0 : _nextFrame; i < numberOfFrames; i++)
    {
        if (_splitTimes[static_cast<size_t>(i)] > t)
            break;
        _currFrameIndex = static_cast<int>(i);
        AnimationFrame* frame = frames.at(i);
        showFrame(sprite, frame->getSpriteFrame());
        _nextFrame = static_cast<int>(i + 1);

        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty())
        {
            // The event is made once and reused for every announced frame.
            if (!_frameDisplayedEvent)
                _frameDisplayedEvent = new (std::nothrow) EventCustom(kFrameDisplayedEventName);
            EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
            if (_frameDisplayedEvent && dispatcher)
            {
                _frameDisplayedEventInfo.target = _target;
                _frameDisplayedEventInfo.userInfo = &userInfo;
                _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
                // The frame is held during dispatch so a listener removing it from the animation
                // cannot free it while it is in use.
                frame->retain();
                dispatcher->dispatchEvent(_frameDisplayedEvent);
                frame->release();
            }
            // A listener that stopped this action or changed its animation
            // ends this walk.
            if (_target != sprite || _animation != animation || frames.size() < numberOfFrames)
                break;
        }
    }
    // Balances the retain taken before the walk.
    animation->release();
}

} // namespace tessera
