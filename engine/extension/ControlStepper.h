#pragma once

#include "core/Color.h"
#include "extension/Control.h"

namespace tessera {

class Label;
class Sprite;

namespace extension {

// A minus and a plus part side by side over a double value, changed by a
// step (optionally wrapping), with an auto-repeat that speeds up while a
// part is held.
class ControlStepper : public Control
{
public:
    // Public for scripts' new: such an object is not initialised.
    ControlStepper() = default;
    enum class Part
    {
        MINUS,
        PLUS,
        NONE,
    };

    static constexpr const char* kLabelFont = "CourierNewPSMT";
    static constexpr float kLabelFontSize = 40;
    static const Color3B kLabelColorEnabled;
    static const Color3B kLabelColorDisabled;
    static constexpr float kAutorepeatDeltaTime = 0.15f;
    static constexpr int kAutorepeatIncreaseTimeIncrement = 12;

    // Null with a log line when a sprite is missing.
    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Stops the repeat without a last step.
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);
    virtual void setWraps(bool wraps);
    // Values that are not numbers are ignored by the value and bound setters.
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() const { return _value; }
    virtual void setStepValue(double stepValue);
    // Beyond a bound: the other bound when wrapping, else that bound.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return _continuous; }
    virtual Sprite* getMinusSprite() const { return _minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return _plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Label* getMinusLabel() const { return _minusLabel; }
    virtual void setMinusLabel(Label* label);
    virtual Label* getPlusLabel() const { return _plusLabel; }
    virtual void setPlusLabel(Label* label);

    // Off: repeated steps change the value without events.
    void setContinuous(bool continuous) { _continuous = continuous; }
    bool isWraps() const { return _wraps; }
    double getMinimumValue() const { return _minimumValue; }
    double getMaximumValue() const { return _maximumValue; }
    double getStepValue() const { return _stepValue; }
    Part getTouchedPart() const { return _touchedPart; }

    void startAutorepeat();
    void stopAutorepeat();
    void updateLayoutUsingTouchLocation(const Vec2& location);

protected:
    ~ControlStepper() override;

    double _value = 0;
    bool _continuous = false;
    bool _autorepeat = false;
    bool _wraps = false;
    double _minimumValue = 0;
    double _maximumValue = 0;
    double _stepValue = 0;
    bool _touchInsideFlag = false;
    Part _touchedPart = Part::NONE;
    int _autorepeatCount = 0;
    Sprite* _minusSprite = nullptr;
    Sprite* _plusSprite = nullptr;
    Label* _minusLabel = nullptr;
    Label* _plusLabel = nullptr;
};

} // namespace extension
} // namespace tessera
