// The eleven ready-made effects: their values on a 960 x 640 window, their
// blending and their shared built-in texture.
#include "ParticleTestSupport.h"

#include <functional>

#include "effects/ParticleExamples.h"
#include "effects/ParticleSpotImage.h"

namespace particle_test {
namespace {

using PresetTest = ParticleTest;

// One row of expected values per preset. create builds the preset, count is its particle total,
// and additive says whether the blend must be the additive one; the other fields pair with the
// getters checked in EveryPresetCarriesItsValues.
struct PresetRow
{
    const char* name;
    std::function<ParticleSystemQuad*()> create;
    int count;
    float duration;
    Vec2 gravity;
    float speed, speedVar, radial, radialVar, tangential, tangentialVar, angle, angleVar;
    Vec2 position, posVar;
    float life, lifeVar, startSize, startSizeVar, emissionRate;
    Color4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
};

// The rows give positions in terms of the window size, e.g. Fire's (W / 2, 60) is (480, 60) and
// Snow's start height H + 10 is 650. Nine rows expect count / life as the emission rate (Fire 250
// / 3, Explosion 700 / 0.1 = 7000), while Snow and Rain expect 10 and 20.
constexpr float W = 960, H = 640;
// The all-zero colour used for variances a preset leaves at zero.
const Color4F kNone(0, 0, 0, 0);

// Written from the presets' table: window 960 x 640.
const PresetRow kRows[] = {
    {"Fire",
     [] { return ParticleFire::create(); },
     250,
     -1,
     Vec2(0, 0),
     60,
     20,
     0,
     0,
     0,
     0,
     90,
     10,
     Vec2(W / 2, 60),
     Vec2(40, 20),
     3,
     0.25f,
     54,
     10,
     250 / 3.0f,
     Color4F(0.76f, 0.25f, 0.12f, 1),
     kNone,
     Color4F(0, 0, 0, 1),
     kNone,
     true},
    {"Fireworks",
     [] { return ParticleFireworks::create(); },
     1500,
     -1,
     Vec2(0, -90),
     180,
     50,
     0,
     0,
     0,
     0,
     90,
     20,
     Vec2(W / 2, H / 2),
     Vec2(0, 0),
     3.5f,
     1,
     8,
     2,
     1500 / 3.5f,
     Color4F(0.5f, 0.5f, 0.5f, 1),
     Color4F(0.5f, 0.5f, 0.5f, 0.1f),
     Color4F(0.1f, 0.1f, 0.1f, 0.2f),
     Color4F(0.1f, 0.1f, 0.1f, 0.2f),
     false},
    {"Sun",
     [] { return ParticleSun::create(); },
     350,
     -1,
     Vec2(0, 0),
     20,
     5,
     0,
     0,
     0,
     0,
     90,
     360,
     Vec2(W / 2, H / 2),
     Vec2(0, 0),
     1,
     0.5f,
     30,
     10,
     350,
     Color4F(0.76f, 0.25f, 0.12f, 1),
     kNone,
     Color4F(0, 0, 0, 1),
     kNone,
     true},
    {"Galaxy",
     [] { return ParticleGalaxy::create(); },
     200,
     -1,
     Vec2(0, 0),
     60,
     10,
     -80,
     0,
     80,
     0,
     90,
     360,
     Vec2(W / 2, H / 2),
     Vec2(0, 0),
     4,
     1,
     37,
     10,
     50,
     Color4F(0.12f, 0.25f, 0.76f, 1),
     kNone,
     Color4F(0, 0, 0, 1),
     kNone,
     true},
    {"Flower",
     [] { return ParticleFlower::create(); },
     250,
     -1,
     Vec2(0, 0),
     80,
     10,
     -60,
     0,
     15,
     0,
     90,
     360,
     Vec2(W / 2, H / 2),
     Vec2(0, 0),
     4,
     1,
     30,
     10,
     62.5f,
     Color4F(0.5f, 0.5f, 0.5f, 1),
     Color4F(0.5f, 0.5f, 0.5f, 0.5f),
     Color4F(0, 0, 0, 1),
     kNone,
     true},
    {"Meteor",
     [] { return ParticleMeteor::create(); },
     150,
     -1,
     Vec2(-200, 200),
     15,
     5,
     0,
     0,
     0,
     0,
     90,
     360,
     Vec2(W / 2, H / 2),
     Vec2(0, 0),
     2,
     1,
     60,
     10,
     75,
     Color4F(0.2f, 0.4f, 0.7f, 1),
     Color4F(0, 0, 0.2f, 0.1f),
     Color4F(0, 0, 0, 1),
     kNone,
     true},
    {"Spiral",
     [] { return ParticleSpiral::create(); },
     500,
     -1,
     Vec2(0, 0),
     150,
     0,
     -380,
     0,
     45,
     0,
     90,
     0,
     Vec2(W / 2, H / 2),
     Vec2(0, 0),
     12,
     0,
     20,
     0,
     500 / 12.0f,
     Color4F(0.5f, 0.5f, 0.5f, 1),
     Color4F(0.5f, 0.5f, 0.5f, 0),
     Color4F(0.5f, 0.5f, 0.5f, 1),
     Color4F(0.5f, 0.5f, 0.5f, 0),
     false},
    {"Explosion",
     [] { return ParticleExplosion::create(); },
     700,
     0.1f,
     Vec2(0, 0),
     70,
     40,
     0,
     0,
     0,
     0,
     90,
     360,
     Vec2(W / 2, H / 2),
     Vec2(0, 0),
     5,
     2,
     15,
     10,
     7000,
     Color4F(0.7f, 0.1f, 0.2f, 1),
     Color4F(0.5f, 0.5f, 0.5f, 0),
     Color4F(0.5f, 0.5f, 0.5f, 0),
     Color4F(0.5f, 0.5f, 0.5f, 0),
     false},
    {"Smoke",
     [] { return ParticleSmoke::create(); },
     200,
     -1,
     Vec2(0, 0),
     25,
     10,
     0,
     0,
     0,
     0,
     90,
     5,
     Vec2(W / 2, 0),
     Vec2(20, 0),
     4,
     1,
     60,
     10,
     50,
     Color4F(0.8f, 0.8f, 0.8f, 1),
     Color4F(0.02f, 0.02f, 0.02f, 0),
     Color4F(0, 0, 0, 1),
     kNone,
     false},
    {"Snow",
     [] { return ParticleSnow::create(); },
     700,
     -1,
     Vec2(0, -1),
     5,
     1,
     0,
     1,
     0,
     1,
     -90,
     5,
     Vec2(W / 2, H + 10),
     Vec2(W / 2, 0),
     45,
     15,
     10,
     5,
     10,
     Color4F(1, 1, 1, 1),
     kNone,
     Color4F(1, 1, 1, 0),
     kNone,
     false},
    {"Rain",
     [] { return ParticleRain::create(); },
     1000,
     -1,
     Vec2(-10, -10),
     130,
     30,
     0,
     1,
     0,
     1,
     -90,
     5,
     Vec2(W / 2, H),
     Vec2(W / 2, 0),
     4.5f,
     0,
     4,
     2,
     20,
     Color4F(0.7f, 0.8f, 1, 1),
     kNone,
     Color4F(0.7f, 0.8f, 1, 0.5f),
     kNone,
     false},
};

void expectColour(const Color4F& got, const Color4F& expected, const char* what)
{
    // EXPECT_FLOAT_EQ allows a few units in the last place; the label says which of the four
    // colours failed.
    EXPECT_FLOAT_EQ(got.r, expected.r) << what;
    EXPECT_FLOAT_EQ(got.g, expected.g) << what;
    EXPECT_FLOAT_EQ(got.b, expected.b) << what;
    EXPECT_FLOAT_EQ(got.a, expected.a) << what;
}

TEST_F(PresetTest, EveryPresetCarriesItsValues)
{
    // The rows assume a 960 x 640 window, so the size is asserted before any preset is built.
    ASSERT_EQ(Director::getInstance()->getWinSize().width, W);
    ASSERT_EQ(Director::getInstance()->getWinSize().height, H);
    for (const PresetRow& row : kRows)
    {
        SCOPED_TRACE(row.name);
        ParticleSystemQuad* p = row.create();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getTotalParticles(), row.count);
        EXPECT_FLOAT_EQ(p->getDuration(), row.duration);
        EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_EQ(p->getGravity(), row.gravity);
        EXPECT_FLOAT_EQ(p->getSpeed(), row.speed);
        EXPECT_FLOAT_EQ(p->getSpeedVar(), row.speedVar);
        EXPECT_FLOAT_EQ(p->getRadialAccel(), row.radial);
        EXPECT_FLOAT_EQ(p->getRadialAccelVar(), row.radialVar);
        EXPECT_FLOAT_EQ(p->getTangentialAccel(), row.tangential);
        EXPECT_FLOAT_EQ(p->getTangentialAccelVar(), row.tangentialVar);
        EXPECT_FLOAT_EQ(p->getAngle(), row.angle);
        EXPECT_FLOAT_EQ(p->getAngleVar(), row.angleVar);
        // Every preset's position is on the node, so the source position is expected to stay at
        // zero.
        EXPECT_EQ(p->getPosition(), row.position);
        EXPECT_EQ(p->getPosVar(), row.posVar);
        EXPECT_EQ(p->getSourcePosition(), Vec2(0, 0));
        EXPECT_FLOAT_EQ(p->getLife(), row.life);
        EXPECT_FLOAT_EQ(p->getLifeVar(), row.lifeVar);
        EXPECT_FLOAT_EQ(p->getStartSize(), row.startSize);
        EXPECT_FLOAT_EQ(p->getStartSizeVar(), row.startSizeVar);
        EXPECT_EQ(p->getEndSize(), ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        EXPECT_EQ(p->getEndSizeVar(), 0.0f);
        EXPECT_EQ(p->getStartSpin(), 0.0f);
        EXPECT_EQ(p->getEndSpin(), 0.0f);
        EXPECT_EQ(p->getStartRadius(), 0.0f);
        // A relative tolerance, since a rate such as 250 / 3 need not match the preset's own
        // arithmetic bit for bit.
        EXPECT_NEAR(p->getEmissionRate(), row.emissionRate, row.emissionRate * 1e-5f);
        expectColour(p->getStartColor(), row.startColor, "start colour");
        expectColour(p->getStartColorVar(), row.startColorVar, "start colour variance");
        expectColour(p->getEndColor(), row.endColor, "end colour");
        expectColour(p->getEndColorVar(), row.endColorVar, "end colour variance");
        EXPECT_EQ(p->isBlendAdditive(), row.additive);
        // Only additive rows pin the exact blend function; for the others only isBlendAdditive
        // being false is checked.
        if (row.additive)
        {
            EXPECT_EQ(p->getBlendFunc(), BlendFunc::ADDITIVE);
        }
        EXPECT_NE(p->getTexture(), nullptr);
    }
}

TEST_F(PresetTest, PresetsShareOneCachedTexture)
{
    // The key is removed first, so the texture checked below is the one made by this test's first
    // preset and then reused by the second, which asks for only 10 particles.
    textureCache()->removeTextureForKey("/__firePngData");
    ParticleSystemQuad* fire = ParticleFire::create();
    ParticleSystemQuad* smoke = ParticleSmoke::createWithTotalParticles(10);
    ASSERT_NE(fire->getTexture(), nullptr);
    EXPECT_EQ(fire->getTexture(), smoke->getTexture());
    EXPECT_EQ(textureCache()->getTextureForKey("/__firePngData"), fire->getTexture());
    EXPECT_EQ(fire->getTexture()->getPixelsWide(), 32);
    EXPECT_EQ(fire->getTexture()->getPixelsHigh(), 32);
}

TEST_F(PresetTest, TheBuiltInSpotIsWhiteFadingFromTheCentre)
{
    auto* image = new Image();
    // Decodes the built-in spot image. alpha(x, y) reads the fourth byte of pixel (x, y) in
    // row-major RGBA, e.g. (15, 15) is byte (15 * 32 + 15) * 4 + 3 = 1983.
    ASSERT_TRUE(image->initWithImageData(tessera::cc_particle_spot_png, tessera::cc_particle_spot_len()));
    ASSERT_EQ(image->getWidth(), 32);
    ASSERT_EQ(image->getHeight(), 32);
    const unsigned char* rgba = image->getData();
    auto alpha = [&](int x, int y) { return int(rgba[(y * 32 + x) * 4 + 3]); };
    // Alpha falls from about 239 at the centre to 0 at the border. (16, 16) is expected to equal
    // (15, 15), the pixels either side of the centre.
    EXPECT_NEAR(alpha(15, 15), 239, 3) << "about 239 at the centre";
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(0, 16), 0) << "nothing at the border";
    EXPECT_GT(alpha(15, 15), alpha(15, 8));
    EXPECT_GT(alpha(15, 8), alpha(15, 3));
    EXPECT_EQ(alpha(16, 16), alpha(15, 15)) << "round around the centre";
    image->release();
}

TEST_F(PresetTest, SunDecidesItsBlendingBeforeTheTexture)
{
    ParticleSystemQuad* sun = ParticleSun::create();
    ParticleSystemQuad* fire = ParticleFire::create();
    // Fire's flag follows its texture's premultiplied alpha, while Sun's stays false and its blend
    // is additive.
    EXPECT_FALSE(sun->isOpacityModifyRGB()) << "the texture never sees the default blending";
    EXPECT_EQ(fire->isOpacityModifyRGB(), fire->getTexture()->hasPremultipliedAlpha());
    EXPECT_EQ(sun->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(PresetTest, ExplosionBurstsForOneTenthOfASecond)
{
    // 100 particles over a 0.1 s duration gives 100 / 0.1 = 1000 per second. A 1/60 s frame then
    // emits about 16.67, so 16 or 17 particles.
    ParticleSystemQuad* p = ParticleExplosion::createWithTotalParticles(100);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->getEmissionRate(), 1000.0f);
    std::vector<int> counts;
    // At most 8 frames, and the loop stops as soon as the system goes inactive.
    for (int frame = 0; frame < 8 && p->isActive(); ++frame)
    {
        const int before = p->getParticleCount();
        p->update(1.0f / 60);
        counts.push_back(p->getParticleCount() - before);
    }
    EXPECT_FALSE(p->isActive()) << "the duration ends emission";
    EXPECT_EQ(p->getParticleCount(), 100) << "the cap is reached as emission ends";
    // The last recorded frame is left out of the check, since it ends emission at the cap of 100.
    for (size_t i = 0; i + 1 < counts.size(); ++i)
        EXPECT_TRUE(counts[i] == 16 || counts[i] == 17) << "frame " << i << ": " << counts[i];
}

TEST_F(PresetTest, SnowStartsAboveTheWindowAcrossItsWidth)
{
    ParticleSystemQuad* snow = ParticleSnow::create();
    EXPECT_EQ(snow->getPosition(), Vec2(W / 2, H + 10));
    EXPECT_EQ(snow->getPosVar(), Vec2(W / 2, 0));
    // Spawns 200 particles at once around an emitter with a horizontal variance of 480. Their x
    // values, relative to the emitter, are expected beyond -432 and 432, near both ends of -480 to
    // 480.
    snow->addParticles(200);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 200; ++i)
    {
        low = std::min(low, snow->getParticleData().posx[i]);
        high = std::max(high, snow->getParticleData().posx[i]);
    }
    EXPECT_LT(low, -W / 2 * 0.9f) << "relative to the emitter at the centre";
    EXPECT_GT(high, W / 2 * 0.9f);
}

TEST_F(PresetTest, CreateWithTotalParticlesScalesTheRate)
{
    // Fire's life is 3, so 30 particles give 30 / 3 = 10 per second.
    ParticleSystemQuad* fire = ParticleFire::createWithTotalParticles(30);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getTotalParticles(), 30);
    EXPECT_FLOAT_EQ(fire->getEmissionRate(), 10.0f);
    // A negative total makes creation return nullptr.
    EXPECT_EQ(ParticleRain::createWithTotalParticles(-1), nullptr);
}

} // namespace
} // namespace particle_test
