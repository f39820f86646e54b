/*
 * Plays armature movements on top of ProcessBase's clock. play looks up a movement by name, sets
 * the scale, loop type and pass length, and starts the tween of each bone that has key frames for
 * it. update advances the clock and every listed tween, then delivers the frame and movement
 * events queued during the step. updateHandler acts once a pass reaches its end: it changes the
 * loop type, raises START, LOOP_COMPLETE or COMPLETE, and on completion moves a movement list on
 * to its next entry. The queues own the events until they are delivered or the animation is
 * destroyed.
 */
#include "editor-support/studio/armature/ArmatureAnimation.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Tween.h"

using namespace tessera;

namespace studio {

namespace {

// Queued frame events hold their bone: a listener may remove it before the next is delivered.
void releaseEvent(FrameEvent* event)
{
    // frameEvent retained the bone when it queued the event; the bone may be null.
    if (event->bone)
        event->bone->release();
    delete event;
}

void releaseEvent(MovementEvent* event) { delete event; }

// Empties a queue and frees each event. The destructor uses it so undelivered frame events give
// back their bones' retains.
template <typename T> void clearQueue(std::queue<T*>& queue)
{
    while (!queue.empty())
    {
        releaseEvent(queue.front());
        queue.pop();
    }
}

} // namespace

ArmatureAnimation* ArmatureAnimation::create(Armature* armature)
{
    return createWith(new (std::nothrow) ArmatureAnimation(),
                      [armature](ArmatureAnimation* animation) { return animation->init(armature); });
}

ArmatureAnimation::~ArmatureAnimation()
{
    // Gives back the retains taken by setAnimationData and setUserObject.
    if (_animationData)
        _animationData->release();
    if (_userObject)
        _userObject->release();
    clearQueue(_frameEventQueue);
    clearQueue(_movementEventQueue);
}

bool ArmatureAnimation::init(Armature* armature)
{
    // _armature is a Link, so it reads null once the armature is destroyed; the methods below
    // check it before walking bones.
    _armature = armature;
    _tweenList.clear();
    return true;
}

void ArmatureAnimation::pause()
{
    // Tweens are paused before the base clock; resume and stop keep the same order.
    for (Tween* tween : _tweenList)
        tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume()
{
    for (Tween* tween : _tweenList)
        tween->resume();
    ProcessBase::resume();
}

void ArmatureAnimation::stop()
{
    for (Tween* tween : _tweenList)
        tween->stop();
    // Cleared so a later update does not advance the stopped tweens.
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setAnimationScale(float animationScale) { setSpeedScale(animationScale); }

float ArmatureAnimation::getAnimationScale() const { return getSpeedScale(); }

void ArmatureAnimation::setSpeedScale(float speedScale)
{
    // A time that is not a finite number never reaches a key frame.
    TS_RETURN_VOID_IF(!std::isfinite(speedScale), "tessera: ArmatureAnimation: speed scale %f refused", speedScale);
    // An equal scale returns early, before the walk over every bone.
    if (speedScale == _speedScale)
        return;
    _speedScale = speedScale;
    // The effective scale is the user scale times the movement's own scale. For example, speed 2
    // with a movement scale of 0.5 gives 1.
    _processScale = _movementData ? _speedScale * _movementData->scale : _speedScale;
    if (!_armature)
        return;
    // Nested armatures get the effective scale as their speed scale, so it multiplies again by the
    // scale of their own movement.
    for (const auto& element : _armature->getBoneDic())
    {
        Bone* bone = element.second;
        if (bone->getTween())
            bone->getTween()->setProcessScale(_processScale);
        if (bone->getChildArmature() && bone->getChildArmature()->getAnimation())
            bone->getChildArmature()->getAnimation()->setSpeedScale(_processScale);
    }
}

float ArmatureAnimation::getSpeedScale() const { return _speedScale; }

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop)
{
    // An empty name and a missing data set are both refused with the same log line.
    if (animationName.empty() || !_animationData)
    {
        log("_animationData can not be null");
        return;
    }
    _movementData = _animationData->getMovement(animationName);
    if (!_movementData)
    {
        log("_movementData can not be null");
        return;
    }

    _rawDuration = _movementData->duration;
    _movementID = animationName;
    _processScale = _speedScale * _movementData->scale;

    // -1 takes the movement's blend-in length, and any negative loop takes the movement's loop
    // setting.
    durationTo = durationTo == -1 ? _movementData->durationTo : durationTo;
    // A tween length of 0 means one pass lasts the raw duration. For example, duration 30 with
    // durationTween 0 gives a pass of 30 frames.
    const int durationTween = _movementData->durationTween == 0 ? _rawDuration : _movementData->durationTween;
    const int tweenEasing = _movementData->tweenEasing;
    loop = loop < 0 ? _movementData->loop : loop;

    // Cleared here because play also serves movement lists; updateMovementList sets the flag again
    // after calling play.
    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);

    // A zero-length movement is marked SINGLE_FRAME, so updateHandler completes it at the first
    // pass end. _durationTween then keeps its earlier value.
    if (_rawDuration == 0)
    {
        _loopType = SINGLE_FRAME;
    }
    else
    {
        // A looping movement first runs as TO_LOOP_FRONT; updateHandler turns it into LOOP_FRONT
        // after the first pass.
        _loopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
        _durationTween = durationTween;
    }

    _tweenList.clear();
    if (!_armature)
        return;
    for (const auto& element : _armature->getBoneDic())
    {
        Bone* bone = element.second;
        MovementBoneData* movementBoneData = _movementData->movementBoneDatas.at(bone->getName());
        // Bones without a tween are skipped entirely: they are not listed, hidden or stopped.
        Tween* tween = bone->getTween();
        if (!tween)
            continue;
        if (movementBoneData && movementBoneData->frameList.size() > 0)
        {
            _tweenList.push_back(tween);
            // The movement's length is written into the bone's movement data before the tween
            // reads it.
            movementBoneData->duration = static_cast<float>(_movementData->duration);
            tween->play(movementBoneData, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            if (bone->getChildArmature() && bone->getChildArmature()->getAnimation())
                bone->getChildArmature()->getAnimation()->setSpeedScale(_processScale);
        }
        else if (!bone->isIgnoreMovementBoneData())
        {
            if (bone->getDisplayManager())
                bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // Applies the first frame at once instead of waiting for the next update.
    _armature->update(0);
}

bool ArmatureAnimation::checkMovementIndex(int index, int count) const
{
    if (index >= 0 && index < count)
        return true;
    log("tessera: ArmatureAnimation: movement index %d outside [0, %d)", index, count);
    return false;
}

void ArmatureAnimation::playByIndex(int animationIndex, int durationTo, int loop)
{
    playWithIndex(animationIndex, durationTo, loop);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop)
{
    if (!_animationData)
        return;
    const std::vector<std::string>& names = _animationData->movementNames;
    if (!checkMovementIndex(animationIndex, static_cast<int>(names.size())))
        return;
    // An index is turned into a name through movementNames, so it follows the order of that list.
    play(names[static_cast<size_t>(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop)
{
    _movementList.clear();
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    // Starts at entry 0; updateMovementList plays it at once and moves the index on.
    _movementIndex = 0;
    _movementList = movementNames;
    updateMovementList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop)
{
    if (!_animationData)
        return;
    const std::vector<std::string>& names = _animationData->movementNames;
    std::vector<std::string> list;
    for (int index : movementIndexes)
    {
        // One bad index abandons the whole call, so nothing plays and the current list stays as it
        // is.
        if (!checkMovementIndex(index, static_cast<int>(names.size())))
            return;
        list.push_back(names[static_cast<size_t>(index)]);
    }
    playWithNames(list, durationTo, loop);
}

void ArmatureAnimation::gotoAndPlay(int frameIndex)
{
    // frameIndex must lie in [0, duration) of the movement last played.
    if (!_movementData || frameIndex < 0 || frameIndex >= _movementData->duration)
    {
        log("Please ensure you have played a movement, and the frameIndex is in the range.");
        return;
    }
    // While jumping, isIgnoreFrameEvent reads true; the earlier value is restored at the end.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;
    _isPlaying = true;
    _isComplete = _isPause = false;

    ProcessBase::gotoFrame(frameIndex);
    // The percent is frame / (duration - 1). For example, duration 11 at frame 5 gives 0.5. A
    // duration of 1 gives 0, which avoids dividing by zero.
    _currentPercent =
        _movementData->duration > 1 ? static_cast<float>(_curFrameIndex) / (_movementData->duration - 1) : 0.0f;
    _currentFrame = _nextFrameIndex * _currentPercent;

    for (Tween* tween : _tweenList)
        tween->gotoAndPlay(frameIndex);
    if (_armature)
        _armature->update(0);
    _ignoreFrameEvent = ignoreFrameEvent;
}

void ArmatureAnimation::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    // Jumps first, which sets playing, and then pauses both the tweens and the clock.
    pause();
}

ssize_t ArmatureAnimation::getMovementCount() const { return _animationData ? _animationData->getMovementCount() : 0; }

// Returns an empty string once the movement has completed.
std::string ArmatureAnimation::getCurrentMovementID() const { return _isComplete ? std::string() : _movementID; }

void ArmatureAnimation::update(float dt)
{
    // The clock advances before the tweens, and the tweens before the events are delivered.
    ProcessBase::update(dt);
    // By index: a tween's key frame may start a nested movement (another list), never this one.
    for (size_t i = 0; i < _tweenList.size(); ++i)
        _tweenList[i]->update(dt);

    // In the common case nothing is queued, so the retains below are skipped.
    if (_frameEventQueue.empty() && _movementEventQueue.empty())
        return;
    // A listener may remove the armature from the scene, or give it another animation: both
    // live until the frame ends.
    if (_armature)
    {
        _armature->retain();
        _armature->autorelease();
    }
    retain();
    autorelease();

    // Each event is taken off its queue before its listener runs, so a listener that plays,
    // stops or jumps (and so delivers again) never sees it twice, nor frees it twice.
    while (!_frameEventQueue.empty())
    {
        FrameEvent* event = _frameEventQueue.front();
        _frameEventQueue.pop();
        // Set while a frame listener runs and cleared after it, not restored to an earlier value.
        _ignoreFrameEvent = true;
        // A copy: the listener may set another one, which destroys the stored one.
        if (auto listener = _frameEventListener)
            listener(event->bone, event->frameEventName, event->originFrameIndex, event->currentFrameIndex);
        _ignoreFrameEvent = false;
        releaseEvent(event);
    }
    while (!_movementEventQueue.empty())
    {
        MovementEvent* event = _movementEventQueue.front();
        _movementEventQueue.pop();
        if (auto listener = _movementEventListener)
            listener(event->armature, event->movementType, event->movementID);
        releaseEvent(event);
    }
}

void ArmatureAnimation::updateHandler()
{
    // Nothing to do until the current pass reaches its end.
    if (_currentPercent < 1)
        return;
    switch (_loopType)
    {
    // The first end of a non-looping movement starts the main pass, and ANIMATION_MAX makes the
    // next end complete it. The overshoot carries over. For example, percent 1.2 with
    // _nextFrameIndex 10 gives frame 2, and with durationTween 30 that is 0.067 of the main pass,
    // so START is raised.
    case ANIMATION_NO_LOOP:
        _loopType = ANIMATION_MAX;
        _currentFrame = (_currentPercent - 1) * _nextFrameIndex;
        // A tween length of 0 gives 1, so no START is raised and the next call completes the
        // movement.
        _currentPercent = _durationTween > 0 ? _currentFrame / _durationTween : 1.0f;
        if (_currentPercent < 1.0f)
        {
            _nextFrameIndex = _durationTween;
            movementEvent(_armature, START, _movementID);
        }
        break;
    // Completion raises COMPLETE and then lets a movement list play its next entry.
    case ANIMATION_MAX:
    case SINGLE_FRAME:
        _currentPercent = 1;
        _isComplete = true;
        _isPlaying = false;
        movementEvent(_armature, COMPLETE, _movementID);
        updateMovementList();
        break;
    // The first end of a looping movement keeps the overshoot. For example, percent 1.25 becomes
    // 0.25. The pass length becomes the tween length, at least 1.
    case ANIMATION_TO_LOOP_FRONT:
        _loopType = ANIMATION_LOOP_FRONT;
        _currentPercent = std::fmod(_currentPercent, 1.0f);
        _currentFrame = _nextFrameIndex == 0 ? 0 : std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
        _nextFrameIndex = _durationTween > 1 ? _durationTween : 1;
        movementEvent(_armature, START, _movementID);
        break;
    // LOOP_FRONT, and any other type, wraps the frame and raises LOOP_COMPLETE on each pass end.
    default:
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
        movementEvent(_armature, LOOP_COMPLETE, _movementID);
        break;
    }
}

void ArmatureAnimation::updateMovementList()
{
    if (!_onMovementList)
        return;
    if (_movementListLoop)
    {
        // An empty looping list logs a message and leaves list mode, which avoids indexing an
        // empty vector.
        if (_movementList.empty())
        {
            log("tessera: ArmatureAnimation: movement index %d outside [0, %d)", 0, 0);
            _onMovementList = false;
            return;
        }
        // Each entry is played with loop 0 so that it completes and hands on; the index wraps to 0
        // after the last entry.
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        ++_movementIndex;
        if (_movementIndex >= _movementList.size())
            _movementIndex = 0;
    }
    else if (_movementIndex < _movementList.size())
    {
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        ++_movementIndex;
    }
    // play cleared the flag; it is set again so the next COMPLETE moves the list on.
    _onMovementList = true;
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex)
{
    // With no listener set, nothing is queued, so events raised before a listener is set are lost.
    if (!_frameEventListener)
        return;
    // The bone is retained so it outlives a listener that removes it before delivery; releaseEvent
    // gives the retain back.
    if (bone)
        bone->retain();
    _frameEventQueue.push(new FrameEvent{bone, frameEventName, originFrameIndex, currentFrameIndex});
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID)
{
    if (!_movementEventListener)
        return;
    // The armature is not retained here; update keeps it alive only while events are being
    // delivered.
    _movementEventQueue.push(new MovementEvent{armature, movementType, movementID});
}

void ArmatureAnimation::setMovementEventCallFunc(
    std::function<void(Armature*, MovementEventType, const std::string&)> listener)
{
    _movementEventListener = std::move(listener);
}

void ArmatureAnimation::setFrameEventCallFunc(std::function<void(Bone*, const std::string&, int, int)> listener)
{
    _frameEventListener = std::move(listener);
}

void ArmatureAnimation::setAnimationData(AnimationData* data)
{
    // Setting the same pointer returns early, so its only reference is never dropped and then
    // reused.
    if (_animationData == data)
        return;
    if (data)
        data->retain();
    if (_animationData)
        _animationData->release();
    _animationData = data;
}

void ArmatureAnimation::setUserObject(Ref* userObject)
{
    // The new object is retained before the old one is released, so setting the same object again
    // does not drop its last reference.
    if (userObject)
        userObject->retain();
    if (_userObject)
        _userObject->release();
    _userObject = userObject;
}

void ArmatureAnimation::removeTween(Tween* tween)
{
    // Erases every occurrence, not only the first.
    for (auto it = _tweenList.begin(); it != _tweenList.end();)
        it = *it == tween ? _tweenList.erase(it) : it + 1;
}

} // namespace studio
