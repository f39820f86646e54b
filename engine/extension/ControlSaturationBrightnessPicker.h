#pragma once

#include "extension/Control.h"
#include "extension/ControlUtils.h"

namespace tessera {

class Sprite;

namespace extension {

// A square area in a round panel where the dragger picks saturation (x) and
// brightness (y). Its sprites live on a target node and are not retained.
class ControlSaturationBrightnessPicker : public Control
{
public:
    // Public for scripts' new: such an object is not initialised.
    ControlSaturationBrightnessPicker() = default;
    // Null with a log line when a frame of the sheet is missing.
    static ControlSaturationBrightnessPicker* create(Node* target, const Vec2& pos);

    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() const { return _background; }
    virtual Sprite* getOverlay() const { return _overlay; }
    virtual Sprite* getShadow() const { return _shadow; }
    virtual Sprite* getSlider() const { return _slider; }
    virtual const Vec2& getStartPos() const { return _startPos; }
    virtual bool initWithTargetAndPos(Node* target, const Vec2& pos);
    // Tints the background with the pure hue.
    virtual void updateWithHSV(const HSV& hsv);
    // Moves the dragger without an event.
    virtual void updateDraggerWithHSV(const HSV& hsv);

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void setEnabled(bool enabled) override;

    void updateSliderPosition(Vec2 location);
    bool checkSliderPosition(const Vec2& location);

    int getBoxPos() const { return _boxPos; }
    int getBoxSize() const { return _boxSize; }

protected:
    ~ControlSaturationBrightnessPicker() override;

    Vec2 panelCentre() const;

    float _saturation = 0;
    float _brightness = 0;
    Sprite* _background = nullptr;
    Sprite* _overlay = nullptr;
    Sprite* _shadow = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
    int _boxPos = 0;
    int _boxSize = 0;
};

} // namespace extension
} // namespace tessera
