#pragma once

#include "effects/ActionInterval.h"

namespace tessera {

// Runs an action a number of times. A long frame may cross several
// repetition boundaries: each crossed repetition gets its end value and a
// restart, and the time left over goes to the current one. An instant inner
// action runs once per boundary crossed (all of them in the first step).
class Repeat : public ActionInterval
{
public:
    Repeat() = default;
    // Null for a null action.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    FiniteTimeAction* getInnerAction() { return _innerAction; }
    void setInnerAction(FiniteTimeAction* action);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float dt) override;
    bool isDone() const override { return _total == _times; }
    bool holdsAction(const Action* action) const override { return holds(_innerAction, action); }

    bool initWithAction(FiniteTimeAction* action, unsigned int times);

protected:
    ~Repeat() override;

    unsigned int _times = 0;
    unsigned int _total = 0;
    float _nextDt = 0.0f;
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

// Restarts an interval action whenever it finishes, carrying the overshoot of
// a long frame into the next cycle; never done.
class RepeatForever : public ActionInterval
{
public:
    RepeatForever() = default;
    // Null (with a log line) for a null action.
    static RepeatForever* create(ActionInterval* action);

    ActionInterval* getInnerAction() { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    bool holdsAction(const Action* action) const override { return holds(_innerAction, action); }

    bool initWithAction(ActionInterval* action);

protected:
    ~RepeatForever() override;

    ActionInterval* _innerAction = nullptr;
};

} // namespace tessera
