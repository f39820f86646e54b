/*
 * Plays keyframed timelines as an action on a node tree. Timelines are kept in one list, which
 * drives gotoFrame and stepToFrame, and are also grouped by action tag. startWithTarget uses those
 * groups to bind each one to the descendant whose ComExtensionData carries that tag. step turns
 * elapsed time, scaled by _timeSpeed, into frame indices between _startFrame and _endFrame,
 * looping or stopping at the end. Named animations are frame ranges whose end callbacks sit in
 * _frameEndCallFuncs, keyed by frame index and then by name, and fire when their frame is stepped
 * to.
 */
#include "editor-support/studio/timeline/ActionTimeline.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "core/math/MathBase.h"
#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/timeline/Frame.h"
#include "scene/Node.h"

using namespace tessera;

namespace studio {
namespace timeline {

// Pre-order: a node is visited before its children, and each child's whole subtree before the next
// child.
void foreachNodeDescendant(Node* parent, const std::function<void(Node*)>& fn)
{
    if (!parent)
        return;
    fn(parent);
    // A copy: the function may change the child list.
    const Vector<Node*> children = parent->getChildren();
    for (Node* child : children)
        foreachNodeDescendant(child, fn);
}

ActionTimeline* ActionTimeline::create()
{
    auto* action = new (std::nothrow) ActionTimeline();
    if (!action || !action->init())
    {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

ActionTimeline::~ActionTimeline()
{
    // Scripts may keep a timeline: it must not reach this action afterwards.
    for (Timeline* timeline : _timelineList)
        if (timeline->getActionTimeline() == this)
            timeline->setActionTimeline(nullptr);
}

ActionTimeline* ActionTimeline::clone() const
{
    // Only duration, speed, cloned timelines and animation infos carry over; callbacks added only
    // through addFrameEndCallFunc, the listeners and the play position start fresh in the copy.
    ActionTimeline* action = create();
    if (!action)
        return nullptr;
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    for (const auto& entry : _timelineMap)
        for (Timeline* timeline : entry.second)
            if (Timeline* copy = timeline->clone())
                action->addTimeline(copy);
    // addAnimationInfo registers each animation's end callback again in the copy.
    for (const auto& entry : _animationInfos)
        action->addAnimationInfo(entry.second);
    return action;
}

void ActionTimeline::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    // Takes the target's tag; without a target it becomes INVALID_TAG.
    setTag(target ? target->getTag() : INVALID_TAG);
    foreachNodeDescendant(target, [this](Node* node) {
        auto* data = dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::COMPONENT_NAME));
        if (!data)
            return;
        auto it = _timelineMap.find(data->getActionTag());
        if (it == _timelineMap.end())
            return;
        // When several descendants carry the same action tag, the last one visited in pre-order
        // keeps the group's timelines.
        for (Timeline* timeline : it->second)
            timeline->setNode(node);
    });
}

void ActionTimeline::play(const std::string& name, bool loop)
{
    auto it = _animationInfos.find(name);
    TS_RETURN_VOID_IF(it == _animationInfos.end(), "Can't find animation info for %s", name.c_str());
    gotoFrameAndPlay(it->second.startIndex, it->second.endIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

// With no end given, playback runs to _duration; with no loop flag, it loops.
void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop)
{
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    // The time is derived from the frame: frame 30 starts at 30 × _frameInternal, and step
    // measures from here.
    _time = _frameInternal * static_cast<float>(_currentFrame);
    resume();
    gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex)
{
    // Only the start frame moves; _endFrame keeps its earlier value.
    _startFrame = _currentFrame = startIndex;
    _time = _frameInternal * static_cast<float>(_currentFrame);
    pause();
    gotoFrame(_currentFrame);
}

void ActionTimeline::setCurrentFrame(int frameIndex)
{
    TS_RETURN_VOID_IF(frameIndex < _startFrame || frameIndex > _endFrame,
                      "frame index is not between start frame and end frame");
    // Only the index and the time change; no timeline moves until the next step or gotoFrame.
    _currentFrame = frameIndex;
    _time = _frameInternal * static_cast<float>(_currentFrame);
}

void ActionTimeline::step(float delta)
{
    if (!_playing || _timelineMap.empty() || _duration == 0)
        return;
    _time += static_cast<double>(delta * _timeSpeed);
    const float currentTime = _frameInternal * static_cast<float>(_currentFrame);
    // Less than one frame interval from the current frame's time means there is nothing to do yet.
    if (std::fabs(static_cast<float>(_time - currentTime)) < _frameInternal)
        return;
    // How far the clock is past the end frame's time: negative before the end, below one interval
    // on the last frame, and more once the range was overrun. With an interval of 1 and end 10,
    // time 10.4 gives 0.4 and steps to frame 10, while 11.5 gives 1.5 and takes the branch below.
    const float endOffset = static_cast<float>(_time - _frameInternal * static_cast<float>(_endFrame));
    if (endOffset < _frameInternal)
    {
        // A huge negative speed drives the time far below zero: the frame saturates.
        _currentFrame = truncToInt(_time / _frameInternal);
        stepToFrame(_currentFrame);
        emitFrameEndCallFuncs(_currentFrame);
        if (endOffset < 0)
            return;
    }
    else
    {
        // When not looping, this also stops playing, so later steps return at once.
        _playing = _loop;
        if (_playing)
        {
            // Restarting from _startFrame skips the last-frame listener for this pass.
            gotoFrameAndPlay(_startFrame, _endFrame, true);
            return;
        }
        _time = _frameInternal * static_cast<float>(_endFrame);
        // Already on the end frame: no stepping, callbacks or last-frame listener.
        if (_currentFrame == _endFrame)
            return;
        _currentFrame = _endFrame;
        stepToFrame(_currentFrame);
        emitFrameEndCallFuncs(_currentFrame);
    }
    // A copy: the listener may set another one.
    if (auto listener = _lastFrameListener)
        listener();
}

void ActionTimeline::gotoFrame(int frameIndex)
{
    // Nothing is bound before startWithTarget; stepToFrame has no such check.
    if (!_target)
        return;
    // By index, each held through its call: a keyframe's listener may change the list.
    for (ssize_t i = 0; i < _timelineList.size(); ++i)
    {
        Timeline* timeline = _timelineList.at(i);
        timeline->retain();
        timeline->gotoFrame(frameIndex);
        timeline->release();
    }
}

void ActionTimeline::stepToFrame(int frameIndex)
{
    for (ssize_t i = 0; i < _timelineList.size(); ++i)
    {
        Timeline* timeline = _timelineList.at(i);
        timeline->retain();
        timeline->stepToFrame(frameIndex);
        timeline->release();
    }
}

void ActionTimeline::addTimeline(Timeline* timeline)
{
    if (!timeline)
        return;
    // operator[] gives a new tag an empty group; adding the same timeline to its tag twice is
    // ignored.
    Vector<Timeline*>& tagged = _timelineMap[timeline->getActionTag()];
    if (tagged.contains(timeline))
        return;
    _timelineList.pushBack(timeline);
    tagged.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline)
{
    if (!timeline)
        return;
    auto it = _timelineMap.find(timeline->getActionTag());
    if (it == _timelineMap.end() || !it->second.contains(timeline))
        return;
    // Kept until both lists have let it go.
    timeline->retain();
    timeline->setActionTimeline(nullptr);
    it->second.eraseObject(timeline);
    if (it->second.empty())
        _timelineMap.erase(it);
    _timelineList.eraseObject(timeline);
    timeline->release();
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& animationInfo)
{
    // A second animation with an existing name is refused with a log; the first keeps its range
    // and callback.
    TS_RETURN_VOID_IF(_animationInfos.count(animationInfo.name), "Animation (%s) already exists.",
                      animationInfo.name.c_str());
    _animationInfos[animationInfo.name] = animationInfo;
    // The callback is registered under the animation's name at its end frame, so
    // addFrameEndCallFunc with the same key and frame replaces it.
    addFrameEndCallFunc(animationInfo.endIndex, animationInfo.name, animationInfo.endCallback);
}

void ActionTimeline::removeAnimationInfo(const std::string& animationName)
{
    auto it = _animationInfos.find(animationName);
    TS_RETURN_VOID_IF(it == _animationInfos.end(), "AnimationInfo (%s) not exists.", animationName.c_str());
    removeFrameEndCallFunc(it->second.endIndex, animationName);
    _animationInfos.erase(it);
}

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName)
{
    return _animationInfos.count(animationName) != 0;
}

const AnimationInfo& ActionTimeline::getAnimationInfo(const std::string& animationName)
{
    // Unknown names get this default, which lives for the whole program, so the returned reference
    // stays valid.
    static const AnimationInfo kNone;
    auto it = _animationInfos.find(animationName);
    return it == _animationInfos.end() ? kNone : it->second;
}

void ActionTimeline::setAnimationEndCallFunc(const std::string& animationName, std::function<void()> func)
{
    auto it = _animationInfos.find(animationName);
    TS_RETURN_VOID_IF(it == _animationInfos.end(), "AnimationInfo (%s) not exists.", animationName.c_str());
    it->second.endCallback = func;
    addFrameEndCallFunc(it->second.endIndex, animationName, std::move(func));
}

void ActionTimeline::addFrameEndCallFunc(int frameIndex, const std::string& funcKey, std::function<void()> func)
{
    if (!func)
        return;
    // Assigning replaces any earlier function with the same key at that frame; an empty function
    // is never stored.
    _frameEndCallFuncs[frameIndex][funcKey] = std::move(func);
}

void ActionTimeline::removeFrameEndCallFunc(int frameIndex, const std::string& funcKey)
{
    auto it = _frameEndCallFuncs.find(frameIndex);
    if (it == _frameEndCallFuncs.end())
        return;
    it->second.erase(funcKey);
    // The frame's entry is dropped once its last key is.
    if (it->second.empty())
        _frameEndCallFuncs.erase(it);
}

void ActionTimeline::removeFrameEndCallFuncs(int frameIndex) { _frameEndCallFuncs.erase(frameIndex); }

void ActionTimeline::emitFrameEndCallFuncs(int frameIndex)
{
    auto it = _frameEndCallFuncs.find(frameIndex);
    if (it == _frameEndCallFuncs.end())
        return;
    // A copy: callbacks may add or remove registrations.
    const std::map<std::string, std::function<void()>> callbacks = it->second;
    // std::map runs them in key order, so "idle" comes before "run".
    for (const auto& entry : callbacks)
        entry.second();
}

void ActionTimeline::emitFrameEvent(Frame* frame)
{
    // Copied, like the last-frame listener, so the listener may replace itself while it runs.
    if (auto listener = _frameEventListener)
        listener(frame);
}

} // namespace timeline
} // namespace studio
