/*
 * Vec4 is a four-float value with public fields that mirrors Vec3 with an added w: in-place
 * methods change the vector, while the operators return new ones. Colour unpacking, squared
 * distance and normalize live in Vec4.cpp. There, normalize leaves a vector alone when its squared
 * length is exactly 1 or its length is under MATH_TOLERANCE.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace tessera {

class Vec4
{
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Reads array[0] to array[3], so the caller must supply at least four floats.
    explicit Vec4(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}
    constexpr Vec4(const Vec4&) = default;
    Vec4& operator=(const Vec4&) = default;

    // 0xRRGGBBAA to components in [0, 1].
    static Vec4 fromColor(uint32_t color);

    // Exact comparisons with no tolerance.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }
    bool isOne() const { return x == 1.0f && y == 1.0f && z == 1.0f && w == 1.0f; }

    void add(const Vec4& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
    }
    float distanceSquared(const Vec4& v) const;
    float distance(const Vec4& v) const { return std::sqrt(distanceSquared(v)); }
    float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    // Forwards to the member dot, so both forms give the same sum for every input.
    static float dot(const Vec4& v1, const Vec4& v2) { return v1.dot(v2); }
    float length() const { return std::sqrt(lengthSquared()); }
    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    void negate()
    {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
    void normalize();
    // Works on a copy, so the original keeps its length; the same tolerance rules as normalize
    // apply.
    Vec4 getNormalized() const;
    void scale(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
    }

    void set(float xx, float yy, float zz, float ww)
    {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void set(const float* array)
    {
        x = array[0];
        y = array[1];
        z = array[2];
        w = array[3];
    }
    void set(const Vec4& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        w = v.w;
    }
    void subtract(const Vec4& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
    }

    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    // There is no zero check: dividing by 0 gives infinities, or NaN where a component is zero.
    Vec4 operator/(float s) const { return Vec4(x / s, y / s, z / s, w / s); }
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }

    static const Vec4 ZERO;
    static const Vec4 ONE;
    static const Vec4 UNIT_X;
    static const Vec4 UNIT_Y;
    static const Vec4 UNIT_Z;
    static const Vec4 UNIT_W;
};

// Lets the scalar come first, as in 0.5f * v.
inline Vec4 operator*(float s, const Vec4& v) { return v * s; }

} // namespace tessera
