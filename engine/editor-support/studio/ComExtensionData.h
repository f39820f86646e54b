#pragma once

#include <string>

#include "core/ObjectFactory.h"
#include "scene/Component.h"

namespace studio {

namespace timeline {
class ActionTimelineData;
}

// The editor's data for a node that the node itself has no place for: the custom property text
// and the action tag the file's timelines find the node by. A node holds at most one, under
// COMPONENT_NAME.
class ComExtensionData : public tessera::Component
{
public:
    static const std::string COMPONENT_NAME;
    static tessera::ObjectFactory::TInfo Type;

    static ComExtensionData* create();
    static tessera::Ref* createInstance();

    ComExtensionData();
    ~ComExtensionData() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

    virtual void setCustomProperty(const std::string& customProperty) { _customProperty = customProperty; }
    virtual std::string getCustomProperty() const { return _customProperty; }
    virtual void setActionTag(int actionTag);
    virtual int getActionTag() const;

    timeline::ActionTimelineData* getTimelineData() const { return _timelineData; }

protected:
    std::string _customProperty;
    timeline::ActionTimelineData* _timelineData = nullptr;
};

} // namespace studio
