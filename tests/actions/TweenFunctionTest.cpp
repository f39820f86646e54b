/*
 * Checks the tweenfunc easing curves. Each curve is evaluated at five key times against
 * precomputed values, and the bounce curve's pieces are checked where they join. The ends and
 * overshoots of the exponential, elastic and back curves are pinned. tweenTo must return what a
 * direct call to the matching curve returns for each TweenType, including out-of-range numbers and
 * the types that take a parameter array.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "effects/TweenFunction.h"

using namespace tessera;
namespace tf = tessera::tweenfunc;

namespace {

struct CurveCase
{
    const char* name;
    std::function<float(float)> curve;
    float at[5]; // at t = 0, 0.25, 0.5, 0.75, 1
};

// These five times index the at array of every row.
const float kKeyTimes[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

} // namespace

// The expected values are the curves' formulas worked out in double precision.
TEST(TweenFunctions, EveryCurveAtItsKeyPoints)
{
    // Every value must match within 2e-6. The worked cubic bezieratFunction(0, 0.5, 1, 1) at 0.25
    // is 3·0.5625·0.25·0.5 + 3·0.75·0.0625 + 0.015625 = 0.3671875.
    const CurveCase cases[] = {
        {"sineEaseIn", tf::sineEaseIn, {0, 0.07612047f, 0.2928932f, 0.6173166f, 1}},
        {"sineEaseOut", tf::sineEaseOut, {0, 0.3826834f, 0.7071068f, 0.9238795f, 1}},
        {"sineEaseInOut", tf::sineEaseInOut, {0, 0.1464466f, 0.5f, 0.8535534f, 1}},
        {"quadraticIn", tf::quadraticIn, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {"quadraticOut", tf::quadraticOut, {0, 0.4375f, 0.75f, 0.9375f, 1}},
        {"quadraticInOut", tf::quadraticInOut, {0, 0.125f, 0.5f, 0.875f, 1}},
        {"cubicEaseIn", tf::cubicEaseIn, {0, 0.015625f, 0.125f, 0.421875f, 1}},
        {"cubicEaseOut", tf::cubicEaseOut, {0, 0.578125f, 0.875f, 0.984375f, 1}},
        {"cubicEaseInOut", tf::cubicEaseInOut, {0, 0.0625f, 0.5f, 0.9375f, 1}},
        {"quartEaseIn", tf::quartEaseIn, {0, 0.00390625f, 0.0625f, 0.3164062f, 1}},
        {"quartEaseOut", tf::quartEaseOut, {0, 0.6835938f, 0.9375f, 0.9960938f, 1}},
        {"quartEaseInOut", tf::quartEaseInOut, {0, 0.03125f, 0.5f, 0.96875f, 1}},
        {"quintEaseIn", tf::quintEaseIn, {0, 0.0009765625f, 0.03125f, 0.2373047f, 1}},
        {"quintEaseOut", tf::quintEaseOut, {0, 0.7626953f, 0.96875f, 0.9990234f, 1}},
        {"quintEaseInOut", tf::quintEaseInOut, {0, 0.015625f, 0.5f, 0.984375f, 1}},
        {"expoEaseIn", tf::expoEaseIn, {0, 0.004524272f, 0.03025f, 0.1757767f, 0.999f}},
        {"expoEaseOut", tf::expoEaseOut, {0, 0.8232233f, 0.96875f, 0.9944757f, 1}},
        {"expoEaseInOut", tf::expoEaseInOut, {0, 0.015625f, 0.5f, 0.984375f, 1}},
        {"circEaseIn", tf::circEaseIn, {0, 0.03175416f, 0.1339746f, 0.3385622f, 1}},
        {"circEaseOut", tf::circEaseOut, {0, 0.6614378f, 0.8660254f, 0.9682458f, 1}},
        {"circEaseInOut", tf::circEaseInOut, {0, 0.0669873f, 0.5f, 0.9330127f, 1}},
        {"backEaseIn", tf::backEaseIn, {0, -0.06413656f, -0.0876975f, 0.1825903f, 1}},
        {"backEaseOut", tf::backEaseOut, {0, 0.8174097f, 1.087697f, 1.064137f, 1}},
        {"backEaseInOut", tf::backEaseInOut, {0, -0.09968184f, 0.5f, 1.099682f, 1}},
        {"bounceEaseIn", tf::bounceEaseIn, {0, 0.02734375f, 0.234375f, 0.5273438f, 1}},
        {"bounceEaseOut", tf::bounceEaseOut, {0, 0.4726562f, 0.765625f, 0.9726562f, 1}},
        {"bounceEaseInOut", tf::bounceEaseInOut, {0, 0.1171875f, 0.5f, 0.8828125f, 1}},
        {"elasticEaseIn 0.3",
         [](float t) { return tf::elasticEaseIn(t, 0.3f); },
         {0, -0.005524272f, -0.015625f, 0.08838835f, 1}},
        {"elasticEaseOut 0.3",
         [](float t) { return tf::elasticEaseOut(t, 0.3f); },
         {0, 0.9116117f, 1.015625f, 1.005524f, 1}},
        {"elasticEaseInOut 0.3",
         [](float t) { return tf::elasticEaseInOut(t, 0.3f); },
         {0, -0.0078125f, 0.5f, 1.007812f, 1}},
        {"elasticEaseInOut with period 0 uses 0.45",
         [](float t) { return tf::elasticEaseInOut(t, 0.0f); },
         {0, 0.01196944f, 0.5f, 0.9880306f, 1}},
        {"easeIn 2", [](float t) { return tf::easeIn(t, 2.0f); }, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {"easeOut 2", [](float t) { return tf::easeOut(t, 2.0f); }, {0, 0.5f, 0.7071068f, 0.8660254f, 1}},
        {"easeInOut 3", [](float t) { return tf::easeInOut(t, 3.0f); }, {0, 0.0625f, 0.5f, 0.9375f, 1}},
        {"customEase 0, 0, 1, 1 (3t^2 - 2t^3)",
         [](float t) {
             // The 9s at the even indices give the same 3t² − 2t³ that zeros give in
             // TweenToDispatchesByNumber, so here only the odd entries shape the curve; at 0.25 it
             // is 0.1875 − 0.03125 = 0.15625.
             float params[8] = {9, 0, 9, 0, 9, 1, 9, 1};
             return tf::customEase(t, params);
         },
         {0, 0.15625f, 0.5f, 0.84375f, 1}},
        {"bezieratFunction 0, 0.5, 1, 1",
         [](float t) { return tf::bezieratFunction(0, 0.5f, 1, 1, t); },
         {0, 0.3671875f, 0.6875f, 0.9140625f, 1}},
    };
    for (const CurveCase& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(c.curve(kKeyTimes[i]), c.at[i], 2e-6f) << c.name << " at t = " << kKeyTimes[i];
}

TEST(TweenFunctions, BounceTimeSegmentsMeetAtTheirBreaks)
{
    // One point inside each of the four parabolas.
    EXPECT_NEAR(tf::bounceTime(0.2f), 0.3025f, 1e-6f);
    // The first piece is 7.5625·t², so 0.2 gives 0.3025. 0.5 lies in the second piece, 7.5625·(t −
    // 1.5/2.75)² + 0.75, which gives 0.765625.
    EXPECT_NEAR(tf::bounceTime(0.5f), 0.765625f, 1e-6f);
    EXPECT_NEAR(tf::bounceTime(0.8f), 0.94f, 1e-6f);
    EXPECT_NEAR(tf::bounceTime(0.95f), 0.9845312f, 1e-6f);
    // The parabolas meet at 1 on both sides of each break.
    for (float t : {1.0f / 2.75f, 2.0f / 2.75f, 2.5f / 2.75f})
    {
        // Points 1e-6 either side of a break fall in different pieces, and both must give 1 within
        // 1e-4.
        EXPECT_NEAR(tf::bounceTime(t - 1e-6f), 1.0f, 1e-4f) << t;
        EXPECT_NEAR(tf::bounceTime(t + 1e-6f), 1.0f, 1e-4f) << t;
    }
    EXPECT_NEAR(tf::bounceEaseOut(1.0f), 1.0f, 1e-6f);
}

TEST(TweenFunctions, EndsAndOvershoots)
{
    // The exponential ease-in ends short of 1 and dips just below 0 after 0.
    EXPECT_EQ(tf::expoEaseIn(1.0f), 0.999f);
    EXPECT_EQ(tf::expoEaseIn(0.0f), 0.0f);
    EXPECT_LT(tf::expoEaseIn(1e-4f), 0.0f);
    EXPECT_EQ(tf::expoEaseOut(1.0f), 1.0f);
    EXPECT_EQ(tf::expoEaseInOut(0.0f), 0.0f);
    EXPECT_EQ(tf::expoEaseInOut(1.0f), 1.0f);
    // For both periods the elastic curves hit their end values exactly.
    for (float p : {0.3f, 0.5f})
    {
        EXPECT_EQ(tf::elasticEaseIn(1.0f, p), 1.0f);
        EXPECT_EQ(tf::elasticEaseOut(0.0f, p), 0.0f);
        EXPECT_EQ(tf::elasticEaseInOut(1.0f, p), 1.0f);
    }

    // backEaseIn dips below 0, deepest near t = 0.42; backEaseOut rises above 1.
    float lowest = 1.0f;
    float lowestAt = 0.0f;
    float highest = 0.0f;
    // Samples 1001 times from 0 to 1 in steps of 0.001; lowestAt keeps the first time at which the
    // lowest value is seen.
    for (int i = 0; i <= 1000; ++i)
    {
        const float t = static_cast<float>(i) / 1000.0f;
        if (tf::backEaseIn(t) < lowest)
        {
            lowest = tf::backEaseIn(t);
            lowestAt = t;
        }
        highest = std::max(highest, tf::backEaseOut(t));
    }
    EXPECT_LT(lowest, -0.09f);
    EXPECT_NEAR(lowestAt, 0.42f, 0.015f);
    EXPECT_GT(highest, 1.09f);
}

TEST(TweenFunctions, TweenToDispatchesByNumber)
{
    using Curve = float (*)(float);
    // The 27 types whose curve takes no parameter. tweenTo must return exactly the direct call's
    // value, whether the parameter array is null or not.
    const std::vector<std::pair<tf::TweenType, Curve>> plain = {
        {tf::Sine_EaseIn, tf::sineEaseIn},           {tf::Sine_EaseOut, tf::sineEaseOut},
        {tf::Sine_EaseInOut, tf::sineEaseInOut},     {tf::Quad_EaseIn, tf::quadraticIn},
        {tf::Quad_EaseOut, tf::quadraticOut},        {tf::Quad_EaseInOut, tf::quadraticInOut},
        {tf::Cubic_EaseIn, tf::cubicEaseIn},         {tf::Cubic_EaseOut, tf::cubicEaseOut},
        {tf::Cubic_EaseInOut, tf::cubicEaseInOut},   {tf::Quart_EaseIn, tf::quartEaseIn},
        {tf::Quart_EaseOut, tf::quartEaseOut},       {tf::Quart_EaseInOut, tf::quartEaseInOut},
        {tf::Quint_EaseIn, tf::quintEaseIn},         {tf::Quint_EaseOut, tf::quintEaseOut},
        {tf::Quint_EaseInOut, tf::quintEaseInOut},   {tf::Expo_EaseIn, tf::expoEaseIn},
        {tf::Expo_EaseOut, tf::expoEaseOut},         {tf::Expo_EaseInOut, tf::expoEaseInOut},
        {tf::Circ_EaseIn, tf::circEaseIn},           {tf::Circ_EaseOut, tf::circEaseOut},
        {tf::Circ_EaseInOut, tf::circEaseInOut},     {tf::Back_EaseIn, tf::backEaseIn},
        {tf::Back_EaseOut, tf::backEaseOut},         {tf::Back_EaseInOut, tf::backEaseInOut},
        {tf::Bounce_EaseIn, tf::bounceEaseIn},       {tf::Bounce_EaseOut, tf::bounceEaseOut},
        {tf::Bounce_EaseInOut, tf::bounceEaseInOut},
    };
    // A one-element array handed to curves that take no parameter, so its value must have no
    // effect.
    float unused[1] = {7.0f};
    for (const auto& [type, curve] : plain)
        for (float t : {0.1f, 0.3f, 0.8f})
        {
            EXPECT_EQ(tf::tweenTo(t, type, nullptr), curve(t)) << "type " << static_cast<int>(type);
            EXPECT_EQ(tf::tweenTo(t, type, unused), curve(t)) << "type " << static_cast<int>(type);
        }
    // Pins the numbering at both ends of the plain list.
    EXPECT_EQ(static_cast<int>(tf::Sine_EaseIn), 1);
    EXPECT_EQ(static_cast<int>(tf::Bounce_EaseInOut), 30);

    // Linear, numbers outside -1..30, the custom curve and the elastic period.
    EXPECT_EQ(tf::tweenTo(0.3f, tf::Linear, nullptr), 0.3f);
    // Any number outside the known range, including the int extremes, falls back to sineEaseInOut.
    for (int other : {31, 10000, -2, INT_MAX, INT_MIN})
        EXPECT_EQ(tf::tweenTo(0.3f, static_cast<tf::TweenType>(other), nullptr), tf::sineEaseInOut(0.3f)) << other;
    // With no parameter array the custom curve returns t unchanged.
    EXPECT_EQ(tf::tweenTo(0.3f, tf::CUSTOM_EASING, nullptr), 0.3f);
    float smooth[8] = {0, 0, 0, 0, 0, 1, 0, 1};
    // 3t² − 2t³ at 0.3 is 0.27 − 0.054 = 0.216.
    EXPECT_NEAR(tf::tweenTo(0.3f, tf::CUSTOM_EASING, smooth), 3 * 0.09f - 2 * 0.027f, 1e-6f);
    float period[1] = {0.5f};
    for (auto [type, curve] : {std::pair<tf::TweenType, float (*)(float, float)>{tf::Elastic_EaseIn, tf::elasticEaseIn},
                               {tf::Elastic_EaseOut, tf::elasticEaseOut},
                               {tf::Elastic_EaseInOut, tf::elasticEaseInOut}})
    {
        // Without an array the elastic curves use period 0.3; with one, element 0 is the period.
        EXPECT_EQ(tf::tweenTo(0.3f, type, nullptr), curve(0.3f, 0.3f)) << "no array: period 0.3";
        EXPECT_EQ(tf::tweenTo(0.3f, type, period), curve(0.3f, 0.5f)) << "period from element 0";
    }
}
