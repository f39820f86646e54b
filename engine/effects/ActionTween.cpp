/*
 * Builds a timed action that feeds a float, moving between two values, to a named property of its
 * target. create goes through initWithDuration, and clone and reverse rebuild new actions from the
 * stored values. startWithTarget caches the difference that each update uses, so it must run
 * before update.
 */
#include "effects/ActionTween.h"

#include <new>

#include "scene/Node.h"

namespace tessera {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to)
{
    return createWith(new (std::nothrow) ActionTween(),
                      [&](ActionTween* action) { return action->initWithDuration(duration, key, from, to); });
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to)
{
    const bool result = ActionInterval::initWithDuration(duration);
    _key = key;
    _from = from;
    _to = to;
    return result;
}

ActionTween* ActionTween::clone() const { return ActionTween::create(_duration, _key, _from, _to); }

ActionTween* ActionTween::reverse() const { return ActionTween::create(_duration, _key, _to, _from); }

void ActionTween::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionTween::update(float dt)
{
    // The value is computed back from the end. With from 10 and to 30 (delta 20), dt 0.25 gives 30
    // - 20 * 0.75 = 15 and dt 1 gives 30.
    if (auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target))
        delegate->updateTweenAction(_to - _delta * (1.0f - dt), _key);
}

} // namespace tessera
