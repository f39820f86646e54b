#pragma once

#include <sys/types.h>
#include <vector>

#include "core/Clonable.h"
#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace tessera {

// The control points of a spline, shared by reference between the spline
// actions, the draw node and the immediate drawing functions.
class PointArray : public Ref, public Clonable
{
public:
    // Empty, with room for `capacity` points.
    static PointArray* create(ssize_t capacity);

    PointArray() = default;
    ~PointArray() override = default;

    bool initWithCapacity(ssize_t capacity);

    void addControlPoint(const Vec2& controlPoint);
    // The point at `index` clamped into the array: a negative index gives the
    // first point, one past the end the last. An empty array gives (0, 0).
    Vec2 getControlPointAtIndex(ssize_t index) const;
    ssize_t count() const { return static_cast<ssize_t>(_controlPoints.size()); }

    // New autoreleased arrays: the points reversed, and a copy.
    PointArray* reverse() const;
    PointArray* clone() const override;

    const std::vector<Vec2>& getControlPoints() const { return _controlPoints; }

private:
    std::vector<Vec2> _controlPoints;
};

// The point at `t` (0 .. 1) of the cardinal spline segment from p1 to p2,
// with p0 and p3 as the neighbours; tension 1 makes the segment straight.
Vec2 ccCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

} // namespace tessera
