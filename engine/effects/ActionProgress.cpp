/*
 * Animates the percentage shown by a loading bar or a progress timer across an interval.
 * ProgressTo reads its start value from the target when started and moves it to one end value;
 * ProgressFromTo moves between two values fixed at creation. Both write through setPercentOf,
 * which tests the target's kind again on each update, so a node of any other kind is left
 * untouched.
 */
#include "effects/ActionProgress.h"

#include <new>

#include "scene/ProgressTimer.h"
#include "ui/LoadingBar.h"

namespace tessera {

namespace {

// The percentage of a loading bar or a progress timer; 0 for anything else.
float percentOf(Node* target)
{
    // The loading bar is tried before the progress timer, in the same order as the setter below,
    // so a value is read and written through the same property.
    if (auto* bar = dynamic_cast<ui::LoadingBar*>(target))
        return bar->getPercent();
    if (auto* timer = dynamic_cast<ProgressTimer*>(target))
        return timer->getPercentage();
    return 0.0f;
}

void setPercentOf(Node* target, float percent)
{
    if (auto* bar = dynamic_cast<ui::LoadingBar*>(target))
        bar->setPercent(percent);
    else if (auto* timer = dynamic_cast<ProgressTimer*>(target))
        timer->setPercentage(percent);
}

} // namespace

// --- ProgressTo ------------------------------------------------------------------------

ProgressTo* ProgressTo::create(float duration, float percent)
{
    return createWithDuration<ProgressTo>(duration, percent);
}

bool ProgressTo::initWithDuration(float duration, float percent)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _to = percent;
    return true;
}

ProgressTo* ProgressTo::clone() const { return ProgressTo::create(_duration, _to); }

ProgressTo* ProgressTo::reverse() const { return nullptr; }

void ProgressTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The start value is read only after the base start has set the target, and fresh on each
    // start, so a reused action begins from wherever the target is then.
    _from = percentOf(target);
}

// Linear blend; for example, a bar at 40 moving to 100 is set to 40 + 60 * 0.5 = 70 at time 0.5.
void ProgressTo::update(float time) { setPercentOf(_target, _from + (_to - _from) * time); }

// --- ProgressFromTo ----------------------------------------------------------------------

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage)
{
    return createWithDuration<ProgressFromTo>(duration, fromPercentage, toPercentage);
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _from = fromPercentage;
    _to = toPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const { return ProgressFromTo::create(_duration, _from, _to); }

// Swapping the ends plays the same path backwards, e.g. 20→80 becomes 80→20 over the same
// duration.
ProgressFromTo* ProgressFromTo::reverse() const { return ProgressFromTo::create(_duration, _to, _from); }

// Nothing is read from the target, so each start replays from the fixed start value whatever the
// target currently shows.
void ProgressFromTo::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }

void ProgressFromTo::update(float time) { setPercentOf(_target, _from + (_to - _from) * time); }

} // namespace tessera
