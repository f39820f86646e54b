/*
 * Tilts a node in 3D by turning an eye, a centre and an up vector into a look-at matrix, applied
 * about the node's anchor point as its additional transform. ActionCamera writes that transform
 * whenever a vector is set on a started action and otherwise only waits. OrbitCamera moves the eye
 * over a sphere on each update. Its startWithTarget must run first, because it fills any
 * not-a-number start values from the current eye.
 */
#include "effects/ActionCamera.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "core/math/Mat4.h"
#include "effects/ActionReverseTime.h"
#include "scene/Node.h"

namespace tessera {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kPi = 3.1415927f;

} // namespace

// A look-at needs the eye apart from the centre to have a viewing direction; FLT_EPSILON along z
// gives one, with up along y.
ActionCamera::ActionCamera() : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, FLT_EPSILON), _up(0.0f, 1.0f, 0.0f) {}

void ActionCamera::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }

ActionCamera* ActionCamera::clone() const
{
    return createWith(new (std::nothrow) ActionCamera(), [](ActionCamera*) { return true; });
}

ActionInterval* ActionCamera::reverse() const { return ReverseTime::create(const_cast<ActionCamera*>(this)); }

void ActionCamera::setEye(const Vec3& eye)
{
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z) { setEye(Vec3(x, y, z)); }

void ActionCamera::setCenter(const Vec3& center)
{
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up)
{
    _up = up;
    updateTransform();
}

void ActionCamera::updateTransform()
{
    if (!_target)
        return;
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);

    const Vec2 anchor = _target->getAnchorPointInPoints();
    const bool needsTranslation = !anchor.isZero();

    // Putting the look-at between a move to the anchor and a move back makes the anchor the pivot;
    // with a zero anchor both translations are skipped.
    Mat4 transform;
    if (needsTranslation)
    {
        Mat4 translation;
        Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &translation);
        transform = transform * translation;
    }
    transform = transform * lookAt;
    if (needsTranslation)
    {
        Mat4 translation;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &translation);
        transform = transform * translation;
    }
    _target->setAdditionalTransform(&transform);
}

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX)
{
    return createWithDuration<OrbitCamera>(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // Deltas are converted once here; the start angles wait for startWithTarget because they may
    // still be not-a-number.
    _radDeltaZ = deltaAngleZ * kDegreesToRadians;
    _radDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

OrbitCamera* OrbitCamera::clone() const
{
    return OrbitCamera::create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target)
{
    ActionCamera::startWithTarget(target);

    float r = 0.0f;
    float zenith = 0.0f;
    float azimuth = 0.0f;
    // With the default eye (0, 0, FLT_EPSILON) and centre at the origin this yields zenith acos(1)
    // = 0, azimuth asin(0) = 0 and radius 1, so not-a-number start values become radius 1 and
    // angles 0.
    sphericalRadius(&r, &zenith, &azimuth);
    if (std::isnan(_radius))
        _radius = r;
    if (std::isnan(_angleZ))
        _angleZ = zenith * kRadiansToDegrees;
    if (std::isnan(_angleX))
        _angleX = azimuth * kRadiansToDegrees;

    _radZ = _angleZ * kDegreesToRadians;
    _radX = _angleX * kDegreesToRadians;
}

void OrbitCamera::update(float time)
{
    if (!_target)
        return;
    // Scaling by FLT_EPSILON undoes the division in sphericalRadius and keeps the eye right beside
    // the centre, so only its direction matters.
    const float r = (_radius + _deltaRadius * time) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * time;
    const float xa = _radX + _radDeltaX * time;

    // Spherical to Cartesian: with zenith 0 the eye is r past the centre along z; zenith 90
    // degrees and azimuth 0 put it r along x.
    const float i = std::sin(za) * std::cos(xa) * r + _center.x;
    const float j = std::sin(za) * std::sin(xa) * r + _center.y;
    const float k = std::cos(za) * r + _center.z;
    setEye(i, j, k);
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    const float x = _eye.x - _center.x;
    const float y = _eye.y - _center.y;
    const float z = _eye.z - _center.z;

    float r = std::sqrt(x * x + y * y + z * z);
    float s = std::sqrt(x * x + y * y);
    // Both lengths are floored to FLT_EPSILON so the divisions below never divide by zero when the
    // eye lies on the z axis or on the centre.
    if (s == 0.0f)
        s = FLT_EPSILON;
    if (r == 0.0f)
        r = FLT_EPSILON;

    if (zenith)
        *zenith = std::acos(z / r);
    if (azimuth)
        *azimuth = x < 0.0f ? kPi - std::asin(y / s) : std::asin(y / s);
    if (newRadius)
        *newRadius = r / FLT_EPSILON;
}

} // namespace tessera
