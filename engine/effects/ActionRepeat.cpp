/*
 * Repeats an inner action either a set number of times or without end. Repeat maps its own
 * normalized time onto repetitions, finishing and restarting the inner action at each boundary it
 * crosses; RepeatForever works in seconds through step, restarting the inner action whenever it is
 * done. Both keep the inner action retained through replaceRetained, drop it in their destructors,
 * and refuse an inner action that would hold the composite itself.
 */
#include "effects/ActionRepeat.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "core/Log.h"
#include "effects/ActionRetain.h"
#include "effects/ActionInstant.h"

namespace tessera {

using action_detail::replaceRetained;

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    return createWith(new (std::nothrow) Repeat(),
                      [=](Repeat* repeat) { return repeat->initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    if (!action || action_detail::holdsItself(this, action, "Repeat::initWithAction"))
        return false;
    // Total length is the inner length times the count, e.g. 0.5 s repeated 4 times lasts 2 s.
    initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    _total = 0;
    // Remembered so that update skips the in-between call an instant action has no use for.
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    replaceRetained(_innerAction, action);
    return true;
}

Repeat::~Repeat()
{
    if (_innerAction)
        _innerAction->release();
}

void Repeat::setInnerAction(FiniteTimeAction* action)
{
    if (!action_detail::holdsItself(this, action, "Repeat::setInnerAction"))
        replaceRetained(_innerAction, action);
}

Repeat* Repeat::clone() const { return _innerAction ? Repeat::create(_innerAction->clone(), _times) : nullptr; }

Repeat* Repeat::reverse() const { return _innerAction ? Repeat::create(_innerAction->reverse(), _times) : nullptr; }

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    // First boundary as a fraction of the whole, which is 1/times, e.g. 0.25 for four repetitions.
    _nextDt = _innerAction ? _innerAction->getDuration() / _duration : 0.0f;
    ActionInterval::startWithTarget(target);
    if (_innerAction)
        _innerAction->startWithTarget(target);
}

void Repeat::stop()
{
    if (_innerAction)
        _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float dt)
{
    if (!_innerAction)
        return;

    // Before the first boundary, the inner action gets dt * times wrapped to [0, 1), e.g. dt 0.1
    // with 4 repetitions gives 0.4.
    if (dt >= _nextDt)
    {
        // Trace with 4 repetitions and dt 0.6: the loop closes repetition 1 (_nextDt becomes 0.5)
        // and repetition 2 (_nextDt 0.75), then stops with _total 2.
        while (dt >= _nextDt && _total < _times)
        {
            _innerAction->update(1.0f);
            _total++;
            _innerAction->stop();
            // Restarting here lets the next repetition begin from the target's state at the end of
            // the one just closed.
            _innerAction->startWithTarget(_target);
            _nextDt = _innerAction->getDuration() / _duration * static_cast<float>(_total + 1);
        }

        // The end value of the last repetition is always applied.
        if (std::fabs(dt - 1.0f) < FLT_EPSILON && _total < _times)
        {
            // Catches the case where the loop above leaves a repetition uncounted when dt is 1.
            _innerAction->update(1.0f);
            _total++;
        }

        // An instant action has no time between its boundaries.
        if (!_actionInstant)
        {
            // Continuing the trace, the inner action gets (0.6 - (0.75 - 0.25)) * 4 = 0.4, its
            // position in repetition 3.
            if (_total == _times)
                _innerAction->stop();
            else
                _innerAction->update((dt - (_nextDt - _innerAction->getDuration() / _duration)) *
                                     static_cast<float>(_times));
        }
    }
    else
        _innerAction->update(std::fmod(dt * static_cast<float>(_times), 1.0f));
}

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return createWith(new (std::nothrow) RepeatForever(),
                      [action](RepeatForever* repeat) { return repeat->initWithAction(action); });
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    TS_RETURN_IF(!action, false, "RepeatForever::initWithAction error:action is nullptr!");
    if (action_detail::holdsItself(this, action, "RepeatForever::initWithAction"))
        return false;
    replaceRetained(_innerAction, action);
    return true;
}

RepeatForever::~RepeatForever()
{
    if (_innerAction)
        _innerAction->release();
}

void RepeatForever::setInnerAction(ActionInterval* action)
{
    if (!action_detail::holdsItself(this, action, "RepeatForever::setInnerAction"))
        replaceRetained(_innerAction, action);
}

RepeatForever* RepeatForever::clone() const
{
    return _innerAction ? RepeatForever::create(_innerAction->clone()) : nullptr;
}

RepeatForever* RepeatForever::reverse() const
{
    return _innerAction ? RepeatForever::create(_innerAction->reverse()) : nullptr;
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_innerAction)
        _innerAction->startWithTarget(target);
}

// Works in seconds rather than in normalized time, since an endless action has no total duration
// to divide by.
void RepeatForever::step(float dt)
{
    if (!_innerAction)
        return;
    _innerAction->step(dt);
    const float duration = _innerAction->getDuration();
    // A zero-length inner action is never restarted, which also keeps the fmod below from dividing
    // by zero.
    if (_innerAction->isDone() && duration > 0.0f)
    {
        // Carry the overshoot into the next cycle so that long frames do not drift.
        float diff = _innerAction->getElapsed() - duration;
        // With a 1 s inner action, an elapsed time of 3.4 gives an overshoot of 2.4, cut to 0.4;
        // an elapsed time of 1.7 keeps 0.7.
        if (diff > duration)
            diff = std::fmod(diff, duration);
        _innerAction->startWithTarget(_target);
        // The restarted action takes a zero step first, then the carried time, so the overshoot is
        // spent in the new cycle.
        _innerAction->step(0.0f);
        _innerAction->step(diff);
    }
}

} // namespace tessera
