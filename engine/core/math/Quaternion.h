#pragma once

namespace tessera {

class Mat4;
class Vec3;

// Rotation as a quaternion: vector part (x, y, z), scalar part w.
class Quaternion
{
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quaternion(const float* array);
    // The rotation part of the matrix (see Mat4::getRotation).
    explicit Quaternion(const Mat4& m);
    Quaternion(const Vec3& axis, float angle);
    constexpr Quaternion(const Quaternion&) = default;
    Quaternion& operator=(const Quaternion&) = default;

    static const Quaternion& identity();
    static const Quaternion& zero();

    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
    // Rotation of angle radians about the axis (normalised first).
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    void conjugate()
    {
        x = -x;
        y = -y;
        z = -z;
    }
    Quaternion getConjugated() const { return Quaternion(-x, -y, -z, w); }
    // False (unchanged) when the length is zero.
    bool inverse();
    Quaternion getInversed() const;

    // this = this * q: q is applied first.
    void multiply(const Quaternion& q);
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);

    // Unit length; a quaternion of length below 0.000001 is left as it is.
    void normalize();
    Quaternion getNormalized() const;

    void set(float xx, float yy, float zz, float ww)
    {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void set(const float* array);
    void set(const Mat4& m);
    void set(const Vec3& axis, float angle);
    void set(const Quaternion& q) { *this = q; }
    void setIdentity()
    {
        x = y = z = 0.0f;
        w = 1.0f;
    }

    // Writes the unit rotation axis and returns the angle in radians.
    float toAxisAngle(Vec3* axis) const;

    float dot(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

    // Component-wise blend, not normalised.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // Constant-speed rotation from q1 (t = 0) to q2 (t = 1) along the shorter arc;
    // both are expected to be unit quaternions.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const
    {
        Quaternion result(*this);
        result.multiply(q);
        return result;
    }
    Quaternion& operator*=(const Quaternion& q)
    {
        multiply(q);
        return *this;
    }
    // The vector rotated by this (unit) quaternion.
    Vec3 operator*(const Vec3& v) const;
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    static const Quaternion ZERO;
};

} // namespace tessera
