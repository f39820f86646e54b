/*
 * Runs a two-part stepper over a double value: a minus sprite with a "-" label on the left and a
 * plus sprite with a "+" label beside it. A touch picks the pressed part through
 * updateLayoutUsingTouchLocation and starts a scheduled update that steps while the part is held.
 * A release inside adds one more step on the side it ends on. setValueWithSendingEvent is the one
 * place that clamps or wraps the value, recolours the labels and sends VALUE_CHANGED.
 */
#include "extension/ControlStepper.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "extension/ControlUtils.h"
#include "scene/Label.h"
#include "scene/Sprite.h"

namespace tessera {
namespace extension {

// Labels are dark while their part can step and light grey at their bound.
const Color3B ControlStepper::kLabelColorEnabled(55, 55, 55);
const Color3B ControlStepper::kLabelColorDisabled(147, 147, 147);

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite)
{
    return createWith(new (std::nothrow) ControlStepper(), [&](ControlStepper* stepper) {
        return stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite);
    });
}

ControlStepper::~ControlStepper()
{
    // Callbacks are unscheduled first, so update stops running before the members are released.
    unscheduleAllCallbacks();
    assignRetained(_minusSprite, nullptr);
    assignRetained(_plusSprite, nullptr);
    assignRetained(_minusLabel, nullptr);
    assignRetained(_plusLabel, nullptr);
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite)
{
    // Both sprites must be non-null before Control::init runs.
    TS_RETURN_IF(!minusSprite || !plusSprite, false, "tessera: ControlStepper: a sprite is missing (minus %p, plus %p)",
                 static_cast<void*>(minusSprite), static_cast<void*>(plusSprite));
    if (!Control::init())
        return false;

    // The defaults are auto-repeat on, continuous events on, range 0..100, step 1 and no wrapping.
    // They are written directly, so init sends no event.
    _autorepeat = true;
    _continuous = true;
    _minimumValue = 0;
    _maximumValue = 100;
    _value = 0;
    _stepValue = 1;
    _wraps = false;
    setIgnoreAnchorPointForPosition(false);

    const Size minusSize = minusSprite->getContentSize();
    const Size plusSize = plusSprite->getContentSize();

    setMinusSprite(minusSprite);
    // Minus sits at the left edge and plus right after it, both at half the minus height. Each
    // label is a child of its sprite, centred in that sprite's space.
    minusSprite->setPosition(minusSize.width / 2, minusSize.height / 2);
    addChild(minusSprite);

    setMinusLabel(Label::createWithSystemFont("-", kLabelFont, kLabelFontSize));
    // The minus label starts grey because the starting value 0 is the minimum.
    _minusLabel->setColor(kLabelColorDisabled);
    _minusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _minusLabel->setPosition(minusSize.width / 2, minusSize.height / 2);
    minusSprite->addChild(_minusLabel);

    setPlusSprite(plusSprite);
    plusSprite->setPosition(minusSize.width + plusSize.width / 2, minusSize.height / 2);
    addChild(plusSprite);

    setPlusLabel(Label::createWithSystemFont("+", kLabelFont, kLabelFontSize));
    _plusLabel->setColor(kLabelColorEnabled);
    _plusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _plusLabel->setPosition(plusSize.width / 2, plusSize.height / 2);
    plusSprite->addChild(_plusLabel);

    const Rect whole = ControlUtils::RectUnion(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    // The width is the two sprite widths side by side, and the taller sprite sets the height
    // through the union of their boxes.
    setContentSize(Size(minusSize.width + plusSize.width, whole.size.height));
    return true;
}

void ControlStepper::setMinusSprite(Sprite* sprite) { assignRetained(_minusSprite, sprite); }
void ControlStepper::setPlusSprite(Sprite* sprite) { assignRetained(_plusSprite, sprite); }
void ControlStepper::setMinusLabel(Label* label) { assignRetained(_minusLabel, label); }
void ControlStepper::setPlusLabel(Label* label) { assignRetained(_plusLabel, label); }

// Wrapping lights both labels because no bound blocks a step. Turning it off leaves the colours to
// the setValue below, which also sends a VALUE_CHANGED either way.
void ControlStepper::setWraps(bool wraps)
{
    _wraps = wraps;
    if (_wraps)
    {
        if (_minusLabel)
            _minusLabel->setColor(kLabelColorEnabled);
        if (_plusLabel)
            _plusLabel->setColor(kLabelColorEnabled);
    }
    setValue(_value);
}

void ControlStepper::setMinimumValue(double minimumValue)
{
    TS_RETURN_VOID_IF(std::isnan(minimumValue),
                      "tessera: ControlStepper: setMinimumValue ignores a value that is not a number");
    // The bounds are not checked against each other; the re-set re-clamps the value and sends an
    // event.
    _minimumValue = minimumValue;
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximumValue)
{
    TS_RETURN_VOID_IF(std::isnan(maximumValue),
                      "tessera: ControlStepper: setMaximumValue ignores a value that is not a number");
    _maximumValue = maximumValue;
    setValue(_value);
}

void ControlStepper::setStepValue(double stepValue)
{
    TS_RETURN_VOID_IF(std::isnan(stepValue),
                      "tessera: ControlStepper: setStepValue ignores a value that is not a number");
    // The step is stored as given, zero or negative included, and the value is left alone.
    _stepValue = stepValue;
}

void ControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

void ControlStepper::setValueWithSendingEvent(double value, bool send)
{
    TS_RETURN_VOID_IF(std::isnan(value), "tessera: ControlStepper: setValue ignores a value that is not a number");
    // A value beyond a bound jumps to a bound. Without wrapping, 105 in 0..100 becomes 100. With
    // wrapping it becomes 0, not 5, and -3 becomes 100.
    if (value < _minimumValue)
        value = _wraps ? _maximumValue : _minimumValue;
    else if (value > _maximumValue)
        value = _wraps ? _minimumValue : _maximumValue;
    _value = value;
    // Without wrapping, a label goes grey only when the value equals its bound exactly.
    if (!_wraps)
    {
        if (_minusLabel)
            _minusLabel->setColor(value == _minimumValue ? kLabelColorDisabled : kLabelColorEnabled);
        if (_plusLabel)
            _plusLabel->setColor(value == _maximumValue ? kLabelColorDisabled : kLabelColorEnabled);
    }
    if (send)
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlStepper::startAutorepeat()
{
    // The first update comes after three intervals (0.45 s) and then every 0.15 s. The count
    // starts at -1, so the first call sees 0.
    _autorepeatCount = -1;
    schedule(CC_SCHEDULE_SELECTOR(ControlStepper::update), kAutorepeatDeltaTime, REPEAT_FOREVER,
             kAutorepeatDeltaTime * 3);
}

void ControlStepper::stopAutorepeat() { unschedule(CC_SCHEDULE_SELECTOR(ControlStepper::update)); }

void ControlStepper::update(float)
{
    ++_autorepeatCount;
    // Below a count of 12, only counts 0, 3, 6 and 9 step, so the repeat starts at a third of the
    // rate; from 12 on, every call steps. With _continuous off, these steps send no events.
    if (_autorepeatCount < kAutorepeatIncreaseTimeIncrement && _autorepeatCount % 3 != 0)
        return;
    if (_touchedPart == Part::MINUS)
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    else if (_touchedPart == Part::PLUS)
        setValueWithSendingEvent(_value + _stepValue, _continuous);
}

void ControlStepper::updateLayoutUsingTouchLocation(const Vec2& location)
{
    const float minusWidth = _minusSprite ? _minusSprite->getContentSize().width : 0.0f;
    // A part is picked only if it can still move the value: minus at the minimum gives NONE, which
    // makes update a no-op. This uses the range even when wrapping, but onTouchEnded still steps
    // and so wraps.
    if (location.x < minusWidth && _value > _minimumValue)
        _touchedPart = Part::MINUS;
    else if (location.x >= minusWidth && _value < _maximumValue)
        _touchedPart = Part::PLUS;
    else
        _touchedPart = Part::NONE;
    // The picked part is tinted grey and the other is reset to white.
    if (_minusSprite)
        _minusSprite->setColor(_touchedPart == Part::MINUS ? Color3B::GRAY : Color3B::WHITE);
    if (_plusSprite)
        _plusSprite->setColor(_touchedPart == Part::PLUS ? Color3B::GRAY : Color3B::WHITE);
}

bool ControlStepper::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    // No step happens here; the first one comes from the repeat or from the release.
    if (_autorepeat)
        startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event*)
{
    if (isTouchInside(touch))
    {
        // The part is re-picked on every move. Coming back inside after leaving restarts the
        // repeat with a fresh count.
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        if (!_touchInsideFlag)
        {
            _touchInsideFlag = true;
            if (_autorepeat)
                startAutorepeat();
        }
        return;
    }
    // Leaving clears the part and the tints and stops the repeat. The touch stays claimed, so it
    // can come back.
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
    if (_minusSprite)
        _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite)
        _plusSprite->setColor(Color3B::WHITE);
    if (_autorepeat)
        stopAutorepeat();
}

void ControlStepper::onTouchEnded(Touch* touch, Event*)
{
    if (_minusSprite)
        _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite)
        _plusSprite->setColor(Color3B::WHITE);
    if (_autorepeat)
        stopAutorepeat();
    // A release inside always steps once on the side under the touch, whatever _touchedPart is and
    // even after repeat steps, and sends an event.
    if (isTouchInside(touch))
    {
        const float minusWidth = _minusSprite ? _minusSprite->getContentSize().width : 0.0f;
        const Vec2 location = getTouchLocation(touch);
        setValue(_value + (location.x < minusWidth ? -_stepValue : _stepValue));
    }
}

void ControlStepper::onTouchCancelled(Touch*, Event*)
{
    if (_minusSprite)
        _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite)
        _plusSprite->setColor(Color3B::WHITE);
    // Unlike onTouchEnded, this stops the repeat even when auto-repeat is off, and takes no final
    // step.
    stopAutorepeat();
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
}

} // namespace extension
} // namespace tessera
