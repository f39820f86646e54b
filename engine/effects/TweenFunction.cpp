/*
 * Easing curves that map a time, normally from 0 to 1, to a progress value. Most curves start at 0
 * and end at 1, and some overshoot on the way. tweenTo picks the curve for a TweenType: it passes
 * easingParam[0] as the elastic period, or 0.3 without parameters, and passes the whole array to
 * customEase. Unknown types fall back to sine in-out. The in-out curves run the in-curve on
 * doubled time for the first half and a shifted out-curve for the second, each scaled by one half.
 */
#include "effects/TweenFunction.h"

#include <cmath>

namespace tessera {
namespace tweenfunc {

namespace {

// All single precision: timelines authored against these curves expect the
// float results, not the double ones.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = kPi * 2.0f;
constexpr float kDefaultPeriod = 0.3f;
constexpr float kBackOvershoot = 1.70158f;

// exp2f keeps the power of two in float: pow2(-10) is 1/1024.
float pow2(float exponent) { return std::exp2f(exponent); }

} // namespace

float tweenTo(float time, TweenType type, float* easingParam)
{
    // Read for every type, so for CUSTOM_EASING easingParam[0] is also taken as a period, while
    // customEase uses the odd entries.
    const float period = easingParam ? easingParam[0] : kDefaultPeriod;
    switch (type)
    {
    case CUSTOM_EASING:
        return customEase(time, easingParam);
    case Linear:
        return time;
    case Sine_EaseIn:
        return sineEaseIn(time);
    case Sine_EaseOut:
        return sineEaseOut(time);
    case Sine_EaseInOut:
        return sineEaseInOut(time);
    case Quad_EaseIn:
        return quadraticIn(time);
    case Quad_EaseOut:
        return quadraticOut(time);
    case Quad_EaseInOut:
        return quadraticInOut(time);
    case Cubic_EaseIn:
        return cubicEaseIn(time);
    case Cubic_EaseOut:
        return cubicEaseOut(time);
    case Cubic_EaseInOut:
        return cubicEaseInOut(time);
    case Quart_EaseIn:
        return quartEaseIn(time);
    case Quart_EaseOut:
        return quartEaseOut(time);
    case Quart_EaseInOut:
        return quartEaseInOut(time);
    case Quint_EaseIn:
        return quintEaseIn(time);
    case Quint_EaseOut:
        return quintEaseOut(time);
    case Quint_EaseInOut:
        return quintEaseInOut(time);
    case Expo_EaseIn:
        return expoEaseIn(time);
    case Expo_EaseOut:
        return expoEaseOut(time);
    case Expo_EaseInOut:
        return expoEaseInOut(time);
    case Circ_EaseIn:
        return circEaseIn(time);
    case Circ_EaseOut:
        return circEaseOut(time);
    case Circ_EaseInOut:
        return circEaseInOut(time);
    case Elastic_EaseIn:
        return elasticEaseIn(time, period);
    case Elastic_EaseOut:
        return elasticEaseOut(time, period);
    case Elastic_EaseInOut:
        return elasticEaseInOut(time, period);
    case Back_EaseIn:
        return backEaseIn(time);
    case Back_EaseOut:
        return backEaseOut(time);
    case Back_EaseInOut:
        return backEaseInOut(time);
    case Bounce_EaseIn:
        return bounceEaseIn(time);
    case Bounce_EaseOut:
        return bounceEaseOut(time);
    case Bounce_EaseInOut:
        return bounceEaseInOut(time);
    // Any value outside the listed types eases with sine in-out.
    default:
        return sineEaseInOut(time);
    }
}

float sineEaseIn(float time) { return 1.0f - std::cos(time * kHalfPi); }

float sineEaseOut(float time) { return std::sin(time * kHalfPi); }

// At time 0.5, cos(pi/2) = 0 gives 0.5, the curve's midpoint.
float sineEaseInOut(float time) { return -0.5f * (std::cos(kPi * time) - 1.0f); }

float quadraticIn(float time) { return time * time; }

float quadraticOut(float time) { return -time * (time - 2.0f); }

float quadraticInOut(float time)
{
    // For time 0.75, u is 1.5 and then 0.5, giving -0.5*(0.5*-1.5 - 1) = 0.875. The two halves
    // meet at 0.5 when time is 0.5.
    float u = time * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u;
    u -= 1.0f;
    return -0.5f * (u * (u - 2.0f) - 1.0f);
}

float cubicEaseIn(float time) { return time * time * time; }

float cubicEaseOut(float time)
{
    const float v = time - 1.0f;
    return v * v * v + 1.0f;
}

float cubicEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u;
    // Shifts u into -1..0 so the cube mirrors the first half: time 0.75 gives u = -0.5 and
    // 0.5*(-0.125 + 2) = 0.9375.
    u -= 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float quartEaseIn(float time) { return time * time * time * time; }

float quartEaseOut(float time)
{
    const float v = time - 1.0f;
    return -(v * v * v * v - 1.0f);
}

float quartEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u;
    u -= 2.0f;
    return -0.5f * (u * u * u * u - 2.0f);
}

float quintEaseIn(float time) { return time * time * time * time * time; }

float quintEaseOut(float time)
{
    const float v = time - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float quintEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u * u;
    u -= 2.0f;
    return 0.5f * (u * u * u * u * u + 2.0f);
}

// Exactly 0 at time 0; elsewhere 2^(10(t-1)) less 0.001, so time 0.5 gives 1/32 - 0.001 = 0.03025.
float expoEaseIn(float time) { return time == 0.0f ? 0.0f : pow2(10.0f * (time - 1.0f)) - 0.001f; }

float expoEaseOut(float time) { return time == 1.0f ? 1.0f : 1.0f - pow2(-10.0f * time); }

float expoEaseInOut(float time)
{
    // The ends are returned as given. Time 0.25 gives 0.5*2^-5 = 0.015625.
    if (time == 0.0f || time == 1.0f)
        return time;
    if (time < 0.5f)
        return 0.5f * pow2(10.0f * (time * 2.0f - 1.0f));
    return 0.5f * (2.0f - pow2(-10.0f * (time * 2.0f - 1.0f)));
}

// A quarter circle: time 0.6 gives 1 - sqrt(0.64) = 0.2.
float circEaseIn(float time) { return -(std::sqrt(1.0f - time * time) - 1.0f); }

float circEaseOut(float time)
{
    const float v = time - 1.0f;
    return std::sqrt(1.0f - v * v);
}

float circEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    u -= 2.0f;
    return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
}

float elasticEaseIn(float time, float period)
{
    // The ends are returned exactly, since the decaying power alone never reaches them.
    if (time == 0.0f || time == 1.0f)
        return time;
    // A phase of a quarter period: at time 1 the sine argument is -s*2pi/period = -pi/2, so the
    // formula would also give 1 there.
    const float s = period / 4.0f;
    const float v = time - 1.0f;
    return -pow2(10.0f * v) * std::sin((v - s) * kTwoPi / period);
}

float elasticEaseOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f)
        return time;
    const float s = period / 4.0f;
    // With period 0.3 and time 0.075, a quarter period, the sine of 0 gives exactly 1.0.
    return pow2(-10.0f * time) * std::sin((time - s) * kTwoPi / period) + 1.0f;
}

float elasticEaseInOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f)
        return time;
    // A zero period becomes 0.3*1.5 = 0.45 here, so the sine argument is never divided by zero.
    if (period == 0.0f)
        period = kDefaultPeriod * 1.5f;
    const float s = period / 4.0f;
    // v runs from -1 to 1, and its sign picks which decaying half is used on each side of the
    // midpoint.
    const float v = time * 2.0f - 1.0f;
    if (v < 0.0f)
        return -0.5f * pow2(10.0f * v) * std::sin((v - s) * kTwoPi / period);
    return pow2(-10.0f * v) * std::sin((v - s) * kTwoPi / period) * 0.5f + 1.0f;
}

// Dips below 0 before rising: time 0.5 gives 0.25*(2.70158*0.5 - 1.70158) = -0.0877.
float backEaseIn(float time) { return time * time * ((kBackOvershoot + 1.0f) * time - kBackOvershoot); }

float backEaseOut(float time)
{
    const float v = time - 1.0f;
    return v * v * ((kBackOvershoot + 1.0f) * v + kBackOvershoot) + 1.0f;
}

float backEaseInOut(float time)
{
    // 1.70158*1.525 = 2.5949, a larger factor for the half-length in-out halves.
    constexpr float overshoot = kBackOvershoot * 1.525f;
    float u = time * 2.0f;
    if (u < 1.0f)
        return (u * u * ((overshoot + 1.0f) * u - overshoot)) / 2.0f;
    u -= 2.0f;
    return (u * u * ((overshoot + 1.0f) * u + overshoot)) / 2.0f + 1.0f;
}

float bounceTime(float time)
{
    // Four parabola pieces, each with the same 7.5625 curvature. Time 0.5 falls in the second:
    // (0.5 - 0.5455)^2*7.5625 + 0.75 = 0.765625.
    if (time < 1.0f / 2.75f)
        return 7.5625f * time * time;
    if (time < 2.0f / 2.75f)
    {
        time -= 1.5f / 2.75f;
        return 7.5625f * time * time + 0.75f;
    }
    if (time < 2.5f / 2.75f)
    {
        time -= 2.25f / 2.75f;
        return 7.5625f * time * time + 0.9375f;
    }
    // At time 1, (1 - 0.9545)^2*7.5625 = 0.015625, which with 0.984375 makes exactly 1.
    time -= 2.625f / 2.75f;
    return 7.5625f * time * time + 0.984375f;
}

// Mirrors bounceEaseOut in both time and value, so the bounces come at the start.
float bounceEaseIn(float time) { return 1.0f - bounceTime(1.0f - time); }

float bounceEaseOut(float time) { return bounceTime(time); }

float bounceEaseInOut(float time)
{
    if (time < 0.5f)
        return (1.0f - bounceTime(1.0f - time * 2.0f)) * 0.5f;
    return bounceTime(time * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float customEase(float time, float* easingParam)
{
    // Without parameters the curve is linear.
    if (!easingParam)
        return time;
    const float rest = 1.0f - time;
    // A cubic Bezier in Bernstein form on the odd entries: time 0 gives easingParam[1] and time 1
    // gives easingParam[7].
    return easingParam[1] * rest * rest * rest + 3.0f * easingParam[3] * time * rest * rest +
           3.0f * easingParam[5] * time * time * rest + easingParam[7] * time * time * time;
}

// With rate 2, time 0.5 gives 0.25.
float easeIn(float time, float rate) { return std::pow(time, rate); }

// The inverse power: with rate 2, time 0.5 gives sqrt(0.5) = 0.7071.
float easeOut(float time, float rate) { return std::pow(time, 1.0f / rate); }

float easeInOut(float time, float rate)
{
    const float u = time * 2.0f;
    // At time 0.5, u is 1, and the second branch gives 1 - 0.5*1 = 0.5, meeting the first half's
    // limit.
    if (u < 1.0f)
        return 0.5f * std::pow(u, rate);
    return 1.0f - 0.5f * std::pow(2.0f - u, rate);
}

float bezieratFunction(float a, float b, float c, float d, float t)
{
    const float rest = 1.0f - t;
    // The same Bernstein weights as customEase, with a, b, c and d as the control values; t = 0.5
    // weighs them 1/8, 3/8, 3/8 and 1/8.
    return std::pow(rest, 3.0f) * a + 3.0f * t * rest * rest * b + 3.0f * t * t * rest * c + std::pow(t, 3.0f) * d;
}

} // namespace tweenfunc
} // namespace tessera
