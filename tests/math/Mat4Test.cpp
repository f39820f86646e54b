/*
 * Pins the behaviour of Mat4 and the math helpers it uses. It covers column-major storage with a
 * 16-float constructor that reads rows, and multiplication checked against a double-precision
 * textbook product, including which operand applies first. It also covers the raw transform
 * kernel, inversion and its refusal of near-singular matrices, decomposition into scale, rotation
 * and translation, and the projection, view and rotation builders. compose builds T · R · S, so
 * points are scaled, then rotated, then translated, and many cases build their matrices through
 * it. Expected values are either computed here in double or traced by hand from small integers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MathTestSupport.h"
#include "core/math/MathBase.h"
#include "core/math/MathUtil.h"

using namespace tessera;
using tessera_test::at;
using tessera_test::matNear;
using tessera_test::sameRotation;

namespace {

Mat4 rowMajor(const float (&r)[16])
{
    // The 16-float constructor reads its arguments as rows, so this turns a row-major literal into
    // the stored column-major matrix.
    return Mat4(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15]);
}

// Textbook product in double precision, (row, column) indexing.
Mat4 referenceProduct(const Mat4& a, const Mat4& b)
{
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(at(a, r, k)) * at(b, k, c);
            // Writing to m[c * 4 + r] stores column-major, matching Mat4's own storage; sums run
            // in double and are rounded to float once.
            out.m[c * 4 + r] = static_cast<float>(sum);
        }
    return out;
}

Mat4 compose(const Vec3& t, const Quaternion& r, const Vec3& s)
{
    Mat4 m;
    // Translation comes first, and rotate and scale multiply on the right, giving T · R · S.
    Mat4::createTranslation(t, &m);
    m.rotate(r);
    m.scale(s);
    return m;
}

Quaternion axisAngle(Vec3 axis, float angle)
{
    Quaternion q;
    Quaternion::createFromAxisAngle(axis, angle, &q);
    return q;
}

std::string captureLog(const std::function<void()>& f)
{
    // createPerspective reports bad input by printing to stdout, which is the stream captured
    // here.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(Mat4Layout, SixteenFloatConstructorReadsRowsAndStoresColumns)
{
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // m[1] is row 1, column 0, which the constructor received as its fifth argument, 5; m[12] is
    // row 0, column 3, the fourth argument.
    EXPECT_EQ(m.m[0], 1);
    EXPECT_EQ(m.m[1], 5);
    EXPECT_EQ(m.m[4], 2);
    EXPECT_EQ(m.m[12], 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(at(m, r, c), static_cast<float>(r * 4 + c + 1)) << "row " << r << " column " << c;

    Mat4 viaSet;
    viaSet.set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(std::memcmp(viaSet.m, m.m, sizeof(m.m)), 0);
}

TEST(Mat4Layout, ArrayConstructorCopiesStorageOrder)
{
    float raw[16];
    for (int i = 0; i < 16; ++i)
        raw[i] = static_cast<float>(i * 3 - 7);
    // Unlike the 16-float form, the array form is taken in storage order, element for element,
    // with no transposition.
    const Mat4 m(raw);
    EXPECT_EQ(std::memcmp(m.m, raw, sizeof(raw)), 0);
}

TEST(Mat4Layout, DefaultAndSetIdentityGiveIdentity)
{
    const Mat4 d;
    EXPECT_EQ(std::memcmp(d.m, Mat4::IDENTITY.m, sizeof(d.m)), 0);
    EXPECT_TRUE(d.isIdentity());
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_FALSE(m.isIdentity());
    m.setIdentity();
    EXPECT_TRUE(m.isIdentity());
    // i % 5 == 0 picks 0, 5, 10 and 15, the diagonal of a 4 × 4 matrix stored as 16 floats.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Mat4::IDENTITY.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST(Mat4Layout, TranslationLivesInElementsTwelveToFourteen)
{
    Mat4 t;
    Mat4::createTranslation(3, -4, 5, &t);
    EXPECT_EQ(t.m[12], 3);
    EXPECT_EQ(t.m[13], -4);
    EXPECT_EQ(t.m[14], 5);
    EXPECT_EQ(t.m[15], 1);
    Vec3 p(1, 1, 1);
    // (1, 1, 1) plus (3, −4, 5) gives (4, −3, 6).
    t.transformPoint(&p);
    EXPECT_EQ(p, Vec3(4, -3, 6));
    Vec3 dir(1, 1, 1);
    t.transformVector(&dir);
    EXPECT_EQ(dir, Vec3(1, 1, 1)) << "a direction (w = 0) ignores the translation";
}

TEST(Mat4Multiply, MatchesTextbookProduct)
{
    struct Case
    {
        const char* name;
        float a[16];
        float b[16];
    };
    const std::vector<Case> cases = {
        {"counting",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
        {"signed",
         {2, -1, 0, 3, 0, 4, -2, 1, 1, 1, 1, 1, -3, 0, 5, 2},
         {1, 0, 2, 0, 0, -1, 0, 4, 3, 3, -3, 0, 0, 2, 1, 1}},
        {"affine",
         {2, 0, 0, 7, 0, 3, 0, -1, 0, 0, 4, 2, 0, 0, 0, 1},
         {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        const Mat4 a = rowMajor(c.a), b = rowMajor(c.b);
        const Mat4 expected = referenceProduct(a, b);

        Mat4 dst;
        Mat4::multiply(a, b, &dst);
        // A tolerance of 0 works because every case multiplies small integers, whose products and
        // sums are exact in both float and double.
        EXPECT_TRUE(matNear(dst, expected, 0)) << c.name << " static";

        Mat4 inPlace(a);
        inPlace.multiply(b);
        EXPECT_TRUE(matNear(inPlace, expected, 0)) << c.name << " in place";

        Mat4 intoSecond(b);
        // The destination is also the second operand, so a correct result shows the product is not
        // spoiled by writing into b while b is still being read.
        Mat4::multiply(a, intoSecond, &intoSecond);
        EXPECT_TRUE(matNear(intoSecond, expected, 0)) << c.name << " destination aliases the second operand";

        EXPECT_TRUE(matNear(a * b, expected, 0)) << c.name << " operator";
    }
}

TEST(Mat4Multiply, RightOperandAppliesFirst)
{
    Mat4 m;
    Mat4::createTranslation(10, 0, 0, &m);
    // m becomes translate · scale: (1, 1, 1) is first scaled to (2, 2, 2), then moved by 10 in x
    // to (12, 2, 2).
    m.scale(2);
    Vec3 p(1, 1, 1);
    m.transformPoint(&p);
    EXPECT_EQ(p, Vec3(12, 2, 2)) << "translate * scale scales first";

    Mat4 s;
    Mat4::createScale(2, 2, 2, &s);
    // s becomes scale · translate: (1, 1, 1) is moved to (11, 1, 1), then scaled to (22, 2, 2).
    s.translate(10, 0, 0);
    Vec3 q(1, 1, 1);
    s.transformPoint(&q);
    EXPECT_EQ(q, Vec3(22, 2, 2)) << "scale * translate translates first";
}

TEST(Mat4Multiply, ScalarFormScalesEveryElement)
{
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat4 d;
    Mat4::multiply(m, -0.5f, &d);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(d.m[i], m.m[i] * -0.5f);
}

TEST(Mat4Transform, FiveArgumentKernelWritesThreeFloats)
{
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    float out[4] = {-1, -1, -1, 12345};
    // The kernel dots each row, in the sense of the constructor's arguments, with (1, 2, 3, 4):
    // row 0 gives 1 + 4 + 9 + 16 = 30. It fills only out[0] to out[2].
    MathUtil::transformVec4(m.m, 1, 2, 3, 4, out);
    EXPECT_EQ(out[0], 1 * 1 + 2 * 2 + 3 * 3 + 4 * 4);
    EXPECT_EQ(out[1], 5 * 1 + 6 * 2 + 7 * 3 + 8 * 4);
    EXPECT_EQ(out[2], 9 * 1 + 10 * 2 + 11 * 3 + 12 * 4);
    EXPECT_EQ(out[3], 12345) << "the fourth float must not be written";

    Vec4 v(1, 2, 3, 4);
    m.transformVector(&v);
    // The fourth row gives 13 + 28 + 45 + 64 = 150.
    EXPECT_EQ(v, Vec4(30, 70, 110, 150));

    Vec3 dst;
    m.transformVector(1, 2, 3, 0, &dst);
    // With w = 0 the last column drops out: 1 + 4 + 9 = 14, 5 + 12 + 21 = 38 and 9 + 20 + 33 = 62.
    EXPECT_EQ(dst, Vec3(14, 38, 62));
}

TEST(Mat4Transform, TransposeAndCross)
{
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    m.transpose();
    EXPECT_EQ(std::memcmp(m.m, Mat4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16).m, sizeof(m.m)), 0);

    Vec3 a(1, 0, 0);
    a.cross(Vec3(0, 1, 0));
    EXPECT_EQ(a, Vec3(0, 0, 1));
    Vec3 c;
    Vec3::cross(Vec3(2, 3, 4), Vec3(5, 6, 7), &c);
    // (2, 3, 4) × (5, 6, 7) = (−3, 6, −3).
    EXPECT_EQ(c, Vec3(3 * 7 - 4 * 6, 4 * 5 - 2 * 7, 2 * 6 - 3 * 5));
}

TEST(Mat4Inverse, InvertibleMatricesRoundTrip)
{
    struct Case
    {
        const char* name;
        Mat4 m;
        float det;
    };
    Mat4 rotation;
    Mat4::createRotation(Vec3(1, 2, 3), 0.7f, &rotation);
    Mat4 perspective;
    Mat4::createPerspective(60, 1.5f, 1, 100, &perspective);
    // det is the expected determinant, with 0 meaning it is not checked. For compose cases it is
    // the product of the scales, 2 · 4 · 0.5 = 4 and 2 · 3 · 4 = 24, since rotation and
    // translation leave it unchanged.
    const std::vector<Case> cases = {
        {"identity", Mat4::IDENTITY, 1},
        {"translation", compose(Vec3(3, -2, 7), Quaternion(), Vec3(1, 1, 1)), 1},
        {"scale", compose(Vec3(), Quaternion(), Vec3(2, 4, 0.5f)), 4},
        {"rotation", rotation, 1},
        {"trs", compose(Vec3(5, 6, 7), axisAngle(Vec3(0, 1, 1), 1.1f), Vec3(2, 3, 4)), 24},
        {"general", Mat4(2, -1, 0, 3, 0, 4, -2, 1, 1, 1, 1, 1, -3, 0, 5, 2), 0},
        {"perspective", perspective, 0},
    };
    for (const Case& c : cases)
    {
        if (c.det != 0)
        {
            // The tolerance scales with the expected determinant.
            EXPECT_NEAR(c.m.determinant(), c.det, 1e-4f * std::fabs(c.det)) << c.name;
        }
        Mat4 inv(c.m);
        ASSERT_TRUE(inv.inverse()) << c.name;
        EXPECT_TRUE(matNear(c.m * inv, Mat4::IDENTITY, 2e-5f)) << c.name << " m * inverse";
        EXPECT_TRUE(matNear(inv * c.m, Mat4::IDENTITY, 2e-5f)) << c.name << " inverse * m";
        // getInversed must match the in-place inverse exactly, tolerance 0.
        EXPECT_TRUE(matNear(c.m.getInversed(), inv, 0)) << c.name << " getInversed";
    }
}

TEST(Mat4Inverse, SingularMatricesStayUnchanged)
{
    struct Case
    {
        const char* name;
        Mat4 m;
    };
    const std::vector<Case> cases = {
        {"zero", Mat4::ZERO},
        {"repeated column", Mat4(1, 2, 1, 4, 5, 6, 5, 8, 9, 10, 9, 12, 13, 14, 13, 16)},
        {"flattened", compose(Vec3(1, 2, 3), Quaternion(), Vec3(1, 0, 1))},
        // Mathematically invertible, but |det| = 1e-39 is within the zero tolerance.
        {"tiny scale", compose(Vec3(), Quaternion(), Vec3(1e-13f, 1e-13f, 1e-13f))},
    };
    for (const Case& c : cases)
    {
        // Each case is first shown to fall within MATH_TOLERANCE, which is where inverse must
        // refuse it.
        EXPECT_LE(std::fabs(c.m.determinant()), MATH_TOLERANCE) << c.name;
        Mat4 m(c.m);
        EXPECT_FALSE(m.inverse()) << c.name;
        EXPECT_EQ(std::memcmp(m.m, c.m.m, sizeof(m.m)), 0) << c.name << ": the matrix must be left as it was";
        const Mat4 copy = c.m.getInversed();
        EXPECT_EQ(std::memcmp(copy.m, c.m.m, sizeof(copy.m)), 0) << c.name << ": getInversed gives an exact copy";
    }
}

TEST(Mat4Decompose, RecoversScaleRotationAndTranslation)
{
    struct Case
    {
        const char* name;
        Vec3 t;
        Quaternion r;
        Vec3 s;
    };
    // The half-turns drive each of the four quaternion branches (trace near zero).
    const std::vector<Case> cases = {
        {"identity", Vec3(), Quaternion(), Vec3(1, 1, 1)},
        {"translation only", Vec3(4, 5, 6), Quaternion(), Vec3(1, 1, 1)},
        {"non-uniform scale", Vec3(-1, 0, 2), Quaternion(), Vec3(2, 3, 0.25f)},
        {"general", Vec3(10, -20, 30), axisAngle(Vec3(1, 2, 3), 1.3f), Vec3(1.5f, 2.5f, 0.5f)},
        {"half turn about x", Vec3(1, 2, 3), axisAngle(Vec3(1, 0, 0), MATH_PI), Vec3(2, 2, 2)},
        {"half turn about y", Vec3(), axisAngle(Vec3(0, 1, 0), MATH_PI), Vec3(1, 3, 1)},
        {"half turn about z", Vec3(), axisAngle(Vec3(0, 0, 1), MATH_PI), Vec3(1, 1, 5)},
        {"half turn about a diagonal", Vec3(), axisAngle(Vec3(1, 1, 0), MATH_PI), Vec3(1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        const Mat4 m = compose(c.t, c.r, c.s);
        Vec3 s, t;
        // Filled with 9s, so any component that decompose fails to write would show up.
        Quaternion r(9, 9, 9, 9);
        ASSERT_TRUE(m.decompose(&s, &r, &t)) << c.name;
        // Translation must come back exactly; scale and rotation get a 1e-5 tolerance.
        EXPECT_EQ(t, c.t) << c.name;
        EXPECT_NEAR(s.x, c.s.x, 1e-5f) << c.name;
        EXPECT_NEAR(s.y, c.s.y, 1e-5f) << c.name;
        EXPECT_NEAR(s.z, c.s.z, 1e-5f) << c.name;
        EXPECT_TRUE(sameRotation(r, c.r, 1e-5f)) << c.name;

        Quaternion viaGet;
        ASSERT_TRUE(m.getRotation(&viaGet)) << c.name;
        // The three ways of extracting a rotation must agree by Quaternion's ==.
        EXPECT_EQ(viaGet, r) << c.name;
        Quaternion fromMatrix;
        Quaternion::createFromRotationMatrix(m, &fromMatrix);
        EXPECT_EQ(fromMatrix, r) << c.name;
    }
}

TEST(Mat4Decompose, ReflectionAlwaysLandsOnZ)
{
    const Vec3 mirrors[] = {Vec3(-1, 1, 1), Vec3(1, -1, 1), Vec3(1, 1, -1), Vec3(-2, 3, 4)};
    for (const Vec3& mirror : mirrors)
    {
        // Whichever axis is mirrored, and for the uneven (−2, 3, 4) too, the negative sign must
        // end up on z alone, with x and y positive.
        const Mat4 m = compose(Vec3(1, 2, 3), axisAngle(Vec3(0, 0, 1), 0.3f), mirror);
        Vec3 s, t;
        Quaternion r;
        ASSERT_TRUE(m.decompose(&s, &r, &t));
        EXPECT_GT(s.x, 0) << "mirror " << mirror.x << "," << mirror.y << "," << mirror.z;
        EXPECT_GT(s.y, 0);
        EXPECT_LT(s.z, 0);
        // Because the sign moved, the parts differ from the inputs, but they must still rebuild
        // the same matrix.
        EXPECT_TRUE(matNear(compose(t, r, s), m, 1e-5f)) << "the parts must rebuild the matrix";
    }
}

TEST(Mat4Decompose, ZeroScaleFailsOnlyWhenRotationIsAsked)
{
    const Mat4 m = compose(Vec3(7, 8, 9), Quaternion(), Vec3(2, 0, 3));
    Vec3 s(-1, -1, -1), t;
    Quaternion r(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(m.decompose(&s, &r, &t));
    EXPECT_EQ(s, Vec3(2, 0, 3)) << "scale is written before the failure";
    EXPECT_EQ(t, Vec3(7, 8, 9)) << "translation is written before the failure";
    EXPECT_EQ(r, Quaternion(0.5f, 0.5f, 0.5f, 0.5f)) << "the rotation is not touched";

    Vec3 s2;
    // With the rotation pointer null the same matrix decomposes without failing, and with every
    // pointer null the call still returns true.
    EXPECT_TRUE(m.decompose(&s2, nullptr, nullptr));
    EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));
    Vec3 t2;
    m.getTranslation(&t2);
    EXPECT_EQ(t2, Vec3(7, 8, 9));
}

TEST(Mat4Create, PerspectiveFollowsTheFormula)
{
    struct Case
    {
        float fov, aspect, zNear, zFar;
    };
    const Case cases[] = {{60, 1.5f, 0.1f, 1000}, {90, 1, 1, 10}, {45, 16.0f / 9.0f, 10, 5000}, {170, 0.5f, 2, 3}};
    for (const Case& c : cases)
    {
        // Prefilled with non-zero values, so the zero elements of the result show that
        // createPerspective writes all sixteen.
        Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
        Mat4::createPerspective(c.fov, c.aspect, c.zNear, c.zFar, &m);
        // factor is cot(fov / 2) with fov converted from degrees, and fn is 1 / (far − near). For
        // fov 90, aspect 1, near 1 and far 10: factor = 1, m[10] = −11 / 9, m[14] = −20 / 9, and
        // m[11] = −1 copies −z into w.
        const double factor = 1.0 / std::tan(c.fov * 0.0174532925 * 0.5);
        const double fn = 1.0 / (static_cast<double>(c.zFar) - c.zNear);
        Mat4 expected = Mat4::ZERO;
        expected.m[0] = static_cast<float>(factor / c.aspect);
        expected.m[5] = static_cast<float>(factor);
        expected.m[10] = static_cast<float>(-(static_cast<double>(c.zFar) + c.zNear) * fn);
        expected.m[11] = -1;
        expected.m[14] = static_cast<float>(-2.0 * c.zFar * c.zNear * fn);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m.m[i], expected.m[i], 1e-5f * std::max(1.0f, std::fabs(expected.m[i])))
                << "fov " << c.fov << " element " << i;

        // The near plane maps to depth -1 and the far plane to +1.
        Vec4 nearPoint(0, 0, -c.zNear, 1), farPoint(0, 0, -c.zFar, 1);
        m.transformVector(&nearPoint);
        m.transformVector(&farPoint);
        // Tracing the fov-90 case: the near point at z = −1 gives z' = 11/9 − 20/9 = −1 and w' =
        // 1, so its depth is −1.
        EXPECT_NEAR(nearPoint.z / nearPoint.w, -1, 1e-4f);
        EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-4f);
    }
}

TEST(Mat4Create, PerspectiveRejectsUndefinedFieldOfView)
{
    struct Case
    {
        float fov;
        const char* message;
    };
    // The message reports the half angle in radians, so 180 degrees shows as 1.570796. Both
    // invalid inputs leave dst untouched, and a valid one prints nothing.
    const Case cases[] = {
        {0, "Invalid field of view value (0.000000) causes attempted calculation tan(0.000000), which is "
            "undefined.\n"},
        {180, "Invalid field of view value (180.000000) causes attempted calculation tan(1.570796), which is "
              "undefined.\n"},
    };
    for (const Case& c : cases)
    {
        Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
        const Mat4 before(m);
        const std::string out = captureLog([&] { Mat4::createPerspective(c.fov, 1.0f, 1.0f, 100.0f, &m); });
        EXPECT_EQ(out, c.message);
        EXPECT_EQ(std::memcmp(m.m, before.m, sizeof(m.m)), 0) << "fov " << c.fov << ": dst must be untouched";
    }
    const std::string quiet = captureLog([] {
        Mat4 m;
        Mat4::createPerspective(60, 1, 1, 100, &m);
    });
    EXPECT_EQ(quiet, "");
}

TEST(Mat4Create, OrthographicMapsTheBoxOntoClipSpace)
{
    struct Case
    {
        float l, r, b, t, n, f;
    };
    // The second case puts bottom above top, and the third swaps near and far, so the y and z
    // scales are each checked with both signs.
    const Case cases[] = {{0, 960, 0, 640, -1024, 1024}, {-2, 6, 10, -10, 0.5f, 100}, {-1, 1, -1, 1, 1, -1}};
    for (const Case& c : cases)
    {
        Mat4 m;
        Mat4::createOrthographicOffCenter(c.l, c.r, c.b, c.t, c.n, c.f, &m);
        EXPECT_FLOAT_EQ(m.m[0], 2 / (c.r - c.l));
        EXPECT_FLOAT_EQ(m.m[5], 2 / (c.t - c.b));
        EXPECT_FLOAT_EQ(m.m[10], 2 / (c.n - c.f));
        EXPECT_FLOAT_EQ(m.m[12], (c.l + c.r) / (c.l - c.r));
        EXPECT_FLOAT_EQ(m.m[13], (c.t + c.b) / (c.b - c.t));
        EXPECT_FLOAT_EQ(m.m[14], (c.n + c.f) / (c.n - c.f));
        EXPECT_EQ(m.m[15], 1);
        for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11})
            EXPECT_EQ(m.m[i], 0) << i;

        // Corners are given with z negated because near and far lie at z = −n and z = −f; the z
        // terms then reduce to (f − n) / (n − f) = −1 and its mirror +1.
        Vec3 lo(c.l, c.b, -c.n), hi(c.r, c.t, -c.f);
        m.transformPoint(&lo);
        m.transformPoint(&hi);
        EXPECT_NEAR(lo.x, -1, 1e-5f);
        EXPECT_NEAR(lo.y, -1, 1e-5f);
        EXPECT_NEAR(lo.z, -1, 1e-5f);
        EXPECT_NEAR(hi.x, 1, 1e-5f);
        EXPECT_NEAR(hi.y, 1, 1e-5f);
        EXPECT_NEAR(hi.z, 1, 1e-5f);
    }
}

TEST(Mat4Create, LookAtPutsTheTargetOnNegativeZ)
{
    struct Case
    {
        Vec3 eye, target, up;
    };
    const Case cases[] = {
        {Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0)},
        {Vec3(1, 2, 3), Vec3(4, 2, 3), Vec3(0, 5, 0)},
        {Vec3(-3, 7, 2), Vec3(1, -1, 0.5f), Vec3(0.2f, 1, 0)},
    };
    for (const Case& c : cases)
    {
        Mat4 view;
        Mat4::createLookAt(c.eye, c.target, c.up, &view);
        Vec3 eye(c.eye), target(c.target);
        // The eye must map to the origin and the target onto the negative z axis, at the eye's
        // distance from it.
        view.transformPoint(&eye);
        view.transformPoint(&target);
        EXPECT_NEAR(eye.length(), 0, 1e-5f);
        EXPECT_NEAR(target.x, 0, 1e-5f);
        EXPECT_NEAR(target.y, 0, 1e-5f);
        EXPECT_NEAR(target.z, -c.eye.distance(c.target), 1e-4f);
        // The up direction stays in the upper half of the view.
        Vec3 up(c.up);
        view.transformVector(&up);
        // up need not be at right angles to the view direction; only its sign along y is checked.
        EXPECT_GT(up.y, 0);
        EXPECT_NEAR(view.determinant(), 1, 1e-5f) << "a view is a rigid motion";

        Mat4 nine;
        Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y, c.up.z,
                           &nine);
        // The nine-float overload must match the vector overload exactly.
        EXPECT_TRUE(matNear(nine, view, 0));
    }
    Mat4 simple;
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(), Vec3(0, 1, 0), &simple);
    Mat4 expected;
    Mat4::createTranslation(0, 0, -10, &expected);
    // Looking from (0, 0, 10) at the origin with y up needs no rotation, so the view is just a
    // translation by −10 along z.
    EXPECT_TRUE(matNear(simple, expected, 0));
}

TEST(Mat4Create, RotationsAgreeAndTurnCounterClockwise)
{
    Mat4 z;
    Mat4::createRotationZ(MATH_PIOVER2, &z);
    Vec3 p(1, 0, 0);
    // A positive angle about z turns (1, 0, 0) into (0, 1, 0), counter-clockwise as seen from +z.
    z.transformPoint(&p);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);

    struct Case
    {
        Vec3 axis;
        float angle;
    };
    // The axes (0, 0, 7), (1, 2, 3) and (3, 0, −4) are not unit length; they must give the same
    // matrix as the quaternion route, with determinant 1, so axis length does not change the
    // rotation.
    const Case cases[] = {{Vec3(0, 0, 1), 0.5f}, {Vec3(0, 0, 7), 0.5f}, {Vec3(1, 2, 3), -2.0f}, {Vec3(3, 0, -4), 3.0f}};
    for (const Case& c : cases)
    {
        Mat4 fromAxis, fromQuat;
        Mat4::createRotation(c.axis, c.angle, &fromAxis);
        Mat4::createRotation(axisAngle(c.axis, c.angle), &fromQuat);
        EXPECT_TRUE(matNear(fromAxis, fromQuat, 1e-6f)) << "axis " << c.axis.x << "," << c.axis.y << "," << c.axis.z;
        EXPECT_NEAR(fromAxis.determinant(), 1, 1e-5f);
    }
    Mat4 rz;
    Mat4::createRotation(Vec3(0, 0, 1), 0.5f, &rz);
    Mat4 zOnly;
    Mat4::createRotationZ(0.5f, &zOnly);
    EXPECT_TRUE(matNear(rz, zOnly, 1e-7f));

    // An axis shorter than 0.000001 is used unscaled: what is left is cos on the diagonal.
    Mat4 tiny;
    Mat4::createRotation(Vec3(1e-7f, 0, 0), 1.0f, &tiny);
    EXPECT_NEAR(tiny.m[0], std::cos(1.0f), 1e-6f);
    EXPECT_NEAR(tiny.m[5], std::cos(1.0f), 1e-6f);
    EXPECT_NEAR(tiny.m[10], std::cos(1.0f), 1e-6f);
}

TEST(Mat4Create, QuaternionRotationIsNotNormalised)
{
    Mat4 m;
    Mat4::createRotation(Quaternion(0, 0, 0, 2), &m);
    // With x = y = z = 0 the formula leaves the identity whatever w is.
    EXPECT_TRUE(m.isIdentity());
    Mat4::createRotation(Quaternion(0, 0, 2, 0), &m);
    // The diagonal term is 1 − 2y² − 2z², so z = 2 gives 1 − 8 = −7, outside the −1 to 1 range a
    // unit quaternion gives.
    EXPECT_EQ(m.m[0], 1 - 0 - 2 * 4) << "1 - y*2y - z*2z with z = 2";
}
