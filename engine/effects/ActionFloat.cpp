/*
 * Interpolates a float between two values over an interval action's duration and hands each value
 * to a stored function. Clone and reverse rebuild the action from the same duration and callback.
 */
#include "effects/ActionFloat.h"

#include <new>
#include <utility>

namespace tessera {

ActionFloat* ActionFloat::create(float duration, float from, float to, ActionFloatCallback callback)
{
    return createWithDuration<ActionFloat>(duration, from, to, std::move(callback));
}

bool ActionFloat::initWithDuration(float duration, float from, float to, ActionFloatCallback callback)
{
    ActionInterval::initWithDuration(duration);
    _from = from;
    _to = to;
    _callback = std::move(callback);
    return true;
}

ActionFloat* ActionFloat::clone() const { return ActionFloat::create(_duration, _from, _to, _callback); }

ActionFloat* ActionFloat::reverse() const { return ActionFloat::create(_duration, _to, _from, _callback); }

void ActionFloat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionFloat::update(float delta)
{
    // From 10 to 20 at t 0.25: _delta is 10, so the value is 20 - 10 * 0.75 = 12.5.
    const float value = _to - _delta * (1.0f - delta);
    if (_callback)
        _callback(value);
}

} // namespace tessera
