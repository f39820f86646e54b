/*
 * Implements the instant actions, which finish in a single step: step calls update with 1, and the
 * base update sets the done flag that startWithTarget cleared. Each concrete update calls the base
 * first, so the action counts as done even without a target, and then changes the target's
 * visibility, parent, sprite flip or position. Each create makes the action with nothrow new and
 * passes an init step to createWith. Clone and reverse rebuild the action through create from the
 * stored value.
 */
#include "effects/ActionInstant.h"

#include <new>

#include "scene/Node.h"
#include "scene/Sprite.h"

namespace tessera {

void ActionInstant::startWithTarget(Node* target)
{
    // The done flag is cleared after the base start, so an action that is started again runs its
    // step once more.
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float /*dt*/) { update(1.0f); }

void ActionInstant::update(float /*time*/) { _done = true; }

Show* Show::create()
{
    return createWith(new (std::nothrow) Show(), [](Show*) { return true; });
}

void Show::update(float time)
{
    ActionInstant::update(time);
    if (_target)
        _target->setVisible(true);
}

ActionInstant* Show::reverse() const { return Hide::create(); }

Show* Show::clone() const { return Show::create(); }

Hide* Hide::create()
{
    return createWith(new (std::nothrow) Hide(), [](Hide*) { return true; });
}

void Hide::update(float time)
{
    ActionInstant::update(time);
    if (_target)
        _target->setVisible(false);
}

ActionInstant* Hide::reverse() const { return Show::create(); }

Hide* Hide::clone() const { return Hide::create(); }

ToggleVisibility* ToggleVisibility::create()
{
    return createWith(new (std::nothrow) ToggleVisibility(), [](ToggleVisibility*) { return true; });
}

void ToggleVisibility::update(float time)
{
    ActionInstant::update(time);
    // Reads the visibility at run time rather than storing it, which is why the action can serve
    // as its own reverse.
    if (_target)
        _target->setVisible(!_target->isVisible());
}

ToggleVisibility* ToggleVisibility::reverse() const { return ToggleVisibility::create(); }

ToggleVisibility* ToggleVisibility::clone() const { return ToggleVisibility::create(); }

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp)
{
    return createWith(new (std::nothrow) RemoveSelf(),
                      [isNeedCleanUp](RemoveSelf* action) { return action->init(isNeedCleanUp); });
}

bool RemoveSelf::init(bool isNeedCleanUp)
{
    _isNeedCleanUp = isNeedCleanUp;
    return true;
}

void RemoveSelf::update(float time)
{
    ActionInstant::update(time);
    if (_target)
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

// A removal has no undo here: the reverse removes again, with the same cleanup flag.
RemoveSelf* RemoveSelf::reverse() const { return RemoveSelf::create(_isNeedCleanUp); }

RemoveSelf* RemoveSelf::clone() const { return RemoveSelf::create(_isNeedCleanUp); }

FlipX* FlipX::create(bool x)
{
    return createWith(new (std::nothrow) FlipX(), [x](FlipX* action) { return action->initWithFlipX(x); });
}

bool FlipX::initWithFlipX(bool x)
{
    _flipX = x;
    return true;
}

void FlipX::update(float time)
{
    ActionInstant::update(time);
    // Scripts can run it on any node: only a sprite has a flip to set.
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setFlippedX(_flipX);
}

// The reverse sets the opposite flip rather than the target's earlier state. For example,
// FlipX(true) reverses to FlipX(false) even if the sprite was already flipped.
FlipX* FlipX::reverse() const { return FlipX::create(!_flipX); }

FlipX* FlipX::clone() const { return FlipX::create(_flipX); }

FlipY* FlipY::create(bool y)
{
    return createWith(new (std::nothrow) FlipY(), [y](FlipY* action) { return action->initWithFlipY(y); });
}

bool FlipY::initWithFlipY(bool y)
{
    _flipY = y;
    return true;
}

void FlipY::update(float time)
{
    ActionInstant::update(time);
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setFlippedY(_flipY);
}

FlipY* FlipY::reverse() const { return FlipY::create(!_flipY); }

FlipY* FlipY::clone() const { return FlipY::create(_flipY); }

Place* Place::create(const Vec2& pos)
{
    return createWith(new (std::nothrow) Place(), [&pos](Place* action) { return action->initWithPosition(pos); });
}

bool Place::initWithPosition(const Vec2& pos)
{
    _position = pos;
    return true;
}

void Place::update(float time)
{
    ActionInstant::update(time);
    if (_target)
        _target->setPosition(_position);
}

// Placing is not undone: the reverse puts the target at the same position.
Place* Place::reverse() const { return clone(); }

Place* Place::clone() const { return Place::create(_position); }

} // namespace tessera
