#pragma once

namespace tessera {
namespace tweenfunc {

// The easing curves, numbered for tweenTo (editor timelines choose a curve by
// number). Any other number gives sine in-out; the fixed underlying type
// makes every int a valid value.
enum TweenType : int
{
    CUSTOM_EASING = -1,

    Linear,

    Sine_EaseIn,
    Sine_EaseOut,
    Sine_EaseInOut,

    Quad_EaseIn,
    Quad_EaseOut,
    Quad_EaseInOut,

    Cubic_EaseIn,
    Cubic_EaseOut,
    Cubic_EaseInOut,

    Quart_EaseIn,
    Quart_EaseOut,
    Quart_EaseInOut,

    Quint_EaseIn,
    Quint_EaseOut,
    Quint_EaseInOut,

    Expo_EaseIn,
    Expo_EaseOut,
    Expo_EaseInOut,

    Circ_EaseIn,
    Circ_EaseOut,
    Circ_EaseInOut,

    Elastic_EaseIn,
    Elastic_EaseOut,
    Elastic_EaseInOut,

    Back_EaseIn,
    Back_EaseOut,
    Back_EaseInOut,

    Bounce_EaseIn,
    Bounce_EaseOut,
    Bounce_EaseInOut,

    TWEEN_EASING_MAX = 10000
};

// The eased time of `type` at `time`. `easingParam` may be null: the custom
// curve reads its elements 1, 3, 5 and 7 (none: the time itself), the elastic
// curves take their period from element 0 (none: 0.3).
float tweenTo(float time, TweenType type, float* easingParam);

// Each takes a time in [0, 1] and returns the eased time, which the back and
// elastic curves carry outside [0, 1].
float sineEaseIn(float time);
float sineEaseOut(float time);
float sineEaseInOut(float time);

float quadraticIn(float time);
float quadraticOut(float time);
float quadraticInOut(float time);

float cubicEaseIn(float time);
float cubicEaseOut(float time);
float cubicEaseInOut(float time);

float quartEaseIn(float time);
float quartEaseOut(float time);
float quartEaseInOut(float time);

float quintEaseIn(float time);
float quintEaseOut(float time);
float quintEaseInOut(float time);

// The ease-in ends at 0.999, not 1.
float expoEaseIn(float time);
float expoEaseOut(float time);
float expoEaseInOut(float time);

float circEaseIn(float time);
float circEaseOut(float time);
float circEaseInOut(float time);

float elasticEaseIn(float time, float period);
float elasticEaseOut(float time, float period);
// A period of 0 counts as 0.45.
float elasticEaseInOut(float time, float period);

float backEaseIn(float time);
float backEaseOut(float time);
float backEaseInOut(float time);

// The piecewise parabola behind the bounce curves.
float bounceTime(float time);
float bounceEaseIn(float time);
float bounceEaseOut(float time);
float bounceEaseInOut(float time);

// The cubic through the elements 1, 3, 5 and 7 of `easingParam`; null: the time.
float customEase(float time, float* easingParam);

// The power curves of the rate ease actions.
float easeIn(float time, float rate);
float easeOut(float time, float rate);
float easeInOut(float time, float rate);

// (1 - t)^3 a + 3t (1 - t)^2 b + 3t^2 (1 - t) c + t^3 d.
float bezieratFunction(float a, float b, float c, float d, float t);

} // namespace tweenfunc
} // namespace tessera
