#pragma once

#include "effects/ParticleSystemQuad.h"

namespace tessera {

// Ready-made effects: systems that only fill the emitter with fixed values and
// the built-in spot texture, placed relative to the window size at the moment
// they are initialised.

// Flames rising from the bottom centre of the window. Default: 250 particles.
class ParticleFire : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 250;

    static ParticleFire* create();
    static ParticleFire* createWithTotalParticles(int numberOfParticles);

    ParticleFire() = default;
    ~ParticleFire() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// Sparks thrown up from the centre that fall back under gravity. Default: 1500 particles.
class ParticleFireworks : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 1500;

    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int numberOfParticles);

    ParticleFireworks() = default;
    ~ParticleFireworks() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// A glowing ball at the centre. Default: 350 particles.
class ParticleSun : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 350;

    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);

    ParticleSun() = default;
    ~ParticleSun() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// A blue swirl pulled around the centre. Default: 200 particles.
class ParticleGalaxy : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 200;

    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);

    ParticleGalaxy() = default;
    ~ParticleGalaxy() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// Petals swirling out of the centre. Default: 250 particles.
class ParticleFlower : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 250;

    static ParticleFlower* create();
    static ParticleFlower* createWithTotalParticles(int numberOfParticles);

    ParticleFlower() = default;
    ~ParticleFlower() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// A ball whose trail is blown up and to the left. Default: 150 particles.
class ParticleMeteor : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 150;

    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);

    ParticleMeteor() = default;
    ~ParticleMeteor() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// Long-lived particles spiralling around the centre. Default: 500 particles.
class ParticleSpiral : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 500;

    static ParticleSpiral* create();
    static ParticleSpiral* createWithTotalParticles(int numberOfParticles);

    ParticleSpiral() = default;
    ~ParticleSpiral() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// One burst from the centre (emission ends after 0.1 s). Default: 700 particles.
class ParticleExplosion : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 700;

    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);

    ParticleExplosion() = default;
    ~ParticleExplosion() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// Grey puffs rising from the bottom centre. Default: 200 particles.
class ParticleSmoke : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 200;

    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);

    ParticleSmoke() = default;
    ~ParticleSmoke() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// Flakes drifting down from above the top edge, across the width. Default: 700 particles.
class ParticleSnow : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 700;

    static ParticleSnow* create();
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);

    ParticleSnow() = default;
    ~ParticleSnow() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// Drops falling from the top edge, across the width. Default: 1000 particles.
class ParticleRain : public ParticleSystemQuad
{
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 1000;

    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);

    ParticleRain() = default;
    ~ParticleRain() override = default;

    bool init() override { return initWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

} // namespace tessera
