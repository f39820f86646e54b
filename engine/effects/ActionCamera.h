#pragma once

#include "core/math/Vec3.h"
#include "effects/ActionInterval.h"

namespace tessera {

// Tilts its target in 3D with an additional look-at transform about the
// target's anchor point, written whenever the eye, centre or up is set. Run
// by itself it only waits for its duration. The target keeps the last
// transform after the action ends.
class ActionCamera : public ActionInterval
{
public:
    ActionCamera();

    void startWithTarget(Node* target) override;
    // A new default camera action: duration, eye, centre and up are not copied.
    ActionCamera* clone() const override;
    // The action run backwards in time.
    ActionInterval* reverse() const override;
    // Only waits: without this the base would log "override me" every frame.
    void update(float /*time*/) override {}

    // Each stores the vector and writes the transform to the target; with no
    // target yet there is nothing to write to, so only the vector is kept.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getEye() const { return _eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return _center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return _up; }

protected:
    ~ActionCamera() override = default;

    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

// Moves the camera eye over a sphere around the centre: radius, zenith (angle
// Z) and azimuth (angle X) go from their start values by their deltas. A start
// value of not-a-number is taken from the eye at start. The eye stays within a
// few FLT_EPSILON of the centre, so the radius only sets proportions: the
// transform is a pure rotation.
class OrbitCamera : public ActionCamera
{
public:
    OrbitCamera() = default;

    // Angles in degrees.
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                               float deltaAngleX);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    // The eye relative to the centre in spherical form: the radius in units
    // of FLT_EPSILON, the zenith and the azimuth in radians.
    void sphericalRadius(float* r, float* zenith, float* azimuth);

    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);

protected:
    ~OrbitCamera() override = default;

    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

} // namespace tessera
