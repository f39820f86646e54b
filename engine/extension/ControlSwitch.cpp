/*
 * Builds a toggle switch from two classes. ControlSwitchSprite is a sprite on the mask's texture.
 * It holds a clipping node, stencilled by a copy of the mask, in which the on and off sprites, the
 * optional labels and the thumb slide together by _sliderXPosition. That position is clamped to
 * _offPosition.._onPosition, where on is 0. ControlSwitch owns one such sprite, turns touches into
 * a drag or a tap, and calls setOn. setOn moves the strip, directly or through an ActionTween that
 * calls updateTweenAction, and sends VALUE_CHANGED.
 */
#include "extension/ControlSwitch.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "core/Touch.h"
#include "extension/ControlUtils.h"
#include "renderer/Texture2D.h"
#include "scene/ClippingNode.h"
#include "scene/Label.h"

namespace tessera {
namespace extension {

// --- the sliding strip ----------------------------------------------------------------------------

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel)
{
    return createWith(new (std::nothrow) ControlSwitchSprite(), [&](ControlSwitchSprite* sprite) {
        return sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitchSprite::~ControlSwitchSprite()
{
    // _clipper is only a pointer to a child, so it is not released here.
    assignRetained(_onSprite, nullptr);
    assignRetained(_offSprite, nullptr);
    assignRetained(_thumbSprite, nullptr);
    assignRetained(_onLabel, nullptr);
    assignRetained(_offLabel, nullptr);
    assignRetained(_maskTexture, nullptr);
    assignRetained(_clipperStencil, nullptr);
}

bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel)
{
    // The mask is checked first because its texture is both this sprite's texture and the source
    // of the stencil.
    TS_RETURN_IF(!maskSprite || !maskSprite->getTexture(), false, "tessera: ControlSwitchSprite: the mask %s",
                 maskSprite ? "has no texture" : "is missing");
    TS_RETURN_IF(!onSprite || !offSprite || !thumbSprite, false,
                 "tessera: ControlSwitchSprite: a part is missing (on %p, off %p, thumb %p)",
                 static_cast<void*>(onSprite), static_cast<void*>(offSprite), static_cast<void*>(thumbSprite));
    Texture2D* mask = maskSprite->getTexture();
    if (!Sprite::initWithTexture(mask))
        return false;

    _onPosition = 0;
    // On is x 0, and off shifts the strip left: with an on width of 60 and a thumb width of 30,
    // off is 15 - 60 = -45.
    _offPosition = thumbSprite->getContentSize().width / 2 - onSprite->getContentSize().width;
    _sliderXPosition = _onPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);

    // The parts are drawn only where the stencil's alpha exceeds 0.1, so the strip is cut to the
    // mask's shape. The thumb is added last, after the parts and labels.
    auto* clipper = ClippingNode::create();
    Sprite* stencil = Sprite::createWithTexture(mask);
    TS_RETURN_IF(!clipper || !stencil, false, "tessera: ControlSwitchSprite: cannot make the clipping of the mask");
    assignRetained(_clipperStencil, stencil);
    clipper->setAlphaThreshold(0.1f);
    clipper->setStencil(stencil);
    clipper->addChild(onSprite);
    clipper->addChild(offSprite);
    if (onLabel)
        clipper->addChild(onLabel);
    if (offLabel)
        clipper->addChild(offLabel);
    clipper->addChild(thumbSprite);
    addChild(clipper);
    _clipper = clipper;

    setMaskTexture(mask);
    setContentSize(mask->getContentSize());
    // Places every part for the starting on position.
    needsLayout();
    return true;
}

void ControlSwitchSprite::needsLayout()
{
    if (!_onSprite || !_offSprite || !_thumbSprite || !_maskTexture)
        return;
    const Size on = _onSprite->getContentSize();
    const Size off = _offSprite->getContentSize();
    const Size mask = _maskTexture->getContentSize();
    const float thumbWidth = _thumbSprite->getContentSize().width;
    const float x = _sliderXPosition;

    // The on part ends at x + on width, the off part starts there, and the thumb is centred on
    // that seam. With an on width of 60 at x -45, the seam and the thumb are at 15.
    _onSprite->setPosition(on.width / 2 + x, on.height / 2);
    _offSprite->setPosition(on.width + off.width / 2 + x, off.height / 2);
    _thumbSprite->setPosition(on.width + x, mask.height / 2);
    if (_clipperStencil)
        _clipperStencil->setPosition(mask.width / 2, mask.height / 2);
    if (_onLabel)
    {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Each label sits a sixth of the thumb width from its part's centre, on the side away from
        // the thumb.
        _onLabel->setPosition(_onSprite->getPositionX() - thumbWidth / 6, on.height / 2);
    }
    if (_offLabel)
    {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(_offSprite->getPositionX() + thumbWidth / 6, off.height / 2);
    }
    setFlippedY(true);
}

void ControlSwitchSprite::setSliderXPosition(float sliderXPosition)
{
    if (std::isnan(sliderXPosition))
        return;
    // NaN is ignored. A drag past either end stops there: with off at -45, -80 gives -45 and 10
    // gives 0.
    if (sliderXPosition <= _offPosition)
        sliderXPosition = _offPosition;
    else if (sliderXPosition >= _onPosition)
        sliderXPosition = _onPosition;
    _sliderXPosition = sliderXPosition;
    needsLayout();
}

// This is the target of setOn's tween; the key is ignored, and each tweened value goes through the
// same clamp.
void ControlSwitchSprite::updateTweenAction(float value, const std::string&) { setSliderXPosition(value); }

void ControlSwitchSprite::setMaskTexture(Texture2D* texture) { assignRetained(_maskTexture, texture); }
void ControlSwitchSprite::setOnSprite(Sprite* sprite) { assignRetained(_onSprite, sprite); }
void ControlSwitchSprite::setOffSprite(Sprite* sprite) { assignRetained(_offSprite, sprite); }
void ControlSwitchSprite::setThumbSprite(Sprite* sprite) { assignRetained(_thumbSprite, sprite); }
void ControlSwitchSprite::setOnLabel(Label* label) { assignRetained(_onLabel, label); }
void ControlSwitchSprite::setOffLabel(Label* label) { assignRetained(_offLabel, label); }

// --- the switch -----------------------------------------------------------------------------------

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel)
{
    return createWith(new (std::nothrow) ControlSwitch(), [&](ControlSwitch* control) {
        return control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitch::~ControlSwitch() { assignRetained(_switchSprite, nullptr); }

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel)
{
    if (!Control::init())
        return false;
    // _on is set true to match the strip, which starts at the on position.
    _on = true;
    // The switch sprite validates the parts, and a null result fails init after Control::init has
    // already run.
    ControlSwitchSprite* sprite =
        ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    TS_RETURN_IF(!sprite, false, "tessera: ControlSwitch: cannot make the switch sprite");
    assignRetained(_switchSprite, sprite);
    const Size& size = sprite->getContentSize();
    // The strip is centred in a control of its own size, and the control's anchor is centred too.
    sprite->setPosition(size.width / 2, size.height / 2);
    addChild(sprite);
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

// Moves without animation but still sends VALUE_CHANGED.
void ControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

void ControlSwitch::setOn(bool isOn, bool animated)
{
    // The state and the event change at once. With animation only the strip lags, tweened over
    // kSlideDuration from where it is now, so a half-dragged strip slides on from that point.
    _on = isOn;
    if (_switchSprite)
    {
        const float target = _on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
        if (animated)
            _switchSprite->runAction(
                ActionTween::create(kSlideDuration, "sliderXPosition", _switchSprite->getSliderXPosition(), target));
        else
            _switchSprite->setSliderXPosition(target);
    }
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled)
{
    // Writes _enabled directly instead of calling Control::setEnabled, and halves the whole
    // strip's opacity.
    _enabled = enabled;
    if (_switchSprite)
        _switchSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool ControlSwitch::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !_switchSprite)
        return false;
    _moved = false;
    // The offset between the touch and the strip is kept, so a drag moves the strip by the
    // finger's travel without a jump. A touch at 30 with the strip at -45 stores 75.
    _initialTouchXPosition = locationFromTouch(touch).x - _switchSprite->getSliderXPosition();
    _switchSprite->getThumbSprite()->setColor(Color3B::GRAY);
    _switchSprite->needsLayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*)
{
    if (!_switchSprite)
        return;
    // Moves have no inside check, so the strip follows the finger outside the control within the
    // clamp.
    _moved = true;
    _switchSprite->setSliderXPosition(locationFromTouch(touch).x - _initialTouchXPosition);
}

void ControlSwitch::onTouchEnded(Touch* touch, Event*) { endTouch(touch); }

void ControlSwitch::onTouchCancelled(Touch* touch, Event*) { endTouch(touch); }

void ControlSwitch::endTouch(Touch* touch)
{
    if (!_switchSprite)
        return;
    const Vec2 location = locationFromTouch(touch);
    _switchSprite->getThumbSprite()->setColor(Color3B::WHITE);
    // After a drag, the side of the middle where the touch ends decides: ending at x 40 on an
    // 80-wide strip turns it on. A tap with no move toggles. A cancel takes this same path,
    // animates and sends an event.
    if (_moved)
        setOn(location.x >= _switchSprite->getContentSize().width / 2, true);
    else
        setOn(!_on, true);
}

} // namespace extension
} // namespace tessera
