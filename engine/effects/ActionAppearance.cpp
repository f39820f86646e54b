/*
 * Appearance actions read the node's visibility, opacity or colour in startWithTarget and write an
 * interpolated value in update, passing numeric results through wrapToByte. A fade and its reverse
 * are linked by a weak pointer; when the reverse starts, it fades toward the opacity the original
 * started from. Destroying either fade clears the link on both sides.
 */
#include "effects/ActionAppearance.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Log.h"
#include "scene/Node.h"

namespace tessera {

namespace {

// Truncated toward zero, low 8 bits kept. Done in float so that any value a
// script or an overshooting curve hands in (huge, not-a-number) stays defined.
uint8_t wrapToByte(float value)
{
    // Infinities and NaN become 0.
    if (!std::isfinite(value))
        return 0;
    // 300.7 truncates to 300 and reduces to 44; -10.5 truncates to -10, and its low 8 bits are
    // 246.
    const int low = static_cast<int>(std::fmod(std::trunc(value), 256.0f));
    return static_cast<uint8_t>(low & 0xFF);
}

} // namespace

// ---- Blink

Blink* Blink::create(float duration, int blinks) { return createWithDuration<Blink>(duration, blinks); }

bool Blink::initWithDuration(float duration, int blinks)
{
    // Zero blinks are accepted.
    TS_RETURN_IF(blinks < 0, false, "Blink::initWithDuration error:blinks should be >= 0");
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _times = blinks;
    return true;
}

Blink* Blink::clone() const { return Blink::create(_duration, _times); }

// A blink looks the same run backwards, so the reverse is a copy.
Blink* Blink::reverse() const { return Blink::create(_duration, _times); }

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The visibility at start is kept so stop can restore it.
    if (target)
        _originalState = target->isVisible();
}

void Blink::stop()
{
    if (_target)
        _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float time)
{
    if (!_target || isDone())
        return;
    // With no blinks the slice is infinite and the node stays invisible.
    const float slice = 1.0f / static_cast<float>(_times);
    const float m = std::fmod(time, slice);
    _target->setVisible(m > slice / 2);
}

// ---- FadeTo, FadeIn, FadeOut

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return createWithDuration<FadeTo>(duration, opacity); }

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _toOpacity = opacity;
    return true;
}

FadeTo::~FadeTo()
{
    // This fade leaves the back list of the fade it reverses.
    linkReverse(nullptr);
    // Fades that reverse this one lose their pointer, so they never read freed memory.
    for (FadeTo* linker : _linkedFrom)
        linker->_reverseAction = nullptr;
}

void FadeTo::linkReverse(FadeTo* action)
{
    if (_reverseAction == action)
        return;
    if (_reverseAction)
    {
        auto& back = _reverseAction->_linkedFrom;
        // This fade is always in the list, because it was pushed when the link was made.
        back.erase(std::find(back.begin(), back.end(), this));
    }
    _reverseAction = action;
    if (action)
        action->_linkedFrom.push_back(this);
}

FadeTo* FadeTo::clone() const { return FadeTo::create(_duration, _toOpacity); }

FadeTo* FadeTo::reverse() const { return nullptr; }

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time)
{
    if (!_target)
        return;
    const float from = _fromOpacity;
    const float to = _toOpacity;
    // From 200 to 0, time 0.25 gives 150. A curve overshooting to 1.2 from 0 to 255 gives 306,
    // which wraps to 50.
    _target->setOpacity(wrapToByte(from + (to - from) * time));
}

FadeIn* FadeIn::create(float d)
{
    return createWith(new (std::nothrow) FadeIn(), [d](FadeIn* action) { return action->initWithDuration(d, 255); });
}

FadeIn* FadeIn::clone() const { return FadeIn::create(_duration); }

FadeTo* FadeIn::reverse() const
{
    FadeOut* reversed = FadeOut::create(_duration);
    // The link makes the FadeOut return the node to the opacity this FadeIn started from.
    if (reversed)
        reversed->setReverseAction(const_cast<FadeIn*>(this));
    return reversed;
}

void FadeIn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The linked fade's opacity is read when this fade starts, so it reflects that fade's last
    // start; without a link the target is 255.
    _toOpacity = linkedFromOpacity(255);
    if (target)
        _fromOpacity = target->getOpacity();
}

FadeOut* FadeOut::create(float d)
{
    return createWith(new (std::nothrow) FadeOut(), [d](FadeOut* action) { return action->initWithDuration(d, 0); });
}

FadeOut* FadeOut::clone() const { return FadeOut::create(_duration); }

FadeTo* FadeOut::reverse() const
{
    FadeIn* reversed = FadeIn::create(_duration);
    if (reversed)
        reversed->setReverseAction(const_cast<FadeOut*>(this));
    return reversed;
}

void FadeOut::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _toOpacity = linkedFromOpacity(0);
    if (target)
        _fromOpacity = target->getOpacity();
}

// ---- TintTo, TintBy

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    return createWithDuration<TintTo>(duration, red, green, blue);
}

TintTo* TintTo::create(float duration, const Color3B& color) { return create(duration, color.r, color.g, color.b); }

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const { return TintTo::create(_duration, _to); }

TintTo* TintTo::reverse() const { return nullptr; }

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _from = target->getColor();
}

void TintTo::update(float time)
{
    if (!_target)
        return;
    auto channel = [time](uint8_t from, uint8_t to) {
        // to - from is computed as int, so a falling channel works: 200 to 100 at time 0.5 gives
        // 150.
        return wrapToByte(static_cast<float>(from) + static_cast<float>(to - from) * time);
    };
    _target->setColor(Color3B(channel(_from.r, _to.r), channel(_from.g, _to.g), channel(_from.b, _to.b)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    return createWithDuration<TintBy>(duration, deltaRed, deltaGreen, deltaBlue);
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const { return TintBy::create(_duration, _deltaR, _deltaG, _deltaB); }

TintBy* TintBy::reverse() const
{
    // -(-32768) wraps back to -32768, as a signed 16-bit negation does.
    auto negate = [](int16_t value) { return static_cast<int16_t>(-static_cast<int>(value)); };
    return TintBy::create(_duration, negate(_deltaR), negate(_deltaG), negate(_deltaB));
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The start is kept as int16_t so that start plus delta can leave 0..255 before wrapping.
    const Color3B& color = target->getColor();
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float time)
{
    if (!_target)
        return;
    auto channel = [time](int16_t from, int16_t delta) {
        // A channel of 250 with delta 10 at time 1 gives 260, which wraps to 4.
        return wrapToByte(static_cast<float>(from) + static_cast<float>(delta) * time);
    };
    _target->setColor(Color3B(channel(_fromR, _deltaR), channel(_fromG, _deltaG), channel(_fromB, _deltaB)));
}

} // namespace tessera
