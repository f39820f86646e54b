#pragma once

#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "effects/ActionInterval.h"

namespace tessera {

// Interval actions that change how a node looks: visibility, opacity, colour.
// Opacities and colour channels are computed as floats, truncated toward
// zero and reduced to their low 8 bits: curves that overshoot wrap around.

// Blinks a number of times: each blink is invisible in its first half and
// visible in its second. The visibility at start comes back at the stop.
class Blink : public ActionInterval
{
public:
    Blink() = default;

    // Null for a negative number of blinks (logged).
    static Blink* create(float duration, int blinks);

    Blink* clone() const override;
    // The same as the clone.
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

    bool initWithDuration(float duration, int blinks);

protected:
    ~Blink() override = default;

    int _times = 0;
    bool _originalState = false;
};

// Fades from the node's opacity at start to an opacity.
class FadeTo : public ActionInterval
{
public:
    FadeTo() = default;

    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    // Null: a To action cannot be reversed.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, uint8_t opacity);

protected:
    ~FadeTo() override;

    // The link between a fade and the fade it reverses is weak: the linked
    // action is not kept alive, and when it dies the link is cleared, so a
    // reverse run after its original was released never reads freed memory.
    void linkReverse(FadeTo* action);
    // The linked fade's opacity at its start, or `unlinked` without a link.
    uint8_t linkedFromOpacity(uint8_t unlinked) const
    {
        return _reverseAction ? _reverseAction->_fromOpacity : unlinked;
    }

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;

private:
    FadeTo* _reverseAction = nullptr;
    std::vector<FadeTo*> _linkedFrom;
};

// Fades in to 255, or back to the opacity the fade it reverses started from.
class FadeIn : public FadeTo
{
public:
    FadeIn() = default;

    static FadeIn* create(float d);

    // The reverse link is not copied.
    FadeIn* clone() const override;
    // A FadeOut that returns the node to the opacity this fade started from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    // Not retained (see FadeTo::linkReverse); null clears the link.
    void setReverseAction(FadeTo* ac) { linkReverse(ac); }

protected:
    ~FadeIn() override = default;
};

// Fades out to 0, or back to the opacity the fade it reverses started from.
class FadeOut : public FadeTo
{
public:
    FadeOut() = default;

    static FadeOut* create(float d);

    FadeOut* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    void setReverseAction(FadeTo* ac) { linkReverse(ac); }

protected:
    ~FadeOut() override = default;
};

// Tints from the node's colour at start to a colour.
class TintTo : public ActionInterval
{
public:
    TintTo() = default;

    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);

    TintTo* clone() const override;
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

protected:
    ~TintTo() override = default;

    Color3B _to;
    Color3B _from;
};

// Tints by signed deltas per channel; a channel taken past 255 or below 0 wraps.
class TintBy : public ActionInterval
{
public:
    TintBy() = default;

    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

protected:
    ~TintBy() override = default;

    int16_t _deltaR = 0;
    int16_t _deltaG = 0;
    int16_t _deltaB = 0;
    int16_t _fromR = 0;
    int16_t _fromG = 0;
    int16_t _fromB = 0;
};

} // namespace tessera
