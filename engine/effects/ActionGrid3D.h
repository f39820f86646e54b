#pragma once

#include "effects/ActionGrid.h"

namespace tessera {

// Effects that bend the picture of a grid node through a vertex grid. Each
// update computes every point afresh from the grid's original positions
// (those it was built with, or that a reuse snapshotted) and marks the frame.
// Positions and radii are in the grid's coordinates.

// Waves along z.
class Waves3D : public AmplitudeGridAction<Grid3DAction>
{
public:
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    Waves3D() = default;

    Waves3D* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

protected:
    ~Waves3D() override = default;

    unsigned int _waves = 0;
};

// Turns the picture over about the vertical axis; a 1 x 1 grid only.
class FlipX3D : public Grid3DAction
{
public:
    static FlipX3D* create(float duration);

    FlipX3D() = default;

    FlipX3D* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration);
    // False unless the grid size is exactly 1 x 1.
    virtual bool initWithSize(const Size& gridSize, float duration);

protected:
    ~FlipX3D() override = default;
};

// Turns the picture over about the horizontal axis; a 1 x 1 grid only.
class FlipY3D : public FlipX3D
{
public:
    static FlipY3D* create(float duration);

    FlipY3D() = default;

    FlipY3D* clone() const override;
    void update(float time) override;

protected:
    ~FlipY3D() override = default;
};

// A lens over a circle: computed once per position (and once per fresh grid),
// not per frame.
class Lens3D : public Grid3DAction
{
public:
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);

    Lens3D() = default;

    float getLensEffect() const { return _lensEffect; }
    // Stored only: the lens is not recomputed.
    void setLensEffect(float lensEffect) { _lensEffect = lensEffect; }
    void setConcave(bool concave) { _concave = concave; }
    const Vec2& getPosition() const { return _position; }
    // A different position recomputes the lens at the next update.
    void setPosition(const Vec2& position);

    Lens3D* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);

protected:
    ~Lens3D() override = default;

    Vec2 _position;
    float _radius = 0.0f;
    float _lensEffect = 0.7f;
    bool _concave = false;
    bool _dirty = true;
};

// Circular waves along z around a centre, fading out at the radius.
class Ripple3D : public AmplitudeGridAction<Grid3DAction>
{
public:
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);

    Ripple3D() = default;

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

    Ripple3D* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius, unsigned int waves,
                          float amplitude);

protected:
    ~Ripple3D() override = default;

    Vec2 _position;
    float _radius = 0.0f;
    unsigned int _waves = 0;
};

// Moves every point by whole random offsets in [-range, range) from the
// process-wide rand(); a range of 0 or less moves nothing.
class Shaky3D : public Grid3DAction
{
public:
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

    Shaky3D() = default;

    Shaky3D* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

protected:
    ~Shaky3D() override = default;

    int _randrange = 0;
    bool _shakeZ = false;
};

// Waves in x and y of the inner points; the border stays.
class Liquid : public AmplitudeGridAction<Grid3DAction>
{
public:
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    Liquid() = default;

    Liquid* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

protected:
    ~Liquid() override = default;

    unsigned int _waves = 0;
};

// Waves in x (vertical) and in y (horizontal), each switched on by its flag.
class Waves : public AmplitudeGridAction<Grid3DAction>
{
public:
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                         bool vertical);

    Waves() = default;

    Waves* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                          bool vertical);

protected:
    ~Waves() override = default;

    unsigned int _waves = 0;
    bool _vertical = false;
    bool _horizontal = false;
};

// Twists the picture around a centre, more the farther a point lies from the
// middle of the grid.
class Twirl : public AmplitudeGridAction<Grid3DAction>
{
public:
    static Twirl* create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                         float amplitude);

    Twirl() = default;

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

    Twirl* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                          float amplitude);

protected:
    ~Twirl() override = default;

    Vec2 _position;
    unsigned int _twirls = 0;
};

// Curls the picture like a turned page (drawn with depth testing).
class PageTurn3D : public Grid3DAction
{
public:
    static PageTurn3D* create(float duration, const Size& gridSize);

    PageTurn3D() = default;

    GridBase* getGrid() override;
    PageTurn3D* clone() const override;
    void update(float time) override;

protected:
    ~PageTurn3D() override = default;
};

} // namespace tessera
