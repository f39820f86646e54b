// How live particles move, change and are placed in both emitter modes.
#include "ParticleTestSupport.h"

#include "core/VertexTypes.h"
#include "scene/Node.h"

namespace particle_test {
namespace {

using MotionTest = ParticleTest;

// One particle of the emitter's exact values (no variances), not moving yet.
QuadProbe* emitOne(ParticleSystem::Mode mode, int flipped)
{
    // Capacity 4, grouped positions, and a 10 s life so nothing dies during a test. The end size
    // is set equal to the start size so the size stays put.
    QuadProbe* p = QuadProbe::make(4);
    p->setEmitterMode(mode);
    p->setYCoordFlipped(flipped);
    p->setPositionType(ParticleSystem::PositionType::GROUPED);
    p->setLife(10);
    p->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    return p;
}

TEST_F(MotionTest, GravityMotionIsMirroredOnBothAxesByTheFlip)
{
    struct Case
    {
        int flipped;
        Vec2 expected;
    };
    // Speed 100 with gravity (0, -10) over 0.5 s turns the velocity into (100, -5). The position
    // then moves by that new velocity times 0.5, giving (50, -2.5); a flip of -1 negates both axes
    // and 0 cancels the move.
    for (const Case& c : {Case{1, Vec2(50, -2.5f)}, Case{-1, Vec2(-50, 2.5f)}, Case{0, Vec2(0, 0)}})
    {
        QuadProbe* p = emitOne(ParticleSystem::Mode::GRAVITY, c.flipped);
        p->setSpeed(100);
        p->setGravity(Vec2(0, -10));
        p->addParticles(1);
        p->update(0.5f);
        SCOPED_TRACE("flip " + std::to_string(c.flipped));
        EXPECT_NEAR(p->data().dirX[0], 100.0f, 1e-4f);
        EXPECT_NEAR(p->data().dirY[0], -5.0f, 1e-4f) << "the velocity itself is not flipped";
        EXPECT_NEAR(p->data().posx[0], c.expected.x, 1e-3f);
        EXPECT_NEAR(p->data().posy[0], c.expected.y, 1e-3f);
    }
}

TEST_F(MotionTest, RadialAndTangentialAccelerationsFollowThePosition)
{
    struct Case
    {
        Vec2 source;
        Vec2 gravity;
        Vec2 expected; // position after 0.1 s
    };
    // With radial 5 and tangential 3 from (10, 0) over 0.1 s, the velocity gains (5, 3) * 0.1 =
    // (0.5, 0.3). The position moves by that times 0.1, giving (10.05, 0.03).
    const Case cases[] = {
        // Along +x: radial pushes out along x, tangential turns toward +y.
        {Vec2(10, 0), Vec2(0, 0), Vec2(10.05f, 0.03f)},
        // Along +y: radial along y, tangential toward -x.
        {Vec2(0, 10), Vec2(0, 0), Vec2(-0.03f, 10.05f)},
        // At the emission point there is no radial direction: gravity alone.
        {Vec2(0, 0), Vec2(4, 2), Vec2(0.04f, 0.02f)},
    };
    for (const Case& c : cases)
    {
        QuadProbe* p = emitOne(ParticleSystem::Mode::GRAVITY, 1);
        p->setSourcePosition(c.source);
        p->setRadialAccel(5);
        p->setTangentialAccel(3);
        p->setGravity(c.gravity);
        p->addParticles(1);
        p->update(0.1f);
        EXPECT_NEAR(p->data().posx[0], c.expected.x, 1e-4f) << c.source.x << ", " << c.source.y;
        EXPECT_NEAR(p->data().posy[0], c.expected.y, 1e-4f) << c.source.x << ", " << c.source.y;
    }
}

TEST_F(MotionTest, RadiusModeSpiralsAndFlipsOnlyVertically)
{
    struct Case
    {
        int flipped;
        float endRadius;
        float radius; // after 1 s
        float y;
    };
    // 90 degrees per second for 1 s gives an angle of pi/2 radians, so y = -sin(angle) * radius *
    // flip, e.g. -100 for flip 1. An end radius of -1 keeps the radius at 100; an end radius of 50
    // over the 10 s life shrinks it by 5 per second, to 95.
    const Case cases[] = {{1, -1, 100, -100}, {-1, -1, 100, 100}, {0, -1, 100, 0}, {1, 50, 95, -95}};
    for (const Case& c : cases)
    {
        QuadProbe* p = emitOne(ParticleSystem::Mode::RADIUS, c.flipped);
        p->setStartRadius(100);
        p->setEndRadius(c.endRadius);
        p->setRotatePerSecond(90);
        p->setAngle(0);
        p->addParticles(1);
        p->update(1.0f);
        SCOPED_TRACE("flip " + std::to_string(c.flipped) + ", end radius " + std::to_string(c.endRadius));
        EXPECT_NEAR(p->data().angle[0], 1.5707963f, 1e-5f);
        EXPECT_NEAR(p->data().radius[0], c.radius, 1e-4f);
        EXPECT_NEAR(p->data().posx[0], 0.0f, 1e-3f) << "x = -cos(angle) * radius, never flipped";
        EXPECT_NEAR(p->data().posy[0], c.y, 1e-3f);
    }
}

TEST_F(MotionTest, ColourSizeAndRotationChangeLinearlyOverTheLife)
{
    QuadProbe* p = emitOne(ParticleSystem::Mode::GRAVITY, 1);
    p->setLife(2);
    p->setStartColor(Color4F(1, 1, 1, 1));
    p->setEndColor(Color4F(0, 0.5f, 0, 0));
    p->setStartSize(10);
    p->setEndSize(20);
    p->setStartSpin(0);
    p->setEndSpin(90);
    p->addParticles(1);
    // Half a second of a 2 s life is a quarter of the way. So red 1 to 0 gives 0.75, green 1 to
    // 0.5 gives 0.875, size 10 to 20 gives 12.5 and spin 0 to 90 gives 22.5.
    p->update(0.5f);
    const ParticleData& d = p->data();
    EXPECT_NEAR(d.colorR[0], 0.75f, 1e-6f);
    EXPECT_NEAR(d.colorG[0], 0.875f, 1e-6f);
    EXPECT_NEAR(d.colorA[0], 0.75f, 1e-6f);
    EXPECT_NEAR(d.size[0], 12.5f, 1e-5f);
    EXPECT_NEAR(d.rotation[0], 22.5f, 1e-5f);
    EXPECT_NEAR(d.timeToLive[0], 1.5f, 1e-6f);

    // A size change of -1000 per second over 0.5 s would take 12.5 to -487.5; it is clamped at 0
    // instead.
    p->data().deltaSize[0] = -1000;
    p->update(0.5f);
    EXPECT_EQ(p->data().size[0], 0.0f) << "a size never goes below 0";
}

// Where a particle is drawn after its emitter or the emitter's parent moved.
TEST_F(MotionTest, PositionTypesDecideWhatParticlesFollow)
{
    struct Case
    {
        ParticleSystem::PositionType type;
        float afterEmitterMoved; // quad centre x in the emitter's space
        float afterParentMoved;
    };
    // The emitter starts at x 100 under a parent at 0. When the emitter moves to 200, free and
    // relative particles stay put (-100 in emitter space) while a grouped one moves with it. When
    // the parent then moves by 50, only the free particle is left behind again, at -150.
    const Case cases[] = {{ParticleSystem::PositionType::FREE, -100, -150},
                          {ParticleSystem::PositionType::RELATIVE, -100, -100},
                          {ParticleSystem::PositionType::GROUPED, 0, 0}};
    for (const Case& c : cases)
    {
        Node* parent = Node::create();
        QuadProbe* p = QuadProbe::make(2);
        parent->addChild(p);
        p->setPosition(Vec2(100, 0));
        p->setPositionType(c.type);
        p->setLife(10);
        p->setStartSize(4);
        p->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        p->addParticles(1);
        auto centreX = [&] {
            // update(0) refreshes the quads from the current node positions without advancing any
            // particle.
            p->update(0.0f);
            const V3F_C4B_T2F_Quad& q = p->getQuads()[0];
            return (q.bl.vertices.x + q.tr.vertices.x) / 2;
        };
        SCOPED_TRACE("position type " + std::to_string(static_cast<int>(c.type)));
        EXPECT_NEAR(centreX(), 0.0f, 1e-4f);
        p->setPosition(Vec2(200, 0));
        EXPECT_NEAR(centreX(), c.afterEmitterMoved, 1e-3f);
        parent->setPosition(Vec2(50, 0));
        EXPECT_NEAR(centreX(), c.afterParentMoved, 1e-3f);
    }
}

} // namespace
} // namespace particle_test
