#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "core/math/Vec2.h"
#include "editor-support/skeleton/SkeletonRenderer.h"

struct spAnimation;
struct spAnimationState;
struct spEvent;
struct spTrackEntry;

namespace skel {

using StartListener = std::function<void(spTrackEntry* entry)>;
using InterruptListener = std::function<void(spTrackEntry* entry)>;
using EndListener = std::function<void(spTrackEntry* entry)>;
using DisposeListener = std::function<void(spTrackEntry* entry)>;
using CompleteListener = std::function<void(spTrackEntry* entry)>;
using EventListener = std::function<void(spTrackEntry* entry, spEvent* event)>;

// The six callables a track entry's renderer object may hold.
struct TrackEntryListeners
{
    StartListener startListener;
    InterruptListener interruptListener;
    EndListener endListener;
    DisposeListener disposeListener;
    CompleteListener completeListener;
    EventListener eventListener;
};

// A skeleton renderer with an animation state: advanced at most once per Director animation
// interval, and only when the node was visited in the previous frame. With threaded drawing the
// drawing task advances it (listeners are then called off the main thread, under the state mutex).
class SkeletonAnimation : public SkeletonRenderer
{
public:
    // Tracks 0 to this; others are refused with a log line.
    static constexpr int kMaxTrackIndex = 1023;

    static SkeletonAnimation* create();
    // Null (with a log line) when the atlas or the skeleton does not load.
    static SkeletonAnimation* createWithJsonFile(const std::string& skeletonJsonFile, const std::string& atlasFile,
                                                 float scale = 1);
    static SkeletonAnimation* createWithBinaryFile(const std::string& skeletonBinaryFile, const std::string& atlasFile,
                                                   float scale = 1);

    void update(float deltaTime) override;
    void forceUpdate() override;
    bool isNeedUpdate() override;
    void initialize() override;

    virtual void onAnimationStateEvent(spTrackEntry* entry, int type, spEvent* event);
    virtual void onTrackEntryEvent(spTrackEntry* entry, int type, spEvent* event);

    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    // None (with a log line) for a name the skeleton lacks or a track out of range.
    spTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    spTrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    spTrackEntry* setEmptyAnimation(int trackIndex, float mixDuration);
    void setEmptyAnimations(float mixDuration);
    spTrackEntry* addEmptyAnimation(int trackIndex, float mixDuration, float delay = 0);
    spAnimation* findAnimation(const std::string& name) const;
    spTrackEntry* getCurrent(int trackIndex = 0);
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    void setStartListener(const StartListener& listener);
    void setInterruptListener(const InterruptListener& listener);
    void setEndListener(const EndListener& listener);
    void setDisposeListener(const DisposeListener& listener);
    void setCompleteListener(const CompleteListener& listener);
    void setEventListener(const EventListener& listener);

    tessera::Vec2 getBonePosition(const char* boneName) const;
    float getBoneRotation(const char* boneName) const;
    float getBoneRotationX(const char* boneName) const;
    float getBoneRotationY(const char* boneName) const;
    float getBoneScaleX(const char* boneName) const;
    float getBoneScaleY(const char* boneName) const;
    float getBoneShearX(const char* boneName) const;
    float getBoneShearY(const char* boneName) const;

    spAnimationState* getState() const { return _state; }
    float getAccumulatedTime() const { return _accumulatedTime; }
    float getUpdateInterval() const { return _updateInterval; }

protected:
    SkeletonAnimation();
    ~SkeletonAnimation() override;

    bool preparesOnlyWhenDue() const override { return true; }
    void releaseSkeleton() override;
    void disposeState();
    bool validTrack(int trackIndex) const;
    void carryTime(float deltaTime);
    float takeCarriedTime();

    spAnimationState* _state = nullptr;
    bool _ownsAnimationStateData = false;
    StartListener _startListener;
    InterruptListener _interruptListener;
    EndListener _endListener;
    DisposeListener _disposeListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
    float _accumulatedTime = 0;
    // Frame time that arrived while a drawing task held the state.
    std::atomic<float> _carriedTime{0};
    float _updateInterval = 0;
};

} // namespace skel
