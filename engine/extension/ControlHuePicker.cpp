/*
 * A hue ring control whose two sprites are added to a target node rather than to itself.
 * setHuePercentage keeps hue and percentage in step and also puts the dragger on the ring. A touch
 * accepted by checkSliderPosition is turned into an angle by updateSliderPosition, which sets the
 * hue and sends VALUE_CHANGED.
 */
#include "extension/ControlHuePicker.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "extension/ControlUtils.h"
#include "scene/Sprite.h"

namespace tessera {
namespace extension {

ControlHuePicker* ControlHuePicker::create(Node* target, const Vec2& pos)
{
    return createWith(new (std::nothrow) ControlHuePicker(),
                      [&](ControlHuePicker* picker) { return picker->initWithTargetAndPos(target, pos); });
}

ControlHuePicker::~ControlHuePicker()
{
    removeAllChildrenWithCleanup(true);
    assignRetained(_background, nullptr);
    assignRetained(_slider, nullptr);
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, const Vec2& pos)
{
    if (!Control::init())
        return false;
    // The ring is anchored at its lower-left corner, so pos is that corner; the dragger's anchor
    // is centred.
    setBackground(ControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos, Vec2::ZERO));
    setSlider(ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, Vec2(0.5f, 0.5f)));
    TS_RETURN_IF(!_background || !_slider, false, "tessera: ControlHuePicker: the sheet lacks %s",
                 _background ? "colourPicker.png" : "huePickerBackground.png");
    // Starts on the left edge, the side that setHue(0) also points to.
    _slider->setPosition(pos.x, pos.y + _background->getBoundingBox().size.height * 0.5f);
    _startPos = pos;
    _hue = 0;
    _huePercentage = 0;
    return true;
}

void ControlHuePicker::setBackground(Sprite* sprite) { assignRetained(_background, sprite); }
void ControlHuePicker::setSlider(Sprite* sprite) { assignRetained(_slider, sprite); }

void ControlHuePicker::setHue(float hueValue)
{
    _hue = hueValue;
    setHuePercentage(_hue / 360.0f);
}

void ControlHuePicker::setHuePercentage(float hueValueInPercent)
{
    if (std::isnan(hueValueInPercent))
        hueValueInPercent = 0;
    _huePercentage = hueValueInPercent;
    _hue = _huePercentage * 360.0f;
    if (!_background || !_slider)
        return;

    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float radius = box.size.width * 0.5f - 15;
    // Percentage 0 points left (-180 degrees) and goes anticlockwise. For example, setHue(90)
    // gives 0.25 and -90 degrees, so the dragger sits below the centre.
    const float angle = (_huePercentage * 360.0f - 180.0f) * static_cast<float>(M_PI) / 180.0f;
    _slider->setPosition(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

void ControlHuePicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_slider)
        _slider->setOpacity(enabled ? 255 : 128);
}

void ControlHuePicker::updateSliderPosition(const Vec2& location)
{
    if (!_background)
        return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    // This is the inverse of the placement in setHuePercentage: a touch straight below the centre
    // gives atan2 -90 degrees, so hue 90.
    const float angle = std::atan2(location.y - centre.y, location.x - centre.x);
    // setHue moves the dragger onto the ring, so it stays on the ring's radius instead of
    // following the finger.
    setHue(angle * 180.0f / static_cast<float>(M_PI) + 180.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

bool ControlHuePicker::checkSliderPosition(const Vec2& location)
{
    // The distance is measured from (-10, 0) in this picker's space, not from the centre used to
    // place the dragger.
    const double dx = location.x + 10.0;
    const double dy = location.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance > 59 && distance < 80)
    {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event*)
{
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlHuePicker::onTouchMoved(Touch* touch, Event*) { checkSliderPosition(getTouchLocation(touch)); }

} // namespace extension
} // namespace tessera
