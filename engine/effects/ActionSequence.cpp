/*
 * Builds actions that run two others in turn (Sequence) or together (Spawn). Longer lists, given
 * as a null-terminated argument list or as a Vector, are folded from the left into nested pairs,
 * and a single action is paired with an ExtraAction. A Sequence divides its normalized time at the
 * first action's share of the total length; a Spawn pads the shorter of its two actions with a
 * DelayTime so that both can take the same normalized time. Clones and reverses are rebuilt pair
 * by pair through createWithTwoActions.
 */
#include "effects/ActionSequence.h"

#include <cfloat>
#include <new>

#include "core/Log.h"
#include "effects/ActionInstant.h"
#include "effects/ActionRetain.h"

namespace tessera {

namespace {

// Nests a null-terminated list from the left with `pair`; a single action is
// paired with an ExtraAction. Null for a null first action.
template <typename Composite, typename Pair>
Composite* nestVariableList(FiniteTimeAction* action1, va_list args, Pair pair)
{
    // For example, the arguments A, B, C, null give pair(pair(A, B), C).
    if (!action1)
        return nullptr;
    FiniteTimeAction* prev = action1;
    bool oneAction = true;
    for (;;)
    {
        FiniteTimeAction* now = va_arg(args, FiniteTimeAction*);
        if (!now)
            break;
        prev = pair(prev, now);
        oneAction = false;
        // A pair that fails to build ends the whole list with null.
        if (!prev)
            return nullptr;
    }
    // Pairing with ExtraAction guarantees that the result comes from pair, so the cast below holds
    // even for one action.
    if (oneAction)
        prev = pair(prev, ExtraAction::create());
    return static_cast<Composite*>(prev);
}

// The first n-1 actions nested from the left into `pair`s, handed to
// `initLast` with the last action; one action goes with an ExtraAction.
template <typename Pair, typename InitTwo>
bool initFromVector(const Vector<FiniteTimeAction*>& actions, Pair pair, InitTwo initTwo)
{
    const ssize_t count = actions.size();
    if (count == 0)
        return false;
    // For four actions A, B, C, D, prev becomes pair(pair(A, B), C), and this object is then set
    // up with prev and D.
    if (count == 1)
        return initTwo(actions.at(0), ExtraAction::create());
    FiniteTimeAction* prev = actions.at(0);
    // The loop stops if a pair fails; the resulting null then makes initTwo fail through its null
    // check.
    for (ssize_t i = 1; i < count - 1 && prev; ++i)
        prev = pair(prev, actions.at(i));
    return initTwo(prev, actions.at(count - 1));
}

} // namespace

using action_detail::releaseRetained;
using action_detail::replaceRetained;

Sequence* Sequence::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Sequence* sequence = createWithVariableList(action1, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return nestVariableList<Sequence>(action1, args, &Sequence::createWithTwoActions);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return createWith(new (std::nothrow) Sequence(),
                      [&arrayOfActions](Sequence* sequence) { return sequence->init(arrayOfActions); });
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    return createWith(new (std::nothrow) Sequence(),
                      [=](Sequence* sequence) { return sequence->initWithTwoActions(actionOne, actionTwo); });
}

bool Sequence::init(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return initFromVector(
        arrayOfActions, [](FiniteTimeAction* a, FiniteTimeAction* b) { return createWithTwoActions(a, b); },
        [this](FiniteTimeAction* a, FiniteTimeAction* b) { return initWithTwoActions(a, b); });
}

bool Sequence::initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    TS_RETURN_IF(!actionOne || !actionTwo, false, "Sequence::initWithTwoActions error: action is nullptr!!");
    if (action_detail::holdsItself(this, actionOne, "Sequence::initWithTwoActions") ||
        action_detail::holdsItself(this, actionTwo, "Sequence::initWithTwoActions"))
        return false;

    // A sequence lasts as long as both parts put end to end.
    initWithDuration(actionOne->getDuration() + actionTwo->getDuration());
    replaceRetained(_actions[0], actionOne);
    replaceRetained(_actions[1], actionTwo);
    return true;
}

Sequence::~Sequence()
{
    releaseRetained(_actions[0]);
    releaseRetained(_actions[1]);
}

Sequence* Sequence::clone() const
{
    if (!_actions[0] || !_actions[1])
        return nullptr;
    return Sequence::createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const
{
    if (!_actions[0] || !_actions[1])
        return nullptr;
    // Order and direction both flip: Sequence(A, B) becomes Sequence(reverse of B, reverse of A).
    return Sequence::createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::startWithTarget(Node* target)
{
    TS_RETURN_VOID_IF(!target, "Sequence::startWithTarget error: target is nullptr!");
    TS_RETURN_VOID_IF(!_actions[0] || !_actions[1],
                      "Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!");
    // _split is the first action's share of the whole, e.g. 1 s out of 4 s gives 0.25; a first
    // action of zero length gives 0, so all of the time goes to the second. A sequence of zero
    // length leaves _split as it is.
    if (_duration > FLT_EPSILON)
    {
        const float first = _actions[0]->getDuration();
        _split = first > FLT_EPSILON ? first / _duration : 0.0f;
    }
    ActionInterval::startWithTarget(target);
    // -1 marks that neither part has run yet; update relies on this to run a skipped first action
    // to its end.
    _last = -1;
}

void Sequence::stop()
{
    // Only the part that last ran can be mid-flight, so only that one is stopped.
    if (_last != -1 && _actions[_last])
        _actions[_last]->stop();
    ActionInterval::stop();
}

bool Sequence::isDone() const
{
    // A trailing instant action has to have run, not only the time to be up.
    if (dynamic_cast<ActionInstant*>(_actions[1]))
        return _done && _actions[1]->isDone();
    return _done;
}

void Sequence::update(float t)
{
    if (!_actions[0] || !_actions[1])
        return;

    int found;
    float newTime;
    // With _split 0.25, t 0.1 gives the first part 0.4, and t 0.625 gives the second part (0.625 -
    // 0.25) / 0.75 = 0.5.
    if (t < _split)
    {
        found = 0;
        newTime = _split != 0.0f ? t / _split : 1.0f;
    }
    else
    {
        found = 1;
        // A split of 1 gives the second part no time of its own, so it is set straight to its end
        // instead of dividing by zero.
        newTime = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
    }

    if (found == 1)
    {
        if (_last == -1)
        {
            // The first action was skipped entirely: it still runs to its end.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
        else if (_last == 0)
        {
            // On crossing into the second part, the first is set to its end and stopped so that no
            // partial value is left behind.
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    }
    else if (found == 0 && _last == 1)
    {
        // Running backwards: the second action goes back to its start.
        _actions[1]->update(0.0f);
        _actions[1]->stop();
    }

    // A part that is done is not updated again while time stays within it, so an instant second
    // action fires only once.
    if (found == _last && _actions[found]->isDone())
        return;
    // A part is started on entry, including a re-entry after a backwards jump.
    if (found != _last)
        _actions[found]->startWithTarget(_target);
    _actions[found]->update(newTime);
    _last = found;
}

Spawn* Spawn::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Spawn* spawn = createWithVariableList(action1, args);
    va_end(args);
    return spawn;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return nestVariableList<Spawn>(action1, args, &Spawn::createWithTwoActions);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return createWith(new (std::nothrow) Spawn(),
                      [&arrayOfActions](Spawn* spawn) { return spawn->init(arrayOfActions); });
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    return createWith(new (std::nothrow) Spawn(),
                      [=](Spawn* spawn) { return spawn->initWithTwoActions(action1, action2); });
}

bool Spawn::init(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return initFromVector(
        arrayOfActions, [](FiniteTimeAction* a, FiniteTimeAction* b) { return createWithTwoActions(a, b); },
        [this](FiniteTimeAction* a, FiniteTimeAction* b) { return initWithTwoActions(a, b); });
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    TS_RETURN_IF(!action1 || !action2, false, "Spawn::initWithTwoActions error: action is nullptr!");
    if (action_detail::holdsItself(this, action1, "Spawn::initWithTwoActions") ||
        action_detail::holdsItself(this, action2, "Spawn::initWithTwoActions"))
        return false;

    const float d1 = action1->getDuration();
    const float d2 = action2->getDuration();
    // A spawn lasts as long as the longer of its two actions.
    initWithDuration(d1 > d2 ? d1 : d2);

    FiniteTimeAction* one = action1;
    FiniteTimeAction* two = action2;
    // For example, with d1 2 and d2 0.5, the second becomes Sequence(action2, DelayTime 1.5), so
    // both last 2 s and share one normalized time.
    if (d1 > d2)
        two = Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1));
    // Fails if a padding sequence could not be built.
    if (!one || !two)
        return false;

    replaceRetained(_one, one);
    replaceRetained(_two, two);
    return true;
}

Spawn::~Spawn()
{
    releaseRetained(_one);
    releaseRetained(_two);
}

Spawn* Spawn::clone() const
{
    if (!_one || !_two)
        return nullptr;
    return Spawn::createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const
{
    if (!_one || !_two)
        return nullptr;
    // Padded parts are reversed as sequences too, so in each the reversed action now runs after
    // the reverse of its padding.
    return Spawn::createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target)
{
    TS_RETURN_VOID_IF(!target, "Spawn::startWithTarget error: target is nullptr!");
    TS_RETURN_VOID_IF(!_one || !_two, "Spawn::startWithTarget error: _one or _two is nullptr!");
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop()
{
    if (_one)
        _one->stop();
    if (_two)
        _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float time)
{
    // Both parts have the same length after padding, so they take the same normalized time.
    if (_one)
        _one->update(time);
    if (_two)
        _two->update(time);
}

} // namespace tessera
