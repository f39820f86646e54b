/*
 * Builds and drives a horizontal slider. All four factories end in initWithSprites, which retains
 * four sprites, lays them out on a box the size of the track and thumb together, and sets the
 * bounds to 0..1. Touches flow from onTouchBegan/Moved/Ended to sliderBegan/Moved/Ended, then
 * valueForLocation, then setValue. setValue clamps to the value bounds, calls needsLayout to move
 * both thumbs and crop the progress sprite, and sends VALUE_CHANGED. The allowed bounds limit only
 * values that come from touches, because setValue checks the minimum and maximum values alone.
 */
#include "extension/ControlSlider.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "core/Touch.h"
#include "extension/ControlUtils.h"
#include "scene/Sprite.h"

namespace tessera {
namespace extension {

// Each file is loaded through ControlUtils::spriteFromFile, and if any of them is missing the
// factory returns null before a slider is allocated.
ControlSlider* ControlSlider::create(const std::string& bgFile, const std::string& progressFile,
                                     const std::string& thumbFile)
{
    Sprite* background = ControlUtils::spriteFromFile(bgFile, "ControlSlider");
    Sprite* progress = ControlUtils::spriteFromFile(progressFile, "ControlSlider");
    Sprite* thumb = ControlUtils::spriteFromFile(thumbFile, "ControlSlider");
    if (!background || !progress || !thumb)
        return nullptr;
    return create(background, progress, thumb);
}

// Same as the three-file factory, except that the dragged thumb comes from its own file instead of
// being derived from the thumb.
ControlSlider* ControlSlider::create(const std::string& bgFile, const std::string& progressFile,
                                     const std::string& thumbFile, const std::string& selectedThumbSpriteFile)
{
    Sprite* background = ControlUtils::spriteFromFile(bgFile, "ControlSlider");
    Sprite* progress = ControlUtils::spriteFromFile(progressFile, "ControlSlider");
    Sprite* thumb = ControlUtils::spriteFromFile(thumbFile, "ControlSlider");
    Sprite* selectedThumb = ControlUtils::spriteFromFile(selectedThumbSpriteFile, "ControlSlider");
    if (!background || !progress || !thumb || !selectedThumb)
        return nullptr;
    return create(background, progress, thumb, selectedThumb);
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    return createWith(new (std::nothrow) ControlSlider(), [&](ControlSlider* slider) {
        return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite);
    });
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite)
{
    return createWith(new (std::nothrow) ControlSlider(), [&](ControlSlider* slider) {
        return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite);
    });
}

// Drops the references that the four sprite setters took.
ControlSlider::~ControlSlider()
{
    assignRetained(_thumbSprite, nullptr);
    assignRetained(_selectedThumbSprite, nullptr);
    assignRetained(_progressSprite, nullptr);
    assignRetained(_backgroundSprite, nullptr);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    // The thumb is checked here because its texture is read before the four-sprite overload runs
    // its own null checks.
    TS_RETURN_IF(!thumbSprite, false, "tessera: ControlSlider: no thumb sprite");
    // The dragged thumb is a new sprite on the thumb's texture and rect, tinted grey, so a drag
    // shows a darker copy of the same image.
    Sprite* selected = Sprite::createWithTexture(thumbSprite->getTexture(), thumbSprite->getTextureRect());
    TS_RETURN_IF(!selected, false, "tessera: ControlSlider: cannot copy the thumb sprite");
    selected->setColor(Color3B::GRAY);
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selected);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite)
{
    // All four sprites must be non-null before Control::init runs, so this failure leaves the
    // control uninitialised.
    TS_RETURN_IF(!backgroundSprite || !progressSprite || !thumbSprite || !selectedThumbSprite, false,
                 "tessera: ControlSlider: a sprite is missing (background %p, progress %p, thumb %p, selected %p)",
                 static_cast<void*>(backgroundSprite), static_cast<void*>(progressSprite),
                 static_cast<void*>(thumbSprite), static_cast<void*>(selectedThumbSprite));
    if (!Control::init())
        return false;

    setIgnoreAnchorPointForPosition(false);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);

    // The content size is the union of the track and thumb boxes, measured at their positions
    // before they are moved below.
    const Rect whole = ControlUtils::RectUnion(backgroundSprite->getBoundingBox(), thumbSprite->getBoundingBox());
    setContentSize(whole.size);
    const Size& size = getContentSize();

    backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    backgroundSprite->setPosition(size.width / 2, size.height / 2);
    addChild(backgroundSprite);

    // The bar is anchored at its left edge at x 0, so when needsLayout crops its width the bar
    // grows to the right from there.
    progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    progressSprite->setPosition(0.0f, size.height / 2);
    addChild(progressSprite);

    // Both thumbs start at x 0, and needsLayout changes only their x.
    thumbSprite->setPosition(0.0f, size.height / 2);
    addChild(thumbSprite);

    selectedThumbSprite->setPosition(0.0f, size.height / 2);
    selectedThumbSprite->setVisible(false);
    addChild(selectedThumbSprite);

    // The bounds are written directly, so no setter calls setValue here. The setValue(0) below
    // then lays out the sprites and sends a VALUE_CHANGED during init.
    _minimumValue = 0;
    _maximumValue = 1;
    _minimumAllowedValue = 0;
    _maximumAllowedValue = 1;
    setValue(0);
    return true;
}

void ControlSlider::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    // Only the plain thumb fades to half opacity; the track, the bar and the dragged thumb keep
    // theirs.
    if (_thumbSprite)
        _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlSlider::setValue(float value)
{
    // NaN would pass both comparisons unchanged, so it is rejected with a log line before
    // clamping.
    TS_RETURN_VOID_IF(std::isnan(value), "tessera: ControlSlider: setValue ignores a value that is not a number");
    // The clamp uses the value range, not the allowed range: with bounds 0..1, setValue(1.5)
    // stores 1.
    if (value < _minimumValue)
        value = _minimumValue;
    if (value > _maximumValue)
        value = _maximumValue;
    _value = value;
    needsLayout();
    // The event is sent on every call, including unchanged values and the calls made by the bound
    // setters.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float minimumValue)
{
    TS_RETURN_VOID_IF(std::isnan(minimumValue),
                      "tessera: ControlSlider: setMinimumValue ignores a value that is not a number");
    // The allowed minimum follows the new minimum. If the minimum reaches the maximum, the maximum
    // becomes minimum + 1: a minimum of 5 with a maximum of 1 gives 5..6. The setValue(_value)
    // call then re-clamps, so a value of 0.3 becomes 5.
    _minimumValue = minimumValue;
    _minimumAllowedValue = minimumValue;
    if (_minimumValue >= _maximumValue)
        _maximumValue = _minimumValue + 1.0f;
    setValue(_value);
}

void ControlSlider::setMaximumValue(float maximumValue)
{
    TS_RETURN_VOID_IF(std::isnan(maximumValue),
                      "tessera: ControlSlider: setMaximumValue ignores a value that is not a number");
    // Mirrors setMinimumValue. The allowed maximum follows, the minimum drops to maximum - 1 when
    // needed, and the value is re-clamped with an event.
    _maximumValue = maximumValue;
    _maximumAllowedValue = maximumValue;
    if (_maximumValue <= _minimumValue)
        _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

void ControlSlider::setMinimumAllowedValue(float value)
{
    TS_RETURN_VOID_IF(std::isnan(value),
                      "tessera: ControlSlider: setMinimumAllowedValue ignores a value that is not a number");
    // Stored without ordering checks or re-clamping; it takes effect at the next touch through
    // valueForLocation.
    _minimumAllowedValue = value;
}

void ControlSlider::setMaximumAllowedValue(float value)
{
    TS_RETURN_VOID_IF(std::isnan(value),
                      "tessera: ControlSlider: setMaximumAllowedValue ignores a value that is not a number");
    _maximumAllowedValue = value;
}

// Each setter only stores through assignRetained; adding children and layout happen in
// initWithSprites.
void ControlSlider::setThumbSprite(Sprite* sprite) { assignRetained(_thumbSprite, sprite); }
void ControlSlider::setSelectedThumbSprite(Sprite* sprite) { assignRetained(_selectedThumbSprite, sprite); }
void ControlSlider::setProgressSprite(Sprite* sprite) { assignRetained(_progressSprite, sprite); }
void ControlSlider::setBackgroundSprite(Sprite* sprite) { assignRetained(_backgroundSprite, sprite); }

bool ControlSlider::isTouchInside(Touch* touch)
{
    // The touch goes into parent space to match getBoundingBox.
    Vec2 location = touch->getLocation();
    if (_parent)
        location = _parent->convertToNodeSpace(location);
    Rect box = getBoundingBox();
    // The box is widened by half a thumb on each side. For example, a 200-wide box with a 20-wide
    // thumb accepts x from -10 to 210 relative to its origin.
    if (_thumbSprite)
    {
        const float thumbWidth = _thumbSprite->getContentSize().width;
        box.size.width += thumbWidth;
        box.origin.x -= thumbWidth / 2;
    }
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch)
{
    // Unlike isTouchInside, this uses the slider's own space and clamps x to 0..track width. With
    // no background the width is 0, so every x becomes 0.
    Vec2 location = convertToNodeSpace(touch->getLocation());
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    if (location.x < 0)
        location.x = 0;
    else if (location.x > width)
        location.x = width;
    return location;
}

float ControlSlider::valueForLocation(const Vec2& location) const
{
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    // The track width maps linearly onto the value range: with 0..10 and a 200-wide track, x 50
    // gives 2.5. A zero width gives the minimum. The allowed minimum is applied last, so it wins
    // if the two allowed bounds cross.
    const float fraction = width > 0 ? location.x / width : 0.0f;
    float value = _minimumValue + fraction * (_maximumValue - _minimumValue);
    if (value > _maximumAllowedValue)
        value = _maximumAllowedValue;
    if (value < _minimumAllowedValue)
        value = _minimumAllowedValue;
    return value;
}

bool ControlSlider::onTouchBegan(Touch* touch, Event*)
{
    // A touch is claimed only inside the widened box, and only while the slider is enabled and
    // visible.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event*) { sliderMoved(locationFromTouch(touch)); }

// The end position is ignored, because sliderEnded reads the value back from the thumb.
void ControlSlider::onTouchEnded(Touch*, Event*) { sliderEnded(Vec2::ZERO); }

// Restores the thumbs and the selection like sliderEnded, but sets no value, so the value from the
// last move stands.
void ControlSlider::onTouchCancelled(Touch*, Event*)
{
    if (_thumbSprite)
        _thumbSprite->setVisible(true);
    if (_selectedThumbSprite)
        _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

void ControlSlider::sliderBegan(const Vec2& location)
{
    setSelected(true);
    _thumbSprite->setVisible(false);
    _selectedThumbSprite->setVisible(true);
    // The value jumps to the touched point as soon as the drag begins.
    setValue(valueForLocation(location));
}

void ControlSlider::sliderMoved(const Vec2& location) { setValue(valueForLocation(location)); }

void ControlSlider::sliderEnded(const Vec2&)
{
    // The value is recomputed from the thumb's x, which now also applies the allowed bounds, and
    // one more VALUE_CHANGED is sent.
    if (isSelected() && _thumbSprite)
        setValue(valueForLocation(_thumbSprite->getPosition()));
    if (_thumbSprite)
        _thumbSprite->setVisible(true);
    if (_selectedThumbSprite)
        _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

void ControlSlider::needsLayout()
{
    // Layout is skipped until all four sprites are set.
    if (!_thumbSprite || !_selectedThumbSprite || !_backgroundSprite || !_progressSprite)
        return;
    const float range = _maximumValue - _minimumValue;
    // The value's place in the range gives the thumb's x: 0.25 in 0..1 on a 200-wide track puts
    // both thumbs at x 50. An empty range puts them at 0.
    const float fraction = range != 0 ? (_value - _minimumValue) / range : 0.0f;
    const float x = fraction * _backgroundSprite->getContentSize().width;

    _thumbSprite->setPosition(x, _thumbSprite->getPositionY());
    _selectedThumbSprite->setPosition(x, _selectedThumbSprite->getPositionY());

    // The bar's texture rect is cut to that width, keeping its rotation flag and sizing the sprite
    // to the rect, so the bar ends under the thumb.
    Rect textureRect = _progressSprite->getTextureRect();
    textureRect.size.width = x;
    _progressSprite->setTextureRect(textureRect, _progressSprite->isTextureRectRotated(), textureRect.size);
}

} // namespace extension
} // namespace tessera
