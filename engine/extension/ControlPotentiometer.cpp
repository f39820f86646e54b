/*
 * A rotary knob whose value is kept inside [_minimumValue, _maximumValue] by setValue. The value
 * is shown as the fill of a radial progress timer and the rotation of a thumb sprite above it. A
 * touch that starts inside the circle selects the knob and greys the thumb. Each move adds the
 * signed angle swept round the timer's position since the last move, as a share of the range.
 * Release or cancel restores the thumb and deselects the knob.
 */
#include "extension/ControlPotentiometer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Log.h"
#include "core/Touch.h"
#include "extension/ControlUtils.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

namespace tessera {
namespace extension {

ControlPotentiometer* ControlPotentiometer::create(const std::string& backgroundFile, const std::string& progressFile,
                                                   const std::string& thumbFile)
{
    Sprite* track = ControlUtils::spriteFromFile(backgroundFile, "ControlPotentiometer");
    Sprite* progress = ControlUtils::spriteFromFile(progressFile, "ControlPotentiometer");
    Sprite* thumb = ControlUtils::spriteFromFile(thumbFile, "ControlPotentiometer");
    if (!track || !progress || !thumb)
        return nullptr;
    ProgressTimer* timer = ProgressTimer::create(progress);
    return createWith(new (std::nothrow) ControlPotentiometer(), [&](ControlPotentiometer* knob) {
        return knob->initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb);
    });
}

ControlPotentiometer::~ControlPotentiometer()
{
    assignRetained(_thumbSprite, nullptr);
    assignRetained(_progressTimer, nullptr);
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite)
{
    TS_RETURN_IF(!trackSprite || !progressTimer || !thumbSprite, false,
                 "tessera: ControlPotentiometer: a part is missing (track %p, progress timer %p, thumb %p)",
                 static_cast<void*>(trackSprite), static_cast<void*>(progressTimer), static_cast<void*>(thumbSprite));
    if (!Control::init())
        return false;
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    // The thumb shares the timer's position, so it turns about the same centre that touches are
    // measured from.
    thumbSprite->setPosition(progressTimer->getPosition());
    // These z orders stack the thumb over the fill, and the fill over the track.
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    setContentSize(trackSprite->getContentSize());
    _minimumValue = 0;
    _maximumValue = 1;
    // Starts at 0 on a 0..1 range; setValue already sends VALUE_CHANGED here.
    setValue(_minimumValue);
    return true;
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite) { assignRetained(_thumbSprite, sprite); }
void ControlPotentiometer::setProgressTimer(ProgressTimer* progressTimer)
{
    assignRetained(_progressTimer, progressTimer);
}

void ControlPotentiometer::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_thumbSprite)
        _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlPotentiometer::setValue(float value)
{
    TS_RETURN_VOID_IF(std::isnan(value),
                      "tessera: ControlPotentiometer: setValue ignores a value that is not a number");
    if (value < _minimumValue)
        value = _minimumValue;
    if (value > _maximumValue)
        value = _maximumValue;
    _value = value;
    const float range = _maximumValue - _minimumValue;
    // The zero-range guard covers a knob whose bounds were never set (both 0). For example, range
    // 0..1 and value 0.25 give 25 percent and a 90-degree turn.
    const float fraction = range != 0 ? (_value - _minimumValue) / range : 0.0f;
    if (_progressTimer)
        _progressTimer->setPercentage(fraction * 100.0f);
    if (_thumbSprite)
        _thumbSprite->setRotation(fraction * 360.0f);
    // Sent on each call, even when the clamped value is unchanged.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimumValue)
{
    TS_RETURN_VOID_IF(std::isnan(minimumValue),
                      "tessera: ControlPotentiometer: setMinimumValue ignores a value that is not a number");
    _minimumValue = minimumValue;
    // Keeps the maximum above the minimum: with a maximum of 1, setMinimumValue(3) makes the
    // maximum 4 and the value 4.
    if (_minimumValue >= _maximumValue)
        _maximumValue = _minimumValue + 1.0f;
    setValue(_maximumValue);
}

void ControlPotentiometer::setMaximumValue(float maximumValue)
{
    TS_RETURN_VOID_IF(std::isnan(maximumValue),
                      "tessera: ControlPotentiometer: setMaximumValue ignores a value that is not a number");
    _maximumValue = maximumValue;
    // In the same way, setMaximumValue(-2) with a minimum of 0 makes the minimum -3 and the value
    // -3.
    if (_maximumValue <= _minimumValue)
        _minimumValue = _maximumValue - 1.0f;
    setValue(_minimumValue);
}

bool ControlPotentiometer::isTouchInside(Touch* touch)
{
    if (!_progressTimer)
        return false;
    const Vec2 location = convertToNodeSpace(touch->getLocation());
    const float distance = distanceBetweenPointAndPoint(_progressTimer->getPosition(), location);
    const Size& size = getContentSize();
    // The radius is half the smaller side of the content size, which init takes from the track:
    // 100 x 80 gives 40.
    return distance < std::min(size.width, size.height) / 2;
}

float ControlPotentiometer::distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2) const
{
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    const Vec2& beginLineA, const Vec2& endLineA, const Vec2& beginLineB, const Vec2& endLineB) const
{
    // atan2 with x first measures the angle clockwise from the +y axis. With the centre at (0, 0),
    // the point (0, 10) gives 0 and (10, 0) gives 90 degrees.
    const float a = std::atan2(endLineA.x - beginLineA.x, endLineA.y - beginLineA.y);
    const float b = std::atan2(endLineB.x - beginLineB.x, endLineB.y - beginLineB.y);
    return (a - b) * 180.0f / static_cast<float>(M_PI);
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*) { potentiometerMoved(getTouchLocation(touch)); }

// Both release and cancel pass a location that potentiometerEnded ignores.
void ControlPotentiometer::onTouchEnded(Touch*, Event*) { potentiometerEnded(Vec2::ZERO); }

void ControlPotentiometer::onTouchCancelled(Touch*, Event*) { potentiometerEnded(Vec2::ZERO); }

void ControlPotentiometer::potentiometerBegan(const Vec2&)
{
    setSelected(true);
    if (_thumbSprite)
        _thumbSprite->setColor(Color3B::GRAY);
}

void ControlPotentiometer::potentiometerMoved(const Vec2& location)
{
    if (!_progressTimer)
        return;
    const Vec2& centre = _progressTimer->getPosition();
    float angle =
        angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(centre, location, centre, _previousLocation);
    // Brings the sweep into -180..180 where the lines straddle straight down. From (-1, -10) to
    // (1, -10) the raw difference is about 348.6, which becomes -11.4.
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    // With range 0..1, a quarter turn clockwise adds 0.25. setValue clamps, so turning on past an
    // end has no further effect.
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    // Measuring from the last location, not the first, makes each move add only its own sweep.
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(const Vec2&)
{
    if (_thumbSprite)
        _thumbSprite->setColor(Color3B::WHITE);
    setSelected(false);
}

} // namespace extension
} // namespace tessera
