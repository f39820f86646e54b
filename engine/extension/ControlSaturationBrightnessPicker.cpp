/*
 * A saturation and brightness square whose four sprites go onto a target node. updateWithHSV tints
 * the background with the pure hue. updateDraggerWithHSV and touches both end in
 * updateSliderPosition, which keeps the dragger within the background's circle. It then reads
 * saturation along x and brightness along y from the box at _startPos plus _boxPos. Only a touch,
 * through checkSliderPosition, sends VALUE_CHANGED.
 */
#include "extension/ControlSaturationBrightnessPicker.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "scene/Sprite.h"

namespace tessera {
namespace extension {

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, const Vec2& pos)
{
    return createWith(
        new (std::nothrow) ControlSaturationBrightnessPicker(),
        [&](ControlSaturationBrightnessPicker* picker) { return picker->initWithTargetAndPos(target, pos); });
}

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker()
{
    removeAllChildrenWithCleanup(true);
    // The sprites were assigned without assignRetained, so the pointers are only cleared.
    _background = nullptr;
    _overlay = nullptr;
    _shadow = nullptr;
    _slider = nullptr;
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, const Vec2& pos)
{
    if (!Control::init())
        return false;
    _background =
        ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerBackground.png", target, pos, Vec2::ZERO);
    _overlay = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerOverlay.png", target, pos, Vec2::ZERO);
    _shadow = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerShadow.png", target, pos, Vec2::ZERO);
    _slider = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, Vec2(0.5f, 0.5f));
    TS_RETURN_IF(!_background || !_overlay || !_shadow || !_slider, false,
                 "tessera: ControlSaturationBrightnessPicker: the sheet lacks a frame (background %p, overlay %p, "
                 "shadow %p, dragger %p)",
                 static_cast<void*>(_background), static_cast<void*>(_overlay), static_cast<void*>(_shadow),
                 static_cast<void*>(_slider));
    _startPos = pos;
    _boxPos = 35;
    // The box's side is half the background's width: 50 for a 100-point background.
    _boxSize = static_cast<int>(_background->getContentSize().width / 2);
    return true;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_slider)
        _slider->setOpacity(enabled ? 255 : 128);
}

void ControlSaturationBrightnessPicker::updateWithHSV(const HSV& hsv)
{
    if (!_background)
        return;
    HSV pure = hsv;
    pure.s = 1;
    pure.v = 1;
    // Saturation and brightness are set to full, so the tint depends on the hue alone.
    _background->setColor(ControlUtils::colorFromRGBA(ControlUtils::RGBfromHSV(pure)));
}

void ControlSaturationBrightnessPicker::updateDraggerWithHSV(const HSV& hsv)
{
    // Saturation falls from left to right and brightness rises from bottom to top. With a box of
    // 100, s 1 and v 1 give the box's top-left corner, and s 0.5 and v 0.5 give its middle.
    const float x = _startPos.x + _boxPos + _boxSize * (1 - static_cast<float>(hsv.s));
    const float y = _startPos.y + _boxPos + _boxSize * static_cast<float>(hsv.v);
    // No event is sent from here. The stored saturation and brightness are recomputed from the
    // position, so s 0 is read back as 0.01 with a box of 100.
    updateSliderPosition(Vec2(x, y));
}

Vec2 ControlSaturationBrightnessPicker::panelCentre() const
{
    // Callers check _background first; this reads it unguarded.
    const Rect box = _background->getBoundingBox();
    return Vec2(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
}

void ControlSaturationBrightnessPicker::updateSliderPosition(Vec2 location)
{
    if (!_background || !_slider || _boxSize <= 0)
        return;
    const Vec2 centre = panelCentre();
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    const float radius = _background->getBoundingBox().size.width * 0.5f;
    // A point outside the circle is pulled in along the same angle to the circle's edge before the
    // dragger is placed.
    if (std::sqrt(dx * dx + dy * dy) > radius)
    {
        const float angle = std::atan2(dy, dx);
        location = Vec2(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    _slider->setPosition(location);

    // The box: one point short on the right, so the saturation never reaches 0.
    const float left = _startPos.x + _boxPos;
    const float bottom = _startPos.y + _boxPos;
    if (location.x < left)
        location.x = left;
    else if (location.x > left + _boxSize - 1)
        location.x = left + _boxSize - 1;
    if (location.y < bottom)
        location.y = bottom;
    else if (location.y > bottom + _boxSize)
        location.y = bottom + _boxSize;

    // After clamping, left - x is never positive, so fabs only flips the sign. For example, x at
    // left + 25 with a box of 100 gives 0.75.
    _saturation = 1.0f - std::fabs((left - location.x) / _boxSize);
    _brightness = std::fabs((bottom - location.y) / _boxSize);
}

bool ControlSaturationBrightnessPicker::checkSliderPosition(const Vec2& location)
{
    if (!_background)
        return false;
    const Vec2 centre = panelCentre();
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    // A point on the circle's edge still counts as inside.
    if (std::sqrt(dx * dx + dy * dy) <= _background->getBoundingBox().size.width * 0.5f)
    {
        updateSliderPosition(location);
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
        return true;
    }
    return false;
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event*)
{
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event*)
{
    checkSliderPosition(getTouchLocation(touch));
}

} // namespace extension
} // namespace tessera
