/*
 * Advances a playback clock counted in editor frames. play resets it, and pause, resume and stop
 * flip the state flags. update turns seconds into frames, derives the percent of the current
 * phase, then calls updateHandler so a subclass can act on it.
 */
#include "editor-support/studio/armature/ProcessBase.h"

#include <cmath>

namespace studio {

void ProcessBase::play(int durationTo, int, int, int tweenEasing)
{
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0;
    // durationTo, in frames, becomes the span of the first phase.
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause()
{
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume()
{
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop()
{
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt)
{
    if (_isComplete || _isPause)
        return;
    // A stalled frame is dropped; an empty movement has nothing to run.
    if (dt > 1.0f || _rawDuration < 1)
        return;
    // A phase of zero frames finishes at once instead of dividing by zero.
    if (_nextFrameIndex <= 0)
    {
        _currentPercent = 1;
        _currentFrame = 0;
    }
    else
    {
        // Example: dt of 1/60 s at scale 1 adds one frame; with _nextFrameIndex 30, frame 44
        // becomes 45, percent 1.5, and wraps to frame 15.
        _currentFrame += _processScale * (dt / _animationInternal);
        _currentPercent = _currentFrame / _nextFrameIndex;
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
    }
    updateHandler();
}

void ProcessBase::gotoFrame(int frameIndex)
{
    if (_loopType == ANIMATION_NO_LOOP)
        _loopType = ANIMATION_MAX;
    else if (_loopType == ANIMATION_TO_LOOP_FRONT)
        _loopType = ANIMATION_LOOP_FRONT;
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

int ProcessBase::getCurrentFrameIndex()
{
    _curFrameIndex = static_cast<int>(_currentPercent * (_rawDuration - 1));
    return _curFrameIndex;
}

} // namespace studio
