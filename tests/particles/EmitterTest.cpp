// Emission, ageing and removal of particles, the generator's draws, and the
// store's bounds.
#include "ParticleTestSupport.h"

#include <climits>

#include "effects/ParticleData.h"
#include "scene/Node.h"

namespace particle_test {
namespace {

// Reads and writes the emitter's internals.
class Probe : public ParticleSystem
{
public:
    static Probe* make(int count)
    {
        // Probe only exposes protected state: the emission accumulator, the elapsed time and the
        // particle store.
        auto* probe = new Probe();
        EXPECT_TRUE(probe->initWithTotalParticles(count));
        probe->autorelease();
        return probe;
    }
    float emitCounter() const { return _emitCounter; }
    float elapsed() const { return _elapsed; }
    ParticleData& data() { return _particleData; }
};

using EmitterTest = ParticleTest;

TEST_F(EmitterTest, RateZeroNeverEmitsNorAdvancesTheDuration)
{
    Probe* p = Probe::make(10);
    p->setLife(5);
    p->setDuration(0.05f);
    for (int i = 0; i < 10; ++i)
        p->update(0.1f);
    EXPECT_EQ(p->getParticleCount(), 0);
    // The elapsed time stays at 0 even though the updates add up to 1 s against a 0.05 s duration.
    EXPECT_EQ(p->elapsed(), 0.0f);
    EXPECT_TRUE(p->isActive()) << "the duration never stops an emitter of rate 0";
}

TEST_F(EmitterTest, EmissionAccumulatesFractionsOfParticles)
{
    Probe* p = Probe::make(100);
    p->setLife(100);
    p->setEmissionRate(10);
    p->setDuration(ParticleSystem::DURATION_INFINITY);

    // At 10 per second, one particle is owed every 0.1 s. In 0.25 s two are emitted, and 0.05 s
    // carries over in the accumulator, which holds seconds, not particles.
    p->update(0.25f);
    EXPECT_EQ(p->getParticleCount(), 2);
    EXPECT_NEAR(p->emitCounter(), 0.05f, 1e-6f);

    // 0.05 + 0.06 = 0.11 s pays for one particle, leaving 0.01 s.
    p->update(0.06f); // 0.11 s owed: one more
    EXPECT_EQ(p->getParticleCount(), 3);
    EXPECT_NEAR(p->emitCounter(), 0.01f, 1e-5f);

    p->update(20.0f); // a long frame fills to the cap, no further
    EXPECT_EQ(p->getParticleCount(), 100);
}

TEST_F(EmitterTest, TheCapLimitsEmissionAndALoweredCapShortensTheLiveRange)
{
    Probe* p = Probe::make(10);
    p->setLife(100);
    p->setEmissionRate(1000);
    p->setDuration(ParticleSystem::DURATION_INFINITY);
    // 1000 particles are owed, but the store and the total stop at 10.
    p->update(1.0f);
    EXPECT_EQ(p->getParticleCount(), 10);
    EXPECT_TRUE(p->isFull());

    // The total drops below the 10 live particles, and the next update trims the live range to the
    // new total.
    p->setTotalParticles(4);
    EXPECT_EQ(p->getTotalParticles(), 4);
    p->update(0.0f);
    EXPECT_EQ(p->getParticleCount(), 4) << "cap minus count is negative: the live range is cut";
}

TEST_F(EmitterTest, DurationStopsEmissionAndAutoRemoveLeavesTheParent)
{
    Node* parent = Node::create();
    Probe* p = Probe::make(1000);
    // The retain keeps p alive once auto-removal detaches it from parent; it is released at the
    // end.
    p->retain();
    parent->addChild(p);
    // Binary fractions: one particle per 1/8 s frame, exactly.
    p->setDuration(0.3f);
    p->setEmissionRate(8);
    p->setLife(0.5f);
    p->setAutoRemoveOnFinish(true);

    int frames = 0;
    int peak = 0;
    while (p->isActive() && frames < 100)
    {
        // Each frame adds 0.125 s to elapsed: 0.125, 0.25, 0.375. Only the third frame passes 0.3,
        // and it still emits its particle.
        p->update(0.125f);
        peak = std::max(peak, p->getParticleCount());
        ++frames;
    }
    EXPECT_EQ(frames, 3) << "elapsed first exceeds 0.3 s in the third frame";
    EXPECT_EQ(peak, 3) << "that frame still emits";
    ASSERT_EQ(p->getParent(), parent) << "live particles keep the system";

    // Life 0.5 s: the particle from frame 1 dies at 0.5 s in frame 4, leaving 2.
    p->update(0.125f);
    EXPECT_EQ(p->getParticleCount(), 2);
    p->update(0.125f);
    // The last particle, born in frame 3, dies in frame 6. With emission stopped and nothing
    // alive, auto-remove detaches p.
    p->update(0.125f);
    EXPECT_EQ(p->getParent(), nullptr) << "the last death removes the system";
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(p->getParticleCount(), 0);

    // A system already empty stays.
    parent->addChild(p);
    // Removal follows a last death. An empty, finished system has no death left, so it stays under
    // parent.
    p->update(0.125f);
    EXPECT_EQ(p->getParent(), parent);
    p->release();
}

TEST_F(EmitterTest, ExactlyTheDeadParticlesAreRemoved)
{
    Probe* p = Probe::make(8);
    p->setLife(1);
    p->addParticles(6);
    ASSERT_EQ(p->getParticleCount(), 6);
    // Slot id in x; the last two die with the third and fifth.
    const float lives[6] = {1.0f, 0.01f, 1.0f, 0.01f, 0.01f, 0.01f};
    for (int i = 0; i < 6; ++i)
    {
        p->data().timeToLive[i] = lives[i];
        p->data().posx[i] = static_cast<float>(i);
        // Zeroed directions keep each x at its slot id, so the survivors can be identified after
        // the update moves particles.
        p->data().dirX[i] = p->data().dirY[i] = 0.0f;
    }
    // After 0.02 s the four particles with 0.01 s left die, and each survivor ends with 1 − 0.02 =
    // 0.98 s.
    p->update(0.02f);
    ASSERT_EQ(p->getParticleCount(), 2);
    std::vector<float> ids = {p->data().posx[0], p->data().posx[1]};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<float>{0.0f, 2.0f}));
    EXPECT_NEAR(p->data().timeToLive[0], 0.98f, 1e-6f);
    EXPECT_NEAR(p->data().timeToLive[1], 0.98f, 1e-6f);
}

TEST_F(EmitterTest, StartKillsLiveParticlesAndStopLetsThemFinish)
{
    Probe* p = Probe::make(10);
    p->setLife(1);
    p->setEmissionRate(5);
    p->addParticles(4);
    p->stopSystem();
    EXPECT_FALSE(p->isActive());
    // Stopping also clears the owed time, so a later start does not begin with a backlog.
    EXPECT_EQ(p->emitCounter(), 0.0f);
    p->update(0.1f);
    EXPECT_EQ(p->getParticleCount(), 4) << "stopping lets particles live on";

    p->start();
    EXPECT_TRUE(p->isActive());
    // start only marks the system active; the live particles go in the next update, even with dt
    // 0.
    p->update(0.0f);
    EXPECT_EQ(p->getParticleCount(), 0) << "starting kills the live particles at the next update";
}

TEST_F(EmitterTest, PausedEmissionConsumesTheAccumulatorWithoutDrawingASeed)
{
    Probe* p = Probe::make(100);
    p->setLife(10);
    p->setEmissionRate(10);
    p->pauseEmissions();
    EXPECT_TRUE(p->isPaused());

    // first is compared with the next std::rand(), so the check passes only if addParticles drew
    // nothing from the generator.
    const int first = seedRand(77);
    p->addParticles(3);
    EXPECT_EQ(std::rand(), first) << "a paused emitter takes no seed";

    // One second at 10 per second owes 10 particles. None are emitted, and the accumulator is
    // emptied instead of carried forward.
    p->update(1.0f);
    EXPECT_EQ(p->getParticleCount(), 0);
    EXPECT_NEAR(p->emitCounter(), 0.0f, 1e-5f) << "the owed particles are written off";
    p->resumeEmissions();
    // 0.05 s at 10 per second is under one particle's 0.1 s, so nothing can be owed yet.
    p->update(0.05f);
    EXPECT_EQ(p->getParticleCount(), 0) << "no burst after resuming";
}

// The generator: one rand() per emission, then each property drawn for every
// new slot before the next property, in a fixed order.
TEST_F(EmitterTest, GravityDrawsFollowTheDocumentedOrder)
{
    Probe* p = Probe::make(4);
    p->setPositionType(ParticleSystem::PositionType::GROUPED);
    p->setLife(5);
    p->setLifeVar(1);
    p->setSourcePosition(Vec2(10, 20));
    p->setPosVar(Vec2(3, 4));
    p->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 0.5f));
    p->setStartColorVar(Color4F(0.1f, 0.2f, 0.3f, 0.4f));
    p->setEndColor(Color4F(0.4f, 0.4f, 0.4f, 0.4f));
    p->setEndColorVar(Color4F(0.05f, 0.06f, 0.07f, 0.08f));
    p->setStartSize(20);
    p->setStartSizeVar(5);
    p->setEndSize(30);
    p->setEndSizeVar(6);
    p->setStartSpin(10);
    p->setStartSpinVar(7);
    p->setEndSpin(40);
    p->setEndSpinVar(8);
    p->setRadialAccel(11);
    p->setRadialAccelVar(2);
    p->setTangentialAccel(12);
    p->setTangentialAccelVar(3);
    p->setAngle(45);
    p->setAngleVar(9);
    p->setSpeed(100);
    p->setSpeedVar(10);

    const int n = 2;
    // Seeding with 1234 and discarding one call gives the value the generator returns after
    // exactly one rand() has been consumed.
    std::srand(1234);
    std::rand();
    const int secondRand = std::rand();
    // The reference draws come from the same seed; addParticles must consume one rand() and derive
    // all its draws from it.
    const std::vector<float> r = expectedDraws(seedRand(1234), 64);
    p->addParticles(n);
    ASSERT_EQ(p->getParticleCount(), n);
    const ParticleData& d = p->data();

    size_t k = 0;
    // Draws are grouped by property: next(slot) reads the current property's draw for that slot,
    // and advance moves past the n draws of that property.
    auto next = [&](int slot) { return r[k + static_cast<size_t>(slot)]; };
    auto advance = [&] { k += n; };
    float life[n], colour[4][n], size[n], rotation[n];
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(d.timeToLive[i], life[i] = std::max(0.0f, 5 + 1 * next(i)));
    advance();
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(d.posx[i], 10 + 3 * next(i));
    advance();
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(d.posy[i], 20 + 4 * next(i));
    advance();
    const float startVar[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float* colours[4] = {d.colorR, d.colorG, d.colorB, d.colorA};
    for (int c = 0; c < 4; ++c, advance())
        for (int i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ(colours[c][i], colour[c][i] = 0.5f + startVar[c] * next(i)) << "channel " << c;
    const float endVar[4] = {0.05f, 0.06f, 0.07f, 0.08f};
    const float* deltas[4] = {d.deltaColorR, d.deltaColorG, d.deltaColorB, d.deltaColorA};
    for (int c = 0; c < 4; ++c, advance())
        for (int i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ(deltas[c][i], (0.4f + endVar[c] * next(i) - colour[c][i]) / life[i]) << "channel " << c;
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(d.size[i], size[i] = 20 + 5 * next(i));
    advance();
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(d.deltaSize[i], (30 + 6 * next(i) - size[i]) / life[i]);
    advance();
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(d.rotation[i], rotation[i] = 10 + 7 * next(i));
    advance();
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(d.deltaRotation[i], (40 + 8 * next(i) - rotation[i]) / life[i]);
    advance();
    // A grouped start position takes no draw, so k stays where it is.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(d.startPosX[i], 0.0f) << "grouped particles are emitted at (0, 0)";
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(d.radialAccel[i], 11 + 2 * next(i));
    advance();
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(d.tangentialAccel[i], 12 + 3 * next(i));
    advance();
    // Direction: two draws per slot, angle then speed.
    for (int i = 0; i < n; ++i)
    {
        // The angle is drawn in degrees and multiplied by π/180. Unlike the other properties, each
        // slot draws its angle and then its speed before the next slot.
        const float a = (45 + 9 * r[k]) * 0.017453292f;
        const float s = 100 + 10 * r[k + 1];
        k += 2;
        EXPECT_FLOAT_EQ(d.dirX[i], std::cos(a) * s);
        EXPECT_FLOAT_EQ(d.dirY[i], std::sin(a) * s);
    }
    // The next rand() equals the value two calls after seeding, so the emission of two particles
    // consumed exactly one.
    EXPECT_EQ(std::rand(), secondRand) << "one rand() per emission";
}

TEST_F(EmitterTest, EndSizeAndEndRadiusOfMinusOneDrawNothing)
{
    struct Case
    {
        float endSize;
        float endRadius;
        size_t spinDraw; // index of the start spin's draw
        // Index of the end radius's draw. Draws 12 to 16 go to the spins, start radius, angle and
        // angular speed when end size takes none, so end radius lands at 17, or at 18 when end
        // size draws.
        size_t radiusEndDraw;
    };
    // life, x, y, 4 colours, 4 end colours, size = 12 draws before the end size.
    const Case cases[] = {{-1, -1, 12, 0}, {-2, -1, 13, 0}, {-1, 50, 12, 17}, {3, 50, 13, 18}};
    for (const Case& c : cases)
    {
        Probe* p = Probe::make(1);
        p->setEmitterMode(ParticleSystem::Mode::RADIUS);
        p->setLife(2);
        p->setStartSize(4);
        p->setEndSize(c.endSize);
        p->setEndSizeVar(1);
        p->setStartSpin(1);
        p->setStartSpinVar(1);
        p->setStartRadius(10);
        p->setEndRadius(c.endRadius);
        p->setEndRadiusVar(1);
        const std::vector<float> r = expectedDraws(seedRand(99), 32);
        p->addParticles(1);
        const ParticleData& d = p->data();
        SCOPED_TRACE("end size " + std::to_string(c.endSize) + ", end radius " + std::to_string(c.endRadius));
        EXPECT_FLOAT_EQ(d.rotation[0], 1 + r[c.spinDraw]);
        // An end size of -1 keeps the start size, so the size never changes.
        if (c.endSize == -1)
            EXPECT_EQ(d.deltaSize[0], 0.0f);
        else
            EXPECT_FLOAT_EQ(d.deltaSize[0], (std::max(0.0f, c.endSize + r[12]) - 4) / 2) << "drawn, clamped at 0";
        if (c.endRadius == -1)
            EXPECT_EQ(d.deltaRadius[0], 0.0f);
        else
            EXPECT_FLOAT_EQ(d.deltaRadius[0], (c.endRadius + r[c.radiusEndDraw] - 10) / 2);
    }
}

TEST_F(EmitterTest, RadiusModeDrawsRadiusAngleThenAngularSpeed)
{
    Probe* p = Probe::make(3);
    p->setEmitterMode(ParticleSystem::Mode::RADIUS);
    p->setLife(1);
    p->setEndSize(-1);
    p->setStartRadius(100);
    p->setStartRadiusVar(10);
    p->setAngle(30);
    p->setAngleVar(20);
    p->setRotatePerSecond(90);
    p->setRotatePerSecondVar(45);
    p->setEndRadius(-1);
    const std::vector<float> r = expectedDraws(seedRand(5), 64);
    p->addParticles(3);
    const ParticleData& d = p->data();
    // 12 draws per slot before the size, then spins: 14 property passes of 3 slots.
    const size_t base = 14 * 3;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(d.radius[i], 100 + 10 * r[base + i]);
        // Angle and angular speed are drawn in degrees and stored in radians via π/180.
        EXPECT_FLOAT_EQ(d.angle[i], (30 + 20 * r[base + 3 + i]) * 0.017453292f);
        EXPECT_FLOAT_EQ(d.degreesPerSecond[i], (90 + 45 * r[base + 6 + i]) * 0.017453292f);
    }
}

TEST_F(EmitterTest, DrawsLieInMinusOneToOneInSteps)
{
    Probe* p = Probe::make(4096);
    p->setLifeVar(1);
    p->setLife(2);
    p->addParticles(4096);
    float low = 2, high = -2;
    for (int i = 0; i < 4096; ++i)
    {
        // With life 2 and variance 1, the time to live minus 2 is the raw draw.
        const float draw = p->data().timeToLive[i] - 2;
        low = std::min(low, draw);
        high = std::max(high, draw);
        // Multiplying by 16384 must leave an integer, so every draw is a multiple of 1/16384.
        EXPECT_EQ(draw * 16384, std::floor(draw * 16384)) << "steps of 1/16384";
    }
    EXPECT_GE(low, -1.0f);
    EXPECT_LT(high, 1.0f);
    // With 4096 samples, the extremes reach past ±0.9, so the draws span the whole interval, not a
    // narrow part of it.
    EXPECT_LT(low, -0.9f);
    EXPECT_GT(high, 0.9f);
}

TEST_F(EmitterTest, ColoursAreClampedAndLifeIsNeverNegative)
{
    Probe* p = Probe::make(64);
    p->setLife(-5);
    p->setStartColor(Color4F(2, -1, 0.5f, 1));
    p->setEndColor(Color4F(-3, 3, 0.5f, 1));
    p->addParticles(64);
    for (int i = 0; i < 64; ++i)
    {
        // A life of −5 clamps to 0. Start red 2 clamps to 1 and green −1 to 0, so colour channels
        // stay in [0, 1].
        ASSERT_EQ(p->data().timeToLive[i], 0.0f);
        ASSERT_EQ(p->data().colorR[i], 1.0f);
        ASSERT_EQ(p->data().colorG[i], 0.0f);
    }
    p->update(0.0f);
    // A time to live of 0 counts as dead in the very next update, even with dt 0.
    EXPECT_EQ(p->getParticleCount(), 0) << "particles born dead go in the update that emitted them";
}

TEST_F(EmitterTest, RotationIsDirectionFollowsTheFlight)
{
    Probe* p = Probe::make(1);
    p->setLife(1);
    p->setAngle(90);
    p->setSpeed(100);
    p->setStartSpin(33);
    p->setRotationIsDir(true);
    p->addParticles(1);
    // Flying at 90° replaces the drawn rotation with the negated flight angle, −90.
    EXPECT_NEAR(p->data().rotation[0], -90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p->data().deltaRotation[0], -33.0f) << "the spin's rate stays";
}

TEST_F(EmitterTest, EmissionPointFollowsThePositionType)
{
    Node* parent = Node::create();
    parent->setPosition(Vec2(1000, 2000));
    struct Case
    {
        ParticleSystem::PositionType type;
        Vec2 expected;
    };
    // FREE emits at the world position (parent 1000, 2000 plus local 30, 40), RELATIVE at the
    // local position, and GROUPED at the origin.
    const Case cases[] = {{ParticleSystem::PositionType::FREE, Vec2(1030, 2040)},
                          {ParticleSystem::PositionType::RELATIVE, Vec2(30, 40)},
                          {ParticleSystem::PositionType::GROUPED, Vec2(0, 0)}};
    for (const Case& c : cases)
    {
        Probe* p = Probe::make(1);
        parent->addChild(p);
        p->setPosition(Vec2(30, 40));
        p->setPositionType(c.type);
        p->setLife(1);
        p->addParticles(1);
        EXPECT_FLOAT_EQ(p->data().startPosX[0], c.expected.x) << static_cast<int>(c.type);
        EXPECT_FLOAT_EQ(p->data().startPosY[0], c.expected.y) << static_cast<int>(c.type);
    }
}

// --- faults ------------------------------------------------------------------

TEST_F(EmitterTest, AddParticlesNeverWritesPastTheStore)
{
    Probe* p = Probe::make(10);
    p->setLife(1);
    // 1000 requested from a 10-slot store fills it and stops.
    p->addParticles(1000);
    EXPECT_EQ(p->getParticleCount(), 10);
    // INT_MAX is capped the same way, without the count overflowing past the store.
    p->addParticles(INT_MAX);
    EXPECT_EQ(p->getParticleCount(), 10);
    p->addParticles(INT_MIN);
    EXPECT_EQ(p->getParticleCount(), 0) << "a negative count shortens the range down to empty, not below";

    // A system built without init has no store, so addParticles and update have no slots to work
    // on.
    auto* bare = new ParticleSystem();
    bare->addParticles(5);
    EXPECT_EQ(bare->getParticleCount(), 0) << "nothing without a particle store";
    bare->update(0.1f);
    bare->release();
}

TEST_F(EmitterTest, SetTotalParticlesStaysWithinTheAllocatedSlots)
{
    Probe* p = Probe::make(10);
    // The total is clamped to the 10 slots allocated by init, and a negative total to 0.
    p->setTotalParticles(1000);
    EXPECT_EQ(p->getTotalParticles(), 10);
    p->setTotalParticles(-5);
    EXPECT_EQ(p->getTotalParticles(), 0);
    p->setTotalParticles(10);
    p->setLife(5);
    p->setEmissionRate(1e6f);
    // 1e6 per second for 1 s still yields only the 10 slots restored above.
    p->update(1.0f);
    EXPECT_EQ(p->getParticleCount(), 10);
}

TEST_F(EmitterTest, OutOfRangeCountsFailInit)
{
    // Negative counts, counts above MAX_TOTAL_PARTICLES, and both int extremes all make creation
    // fail with the same log line.
    for (int count : {-1, ParticleSystem::MAX_TOTAL_PARTICLES + 1, INT_MAX, INT_MIN})
    {
        ParticleSystem* created = nullptr;
        const std::string log = captureLog([&] { created = ParticleSystem::createWithTotalParticles(count); });
        EXPECT_EQ(created, nullptr) << count;
        EXPECT_NE(log.find("Particle system: not enough memory"), std::string::npos) << log;
    }
    // Both ends of the valid range are accepted, including an empty system of 0 particles.
    EXPECT_NE(ParticleSystem::createWithTotalParticles(ParticleSystem::MAX_TOTAL_PARTICLES), nullptr);
    EXPECT_NE(ParticleSystem::createWithTotalParticles(0), nullptr);
}

TEST_F(EmitterTest, ListOfRunningSystems)
{
    Vector<ParticleSystem*>& all = ParticleSystem::getAllParticleSystems();
    const ssize_t before = all.size();
    Probe* p = Probe::make(1);
    // onEnter appends the system to the global list and onExit takes it out again, so the list's
    // size returns to where it started.
    p->onEnter();
    EXPECT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back(), p);
    p->onExit();
    EXPECT_EQ(all.size(), before);
    EXPECT_FALSE(all.contains(p));
}

// --- the store ---------------------------------------------------------------

TEST(ParticleDataTest, InitReleaseAndCounts)
{
    ParticleData d;
    EXPECT_EQ(d.getMaxCount(), 0);
    EXPECT_FALSE(d.isAllocated());
    // init rejects −1 and MAX_COUNT + 1 and leaves the max count at 0.
    std::string log = captureLog([&] { EXPECT_FALSE(d.init(-1)); });
    EXPECT_NE(log.find("out of range"), std::string::npos);
    EXPECT_FALSE(d.init(ParticleData::MAX_COUNT + 1));
    EXPECT_EQ(d.getMaxCount(), 0);

    ASSERT_TRUE(d.init(64));
    EXPECT_EQ(d.getMaxCount(), 64);
    EXPECT_TRUE(d.isAllocated());
    d.release();
    // release frees the arrays but keeps the max count, and a second release only finds the
    // pointers already null.
    EXPECT_EQ(d.getMaxCount(), 64) << "release keeps the count";
    EXPECT_FALSE(d.isAllocated());
    d.release();
    EXPECT_EQ(d.posx, nullptr);
}

TEST(ParticleDataTest, CopyParticleCopiesEveryArrayAndChecksItsIndices)
{
    ParticleData d;
    ASSERT_TRUE(d.init(4));
    // All 25 float arrays of the store. Each gets its own value at slot 3 (index plus 0.5), so a
    // copy into the wrong array would show.
    float* floats[] = {
        d.posx,       d.posy,        d.startPosX,       d.startPosY,     d.colorR,           d.colorG,
        d.colorB,     d.colorA,      d.deltaColorR,     d.deltaColorG,   d.deltaColorB,      d.deltaColorA,
        d.size,       d.deltaSize,   d.rotation,        d.deltaRotation, d.timeToLive,       d.dirX,
        d.dirY,       d.radialAccel, d.tangentialAccel, d.angle,         d.degreesPerSecond, d.radius,
        d.deltaRadius};
    for (size_t a = 0; a < 25; ++a)
    {
        floats[a][1] = 0.0f;
        floats[a][3] = static_cast<float>(a) + 0.5f;
    }
    d.atlasIndex[1] = 0;
    d.atlasIndex[3] = 77;
    // Copying slot 3 into slot 1 moves every float array and the atlas index.
    EXPECT_TRUE(d.copyParticle(1, 3));
    for (size_t a = 0; a < 25; ++a)
        EXPECT_EQ(floats[a][1], static_cast<float>(a) + 0.5f) << "array " << a;
    EXPECT_EQ(d.atlasIndex[1], 77u);

    // Each pair has an index outside [0, 4), including INT_MIN; every such copy fails and logs
    // copyParticle.
    for (auto [to, from] : {std::pair{4, 0}, std::pair{0, 4}, std::pair{-1, 0}, std::pair{0, INT_MIN}})
    {
        const std::string log = captureLog([&] { EXPECT_FALSE(d.copyParticle(to, from)); });
        EXPECT_NE(log.find("copyParticle"), std::string::npos) << to << ", " << from;
    }
    d.release();
    // After release there are no arrays, so even valid indices fail.
    EXPECT_FALSE(d.copyParticle(0, 1)) << "no arrays, no copy";
}

} // namespace
} // namespace particle_test
