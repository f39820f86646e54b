#pragma once

#include "core/math/Vec2.h"
#include "effects/Action.h"

namespace tessera {

// Base of the actions that act at once: run on a node they do their work in
// their first step and are done after it; inside a Sequence or Repeat they
// are driven through update. Every concrete update first marks the action
// done, then does its work; with no target there is no work to do.
class ActionInstant : public FiniteTimeAction
{
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    // Ignores dt: update with 1.
    void step(float dt) override;
    void update(float time) override;

protected:
    ActionInstant() = default;
    ~ActionInstant() override = default;

    bool _done = false;
};

class Show : public ActionInstant
{
public:
    Show() = default;
    static Show* create();

    void update(float time) override;
    ActionInstant* reverse() const override;
    Show* clone() const override;

protected:
    ~Show() override = default;
};

class Hide : public ActionInstant
{
public:
    Hide() = default;
    static Hide* create();

    void update(float time) override;
    ActionInstant* reverse() const override;
    Hide* clone() const override;

protected:
    ~Hide() override = default;
};

class ToggleVisibility : public ActionInstant
{
public:
    ToggleVisibility() = default;
    static ToggleVisibility* create();

    void update(float time) override;
    ToggleVisibility* reverse() const override;
    ToggleVisibility* clone() const override;

protected:
    ~ToggleVisibility() override = default;
};

// Removes its target from the parent, with or without cleanup.
class RemoveSelf : public ActionInstant
{
public:
    RemoveSelf() = default;
    static RemoveSelf* create(bool isNeedCleanUp = true);

    void update(float time) override;
    RemoveSelf* reverse() const override;
    RemoveSelf* clone() const override;

    bool init(bool isNeedCleanUp);

protected:
    ~RemoveSelf() override = default;

    bool _isNeedCleanUp = true;
};

// Sets a sprite's horizontal flip; a target that is no sprite is left alone.
class FlipX : public ActionInstant
{
public:
    FlipX() = default;
    static FlipX* create(bool x);

    void update(float time) override;
    FlipX* reverse() const override;
    FlipX* clone() const override;

    bool initWithFlipX(bool x);

protected:
    ~FlipX() override = default;

    bool _flipX = false;
};

// Sets a sprite's vertical flip; a target that is no sprite is left alone.
class FlipY : public ActionInstant
{
public:
    FlipY() = default;
    static FlipY* create(bool y);

    void update(float time) override;
    FlipY* reverse() const override;
    FlipY* clone() const override;

    bool initWithFlipY(bool y);

protected:
    ~FlipY() override = default;

    bool _flipY = false;
};

// Puts the target at a position.
class Place : public ActionInstant
{
public:
    Place() = default;
    static Place* create(const Vec2& pos);

    void update(float time) override;
    Place* reverse() const override;
    Place* clone() const override;

    bool initWithPosition(const Vec2& pos);

protected:
    ~Place() override = default;

    Vec2 _position;
};

} // namespace tessera
