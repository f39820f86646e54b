#pragma once

#include "effects/Action.h"

namespace tessera {

class ActionInterval;

// Runs an interval action at a scaled rate: every delta time is multiplied by
// the factor (2 finishes in half the time, 0 holds). Done when the inner
// action is; without an inner action it does nothing and is done.
class Speed : public Action
{
public:
    // Public for the script bindings' `new`; create() is the usual road.
    Speed() = default;

    // Null (with a log line) for a null action.
    static Speed* create(ActionInterval* action, float speed);

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    // Retained; the old one is released.
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    Speed* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    bool holdsAction(const Action* action) const override;

    bool initWithAction(ActionInterval* action, float speed);

protected:
    ~Speed() override;

    float _speed = 0.0f;
    ActionInterval* _innerAction = nullptr;
};

} // namespace tessera
