/*
 * Builds eleven ready-made gravity-mode particle emitters, each described by one constant Preset
 * record and applied by a single function. A macro gives each preset class create,
 * createWithTotalParticles and initWithTotalParticles; the init first runs the base
 * ParticleSystemQuad init, which fixes the particle count, and then applyPreset sets every emitter
 * property, deriving positions from the window size and the emission rate from that count. All
 * presets share one texture, decoded once from built-in image data and kept in the director's
 * texture cache under a fixed key.
 */
#include "effects/ParticleExamples.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "effects/ParticleSpotImage.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace tessera {

namespace {

// Every preset's texture lives in the texture cache under this key.
const char* const kDefaultTextureKey = "/__firePngData";

Texture2D* getDefaultTexture()
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache)
        return nullptr;
    // A cached texture is returned at once, so the image data is decoded only by the first preset
    // that needs it.
    if (Texture2D* texture = cache->getTextureForKey(kDefaultTextureKey))
        return texture;

    auto* image = new (std::nothrow) Image();
    // On a failed decode the image is released and null returned; applyPreset then leaves the
    // system's texture unset.
    if (!image || !image->initWithImageData(cc_particle_spot_png, cc_particle_spot_len()))
    {
        if (image)
            image->release();
        log("tessera: particle presets: the built-in texture could not be decoded");
        return nullptr;
    }
    Texture2D* texture = cache->addImage(image, kDefaultTextureKey);
    // The local reference to the image is dropped whether or not addImage returned a texture.
    image->release();
    return texture;
}

enum class Rate
{
    PER_LIFE,     // total particles / life
    PER_DURATION, // total particles / duration
    FIXED,        // `fixedRate` particles per second
};

// A place relative to the window: (W * fx + dx, H * fy + dy).
struct WindowPoint
{
    float fx, dx, fy, dy;

    // For Fire's position {0.5, 0, 0, 60} in a 960 by 640 window this gives (480, 60); Snow's
    // {0.5, 0, 1, 10} gives (480, 650), 10 above the top edge.
    Vec2 at(const Size& window) const { return Vec2(window.width * fx + dx, window.height * fy + dy); }
};

struct Preset
{
    float duration;
    Vec2 gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    WindowPoint position;
    WindowPoint posVar;
    float life, lifeVar;
    float startSize, startSizeVar;
    Rate rate;
    float fixedRate;
    Color4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
    // The blending is decided before the texture is set (so the texture
    // cannot switch premultiplied drawing on).
    bool additiveFirst;
};

constexpr Color4F kZero(0, 0, 0, 0);
// Every preset but Explosion, whose duration is 0.1 seconds, runs for this duration.
constexpr float kForever = ParticleSystem::DURATION_INFINITY;

// Each preset: duration, gravity, speed and its variance, radial and tangential
// accelerations with theirs, angle and its variance;
//   position, its variance, life, size and theirs, rate and fixed rate;
//   start colour and variance, end colour and variance, additive, additive first.
// clang-format off
const Preset kFire = {kForever, Vec2(0, 0), 60, 20, 0, 0, 0, 0, 90, 10,
    {0.5f, 0, 0, 60}, {0, 40, 0, 20}, 3, 0.25f, 54, 10, Rate::PER_LIFE, 0,
    Color4F(0.76f, 0.25f, 0.12f, 1), kZero, Color4F(0, 0, 0, 1), kZero, true, false};
const Preset kFireworks = {kForever, Vec2(0, -90), 180, 50, 0, 0, 0, 0, 90, 20,
    {0.5f, 0, 0.5f, 0}, {0, 0, 0, 0}, 3.5f, 1, 8, 2, Rate::PER_LIFE, 0,
    Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.1f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), false, false};
const Preset kSun = {kForever, Vec2(0, 0), 20, 5, 0, 0, 0, 0, 90, 360,
    {0.5f, 0, 0.5f, 0}, {0, 0, 0, 0}, 1, 0.5f, 30, 10, Rate::PER_LIFE, 0,
    Color4F(0.76f, 0.25f, 0.12f, 1), kZero, Color4F(0, 0, 0, 1), kZero, true, true};
const Preset kGalaxy = {kForever, Vec2(0, 0), 60, 10, -80, 0, 80, 0, 90, 360,
    {0.5f, 0, 0.5f, 0}, {0, 0, 0, 0}, 4, 1, 37, 10, Rate::PER_LIFE, 0,
    Color4F(0.12f, 0.25f, 0.76f, 1), kZero, Color4F(0, 0, 0, 1), kZero, true, false};
const Preset kFlower = {kForever, Vec2(0, 0), 80, 10, -60, 0, 15, 0, 90, 360,
    {0.5f, 0, 0.5f, 0}, {0, 0, 0, 0}, 4, 1, 30, 10, Rate::PER_LIFE, 0,
    Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.5f), Color4F(0, 0, 0, 1), kZero, true, false};
const Preset kMeteor = {kForever, Vec2(-200, 200), 15, 5, 0, 0, 0, 0, 90, 360,
    {0.5f, 0, 0.5f, 0}, {0, 0, 0, 0}, 2, 1, 60, 10, Rate::PER_LIFE, 0,
    Color4F(0.2f, 0.4f, 0.7f, 1), Color4F(0, 0, 0.2f, 0.1f), Color4F(0, 0, 0, 1), kZero, true, false};
const Preset kSpiral = {kForever, Vec2(0, 0), 150, 0, -380, 0, 45, 0, 90, 0,
    {0.5f, 0, 0.5f, 0}, {0, 0, 0, 0}, 12, 0, 20, 0, Rate::PER_LIFE, 0,
    Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0), Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0), false, false};
const Preset kExplosion = {0.1f, Vec2(0, 0), 70, 40, 0, 0, 0, 0, 90, 360,
    {0.5f, 0, 0.5f, 0}, {0, 0, 0, 0}, 5, 2, 15, 10, Rate::PER_DURATION, 0,
    Color4F(0.7f, 0.1f, 0.2f, 1), Color4F(0.5f, 0.5f, 0.5f, 0), Color4F(0.5f, 0.5f, 0.5f, 0), Color4F(0.5f, 0.5f, 0.5f, 0), false, false};
const Preset kSmoke = {kForever, Vec2(0, 0), 25, 10, 0, 0, 0, 0, 90, 5,
    {0.5f, 0, 0, 0}, {0, 20, 0, 0}, 4, 1, 60, 10, Rate::PER_LIFE, 0,
    Color4F(0.8f, 0.8f, 0.8f, 1), Color4F(0.02f, 0.02f, 0.02f, 0), Color4F(0, 0, 0, 1), kZero, false, false};
const Preset kSnow = {kForever, Vec2(0, -1), 5, 1, 0, 1, 0, 1, -90, 5,
    {0.5f, 0, 1, 10}, {0.5f, 0, 0, 0}, 45, 15, 10, 5, Rate::FIXED, 10,
    Color4F(1, 1, 1, 1), kZero, Color4F(1, 1, 1, 0), kZero, false, false};
const Preset kRain = {kForever, Vec2(-10, -10), 130, 30, 0, 1, 0, 1, -90, 5,
    {0.5f, 0, 1, 0}, {0.5f, 0, 0, 0}, 4.5f, 0, 4, 2, Rate::FIXED, 20,
    Color4F(0.7f, 0.8f, 1, 1), kZero, Color4F(0.7f, 0.8f, 1, 0.5f), kZero, false, false};
// clang-format on

// Fills the emitter of a system just initialised for its particle count.
bool applyPreset(ParticleSystemQuad* system, const Preset& p)
{
    // The window size is read on each call, so positions follow the window at the time the system
    // is initialised.
    const Size window = Director::getInstance()->getWinSize();
    system->setDuration(p.duration);
    system->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    system->setGravity(p.gravity);
    system->setSpeed(p.speed);
    system->setSpeedVar(p.speedVar);
    system->setRadialAccel(p.radialAccel);
    system->setRadialAccelVar(p.radialAccelVar);
    system->setTangentialAccel(p.tangentialAccel);
    system->setTangentialAccelVar(p.tangentialAccelVar);
    system->setAngle(p.angle);
    system->setAngleVar(p.angleVar);
    system->setPosition(p.position.at(window));
    system->setPosVar(p.posVar.at(window));
    system->setLife(p.life);
    system->setLifeVar(p.lifeVar);
    system->setStartSize(p.startSize);
    system->setStartSizeVar(p.startSizeVar);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);

    // The count set by the base init, so the derived rates scale with the number of particles
    // requested.
    const auto total = static_cast<float>(system->getTotalParticles());
    switch (p.rate)
    {
    case Rate::PER_LIFE:
        // A system of 300 with a life of 3 emits 100 per second, roughly keeping the pool full as
        // particles die.
        system->setEmissionRate(total / p.life);
        break;
    case Rate::PER_DURATION:
        // Explosion with 700 particles and a duration of 0.1 emits 7000 per second, releasing the
        // whole pool within its short burst.
        system->setEmissionRate(total / p.duration);
        break;
    case Rate::FIXED:
        // Snow emits 10 and Rain 20 per second whatever the particle count.
        system->setEmissionRate(p.fixedRate);
        break;
    }

    system->setStartColor(p.startColor);
    system->setStartColorVar(p.startColorVar);
    system->setEndColor(p.endColor);
    system->setEndColorVar(p.endColorVar);

    // Of the shown presets only Sun sets additiveFirst, so it alone fixes its blending before the
    // texture is set; every other preset sets it after.
    if (p.additiveFirst)
        system->setBlendAdditive(p.additive);
    if (Texture2D* texture = getDefaultTexture())
        system->setTexture(texture);
    if (!p.additiveFirst)
        system->setBlendAdditive(p.additive);
    // Always true: the initialiser's result depends only on the base init.
    return true;
}

template <typename T> T* createPreset(int numberOfParticles)
{
    // The lambda passes the requested count into initWithTotalParticles; it captures by reference,
    // which holds only while createWith runs.
    return createWith(new (std::nothrow) T(),
                      [&](T* preset) { return preset->initWithTotalParticles(numberOfParticles); });
}

} // namespace

// The && makes applyPreset run only after the base init has succeeded, and so only once the
// particle count its rates use is known.
#define TESSERA_PARTICLE_PRESET(NAME, PRESET)                                                                          \
    NAME* NAME::create() { return createWith(new (std::nothrow) NAME()); }                                             \
    NAME* NAME::createWithTotalParticles(int numberOfParticles) { return createPreset<NAME>(numberOfParticles); }      \
    bool NAME::initWithTotalParticles(int numberOfParticles)                                                           \
    {                                                                                                                  \
        return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) && applyPreset(this, PRESET);             \
    }

TESSERA_PARTICLE_PRESET(ParticleFire, kFire)
TESSERA_PARTICLE_PRESET(ParticleFireworks, kFireworks)
TESSERA_PARTICLE_PRESET(ParticleSun, kSun)
TESSERA_PARTICLE_PRESET(ParticleGalaxy, kGalaxy)
TESSERA_PARTICLE_PRESET(ParticleFlower, kFlower)
TESSERA_PARTICLE_PRESET(ParticleMeteor, kMeteor)
TESSERA_PARTICLE_PRESET(ParticleSpiral, kSpiral)
TESSERA_PARTICLE_PRESET(ParticleExplosion, kExplosion)
TESSERA_PARTICLE_PRESET(ParticleSmoke, kSmoke)
TESSERA_PARTICLE_PRESET(ParticleSnow, kSnow)
TESSERA_PARTICLE_PRESET(ParticleRain, kRain)

#undef TESSERA_PARTICLE_PRESET

} // namespace tessera
