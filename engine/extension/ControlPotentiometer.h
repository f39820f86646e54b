#pragma once

#include <string>

#include "extension/Control.h"

namespace tessera {

class ProgressTimer;
class Sprite;

namespace extension {

// A knob: a track, a radial progress timer that fills with the value and a
// thumb that turns with it. A finger moving round the centre changes the
// value by the angle swept.
class ControlPotentiometer : public Control
{
public:
    // Public for scripts' new: such an object is not initialised.
    ControlPotentiometer() = default;
    // Null with a log line when an image is missing.
    static ControlPotentiometer* create(const std::string& backgroundFile, const std::string& progressFile,
                                        const std::string& thumbFile);

    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                       Sprite* thumbSprite);

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Ends the turn as a release does.
    void onTouchCancelled(Touch* touch, Event* event) override;
    void setEnabled(bool enabled) override;
    // Strictly closer to the centre than half the smaller side.
    bool isTouchInside(Touch* touch) override;

    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual ProgressTimer* getProgressTimer() const { return _progressTimer; }
    virtual void setProgressTimer(ProgressTimer* progressTimer);
    virtual const Vec2& getPreviousLocation() const { return _previousLocation; }
    virtual void setPreviousLocation(const Vec2& location) { _previousLocation = location; }

    // Values that are not numbers are ignored by these setters.
    void setValue(float value);
    float getValue() const { return _value; }
    // Moves the value to the maximum.
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return _minimumValue; }
    // Moves the value to the minimum.
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return _maximumValue; }

    float distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2) const;
    // Clockwise from the second line to the first is positive.
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(const Vec2& beginLineA,
                                                                             const Vec2& endLineA,
                                                                             const Vec2& beginLineB,
                                                                             const Vec2& endLineB) const;

    void potentiometerBegan(const Vec2& location);
    void potentiometerMoved(const Vec2& location);
    void potentiometerEnded(const Vec2& location);

protected:
    ~ControlPotentiometer() override;

    float _value = 0;
    float _minimumValue = 0;
    float _maximumValue = 0;
    Sprite* _thumbSprite = nullptr;
    ProgressTimer* _progressTimer = nullptr;
    Vec2 _previousLocation;
};

} // namespace extension
} // namespace tessera
