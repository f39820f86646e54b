/*
 * Builds a colour panel from one sprite sheet: a centred background, a hue ring and a saturation
 * and brightness square, all on one batch node added to the panel. The colour is kept in _hsv. A
 * picker's VALUE_CHANGED reaches a handler that updates its part of _hsv, tints the panel and
 * passes VALUE_CHANGED on. setColor goes the other way, from RGB into _hsv and out to both
 * pickers.
 */
#include "extension/ControlColourPicker.h"

#include <new>

#include "core/Log.h"
#include "extension/ControlHuePicker.h"
#include "extension/ControlSaturationBrightnessPicker.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrameCache.h"

namespace tessera {
namespace extension {

namespace {

const char* const kSheetList = "extensions/CCControlColourPickerSpriteSheet.plist";
const char* const kSheetImage = "extensions/CCControlColourPickerSpriteSheet.png";

} // namespace

ControlColourPicker* ControlColourPicker::create() { return createWith(new (std::nothrow) ControlColourPicker()); }

ControlColourPicker::~ControlColourPicker()
{
    // The pickers may outlive the panel: they must not call it then.
    if (_huePicker)
        _huePicker->removeTargetWithActionForControlEvents(this, nullptr, EventType::VALUE_CHANGED);
    if (_colourPicker)
        _colourPicker->removeTargetWithActionForControlEvents(this, nullptr, EventType::VALUE_CHANGED);
    // Clears the three references that the setters took with assignRetained.
    assignRetained(_background, nullptr);
    assignRetained(_huePicker, nullptr);
    assignRetained(_colourPicker, nullptr);
}

bool ControlColourPicker::init()
{
    if (!Control::init())
        return false;
    // The frames must be in the cache before any sprite below is made from them by name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheetList);
    SpriteBatchNode* sheet = SpriteBatchNode::create(kSheetImage, 29);
    TS_RETURN_IF(!sheet, false, "tessera: ControlColourPicker: no sheet image %s", kSheetImage);
    addChild(sheet);

    _hsv = HSV();
    setBackground(ControlUtils::addSpriteToTargetWithPosAndAnchor("menuColourPanelBackground.png", sheet, Vec2::ZERO,
                                                                  Vec2(0.5f, 0.5f)));
    TS_RETURN_IF(!_background, false, "tessera: ControlColourPicker: the sheet %s lacks menuColourPanelBackground.png",
                 kSheetList);

    const Size& size = _background->getContentSize();
    // The background sits at the origin with a centred anchor, so this is its lower-left corner,
    // (-width/2, -height/2); both pickers are placed from it.
    const Vec2 corner = _background->getPosition() - Vec2(size.width / 2, size.height / 2);
    const float hueShift = 8;
    const float colourShift = 28;
    setHuePicker(ControlHuePicker::create(sheet, Vec2(corner.x + hueShift, corner.y + hueShift)));
    setcolourPicker(
        ControlSaturationBrightnessPicker::create(sheet, Vec2(corner.x + colourShift, corner.y + colourShift)));
    TS_RETURN_IF(!_huePicker || !_colourPicker, false, "tessera: ControlColourPicker: cannot make the %s picker",
                 _huePicker ? "saturation and brightness" : "hue");

    _huePicker->addTargetWithActionForControlEvents(
        this, static_cast<Handler>(&ControlColourPicker::hueSliderValueChanged), EventType::VALUE_CHANGED);
    _colourPicker->addTargetWithActionForControlEvents(
        this, static_cast<Handler>(&ControlColourPicker::colourSliderValueChanged), EventType::VALUE_CHANGED);

    updateHueAndControlPicker();
    addChild(_huePicker);
    addChild(_colourPicker);
    setContentSize(_background->getContentSize());
    return true;
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker)
{
    assignRetained(_colourPicker, picker);
}
void ControlColourPicker::setHuePicker(ControlHuePicker* picker) { assignRetained(_huePicker, picker); }
void ControlColourPicker::setBackground(Sprite* sprite) { assignRetained(_background, sprite); }

void ControlColourPicker::setColor(const Color3B& colorValue)
{
    Control::setColor(colorValue);
    // Scales each channel to 0..1: 255 gives 1.0 and 128 about 0.502. Alpha is fixed at 1.
    RGBA rgba;
    rgba.r = colorValue.r / 255.0;
    rgba.g = colorValue.g / 255.0;
    rgba.b = colorValue.b / 255.0;
    rgba.a = 1.0;
    _hsv = ControlUtils::HSVfromRGB(rgba);
    // Moving the draggers goes through setHue, updateWithHSV and updateDraggerWithHSV, and none of
    // these send VALUE_CHANGED, so setting a colour raises no event.
    updateHueAndControlPicker();
}

void ControlColourPicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_huePicker)
        _huePicker->setEnabled(enabled);
    if (_colourPicker)
        _colourPicker->setEnabled(enabled);
}

void ControlColourPicker::updateControlPicker()
{
    // Only the hue dragger and the square's tint follow here; the square's dragger is left where
    // it is.
    if (_huePicker)
        _huePicker->setHue(static_cast<float>(_hsv.h));
    if (_colourPicker)
        _colourPicker->updateWithHSV(_hsv);
}

void ControlColourPicker::updateHueAndControlPicker()
{
    updateControlPicker();
    // Moves the square's dragger from s and v, which also rewrites that picker's own saturation
    // and brightness.
    if (_colourPicker)
        _colourPicker->updateDraggerWithHSV(_hsv);
}

void ControlColourPicker::hueSliderValueChanged(Ref* sender, EventType)
{
    // Scripts may pass any sender, or call this on a panel never set up.
    auto* picker = dynamic_cast<ControlHuePicker*>(sender);
    if (!picker || !_huePicker || !_colourPicker)
        return;
    _hsv.h = picker->getHue();
    // Uses the base setColor so the panel is tinted without turning the colour back into HSV and
    // moving the draggers again.
    Control::setColor(ControlUtils::colorFromRGBA(ControlUtils::RGBfromHSV(_hsv)));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    // Listeners have already run by now, before the ring's dragger is placed on the exact hue and
    // the square is retinted.
    updateControlPicker();
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, EventType)
{
    auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!picker || !_huePicker || !_colourPicker)
        return;
    _hsv.s = picker->getSaturation();
    _hsv.v = picker->getBrightness();
    // Saturation and brightness do not change the square's tint, so no picker is updated after
    // this.
    Control::setColor(ControlUtils::colorFromRGBA(ControlUtils::RGBfromHSV(_hsv)));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

bool ControlColourPicker::onTouchBegan(Touch*, Event*) { return false; }

} // namespace extension
} // namespace tessera
