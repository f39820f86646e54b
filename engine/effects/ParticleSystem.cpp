/*
 * Simulates a particle population held as parallel arrays in ParticleData, whose live particles
 * always fill slots 0 to _particleCount - 1. Each frame, update works out how many particles to
 * emit from the emission rate; addParticles fills the free slots with randomised start values and
 * per-second change rates; then update ages every particle, compacts the dead out by moving the
 * last live slot into each hole, and integrates the survivors. Drawing is left to subclasses
 * through updateParticleQuads and postStep, which run only when the system is still attached after
 * removal. initWithTotalParticles must succeed before anything is emitted. Systems join a shared
 * list on enter and leave it on exit.
 */
#include "effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "effects/ParticleBatchNode.h"
#include "renderer/Texture2D.h"

namespace tessera {

// Shared by every system: update multiplies each system's total by it to get the emission cap.
float ParticleSystem::__totalParticleCountFactor = 1.0f;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Positions shorter than this get no radial direction in moveParticles, so the normalising
// division never runs on a near-zero length.
constexpr float kNormalizeTolerance = 2e-37f;

// For example, 0.8 + 0.5 gives 1 and -0.2 gives 0. A NaN passes through unchanged, because both
// comparisons are false for it.
float clampUnit(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// Truncation toward zero that stays defined for any float: NaN gives 0 and
// values beyond the int range give its ends.
int truncToInt(float value)
{
    // NaN is the only float that is not equal to itself.
    if (!(value == value))
        return 0;
    // 2147483647 is not representable as a float and rounds to 2^31, so every value caught here is
    // already out of the int range.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(value);
}

// Slot `from` over slot `to`; the caller keeps both within the store.
void copySlot(ParticleData& d, int to, int from)
{
    // Every per-particle array is copied. A field left out here would keep a dead particle's value
    // after removeDeadParticles moves the last particle into its slot.
    d.posx[to] = d.posx[from];
    d.posy[to] = d.posy[from];
    d.startPosX[to] = d.startPosX[from];
    d.startPosY[to] = d.startPosY[from];
    d.colorR[to] = d.colorR[from];
    d.colorG[to] = d.colorG[from];
    d.colorB[to] = d.colorB[from];
    d.colorA[to] = d.colorA[from];
    d.deltaColorR[to] = d.deltaColorR[from];
    d.deltaColorG[to] = d.deltaColorG[from];
    d.deltaColorB[to] = d.deltaColorB[from];
    d.deltaColorA[to] = d.deltaColorA[from];
    d.size[to] = d.size[from];
    d.deltaSize[to] = d.deltaSize[from];
    d.rotation[to] = d.rotation[from];
    d.deltaRotation[to] = d.deltaRotation[from];
    d.timeToLive[to] = d.timeToLive[from];
    d.atlasIndex[to] = d.atlasIndex[from];
    d.dirX[to] = d.dirX[from];
    d.dirY[to] = d.dirY[from];
    d.radialAccel[to] = d.radialAccel[from];
    d.tangentialAccel[to] = d.tangentialAccel[from];
    d.angle[to] = d.angle[from];
    d.degreesPerSecond[to] = d.degreesPerSecond[from];
    d.radius[to] = d.radius[from];
    d.deltaRadius[to] = d.deltaRadius[from];
}

} // namespace

// A 16-bit linear congruence: cheap, and the same sequence on every platform
// for a given seed. Each draw is in [-1, 1) in steps of 1/16384.
class ParticleSystem::Random
{
public:
    // Only the low 16 bits of the seed are kept: a seed of 0x12345 becomes 0x2345.
    explicit Random(unsigned int seed) : _seed(seed & 0xffffu) {}

    float next()
    {
        // Worked example: from seed 0 the state becomes 1, its low 15 bits give 2 + 1/16384, and
        // the draw is about -0.99994.
        _seed = (_seed * 33797u + 1u) & 0xffffu;
        // The low 15 bits at the top of the mantissa of a float in [2, 4).
        const uint32_t bits = 0x40000000u | ((_seed & 0x7fffu) << 8);
        float value;
        // memcpy reinterprets the bits without breaking the aliasing rules that a pointer cast
        // would.
        std::memcpy(&value, &bits, sizeof(value));
        return value - 3.0f;
    }

private:
    uint32_t _seed;
};

ParticleSystem::ParticleSystem() = default;

// The texture reference released here is the one taken in setTexture.
ParticleSystem::~ParticleSystem()
{
    _particleData.release();
    if (_texture)
        _texture->release();
}

Vector<ParticleSystem*>& ParticleSystem::getAllParticleSystems()
{
    // Never destroyed: releasing systems after the Director is gone would
    // touch what no longer exists.
    static auto* instances = new Vector<ParticleSystem*>();
    return *instances;
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile)
{
    return createWith(new (std::nothrow) ParticleSystem(),
                      [&](ParticleSystem* system) { return system->initWithFile(plistFile); });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles)
{
    return createWith(new (std::nothrow) ParticleSystem(),
                      [&](ParticleSystem* system) { return system->initWithTotalParticles(numberOfParticles); });
}

// With no count given, the store holds 150 particles.
bool ParticleSystem::init() { return initWithTotalParticles(150); }

bool ParticleSystem::initWithTotalParticles(int numberOfParticles)
{
    // Counts come from files and scripts: refused before anything is sized by them.
    TS_RETURN_IF(numberOfParticles < 0 || numberOfParticles > MAX_TOTAL_PARTICLES, false,
                 "Particle system: not enough memory (%d particles asked, 0 to %d possible)", numberOfParticles,
                 MAX_TOTAL_PARTICLES);
    // The old store is released before the new one is sized, so no slot of the old population
    // survives a re-init.
    _totalParticles = numberOfParticles;
    _particleCount = 0;
    _particleData.release();
    if (!_particleData.init(numberOfParticles))
    {
        // On failure the totals are zeroed, so emissionCapacity reports 0 and addParticles emits
        // nothing.
        log("Particle system: not enough memory");
        _particleData.release();
        _totalParticles = 0;
        _allocatedParticles = 0;
        return false;
    }
    _allocatedParticles = numberOfParticles;

    // Inside a batch node, particle i starts on quad i of the system's block of the atlas.
    if (_batchNode)
    {
        for (int i = 0; i < _totalParticles; ++i)
            _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
    }
    // These defaults overwrite earlier settings of the same fields, so those properties must be
    // set after this call.
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    return true;
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    // Priority 1 orders this update among the scheduler's other updates; onExit undoes both the
    // scheduling and the registration.
    scheduleUpdateWithPriority(1);
    getAllParticleSystems().pushBack(this);
}

void ParticleSystem::onExit()
{
    unscheduleUpdate();
    Node::onExit();
    Vector<ParticleSystem*>& all = getAllParticleSystems();
    if (all.contains(this))
        all.eraseObject(this);
}

// --- emission ----------------------------------------------------------------

int ParticleSystem::emissionCapacity() const
{
    if (!_particleData.isAllocated())
        return 0;
    // Both bounds apply because the store's own maxCount can differ from the count last allocated
    // here.
    int capacity = std::min(_allocatedParticles, _particleData.maxCount);
    // In a batch node the system's quads are a block of the shared atlas, as
    // long as its total: particles beyond it would draw into a neighbour's.
    if (_batchNode)
        capacity = std::min(capacity, _totalParticles);
    return std::max(capacity, 0);
}

Vec2 ParticleSystem::currentEmitterPosition() const
{
    // RELATIVE emits from the node's position in its parent's space; GROUPED records the origin,
    // since its particles move with the node anyway.
    switch (_positionType)
    {
    case PositionType::FREE:
        return convertToWorldSpace(Vec2::ZERO);
    case PositionType::RELATIVE:
        return _position;
    default:
        return Vec2::ZERO;
    }
}

void ParticleSystem::addParticles(int count)
{
    // While paused nothing changes, not even for negative counts. One generator seeded from rand()
    // serves the whole call.
    if (_paused)
        return;
    Random random(static_cast<unsigned int>(std::rand()));

    if (count < 1)
    {
        // The sum is taken in 64 bits so that a count such as INT32_MIN cannot overflow; with 3
        // live particles and a count of -5 the result is 0.
        if (count < 0)
            _particleCount = static_cast<int>(std::max<int64_t>(0, int64_t{_particleCount} + count));
        return;
    }
    const int capacity = emissionCapacity();
    if (_particleCount >= capacity)
        return;
    // For example, with capacity 100, 95 live particles and a count of 10, only 5 are emitted.
    count = std::min(count, capacity - _particleCount);

    const int first = _particleCount;
    const int end = first + count;
    _particleCount = end;
    ParticleData& d = _particleData;

    // Each property is filled in its own loop, so for a given seed the draws come as all lives,
    // then all x positions, and so on; reordering the loops changes every result. A life clamped
    // to 0 is removed at the next update.
    for (int i = first; i < end; ++i)
        d.timeToLive[i] = std::max(0.0f, _life + _lifeVar * random.next());
    for (int i = first; i < end; ++i)
        d.posx[i] = _sourcePosition.x + _posVar.x * random.next();
    for (int i = first; i < end; ++i)
        d.posy[i] = _sourcePosition.y + _posVar.y * random.next();

    for (int i = first; i < end; ++i)
        d.colorR[i] = clampUnit(_startColor.r + _startColorVar.r * random.next());
    for (int i = first; i < end; ++i)
        d.colorG[i] = clampUnit(_startColor.g + _startColorVar.g * random.next());
    for (int i = first; i < end; ++i)
        d.colorB[i] = clampUnit(_startColor.b + _startColorVar.b * random.next());
    for (int i = first; i < end; ++i)
        d.colorA[i] = clampUnit(_startColor.a + _startColorVar.a * random.next());

    // The end colours first land in the change arrays.
    for (int i = first; i < end; ++i)
        d.deltaColorR[i] = clampUnit(_endColor.r + _endColorVar.r * random.next());
    for (int i = first; i < end; ++i)
        d.deltaColorG[i] = clampUnit(_endColor.g + _endColorVar.g * random.next());
    for (int i = first; i < end; ++i)
        d.deltaColorB[i] = clampUnit(_endColor.b + _endColorVar.b * random.next());
    for (int i = first; i < end; ++i)
        d.deltaColorA[i] = clampUnit(_endColor.a + _endColorVar.a * random.next());

    // Each end colour becomes a change per second: a start alpha of 1, an end alpha of 0 and a
    // life of 2 give -0.5.
    for (int i = first; i < end; ++i)
        d.deltaColorR[i] = (d.deltaColorR[i] - d.colorR[i]) / d.timeToLive[i];
    for (int i = first; i < end; ++i)
        d.deltaColorG[i] = (d.deltaColorG[i] - d.colorG[i]) / d.timeToLive[i];
    for (int i = first; i < end; ++i)
        d.deltaColorB[i] = (d.deltaColorB[i] - d.colorB[i]) / d.timeToLive[i];
    for (int i = first; i < end; ++i)
        d.deltaColorA[i] = (d.deltaColorA[i] - d.colorA[i]) / d.timeToLive[i];

    for (int i = first; i < end; ++i)
        d.size[i] = std::max(0.0f, _startSize + _startSizeVar * random.next());
    // The sentinel -1 leaves each particle at its start size; any other end size is clamped at 0
    // before its rate is taken.
    if (_endSize != START_SIZE_EQUAL_TO_END_SIZE)
    {
        for (int i = first; i < end; ++i)
        {
            const float endSize = std::max(0.0f, _endSize + _endSizeVar * random.next());
            d.deltaSize[i] = (endSize - d.size[i]) / d.timeToLive[i];
        }
    }
    else
    {
        std::fill(d.deltaSize + first, d.deltaSize + end, 0.0f);
    }

    for (int i = first; i < end; ++i)
        d.rotation[i] = _startSpin + _startSpinVar * random.next();
    // The rate runs from the start spin to a random end spin over the particle's life: a start of
    // 0, an end of 90 and a life of 3 give 30 degrees per second.
    for (int i = first; i < end; ++i)
    {
        const float endAngle = _endSpin + _endSpinVar * random.next();
        d.deltaRotation[i] = (endAngle - d.rotation[i]) / d.timeToLive[i];
    }

    // Every particle of one call shares the same start position.
    const Vec2 pos = currentEmitterPosition();
    std::fill(d.startPosX + first, d.startPosX + end, pos.x);
    std::fill(d.startPosY + first, d.startPosY + end, pos.y);

    // Only the arrays of the active mode are filled; the other mode's arrays keep whatever the
    // slot held before.
    if (_emitterMode == Mode::GRAVITY)
        emitGravity(first, end, random);
    else
        emitRadius(first, end, random);
}

void ParticleSystem::emitGravity(int first, int end, Random& random)
{
    ParticleData& d = _particleData;
    for (int i = first; i < end; ++i)
        d.radialAccel[i] = _radialAccel + _radialAccelVar * random.next();
    for (int i = first; i < end; ++i)
        d.tangentialAccel[i] = _tangentialAccel + _tangentialAccelVar * random.next();

    for (int i = first; i < end; ++i)
    {
        // The angle is in degrees and becomes a velocity vector: an angle of 90 and a speed of 100
        // give a velocity of about (0, 100).
        const float a = (_angle + _angleVar * random.next()) * kDegreesToRadians;
        const float s = _speed + _speedVar * random.next();
        d.dirX[i] = std::cos(a) * s;
        d.dirY[i] = std::sin(a) * s;
    }
    // The flight direction replaces the start spin; the spin's rate stays.
    if (_rotationIsDir)
    {
        // A velocity of (0, 100) gives atan2 of 90 degrees and so a rotation of -90.
        for (int i = first; i < end; ++i)
            d.rotation[i] = -std::atan2(d.dirY[i], d.dirX[i]) * kRadiansToDegrees;
    }
}

void ParticleSystem::emitRadius(int first, int end, Random& random)
{
    ParticleData& d = _particleData;
    for (int i = first; i < end; ++i)
        d.radius[i] = _startRadius + _startRadiusVar * random.next();
    for (int i = first; i < end; ++i)
        d.angle[i] = (_angle + _angleVar * random.next()) * kDegreesToRadians;
    // Converted to radians here, so moveParticles adds it straight to the angle.
    for (int i = first; i < end; ++i)
        d.degreesPerSecond[i] = (_rotatePerSecond + _rotatePerSecondVar * random.next()) * kDegreesToRadians;

    // As with sizes, -1 keeps the start radius. A start of 100, an end of 0 and a life of 4 give a
    // change of -25 per second.
    if (_endRadius != START_RADIUS_EQUAL_TO_END_RADIUS)
    {
        for (int i = first; i < end; ++i)
        {
            const float endRadius = _endRadius + _endRadiusVar * random.next();
            d.deltaRadius[i] = (endRadius - d.radius[i]) / d.timeToLive[i];
        }
    }
    else
    {
        std::fill(d.deltaRadius + first, d.deltaRadius + end, 0.0f);
    }
}

void ParticleSystem::stopSystem()
{
    // Emission stops, but live particles keep ageing in update until they die. Clearing the
    // counter keeps a later resetSystem from starting with a backlog.
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

void ParticleSystem::resetSystem()
{
    _isActive = true;
    _elapsed = 0.0f;
    // A life of 0 makes every live particle fail the liveness test at the next update, so all of
    // them are removed.
    if (_particleData.timeToLive)
        std::fill(_particleData.timeToLive, _particleData.timeToLive + _particleCount, 0.0f);
}

// --- update ------------------------------------------------------------------

void ParticleSystem::update(float dt)
{
    if (_isActive && _emissionRate != 0.0f)
    {
        // The rate becomes seconds per particle: at 50 per second, 0.02.
        const float rate = 1.0f / _emissionRate;
        const int cap = truncToInt(static_cast<float>(_totalParticles) * __totalParticleCountFactor);
        // Time only accumulates while there is room, so a full system builds no backlog.
        if (_particleCount < cap)
        {
            _emitCounter += dt;
            if (_emitCounter < 0.0f)
                _emitCounter = 0.0f;
        }
        const int emitCount =
            truncToInt(std::min(static_cast<float>(int64_t{cap} - _particleCount), _emitCounter / rate));
        addParticles(emitCount);
        _emitCounter -= rate * static_cast<float>(emitCount);

        _elapsed += dt;
        if (_elapsed < 0.0f)
            _elapsed = 0.0f;
        // A duration of -1 never stops the emitter; a duration of 0.1 stops it on the first frame
        // after 0.1 seconds have elapsed.
        if (_duration != DURATION_INFINITY && _duration < _elapsed)
            stopSystem();
    }

    // Ageing runs even when the emitter is inactive, so stopped systems still empty out.
    float* timeToLive = _particleData.timeToLive;
    for (int i = 0; i < _particleCount; ++i)
        timeToLive[i] -= dt;

    // A system that removed itself from its parent skips movement and drawing.
    if (!removeDeadParticles())
        return;
    moveParticles(dt);

    updateParticleQuads();
    if (_visible && !_batchNode)
        postStep();
}

bool ParticleSystem::removeDeadParticles()
{
    ParticleData& d = _particleData;
    int count = _particleCount;
    bool removed = false;
    // Example: lives [1, 0, 2, -1]. Slot 1 takes the -1 and the count becomes 3; slot 1 then takes
    // the 2 and the count becomes 2; the loop ends with [1, 2].
    for (int i = 0; i < count;)
    {
        // A NaN life counts as dead: it could never run out otherwise.
        if (d.timeToLive[i] > 0.0f)
        {
            ++i;
            continue;
        }
        removed = true;
        const int last = count - 1;
        if (_batchNode)
        {
            // The dead particle's quad collapses and moves with its index to the
            // end of the live range, so live particles keep distinct quads.
            const unsigned int quad = d.atlasIndex[i];
            // Quad indices outside the system's block are not disabled in the shared atlas.
            if (quad < static_cast<unsigned int>(_totalParticles))
                _batchNode->disableParticle(_atlasIndex + static_cast<int>(quad));
            copySlot(d, i, last);
            // The dead particle's quad index is parked in the slot just past the shrunk live
            // range.
            d.atlasIndex[last] = quad;
        }
        else
        {
            copySlot(d, i, last);
        }
        --count;
        // Slot i now holds the former last particle: it is checked in turn.
    }
    _particleCount = count;

    // Auto-removal happens only in the call that removes the last particle, never for a system
    // that was simply empty.
    if (removed && count == 0 && _isAutoRemoveOnFinish)
    {
        unscheduleUpdate();
        if (_parent)
            _parent->removeChild(this, true);
        return false;
    }
    return true;
}

void ParticleSystem::moveParticles(float dt)
{
    ParticleData& d = _particleData;
    const int count = _particleCount;
    // Multiplies each position step.
    const float flip = static_cast<float>(_yCoordFlipped);

    if (_emitterMode == Mode::GRAVITY)
    {
        for (int i = 0; i < count; ++i)
        {
            const float px = d.posx[i];
            const float py = d.posy[i];
            float rx = 0.0f;
            float ry = 0.0f;
            // The radial direction is the unit vector of the particle's position; the tangential
            // direction is that vector turned a quarter turn. For a particle at (3, 4) the
            // direction is (0.6, 0.8), so a radial acceleration of 10 adds (6, 8) and a tangential
            // one of 10 adds (-8, 6).
            if (px != 0.0f || py != 0.0f)
            {
                const float length = std::sqrt(px * px + py * py);
                if (length >= kNormalizeTolerance)
                {
                    rx = px / length;
                    ry = py / length;
                }
            }
            const float ra = d.radialAccel[i];
            const float ta = d.tangentialAccel[i];
            const float ax = _gravity.x + rx * ra - ry * ta;
            const float ay = _gravity.y + ry * ra + rx * ta;
            // The velocity is updated before the position, so each step moves the particle with
            // its new velocity.
            d.dirX[i] += ax * dt;
            d.dirY[i] += ay * dt;
            d.posx[i] += d.dirX[i] * dt * flip;
            d.posy[i] += d.dirY[i] * dt * flip;
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
            d.angle[i] += d.degreesPerSecond[i] * dt;
        for (int i = 0; i < count; ++i)
            d.radius[i] += d.deltaRadius[i] * dt;
        // Positions are rebuilt from the angle and radius, overwriting those set at emission: an
        // angle of 0 and a radius of 50 give (-50, 0).
        for (int i = 0; i < count; ++i)
            d.posx[i] = -std::cos(d.angle[i]) * d.radius[i];
        for (int i = 0; i < count; ++i)
            d.posy[i] = -std::sin(d.angle[i]) * d.radius[i] * flip;
    }

    for (int i = 0; i < count; ++i)
        d.colorR[i] += d.deltaColorR[i] * dt;
    for (int i = 0; i < count; ++i)
        d.colorG[i] += d.deltaColorG[i] * dt;
    for (int i = 0; i < count; ++i)
        d.colorB[i] += d.deltaColorB[i] * dt;
    for (int i = 0; i < count; ++i)
        d.colorA[i] += d.deltaColorA[i] * dt;
    // Colours are not clamped in flight; only the size is kept at 0 or more.
    for (int i = 0; i < count; ++i)
        d.size[i] = std::max(0.0f, d.size[i] + d.deltaSize[i] * dt);
    for (int i = 0; i < count; ++i)
        d.rotation[i] += d.deltaRotation[i] * dt;
}

// --- texture, blending, batch ------------------------------------------------

void ParticleSystem::setTexture(Texture2D* texture)
{
    // Assigning the same texture returns early, and the new one is retained before the old one is
    // released, so it stays referenced throughout.
    if (_texture == texture)
        return;
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc()
{
    if (!_texture)
        return;
    // Only the premultiplied default is adjusted: with a premultiplied texture, opacity is applied
    // to RGB; otherwise the blend switches to non-premultiplied. Any other blend keeps its value,
    // with opacityModifyRGB false.
    const bool premultiplied = _texture->hasPremultipliedAlpha();
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
    {
        if (premultiplied)
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc)
{
    // Unlike updateBlendFunc, this leaves opacityModifyRGB as it was.
    if (_blendFunc != blendFunc)
        _blendFunc = blendFunc;
}

bool ParticleSystem::isBlendAdditive() const { return _blendFunc == BlendFunc::ADDITIVE; }

void ParticleSystem::setBlendAdditive(bool additive)
{
    // Turning additive blending off picks the blend from the texture's alpha format, and the
    // premultiplied one when there is no texture.
    if (additive)
        _blendFunc = BlendFunc::ADDITIVE;
    else if (_texture && !_texture->hasPremultipliedAlpha())
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    else
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    // Passing null detaches the system and leaves the atlas indices as they are.
    _batchNode = batchNode;
    if (batchNode && _particleData.atlasIndex)
    {
        // Resets the slots to the identity mapping, so each live particle starts on its own quad
        // of the new block.
        const int slots = std::min(_totalParticles, _allocatedParticles);
        for (int i = 0; i < slots; ++i)
            _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
    }
}

void ParticleSystem::setTotalParticles(int totalParticles)
{
    // More than the allocated slots would let emission write past the arrays.
    _totalParticles = std::max(0, std::min(totalParticles, _allocatedParticles));
}

} // namespace tessera
