/*
 * Implements the timing shared by duration actions, plus two actions that change nothing.
 * ExtraAction steps and updates without effect, and DelayTime only lets time pass.
 */
#include "effects/ActionInterval.h"

#include <cmath>
#include <new>

namespace tessera {

bool ActionInterval::initWithDuration(float d)
{
    // A d of 0 or 5e-7 becomes 1e-6. A d of -2 stays -2, so every time is negative and clamped to
    // 0, and the action is done after its first step.
    _duration = std::fabs(d) <= kActionMinimumDuration ? kActionMinimumDuration : d;
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt)
{
    // The first frame after a start may carry a long load time: it is ignored.
    if (_firstTick)
    {
        _firstTick = false;
        _elapsed = kActionMinimumDuration;
    }
    else
        _elapsed += dt;

    // One comparison also sends not-a-number to 1.
    float time = _elapsed / _duration;
    if (!(time <= 1.0f))
        time = 1.0f;
    else if (time < 0.0f)
        time = 0.0f;
    update(time);

    // Set after update, so the update with 1 comes before isDone reports true. With duration 1 and
    // deltas of 0.5, elapsed goes 1e-6, then 0.500001, then 1.000001, and the action is done on
    // the third step.
    _done = _elapsed >= _duration;
}

ExtraAction* ExtraAction::create()
{
    return createWith(new (std::nothrow) ExtraAction(), [](ExtraAction*) { return true; });
}

ExtraAction* ExtraAction::clone() const { return ExtraAction::create(); }

ExtraAction* ExtraAction::reverse() const { return ExtraAction::create(); }

DelayTime* DelayTime::create(float d)
{
    return createWith(new (std::nothrow) DelayTime(), [d](DelayTime* action) { return action->initWithDuration(d); });
}

DelayTime* DelayTime::clone() const { return DelayTime::create(_duration); }

// A wait has no direction: its reverse is a delay of the same length.
DelayTime* DelayTime::reverse() const { return DelayTime::create(_duration); }

} // namespace tessera
