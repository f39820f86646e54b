/*
 * Builds, combines and applies 2D affine transforms kept as the six coefficients a, b, c, d, tx,
 * ty, and converts them to and from 4x4 GL matrices. Points and sizes are mapped in double
 * precision. A rectangle is mapped corner by corner, through an AffineTransform or a Mat4, and
 * then re-bounded with an axis-aligned box. The combinators take const inputs and return new
 * values.
 */
#include "core/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

#include "core/math/Mat4.h"

namespace tessera {

const AffineTransform AffineTransform::IDENTITY = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

AffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return AffineTransform{a, b, c, d, tx, ty};
}

AffineTransform AffineTransformMakeIdentity() { return AffineTransform::IDENTITY; }

Vec2 __CCPointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    const double x = point.x, y = point.y;
    return Vec2(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + t.tx),
                static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + t.ty));
}

Size __CCSizeApplyAffineTransform(const Size& size, const AffineTransform& t)
{
    // A size is a direction, so tx and ty are not added.
    const double w = size.width, h = size.height;
    return Size(static_cast<float>(static_cast<double>(t.a) * w + static_cast<double>(t.c) * h),
                static_cast<float>(static_cast<double>(t.b) * w + static_cast<double>(t.d) * h));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform)
{
    // z = 0 and w = 1; only x and y of the result are kept, with no division by w.
    Vec3 v(point.x, point.y, 0.0f);
    transform.transformPoint(&v);
    return Vec2(v.x, v.y);
}

namespace {

// Min and max are taken over all four corners, since a rotation or shear can make any corner the
// extreme one; the box has non-negative width and height.
Rect boundingBox(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3)
{
    const float minX = std::min(std::min(p0.x, p1.x), std::min(p2.x, p3.x));
    const float maxX = std::max(std::max(p0.x, p1.x), std::max(p2.x, p3.x));
    const float minY = std::min(std::min(p0.y, p1.y), std::min(p2.y, p3.y));
    const float maxY = std::max(std::max(p0.y, p1.y), std::max(p2.y, p3.y));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();
    return boundingBox(
        __CCPointApplyAffineTransform(Vec2(left, top), t), __CCPointApplyAffineTransform(Vec2(right, top), t),
        __CCPointApplyAffineTransform(Vec2(left, bottom), t), __CCPointApplyAffineTransform(Vec2(right, bottom), t));
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform)
{
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();
    Vec3 corners[4] = {{left, top, 0.0f}, {right, top, 0.0f}, {left, bottom, 0.0f}, {right, bottom, 0.0f}};
    for (Vec3& c : corners)
        transform.transformPoint(&c);
    return boundingBox(Vec2(corners[0].x, corners[0].y), Vec2(corners[1].x, corners[1].y),
                       Vec2(corners[2].x, corners[2].y), Vec2(corners[3].x, corners[3].y));
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    // The translation happens before t, so the offset goes through t's linear part. For example, t
    // = scale 2 followed by translate(3, 4) gives tx = 6, ty = 8.
    return __CCAffineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty);
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float anAngle)
{
    const float s = std::sin(anAngle);
    const float c = std::cos(anAngle);
    // The result is t applied after a rotation by anAngle radians: each new column is the rotated
    // combination of t's columns, and tx, ty stay as they are.
    return __CCAffineTransformMake(t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s, t.tx,
                                   t.ty);
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy)
{
    // The scale happens before t: column (a, b) is scaled by sx and column (c, d) by sy.
    return __CCAffineTransformMake(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // The result maps p to t2(t1(p)). For example, t1 = translate by (1, 0) and t2 = scale 2 give
    // tx = 1 * 2 = 2.
    return __CCAffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                                   t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                                   t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2)
{
    // Exact float comparison, with no tolerance.
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    // determinant holds the reciprocal. For example, a = 2, d = 4, b = c = 0, tx = 2 gives 1/8, so
    // a' = 0.5, d' = 0.25 and tx' = (0 - 4 * 2) / 8 = -1.
    const float determinant = 1.0f / (t.a * t.d - t.b * t.c);
    return __CCAffineTransformMake(determinant * t.d, -determinant * t.b, -determinant * t.c, determinant * t.a,
                                   determinant * (t.c * t.ty - t.d * t.tx), determinant * (t.b * t.tx - t.a * t.ty));
}

Mat4 TransformConcat(const Mat4& t1, const Mat4& t2)
{
    Mat4 result(t1);
    result.multiply(t2);
    return result;
}

void CGAffineToGL(const AffineTransform& t, float* m)
{
    // Column-major layout: a, b fill column 0, c, d fill column 1, and tx, ty the translation
    // column; m[10] = 1 passes z through unchanged.
    m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
    m[10] = m[15] = 1.0f;
    m[0] = t.a;
    m[4] = t.c;
    m[12] = t.tx;
    m[1] = t.b;
    m[5] = t.d;
    m[13] = t.ty;
}

void GLToCGAffine(const float* m, AffineTransform* t)
{
    // Only the 2D entries are read; z terms and the bottom row are dropped.
    t->a = m[0];
    t->c = m[4];
    t->tx = m[12];
    t->b = m[1];
    t->d = m[5];
    t->ty = m[13];
}

} // namespace tessera
