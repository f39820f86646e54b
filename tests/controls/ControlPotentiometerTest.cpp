// The potentiometer: turns of the finger round the knob change the value by
// the angle swept, across twelve and six o'clock too; the touch area, the
// bounds, the progress timer and thumb, cancels and missing images.

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "extension/ControlPotentiometer.h"
#include "scene/ProgressTimer.h"

namespace controls_test {
namespace {

using extension::ControlPotentiometer;

// A 100 x 100 knob centred on (240, 160).
ControlPotentiometer* makeKnob(Node* parent)
{
    // The images are the track, the progress and the thumb, in the order the missing-image cases
    // below vary them.
    ControlPotentiometer* knob = ControlPotentiometer::create("knob-track.png", "knob-progress.png", "knob-thumb.png");
    EXPECT_NE(knob, nullptr);
    knob->setPosition(240, 160);
    // Added to the scene so that touches sent through the view reach it.
    parent->addChild(knob);
    return knob;
}

// Maps a clock hour to a point `radius` from the knob's centre, with 12 straight up and hours
// running clockwise: clock(3) is (270, 160) and clock(6) is (240, 130).
Vec2 clock(float hour, float radius = 30)
{
    // One hour is 1/12 of a full turn, in radians.
    const float angle = hour / 12.0f * 2 * static_cast<float>(M_PI);
    return Vec2(240 + radius * std::sin(angle), 160 + radius * std::cos(angle));
}

TEST_F(ControlsTest, KnobTurnsWithTheFinger)
{
    ControlPotentiometer* knob = makeKnob(scene);
    ASSERT_NE(knob, nullptr);
    Recorder recorder;
    recorder.listenTo(knob);

    struct Case
    {
        const char* label;
        float start;
        Vec2 from;
        std::vector<Vec2> path;
        float value;
    } cases[] = {
        {"a quarter clockwise", 0, clock(0), {clock(3)}, 0.25f},
        {"half a turn in steps", 0, clock(0), {clock(1), clock(2), clock(3), clock(4), clock(5), clock(6)}, 0.5f},
        {"a quarter anticlockwise", 0.5f, clock(3), {clock(0)}, 0.25f},
        {"never below 0", 0.1f, clock(0), {clock(9)}, 0},
        {"never above 1", 0.9f, clock(0), {clock(3)}, 1},
        {"across twelve", 0.5f, clock(11.5f), {clock(0.5f)}, 0.5f + 1.0f / 12},
        {"across six", 0.5f, clock(5.5f), {clock(6.5f)}, 0.5f + 1.0f / 12},
        {"back across six", 0.5f, clock(6.5f), {clock(5.5f)}, 0.5f - 1.0f / 12},
    };
    // One hour swept moves the value by 1/12 of the 0 to 1 range, so a quarter turn is 0.25;
    // crossing twelve or six counts the short way round, so 11.5 to 0.5 is one hour forward, not
    // eleven back.
    for (const Case& c : cases)
    {
        knob->setValue(c.start);
        // Empties the recorder of anything setValue sent, so the count below covers the drag
        // alone.
        recorder.take();
        Touch* touch = touchAt(1, c.from);
        send(EventTouch::EventCode::BEGAN, touch);
        // A BEGAN inside the knob selects it and greys the thumb.
        EXPECT_TRUE(knob->isSelected()) << c.label;
        EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::GRAY) << c.label;
        for (const Vec2& point : c.path)
        {
            moveTo(touch, point);
            send(EventTouch::EventCode::MOVED, touch);
        }
        send(EventTouch::EventCode::ENDED, touch);
        EXPECT_NEAR(knob->getValue(), c.value, 1e-4) << c.label;
        // Each MOVED sends one event even when clamping leaves the value unchanged, as in the
        // bound cases; the BEGAN and the ENDED send none.
        EXPECT_EQ(recorder.take().size(), c.path.size()) << c.label << ": one event per move";
        EXPECT_FALSE(knob->isSelected()) << c.label;
        // The release deselects the knob and restores the white thumb.
        EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::WHITE) << c.label;
    }

    // A cancel ends the turn the same way.
    drag(clock(0), {clock(1)}, true);
    EXPECT_FALSE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::WHITE);
}

TEST_F(ControlsTest, KnobTouchAreaIsStrictlyInsideTheRadius)
{
    ControlPotentiometer* knob = makeKnob(scene);
    ASSERT_NE(knob, nullptr);
    struct Case
    {
        Vec2 at;
        bool taken;
    } cases[] = {{Vec2(290, 160), false}, {Vec2(240, 110), false}, {Vec2(289.5f, 160), true}, {Vec2(240, 160), true}};
    // The knob's radius is 50: (290, 160) and (240, 110) lie exactly on it and are refused, while
    // 49.5 from the centre and the centre itself are taken.
    for (const Case& c : cases)
    {
        Touch* touch = touchAt(1, c.at);
        send(EventTouch::EventCode::BEGAN, touch);
        EXPECT_EQ(knob->isSelected(), c.taken) << c.at.x << ", " << c.at.y;
        // Ends each touch so that the next BEGAN starts unselected.
        send(EventTouch::EventCode::ENDED, touch);
    }

    knob->setEnabled(false);
    // Disabling draws the thumb at opacity 128 of 255.
    EXPECT_EQ(knob->getThumbSprite()->getOpacity(), 128);
    Touch* touch = touchAt(1, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    EXPECT_FALSE(knob->isSelected()) << "disabled";
    send(EventTouch::EventCode::ENDED, touch);
}

TEST_F(ControlsTest, KnobValueBoundsTimerAndThumb)
{
    ControlPotentiometer* knob = makeKnob(scene);
    ASSERT_NE(knob, nullptr);
    knob->setValue(0.5f);
    // The timer shows the value as a percentage of the range, and the thumb turns 360 degrees over
    // the range: 0.5 gives 50 and 180.
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 50);
    EXPECT_FLOAT_EQ(knob->getThumbSprite()->getRotation(), 180);

    knob->setMinimumValue(0.2f);
    EXPECT_FLOAT_EQ(knob->getValue(), 1) << "moves to the maximum";
    knob->setMaximumValue(0.8f);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.2f) << "moves to the minimum";
    // A minimum above the maximum pushes the maximum to minimum + 1, here 4, and the value follows
    // it.
    knob->setMinimumValue(3);
    EXPECT_FLOAT_EQ(knob->getMaximumValue(), 4);
    EXPECT_FLOAT_EQ(knob->getValue(), 4);
    // Likewise, a maximum below the minimum pulls the minimum to maximum - 1, here -2.
    knob->setMaximumValue(-1);
    EXPECT_FLOAT_EQ(knob->getMinimumValue(), -2);
    EXPECT_FLOAT_EQ(knob->getValue(), -2);
    // At the minimum the timer reads 0.
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each setter is given NaN and leaves its value as it was.
    captureLog([&] {
        knob->setValue(nan);
        knob->setMinimumValue(nan);
        knob->setMaximumValue(nan);
    });
    EXPECT_FLOAT_EQ(knob->getValue(), -2);
    EXPECT_FLOAT_EQ(knob->getMinimumValue(), -2);
    EXPECT_FLOAT_EQ(knob->getMaximumValue(), -1);

    // Missing images.
    for (const char* files : {"track", "progress", "thumb"})
    {
        // One image at a time is swapped for a file that does not exist.
        const std::string which(files);
        ControlPotentiometer* made = nullptr;
        const std::string printed = captureLog([&] {
            made = ControlPotentiometer::create(which == "track" ? "nowhere.png" : "knob-track.png",
                                                which == "progress" ? "nowhere.png" : "knob-progress.png",
                                                which == "thumb" ? "nowhere.png" : "knob-thumb.png");
        });
        // Any one missing image makes create return null and log the missing file's name.
        EXPECT_EQ(made, nullptr) << which;
        EXPECT_NE(printed.find("tessera: ControlPotentiometer: missing image 'nowhere.png'"), std::string::npos)
            << which << ": " << printed;
    }
}

} // namespace
} // namespace controls_test
