/*
 * Builds the tag holder through createWith with a nothrow allocation; init only stores the tag and
 * always returns true, so any tag, zero and negatives included, is accepted.
 */
#include "editor-support/studio/timeline/ActionTimelineData.h"

#include <new>

namespace studio {
namespace timeline {

ActionTimelineData* ActionTimelineData::create(int actionTag)
{
    return tessera::createWith(new (std::nothrow) ActionTimelineData(),
                               [&](ActionTimelineData* data) { return data->init(actionTag); });
}

bool ActionTimelineData::init(int actionTag)
{
    _actionTag = actionTag;
    return true;
}

} // namespace timeline
} // namespace studio
