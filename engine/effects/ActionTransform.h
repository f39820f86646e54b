#pragma once

#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "effects/ActionInterval.h"

namespace tessera {

// Interval actions that animate position, rotation, scale and skew through
// the node's setters. Start values are captured at each start, so a By
// action run again goes on from where the node is. The position actions
// stack: moves that other code made since their last update are carried
// along, so several of them on one node add up.

// Moves by a delta.
class MoveBy : public ActionInterval
{
public:
    MoveBy() = default;

    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, const Vec2& deltaPosition);
    bool initWithDuration(float duration, const Vec3& deltaPosition);

protected:
    ~MoveBy() override = default;

    bool _is3D = false;
    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

// Moves to a position; a Vec2 position brings z to 0.
class MoveTo : public MoveBy
{
public:
    MoveTo() = default;

    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // A To action cannot be reversed: null.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

    bool initWithDuration(float duration, const Vec2& position);
    bool initWithDuration(float duration, const Vec3& position);

protected:
    ~MoveTo() override = default;

    Vec3 _endPosition;
};

// Moves by a delta in a number of parabolic jumps of the given height above
// the straight line.
class JumpBy : public ActionInterval
{
public:
    JumpBy() = default;

    // Null for a negative number of jumps (logged).
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

protected:
    ~JumpBy() override = default;

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPos;
};

// Jumps to a position.
class JumpTo : public JumpBy
{
public:
    JumpTo() = default;

    // Null for a negative number of jumps (logged).
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

protected:
    ~JumpTo() override = default;

    Vec2 _endPosition;
};

// A cubic Bezier curve: its end point and its two control points.
typedef struct _ccBezierConfig
{
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
} ccBezierConfig;

// Moves along a Bezier curve whose points are relative to the start.
class BezierBy : public ActionInterval
{
public:
    BezierBy() = default;

    static BezierBy* create(float t, const ccBezierConfig& c);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float t, const ccBezierConfig& c);

protected:
    ~BezierBy() override = default;

    ccBezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

// Moves along a Bezier curve given in absolute coordinates.
class BezierTo : public BezierBy
{
public:
    BezierTo() = default;

    static BezierTo* create(float t, const ccBezierConfig& c);

    BezierTo* clone() const override;
    BezierTo* reverse() const override;
    void startWithTarget(Node* target) override;

    bool initWithDuration(float t, const ccBezierConfig& c);

protected:
    ~BezierTo() override = default;

    ccBezierConfig _toConfig;
};

// Rotates to an angle in degrees the shorter way (at most 180 degrees). In 2D
// mode the x and y angles are the node's rotation skews, in 3D mode the three
// are its 3D rotation.
class RotateTo : public ActionInterval
{
public:
    RotateTo() = default;

    static RotateTo* create(float duration, float dstAngle);
    static RotateTo* create(float duration, float dstAngleX, float dstAngleY);
    static RotateTo* create(float duration, const Vec3& dstAngle3D);

    RotateTo* clone() const override;
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, float dstAngleX, float dstAngleY);
    bool initWithDuration(float duration, const Vec3& dstAngle3D);

protected:
    ~RotateTo() override = default;

    bool _is3D = false;
    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

// Rotates by an angle in degrees, without reduction (720 is two turns).
class RotateBy : public ActionInterval
{
public:
    RotateBy() = default;

    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, float deltaAngle);
    bool initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    bool initWithDuration(float duration, const Vec3& deltaAngle3D);

protected:
    ~RotateBy() override = default;

    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

// Scales to end scales.
class ScaleTo : public ActionInterval
{
public:
    ScaleTo() = default;

    static ScaleTo* create(float duration, float s);
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, float s);
    bool initWithDuration(float duration, float sx, float sy);
    bool initWithDuration(float duration, float sx, float sy, float sz);

protected:
    ~ScaleTo() override = default;

    float _startScaleX = 0.0f;
    float _startScaleY = 0.0f;
    float _startScaleZ = 0.0f;
    float _endScaleX = 0.0f;
    float _endScaleY = 0.0f;
    float _endScaleZ = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

// Scales by factors (the end scales of the base hold them).
class ScaleBy : public ScaleTo
{
public:
    ScaleBy() = default;

    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    // Factors 1 / x, 1 / y, 1 / z.
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ~ScaleBy() override = default;
};

// Skews to end angles in degrees. The start skew x is reduced modulo 180 and
// the start skew y modulo 360, and each change wraps into [-180, 180].
class SkewTo : public ActionInterval
{
public:
    SkewTo() = default;

    static SkewTo* create(float t, float sx, float sy);

    SkewTo* clone() const override;
    SkewTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float t, float sx, float sy);

protected:
    ~SkewTo() override = default;

    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _startSkewX = 0.0f;
    float _startSkewY = 0.0f;
    float _endSkewX = 0.0f;
    float _endSkewY = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
};

// Skews by deltas from the (reduced) start skews.
class SkewBy : public SkewTo
{
public:
    SkewBy() = default;

    static SkewBy* create(float t, float deltaSkewX, float deltaSkewY);

    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;

    bool initWithDuration(float t, float deltaSkewX, float deltaSkewY);

protected:
    ~SkewBy() override = default;
};

} // namespace tessera
