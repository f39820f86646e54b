#pragma once

#include "core/math/Vec2.h"
#include "effects/ActionInterval.h"

namespace tessera {

class PointArray;

// Moves its target along a cardinal spline through absolute control points.
// The points are shared with the creator (retained); clones and reverses use
// copies. Moves that others make to the target while it runs shift the rest
// of the path by the same amount. Fewer than two points move nothing.
class CardinalSplineTo : public ActionInterval
{
public:
    CardinalSplineTo() = default;

    // Null for a null point array (logged).
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    CardinalSplineTo* clone() const override;
    // The same path backwards.
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    // Sets the target's position (relative forms add their start first).
    virtual void updatePosition(const Vec2& newPos);

    // False for a null point array: there would be nothing to move along.
    bool initWithDuration(float duration, PointArray* points, float tension);

    PointArray* getPoints() const { return _points; }
    // Retained.
    void setPoints(PointArray* points);

protected:
    ~CardinalSplineTo() override;

    PointArray* _points = nullptr;
    float _deltaT = 0.0f;
    float _tension = 0.0f;
    Vec2 _previousPosition;
    Vec2 _accumDiff;
};

// A cardinal spline through points relative to the target's start position.
class CardinalSplineBy : public CardinalSplineTo
{
public:
    CardinalSplineBy() = default;

    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy* clone() const override;
    // Retraces the relative path backwards from its end.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void updatePosition(const Vec2& newPos) override;

protected:
    ~CardinalSplineBy() override = default;

    Vec2 _startPosition;
};

// A cardinal spline of tension 0.5 through absolute points.
class CatmullRomTo : public CardinalSplineTo
{
public:
    CatmullRomTo() = default;

    static CatmullRomTo* create(float dt, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;

    bool initWithDuration(float dt, PointArray* points);

protected:
    ~CatmullRomTo() override = default;
};

// A cardinal spline of tension 0.5 through relative points.
class CatmullRomBy : public CardinalSplineBy
{
public:
    CatmullRomBy() = default;

    static CatmullRomBy* create(float dt, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;

    bool initWithDuration(float dt, PointArray* points);

protected:
    ~CatmullRomBy() override = default;
};

} // namespace tessera
