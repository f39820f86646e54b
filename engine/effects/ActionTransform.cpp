/*
 * Implements the transform interval actions by one pattern. Each create forwards its arguments to
 * createWithDuration, and the matching init overload records the requested values. startWithTarget
 * then reads the node's current state and derives the deltas for that run, and update writes start
 * plus delta scaled by the progress fraction `time`. The To variants reuse their By base and only
 * recompute the delta at start; their reverse returns null. startWithTarget must run before
 * update, and both return early on a null target.
 */
#include "effects/ActionTransform.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "scene/Node.h"

namespace tessera {

namespace {

// The change from `start` to `end` the shorter way round: at most 180 degrees.
float shorterTurn(float start, float end)
{
    // Only one correction of 360 is made in each direction. For start 10 and end 350 the raw
    // difference is 340, which becomes -20, a 20-degree turn backwards. A difference of exactly
    // 180 or -180 is left as it is.
    float diff = end - start;
    if (diff > 180.0f)
        diff -= 360.0f;
    if (diff < -180.0f)
        diff += 360.0f;
    return diff;
}

// fmodf toward the sign of the angle: positive angles by `period`, the others by -`period`.
float reduceAngle(float angle, float period)
{
    // std::fmod keeps the sign of the angle and a magnitude below one period: 370 gives 10, -370
    // gives -10, and 0 stays 0.
    return angle > 0.0f ? std::fmod(angle, period) : std::fmod(angle, -period);
}

// Cubic Bernstein form: the result is a at t = 0 and d at t = 1, while b and c pull the curve
// between them. At t = 0.5 the four weights are 1/8, 3/8, 3/8 and 1/8.
float bezierat(float a, float b, float c, float d, float t)
{
    return std::pow(1.0f - t, 3.0f) * a + 3.0f * t * std::pow(1.0f - t, 2.0f) * b +
           3.0f * std::pow(t, 2.0f) * (1.0f - t) * c + std::pow(t, 3.0f) * d;
}

} // namespace

// ---- MoveBy, MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition)
{
    return createWithDuration<MoveBy>(duration, deltaPosition);
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition)
{
    return createWithDuration<MoveBy>(duration, deltaPosition);
}

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    // The 2D form stores z as 0. _is3D only picks the overload used by clone and reverse; update
    // always moves in 3D, so a 2D MoveBy leaves z where it was.
    _positionDelta = Vec3(deltaPosition.x, deltaPosition.y, 0.0f);
    _is3D = false;
    return true;
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _positionDelta = deltaPosition;
    _is3D = true;
    return true;
}

MoveBy* MoveBy::clone() const
{
    // The 2D form is rebuilt through the Vec2 overload, so the copy keeps _is3D false.
    return _is3D ? MoveBy::create(_duration, _positionDelta)
                 : MoveBy::create(_duration, Vec2(_positionDelta.x, _positionDelta.y));
}

MoveBy* MoveBy::reverse() const
{
    return _is3D ? MoveBy::create(_duration, -_positionDelta)
                 : MoveBy::create(_duration, Vec2(-_positionDelta.x, -_positionDelta.y));
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Setting previous equal to start makes the first update see no outside movement.
    _previousPosition = _startPosition = target->getPosition3D();
}

void MoveBy::update(float time)
{
    if (!_target)
        return;
    // Whatever moved the node since the last update is kept.
    const Vec3 current = _target->getPosition3D();
    // Worked case: start (0,0), delta (100,0). At time 0.5 the node is set to (50,0). If other
    // code then moves it to (60,0), the next update at time 1 shifts start to (10,0) and places
    // the node at (110,0).
    _startPosition = _startPosition + (current - _previousPosition);
    const Vec3 newPosition = _startPosition + _positionDelta * time;
    _target->setPosition3D(newPosition);
    _previousPosition = newPosition;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) { return createWithDuration<MoveTo>(duration, position); }

MoveTo* MoveTo::create(float duration, const Vec3& position) { return createWithDuration<MoveTo>(duration, position); }

bool MoveTo::initWithDuration(float duration, const Vec2& position)
{
    // The base is given a zero delta here because the real delta is set from the node's position
    // at every start. With a Vec2 target, _endPosition has z 0, so the node's z is also driven to
    // 0.
    if (!MoveBy::initWithDuration(duration, Vec2::ZERO))
        return false;
    _endPosition = Vec3(position.x, position.y, 0.0f);
    return true;
}

bool MoveTo::initWithDuration(float duration, const Vec3& position)
{
    if (!MoveBy::initWithDuration(duration, Vec3::ZERO))
        return false;
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const { return MoveTo::create(_duration, _endPosition); }

MoveTo* MoveTo::reverse() const { return nullptr; }

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    if (!target)
        return;
    // Computed after MoveBy has captured start and previous, so each run covers exactly the
    // distance from the current position to the target.
    _positionDelta = _endPosition - target->getPosition3D();
}

// ---- JumpBy, JumpTo

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps)
{
    return createWithDuration<JumpBy>(duration, position, height, jumps);
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    // Checked before the base init so a negative count fails without touching any state.
    // JumpBy::initWithDuration repeats the check.
    TS_RETURN_IF(jumps < 0, false, "JumpBy::initWithDuration error: Number of jumps must be >= 0");
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const { return JumpBy::create(_duration, _delta, _height, _jumps); }

JumpBy* JumpBy::reverse() const { return JumpBy::create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Only the 2D position is read and written, so z is never changed by a jump.
    _previousPos = _startPosition = target->getPosition();
}

void JumpBy::update(float time)
{
    if (!_target)
        return;
    // frac runs from 0 to 1 once per jump and the parabola peaks at _height when frac is 0.5. With
    // 2 jumps at time 0.25, frac is 0.5 and y is _height plus a quarter of _delta.y. At time 1,
    // frac is 0, so the node lands exactly on the delta. With 0 jumps there is no hop, only a
    // straight line.
    const float frac = std::fmod(time * static_cast<float>(_jumps), 1.0f);
    float y = _height * 4.0f * frac * (1.0f - frac);
    y += _delta.y * time;
    const float x = _delta.x * time;

    const Vec2 current = _target->getPosition();
    // The same carrying of outside moves as in MoveBy::update, applied in 2D.
    _startPosition = _startPosition + (current - _previousPos);
    const Vec2 newPosition = _startPosition + Vec2(x, y);
    _target->setPosition(newPosition);
    _previousPos = newPosition;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    return createWithDuration<JumpTo>(duration, position, height, jumps);
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    TS_RETURN_IF(jumps < 0, false, "JumpTo::initWithDuration error:Number of jumps must be >= 0");
    if (!JumpBy::initWithDuration(duration, position, height, jumps))
        return false;
    _endPosition = position;
    return true;
}

JumpTo* JumpTo::clone() const { return JumpTo::create(_duration, _endPosition, _height, _jumps); }

JumpTo* JumpTo::reverse() const { return nullptr; }

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    if (!target)
        return;
    // Uses the start just captured, so each run heads for the same absolute point wherever the
    // node began.
    _delta = _endPosition - _startPosition;
}

// ---- BezierBy, BezierTo

BezierBy* BezierBy::create(float t, const ccBezierConfig& c) { return createWithDuration<BezierBy>(t, c); }

bool BezierBy::initWithDuration(float t, const ccBezierConfig& c)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    _config = c;
    return true;
}

BezierBy* BezierBy::clone() const { return BezierBy::create(_duration, _config); }

BezierBy* BezierBy::reverse() const
{
    ccBezierConfig r;
    r.endPosition = -_config.endPosition;
    // The reversed curve begins at the old end point, so every point is made relative to it and
    // the control points swap order. For end (100,0) with controls (0,50) and (100,50), the result
    // is end (-100,0) with controls (0,50) and (-100,50): the same path traced backwards.
    r.controlPoint_1 = _config.controlPoint_2 - _config.endPosition;
    r.controlPoint_2 = _config.controlPoint_1 - _config.endPosition;
    return BezierBy::create(_duration, r);
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float time)
{
    if (!_target)
        return;
    const float xb = _config.controlPoint_1.x;
    const float xc = _config.controlPoint_2.x;
    const float xd = _config.endPosition.x;
    const float yb = _config.controlPoint_1.y;
    const float yc = _config.controlPoint_2.y;
    const float yd = _config.endPosition.y;
    // The first point is 0 because the curve is relative to the start. At time 1 the node reaches
    // start plus endPosition.
    const float x = bezierat(0.0f, xb, xc, xd, time);
    const float y = bezierat(0.0f, yb, yc, yd, time);

    const Vec2 current = _target->getPosition();
    _startPosition = _startPosition + (current - _previousPosition);
    const Vec2 newPosition = _startPosition + Vec2(x, y);
    _target->setPosition(newPosition);
    _previousPosition = newPosition;
}

BezierTo* BezierTo::create(float t, const ccBezierConfig& c) { return createWithDuration<BezierTo>(t, c); }

bool BezierTo::initWithDuration(float t, const ccBezierConfig& c)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    _toConfig = c;
    return true;
}

BezierTo* BezierTo::clone() const { return BezierTo::create(_duration, _toConfig); }

BezierTo* BezierTo::reverse() const { return nullptr; }

void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    if (!target)
        return;
    // Converts the absolute points into offsets from the captured start, which is the form
    // BezierBy::update expects.
    _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

namespace {

// A node's rotation as the rotate actions keep it: the 3D angles, or the two
// skew angles in x and y (z left as it was).
void readRotation(const Node* target, bool is3D, Vec3* angle)
{
    if (is3D)
        *angle = target->getRotation3D();
    else
    {
        angle->x = target->getRotationSkewX();
        angle->y = target->getRotationSkewY();
    }
}

void writeRotation(Node* target, bool is3D, const Vec3& angle)
{
    if (is3D)
        target->setRotation3D(angle);
    else
    {
        target->setRotationSkewX(angle.x);
        target->setRotationSkewY(angle.y);
    }
}

} // namespace

// ---- RotateTo, RotateBy

RotateTo* RotateTo::create(float duration, float dstAngle)
{
    // A single angle is used for both rotation skews, which keeps the action in 2D mode.
    return createWithDuration<RotateTo>(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY)
{
    return createWithDuration<RotateTo>(duration, dstAngleX, dstAngleY);
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D)
{
    return createWithDuration<RotateTo>(duration, dstAngle3D);
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _dstAngle.x = dstAngleX;
    _dstAngle.y = dstAngleY;
    _is3D = false;
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _dstAngle = dstAngle3D;
    _is3D = true;
    return true;
}

RotateTo* RotateTo::clone() const
{
    return _is3D ? RotateTo::create(_duration, _dstAngle) : RotateTo::create(_duration, _dstAngle.x, _dstAngle.y);
}

RotateTo* RotateTo::reverse() const { return nullptr; }

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    readRotation(target, _is3D, &_startAngle);
    // Worked case: a node at 370 with a destination of 0 is reduced to 10 and gets a difference of
    // -10, so it turns 10 degrees back rather than 370.
    _startAngle.x = reduceAngle(_startAngle.x, 360.0f);
    _diffAngle.x = shorterTurn(_startAngle.x, _dstAngle.x);
    _startAngle.y = reduceAngle(_startAngle.y, 360.0f);
    _diffAngle.y = shorterTurn(_startAngle.y, _dstAngle.y);
    _startAngle.z = reduceAngle(_startAngle.z, 360.0f);
    _diffAngle.z = shorterTurn(_startAngle.z, _dstAngle.z);
}

void RotateTo::update(float time)
{
    if (!_target)
        return;
    // In 2D mode the z start and z difference are still computed, but writeRotation never writes
    // z.
    writeRotation(_target, _is3D, _startAngle + _diffAngle * time);
}

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return createWithDuration<RotateBy>(duration, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y)
{
    return createWithDuration<RotateBy>(duration, deltaAngleZ_X, deltaAngleZ_Y);
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D)
{
    return createWithDuration<RotateBy>(duration, deltaAngle3D);
}

bool RotateBy::initWithDuration(float duration, float deltaAngle)
{
    // One angle is used for both skew rotations, so the action stays in 2D mode.
    return initWithDuration(duration, deltaAngle, deltaAngle);
}

bool RotateBy::initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _deltaAngle.x = deltaAngleZ_X;
    _deltaAngle.y = deltaAngleZ_Y;
    _is3D = false;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _deltaAngle = deltaAngle3D;
    _is3D = true;
    return true;
}

RotateBy* RotateBy::clone() const
{
    return _is3D ? RotateBy::create(_duration, _deltaAngle) : RotateBy::create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const
{
    return _is3D ? RotateBy::create(_duration, -_deltaAngle)
                 : RotateBy::create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Angles are read unreduced and the delta is never wrapped, so a delta of 720 spins the node
    // twice.
    readRotation(target, _is3D, &_startAngle);
}

void RotateBy::update(float time)
{
    if (!_target)
        return;
    writeRotation(_target, _is3D, _startAngle + _deltaAngle * time);
}

// ---- ScaleTo, ScaleBy

ScaleTo* ScaleTo::create(float duration, float s) { return createWithDuration<ScaleTo>(duration, s); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy) { return createWithDuration<ScaleTo>(duration, sx, sy); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz)
{
    return createWithDuration<ScaleTo>(duration, sx, sy, sz);
}

// A single factor also sets z. The two-factor form sets z to 1, so it drives the node's z scale to
// 1.
bool ScaleTo::initWithDuration(float duration, float s) { return initWithDuration(duration, s, s, s); }

bool ScaleTo::initWithDuration(float duration, float sx, float sy) { return initWithDuration(duration, sx, sy, 1.0f); }

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const { return ScaleTo::create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

ScaleTo* ScaleTo::reverse() const { return nullptr; }

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // The deltas are fixed at start, so update interpolates linearly from the scale captured at
    // that moment.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float time)
{
    if (!_target)
        return;
    _target->setScaleX(_startScaleX + _deltaX * time);
    _target->setScaleY(_startScaleY + _deltaY * time);
    _target->setScaleZ(_startScaleZ + _deltaZ * time);
}

ScaleBy* ScaleBy::create(float duration, float s) { return createWithDuration<ScaleBy>(duration, s); }

ScaleBy* ScaleBy::create(float duration, float sx, float sy) { return createWithDuration<ScaleBy>(duration, sx, sy); }

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz)
{
    return createWithDuration<ScaleBy>(duration, sx, sy, sz);
}

ScaleBy* ScaleBy::clone() const { return ScaleBy::create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

ScaleBy* ScaleBy::reverse() const
{
    // Each factor is inverted, so 2 becomes 0.5. Running the reverse after the original brings the
    // scale back to where it was.
    return ScaleBy::create(_duration, 1.0f / _endScaleX, 1.0f / _endScaleY, 1.0f / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    if (!target)
        return;
    // The base stored factors in _end*, so the delta is start times factor minus start. A start of
    // 2 with a factor of 1.5 gives a delta of 1, so the scale ends at 3.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

// ---- SkewTo, SkewBy

SkewTo* SkewTo::create(float t, float sx, float sy) { return createWithDuration<SkewTo>(t, sx, sy); }

bool SkewTo::initWithDuration(float t, float sx, float sy)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    _endSkewX = sx;
    _endSkewY = sy;
    return true;
}

SkewTo* SkewTo::clone() const { return SkewTo::create(_duration, _endSkewX, _endSkewY); }

SkewTo* SkewTo::reverse() const { return nullptr; }

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // x is reduced modulo 180 but y modulo 360: kept as the engine always did.
    _startSkewX = reduceAngle(target->getSkewX(), 180.0f);
    _deltaX = shorterTurn(_startSkewX, _endSkewX);
    _startSkewY = reduceAngle(target->getSkewY(), 360.0f);
    _deltaY = shorterTurn(_startSkewY, _endSkewY);
}

void SkewTo::update(float time)
{
    if (!_target)
        return;
    // Linear in time from the reduced start skews, using the wrapped deltas computed at start.
    _target->setSkewX(_startSkewX + _deltaX * time);
    _target->setSkewY(_startSkewY + _deltaY * time);
}

SkewBy* SkewBy::create(float t, float deltaSkewX, float deltaSkewY)
{
    return createWithDuration<SkewBy>(t, deltaSkewX, deltaSkewY);
}

bool SkewBy::initWithDuration(float t, float deltaSkewX, float deltaSkewY)
{
    // The deltas pass through the base init as end skews. _skewX and _skewY keep the raw deltas
    // that clone, reverse and startWithTarget read.
    if (!SkewTo::initWithDuration(t, deltaSkewX, deltaSkewY))
        return false;
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return true;
}

SkewBy* SkewBy::clone() const { return SkewBy::create(_duration, _skewX, _skewY); }

SkewBy* SkewBy::reverse() const { return SkewBy::create(_duration, -_skewX, -_skewY); }

void SkewBy::startWithTarget(Node* target)
{
    SkewTo::startWithTarget(target);
    if (!target)
        return;
    // Replaces the shorter-turn deltas computed by SkewTo with the raw ones, so a delta of 270 is
    // kept whole. The end skews are updated too, but update reads only start and delta.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

} // namespace tessera
