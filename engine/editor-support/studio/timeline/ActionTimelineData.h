#pragma once

#include "core/Ref.h"

namespace studio {
namespace timeline {

// The action tag of a node loaded from a scene file: the number by which the file's timelines
// find the node they animate.
class ActionTimelineData : public tessera::Ref
{
public:
    static ActionTimelineData* create(int actionTag);

    ActionTimelineData() = default;
    ~ActionTimelineData() override = default;

    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual bool init(int actionTag);

protected:
    int _actionTag = 0;
};

} // namespace timeline
} // namespace studio
