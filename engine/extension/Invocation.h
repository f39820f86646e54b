#pragma once

#include "core/Ref.h"
#include "extension/Control.h"

namespace tessera {
namespace extension {

// One target-action pair of one control event. The target is not retained.
class Invocation : public Ref
{
public:
    static Invocation* create(Ref* target, Control::Handler action, Control::EventType controlEvent);

    // Calls the action on the target with (sender, event); nothing without either.
    void invoke(Ref* sender);

    virtual Control::Handler getAction() const { return _action; }
    virtual Ref* getTarget() const { return _target; }
    virtual Control::EventType getControlEvent() const { return _controlEvent; }

protected:
    Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent)
        : _action(action), _target(target), _controlEvent(controlEvent)
    {}
    ~Invocation() override = default;

    Control::Handler _action;
    Ref* _target;
    Control::EventType _controlEvent;
};

} // namespace extension
} // namespace tessera
