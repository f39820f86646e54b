/*
 * Moves one float property of a target from a start value to an end value as a caller passes a
 * progress t, using a float interpolator for the curve. The base modifier holds a reference to the
 * interpolator and to its target. Its setters keep the interpolator's start, end and type in step
 * with its own copies. Subclasses only say how to set, read and stop the property: the gain, pan
 * or pitch of a sound source, or the engine's master gain.
 */
#include "audio/sound/CDPropertyModifier.h"

#include <cmath>
#include <new>

#include "audio/sound/CDSoundEngine.h"
#include "audio/sound/CDSoundSource.h"

namespace tessera {

CDFloatInterpolator* CDFloatInterpolator::create(int type, float startVal, float endVal)
{
    return createWith(new (std::nothrow) CDFloatInterpolator(),
                      [&](CDFloatInterpolator* interpolator) { return interpolator->init(type, startVal, endVal); });
}

bool CDFloatInterpolator::init(int type, float startVal, float endVal)
{
    start = startVal;
    end = endVal;
    interpolationType = type;
    return true;
}

float CDFloatInterpolator::interpolate(float t) const
{
    // Any t of 1 or more lands exactly on end, whatever the curve.
    if (t >= 1.0f)
        return end;
    const float delta = end - start;
    switch (interpolationType)
    {
    case kCDInterpolationLinear:
        return start + delta * t;
    // The curve is t*t*(3 - 2t), worked in double. It is flat at both ends and gives 0.5 at t =
    // 0.5 (0.25 × 2).
    case kCDInterpolationSCurve:
    {
        const float squared = t * t;
        const float shape = static_cast<float>(static_cast<double>(squared) * (3.0 - 2.0 * t));
        return start + delta * shape;
    }
    case kCDInterpolationExponential:
        // Rising values start slowly and falling values drop fast. At t = 0.5 the rising curve has
        // gone 2^-5 - 0.001 = 0.03025 of the way, and the falling one 1 - 2^-5 = 0.96875.
        if (end > start)
        {
            // t = 0 returns start exactly, since 2^-10 - 0.001 is not quite 0.
            if (t == 0.0f)
                return start;
            return start + delta * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
        }
        return start + delta * (1.0f - std::pow(2.0f, -10.0f * t));
    // An unknown type yields 0, not a value between start and end.
    default:
        return 0.0f;
    }
}

CDPropertyModifier* CDPropertyModifier::create(Ref* target, int interpolationType, float startVal, float endVal)
{
    return createWith(new (std::nothrow) CDPropertyModifier(), [&](CDPropertyModifier* modifier) {
        return modifier->init(target, interpolationType, startVal, endVal);
    });
}

bool CDPropertyModifier::init(Ref* theTarget, int interpolationType, float startVal, float endVal)
{
    // The target is retained for the modifier's life and released in the destructor.
    target = theTarget;
    if (target)
        target->retain();
    _startValue = startVal;
    _endValue = endVal;
    // The interpolator is made from the same start, end and type and then retained, since modify
    // and the setters read it.
    interpolator = CDFloatInterpolator::create(interpolationType, startVal, endVal);
    if (!interpolator)
        return false;
    interpolator->retain();
    stopTargetWhenComplete = false;
    return true;
}

CDPropertyModifier::~CDPropertyModifier()
{
    if (interpolator)
        interpolator->release();
    if (target)
        target->release();
}

void CDPropertyModifier::modify(float t)
{
    // Below 1 the curve decides the value. At 1 or above, the end value itself is set, and if
    // stopTargetWhenComplete is set the target is stopped, so each call past 1 stops it again.
    if (t < 1.0f)
    {
        _setTargetProperty(interpolator->interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (stopTargetWhenComplete)
        _stopTarget();
}

void CDPropertyModifier::setStartValue(float startValue)
{
    // The interpolator keeps its own copy, so both are set; this setter and the ones below need
    // init to have made the interpolator.
    _startValue = startValue;
    interpolator->start = startValue;
}

void CDPropertyModifier::setEndValue(float endValue)
{
    _endValue = endValue;
    interpolator->end = endValue;
}

int CDPropertyModifier::interpolationType() const { return interpolator->interpolationType; }

void CDPropertyModifier::setInterpolationType(int interpolationType)
{
    interpolator->interpolationType = interpolationType;
}

// The base modifier changes nothing; subclasses give these three methods their meaning.
void CDPropertyModifier::_setTargetProperty(float) {}

float CDPropertyModifier::_getTargetProperty() { return 0.0f; }

void CDPropertyModifier::_stopTarget() {}

namespace {

// A target of another class casts to null, so the subclass setters below do nothing and their
// getters read 0.
CDSoundSource* asSource(Ref* target) { return dynamic_cast<CDSoundSource*>(target); }
CDSoundEngine* asEngine(Ref* target) { return dynamic_cast<CDSoundEngine*>(target); }

} // namespace

CDSoundSourceFader* CDSoundSourceFader::create(Ref* target, int interpolationType, float startVal, float endVal)
{
    return createWith(new (std::nothrow) CDSoundSourceFader(), [&](CDSoundSourceFader* modifier) {
        return modifier->init(target, interpolationType, startVal, endVal);
    });
}

void CDSoundSourceFader::_setTargetProperty(float newVal)
{
    if (CDSoundSource* source = asSource(target))
        source->setGain(newVal);
}

float CDSoundSourceFader::_getTargetProperty()
{
    CDSoundSource* source = asSource(target);
    return source ? source->gain() : 0.0f;
}

// Every sound source modifier stops its source on completion, while the engine fader stops all
// sounds instead.
void CDSoundSourceFader::_stopTarget()
{
    if (CDSoundSource* source = asSource(target))
        source->stop();
}

CDSoundSourcePanner* CDSoundSourcePanner::create(Ref* target, int interpolationType, float startVal, float endVal)
{
    return createWith(new (std::nothrow) CDSoundSourcePanner(), [&](CDSoundSourcePanner* modifier) {
        return modifier->init(target, interpolationType, startVal, endVal);
    });
}

void CDSoundSourcePanner::_setTargetProperty(float newVal)
{
    if (CDSoundSource* source = asSource(target))
        source->setPan(newVal);
}

float CDSoundSourcePanner::_getTargetProperty()
{
    CDSoundSource* source = asSource(target);
    return source ? source->pan() : 0.0f;
}

void CDSoundSourcePanner::_stopTarget()
{
    if (CDSoundSource* source = asSource(target))
        source->stop();
}

CDSoundSourcePitchBender* CDSoundSourcePitchBender::create(Ref* target, int interpolationType, float startVal,
                                                           float endVal)
{
    return createWith(new (std::nothrow) CDSoundSourcePitchBender(), [&](CDSoundSourcePitchBender* modifier) {
        return modifier->init(target, interpolationType, startVal, endVal);
    });
}

void CDSoundSourcePitchBender::_setTargetProperty(float newVal)
{
    if (CDSoundSource* source = asSource(target))
        source->setPitch(newVal);
}

float CDSoundSourcePitchBender::_getTargetProperty()
{
    CDSoundSource* source = asSource(target);
    return source ? source->pitch() : 0.0f;
}

void CDSoundSourcePitchBender::_stopTarget()
{
    if (CDSoundSource* source = asSource(target))
        source->stop();
}

CDSoundEngineFader* CDSoundEngineFader::create(Ref* target, int interpolationType, float startVal, float endVal)
{
    return createWith(new (std::nothrow) CDSoundEngineFader(), [&](CDSoundEngineFader* modifier) {
        return modifier->init(target, interpolationType, startVal, endVal);
    });
}

void CDSoundEngineFader::_setTargetProperty(float newVal)
{
    if (CDSoundEngine* engine = asEngine(target))
        engine->setMasterGain(newVal);
}

float CDSoundEngineFader::_getTargetProperty()
{
    CDSoundEngine* engine = asEngine(target);
    return engine ? engine->masterGain() : 0.0f;
}

void CDSoundEngineFader::_stopTarget()
{
    if (CDSoundEngine* engine = asEngine(target))
        engine->stopAllSounds();
}

} // namespace tessera
