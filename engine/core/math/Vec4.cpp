/*
 * Defines Vec4's shared constants and its out-of-line members: colour unpacking, squared distance
 * and normalization.
 */
#include "core/math/Vec4.h"

#include "core/math/MathBase.h"

namespace tessera {

const Vec4 Vec4::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
const Vec4 Vec4::ONE(1.0f, 1.0f, 1.0f, 1.0f);
const Vec4 Vec4::UNIT_X(1.0f, 0.0f, 0.0f, 0.0f);
const Vec4 Vec4::UNIT_Y(0.0f, 1.0f, 0.0f, 0.0f);
const Vec4 Vec4::UNIT_Z(0.0f, 0.0f, 1.0f, 0.0f);
const Vec4 Vec4::UNIT_W(0.0f, 0.0f, 0.0f, 1.0f);

Vec4 Vec4::fromColor(uint32_t color)
{
    float components[4];
    for (int i = 0; i < 4; ++i)
        components[i] = ((color >> (24 - 8 * i)) & 0xFF) / 255.0f;
    return Vec4(components);
}

float Vec4::distanceSquared(const Vec4& v) const
{
    const float dx = v.x - x, dy = v.y - y, dz = v.z - z, dw = v.w - w;
    return dx * dx + dy * dy + dz * dz + dw * dw;
}

void Vec4::normalize()
{
    float n = lengthSquared();
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    // A near-zero vector is left unchanged rather than divided by its tiny length.
    if (n < MATH_TOLERANCE)
        return;
    n = 1.0f / n;
    scale(n);
}

Vec4 Vec4::getNormalized() const
{
    Vec4 v(*this);
    v.normalize();
    return v;
}

} // namespace tessera
