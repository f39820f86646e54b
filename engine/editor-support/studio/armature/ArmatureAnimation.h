/*
 * Declares the armature's movement player and the two event records it queues. Callers choose a
 * movement by name, by index or as a list. update then drives the tweens, and the events raised
 * during a step are delivered to the listener set for each kind, in the order they were queued.
 * The armature is held through a Link, so it reads null once the armature is destroyed.
 */
#pragma once

#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "editor-support/studio/armature/ArmatureLink.h"
#include "editor-support/studio/armature/ProcessBase.h"

namespace studio {

class AnimationData;
class Armature;
class Bone;
class MovementData;
class Tween;

// START begins a pass, LOOP_COMPLETE ends a looping pass, and COMPLETE ends the movement.
enum MovementEventType
{
    START,
    COMPLETE,
    LOOP_COMPLETE
};

// The bone, when not null, holds a retain from the moment it is queued until the event is freed.
struct FrameEvent
{
    Bone* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

// The armature is not retained by the event.
struct MovementEvent
{
    Armature* armature;
    MovementEventType movementType;
    std::string movementID;
};

// Plays the movements of one armature: starts every bone's tween, runs the movement's clock,
// plays lists of movements, and delivers frame and movement events at the end of each update.
class ArmatureAnimation : public ProcessBase, public LinkTarget
{
public:
    static ArmatureAnimation* create(Armature* armature);

    ArmatureAnimation() = default;
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);

    virtual void setAnimationScale(float animationScale);
    virtual float getAnimationScale() const;
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const;
    // Accepted and ignored: the clock keeps 1/60 s per frame.
    virtual void setAnimationInternal(float) {}

    using ProcessBase::play;
    // -1 for either value takes the movement's own setting.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playByIndex(int animationIndex, int durationTo = -1, int loop = -1);
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    // By default the list loops, going back to its first entry after the last.
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    ssize_t getMovementCount() const;
    std::string getCurrentMovementID() const;

    void setMovementEventCallFunc(std::function<void(Armature*, MovementEventType, const std::string&)> listener);
    void setFrameEventCallFunc(std::function<void(Bone*, const std::string&, int, int)> listener);

    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }

    virtual tessera::Ref* getUserObject() { return _userObject; }
    virtual const tessera::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(tessera::Ref* userObject);

    // These queue an event only when the matching listener is set; update delivers it later.
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex, int currentFrameIndex);
    void movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID);

    // True while a frame listener runs and while gotoAndPlay jumps.
    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }
    // Drops a tween that is going away (its bone was removed).
    void removeTween(Tween* tween);
    const std::vector<Tween*>& getTweenList() const { return _tweenList; }

protected:
    void updateHandler() override;
    void updateMovementList();
    // Plays movement list entry `index`; false (logged) when the index is outside the list.
    bool checkMovementIndex(int index, int count) const;

    AnimationData* _animationData = nullptr;
    // The scale set by the caller; the effective scale also multiplies in the movement's scale.
    float _speedScale = 1.0f;
    // The movement last played; null until the first successful play.
    MovementData* _movementData = nullptr;
    Link<Armature> _armature;
    std::string _movementID;
    // The tweens started by the last play, in the order of the bone dictionary.
    std::vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::queue<FrameEvent*> _frameEventQueue;
    std::queue<MovementEvent*> _movementEventQueue;
    std::vector<std::string> _movementList;
    // Set while a list is playing; play clears it and updateMovementList sets it again.
    bool _onMovementList = false;
    bool _movementListLoop = false;
    // The list entry to play next.
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    std::function<void(Armature*, MovementEventType, const std::string&)> _movementEventListener;
    std::function<void(Bone*, const std::string&, int, int)> _frameEventListener;
    // Retained while it is set.
    tessera::Ref* _userObject = nullptr;
};

} // namespace studio
