#pragma once

#include <vector>

#include "effects/ActionInterval.h"
#include "scene/Animation.h"

namespace tessera {

class EventCustom;
class SpriteFrame;

// Plays the frames of an Animation on a Sprite, each from its split time (its
// start as a fraction of one loop), over the animation's duration times its
// loops. A frame that carries user information is announced with the custom
// event "CCAnimationFrameDisplayedNotification" each time it is shown; the
// event's user data is an AnimationFrame::DisplayedEventInfo with the sprite
// and the frame's user information. On a node that is not a Sprite it does
// nothing.
class Animate : public ActionInterval
{
public:
    Animate() = default;

    // Null for a null animation (logged).
    static Animate* create(Animation* animation);

    // Retained; the split times stay those of the animation given at
    // initialisation.
    void setAnimation(Animation* animation);
    Animation* getAnimation() { return _animation; }
    const Animation* getAnimation() const { return _animation; }
    int getCurrentFrameIndex() const { return _currFrameIndex; }

    // An Animate of the animation's clone.
    Animate* clone() const override;
    // Clones of the frames in reverse order, same timing and restore setting.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    // Puts the original frame back when the animation asks for it.
    void stop() override;
    void update(float t) override;

    bool initWithAnimation(Animation* animation);

protected:
    ~Animate() override;

    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    int _currFrameIndex = 0;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    AnimationFrame::DisplayedEventInfo _frameDisplayedEventInfo = {nullptr, nullptr};
};

} // namespace tessera
