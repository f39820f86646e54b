/*
 * Turns lights into nodes that register themselves with the scene they enter. Each light keeps its
 * parameters for scripts. A light's direction is not stored: setRotationFromDirection rotates the
 * node, and the getters read the node's negative z axis back from its transforms. Spot lights keep
 * the cosines of their angles next to the angles.
 */
#include "scene/Light.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/math/MathBase.h"
#include "scene/Scene.h"

namespace tessera {

namespace {

// The negative z axis of a matrix.
Vec3 negativeZ(const Mat4& m) { return Vec3(-m.m[8], -m.m[9], -m.m[10]); }

} // namespace

// Yaw comes from the horizontal part of the direction and pitch from its height above that plane,
// and roll stays 0. For example, (0,0,-1) gives horizontal 1 and both angles 0, because the node's
// negative z already points that way.
void BaseLight::setRotationFromDirection(const Vec3& direction)
{
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float y = MATH_RAD_TO_DEG(std::atan2(-direction.x, -direction.z));
    const float x = -MATH_RAD_TO_DEG(std::atan2(-direction.y, horizontal));
    setRotation3D(Vec3(x, y, 0.0f));
}

void BaseLight::onEnter()
{
    // The light registers before Node::onEnter runs, so the scene already lists it while its
    // children enter. The check against the list keeps a light from being listed twice.
    if (Scene* scene = getScene())
    {
        auto& lights = scene->_lights;
        if (std::find(lights.begin(), lights.end(), this) == lights.end())
            lights.push_back(this);
    }
    Node::onEnter();
}

void BaseLight::onExit()
{
    // The light is removed before Node::onExit, while getScene still finds the scene. A light that
    // is not listed is left alone.
    if (Scene* scene = getScene())
    {
        auto& lights = scene->_lights;
        auto it = std::find(lights.begin(), lights.end(), this);
        if (it != lights.end())
            lights.erase(it);
    }
    Node::onExit();
}

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color)
{
    return createWith(new (std::nothrow) DirectionLight(), [&](DirectionLight* light) {
        light->setRotationFromDirection(direction);
        light->setColor(color);
        return true;
    });
}

Vec3 DirectionLight::getDirection() const { return negativeZ(getNodeToParentTransform()); }

Vec3 DirectionLight::getDirectionInWorld() const { return negativeZ(getNodeToWorldTransform()); }

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range)
{
    return createWith(new (std::nothrow) PointLight(), [&](PointLight* light) {
        light->setPosition3D(position);
        light->setColor(color);
        // The range is stored as given; nothing here checks it.
        light->_range = range;
        return true;
    });
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range)
{
    return createWith(new (std::nothrow) SpotLight(), [&](SpotLight* light) {
        // The rotation and the position are set independently, so their order does not matter.
        light->setRotationFromDirection(direction);
        light->setPosition3D(position);
        light->setColor(color);
        light->setInnerAngle(innerAngle);
        light->setOuterAngle(outerAngle);
        light->_range = range;
        return true;
    });
}

Vec3 SpotLight::getDirection() const { return negativeZ(getNodeToParentTransform()); }

Vec3 SpotLight::getDirectionInWorld() const { return negativeZ(getNodeToWorldTransform()); }

void SpotLight::setInnerAngle(float angle)
{
    _innerAngle = angle;
    // The cosine is refreshed together with the angle, so both always belong to the same value.
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle)
{
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

AmbientLight* AmbientLight::create(const Color3B& color)
{
    return createWith(new (std::nothrow) AmbientLight(), [&](AmbientLight* light) {
        light->setColor(color);
        return true;
    });
}

} // namespace tessera
