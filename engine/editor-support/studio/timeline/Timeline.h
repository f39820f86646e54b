#pragma once

#include "core/Ref.h"
#include "core/Vector.h"
#include "editor-support/studio/timeline/Frame.h"

namespace tessera {
class Node;
}

namespace studio {
namespace timeline {

class ActionTimeline;

// The keyframes of one property of one node, in ascending frame order, and which of them is
// current. The node it animates is kept alive while bound (a freed node is never touched).
// An index outside 0..count given to insertFrame is refused with a log line.
class Timeline : public tessera::Ref, public LinkTarget
{
public:
    static Timeline* create();

    Timeline() = default;
    ~Timeline() override;

    // Jumps to a frame index: enters the keyframe that holds it when it changed.
    virtual void gotoFrame(int frameIndex);
    // Steps forward to a frame index: enters, on the way, every keyframe entered when passed.
    virtual void stepToFrame(int frameIndex);

    virtual const tessera::Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual void setNode(tessera::Node* node);
    virtual tessera::Node* getNode() const { return _node; }
    // Not held: reads null once the action timeline is gone.
    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() const;

    virtual Timeline* clone();

protected:
    virtual void apply(unsigned int frameIndex);
    virtual void binarySearchKeyFrame(unsigned int frameIndex);
    virtual void updateCurrentKeyFrame(unsigned int frameIndex);

    tessera::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;
    unsigned int _currentKeyFrameIndex = 0;
    unsigned int _fromIndex = 0;
    unsigned int _toIndex = 0;
    unsigned int _betweenDuration = 0;
    int _actionTag = 0;
    Link<ActionTimeline> _actionTimeline;
    tessera::Node* _node = nullptr;
};

} // namespace timeline
} // namespace studio
