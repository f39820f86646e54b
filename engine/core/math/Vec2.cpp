/*
 * Implements the Vec2 operations that need math calls, plus tests on lines and segments. The
 * anchors are normalised positions with (0, 0) at bottom-left and (1, 1) at top-right.
 * lineParameters solves A + S(B - A) = C + T(D - C) with one shared denominator, and
 * isLineParallel and isLineOverlap recompute that denominator and the S numerator to sort the
 * unsolvable cases. isSegmentIntersect falls back to isSegmentOverlap when no parameters exist.
 */
#include "core/math/Vec2.h"

#include <algorithm>

#include "core/math/MathBase.h"
#include "core/math/MathUtil.h"

namespace tessera {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ONE(1.0f, 1.0f);
const Vec2 Vec2::UNIT_X(1.0f, 0.0f);
const Vec2 Vec2::UNIT_Y(0.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0.0f, 1.0f);
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT(1.0f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_LEFT(0.0f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_TOP(0.5f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM(0.5f, 0.0f);

// atan2 of |cross| and dot stays accurate near 0 and pi, where acos of a dot product loses
// precision; (1, 0) and (0, 2) give atan2(2, 0) = pi/2.
float Vec2::angle(const Vec2& v1, const Vec2& v2)
{
    const float dz = v1.x * v2.y - v1.y * v2.x;
    return std::atan2(std::fabs(dz), dot(v1, v2));
}

void Vec2::add(const Vec2& v1, const Vec2& v2, Vec2* dst)
{
    dst->x = v1.x + v2.x;
    dst->y = v1.y + v2.y;
}

// max is applied last, so if min exceeds max on an axis the result is max.
void Vec2::clamp(const Vec2& min, const Vec2& max)
{
    x = std::min(std::max(x, min.x), max.x);
    y = std::min(std::max(y, min.y), max.y);
}

void Vec2::clamp(const Vec2& v, const Vec2& min, const Vec2& max, Vec2* dst)
{
    *dst = v;
    dst->clamp(min, max);
}

// A length of exactly 1 returns early, and below MATH_TOLERANCE the vector is left unchanged, so
// zero stays zero.
void Vec2::normalize()
{
    float n = x * x + y * y;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    if (n < MATH_TOLERANCE)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const
{
    Vec2 v(*this);
    v.normalize();
    return v;
}

void Vec2::rotate(const Vec2& point, float angle) { *this = rotateByAngle(point, angle); }

void Vec2::subtract(const Vec2& v1, const Vec2& v2, Vec2* dst)
{
    dst->x = v1.x - v2.x;
    dst->y = v1.y - v2.y;
}

void Vec2::smooth(const Vec2& target, float elapsedTime, float responseTime)
{
    MathUtil::smooth(&x, target.x, elapsedTime, responseTime);
    MathUtil::smooth(&y, target.y, elapsedTime, responseTime);
}

bool Vec2::equals(const Vec2& target) const
{
    return std::fabs(x - target.x) < MATH_FLOAT_EPSILON && std::fabs(y - target.y) < MATH_FLOAT_EPSILON;
}

// Bounds are inclusive: a difference of exactly variance still counts as equal.
bool Vec2::fuzzyEquals(const Vec2& b, float variance) const
{
    return x - variance <= b.x && b.x <= x + variance && y - variance <= b.y && b.y <= y + variance;
}

// Positive when other lies counter-clockwise of this; results below MATH_FLOAT_EPSILON in size are
// snapped to 0.
float Vec2::getAngle(const Vec2& other) const
{
    const Vec2 a2 = getNormalized();
    const Vec2 b2 = other.getNormalized();
    const float a = std::atan2(a2.cross(b2), a2.dot(b2));
    if (std::fabs(a) < MATH_FLOAT_EPSILON)
        return 0.0f;
    return a;
}

Vec2 Vec2::getClampPoint(const Vec2& min, const Vec2& max) const
{
    return Vec2(std::min(std::max(x, min.x), max.x), std::min(std::max(y, min.y), max.y));
}

// (2, 0) about (1, 0) by pi/2 gives dx = 1, dy = 0 and the result (1, 1).
Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    const float dx = x - pivot.x, dy = y - pivot.y;
    const float c = std::cos(angle), s = std::sin(angle);
    return Vec2(pivot.x + (dx * c - dy * s), pivot.y + (dx * s + dy * c));
}

namespace {

// S, T and the shared denominator of two lines; false for a degenerate line or
// parallel lines.
bool lineParameters(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S, float* T)
{
    // A(0,0), B(2,0), C(1,-1), D(1,1) give denom 4, S = 2/4 = 0.5 and T = 2/4 = 0.5, both naming
    // the point (1, 0).
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
        return false;
    const float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f)
        return false;
    if (S)
        *S = ((A.y - C.y) * (D.x - C.x) - (A.x - C.x) * (D.y - C.y)) / denom;
    if (T)
        *T = ((A.y - C.y) * (B.x - A.x) - (A.x - C.x) * (B.y - A.y)) / denom;
    return true;
}

} // namespace

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S, float* T)
{
    return lineParameters(A, B, C, D, S, T);
}

// A zero denominator with a zero numerator means A lies on line CD, so the lines coincide and
// count as overlap rather than parallel; degenerate lines give false.
bool Vec2::isLineParallel(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
        return false;
    const float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (denom != 0.0f)
        return false;
    // Parallel unless the lines coincide.
    const float numer = (A.y - C.y) * (D.x - C.x) - (A.x - C.x) * (D.y - C.y);
    return numer != 0.0f;
}

bool Vec2::isLineOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
        return false;
    const float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    const float numer = (A.y - C.y) * (D.x - C.x) - (A.x - C.x) * (D.y - C.y);
    return denom == 0.0f && numer == 0.0f;
}

// Reuses the collinearity test, then orders each segment along the axis where AB spans most, so
// vertical segments do not compare as equal.
bool Vec2::isSegmentOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, Vec2* S, Vec2* E)
{
    if (!isLineOverlap(A, B, C, D))
        return false;
    // Collinear: compare the projections on the dominant axis of AB.
    const bool useX = std::fabs(B.x - A.x) >= std::fabs(B.y - A.y);
    auto key = [useX](const Vec2& p) { return useX ? p.x : p.y; };
    const Vec2& ab0 = key(A) <= key(B) ? A : B;
    const Vec2& ab1 = key(A) <= key(B) ? B : A;
    const Vec2& cd0 = key(C) <= key(D) ? C : D;
    const Vec2& cd1 = key(C) <= key(D) ? D : C;
    // start is the larger of the two lower ends and end the smaller upper end; AB on x 0..4 and CD
    // on x 3..6 give 3..4, and touching endpoints give start == end and still count.
    const Vec2& start = key(ab0) >= key(cd0) ? ab0 : cd0;
    const Vec2& end = key(ab1) <= key(cd1) ? ab1 : cd1;
    if (key(start) > key(end))
        return false;
    if (S)
        *S = start;
    if (E)
        *E = end;
    return true;
}

// Inclusive [0, 1] ranges make a touch at an endpoint count as an intersection.
bool Vec2::isSegmentIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    float s = 0.0f, t = 0.0f;
    if (lineParameters(A, B, C, D, &s, &t))
        return s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
    return isSegmentOverlap(A, B, C, D);
}

// Parallel, coincident or degenerate lines give Vec2::ZERO.
Vec2 Vec2::getIntersectPoint(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    float s = 0.0f;
    if (lineParameters(A, B, C, D, &s, nullptr))
        return Vec2(A.x + s * (B.x - A.x), A.y + s * (B.y - A.y));
    return Vec2::ZERO;
}

} // namespace tessera
