#pragma once

#include "extension/Control.h"
#include "extension/ControlUtils.h"

namespace tessera {

class Sprite;

namespace extension {

class ControlHuePicker;
class ControlSaturationBrightnessPicker;

// The colour picker panel: a hue ring and a saturation and brightness square
// on the sheet "extensions/CCControlColourPickerSpriteSheet.plist". It keeps
// the chosen colour as HSV, tints itself with it and sends VALUE_CHANGED
// when a picker moves.
class ControlColourPicker : public Control
{
public:
    // Public for scripts' new: such an object is not initialised.
    ControlColourPicker() = default;
    // Null with a log line when the sheet or its panel frame is missing.
    static ControlColourPicker* create();

    bool init() override;
    // Moves both pickers; sends nothing.
    void setColor(const Color3B& colorValue) override;
    // The panel itself claims no touch.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void setEnabled(bool enabled) override;

    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);

    void hueSliderValueChanged(Ref* sender, EventType controlEvent);
    void colourSliderValueChanged(Ref* sender, EventType controlEvent);
    const HSV& getHSV() const { return _hsv; }

protected:
    ~ControlColourPicker() override;

    void updateControlPicker();
    void updateHueAndControlPicker();

    HSV _hsv;
    ControlSaturationBrightnessPicker* _colourPicker = nullptr;
    ControlHuePicker* _huePicker = nullptr;
    Sprite* _background = nullptr;
};

} // namespace extension
} // namespace tessera
