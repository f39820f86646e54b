#pragma once

#include "effects/ActionInterval.h"

namespace tessera {

// Runs a copy of an action backwards: its update gets 1 - t.
class ReverseTime : public ActionInterval
{
public:
    // Works on a clone of the action; null for a null action.
    static ReverseTime* create(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // A clone of the action; an instant one comes as a one-action Sequence.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;
    bool holdsAction(const Action* action) const override { return holds(_other, action); }

    // Fails for a null action or the one already held.
    bool initWithAction(FiniteTimeAction* action);

protected:
    ReverseTime() = default;
    ~ReverseTime() override;

    FiniteTimeAction* _other = nullptr;
};

// Runs an action on another node (the forced target) while itself being run
// on its own target.
class TargetedAction : public ActionInterval
{
public:
    TargetedAction() = default;
    // Null for a null action; the forced target may be null.
    static TargetedAction* create(Node* target, FiniteTimeAction* action);

    Node* getForcedTarget() { return _forcedTarget; }
    const Node* getForcedTarget() const { return _forcedTarget; }
    // Retained.
    void setForcedTarget(Node* forcedTarget);

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    // Stops the inner action only: this action's own target stays set.
    void stop() override;
    void update(float time) override;
    bool holdsAction(const Action* action) const override { return holds(_action, action); }

    bool initWithTarget(Node* target, FiniteTimeAction* action);

protected:
    ~TargetedAction() override;

    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr;
};

} // namespace tessera
