// Timelines: curves, frame search, blending rules per kind, events, attachments, deforms, draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "SkeletonBuilder.h"

namespace {

// The Bezier from (0, 0) to (1, 1) with control points (cx1, cy1), (cx2, cy2): y where x = percent.
double bezierY(double cx1, double cy1, double cx2, double cy2, double percent)
{
    // Finds the parameter t whose x equals percent by bisection: 60 halvings shrink the bracket
    // [0, 1] far below float precision, which holds as long as x grows with t, as it does for the
    // control points used here.
    double low = 0, high = 1;
    for (int i = 0; i < 60; ++i)
    {
        const double t = (low + high) / 2, u = 1 - t;
        // With endpoints (0, 0) and (1, 1), the start point's term drops out and the end point's
        // term is t³.
        const double x = 3 * u * u * t * cx1 + 3 * u * t * t * cx2 + t * t * t;
        (x < percent ? low : high) = t;
    }
    const double t = (low + high) / 2, u = 1 - t;
    // The same cubic evaluated for y at the t found, which gives an exact reference to check the
    // timeline's curve against.
    return 3 * u * u * t * cy1 + 3 * u * t * t * cy2 + t * t * t;
}

TEST(SkeletonCurves, BezierSamplesFollowTheCurve)
{
    spRotateTimeline* timeline = spRotateTimeline_create(2);
    struct Curve
    {
        float cx1, cy1, cx2, cy2;
    };
    // A mild ease, a symmetric S and a steep start, so errors in either half of the curve show.
    for (const Curve& c : {Curve{0.25f, 0.1f, 0.25f, 1}, Curve{0.5f, 0, 0.5f, 1}, Curve{0.1f, 0.9f, 0.2f, 1}})
    {
        spCurveTimeline_setCurve(&timeline->super, 0, c.cx1, c.cy1, c.cx2, c.cy2);
        // Ten samples at 0.05, 0.15, … 0.95; the timeline's percent only has to land within 0.03
        // of the exact curve.
        for (double percent = 0.05; percent < 1; percent += 0.1)
            EXPECT_NEAR(spCurveTimeline_getCurvePercent(&timeline->super, 0, static_cast<float>(percent)),
                        bezierY(c.cx1, c.cy1, c.cx2, c.cy2, percent), 0.03)
                << c.cx1 << " " << c.cy1 << " at " << percent;
        // Percents outside [0, 1] clamp exactly to the endpoints: -1 gives 0 and 2 gives 1.
        EXPECT_EQ(spCurveTimeline_getCurvePercent(&timeline->super, 0, -1), 0);
        EXPECT_EQ(spCurveTimeline_getCurvePercent(&timeline->super, 0, 2), 1);
    }
    spCurveTimeline_setStepped(&timeline->super, 0);
    // A stepped interval holds the earlier frame until the next frame, so even 0.99 gives 0.
    EXPECT_EQ(spCurveTimeline_getCurvePercent(&timeline->super, 0, 0.99f), 0);
    // Indices outside the intervals change nothing and read nothing.
    spCurveTimeline_setCurve(&timeline->super, 1, 0, 0, 1, 1);
    spCurveTimeline_setStepped(&timeline->super, -1);
    // A two-frame timeline has only interval 0, so interval 5 returns the percent unchanged, as a
    // linear interval would.
    EXPECT_EQ(spCurveTimeline_getCurvePercent(&timeline->super, 5, 0.3f), 0.3f);
    spTimeline_dispose(&timeline->super.super);
}

// A root plus one child bone whose setup rotation is 10; the setup scales 2 and 3 are what the
// scale tests blend against.
struct OneBone
{
    SkeletonBuilder builder;
    spBoneData* bone;
    OneBone()
    {
        spBoneData* root = builder.bone("root");
        bone = builder.bone("bone", root, 1, 2, 10);
        bone->scaleX = 2;
        bone->scaleY = 3;
    }
};

// Applies a timeline once at a single time; lastTime -1 and null event arrays mean nothing is
// collected, so this helper suits every kind except events.
float applyAt(spTimeline* timeline, spSkeleton* skeleton, float time, float alpha = 1,
              spMixPose pose = SP_MIX_POSE_SETUP, spMixDirection direction = SP_MIX_DIRECTION_IN)
{
    spTimeline_apply(timeline, skeleton, -1, time, nullptr, nullptr, alpha, pose, direction);
    return 0;
}

TEST(SkeletonTimelines, RotationKeysSearchAndWrap)
{
    OneBone rig;
    BuiltSkeleton skeleton(rig.builder);
    spBone* bone = skeleton->bones[1];

    // Keys 170 and -170 are 20° apart through 180, so interpolation must take the short way
    // instead of the 340° way through 0.
    spRotateTimeline* turn = spRotateTimeline_create(2);
    turn->boneIndex = 1;
    spRotateTimeline_setFrame(turn, 0, 0, 170);
    spRotateTimeline_setFrame(turn, 1, 1, -170);
    struct Case
    {
        float time;
        float expected; // relative to the setup rotation of 10
    };
    // Through 180°, not back through 0.
    for (const Case& c : {Case{0.25f, 175}, Case{0.5f, 180}, Case{0.75f, -175}, Case{1, -170}, Case{3, -170}})
    {
        // At 0.25 the value is 170 + 20 × 0.25 = 175; at 0.75 it is 185, the same angle as -175;
        // at 3, past the last frame, it holds -170.
        applyAt(&turn->super.super, skeleton.skeleton, c.time);
        // As an angle: 180 and -180 are the same.
        EXPECT_NEAR(std::remainder(bone->rotation - 10.0 - c.expected, 360.0), 0, 1e-3) << c.time;
    }
    spTimeline_dispose(&turn->super.super);

    spRotateTimeline* keys = spRotateTimeline_create(3);
    keys->boneIndex = 1;
    spRotateTimeline_setFrame(keys, 0, 0, 0);
    spRotateTimeline_setFrame(keys, 1, 1, 10);
    spRotateTimeline_setFrame(keys, 2, 2, 30);
    // Interval 1 (from 1 s to 2 s) is stepped, so 1.99 still shows 10, while interval 0 stays
    // linear and 0.5 gives 5.
    spCurveTimeline_setStepped(&keys->super, 1);
    for (const Case& c : {Case{-1, 0}, Case{0.5f, 5}, Case{1, 10}, Case{1.99f, 10}, Case{2, 30}})
    {
        // Overwritten before every apply so each case shows that setup pose replaces the rotation
        // instead of adding to it.
        bone->rotation = 123;
        applyAt(&keys->super.super, skeleton.skeleton, c.time);
        EXPECT_NEAR(bone->rotation, 10 + c.expected, 1e-4) << c.time;
    }
    // Unevenly spaced keys: every time finds the interval it lies in.
    spRotateTimeline* uneven = spRotateTimeline_create(5);
    uneven->boneIndex = 1;
    const float times[] = {0, 0.1f, 0.2f, 5, 10};
    for (int i = 0; i < 5; ++i)
        spRotateTimeline_setFrame(uneven, i, times[i], i * 10.0f);
    // At 3 s the interval is [0.2, 5] with keys 20 and 30: 20 + 10 × (3 − 0.2) / 4.8 ≈ 25.83; at
    // 7.5 s it is (7.5 − 5) / 5 = 0.5 of [30, 40], giving 35.
    for (const Case& c : {Case{0.15f, 15}, Case{0.2f, 20}, Case{3, 20 + 10 * 2.8f / 4.8f}, Case{7.5f, 35},
                          Case{0.05f, 5}, Case{9.5f, 39}})
    {
        applyAt(&uneven->super.super, skeleton.skeleton, c.time);
        EXPECT_NEAR(bone->rotation, 10 + c.expected, 1e-3) << c.time;
    }
    spTimeline_dispose(&uneven->super.super);

    // Before the first frame: setup pose sets, current pose moves by alpha, layered leaves alone.
    spRotateTimeline_setFrame(keys, 0, 0.5f, 0);
    // Frame 0 now starts at 0.5, so time 0 comes before any frame; current pose moves halfway from
    // 50 toward setup 10, giving 30.
    bone->rotation = 50;
    applyAt(&keys->super.super, skeleton.skeleton, 0, 0.5f, SP_MIX_POSE_CURRENT);
    EXPECT_NEAR(bone->rotation, 30, 1e-4);
    // Layered current pose leaves the bone alone before the first frame, so it keeps the 30 from
    // the step before.
    applyAt(&keys->super.super, skeleton.skeleton, 0, 0.5f, SP_MIX_POSE_CURRENT_LAYERED);
    EXPECT_NEAR(bone->rotation, 30, 1e-4);
    // Setup pose before the first frame snaps straight back to the setup rotation, whatever the
    // alpha.
    applyAt(&keys->super.super, skeleton.skeleton, 0, 0.5f, SP_MIX_POSE_SETUP);
    EXPECT_NEAR(bone->rotation, 10, 1e-4);
    spTimeline_dispose(&keys->super.super);
}

TEST(SkeletonTimelines, ScaleSignWhenMixing)
{
    struct Case
    {
        const char* what;
        spMixPose pose;
        spMixDirection direction;
        float current;
        float expectedX;
    };
    // Setup scale X 2, keyed -1 (so -2), alpha 0.5.
    const Case cases[] = {
        {"out, setup: the key takes the setup's sign", SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_OUT, 7, 2},
        {"out, current: the key takes the current sign", SP_MIX_POSE_CURRENT, SP_MIX_DIRECTION_OUT, -4, -3},
        {"in, setup: the base takes the key's sign", SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_IN, 7, -2},
        {"in, current", SP_MIX_POSE_CURRENT, SP_MIX_DIRECTION_IN, 4, -3},
    };
    // Out, setup: |−2| takes the sign of setup 2, so 2 + (2 − 2) × 0.5 = 2. Out, current: −4 + (−2
    // − (−4)) × 0.5 = −3. In, setup: the base becomes −2, so the result stays −2. In, current: the
    // base 4 becomes −4, then −4 + (−2 + 4) × 0.5 = −3.
    for (const Case& c : cases)
    {
        // A fresh rig for each case, so no case inherits the scale left by the one before.
        OneBone rig;
        BuiltSkeleton skeleton(rig.builder);
        spScaleTimeline* timeline = spScaleTimeline_create(1);
        timeline->boneIndex = 1;
        // One frame at time 0 keying x −1 and y 1, which relative to setup scale X 2 means −2.
        spTranslateTimeline_setFrame(timeline, 0, 0, -1, 1);
        skeleton->bones[1]->scaleX = c.current;
        // Time 1 is past the only frame, so the key value is used as is and only the sign rules
        // and alpha decide the result.
        applyAt(&timeline->super.super, skeleton.skeleton, 1, 0.5f, c.pose, c.direction);
        EXPECT_FLOAT_EQ(skeleton->bones[1]->scaleX, c.expectedX) << c.what;
        spTimeline_dispose(&timeline->super.super);
    }
}

TEST(SkeletonTimelines, ColorsBlendAndClamp)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root");
    spSlotData* lit = builder.slot("lit", root);
    spColor_setFromFloats(&lit->color, 1, 1, 1, 1);
    spSlotData* dark = builder.slot("dark", root);
    dark->darkColor = spColor_create();
    spColor_setFromFloats(dark->darkColor, 0, 0, 0, 1);
    BuiltSkeleton skeleton(builder);

    spColorTimeline* color = spColorTimeline_create(1);
    color->slotIndex = 0;
    // Keys r 0, g 0.5, b 1, a 0; from setup white at alpha 0.5 each channel lands halfway: r 0.5,
    // g 0.75, b 1, a 0.5.
    spColorTimeline_setFrame(color, 0, 0, 0, 0.5f, 1, 0);
    applyAt(&color->super.super, skeleton.skeleton, 1, 0.5f);
    const spColor& c = skeleton->slots[0]->color;
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.75f);
    EXPECT_FLOAT_EQ(c.b, 1);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    spTimeline_dispose(&color->super.super);

    spTwoColorTimeline* two = spTwoColorTimeline_create(1);
    // Light colour 0.2, 0.4, 0.6, 0.8, then dark r 0.5, g 0.25, b 1; the dark colour takes no
    // alpha key.
    spTwoColorTimeline_setFrame(two, 0, 0, 0.2f, 0.4f, 0.6f, 0.8f, 0.5f, 0.25f, 1);
    two->slotIndex = 1;
    applyAt(&two->super.super, skeleton.skeleton, 1);
    const spColor* darkColor = skeleton->slots[1]->darkColor;
    EXPECT_FLOAT_EQ(darkColor->r, 0.5f);
    EXPECT_FLOAT_EQ(darkColor->b, 1);
    // The dark colour keeps its setup alpha of 1 because the frame has no dark alpha.
    EXPECT_FLOAT_EQ(darkColor->a, 1);
    EXPECT_FLOAT_EQ(skeleton->slots[1]->color.g, 0.4f);
    // A slot without a dark colour takes the light colour only.
    two->slotIndex = 0;
    applyAt(&two->super.super, skeleton.skeleton, 1, 0.5f);
    EXPECT_EQ(skeleton->slots[0]->darkColor, nullptr);
    // From setup white at alpha 0.5, the light red is 1 + (0.2 − 1) × 0.5 = 0.6.
    EXPECT_FLOAT_EQ(skeleton->slots[0]->color.r, 0.6f);
    spTimeline_dispose(&two->super.super);
}

TEST(SkeletonTimelines, TargetsOutsideTheSkeletonOrNoFramesDoNothing)
{
    OneBone rig;
    rig.builder.slot("slot", rig.bone);
    BuiltSkeleton skeleton(rig.builder);
    struct Case
    {
        const char* what;
        spTimeline* timeline;
    };
    spRotateTimeline* rotate = spRotateTimeline_create(1);
    // The skeleton has only two bones, root and "bone", so index 2 is one past the end.
    rotate->boneIndex = 2;
    spTranslateTimeline* translate = spTranslateTimeline_create(1);
    translate->boneIndex = -1;
    spColorTimeline* color = spColorTimeline_create(1);
    color->slotIndex = 1;
    // IK and path timelines keep their default target index, but the skeleton has no such
    // constraints at all.
    spIkConstraintTimeline* ik = spIkConstraintTimeline_create(1);
    spPathConstraintMixTimeline* path = spPathConstraintMixTimeline_create(1);
    spAttachmentTimeline* attachment = spAttachmentTimeline_create(1);
    attachment->slotIndex = 4;
    spRotateTimeline* empty = spRotateTimeline_create(0);
    empty->boneIndex = 1;
    spDeformTimeline* emptyDeform = spDeformTimeline_create(0, 4);
    spEventTimeline* noEvents = spEventTimeline_create(0);
    const Case cases[] = {
        {"bone past the end", &rotate->super.super},    {"negative bone", &translate->super.super},
        {"slot past the end", &color->super.super},     {"no IK constraints", &ik->super.super},
        {"no path constraints", &path->super.super},    {"attachment slot past the end", &attachment->super},
        {"rotate without frames", &empty->super.super}, {"deform without frames", &emptyDeform->super.super},
        {"events without frames", &noEvents->super}};
    // A timeline with no frames has no curve data at all.
    EXPECT_EQ(empty->super.curves, nullptr);
    // Writing frame 0 to a zero-frame timeline must be ignored, or the "rotate without frames"
    // case would then see a 90° key.
    spRotateTimeline_setFrame(empty, 0, 0, 90); // no frame 0: ignored
    spEvent* fired[4];
    int firedCount = 0;
    for (const Case& c : cases)
    {
        // Reset to a value no case could produce, so any write to the bone shows up in the
        // expectation.
        skeleton->bones[1]->rotation = 33;
        spTimeline_apply(c.timeline, skeleton.skeleton, -1, 1, fired, &firedCount, 1, SP_MIX_POSE_SETUP,
                         SP_MIX_DIRECTION_IN);
        EXPECT_EQ(skeleton->bones[1]->rotation, 33) << c.what;
        // The same fired array and count are shared by all cases, so the count staying 0 covers
        // every timeline, the event ones included.
        EXPECT_EQ(firedCount, 0) << c.what;
        spTimeline_dispose(c.timeline);
    }
}

TEST(SkeletonTimelines, ANanTimeTakesTheLastFrame)
{
    // A time or frame time that is NaN (a malformed file's) compares false both ways: with one frame,
    // the frame search had no interval to end in and never returned. alarm() fails a hang fast.
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root");
    spBoneData* arm = builder.bone("arm", root, 0, 0, 10, 10);
    builder.ik("ik", 0, {arm}, root);
    builder.slot("slot", arm);
    builder.event("e");
    BuiltSkeleton skeleton(builder);
    // NaN compares false with everything, so it exercises every less-than test in the frame
    // searches.
    const float nan = std::nanf("");

    spRotateTimeline* rotate = spRotateTimeline_create(1);
    rotate->boneIndex = 1;
    spTranslateTimeline* translate = spTranslateTimeline_create(1);
    translate->boneIndex = 1;
    spColorTimeline* color = spColorTimeline_create(1);
    spIkConstraintTimeline* ik = spIkConstraintTimeline_create(1);
    spRotateTimeline* nanFrame = spRotateTimeline_create(1);
    nanFrame->boneIndex = 1;
    spEventTimeline* events = spEventTimeline_create(1);
    spEventTimeline_setFrame(events, 0, spEvent_create(builder.events.back(), 0.5f));
    struct Case
    {
        const char* what;
        spTimeline* timeline;
        float lastTime, time;
    };
    const Case cases[] = {
        {"rotate", &rotate->super.super, -1, nan},
        {"translate", &translate->super.super, -1, nan},
        {"color", &color->super.super, -1, nan},
        {"ik", &ik->super.super, -1, nan},
        {"NaN frame time", &nanFrame->super.super, -1, 0.5f},
        {"events", &events->super, nan, 1},
    };
    // The frames are written after the case table; the table holds only pointers, so the order
    // does not matter.
    spRotateTimeline_setFrame(rotate, 0, 0, 30);
    spTranslateTimeline_setFrame(translate, 0, 0, 3, 4);
    spColorTimeline_setFrame(color, 0, 0, 0.5f, 0.25f, 1, 1);
    spIkConstraintTimeline_setFrame(ik, 0, 0, 0.5f, -1);
    spRotateTimeline_setFrame(nanFrame, 0, nan, 60);
    spEvent* fired[4];
    int firedCount = 0;
    for (const Case& c : cases)
    {
        // SIGALRM's default action ends the process, so a search that never returns fails after 10
        // seconds instead of stalling the run.
        alarm(10);
        spTimeline_apply(c.timeline, skeleton.skeleton, c.lastTime, c.time, fired, &firedCount, 1, SP_MIX_POSE_SETUP,
                         SP_MIX_DIRECTION_IN);
        // Cancels the pending alarm once apply returns, so it cannot fire during the next case or
        // a later test.
        alarm(0);
    }
    // Rotate (30 + 10) runs first, then the NaN-frame timeline sets 60 + setup 10; every case is
    // in setup pose at alpha 1.
    EXPECT_FLOAT_EQ(skeleton->bones[1]->rotation, 70); // the NaN-timed frame's, the last applied
    EXPECT_FLOAT_EQ(skeleton->bones[1]->x, 3);
    // Alpha 1 in setup pose makes the colour equal to the key, so the setup colour does not
    // matter.
    EXPECT_FLOAT_EQ(skeleton->slots[0]->color.g, 0.25f);
    EXPECT_FLOAT_EQ(skeleton->ikConstraints[0]->mix, 0.5f);
    // A NaN last time leaves no window to compare frame times against.
    EXPECT_EQ(firedCount, 0); // no window to fire in
    for (const Case& c : cases)
        spTimeline_dispose(c.timeline);
}

TEST(SkeletonTimelines, PropertyIdsPerKind)
{
    spRotateTimeline* rotate = spRotateTimeline_create(1);
    rotate->boneIndex = 3;
    spScaleTimeline* scale = spScaleTimeline_create(1);
    scale->boneIndex = 3;
    spTwoColorTimeline* two = spTwoColorTimeline_create(1);
    two->slotIndex = 2;
    spPathConstraintSpacingTimeline* spacing = spPathConstraintSpacingTimeline_create(1);
    spacing->pathConstraintIndex = 1;
    spBoundingBoxAttachment* box = spBoundingBoxAttachment_create("box");
    spDeformTimeline* deform = spDeformTimeline_create(1, 2);
    deform->slotIndex = 5;
    deform->attachment = &box->super.super;
    spEventTimeline* events = spEventTimeline_create(1);
    struct Case
    {
        spTimeline* timeline;
        int id;
    };
    const Case cases[] = {{&rotate->super.super, 3},
                          {&scale->super.super, 0x2000003},
                          {&two->super.super, 0xE000002},
                          {&spacing->super.super, 0xC000001},
                          {&deform->super.super, 0x30000000 + box->super.id + 5},
                          {&events->super, 0x7000000}};
    // Each expected id carries the target index in its low part, and the deform id also adds the
    // attachment's id; the kind is printed to tell failures apart.
    for (const Case& c : cases)
    {
        EXPECT_EQ(spTimeline_getPropertyId(c.timeline), c.id) << "kind " << c.timeline->type;
        spTimeline_dispose(c.timeline);
    }
    spAttachment_dispose(&box->super.super);
}

// Builds an event timeline with one event data per frame, named "0", "1", … in frame order, so the
// fired names show exactly which frames fired.
struct EventRig
{
    SkeletonBuilder builder;
    spEventTimeline* timeline;
    std::vector<spEventData*> data;
    // Frame i gets the i-th time, so the list must already be in time order for the timeline's
    // search.
    explicit EventRig(std::initializer_list<float> times)
    {
        builder.bone("root");
        timeline = spEventTimeline_create(static_cast<int>(times.size()));
        int i = 0;
        for (float time : times)
        {
            data.push_back(builder.event(std::to_string(i).c_str()));
            spEventTimeline_setFrame(timeline, i, spEvent_create(data.back(), time));
            ++i;
        }
    }
    // The rig owns the timeline, and the destructor releases it when the test ends.
    ~EventRig() { spTimeline_dispose(&timeline->super); }
    std::vector<std::string> fire(spSkeleton* skeleton, float lastTime, float time)
    {
        // 16 slots are more than the four frames any test here uses.
        spEvent* fired[16];
        int count = 0;
        spTimeline_apply(&timeline->super, skeleton, lastTime, time, fired, &count, 1, SP_MIX_POSE_SETUP,
                         SP_MIX_DIRECTION_IN);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(fired[i]->data->name);
        return names;
    }
};

TEST(SkeletonTimelines, EventsFireInTheWindowOnce)
{
    EventRig rig({0, 0.5f, 0.5f, 1});
    BuiltSkeleton skeleton(rig.builder);
    using Names = std::vector<std::string>;
    struct Case
    {
        float lastTime, time;
        Names expected;
    };
    const Case cases[] = {
        {-1, 0.5f, {"0", "1", "2"}}, // every event up to the time, same-time ones in frame order
        {0.5f, 0.75f, {}},           // an event at the last time does not fire again
        {0.25f, 0.5f, {"1", "2"}},
        {0.75f, 0.25f, {"3", "0"}}, // looped: after the old time first, then up to the new
        {1, 1.5f, {}},              // nothing after the last frame
        {-1, -0.5f, {}},
    };
    // Events at exactly lastTime do not fire and events at time do, so the window is (lastTime,
    // time]; when time < lastTime it wraps, firing the tail and then the head.
    for (const Case& c : cases)
        EXPECT_EQ(rig.fire(skeleton.skeleton, c.lastTime, c.time), c.expected) << c.lastTime << " → " << c.time;
}

TEST(SkeletonTimelines, AttachmentFramesSetOrClear)
{
    SkeletonBuilder builder;
    builder.slot("slot", builder.bone("root"), "a");
    spSkin* skin = builder.skin("default");
    spAttachment* a = &spPointAttachment_create("a")->super.super;
    spAttachment* b = &spPointAttachment_create("b")->super.super;
    spSkin_addAttachment(skin, 0, "a", a);
    spSkin_addAttachment(skin, 0, "b", b);
    BuiltSkeleton skeleton(builder);
    spSlot* slot = skeleton->slots[0];
    // The slot data names "a" as its setup attachment, so building the skeleton attaches it.
    ASSERT_EQ(slot->attachment, a);

    spAttachmentTimeline* timeline = spAttachmentTimeline_create(3);
    spAttachmentTimeline_setFrame(timeline, 0, 0.5f, "b");
    spAttachmentTimeline_setFrame(timeline, 1, 1, nullptr);
    spAttachmentTimeline_setFrame(timeline, 2, 2, "b");
    // The timeline has three frames, so frame 3 is dropped; otherwise time 5 below would show "a"
    // instead of "b".
    spAttachmentTimeline_setFrame(timeline, 3, 9, "a"); // no frame 3
    struct Case
    {
        float time;
        spMixPose pose;
        spMixDirection direction;
        spAttachment* expected;
    };
    const Case cases[] = {
        {0.7f, SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_IN, b},
        {1.5f, SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_IN, nullptr},   // a frame without a name clears
        {0.1f, SP_MIX_POSE_CURRENT, SP_MIX_DIRECTION_IN, nullptr}, // before the first frame: only setup resets
        {0.1f, SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_IN, a},
        {5, SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_IN, b},
        {5, SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_OUT, a}, // mixing out to setup: the setup attachment
    };
    // Cleared first so the current-pose case before the first frame can show that nothing was
    // reset.
    spSlot_setAttachment(slot, nullptr);
    // The cases build on each other: the current-pose case at 0.1 expects the null left by 1.5 s.
    for (const Case& c : cases)
    {
        applyAt(&timeline->super, skeleton.skeleton, c.time, 1, c.pose, c.direction);
        EXPECT_EQ(slot->attachment, c.expected) << c.time << " pose " << c.pose << " direction " << c.direction;
    }
    spTimeline_dispose(&timeline->super);
}

TEST(SkeletonTimelines, DeformOnlyTheTimelinesAttachmentOrItsLinkedMeshes)
{
    SkeletonBuilder builder;
    builder.slot("slot", builder.bone("root"));
    BuiltSkeleton skeleton(builder);
    spSlot* slot = skeleton->slots[0];

    spMeshAttachment* mesh = spMeshAttachment_create("mesh");
    mesh->super.verticesCount = 4;
    mesh->super.worldVerticesLength = 4;
    // Four setup vertex floats, all 0 except the first, which is 10 and matches the first frame.
    mesh->super.vertices = static_cast<float*>(_spCalloc(4, sizeof(float), __FILE__, __LINE__));
    mesh->super.vertices[0] = 10;
    spMeshAttachment* linked = spMeshAttachment_create("linked");
    // Both linked meshes share the mesh as parent; only inheritDeform, set per case below, tells
    // them apart.
    spMeshAttachment_setParentMesh(linked, mesh);
    spMeshAttachment* other = spMeshAttachment_create("other");
    spMeshAttachment_setParentMesh(other, mesh);

    spDeformTimeline* timeline = spDeformTimeline_create(2, 4);
    timeline->attachment = &mesh->super.super;
    // Halfway between the two frames the vertices are 15, 1, 2, 3.
    const float first[] = {10, 0, 0, 0}, second[] = {20, 2, 4, 6};
    spDeformTimeline_setFrame(timeline, 0, 0, first);
    spDeformTimeline_setFrame(timeline, 1, 1, second);

    struct Case
    {
        const char* what;
        spMeshAttachment* shown;
        int inheritDeform;
        int expectedCount;
    };
    const Case cases[] = {{"the mesh", mesh, 0, 4},
                          {"a linked mesh inheriting deforms", linked, 1, 4},
                          {"a linked mesh keeping its own", other, 0, 0}};
    for (const Case& c : cases)
    {
        c.shown->inheritDeform = c.inheritDeform;
        spSlot_setAttachment(slot, &c.shown->super.super);
        applyAt(&timeline->super.super, skeleton.skeleton, 0.5f);
        // The third case expects 0 after earlier cases left 4, which holds because each case swaps
        // the attachment before applying.
        ASSERT_EQ(slot->attachmentVerticesCount, c.expectedCount) << c.what;
        if (c.expectedCount)
        {
            EXPECT_FLOAT_EQ(slot->attachmentVertices[0], 15) << c.what;
            EXPECT_FLOAT_EQ(slot->attachmentVertices[3], 3) << c.what;
        }
        spSlot_setAttachment(slot, nullptr);
    }

    // Blending from the setup vertices at half weight, then before the first frame in setup pose.
    spSlot_setAttachment(slot, &mesh->super.super);
    // Full weight first, so the slot holds the second frame's vertices before the blend below.
    applyAt(&timeline->super.super, skeleton.skeleton, 1, 1);
    // Setup pose blends from the setup vertices, not from the 20, 2, 4, 6 left by the step before,
    // so this checks which base is used.
    applyAt(&timeline->super.super, skeleton.skeleton, 1, 0.5f, SP_MIX_POSE_SETUP);
    EXPECT_FLOAT_EQ(slot->attachmentVertices[0], 15); // 10 + (20 − 10) × 0.5
    EXPECT_FLOAT_EQ(slot->attachmentVertices[1], 1);
    // Moving frame 0 to 0.5 puts time 0.1 before any frame, where setup pose clears the deform.
    spDeformTimeline_setFrame(timeline, 0, 0.5f, first);
    applyAt(&timeline->super.super, skeleton.skeleton, 0.1f);
    EXPECT_EQ(slot->attachmentVerticesCount, 0);
    // A NaN time takes the last frame; a NaN first frame time still finds its interval's frames.
    applyAt(&timeline->super.super, skeleton.skeleton, std::nanf(""));
    ASSERT_EQ(slot->attachmentVerticesCount, 4);
    EXPECT_FLOAT_EQ(slot->attachmentVertices[0], 20);
    // With a NaN first frame time, 0.5 still falls into the interval and 4 vertices are written.
    spDeformTimeline_setFrame(timeline, 0, std::nanf(""), first);
    applyAt(&timeline->super.super, skeleton.skeleton, 0.5f);
    EXPECT_EQ(slot->attachmentVerticesCount, 4);
    spDeformTimeline_setFrame(timeline, 0, 0.5f, first);
    // Clears the deform again, so the misfit check starts from a count of 0 and a wrongly applied
    // frame would show.
    applyAt(&timeline->super.super, skeleton.skeleton, 0.1f);

    // Frames that do not fit the attachment are not applied.
    spDeformTimeline* misfit = spDeformTimeline_create(1, 2);
    // Two values per frame against a four-float mesh: the sizes disagree.
    misfit->attachment = &mesh->super.super;
    const float two[] = {1, 1};
    spDeformTimeline_setFrame(misfit, 0, 0, two);
    applyAt(&misfit->super.super, skeleton.skeleton, 1);
    EXPECT_EQ(slot->attachmentVerticesCount, 0);

    spTimeline_dispose(&misfit->super.super);
    // The timelines point at the mesh but are released first, before the three meshes.
    spTimeline_dispose(&timeline->super.super);
    spAttachment_dispose(&other->super.super);
    spAttachment_dispose(&linked->super.super);
    spAttachment_dispose(&mesh->super.super);
}

TEST(SkeletonTimelines, DrawOrderFramesAndInvalidEntries)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root");
    builder.slot("a", root);
    builder.slot("b", root);
    builder.slot("c", root);
    BuiltSkeleton skeleton(builder);
    // Four frames over three slots; each frame lists, for each draw position, the slot index to
    // draw there.
    spDrawOrderTimeline* timeline = spDrawOrderTimeline_create(4, 3);
    const int reversed[] = {2, 1, 0}, outside[] = {0, 3, 1}, negative[] = {0, -1, 2};
    spDrawOrderTimeline_setFrame(timeline, 0, 0, reversed);
    // A null order means the setup order.
    spDrawOrderTimeline_setFrame(timeline, 1, 1, nullptr);
    // Slot index 3 is out of range for three slots.
    spDrawOrderTimeline_setFrame(timeline, 2, 2, outside);
    spDrawOrderTimeline_setFrame(timeline, 3, 3, negative);
    // Joins the slot names in draw order, so "cba" means fully reversed.
    const auto order = [&] {
        std::string names;
        for (int i = 0; i < skeleton->slotsCount; ++i)
            names += skeleton->drawOrder[i]->data->name;
        return names;
    };
    struct Case
    {
        float time;
        const char* expected;
    };
    // Each invalid frame comes right after a reversed one, so showing "abc" proves it reset the
    // order to setup and did not just leave it unchanged.
    for (const Case& c : {Case{0.5f, "cba"}, Case{1.5f, "abc"}, Case{0.2f, "cba"}, Case{2.5f, "abc"}, Case{0.2f, "cba"},
                          Case{9, "abc"}})
    {
        applyAt(&timeline->super, skeleton.skeleton, c.time);
        EXPECT_EQ(order(), c.expected) << c.time;
    }
    spTimeline_dispose(&timeline->super);
}

TEST(SkeletonTimelines, ConstraintMixes)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root");
    spBoneData* arm = builder.bone("arm", root, 0, 0, 0, 10);
    spIkConstraintData* ikData = builder.ik("ik", 0, {arm}, root);
    // Setup mix 0.5 is the base the setup-pose cases blend from; the setup bend, as the third case
    // expects, is 1.
    ikData->mix = 0.5f;
    BuiltSkeleton skeleton(builder);
    spIkConstraint* ik = skeleton->ikConstraints[0];
    spIkConstraintTimeline* timeline = spIkConstraintTimeline_create(2);
    // Frame 0 keys mix 1 and bend −1, frame 1 keys mix 0 and bend 1; bend is taken from the
    // earlier frame of the interval, not interpolated.
    spIkConstraintTimeline_setFrame(timeline, 0, 0, 1, -1);
    spIkConstraintTimeline_setFrame(timeline, 1, 1, 0, 1);
    struct Case
    {
        float time, alpha;
        spMixPose pose;
        spMixDirection direction;
        float mix;
        int bend;
    };
    const Case cases[] = {
        {0.25f, 1, SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_IN, 0.75f, -1}, // bend holds from the earlier frame
        {1, 0.5f, SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_IN, 0.25f, 1},
        {0.25f, 0.5f, SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_OUT, 0.625f, 1},   // out, setup: the setup's bend
        {0.5f, 0.5f, SP_MIX_POSE_CURRENT, SP_MIX_DIRECTION_OUT, 0.5625f, 1}, // out, current: bend unchanged
        {0.5f, 0.5f, SP_MIX_POSE_CURRENT, SP_MIX_DIRECTION_IN, 0.53125f, -1},
    };
    // Each case starts from the state the one before left: 0.5 + (0.75 − 0.5) × 0.5 = 0.625, then
    // 0.625 + (0.5 − 0.625) × 0.5 = 0.5625, then 0.5625 + (0.5 − 0.5625) × 0.5 = 0.53125.
    for (const Case& c : cases)
    {
        applyAt(&timeline->super.super, skeleton.skeleton, c.time, c.alpha, c.pose, c.direction);
        EXPECT_FLOAT_EQ(ik->mix, c.mix) << c.time << " " << c.alpha;
        EXPECT_EQ(ik->bendDirection, c.bend) << c.time << " " << c.alpha;
    }
    spTimeline_dispose(&timeline->super.super);
}

} // namespace
