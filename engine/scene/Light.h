#pragma once

#include "core/Color.h"
#include "core/math/Vec3.h"
#include "scene/Node.h"

namespace tessera {

enum class LightType
{
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

// A light source carried as a node: its colour is the node's colour. While
// on stage under a scene it is listed in the scene's lights; nothing draws
// with it, it keeps its parameters for scripts.
class BaseLight : public Node
{
public:
    void onEnter() override;
    void onExit() override;
    virtual LightType getLightType() const = 0;

    float getIntensity() const { return _intensity; }
    void setIntensity(float intensity) { _intensity = intensity; }
    unsigned int getLightFlag() const { return _lightFlag; }
    void setLightFlag(unsigned int flag) { _lightFlag = flag; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

protected:
    BaseLight() = default;
    // Turns the node so that its negative z axis points along the direction.
    void setRotationFromDirection(const Vec3& direction);

    float _intensity = 1.0f;
    unsigned int _lightFlag = 1;
    bool _enabled = true;
};

class DirectionLight : public BaseLight
{
public:
    // Public for scripts' new: an object made this way starts uninitialised.
    DirectionLight() = default;
    static DirectionLight* create(const Vec3& direction, const Color3B& color);
    LightType getLightType() const override { return LightType::DIRECTIONAL; }

    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    // The node's negative z axis, in the parent's space or the world's.
    Vec3 getDirection() const;
    Vec3 getDirectionInWorld() const;
};

class PointLight : public BaseLight
{
public:
    // Public for scripts' new: an object made this way starts uninitialised.
    PointLight() = default;
    static PointLight* create(const Vec3& position, const Color3B& color, float range);
    LightType getLightType() const override { return LightType::POINT; }

    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }

protected:
    float _range = 0.0f;
};

// Angles in radians; their cosines are kept with them.
class SpotLight : public BaseLight
{
public:
    // Public for scripts' new: an object made this way starts uninitialised.
    SpotLight() = default;
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range);
    LightType getLightType() const override { return LightType::SPOT; }

    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    Vec3 getDirection() const;
    Vec3 getDirectionInWorld() const;
    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    float _range = 0.0f;
    float _innerAngle = 0.0f;
    float _cosInnerAngle = 1.0f;
    float _outerAngle = 0.0f;
    float _cosOuterAngle = 1.0f;
};

class AmbientLight : public BaseLight
{
public:
    // Public for scripts' new: an object made this way starts uninitialised.
    AmbientLight() = default;
    static AmbientLight* create(const Color3B& color);
    LightType getLightType() const override { return LightType::AMBIENT; }
};

} // namespace tessera
