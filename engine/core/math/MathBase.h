#pragma once

#include <climits>

namespace tessera {

// Below this a length or determinant counts as zero (normalise, inverse, decompose).
constexpr float MATH_TOLERANCE = 2e-37f;
// Looser limit for quaternions, rotation axes and the projection's field of view.
constexpr float MATH_EPSILON = 0.000001f;
// Machine epsilon of float; Vec2::equals and Size::equals compare absolutely with it.
constexpr float MATH_FLOAT_EPSILON = 1.1920929e-7f;

constexpr float MATH_PI = 3.14159265358979323846f;
constexpr float MATH_PIOVER2 = 1.57079632679489661923f;
constexpr float MATH_PIX2 = 6.28318530717958647693f;

constexpr float MATH_DEG_TO_RAD(float x) { return x * 0.0174532925f; }
constexpr float MATH_RAD_TO_DEG(float x) { return x * 57.29577951f; }

// Truncation toward zero, defined for every value: NaN gives 0, the rest is clamped to int.
inline int truncToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace tessera
