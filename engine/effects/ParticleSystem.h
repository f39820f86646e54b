#pragma once

#include <cstdint>
#include <string>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "core/math/Vec2.h"
#include "effects/ParticleData.h"
#include "effects/PlayableProtocol.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace tessera {

class ParticleBatchNode;
class Texture2D;

// A node that emits, ages and moves a bounded population of particles, either
// under gravity with radial and tangential acceleration or on spirals around
// the emitter. It simulates once per frame from the scheduler (priority 1, so
// after the frame's actions) while it is running, and does not draw:
// ParticleSystemQuad turns the particles into quads in the two hooks
// updateParticleQuads and postStep.
class ParticleSystem : public Node, public TextureProtocol, public PlayableProtocol
{
public:
    enum class Mode : int32_t
    {
        GRAVITY = 0,
        RADIUS = 1,
    };

    enum class PositionType : int32_t
    {
        // Particles stay where they were emitted, in world space.
        FREE = 0,
        // Particles follow the emitter's parent, not the emitter itself.
        RELATIVE = 1,
        // Particles move with the emitter.
        GROUPED = 2,
    };

    // The emitter runs until stopped.
    static constexpr float DURATION_INFINITY = -1.0f;
    // An end size of this keeps every particle at its start size.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    // An end radius of this keeps every particle at its start radius.
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    // Most particles one system holds (files and scripts are capped here).
    static constexpr int MAX_TOTAL_PARTICLES = ParticleData::MAX_COUNT;
    // Largest embedded texture text a particle file may carry (base64 characters).
    static constexpr size_t MAX_EMBEDDED_TEXTURE_TEXT = 16 * 1024 * 1024;

    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    // Every particle system on stage, in the order they entered.
    static Vector<ParticleSystem*>& getAllParticleSystems();

    ParticleSystem();
    ~ParticleSystem() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    virtual void updateParticleQuads() {}
    virtual void postStep() {}
    virtual void updateWithNoTime() { update(0.0f); }
    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // Gravity mode.
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speed) { _speedVar = speed; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float t) { _radialAccel = t; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }

    // Radius mode.
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float startRadius) { _startRadius = startRadius; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float startRadiusVar) { _startRadiusVar = startRadiusVar; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float endRadius) { _endRadius = endRadius; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float endRadiusVar) { _endRadiusVar = endRadiusVar; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

    virtual bool isActive() const { return _isActive; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual int getTotalParticles() const { return _totalParticles; }
    // Here only the cap changes, kept within the allocated slots (the quad
    // system allocates more).
    virtual void setTotalParticles(int totalParticles);

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    void start() override { resetSystem(); }
    void stop() override { stopSystem(); }

    virtual bool initWithTotalParticles(int numberOfParticles);
    virtual bool isPaused() const { return _paused; }
    virtual void pauseEmissions() { _paused = true; }
    virtual void resumeEmissions() { _paused = false; }
    virtual void updateBlendFunc();

    // Particle files (property lists): every emitter property under its key,
    // the texture by name or embedded. The texture name is resolved against
    // `dirname` (the particle file's folder).
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);

    // Emits up to `count` particles at once, as many as there are free slots
    // (none without a particle store); a negative count shortens the live range.
    void addParticles(int count);
    void stopSystem();
    void resetSystem();
    bool isFull() const { return _particleCount == _totalParticles; }

    // Plain accessors.
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    int getParticleCount() const { return _particleCount; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& pos) { _posVar = pos; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float startSize) { _startSize = startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float endSize) { _endSize = endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float pinVar) { _startSpinVar = pinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float endSpin) { _endSpin = endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    bool isSourcePositionCompatible() const { return _sourcePositionCompatible; }
    void setSourcePositionCompatible(bool sourcePositionCompatible)
    {
        _sourcePositionCompatible = sourcePositionCompatible;
    }
    const std::string& getResourceFile() const { return _plistFile; }
    const std::string& getConfigName() const { return _configName; }
    int getYCoordFlipped() const { return _yCoordFlipped; }
    int getAllocatedParticles() const { return _allocatedParticles; }
    // The particle arrays, for tests and tools that inspect particles.
    const ParticleData& getParticleData() const { return _particleData; }

    // Scales the cap at every emission step (1 at start).
    static float getTotalParticleCountFactor() { return __totalParticleCountFactor; }

protected:
    // Slots new particles may use: the allocated ones, and in a batch node no
    // more than the system's block of the atlas.
    int emissionCapacity() const;
    // The emission point of new particles, by position type.
    Vec2 currentEmitterPosition() const;
    // Texture part of the file: false when embedded data fails to decode.
    bool initTextureWithDictionary(const ValueMap& dictionary, const std::string& dirname);

    bool _isAutoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0.0f;

    Vec2 _gravity;
    float _speed = 0.0f;
    float _speedVar = 0.0f;
    float _tangentialAccel = 0.0f;
    float _tangentialAccelVar = 0.0f;
    float _radialAccel = 0.0f;
    float _radialAccelVar = 0.0f;
    bool _rotationIsDir = false;

    float _startRadius = 0.0f;
    float _startRadiusVar = 0.0f;
    float _endRadius = 0.0f;
    float _endRadiusVar = 0.0f;
    float _rotatePerSecond = 0.0f;
    float _rotatePerSecondVar = 0.0f;

    ParticleData _particleData;
    std::string _configName;
    float _emitCounter = 0.0f;
    // Not retained: the batch node owns the system.
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    float _emissionRate = 0.0f;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;
    bool _paused = false;
    bool _sourcePositionCompatible = true;

    static Vector<ParticleSystem*> __allInstances;
    static float __totalParticleCountFactor;

private:
    // The system's own 16-bit generator, seeded from rand() at each emission.
    class Random;

    void emitGravity(int first, int end, Random& random);
    void emitRadius(int first, int end, Random& random);
    // Removes the dead particles; false when the system left its parent.
    bool removeDeadParticles();
    void moveParticles(float dt);
};

} // namespace tessera
