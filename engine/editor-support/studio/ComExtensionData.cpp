/*
 * Keeps a node's editor-side extras as a component. init creates and retains a timeline-data
 * object that holds the action tag, and the destructor releases it. The tag accessors forward to
 * that object, or fall back to 0 when init never ran. The lifecycle hooks do nothing beyond onExit
 * calling onRemove.
 */
#include "editor-support/studio/ComExtensionData.h"

#include <new>

#include "editor-support/studio/timeline/ActionTimelineData.h"

namespace studio {

const std::string ComExtensionData::COMPONENT_NAME = "ComExtensionData";
tessera::ObjectFactory::TInfo ComExtensionData::Type("ComExtensionData", &ComExtensionData::createInstance);

ComExtensionData* ComExtensionData::create() { return tessera::createWith(new (std::nothrow) ComExtensionData()); }

tessera::Ref* ComExtensionData::createInstance() { return create(); }

ComExtensionData::ComExtensionData() { _name = COMPONENT_NAME; }

ComExtensionData::~ComExtensionData()
{
    if (_timelineData)
        _timelineData->release();
}

bool ComExtensionData::init()
{
    // create(0) starts the tag at 0, and retain keeps the object for the component's lifetime,
    // matched by the release in the destructor.
    _timelineData = timeline::ActionTimelineData::create(0);
    if (!_timelineData)
        return false;
    _timelineData->retain();
    return true;
}

void ComExtensionData::onEnter() {}

void ComExtensionData::onExit() { onRemove(); }

void ComExtensionData::onAdd() {}

void ComExtensionData::onRemove() {}

// A component constructed without init has no timeline data: it keeps no tag.
void ComExtensionData::setActionTag(int actionTag)
{
    if (_timelineData)
        _timelineData->setActionTag(actionTag);
}

int ComExtensionData::getActionTag() const { return _timelineData ? _timelineData->getActionTag() : 0; }

} // namespace studio
