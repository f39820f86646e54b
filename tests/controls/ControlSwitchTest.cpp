// The switch: taps toggle with a slide, drags decide by position, the strip
// stays between its ends, cancels act as releases, drawing is clipped to the
// mask, and a switch without its parts is refused.

#include <functional>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "extension/ControlSwitch.h"
#include "scene/Label.h"

namespace controls_test {
namespace {

using extension::ControlSwitch;
using extension::ControlSwitchSprite;

// The number Recorder writes down for a value-changed event; the tests below expect exactly one
// per release or setOn call.
constexpr int VALUE = 256;
// Opaque colours compared with colourAt: black is the cleared target, and the draw test finds
// green in the on part, red in the off part and blue in the thumb.
constexpr Pixel kBlack = {0, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};

// A 60 x 30 switch centred at (240, 160): its mask runs from x 210 to 270.
// The strip: a 45-wide on part, a 45-wide off part and a 30-wide thumb.
ControlSwitch* makeSwitch(Node* parent, Label* onLabel = nullptr, Label* offLabel = nullptr)
{
    // Both labels default to null, so the plain switch's clipper holds three children, not five.
    ControlSwitch* control =
        ControlSwitch::create(Sprite::create("switch-mask.png"), Sprite::create("switch-on.png"),
                              Sprite::create("switch-off.png"), Sprite::create("switch-thumb.png"), onLabel, offLabel);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; every caller asserts on the result again.
    EXPECT_NE(control, nullptr);
    control->setPosition(240, 160);
    parent->addChild(control);
    return control;
}

TEST_F(ControlsTest, SwitchTapTogglesAtOnceAndSlides)
{
    ControlSwitch* control = makeSwitch(scene);
    ASSERT_NE(control, nullptr);
    ControlSwitchSprite* strip = control->getSwitchSprite();
    // A new switch starts on, and its slider x runs from -30 when off to 0 when on.
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(control->getContentSize().width, 60);
    EXPECT_EQ(strip->getOnPosition(), 0);
    EXPECT_EQ(strip->getOffPosition(), -30);
    EXPECT_EQ(strip->getSliderXPosition(), 0);
    Recorder recorder;
    recorder.listenTo(control);

    Touch* touch = touchAt(1, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    // The thumb turns grey while pressed and back to white on release.
    EXPECT_EQ(strip->getThumbSprite()->getColor(), Color3B::GRAY);
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_FALSE(control->isOn());
    // The switch toggles and sends its event on release, while the strip has not moved yet.
    EXPECT_EQ(recorder.take(), std::vector<int>{VALUE}) << "sent before the slide";
    EXPECT_EQ(strip->getThumbSprite()->getColor(), Color3B::WHITE);
    EXPECT_EQ(strip->getSliderXPosition(), 0);
    // Ten updates of 0.01 s leave the strip partway along; the further 0.15 s puts it exactly at
    // the off end, so the slide lasts at most 0.25 s.
    advance(0.1f, 0.01f);
    EXPECT_LT(strip->getSliderXPosition(), -5);
    EXPECT_GT(strip->getSliderXPosition(), -25);
    advance(0.15f, 0.01f);
    EXPECT_EQ(strip->getSliderXPosition(), -30);

    // A cancelled touch releases like an ended one.
    drag(Vec2(240, 160), {}, true);
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(recorder.take(), std::vector<int>{VALUE});
    advance(0.25f, 0.01f);
    EXPECT_EQ(strip->getSliderXPosition(), 0);

    // setOn jumps straight to the end and still sends one value-changed event.
    control->setOn(false);
    EXPECT_EQ(strip->getSliderXPosition(), -30) << "no animation";
    EXPECT_EQ(recorder.take(), std::vector<int>{VALUE});
}

TEST_F(ControlsTest, SwitchDragDecidesByPositionAndStaysBetweenItsEnds)
{
    ControlSwitch* control = makeSwitch(scene);
    ASSERT_NE(control, nullptr);
    ControlSwitchSprite* strip = control->getSwitchSprite();
    Recorder recorder;
    recorder.listenTo(control);

    // The cases share one switch, so each starts from the state the one before left: on, off, off,
    // on, off.
    struct Case
    {
        const char* label;
        std::vector<Vec2> path;
        bool cancel;
        // Each move shifts the strip by the touch's x change, held between -30 and 0. Starting on,
        // 220 gives 0 - 20 = -20; starting off, 225 gives -30 - 15, held at -30; 400 and 300 both
        // hold at 0, then 20 holds at -30.
        float stripWhileDragged; // after the last move
        bool on;
    } cases[] = {
        {"left of the middle", {Vec2(220, 160)}, false, -20, false},
        {"left of the middle again", {Vec2(225, 160)}, false, -30, false},
        {"far right", {Vec2(400, 160)}, false, 0, true},
        {"far left, cancelled", {Vec2(300, 160), Vec2(20, 160)}, true, -30, false},
        {"right of the middle", {Vec2(255, 160)}, false, -15, true},
    };
    for (const Case& c : cases)
    {
        Touch* touch = touchAt(1, Vec2(240, 160));
        send(EventTouch::EventCode::BEGAN, touch);
        for (const Vec2& point : c.path)
        {
            moveTo(touch, point);
            send(EventTouch::EventCode::MOVED, touch);
        }
        // A single move is enough to mark the touch as a drag rather than a tap.
        EXPECT_TRUE(control->hasMoved()) << c.label;
        EXPECT_EQ(strip->getSliderXPosition(), c.stripWhileDragged) << c.label;
        send(c.cancel ? EventTouch::EventCode::CANCELLED : EventTouch::EventCode::ENDED, touch);
        EXPECT_EQ(control->isOn(), c.on) << c.label;
        // Even the second case, which leaves the switch off as it was, expects one event.
        EXPECT_EQ(recorder.take(), std::vector<int>{VALUE}) << c.label << ": sent either way";
        // Lets the slide finish, so the next case starts with the strip at rest on an end.
        advance(0.25f, 0.01f);
        EXPECT_EQ(strip->getSliderXPosition(), c.on ? 0 : -30) << c.label;
    }

    // Disabling changes only how the switch looks and reacts: half opacity, no events, and a tap
    // does not toggle it.
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), Control::State::NORMAL) << "the state is left alone";
    EXPECT_EQ(strip->getOpacity(), 128);
    tap(Vec2(240, 160));
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(control->isOn());
}

TEST_F(ControlsTest, SwitchDrawsOnlyInsideItsMask)
{
    ControlSwitch* control = makeSwitch(scene);
    ASSERT_NE(control, nullptr);
    // The row through the switch's centre, so the samples cross the mask's full width.
    const int y = 160;
    struct Case
    {
        const char* label;
        bool on;
        std::vector<std::pair<int, Pixel>> pixels;
    } cases[] = {
        // On: on part from 210, thumb from 240 to 270; the off part beyond the mask is cut.
        {"on",
         true,
         {{200, kBlack}, {215, kGreen}, {235, kGreen}, {245, kBlue}, {265, kBlue}, {275, kBlack}, {295, kBlack}}},
        // Off: thumb from 210 to 240, off part to 270; the on part left of the mask is cut.
        {"off", false, {{185, kBlack}, {205, kBlack}, {215, kBlue}, {245, kRed}, {265, kRed}, {275, kBlack}}},
    };
    for (const Case& c : cases)
    {
        // Without animation the strip is already at its end when drawn.
        control->setOn(c.on);
        // draw clears to black first, so black samples show where the mask cut the strip.
        draw(control);
        for (const auto& [x, colour] : c.pixels)
            EXPECT_EQ(colourAt(x, y), colour) << c.label << " at " << x;
    }
}

TEST_F(ControlsTest, SwitchPartsAndLabels)
{
    ControlSwitch* plain = makeSwitch(scene);
    ASSERT_NE(plain, nullptr);
    // The clipper holds three children without labels and five with both labels.
    EXPECT_EQ(plain->getSwitchSprite()->getClipper()->getChildrenCount(), 3);

    Label* on = Label::createWithSystemFont("On", "Arial", 10);
    Label* off = Label::createWithSystemFont("Off", "Arial", 10);
    ControlSwitch* labelled = makeSwitch(scene, on, off);
    ASSERT_NE(labelled, nullptr);
    EXPECT_EQ(labelled->getSwitchSprite()->getClipper()->getChildrenCount(), 5);
    // Beside the thumb: a sixth of its width from the part's centre.
    EXPECT_FLOAT_EQ(on->getPositionX(), 22.5f - 5);
    EXPECT_FLOAT_EQ(off->getPositionX(), 67.5f + 5);
    EXPECT_TRUE(labelled->getSwitchSprite()->isFlippedY());

    // Each failing create must return null and log two lines: the part's own complaint, then the
    // switch's.
    struct Case
    {
        const char* label;
        std::function<ControlSwitch*()> create;
        const char* logged;
    } cases[] = {
        {"no mask",
         [] {
             return ControlSwitch::create(nullptr, Sprite::create("switch-on.png"), Sprite::create("switch-off.png"),
                                          Sprite::create("switch-thumb.png"));
         },
         "tessera: ControlSwitchSprite: the mask is missing"},
        {"no thumb",
         [] {
             return ControlSwitch::create(Sprite::create("switch-mask.png"), Sprite::create("switch-on.png"),
                                          Sprite::create("switch-off.png"), nullptr);
         },
         "tessera: ControlSwitchSprite: a part is missing"},
    };
    for (const Case& c : cases)
    {
        ControlSwitch* made = nullptr;
        // captureLog returns what was printed while the lambda ran, so the log lines can be
        // searched.
        const std::string printed = captureLog([&] { made = c.create(); });
        EXPECT_EQ(made, nullptr) << c.label;
        EXPECT_NE(printed.find(c.logged), std::string::npos) << c.label << ": " << printed;
        EXPECT_NE(printed.find("tessera: ControlSwitch: cannot make the switch sprite"), std::string::npos) << c.label;
    }
    // The strip refuses a mask that comes with no other parts, returning null.
    EXPECT_EQ(
        ControlSwitchSprite::create(Sprite::create("switch-mask.png"), nullptr, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

} // namespace
} // namespace controls_test
