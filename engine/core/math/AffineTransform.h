#pragma once

#include "core/math/Geometry.h"

namespace tessera {

class Mat4;

// 2D affine map: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform
{
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;
};

AffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
inline AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return __CCAffineTransformMake(a, b, c, d, tx, ty);
}
AffineTransform AffineTransformMakeIdentity();

// Products and sums in double precision, rounded to float at the end.
Vec2 __CCPointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
inline Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    return __CCPointApplyAffineTransform(point, t);
}
Size __CCSizeApplyAffineTransform(const Size& size, const AffineTransform& t);
inline Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t)
{
    return __CCSizeApplyAffineTransform(size, t);
}
// x and y of the matrix applied to (x, y, 0, 1).
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);

// Axis-aligned bounding box of the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& anAffineTransform);
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
AffineTransform AffineTransformRotate(const AffineTransform& aTransform, float anAngle);
AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy);
// t1 applied first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// No determinant test: a singular transform gives infinities or NaNs.
AffineTransform AffineTransformInvert(const AffineTransform& t);
// A copy of m1 multiplied by m2.
Mat4 TransformConcat(const Mat4& t1, const Mat4& t2);

// 2D affine <-> 4x4 column-major GL matrix.
void CGAffineToGL(const AffineTransform& t, float* m);
void GLToCGAffine(const float* m, AffineTransform* t);

} // namespace tessera
