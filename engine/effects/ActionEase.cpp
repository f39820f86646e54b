/*
 * Wraps an inner interval action so that its progress follows an easing curve: each update maps
 * the normalised time through a tweenfunc curve and hands the result to the inner action's update.
 * The wrapper takes the inner action's duration and holds it from initWithAction until
 * destruction. It also starts and stops the inner action together with itself. Three macros
 * generate create, update, clone and reverse for the plain curves, the rate curves and the elastic
 * curves. The Bezier class is written out because its clone and reverse must carry four control
 * values.
 */
#include "effects/ActionEase.h"

#include <new>

#include "core/Log.h"
#include "effects/ActionRetain.h"
#include "effects/TweenFunction.h"

namespace tessera {

using action_detail::replaceRetained;

bool ActionEase::initWithAction(ActionInterval* action)
{
    if (!action)
        return false;
    // Fails when action_detail::holdsItself returns true for this ease and the action; the literal
    // is this method's name.
    if (action_detail::holdsItself(this, action, "ActionEase::initWithAction"))
        return false;
    // Sharing the inner action's duration makes a normalised time mean the same point in both, so
    // the curve reshapes progress but not length.
    initWithDuration(action->getDuration());
    // Goes through replaceRetained rather than plain assignment; the destructor releases whatever
    // is left here.
    replaceRetained(_inner, action);
    return true;
}

ActionEase::~ActionEase()
{
    // A wrapper whose init failed before this point holds no inner action and releases nothing.
    if (_inner)
        _inner->release();
}

void ActionEase::startWithTarget(Node* target)
{
    // Without this guard the inner action would be started on a null node, or a null inner action
    // would be dereferenced.
    TS_RETURN_VOID_IF(!target || !_inner, "ActionEase::startWithTarget error: target or _inner is nullptr!");
    // The base runs first so _target is set before the inner action is started on the same node.
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(_target);
}

void ActionEase::stop()
{
    // The inner action is only driven through this wrapper, so it is stopped here along with it.
    if (_inner)
        _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float time)
{
    if (_inner)
        _inner->update(time);
}

EaseRateAction* EaseRateAction::create(ActionInterval* action, float rate)
{
    // The base rate wrapper adds no curve: its update is the inherited identity, so the rate is
    // only stored.
    return createWith(new (std::nothrow) EaseRateAction(),
                      [&](EaseRateAction* ease) { return ease->initWithAction(action, rate); });
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    // The rate is stored only after the wrapped action is accepted, so a failed init leaves it at
    // 0.
    if (!ActionEase::initWithAction(action))
        return false;
    _rate = rate;
    return true;
}

bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    if (!ActionEase::initWithAction(action))
        return false;
    // Stored as given with no range check; the elastic curves receive whatever period was passed.
    _period = period;
    return true;
}

// The curve classes: NAME applies CURVE and reverses into REVERSE.
#define TS_EASE_CURVE_DEFINE(NAME, CURVE, REVERSE)                                                                     \
    NAME* NAME::create(ActionInterval* action)                                                                         \
    {                                                                                                                  \
        return createWith(new (std::nothrow) NAME(), [action](NAME* ease) { return ease->initWithAction(action); });   \
    }                                                                                                                  \
    void NAME::update(float time)                                                                                      \
    {                                                                                                                  \
        if (_inner)                                                                                                    \
            _inner->update(tweenfunc::CURVE(time));                                                                    \
    }                                                                                                                  \
    NAME* NAME::clone() const { return _inner ? NAME::create(_inner->clone()) : nullptr; }                             \
    ActionEase* NAME::reverse() const                                                                                  \
    {                                                                                                                  \
        ActionInterval* innerReverse = _inner ? _inner->reverse() : nullptr;                                           \
        return innerReverse ? REVERSE::create(innerReverse) : nullptr;                                                 \
    }

// Each line expands to the four curve methods. Clone copies the inner action through its own
// clone. Reverse wraps the inner action's reverse in the paired class, so an EaseExponentialIn
// around a move reverses to an EaseExponentialOut around the reversed move. The InOut classes and
// the quadratic to cubic families reverse into themselves. Rate wrappers reverse with 1 / rate, so
// rate 2 becomes 0.5; elastic In and Out swap and keep the period.
TS_EASE_CURVE_DEFINE(EaseExponentialIn, expoEaseIn, EaseExponentialOut)
TS_EASE_CURVE_DEFINE(EaseExponentialOut, expoEaseOut, EaseExponentialIn)
TS_EASE_CURVE_DEFINE(EaseExponentialInOut, expoEaseInOut, EaseExponentialInOut)
TS_EASE_CURVE_DEFINE(EaseSineIn, sineEaseIn, EaseSineOut)
TS_EASE_CURVE_DEFINE(EaseSineOut, sineEaseOut, EaseSineIn)
TS_EASE_CURVE_DEFINE(EaseSineInOut, sineEaseInOut, EaseSineInOut)
TS_EASE_CURVE_DEFINE(EaseBounceIn, bounceEaseIn, EaseBounceOut)
TS_EASE_CURVE_DEFINE(EaseBounceOut, bounceEaseOut, EaseBounceIn)
TS_EASE_CURVE_DEFINE(EaseBounceInOut, bounceEaseInOut, EaseBounceInOut)
TS_EASE_CURVE_DEFINE(EaseBackIn, backEaseIn, EaseBackOut)
TS_EASE_CURVE_DEFINE(EaseBackOut, backEaseOut, EaseBackIn)
TS_EASE_CURVE_DEFINE(EaseBackInOut, backEaseInOut, EaseBackInOut)
TS_EASE_CURVE_DEFINE(EaseQuadraticActionIn, quadraticIn, EaseQuadraticActionIn)
TS_EASE_CURVE_DEFINE(EaseQuadraticActionOut, quadraticOut, EaseQuadraticActionOut)
TS_EASE_CURVE_DEFINE(EaseQuadraticActionInOut, quadraticInOut, EaseQuadraticActionInOut)
TS_EASE_CURVE_DEFINE(EaseQuarticActionIn, quartEaseIn, EaseQuarticActionIn)
TS_EASE_CURVE_DEFINE(EaseQuarticActionOut, quartEaseOut, EaseQuarticActionOut)
TS_EASE_CURVE_DEFINE(EaseQuarticActionInOut, quartEaseInOut, EaseQuarticActionInOut)
TS_EASE_CURVE_DEFINE(EaseQuinticActionIn, quintEaseIn, EaseQuinticActionIn)
TS_EASE_CURVE_DEFINE(EaseQuinticActionOut, quintEaseOut, EaseQuinticActionOut)
TS_EASE_CURVE_DEFINE(EaseQuinticActionInOut, quintEaseInOut, EaseQuinticActionInOut)
TS_EASE_CURVE_DEFINE(EaseCircleActionIn, circEaseIn, EaseCircleActionIn)
TS_EASE_CURVE_DEFINE(EaseCircleActionOut, circEaseOut, EaseCircleActionOut)
TS_EASE_CURVE_DEFINE(EaseCircleActionInOut, circEaseInOut, EaseCircleActionInOut)
TS_EASE_CURVE_DEFINE(EaseCubicActionIn, cubicEaseIn, EaseCubicActionIn)
TS_EASE_CURVE_DEFINE(EaseCubicActionOut, cubicEaseOut, EaseCubicActionOut)
TS_EASE_CURVE_DEFINE(EaseCubicActionInOut, cubicEaseInOut, EaseCubicActionInOut)

#undef TS_EASE_CURVE_DEFINE

// The rate classes: NAME applies CURVE with the rate.
#define TS_EASE_RATE_DEFINE(NAME, CURVE)                                                                               \
    NAME* NAME::create(ActionInterval* action, float rate)                                                             \
    {                                                                                                                  \
        return createWith(new (std::nothrow) NAME(),                                                                   \
                          [action, rate](NAME* ease) { return ease->initWithAction(action, rate); });                  \
    }                                                                                                                  \
    void NAME::update(float time)                                                                                      \
    {                                                                                                                  \
        if (_inner)                                                                                                    \
            _inner->update(tweenfunc::CURVE(time, _rate));                                                             \
    }                                                                                                                  \
    NAME* NAME::clone() const { return _inner ? NAME::create(_inner->clone(), _rate) : nullptr; }                      \
    NAME* NAME::reverse() const                                                                                        \
    {                                                                                                                  \
        ActionInterval* innerReverse = _inner ? _inner->reverse() : nullptr;                                           \
        return innerReverse ? NAME::create(innerReverse, 1.0f / _rate) : nullptr;                                      \
    }

TS_EASE_RATE_DEFINE(EaseIn, easeIn)
TS_EASE_RATE_DEFINE(EaseOut, easeOut)
TS_EASE_RATE_DEFINE(EaseInOut, easeInOut)

#undef TS_EASE_RATE_DEFINE

// The elastic classes: NAME applies CURVE with the period and reverses into REVERSE.
#define TS_EASE_ELASTIC_DEFINE(NAME, CURVE, REVERSE)                                                                   \
    NAME* NAME::create(ActionInterval* action, float period)                                                           \
    {                                                                                                                  \
        return createWith(new (std::nothrow) NAME(),                                                                   \
                          [action, period](NAME* ease) { return ease->initWithAction(action, period); });              \
    }                                                                                                                  \
    void NAME::update(float time)                                                                                      \
    {                                                                                                                  \
        if (_inner)                                                                                                    \
            _inner->update(tweenfunc::CURVE(time, _period));                                                           \
    }                                                                                                                  \
    NAME* NAME::clone() const { return _inner ? NAME::create(_inner->clone(), _period) : nullptr; }                    \
    EaseElastic* NAME::reverse() const                                                                                 \
    {                                                                                                                  \
        ActionInterval* innerReverse = _inner ? _inner->reverse() : nullptr;                                           \
        return innerReverse ? REVERSE::create(innerReverse, _period) : nullptr;                                        \
    }

TS_EASE_ELASTIC_DEFINE(EaseElasticIn, elasticEaseIn, EaseElasticOut)
TS_EASE_ELASTIC_DEFINE(EaseElasticOut, elasticEaseOut, EaseElasticIn)
TS_EASE_ELASTIC_DEFINE(EaseElasticInOut, elasticEaseInOut, EaseElasticInOut)

#undef TS_EASE_ELASTIC_DEFINE

EaseBezierAction* EaseBezierAction::create(ActionInterval* action)
{
    return createWith(new (std::nothrow) EaseBezierAction(),
                      [action](EaseBezierAction* ease) { return ease->initWithAction(action); });
}

// Nothing is re-evaluated here; the next update reads the new values.
void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3)
{
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

// Unlike the macro classes, the curve here needs the four stored control values as well as the
// time.
void EaseBezierAction::update(float time)
{
    if (_inner)
        _inner->update(tweenfunc::bezieratFunction(_p0, _p1, _p2, _p3, time));
}

EaseBezierAction* EaseBezierAction::clone() const
{
    // create alone would leave the copy's control values at 0, so they are copied right after.
    EaseBezierAction* copy = _inner ? EaseBezierAction::create(_inner->clone()) : nullptr;
    if (copy)
        copy->setBezierParamer(_p0, _p1, _p2, _p3);
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const
{
    ActionInterval* innerReverse = _inner ? _inner->reverse() : nullptr;
    // Control values (0, 0.2, 0.9, 1) become (1, 0.9, 0.2, 0) in the reverse: the same control
    // polygon walked from its far end, matching the inner action that now runs backwards.
    EaseBezierAction* reversed = innerReverse ? EaseBezierAction::create(innerReverse) : nullptr;
    // A null here means the inner action had no reverse, so there is nothing to set.
    if (reversed)
        reversed->setBezierParamer(_p3, _p2, _p1, _p0);
    return reversed;
}

} // namespace tessera
