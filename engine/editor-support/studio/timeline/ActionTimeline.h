/*
 * Declares the timeline player for editor-made node animations and the clip record it keeps.
 * ActionTimeline is both an engine action and a playable: timelines are added and removed one at a
 * time, named clips arrive as AnimationInfo records stored by name, and playback is steered by
 * play and the gotoFrame* calls over a start, end and current frame with a loop flag. Callers
 * follow playback through three hooks: a listener for event keyframes, a last-frame listener, and
 * per-frame callbacks stored under string keys.
 */
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/Vector.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "effects/Action.h"
#include "effects/PlayableProtocol.h"

namespace tessera {
class Node;
}

namespace studio {
namespace timeline {

class Frame;

// A named clip of an action timeline.
struct AnimationInfo
{
    AnimationInfo() = default;
    // Sets the name and frame range only; endCallback stays empty.
    AnimationInfo(const std::string& otherName, int otherStartIndex, int otherEndIndex)
        : name(otherName), startIndex(otherStartIndex), endIndex(otherEndIndex)
    {}

    std::string name;
    int startIndex = 0;
    int endIndex = 0;
    // Empty unless assigned; calling an empty std::function throws std::bad_function_call.
    std::function<void()> endCallback;
};

// Calls fn on the node, then on each descendant in pre-order.
void foreachNodeDescendant(tessera::Node* parent, const std::function<void(tessera::Node*)>& fn);

// The animation of an editor-made node tree: timelines bound to the nodes that carry their action
// tags, played at 60 frames per second as an action of the tree's root.
class ActionTimeline : public tessera::Action, public tessera::PlayableProtocol, public LinkTarget
{
public:
    static ActionTimeline* create();

    ActionTimeline() = default;
    ~ActionTimeline() override;

    ActionTimeline* clone() const override;
    // There is no reversed form, so reverse always yields null and callers of reverse on a generic
    // action must handle that.
    ActionTimeline* reverse() const override { return nullptr; }
    // Never reports done, so the action does not finish by itself; pause and resume only flip
    // _playing.
    bool isDone() const override { return false; }
    void startWithTarget(tessera::Node* target) override;
    void step(float delta) override;

    virtual void play(const std::string& animationName, bool loop);
    // Always succeeds; there is no state to set up beyond the member defaults.
    virtual bool init() { return true; }

    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);
    virtual void pause() { _playing = false; }
    virtual void resume() { _playing = true; }
    virtual bool isPlaying() const { return _playing; }

    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const tessera::Vector<Timeline*>& getTimelines() const { return _timelineList; }

    virtual void addAnimationInfo(const AnimationInfo& animationInfo);
    virtual void removeAnimationInfo(const std::string& animationName);
    virtual bool IsAnimationInfoExists(const std::string& animationName);
    // The clip of that name; an empty clip (and nothing stored) when there is none.
    virtual const AnimationInfo& getAnimationInfo(const std::string& animationName);
    virtual void setAnimationEndCallFunc(const std::string& animationName, std::function<void()> func);

    // The listener is moved in; the clear calls assign null to empty it again.
    void setFrameEventCallFunc(std::function<void(Frame*)> listener) { _frameEventListener = std::move(listener); }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    void setLastFrameCallFunc(std::function<void()> listener) { _lastFrameListener = std::move(listener); }
    void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }

    virtual void addFrameEndCallFunc(int frameIndex, const std::string& funcKey, std::function<void()> func);
    virtual void removeFrameEndCallFunc(int frameIndex, const std::string& funcKey);
    virtual void removeFrameEndCallFuncs(int frameIndex);
    virtual void clearFrameEndCallFuncs() { _frameEndCallFuncs.clear(); }

    // PlayableProtocol: start plays from frame 0, stop pauses (the target stays).
    void start() override { gotoFrameAndPlay(0); }
    void stop() override { pause(); }

    // Called by event keyframes.
    virtual void emitFrameEvent(Frame* frame);

protected:
    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);
    virtual void emitFrameEndCallFuncs(int frameIndex);

    // Timelines grouped under an int key; several timelines can share one key.
    std::map<int, tessera::Vector<Timeline*>> _timelineMap;
    tessera::Vector<Timeline*> _timelineList;
    int _duration = 0;
    double _time = 0;
    float _timeSpeed = 1.0f;
    // Seconds per frame: 1/60, about 0.0167 s.
    float _frameInternal = 1.0f / 60.0f;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    std::function<void(Frame*)> _frameEventListener;
    std::function<void()> _lastFrameListener;
    // Frame index, then key, then callback: a frame may carry several callbacks, but at most one
    // per key.
    std::map<int, std::map<std::string, std::function<void()>>> _frameEndCallFuncs;
    // Keyed by clip name, so at most one clip exists per name.
    std::map<std::string, AnimationInfo> _animationInfos;
};

} // namespace timeline
} // namespace studio
