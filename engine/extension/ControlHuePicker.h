#pragma once

#include "extension/Control.h"

namespace tessera {

class Sprite;

namespace extension {

// A ring of hues with a dragger running round it. Its sprites live on a
// target node (the colour picker's sheet); touches are read in its own space.
class ControlHuePicker : public Control
{
public:
    // Public for scripts' new: such an object is not initialised.
    ControlHuePicker() = default;
    // Null with a log line when a frame of the sheet is missing.
    static ControlHuePicker* create(Node* target, const Vec2& pos);

    virtual bool initWithTargetAndPos(Node* target, const Vec2& pos);
    virtual float getHue() const { return _hue; }
    virtual void setHue(float hueValue);
    virtual float getHuePercentage() const { return _huePercentage; }
    // A percentage that is not a number (the hue of a grey) puts the dragger at 0.
    virtual void setHuePercentage(float hueValueInPercent);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return _slider; }
    virtual void setSlider(Sprite* sprite);
    virtual const Vec2& getStartPos() const { return _startPos; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void setEnabled(bool enabled) override;

    void updateSliderPosition(const Vec2& location);
    // Takes locations strictly between 59 and 80 points from (-10, 0).
    bool checkSliderPosition(const Vec2& location);

protected:
    ~ControlHuePicker() override;

    float _hue = 0;
    float _huePercentage = 0;
    Sprite* _background = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
};

} // namespace extension
} // namespace tessera
