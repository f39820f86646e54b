/*
 * Holds one property's keyframes in ascending frame order and moves a playhead over them in two
 * ways. gotoFrame jumps, finding the segment by binary search, while stepToFrame walks forward
 * from the last segment and enters flagged keyframes that it passes. Both share _currentKeyFrame,
 * _fromIndex, _toIndex, _currentKeyFrameIndex and _betweenDuration, which describe the current
 * segment, and apply turns them into a percent for the current keyframe. The timeline retains its
 * node, while frames point back through setTimeline and are detached when removed or when the
 * timeline dies.
 */
#include "editor-support/studio/timeline/Timeline.h"

#include <new>

#include "core/Log.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "scene/Node.h"

using namespace tessera;

namespace studio {
namespace timeline {

namespace {

// Both held through the call: an event listener may remove either from the timeline.
void enter(Frame* frame, Frame* next, int frameIndex)
{
    frame->retain();
    next->retain();
    frame->onEnter(next, frameIndex);
    next->release();
    frame->release();
}

} // namespace

// Returns an autoreleased timeline, or null if allocation fails.
Timeline* Timeline::create()
{
    auto* timeline = new (std::nothrow) Timeline();
    if (timeline)
        timeline->autorelease();
    return timeline;
}

Timeline::~Timeline()
{
    // Scripts may keep a frame: it must not reach this timeline or its node afterwards.
    for (Frame* frame : _frames)
    {
        frame->setTimeline(nullptr);
        frame->setNode(nullptr);
    }
    if (_node)
        _node->release();
}

void Timeline::gotoFrame(int frameIndex)
{
    // Both searches read _frames.at(0). A negative index cast to unsigned becomes a very large
    // one: −1 gives 4294967295, which lands on the last keyframe.
    if (_frames.empty())
        return;
    binarySearchKeyFrame(static_cast<unsigned int>(frameIndex));
    apply(static_cast<unsigned int>(frameIndex));
}

void Timeline::stepToFrame(int frameIndex)
{
    if (_frames.empty())
        return;
    updateCurrentKeyFrame(static_cast<unsigned int>(frameIndex));
    apply(static_cast<unsigned int>(frameIndex));
}

void Timeline::addFrame(Frame* frame)
{
    if (!frame)
        return;
    // Appends without sorting, so callers add frames in ascending frame-index order.
    _frames.pushBack(frame);
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index)
{
    if (!frame)
        return;
    // An index equal to the size is allowed and appends; any index outside that range logs and
    // returns.
    TS_RETURN_VOID_IF(index < 0 || index > _frames.size(), "Timeline: frame index %d is outside [0, %d]", index,
                      static_cast<int>(_frames.size()));
    _frames.insert(index, frame);
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame)
{
    // A frame that is not in this timeline is left untouched.
    if (!frame || !_frames.contains(frame))
        return;
    frame->setTimeline(nullptr);
    frame->setNode(nullptr);
    // The removed keyframe is never applied again.
    if (_currentKeyFrame == frame)
    {
        // With no current keyframe, apply does nothing until the next goto or step enters a frame;
        // a zero duration also makes the next step rescan.
        _currentKeyFrame = nullptr;
        _fromIndex = _toIndex = 0;
        _currentKeyFrameIndex = 0;
        _betweenDuration = 0;
    }
    _frames.eraseObject(frame);
}

void Timeline::setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }

ActionTimeline* Timeline::getActionTimeline() const { return _actionTimeline.get(); }

void Timeline::setNode(Node* node)
{
    // Retains the new node before releasing the old one; every frame is handed the node even when
    // it is unchanged.
    if (node != _node)
    {
        if (node)
            node->retain();
        if (_node)
            _node->release();
        _node = node;
    }
    for (Frame* frame : _frames)
        frame->setNode(node);
}

// Copies only the tag and cloned frames: the node, action timeline and segment state start empty
// in the copy.
Timeline* Timeline::clone()
{
    Timeline* timeline = create();
    if (!timeline)
        return nullptr;
    timeline->_actionTag = _actionTag;
    for (Frame* frame : _frames)
        timeline->addFrame(frame->clone());
    return timeline;
}

void Timeline::apply(unsigned int frameIndex)
{
    if (!_currentKeyFrame)
        return;
    // The subtraction is unsigned. With a key at 10, the next at 30 and the playhead at 15, this
    // gives 0.25. Before the first keyframe the segment starts at 0: with the first keyframe at 12
    // and the playhead at 3, it gives 0.25. After the last keyframe it gives 0.
    const float percent = _betweenDuration == 0 ? 0.0f
                                                : static_cast<float>(frameIndex - _currentKeyFrameIndex) /
                                                      static_cast<float>(_betweenDuration);
    _currentKeyFrame->apply(percent);
}

void Timeline::binarySearchKeyFrame(unsigned int frameIndex)
{
    const unsigned int n = static_cast<unsigned int>(_frames.size());
    Frame* from = nullptr;
    Frame* to = nullptr;
    bool needEnter = false;
    const unsigned int first = _frames.at(0)->getFrameIndex();
    const unsigned int last = _frames.at(n - 1)->getFrameIndex();

    if (frameIndex < first)
    {
        // Forces a re-entry of the first frame when the playhead jumps back before the start, even
        // if that frame is already current.
        needEnter = _currentKeyFrameIndex >= first;
        from = to = _frames.at(0);
        _fromIndex = _toIndex = 0;
        _currentKeyFrameIndex = 0;
        _betweenDuration = first;
    }
    else if (frameIndex >= last)
    {
        from = to = _frames.at(n - 1);
        needEnter = from->isEnterWhenPassed();
        _fromIndex = n - 1;
        // _toIndex 0 lets a later step wrap to the start; a flagged last frame is re-entered on
        // each goto that lands here.
        _toIndex = 0;
        _currentKeyFrameIndex = last;
        _betweenDuration = 0;
    }
    else
    {
        // Frames out of order may leave no segment found: the search then ends on some frame,
        // always inside the list.
        int target = -1;
        int low = 0;
        int high = static_cast<int>(n) - 1;
        int mid = 0;
        while (low <= high)
        {
            // For keys 0, 10, 20, 30 and playhead 25: mid 1 fails (25 is not below 20) and low
            // becomes 2; mid 2 holds 20 ≤ 25 < 30, so the segment runs from 20 to 30 with a
            // duration of 10.
            mid = (low + high) / 2;
            if (mid + 1 < static_cast<int>(n) && frameIndex >= _frames.at(mid)->getFrameIndex() &&
                frameIndex < _frames.at(mid + 1)->getFrameIndex())
            {
                target = mid;
                break;
            }
            if (_frames.at(mid)->getFrameIndex() > frameIndex)
                high = mid - 1;
            else
                low = mid + 1;
        }
        if (target < 0)
            target = mid;
        _fromIndex = static_cast<unsigned int>(target);
        _toIndex = n > 1 && _fromIndex + 1 < n ? _fromIndex + 1 : _fromIndex;
        from = _frames.at(_fromIndex);
        to = _frames.at(_toIndex);
        // Coming from before the start, frames[0] is already current as the lead-in, so it must be
        // entered again once its own segment begins.
        needEnter = target == 0 && _currentKeyFrameIndex < first;
        _currentKeyFrameIndex = from->getFrameIndex();
        _betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    }

    if (needEnter || _currentKeyFrame != from)
    {
        _currentKeyFrame = from;
        enter(from, to, static_cast<int>(frameIndex));
    }
}

void Timeline::updateCurrentKeyFrame(unsigned int frameIndex)
{
    // Fast path while the playhead stays in the current segment: a key at 10 with a duration of 10
    // covers 10 to 19. A zero duration never matches.
    if (frameIndex >= _currentKeyFrameIndex && frameIndex < _currentKeyFrameIndex + _betweenDuration)
        return;
    const unsigned int n = static_cast<unsigned int>(_frames.size());
    Frame* from = nullptr;
    Frame* to = nullptr;
    const unsigned int first = _frames.at(0)->getFrameIndex();
    const unsigned int last = _frames.at(n - 1)->getFrameIndex();

    if (frameIndex < first)
    {
        from = to = _frames.at(0);
        _currentKeyFrameIndex = 0;
        _betweenDuration = first;
    }
    else
    {
        if (frameIndex >= last)
        {
            // Already on or past the last keyframe: nothing more to enter.
            if (_currentKeyFrameIndex >= last)
                return;
            frameIndex = last;
        }
        // Forward from the segment after the last one, wrapping once past the last keyframe; a
        // list out of order ends the walk after one lap.
        if (_toIndex >= n)
            _toIndex = 0;
        // With keys 0, 10 (flagged) and 20, current segment 0–10, stepping to 25 clamps to 20. The
        // walk enters 10 with index 10, then stops on 20, which becomes current with a duration of
        // 0. The walk takes at most n + 1 steps.
        for (unsigned int steps = 0; steps <= n; ++steps)
        {
            _fromIndex = _toIndex;
            from = _frames.at(_fromIndex);
            _currentKeyFrameIndex = from->getFrameIndex();
            _toIndex = _fromIndex + 1;
            if (_toIndex >= n)
                _toIndex = 0;
            to = _frames.at(_toIndex);
            if (frameIndex == from->getFrameIndex())
                break;
            if (frameIndex > from->getFrameIndex() && frameIndex < to->getFrameIndex())
                break;
            if (from->isEnterWhenPassed())
            {
                enter(from, to, static_cast<int>(from->getFrameIndex()));
                // The listener may have changed the list: go on over what is there.
                if (_frames.size() != static_cast<ssize_t>(n) || _frames.at(_fromIndex) != from)
                {
                    _currentKeyFrame = nullptr;
                    _betweenDuration = 0;
                    _fromIndex = _toIndex = 0;
                    return;
                }
            }
        }
        // The last keyframe has no next one, so it tweens to itself and holds its value.
        if (_fromIndex == n - 1)
            to = from;
        _betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    }

    _currentKeyFrame = from;
    enter(from, to, static_cast<int>(frameIndex));
}

} // namespace timeline
} // namespace studio
