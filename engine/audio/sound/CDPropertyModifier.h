#pragma once

#include "core/Ref.h"

namespace tessera {

constexpr int kCDInterpolationLinear = 0;
constexpr int kCDInterpolationSCurve = 1;
constexpr int kCDInterpolationExponential = 2;

// A value between `start` and `end` for t in 0..1 along a linear, S-shaped or exponential curve.
class CDFloatInterpolator : public Ref
{
public:
    static CDFloatInterpolator* create(int type, float startVal, float endVal);
    float interpolate(float t) const;

    float start = 0.0f;
    float end = 0.0f;
    int interpolationType = kCDInterpolationLinear;

protected:
    CDFloatInterpolator() = default;
    bool init(int type, float startVal, float endVal);
};

// Moves one property of a target from a start to an end value as the caller steps t from 0 to 1
// (the modifier keeps no clock), optionally stopping the target at the end.
class CDPropertyModifier : public Ref
{
public:
    static CDPropertyModifier* create(Ref* target, int interpolationType, float startVal, float endVal);
    ~CDPropertyModifier() override;

    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float startValue);
    float endValue() const { return _endValue; }
    void setEndValue(float endValue);
    int interpolationType() const;
    void setInterpolationType(int interpolationType);
    bool stopTargetWhenComplete = false;

protected:
    CDPropertyModifier() = default;
    bool init(Ref* target, int interpolationType, float startVal, float endVal);

    virtual void _setTargetProperty(float newVal);
    virtual float _getTargetProperty();
    virtual void _stopTarget();
    // The class the target is meant to be.
    virtual const char* _allowableType() const { return "Ref"; }

    CDFloatInterpolator* interpolator = nullptr;
    float _startValue = 0.0f;
    float _endValue = 0.0f;
    Ref* target = nullptr;
};

// Fades a sound source's gain.
class CDSoundSourceFader : public CDPropertyModifier
{
public:
    static CDSoundSourceFader* create(Ref* target, int interpolationType, float startVal, float endVal);

protected:
    CDSoundSourceFader() = default;
    void _setTargetProperty(float newVal) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDSoundSource"; }
};

// Pans a sound source.
class CDSoundSourcePanner : public CDPropertyModifier
{
public:
    static CDSoundSourcePanner* create(Ref* target, int interpolationType, float startVal, float endVal);

protected:
    CDSoundSourcePanner() = default;
    void _setTargetProperty(float newVal) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDSoundSource"; }
};

// Bends a sound source's pitch.
class CDSoundSourcePitchBender : public CDPropertyModifier
{
public:
    static CDSoundSourcePitchBender* create(Ref* target, int interpolationType, float startVal, float endVal);

protected:
    CDSoundSourcePitchBender() = default;
    void _setTargetProperty(float newVal) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDSoundSource"; }
};

// Fades the sound engine's master gain.
class CDSoundEngineFader : public CDPropertyModifier
{
public:
    static CDSoundEngineFader* create(Ref* target, int interpolationType, float startVal, float endVal);

protected:
    CDSoundEngineFader() = default;
    void _setTargetProperty(float newVal) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDSoundEngine"; }
};

} // namespace tessera
