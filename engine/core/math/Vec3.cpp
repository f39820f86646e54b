/*
 * Implements the Vec3 constants, colour unpacking, the angle between vectors, clamping, the cross
 * product, normalisation and smoothing. The cross product hands the address of x to
 * MathUtil::crossVec3, which reads and writes the three components as a float array. Smoothing
 * runs MathUtil::smooth on each component with the same timing.
 */
#include "core/math/Vec3.h"

#include <algorithm>

#include "core/math/MathBase.h"
#include "core/math/MathUtil.h"

namespace tessera {

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
const Vec3 Vec3::ONE(1.0f, 1.0f, 1.0f);
const Vec3 Vec3::UNIT_X(1.0f, 0.0f, 0.0f);
const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Vec3 Vec3::UNIT_Z(0.0f, 0.0f, 1.0f);

// Reads 0xRRGGBB and ignores the top byte; 0xFF8000 gives (1, 128/255 = 0.502, 0).
Vec3 Vec3::fromColor(uint32_t color)
{
    return Vec3(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f);
}

// Uses the full cross-product length in atan2, as the Vec2 version does, giving a result in [0,
// pi].
float Vec3::angle(const Vec3& v1, const Vec3& v2)
{
    const float dx = v1.y * v2.z - v1.z * v2.y;
    const float dy = v1.z * v2.x - v1.x * v2.z;
    const float dz = v1.x * v2.y - v1.y * v2.x;
    return std::atan2(std::sqrt(dx * dx + dy * dy + dz * dz), dot(v1, v2));
}

void Vec3::add(const Vec3& v1, const Vec3& v2, Vec3* dst)
{
    dst->x = v1.x + v2.x;
    dst->y = v1.y + v2.y;
    dst->z = v1.z + v2.z;
}

void Vec3::clamp(const Vec3& min, const Vec3& max)
{
    x = std::min(std::max(x, min.x), max.x);
    y = std::min(std::max(y, min.y), max.y);
    z = std::min(std::max(z, min.z), max.z);
}

// crossVec3 stores its results in locals before writing, so this can be both input and dst.
void Vec3::cross(const Vec3& v) { cross(*this, v, this); }

void Vec3::cross(const Vec3& v1, const Vec3& v2, Vec3* dst) { MathUtil::crossVec3(&v1.x, &v2.x, &dst->x); }

// Below MATH_TOLERANCE the vector is left unchanged, so a zero vector stays zero.
void Vec3::normalize()
{
    float n = x * x + y * y + z * z;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    if (n < MATH_TOLERANCE)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

Vec3 Vec3::getNormalized() const
{
    Vec3 v(*this);
    v.normalize();
    return v;
}

void Vec3::subtract(const Vec3& v1, const Vec3& v2, Vec3* dst)
{
    dst->x = v1.x - v2.x;
    dst->y = v1.y - v2.y;
    dst->z = v1.z - v2.z;
}

void Vec3::smooth(const Vec3& target, float elapsedTime, float responseTime)
{
    MathUtil::smooth(&x, target.x, elapsedTime, responseTime);
    MathUtil::smooth(&y, target.y, elapsedTime, responseTime);
    MathUtil::smooth(&z, target.z, elapsedTime, responseTime);
}

} // namespace tessera
