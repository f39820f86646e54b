#pragma once

#include <rapidjson/fwd.h>

#include "core/EventListenerCustom.h"
#include "core/Vector.h"
#include "editor-support/studio/scene/TriggerBase.h"

namespace studio {

// One scene trigger: when one of its event numbers is raised (an EventCustom named by the number),
// it tests its conditions and, when any passes, performs its actions.
class TriggerObj : public tessera::Ref
{
public:
    static TriggerObj* create();

    TriggerObj() = default;
    ~TriggerObj() override;

    virtual bool init() { return true; }
    // True when disabled, without conditions, or when a condition passes (later ones are not asked).
    virtual bool detect();
    virtual void done();
    // Empties the three lists and removes the listeners.
    virtual void removeAll();
    virtual void serialize(const rapidjson::Value& val);
    virtual void serialize(CocoLoader* cocoLoader, stExpCocoNode* cocoNode);

    unsigned int getId() const { return _id; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    const tessera::Vector<BaseTriggerCondition*>& getConditions() const { return _cons; }
    const tessera::Vector<BaseTriggerAction*>& getActions() const { return _acts; }
    const tessera::Vector<tessera::EventListenerCustom*>& getListeners() const { return _listeners; }

private:
    void listenTo(int event);

    tessera::Vector<BaseTriggerCondition*> _cons;
    tessera::Vector<BaseTriggerAction*> _acts;
    unsigned int _id = static_cast<unsigned int>(-1);
    bool _enabled = true;
    tessera::Vector<tessera::EventListenerCustom*> _listeners;
};

} // namespace studio
