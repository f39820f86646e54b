/*
 * Checks the quaternion type against closed forms and against its matrix counterpart: axis-angle
 * construction, the normalisation threshold, products, inversion, slerp and lerp. Rotations are
 * compared with sameRotation so a sign-flipped result still passes, and matrices from
 * Mat4::createRotation serve as the reference for composition order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MathTestSupport.h"
#include "core/math/MathBase.h"
#include "core/math/Vec3.h"

using namespace tessera;
using tessera_test::matNear;
using tessera_test::sameRotation;

namespace {

// Wraps the out-parameter factory so test cases can build quaternions inline.
Quaternion axisAngle(Vec3 axis, float angle)
{
    Quaternion q;
    Quaternion::createFromAxisAngle(axis, angle, &q);
    return q;
}

// Angle of the rotation between two unit quaternions.
float angleBetween(const Quaternion& a, const Quaternion& b)
{
    // Taking |dot| gives q and -q a zero angle, and fmin stops rounding above 1 from sending acos
    // to NaN. Doubling undoes the half angle stored in a quaternion. For example, z90 against
    // identity gives dot cos(pi/4) ≈ 0.707, acos pi/4, result pi/2.
    const float d = std::fabs(a.dot(b));
    return 2.0f * std::acos(std::fmin(1.0f, d));
}

} // namespace

TEST(Quaternion, DefaultIsIdentityAndAxisAngleHalvesTheAngle)
{
    const Quaternion q;
    EXPECT_EQ(q, Quaternion(0, 0, 0, 1));
    EXPECT_TRUE(q.isIdentity());

    // A quarter turn stores the half angle pi/4, so z and w are both about 0.7071.
    const Quaternion z = axisAngle(Vec3(0, 0, 5), MATH_PIOVER2);
    EXPECT_FLOAT_EQ(z.x, 0);
    EXPECT_FLOAT_EQ(z.y, 0);
    EXPECT_FLOAT_EQ(z.z, std::sin(MATH_PIOVER2 / 2)) << "the axis is normalised first";
    EXPECT_FLOAT_EQ(z.w, std::cos(MATH_PIOVER2 / 2));

    // set and the axis-angle constructor must agree with createFromAxisAngle under operator==.
    Quaternion viaSet;
    viaSet.set(Vec3(0, 0, 5), MATH_PIOVER2);
    EXPECT_EQ(viaSet, z);
    EXPECT_EQ(Quaternion(Vec3(0, 0, 5), MATH_PIOVER2), z);
}

TEST(Quaternion, NormalizeUsesItsOwnTolerance)
{
    struct Case
    {
        Quaternion in;
        Quaternion out;
    };
    // (0,0,0,2) has length 2 and scales to w = 1. (3,0,4,0) has length 5 and gives (0.6,0,0.8,0).
    // The zero and already-unit quaternions come back unchanged.
    const std::vector<Case> cases = {
        {Quaternion(0, 0, 0, 2), Quaternion(0, 0, 0, 1)},
        {Quaternion(3, 0, 4, 0), Quaternion(0.6f, 0, 0.8f, 0)},
        // Length 5e-7 is below 0.000001: left as it is.
        {Quaternion(3e-7f, 4e-7f, 0, 0), Quaternion(3e-7f, 4e-7f, 0, 0)},
        {Quaternion(0, 0, 0, 0), Quaternion(0, 0, 0, 0)},
        {Quaternion(0, 1, 0, 0), Quaternion(0, 1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Quaternion q(c.in);
        q.normalize();
        EXPECT_FLOAT_EQ(q.x, c.out.x);
        EXPECT_FLOAT_EQ(q.y, c.out.y);
        EXPECT_FLOAT_EQ(q.z, c.out.z);
        EXPECT_FLOAT_EQ(q.w, c.out.w);
    }
}

TEST(Quaternion, ProductComposesLikeMatrices)
{
    const Quaternion a = axisAngle(Vec3(1, 2, 3), 0.8f);
    const Quaternion b = axisAngle(Vec3(-2, 0, 1), 2.1f);
    Mat4 ma, mb, mab;
    Mat4::createRotation(a, &ma);
    Mat4::createRotation(b, &mb);
    Mat4::createRotation(a * b, &mab);
    // A tolerance of 2e-6 absorbs rounding through three rotation builds and one matrix product.
    EXPECT_TRUE(matNear(mab, ma * mb, 2e-6f)) << "a * b applies b first, as a matrix product does";

    const Vec3 v(0.3f, -1, 2);
    const Vec3 rotated = a * v;
    Vec3 viaMatrix(v);
    ma.transformPoint(&viaMatrix);
    EXPECT_NEAR(rotated.x, viaMatrix.x, 1e-5f);
    EXPECT_NEAR(rotated.y, viaMatrix.y, 1e-5f);
    EXPECT_NEAR(rotated.z, viaMatrix.z, 1e-5f);

    // Multiplying by the inverse must give the identity rotation, in either sign.
    const Quaternion undo = a * a.getInversed();
    EXPECT_TRUE(sameRotation(undo, Quaternion(), 1e-6f));
    Vec3 axis;
    // The axis only has to be parallel to (1,2,3), so the test checks y/x = 2 instead of the axis
    // length.
    const float angle = a.toAxisAngle(&axis);
    EXPECT_NEAR(angle, 0.8f, 1e-5f);
    EXPECT_NEAR(axis.y / axis.x, 2, 1e-4f);
}

TEST(Quaternion, SlerpInterpolatesAtConstantSpeedAlongTheShortArc)
{
    struct Case
    {
        const char* name;
        Quaternion from;
        Quaternion to;
        float t;
        Quaternion expected;
    };
    const Quaternion id;
    const Quaternion z90 = axisAngle(Vec3(0, 0, 1), MATH_PIOVER2);
    const Quaternion x120 = axisAngle(Vec3(1, 0, 0), 2.0944f);
    // Negating every component keeps the same rotation but puts the end on the opposite
    // hemisphere, where dot with identity is negative.
    const Quaternion negZ90(-z90.x, -z90.y, -z90.z, -z90.w);
    // Ends 1e-4 radians apart make the sine of the angle between them nearly zero.
    const Quaternion almost = axisAngle(Vec3(0, 1, 0), 1e-4f);
    const std::vector<Case> cases = {
        {"start", id, z90, 0, id},
        {"end", id, z90, 1, z90},
        {"half of a quarter turn", id, z90, 0.5f, axisAngle(Vec3(0, 0, 1), MATH_PI / 4)},
        {"quarter of a quarter turn", id, z90, 0.25f, axisAngle(Vec3(0, 0, 1), MATH_PI / 8)},
        {"a third of 120 degrees", id, x120, 1.0f / 3, axisAngle(Vec3(1, 0, 0), 2.0944f / 3)},
        // -z90 is the same rotation written the long way round; slerp must not spin 270 degrees.
        {"negated end", id, negZ90, 0.5f, axisAngle(Vec3(0, 0, 1), MATH_PI / 4)},
        {"nearly equal ends", id, almost, 0.5f, axisAngle(Vec3(0, 1, 0), 0.5e-4f)},
        {"same ends", z90, z90, 0.3f, z90},
    };
    for (const Case& c : cases)
    {
        Quaternion q;
        Quaternion::slerp(c.from, c.to, c.t, &q);
        EXPECT_TRUE(sameRotation(q, c.expected, 1e-6f)) << c.name;
        // dot with itself is the squared length.
        EXPECT_NEAR(q.dot(q), 1, 1e-5f) << c.name << ": the result is a unit quaternion";
    }

    // Equal steps of t cover equal angles.
    const Quaternion a = axisAngle(Vec3(1, 1, 0), 0.2f);
    const Quaternion b = axisAngle(Vec3(0, 1, 1), 2.5f);
    // Each of the ten steps of t = 0.1 must cover a tenth of this angle, within 1e-4 radians.
    const float total = angleBetween(a, b);
    Quaternion prev = a;
    for (int i = 1; i <= 10; ++i)
    {
        Quaternion q;
        Quaternion::slerp(a, b, i / 10.0f, &q);
        EXPECT_NEAR(angleBetween(prev, q), total / 10, 1e-4f) << "step " << i;
        prev = q;
    }
}

TEST(Quaternion, LerpBlendsComponents)
{
    Quaternion q;
    Quaternion::lerp(Quaternion(1, 0, 0, 0), Quaternion(0, 1, 0, 0), 0.25f, &q);
    // No renormalisation happens: 0.75·(1,0,0,0) + 0.25·(0,1,0,0) gives a quaternion of length
    // about 0.79.
    EXPECT_EQ(q, Quaternion(0.75f, 0.25f, 0, 0));
}
