/*
 * Implements Quaternion's rotation math: axis-angle construction, inversion, the Hamilton product,
 * normalisation, conversion back to axis-angle, lerp and slerp, and rotating a Vec3. identity()
 * and zero() hand out references to namespace-scope constants. The get* variants copy this and run
 * the in-place method on the copy, and the static forms write through dst. Building from a matrix
 * goes through Mat4::getRotation.
 */
#include "core/math/Quaternion.h"

#include <cmath>

#include "core/math/Mat4.h"
#include "core/math/MathBase.h"
#include "core/math/Vec3.h"

namespace tessera {

const Quaternion Quaternion::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

namespace {
const Quaternion kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
}

Quaternion::Quaternion(const float* array) { set(array); }

Quaternion::Quaternion(const Mat4& m) { set(m); }

Quaternion::Quaternion(const Vec3& axis, float angle) { set(axis, angle); }

const Quaternion& Quaternion::identity() { return kIdentity; }

const Quaternion& Quaternion::zero() { return ZERO; }

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) { m.getRotation(dst); }

// A quaternion stores half the angle: angle pi about (0, 0, 1) gives (0, 0, 1, 0); a zero axis
// stays zero through normalize, leaving only w = cos(halfAngle).
void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst)
{
    const float halfAngle = angle * 0.5f;
    const float sinHalf = std::sin(halfAngle);
    Vec3 normal(axis);
    normal.normalize();
    dst->x = normal.x * sinHalf;
    dst->y = normal.y * sinHalf;
    dst->z = normal.z * sinHalf;
    dst->w = std::cos(halfAngle);
}

// The inverse is the conjugate divided by the squared length, so (0, 0, 0, 2) becomes (0, 0, 0,
// 0.5); a unit quaternion skips the division, and a squared length below MATH_TOLERANCE returns
// false with the value untouched.
bool Quaternion::inverse()
{
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f)
    {
        conjugate();
        return true;
    }
    if (n < MATH_TOLERANCE)
        return false;
    n = 1.0f / n;
    x = -x * n;
    y = -y * n;
    z = -z * n;
    w = w * n;
    return true;
}

Quaternion Quaternion::getInversed() const
{
    Quaternion q(*this);
    q.inverse();
    return q;
}

void Quaternion::multiply(const Quaternion& q) { multiply(*this, q, this); }

// All four results go into locals before dst is written, which is what lets multiply(q) pass this
// as both a and dst.
void Quaternion::multiply(const Quaternion& a, const Quaternion& b, Quaternion* dst)
{
    const float xx = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    const float yy = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    const float zz = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    const float ww = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    dst->set(xx, yy, zz, ww);
}

// Unlike the Vec2 and Vec3 versions, the length itself is compared with MATH_EPSILON.
void Quaternion::normalize()
{
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    if (n < MATH_EPSILON)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

Quaternion Quaternion::getNormalized() const
{
    Quaternion q(*this);
    q.normalize();
    return q;
}

void Quaternion::set(const float* array)
{
    x = array[0];
    y = array[1];
    z = array[2];
    w = array[3];
}

void Quaternion::set(const Mat4& m) { createFromRotationMatrix(m, this); }

void Quaternion::set(const Vec3& axis, float angle) { createFromAxisAngle(axis, angle, this); }

// The angle 2 * acos(w) lies in [0, 2pi]; for the identity the vector part is zero, so the axis
// stays zero and the angle is 0.
float Quaternion::toAxisAngle(Vec3* axis) const
{
    const Quaternion q = getNormalized();
    axis->set(q.x, q.y, q.z);
    axis->normalize();
    return 2.0f * std::acos(q.w);
}

void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    const float t1 = 1.0f - t;
    dst->set(t1 * q1.x + t * q2.x, t1 * q1.y + t * q2.y, t1 * q1.z + t * q2.z, t1 * q1.w + t * q2.w);
}

// Exact t of 0 or 1 returns that input as given, skipping the final normalize.
void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    if (t == 0.0f)
    {
        *dst = q1;
        return;
    }
    if (t == 1.0f)
    {
        *dst = q2;
        return;
    }

    // q and -q are the same rotation: flip the end so the path takes the short arc.
    float cosTheta = q1.dot(q2);
    Quaternion end = q2;
    if (cosTheta < 0.0f)
    {
        end.set(-q2.x, -q2.y, -q2.z, -q2.w);
        cosTheta = -cosTheta;
    }

    float s1, s2;
    // Past this threshold the blend falls back to linear weights.
    if (cosTheta > 1.0f - MATH_EPSILON)
    {
        // Nearly the same rotation: sin(theta) is too small to divide by.
        s1 = 1.0f - t;
        s2 = t;
    }
    else
    {
        const float theta = std::acos(cosTheta);
        const float sinTheta = std::sin(theta);
        s1 = std::sin((1.0f - t) * theta) / sinTheta;
        s2 = std::sin(t * theta) / sinTheta;
    }
    dst->set(s1 * q1.x + s2 * end.x, s1 * q1.y + s2 * end.y, s1 * q1.z + s2 * end.z, s1 * q1.w + s2 * end.w);
    // Restores unit length after the linear fallback or float drift.
    dst->normalize();
}

// Computes v + 2w(u x v) + 2u x (u x v) with u the vector part; a 90 degree turn about z, (0, 0,
// 0.7071, 0.7071), maps (1, 0, 0) to (1, 0, 0) + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
Vec3 Quaternion::operator*(const Vec3& v) const
{
    const Vec3 u(x, y, z);
    Vec3 uv, uuv;
    Vec3::cross(u, v, &uv);
    Vec3::cross(u, uv, &uuv);
    return v + uv * (2.0f * w) + uuv * 2.0f;
}

} // namespace tessera
