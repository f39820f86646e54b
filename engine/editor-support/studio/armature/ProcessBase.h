/*
 * Declares the base clock and the loop states it moves through. A subclass such as Tween starts it
 * with play, feeds update each tick, and reads the percent in its updateHandler override.
 */
#pragma once

#include "core/Ref.h"

namespace studio {

// Negative values are phases that still blend in toward the movement, while zero and above are
// looping or finished states; Tween tells them apart with _loopType < 0 and >= 0.
enum AnimationType
{
    SINGLE_FRAME = -4,
    ANIMATION_NO_LOOP = -3,
    ANIMATION_TO_LOOP_FRONT = -2,
    ANIMATION_TYPE_MAX = -1,
    ANIMATION_LOOP_FRONT = 0,
    ANIMATION_LOOP_BACK = 1,
    ANIMATION_MAX = 2,
};

// The playback clock of an armature's animation and of each bone's tween: seconds to editor
// frames (1/60 s each), the play, pause and complete states, and the percent of the current phase.
class ProcessBase : public tessera::Ref
{
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();

    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setIsPause(bool pause) { _isPause = pause; }
    virtual bool isPause() const { return _isPause; }
    virtual void setIsComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }

protected:
    virtual void gotoFrame(int frameIndex);
    virtual void updateHandler() {}

    float _processScale = 1.0f;
    // A new clock starts paused and complete, so update does nothing until play is called.
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0.0f;
    int _rawDuration = 0;
    int _loopType = ANIMATION_LOOP_BACK;
    int _tweenEasing = 0;
    // update divides dt by this to count frames.
    float _animationInternal = 1.0f / 60.0f;
    int _durationTween = 0;
    float _currentFrame = 0.0f;
    int _curFrameIndex = 0;
    // Span in frames of the current phase; update divides the frame count by it to get
    // _currentPercent.
    int _nextFrameIndex = 0;

public:
    int getLoopType() const { return _loopType; }
    int getNextFrameIndex() const { return _nextFrameIndex; }
};

} // namespace studio
