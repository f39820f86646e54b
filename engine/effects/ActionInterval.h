#pragma once

#include "effects/Action.h"

namespace tessera {

// Base of every action that runs over a duration: turns the frame delta times
// into a normalised time in [0, 1] and calls update with it. Subclasses
// capture their start values in startWithTarget and apply a time in update.
//
// Timing, in single precision: the first step after a start ignores its delta
// time and counts as 1e-6 s; the time passed to update is elapsed / duration
// clamped to [0, 1] (not-a-number counts as 1); the action is done once
// elapsed reaches the duration, after an update with 1.
class ActionInterval : public FiniteTimeAction
{
public:
    float getElapsed() const { return _elapsed; }
    // Grid actions keep their own rate; here these do nothing.
    void setAmplitudeRate(float /*amp*/) {}
    float getAmplitudeRate() { return 0.0f; }

    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }

    // A duration of magnitude at most 1e-6 becomes 1e-6 (negative ones stay);
    // resets elapsed and the first-tick and done flags. Always true.
    bool initWithDuration(float d);

protected:
    ActionInterval() = default;
    ~ActionInterval() override = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
    bool _done = false;
};

// The shortest duration an interval action can have.
constexpr float kActionMinimumDuration = 1e-6f;

// An empty action of duration 0: pads a one-action Sequence or Spawn.
class ExtraAction : public FiniteTimeAction
{
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void update(float /*time*/) override {}
    void step(float /*dt*/) override {}

protected:
    ExtraAction() = default;
    ~ExtraAction() override = default;
};

// Waits: an interval action whose update does nothing.
class DelayTime : public ActionInterval
{
public:
    DelayTime() = default;
    static DelayTime* create(float d);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float /*time*/) override {}

protected:
    ~DelayTime() override = default;
};

} // namespace tessera
