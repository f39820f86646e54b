/*
 * Two wrappers that forward to one inner action. ReverseTime plays a clone of an action with its
 * time mirrored; TargetedAction passes its start, updates and stop to an action that runs on a
 * separate, retained forced node. Each keeps its inner action retained through replaceRetained,
 * releases it in its destructor, and builds clones and reverses by calling its own create again.
 */
#include "effects/ActionReverseTime.h"

#include <new>

#include "core/Log.h"
#include "effects/ActionRetain.h"
#include "effects/ActionSequence.h"
#include "scene/Node.h"

namespace tessera {

using action_detail::replaceRetained;

ReverseTime* ReverseTime::create(FiniteTimeAction* action)
{
    if (!action)
        return nullptr;
    // The clone is taken before construction, so the caller's action is never driven by this one.
    FiniteTimeAction* copy = action->clone();
    return createWith(new (std::nothrow) ReverseTime(),
                      [copy](ReverseTime* reverse) { return reverse->initWithAction(copy); });
}

bool ReverseTime::initWithAction(FiniteTimeAction* action)
{
    TS_RETURN_IF(!action || action == _other, false,
                 "ReverseTime::initWithAction error: action is null or action equal to _other");
    if (action_detail::holdsItself(this, action, "ReverseTime::initWithAction"))
        return false;
    // Mirroring time leaves the length unchanged.
    initWithDuration(action->getDuration());
    replaceRetained(_other, action);
    return true;
}

ReverseTime::~ReverseTime()
{
    if (_other)
        _other->release();
}

ReverseTime* ReverseTime::clone() const { return _other ? ReverseTime::create(_other->clone()) : nullptr; }

// Reversing a reversal gives a plain forward copy, with no time mirroring left.
ActionInterval* ReverseTime::reverse() const
{
    if (!_other)
        return nullptr;
    FiniteTimeAction* copy = _other->clone();
    if (auto* interval = dynamic_cast<ActionInterval*>(copy))
        return interval;
    // Reverses are interval actions: an instant one keeps its timing in a
    // sequence of its own.
    return copy ? Sequence::createWithTwoActions(copy, ExtraAction::create()) : nullptr;
}

void ReverseTime::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_other)
        _other->startWithTarget(target);
}

void ReverseTime::stop()
{
    if (_other)
        _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float time)
{
    // At time 0.25 the inner action is set to 0.75, so the run begins from the inner action's end
    // state and finishes at its start.
    if (_other)
        _other->update(1.0f - time);
}

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    if (!action)
        return nullptr;
    return createWith(new (std::nothrow) TargetedAction(),
                      [=](TargetedAction* targeted) { return targeted->initWithTarget(target, action); });
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    if (!action || action_detail::holdsItself(this, action, "TargetedAction::initWithTarget"))
        return false;
    initWithDuration(action->getDuration());
    // The forced target is retained and may be null.
    replaceRetained(_forcedTarget, target);
    replaceRetained(_action, action);
    return true;
}

TargetedAction::~TargetedAction()
{
    if (_forcedTarget)
        _forcedTarget->release();
    if (_action)
        _action->release();
}

void TargetedAction::setForcedTarget(Node* forcedTarget) { replaceRetained(_forcedTarget, forcedTarget); }

TargetedAction* TargetedAction::clone() const
{
    return _action ? TargetedAction::create(_forcedTarget, _action->clone()) : nullptr;
}

TargetedAction* TargetedAction::reverse() const
{
    return _action ? TargetedAction::create(_forcedTarget, _action->reverse()) : nullptr;
}

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The base start records this action's own target, while the inner action is started on the
    // forced node instead.
    if (_action)
        _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop()
{
    if (_action)
        _action->stop();
}

void TargetedAction::update(float time)
{
    // Time is passed through unchanged, since both actions have the same duration.
    if (_action)
        _action->update(time);
}

} // namespace tessera
