#pragma once

#include "core/math/MathUtil.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"

namespace tessera {

class Quaternion;

// 4x4 matrix stored column-major, ready for GL: m[0..3] is the first column and
// the translation sits in m[12..14]. Points are column vectors: p' = M * p, and
// a.multiply(b) makes a = a * b, so b applies first.
class Mat4
{
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}
    {}
    // Arguments in row-major reading order (mRC = row R, column C); stored transposed.
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
                   float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44}
    {}
    // Sixteen floats in storage (column-major) order.
    explicit Mat4(const float* mat);
    constexpr Mat4(const Mat4&) = default;
    Mat4& operator=(const Mat4&) = default;

    static void createLookAt(const Vec3& eyePosition, const Vec3& targetPosition, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyePositionX, float eyePositionY, float eyePositionZ, float targetCenterX,
                             float targetCenterY, float targetCenterZ, float upX, float upY, float upZ, Mat4* dst);
    // Field of view in degrees. Logs and leaves dst untouched when tan(fov / 2) is undefined.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane, Mat4* dst);
    static void createOrthographic(float width, float height, float zNearPlane, float zFarPlane, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                            float zFarPlane, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    // Rotation of a unit quaternion (not normalised here).
    static void createRotation(const Quaternion& quat, Mat4* dst);
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);

    void add(float scalar);
    void add(const Mat4& mat);
    static void add(const Mat4& m1, const Mat4& m2, Mat4* dst);

    // Splits an affine matrix into scale, rotation and translation; any output may
    // be null. Only Z carries a reflection. False when a scale is zero and the
    // rotation was asked for.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    float determinant() const;
    void getScale(Vec3* scale) const;
    bool getRotation(Quaternion* rotation) const;
    void getTranslation(Vec3* translation) const;

    // Inverts in place; false (matrix unchanged) when |det| <= 2e-37.
    bool inverse();
    // An inverted copy; an unchanged copy when the matrix is singular.
    Mat4 getInversed() const;

    bool isIdentity() const;

    void multiply(float scalar);
    void multiply(float scalar, Mat4* dst) const;
    static void multiply(const Mat4& mat, float scalar, Mat4* dst);
    // this = this * mat
    void multiply(const Mat4& mat);
    // dst = m1 * m2
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);

    void negate();
    Mat4 getNegated() const;

    // this = this * R, each rotation applied before the current transform.
    void rotate(const Quaternion& q);
    void rotate(const Vec3& axis, float angle);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void scale(float value);
    void scale(float xScale, float yScale, float zScale);
    void scale(const Vec3& s);

    void set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
             float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    void set(const float* mat);
    void set(const Mat4& mat) { *this = mat; }
    void setIdentity();
    void setZero();

    void subtract(const Mat4& mat);
    static void subtract(const Mat4& m1, const Mat4& m2, Mat4* dst);

    // Point: w = 1.
    void transformPoint(Vec3* point) const { transformVector(point->x, point->y, point->z, 1.0f, point); }
    void transformPoint(const Vec3& point, Vec3* dst) const { transformVector(point.x, point.y, point.z, 1.0f, dst); }
    // Direction: w = 0.
    void transformVector(Vec3* vector) const { transformVector(vector->x, vector->y, vector->z, 0.0f, vector); }
    void transformVector(const Vec3& vector, Vec3* dst) const
    {
        transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
    }
    // dst = the first three components of M * (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const
    {
        MathUtil::transformVec4(m, x, y, z, w, &dst->x);
    }
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;

    // this = this * T(t)
    void translate(float x, float y, float z);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }

    void transpose();
    Mat4 getTransposed() const;

    Mat4 operator+(const Mat4& mat) const;
    Mat4& operator+=(const Mat4& mat);
    Mat4 operator-(const Mat4& mat) const;
    Mat4& operator-=(const Mat4& mat);
    Mat4 operator-() const { return getNegated(); }
    Mat4 operator*(const Mat4& mat) const;
    Mat4& operator*=(const Mat4& mat);

    static const Mat4 ZERO;
    static const Mat4 IDENTITY;
};

inline Vec4 operator*(const Mat4& m, const Vec4& v)
{
    Vec4 x;
    m.transformVector(v, &x);
    return x;
}

} // namespace tessera
