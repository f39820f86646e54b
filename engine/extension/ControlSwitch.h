#pragma once

#include <string>

#include "effects/ActionTween.h"
#include "extension/Control.h"
#include "scene/Sprite.h"

namespace tessera {

class Label;
class Texture2D;

namespace extension {

// The sliding strip of a switch: on image, off image, optional labels and a
// thumb side by side, clipped to the mask's shape. The slider x position is
// the strip's offset, between the off position (negative) and 0.
class ControlSwitchSprite : public Sprite, public ActionTweenDelegate
{
public:
    // Null with a log line when the mask has no texture or a part is missing.
    static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel);

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);
    void needsLayout();

    // Kept between the off and the on position.
    void setSliderXPosition(float sliderXPosition);
    float getSliderXPosition() const { return _sliderXPosition; }

    // Any key moves the strip.
    void updateTweenAction(float value, const std::string& key) override;
    virtual float getOnPosition() const { return _onPosition; }
    virtual void setOnPosition(float onPosition) { _onPosition = onPosition; }
    virtual float getOffPosition() const { return _offPosition; }
    virtual void setOffPosition(float offPosition) { _offPosition = offPosition; }
    virtual Texture2D* getMaskTexture() const { return _maskTexture; }
    virtual void setMaskTexture(Texture2D* texture);
    virtual unsigned int getTextureLocation() const { return _textureLocation; }
    virtual void setTextureLocation(unsigned int location) { _textureLocation = location; }
    virtual unsigned int getMaskLocation() const { return _maskLocation; }
    virtual void setMaskLocation(unsigned int location) { _maskLocation = location; }
    virtual Sprite* getOnSprite() const { return _onSprite; }
    virtual void setOnSprite(Sprite* sprite);
    virtual Sprite* getOffSprite() const { return _offSprite; }
    virtual void setOffSprite(Sprite* sprite);
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Label* getOnLabel() const { return _onLabel; }
    virtual void setOnLabel(Label* label);
    virtual Label* getOffLabel() const { return _offLabel; }
    virtual void setOffLabel(Label* label);

    Sprite* getClipperStencil() const { return _clipperStencil; }
    // The node that clips the strip; null before initialisation.
    Node* getClipper() const { return _clipper; }

protected:
    ControlSwitchSprite() = default;
    ~ControlSwitchSprite() override;

    float _sliderXPosition = 0;
    float _onPosition = 0;
    float _offPosition = 0;
    Texture2D* _maskTexture = nullptr;
    unsigned int _textureLocation = 0;
    unsigned int _maskLocation = 0;
    Sprite* _onSprite = nullptr;
    Sprite* _offSprite = nullptr;
    Sprite* _thumbSprite = nullptr;
    Label* _onLabel = nullptr;
    Label* _offLabel = nullptr;
    Sprite* _clipperStencil = nullptr;
    Node* _clipper = nullptr;
};

// An on/off switch: a tap toggles it, a drag moves the strip and the
// release decides by position; every change sends VALUE_CHANGED at once and
// slides the strip in 0.2 s.
class ControlSwitch : public Control
{
public:
    // Public for scripts' new: such an object is not initialised.
    ControlSwitch() = default;
    // Null with a log line when a sprite is missing.
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return _on; }
    bool hasMoved() const { return _moved; }
    // Keeps the state and the layout; only touches and the look follow.
    void setEnabled(bool enabled) override;
    Vec2 locationFromTouch(Touch* touch);
    ControlSwitchSprite* getSwitchSprite() const { return _switchSprite; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    static constexpr float kSlideDuration = 0.2f;

protected:
    ~ControlSwitch() override;

    void endTouch(Touch* touch);

    ControlSwitchSprite* _switchSprite = nullptr;
    float _initialTouchXPosition = 0;
    bool _moved = false;
    bool _on = false;
};

} // namespace extension
} // namespace tessera
