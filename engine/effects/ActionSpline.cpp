/*
 * Implements the spline-following actions. Each update turns the time into a segment index and a
 * local fraction, takes four neighbouring control points and places the target at the
 * cardinal-spline point between them. The absolute form writes that point directly, while the
 * relative form overrides updatePosition to add the start position captured in startWithTarget.
 * Both remember the last position they wrote, so moves made by other code are summed into an
 * offset kept for the rest of the run. The Catmull-Rom forms only fix the tension at 0.5, and the
 * relative reverses rebuild their points with reverseRelative.
 */
#include "effects/ActionSpline.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/Log.h"
#include "effects/ActionRetain.h"
#include "effects/PointArray.h"
#include "scene/Node.h"

namespace tessera {

namespace {

// The relative path of `points` walked backwards from its end: the steps
// between the points, reversed and negated, summed up again from the start.
PointArray* reverseRelative(const PointArray& points)
{
    const std::vector<Vec2>& source = points.getControlPoints();
    // The copy keeps source[0] unchanged as the first entry; after the reversal it is the last
    // entry, which is negated and moved to the front below.
    std::vector<Vec2> steps(source);
    for (size_t i = 1; i < source.size(); ++i)
        steps[i] = source[i] - source[i - 1];
    std::reverse(steps.begin(), steps.end());

    // Example: (0,0),(10,0),(10,5) gives steps (0,0),(10,0),(0,5), reversed (0,5),(10,0),(0,0),
    // then (0,0),(0,-5),(-10,-5), which leads from the end (10,5) back through (10,0) to (0,0).
    if (!steps.empty())
    {
        const Vec2 last = steps.back();
        steps.pop_back();
        steps.insert(steps.begin(), -last);
        Vec2 sum = -last;
        for (size_t i = 1; i < steps.size(); ++i)
        {
            steps[i] = sum - steps[i];
            sum = steps[i];
        }
    }

    PointArray* reversed = PointArray::create(static_cast<ssize_t>(steps.size()));
    if (reversed)
        for (const Vec2& point : steps)
            reversed->addControlPoint(point);
    return reversed;
}

} // namespace

// ---- CardinalSplineTo

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension)
{
    return createWithDuration<CardinalSplineTo>(duration, points, tension);
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension)
{
    TS_RETURN_IF(!points, false, "CardinalSplineTo::initWithDuration error: points is nullptr!");
    if (!ActionInterval::initWithDuration(duration))
        return false;
    setPoints(points);
    _tension = tension;
    return true;
}

CardinalSplineTo::~CardinalSplineTo()
{
    if (_points)
        _points->release();
}

void CardinalSplineTo::setPoints(PointArray* points) { action_detail::replaceRetained(_points, points); }

CardinalSplineTo* CardinalSplineTo::clone() const
{
    return _points ? CardinalSplineTo::create(_duration, _points->clone(), _tension) : nullptr;
}

CardinalSplineTo* CardinalSplineTo::reverse() const
{
    return _points ? CardinalSplineTo::create(_duration, _points->reverse(), _tension) : nullptr;
}

void CardinalSplineTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // _deltaT is the share of time per segment: 5 points give 4 segments of 0.25 each.
    const ssize_t count = _points ? _points->count() : 0;
    // Fewer than two points give no segment to move along.
    _deltaT = count >= 2 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
    // Starting from the target's own position makes the first update's diff zero unless something
    // moved the target in between.
    _previousPosition = target ? target->getPosition() : Vec2::ZERO;
    _accumDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float time)
{
    // A zero _deltaT comes from a start with fewer than two points, and a non-finite time would
    // make every derived index meaningless, so both leave the target untouched.
    if (!_target || !_points || !(_deltaT > 0.0f) || !std::isfinite(time))
        return;
    // Read again because setPoints may have swapped the array after startWithTarget, while _deltaT
    // still comes from the start.
    const ssize_t count = _points->count();
    if (count < 2)
        return;

    ssize_t p = 0;
    float lt = 0.0f;
    const float segment = time / _deltaT;
    if (time == 1.0f)
    {
        p = count - 1;
        lt = 1.0f;
    }
    else if (segment >= static_cast<float>(count) || segment <= -static_cast<float>(count))
    {
        // Far outside the path every clamped point is the same end point:
        // stand on it rather than feed huge times to the cubic.
        p = segment > 0.0f ? count : -count;
    }
    else
    {
        // Example with 5 points and time 0.6: segment 2.4, so p is 2 and lt is (0.6 - 0.5) / 0.25
        // = 0.4; the cast truncates toward zero, so time -0.1 gives p 0 and lt -0.4.
        p = static_cast<ssize_t>(segment);
        lt = (time - _deltaT * static_cast<float>(p)) / _deltaT;
    }

    // Indices p - 1 and p + 2 can fall below 0 or past the last point at the ends and are passed
    // as they are to getControlPointAtIndex.
    const Vec2 pp0 = _points->getControlPointAtIndex(p - 1);
    const Vec2 pp1 = _points->getControlPointAtIndex(p + 0);
    const Vec2 pp2 = _points->getControlPointAtIndex(p + 1);
    const Vec2 pp3 = _points->getControlPointAtIndex(p + 2);
    Vec2 newPos = ccCardinalSplineAt(pp0, pp1, pp2, pp3, _tension, lt);

    // Moves made by others since the last update are added up and kept for
    // the rest of the path, not only for the update that sees them.
    const Vec2 diff = _target->getPosition() - _previousPosition;
    // Example: the last written position was (10,10) and the target now stands at (13,10), so
    // (3,0) joins _accumDiff; later updates keep adding it even when no one moves the target
    // again.
    _accumDiff = _accumDiff + diff;
    newPos = newPos + _accumDiff;

    updatePosition(newPos);
}

void CardinalSplineTo::updatePosition(const Vec2& newPos)
{
    if (!_target)
        return;
    _target->setPosition(newPos);
    // Remembering exactly what was written means the next diff counts only moves made by others.
    _previousPosition = newPos;
}

// ---- CardinalSplineBy

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension)
{
    return createWithDuration<CardinalSplineBy>(duration, points, tension);
}

CardinalSplineBy* CardinalSplineBy::clone() const
{
    return _points ? CardinalSplineBy::create(_duration, _points->clone(), _tension) : nullptr;
}

CardinalSplineBy* CardinalSplineBy::reverse() const
{
    // A plain reversal would still measure the offsets from the old start; reverseRelative
    // re-bases them at the end point.
    return _points ? CardinalSplineBy::create(_duration, reverseRelative(*_points), _tension) : nullptr;
}

void CardinalSplineBy::startWithTarget(Node* target)
{
    CardinalSplineTo::startWithTarget(target);
    // Taken after the base start, which already set _previousPosition to the same position.
    _startPosition = target ? target->getPosition() : Vec2::ZERO;
}

void CardinalSplineBy::updatePosition(const Vec2& newPos)
{
    if (!_target)
        return;
    // The absolute position is stored, which is what getPosition will return next, so the diff in
    // update stays zero when nobody else moved the target.
    const Vec2 p = newPos + _startPosition;
    _target->setPosition(p);
    _previousPosition = p;
}

// ---- CatmullRomTo, CatmullRomBy

CatmullRomTo* CatmullRomTo::create(float dt, PointArray* points)
{
    return createWithDuration<CatmullRomTo>(dt, points);
}

bool CatmullRomTo::initWithDuration(float dt, PointArray* points)
{
    // Catmull-Rom is the cardinal spline with tension fixed at 0.5.
    return CardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CatmullRomTo* CatmullRomTo::clone() const
{
    return _points ? CatmullRomTo::create(_duration, _points->clone()) : nullptr;
}

CatmullRomTo* CatmullRomTo::reverse() const
{
    return _points ? CatmullRomTo::create(_duration, _points->reverse()) : nullptr;
}

CatmullRomBy* CatmullRomBy::create(float dt, PointArray* points)
{
    return createWithDuration<CatmullRomBy>(dt, points);
}

bool CatmullRomBy::initWithDuration(float dt, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CatmullRomBy* CatmullRomBy::clone() const
{
    return _points ? CatmullRomBy::create(_duration, _points->clone()) : nullptr;
}

CatmullRomBy* CatmullRomBy::reverse() const
{
    return _points ? CatmullRomBy::create(_duration, reverseRelative(*_points)) : nullptr;
}

} // namespace tessera
