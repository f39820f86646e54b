/*
 * Computes the point sequences of an ellipse, quadratic and cubic Bézier curves and a cardinal
 * spline by evaluating each at evenly spaced parameters. Each function writes segments + 1 points
 * into the caller's array and keeps no state; the draw node passes the result to its line and fan
 * builders.
 */
#include "scene/DrawCurves.h"

#include <cmath>

#include "effects/PointArray.h"

namespace tessera {
namespace drawcurves {

void circle(Vec2* out, const Vec2& center, float radius, float angle, size_t segments, float scaleX, float scaleY)
{
    // Step angle per segment: with 4 segments coef is about pi/2, so point i sits at angle + i *
    // pi/2 and point 4 comes back to the start.
    const float coef = kTwoPi / static_cast<float>(segments);
    for (size_t i = 0; i <= segments; ++i)
    {
        const float rads = static_cast<float>(i) * coef;
        out[i].x = radius * std::cos(rads + angle) * scaleX + center.x;
        out[i].y = radius * std::sin(rads + angle) * scaleY + center.y;
    }
}

void quadBezier(Vec2* out, const Vec2& origin, const Vec2& control, const Vec2& destination, size_t segments)
{
    float t = 0.0f;
    for (size_t i = 0; i < segments; ++i)
    {
        const float u = 1 - t;
        out[i].x = u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x;
        out[i].y = u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y;
        // t advances by summed float steps and can fall short of 1, so the final point is assigned
        // from the destination rather than evaluated. With 2 segments t takes 0 and 0.5, then
        // out[2] = destination.
        t += 1.0f / static_cast<float>(segments);
    }
    out[segments] = destination;
}

void cubicBezier(Vec2* out, const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                 size_t segments)
{
    float t = 0.0f;
    for (size_t i = 0; i < segments; ++i)
    {
        const float u = 1 - t;
        out[i].x = u * u * u * origin.x + 3.0f * u * u * t * control1.x + 3.0f * u * t * t * control2.x +
                   t * t * t * destination.x;
        out[i].y = u * u * u * origin.y + 3.0f * u * u * t * control1.y + 3.0f * u * t * t * control2.y +
                   t * t * t * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    out[segments] = destination;
}

void cardinalSpline(Vec2* out, const PointArray& config, float tension, size_t segments)
{
    const ssize_t count = config.count();
    // Each control point owns a 1/count slice of the curve parameter.
    const float deltaT = 1.0f / static_cast<float>(count);
    for (size_t i = 0; i <= segments; ++i)
    {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        ssize_t p = 0;
        float lt = 0.0f;
        if (i == segments)
        {
            // At dt = 1 the division would give p = count, one slice past the end, so the last
            // point uses the last control point at lt = 1.
            p = count - 1;
            lt = 1.0f;
        }
        else
        {
            // The slice that dt falls in, and the local parameter within it: with 4 control points
            // and 8 segments, i = 3 gives dt = 0.375, p = 1 and lt = 0.5.
            p = static_cast<ssize_t>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        out[i] =
            ccCardinalSplineAt(config.getControlPointAtIndex(p - 1), config.getControlPointAtIndex(p),
                               config.getControlPointAtIndex(p + 1), config.getControlPointAtIndex(p + 2), tension, lt);
    }
}

} // namespace drawcurves
} // namespace tessera
