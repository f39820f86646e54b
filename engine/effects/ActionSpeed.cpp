/*
 * Implements Speed as a wrapper that forwards its lifecycle to one retained interval action.
 * startWithTarget starts the wrapper and then the inner action on the same target. step hands on
 * each delta multiplied by the factor, stop stops the inner action before the wrapper itself, and
 * isDone defers to the inner action. The inner action is replaced only through setInnerAction,
 * which skips the replacement when action_detail::holdsItself returns true, and the destructor
 * releases it.
 */
#include "effects/ActionSpeed.h"

#include <new>

#include "core/Log.h"
#include "effects/ActionInterval.h"
#include "effects/ActionRetain.h"

namespace tessera {

Speed* Speed::create(ActionInterval* action, float speed)
{
    return createWith(new (std::nothrow) Speed(),
                      [=](Speed* created) { return created->initWithAction(action, speed); });
}

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    TS_RETURN_IF(!action, false, "Speed::initWithAction error: action is nullptr!");
    // Checked here as well as in setInnerAction so that init reports false, rather than returning
    // true while setInnerAction silently leaves the inner action unset.
    if (action_detail::holdsItself(this, action, "Speed::initWithAction"))
        return false;
    setInnerAction(action);
    _speed = speed;
    return true;
}

bool Speed::holdsAction(const Action* action) const { return holds(_innerAction, action); }

Speed::~Speed()
{
    if (_innerAction)
        _innerAction->release();
}

void Speed::setInnerAction(ActionInterval* action)
{
    if (!action_detail::holdsItself(this, action, "Speed::setInnerAction"))
        action_detail::replaceRetained(_innerAction, action);
}

// Both clone and reverse go through create, so a null from the inner action's clone or reverse
// yields null with create's log line.
Speed* Speed::clone() const { return _innerAction ? Speed::create(_innerAction->clone(), _speed) : nullptr; }

Speed* Speed::reverse() const { return _innerAction ? Speed::create(_innerAction->reverse(), _speed) : nullptr; }

void Speed::startWithTarget(Node* target)
{
    TS_RETURN_VOID_IF(!target || !_innerAction,
                      "Speed::startWithTarget error: target(%p) or _innerAction(%p) is nullptr!",
                      static_cast<void*>(target), static_cast<void*>(_innerAction));
    Action::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Speed::stop()
{
    if (_innerAction)
        _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt)
{
    // An inner action can be taken away (setInnerAction with null): nothing to run.
    if (_innerAction)
        _innerAction->step(dt * _speed);
}

bool Speed::isDone() const { return !_innerAction || _innerAction->isDone(); }

} // namespace tessera
