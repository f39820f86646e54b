/*
 * Keeps a spline's control points in a vector and evaluates one cardinal spline segment from four
 * points. Arrays come from create, which reserves room first; reverse and clone build a new array
 * that way and then fill its vector directly.
 */
#include "effects/PointArray.h"

#include <algorithm>
#include <new>

namespace tessera {

namespace {

// A reservation asked for by a script is only a hint: keep it sane.
constexpr ssize_t kMaxReserve = 1 << 16;

} // namespace

PointArray* PointArray::create(ssize_t capacity)
{
    return createWith(new (std::nothrow) PointArray(),
                      [&](PointArray* array) { return array->initWithCapacity(capacity); });
}

bool PointArray::initWithCapacity(ssize_t capacity)
{
    // A negative capacity reserves nothing, and anything above kMaxReserve reserves only that
    // many; the vector still grows past it on demand.
    _controlPoints.reserve(static_cast<size_t>(std::clamp<ssize_t>(capacity, 0, kMaxReserve)));
    return true;
}

void PointArray::addControlPoint(const Vec2& controlPoint) { _controlPoints.push_back(controlPoint); }

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const
{
    if (_controlPoints.empty())
        return Vec2::ZERO;
    // The empty check makes count() - 1 at least 0, so the clamp range is valid; with 3 points,
    // index -2 reads point 0 and index 7 reads point 2.
    return _controlPoints[static_cast<size_t>(std::clamp<ssize_t>(index, 0, count() - 1))];
}

PointArray* PointArray::reverse() const
{
    PointArray* reversed = PointArray::create(count());
    if (reversed)
        reversed->_controlPoints.assign(_controlPoints.rbegin(), _controlPoints.rend());
    return reversed;
}

PointArray* PointArray::clone() const
{
    // 10 is only the first reservation; the copy then takes the whole vector, whatever its size.
    PointArray* copy = PointArray::create(10);
    if (copy)
        copy->_controlPoints = _controlPoints;
    return copy;
}

Vec2 ccCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    // At t = 0 the weights are (0, 1, 0, 0), giving p1, and at t = 1 they are (0, 0, 1, 0), giving
    // p2, for any tension; tension 1 makes s = 0 and drops p0 and p3 entirely.
    const float s = (1 - tension) / 2;

    const float b1 = s * ((-t3 + (2 * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);

    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return Vec2(x, y);
}

} // namespace tessera
