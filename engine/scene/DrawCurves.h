#pragma once

#include <cstddef>

#include "core/math/Vec2.h"

namespace tessera {

class PointArray;

// The point sequences of circles and curves, shared by the draw node and the
// immediate drawing functions so that both draw the same shapes. Each writes
// into an array the caller sized.
namespace drawcurves {

// Most points one shape may have; counts come from scripts, so this keeps
// every allocation and vertex count far from overflow.
constexpr size_t kMaxPoints = size_t(1) << 22;

// 2 pi as the float the circle steps are computed from.
constexpr float kTwoPi = 6.2831855f;

// segments + 1 points of the ellipse; the last repeats the first.
void circle(Vec2* out, const Vec2& center, float radius, float angle, size_t segments, float scaleX, float scaleY);
// segments + 1 points; the last is the destination exactly.
void quadBezier(Vec2* out, const Vec2& origin, const Vec2& control, const Vec2& destination, size_t segments);
void cubicBezier(Vec2* out, const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                 size_t segments);
// segments + 1 points through the control points; needs at least one point
// and one segment.
void cardinalSpline(Vec2* out, const PointArray& config, float tension, size_t segments);

} // namespace drawcurves
} // namespace tessera
