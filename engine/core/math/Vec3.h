/*
 * Vec3 is a plain three-float value with public fields, so it copies, compares and passes by value
 * freely. Most operations come in two forms: a method that changes the vector in place (add,
 * subtract, scale, negate, normalize) and an operator or const method that returns a new vector.
 * The compound operators forward to the in-place methods, and the static helpers write their
 * result through a dst pointer.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace tessera {

class Vec3
{
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    // Reads array[0] to array[2], so the caller must supply at least three floats.
    explicit Vec3(const float* array) : x(array[0]), y(array[1]), z(array[2]) {}
    // The vector from p1 to p2.
    Vec3(const Vec3& p1, const Vec3& p2) : x(p2.x - p1.x), y(p2.y - p1.y), z(p2.z - p1.z) {}
    constexpr Vec3(const Vec3&) = default;
    Vec3& operator=(const Vec3&) = default;

    // 0xRRGGBB to components in [0, 1].
    static Vec3 fromColor(uint32_t color);

    // Exact float comparison with no tolerance, so a vector of 1e-9 in each component is not zero.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
    bool isOne() const { return x == 1.0f && y == 1.0f && z == 1.0f; }

    static float angle(const Vec3& v1, const Vec3& v2);

    void add(const Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void add(float xx, float yy, float zz)
    {
        x += xx;
        y += yy;
        z += zz;
    }
    static void add(const Vec3& v1, const Vec3& v2, Vec3* dst);
    void clamp(const Vec3& min, const Vec3& max);

    // this = this x v
    void cross(const Vec3& v);
    static void cross(const Vec3& v1, const Vec3& v2, Vec3* dst);

    float distance(const Vec3& v) const { return std::sqrt(distanceSquared(v)); }
    // Skips the square root so callers can compare distances cheaply; distance takes the root of
    // this.
    float distanceSquared(const Vec3& v) const
    {
        const float dx = v.x - x, dy = v.y - y, dz = v.z - z;
        return dx * dx + dy * dy + dz * dz;
    }
    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& v1, const Vec3& v2) { return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float lengthSquared() const { return x * x + y * y + z * z; }

    void negate()
    {
        x = -x;
        y = -y;
        z = -z;
    }
    // Unit length; a vector of length below 2e-37 is left as it is.
    void normalize();
    Vec3 getNormalized() const;

    void scale(float s)
    {
        x *= s;
        y *= s;
        z *= s;
    }

    void set(float xx, float yy, float zz)
    {
        x = xx;
        y = yy;
        z = zz;
    }
    void set(const float* array)
    {
        x = array[0];
        y = array[1];
        z = array[2];
    }
    void set(const Vec3& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
    }
    // Same rule as the two-point constructor: the result is p2 - p1, so set(a, b) followed by
    // add(a) gives b.
    void set(const Vec3& p1, const Vec3& p2)
    {
        x = p2.x - p1.x;
        y = p2.y - p1.y;
        z = p2.z - p1.z;
    }
    void setZero() { x = y = z = 0.0f; }

    void subtract(const Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    // dst = v1 - v2
    static void subtract(const Vec3& v1, const Vec3& v2, Vec3* dst);

    void smooth(const Vec3& target, float elapsedTime, float responseTime);
    // Alpha is not clamped: 0 gives this, 1 gives target, and values outside [0, 1] extrapolate.
    // From (0,0,0) to (10,0,0), alpha 0.25 gives (2.5,0,0) and alpha 2 gives (20,0,0).
    Vec3 lerp(const Vec3& target, float alpha) const { return *this * (1.0f - alpha) + target * alpha; }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3& operator+=(const Vec3& v)
    {
        add(v);
        return *this;
    }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3& operator-=(const Vec3& v)
    {
        subtract(v);
        return *this;
    }
    // Returns a negated copy and leaves this unchanged, unlike negate.
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3& operator*=(float s)
    {
        scale(s);
        return *this;
    }
    // Each component is divided as is, so an s of 0 gives infinities, or NaN for zero components,
    // under IEEE float rules.
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

// Lets the scalar come first, as in 2.0f * v, with the same result as v * 2.0f.
inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

} // namespace tessera
