/*
 * Tests ActionCamera and OrbitCamera, which set a node's node-to-parent transform to a look-at
 * matrix built from eye, centre and up. Helpers make a 100 x 100 node whose own transform is the
 * identity, so any change seen through transformed() comes from the camera. The eye is expressed
 * in units of FLT_EPSILON from the centre, the scale of the cameras' default eye. Setters only
 * store values until there is a target; after startWithTarget they rewrite the transform.
 * OrbitCamera's update moves the eye over a sphere by radius, zenith and azimuth.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "ActionTestSupport.h"
#include "core/math/Mat4.h"
#include "effects/ActionCamera.h"
#include "effects/ActionReverseTime.h"

using namespace tessera;
using namespace action_test;

namespace {

// Passed to OrbitCamera::create in place of a start value, so that value is taken from the current
// eye.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 100 x 100 node anchored at its centre and placed so that its own
// transform is the identity: its node-to-parent transform is then the
// camera's additional transform.
Node* squareNode(const Vec2& anchor = Vec2(0.5f, 0.5f))
{
    Node* node = Node::create();
    node->setContentSize(Size(100, 100));
    node->setAnchorPoint(anchor);
    // Placing the node at its own anchor point cancels the anchor offset, which leaves the
    // transform as the identity.
    node->setPosition(node->getAnchorPointInPoints());
    return node;
}

Vec3 transformed(const Node* node, const Vec3& point)
{
    // With w = 1 the point picks up the transform's translation; the result's w is dropped.
    const Vec4 p = node->getNodeToParentTransform() * Vec4(point.x, point.y, point.z, 1.0f);
    return Vec3(p.x, p.y, p.z);
}

void expectNear(const Vec3& got, const Vec3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

// The eye in units of FLT_EPSILON from the centre.
Vec3 eyeInEpsilons(const ActionCamera* camera) { return (camera->getEye() - camera->getCenter()) / FLT_EPSILON; }

} // namespace

TEST(CameraActions, DefaultsAndSphericalRadius)
{
    auto* camera = new OrbitCamera();
    EXPECT_EQ(camera->getCenter(), Vec3(0, 0, 0));
    // The eye sits FLT_EPSILON along z from the centre, so eyeInEpsilons gives (0, 0, 1) for a
    // default camera.
    EXPECT_EQ(camera->getEye(), Vec3(0, 0, FLT_EPSILON));
    EXPECT_EQ(camera->getUp(), Vec3(0, 1, 0));

    struct Case
    {
        const char* label;
        Vec3 eye;
        float radius, zenith, azimuth;
    };
    const float pi = 3.1415927f;
    // The radius is in FLT_EPSILON units, the zenith is measured from +z, and the azimuth from +x
    // in the x-y plane. For an eye at (-1, 1, 0) epsilons, the radius is sqrt(2), the zenith pi /
    // 2, and the azimuth 3 pi / 4, in the second quadrant.
    const Case cases[] = {
        {"the default eye", Vec3(0, 0, FLT_EPSILON), 1, 0, 0},
        {"on the x axis", Vec3(FLT_EPSILON, 0, 0), 1, pi / 2, 0},
        {"on the y axis, twice as far", Vec3(0, 2 * FLT_EPSILON, 0), 2, pi / 2, pi / 2},
        {"behind on x: the azimuth is pi - asin", Vec3(-FLT_EPSILON, FLT_EPSILON, 0), std::sqrt(2.0f), pi / 2,
         3 * pi / 4},
        {"below", Vec3(0, 0, -3 * FLT_EPSILON), 3, pi, 0},
        {"the eye on the centre gives no not-a-number", Vec3(0, 0, 0), 1, pi / 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        camera->setEye(c.eye); // no target: stored only
        // -1 is a value no case expects, so an output left unwritten fails the check.
        float radius = -1, zenith = -1, azimuth = -1;
        camera->sphericalRadius(&radius, &zenith, &azimuth);
        EXPECT_NEAR(radius, c.radius, 1e-5f);
        EXPECT_NEAR(zenith, c.zenith, 1e-5f);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-5f);
    }
    camera->release();
}

TEST(CameraActions, SettersWithoutATargetOnlyStore)
{
    auto* camera = new ActionCamera();
    camera->setEye(1, 2, 3);
    camera->setCenter(Vec3(4, 5, 6));
    camera->setUp(Vec3(0, 0, 1));
    EXPECT_EQ(camera->getEye(), Vec3(1, 2, 3));
    EXPECT_EQ(camera->getCenter(), Vec3(4, 5, 6));
    EXPECT_EQ(camera->getUp(), Vec3(0, 0, 1));

    // Once started they write the look-at about the anchor point.
    Node* node = squareNode();
    ASSERT_TRUE(node->getNodeToParentTransform().isIdentity());
    camera->setEye(0, 0, FLT_EPSILON);
    camera->setCenter(Vec3::ZERO);
    camera->setUp(Vec3(0, 1, 0));
    EXPECT_TRUE(node->getNodeToParentTransform().isIdentity()) << "nothing written without a target";
    camera->startWithTarget(node);
    // The eye on +x turns the node's x offset from the anchor into depth: (100, 50) lies 50 right
    // of the centre and comes out 50 along z.
    camera->setEye(FLT_EPSILON, 0, 0); // looking from +x: the node is seen edge-on
    expectNear(transformed(node, Vec3(50, 50, 0)), Vec3(50, 50, 0));
    expectNear(transformed(node, Vec3(100, 50, 0)), Vec3(50, 50, 50));
    expectNear(transformed(node, Vec3(50, 100, 0)), Vec3(50, 100, 0));

    // Copies are default cameras; the reverse runs the action backwards.
    ActionCamera* copy = camera->clone();
    // The clone is of the plain type, with the default eye rather than the one set above, and a
    // duration of 0.
    EXPECT_EQ(typeid(*copy), typeid(ActionCamera));
    EXPECT_EQ(copy->getEye(), Vec3(0, 0, FLT_EPSILON));
    EXPECT_EQ(copy->getDuration(), 0.0f);
    ActionInterval* reversed = camera->reverse();
    EXPECT_EQ(typeid(*reversed), typeid(ReverseTime));
    // Made with new, so released by hand; the clone and the reverse are pool objects, cleared
    // next.
    camera->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(CameraActions, AnchorAtTheOriginTakesTheLookAtAsItIs)
{
    Node* node = squareNode(Vec2::ZERO);
    auto* camera = new ActionCamera();
    camera->startWithTarget(node);
    const Vec3 eye(FLT_EPSILON, FLT_EPSILON, FLT_EPSILON);
    camera->setEye(eye);
    Mat4 lookAt;
    // With the anchor at the origin there is no shift to and from an anchor, so all 16 entries
    // must equal the plain look-at exactly.
    Mat4::createLookAt(eye, Vec3::ZERO, Vec3(0, 1, 0), &lookAt);
    const Mat4& got = node->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(got.m[i], lookAt.m[i]) << i;
    camera->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(CameraActions, OrbitHalfTurnAboutTheVerticalAxis)
{
    Node* node = squareNode();
    // Duration 1; radius 1 with no change; zenith 0 turning by 180 degrees; azimuth 0 with no
    // change.
    OrbitCamera* orbit = OrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    ASSERT_NE(orbit, nullptr);
    // The clone runs the same checks, so it must carry the same radius and angles.
    for (OrbitCamera* camera : {orbit, orbit->clone()})
    {
        camera->startWithTarget(node);
        camera->update(0);
        expectNear(transformed(node, Vec3(100, 50, 0)), Vec3(100, 50, 0));
        // At half time the zenith is 90 degrees, so the eye lies on +x, one epsilon out.
        camera->update(0.5f); // edge-on
        expectNear(transformed(node, Vec3(100, 50, 0)), Vec3(50, 50, 50));
        expectNear(eyeInEpsilons(camera), Vec3(1, 0, 0), 1e-5f);
        // At 180 degrees the eye is behind the node. x is mirrored about the centre, so 100
        // becomes 0, while y is unchanged.
        camera->update(1); // seen from behind: mirrored
        expectNear(transformed(node, Vec3(100, 50, 0)), Vec3(0, 50, 0));
        expectNear(transformed(node, Vec3(50, 100, 0)), Vec3(50, 100, 0));
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(CameraActions, OrbitStartValues)
{
    struct Case
    {
        const char* label;
        Vec3 eyeBefore;
        float radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX;
        float time;
        Vec3 eye; // in FLT_EPSILON units
    };
    // Eye components are r sin(zenith) cos(azimuth), r sin(zenith) sin(azimuth) and r cos(zenith).
    // Radius 2 with zenith 30 degrees gives (1, 0, 1.732). At time 1 each delta is fully added:
    // radius 1 + 2 gives 3, and zenith and azimuth both at 90 degrees put the eye on +y.
    const Case cases[] = {
        {"not-a-number values come from the eye (on x)", Vec3(FLT_EPSILON, 0, 0), kNaN, 0, kNaN, 0, kNaN, 0, 0,
         Vec3(1, 0, 0)},
        {"...and the azimuth too (on y, twice as far)", Vec3(0, 2 * FLT_EPSILON, 0), kNaN, 0, kNaN, 0, kNaN, 0, 0,
         Vec3(0, 2, 0)},
        {"given values are used unchanged", Vec3(FLT_EPSILON, 0, 0), 2, 0, 30, 0, 0, 0, 0, Vec3(1, 0, 1.7320508f)},
        {"the radius grows by its delta", Vec3(0, 0, FLT_EPSILON), 1, 2, 0, 0, 0, 0, 1, Vec3(0, 0, 3)},
        {"zenith and azimuth turn together", Vec3(0, 0, FLT_EPSILON), 1, 0, 0, 90, 0, 90, 1, Vec3(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Node* node = squareNode();
        OrbitCamera* orbit =
            OrbitCamera::create(1, c.radius, c.deltaRadius, c.angleZ, c.deltaAngleZ, c.angleX, c.deltaAngleX);
        ASSERT_NE(orbit, nullptr);
        // Set before start, so any value given as not-a-number is read from this eye when the
        // action starts.
        orbit->setEye(c.eyeBefore);
        orbit->startWithTarget(node);
        orbit->update(c.time);
        expectNear(eyeInEpsilons(orbit), c.eye, 1e-5f);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(ActionTest, CameraActionsRunAndKeepTheirLastTransform)
{
    // An ActionCamera run by itself only waits for its duration.
    Node* node = stageNode();
    // Created with new and its duration set by hand; the release after runAction drops the
    // reference from new.
    auto* wait = new ActionCamera();
    wait->initWithDuration(0.5f);
    node->runAction(wait);
    wait->release();
    // 20 frames of 1/60 are about 0.33 seconds, short of 0.5; the next 20 reach about 0.67
    // seconds, past the end.
    frames(20);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frames(20);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    // The orbit leaves the node turned when it ends.
    Node* square = squareNode();
    // squareNode uses neither the fixture's manager nor its scene, so both are set here for
    // frames() to drive the action.
    square->setActionManager(manager);
    scene->addChild(square);
    square->runAction(OrbitCamera::create(0.5f, 1, 0, 0, 180, 0, 0));
    // 40 frames are about 0.67 seconds, past the 0.5 second orbit.
    frames(40);
    EXPECT_EQ(square->getNumberOfRunningActions(), 0);
    expectNear(transformed(square, Vec3(100, 50, 0)), Vec3(0, 50, 0));

    // Without a target an update changes nothing.
    OrbitCamera* loose = OrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    loose->update(0.5f);
    EXPECT_EQ(loose->getEye(), Vec3(0, 0, FLT_EPSILON));
}
