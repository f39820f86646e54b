// The slider (values from touches, bounds, the thumb and the progress bar,
// the disabled look) and the stepper (label colours, wrapping, presses at a
// bound, the accelerating auto-repeat), both through touches on the view.

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "extension/ControlSlider.h"
#include "extension/ControlStepper.h"
#include "scene/Label.h"

namespace controls_test {
namespace {

using extension::ControlSlider;
using extension::ControlStepper;

// As in the colour picker tests, recorder.take() lists one VALUE per value event.
constexpr int VALUE = 256;
// Used to show that each setter refuses a value that is not a number.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 200 x 30 slider centred at (240, 160): its track runs from x 140 to 340.
ControlSlider* makeSlider(Node* parent)
{
    // The images are the track, the progress and the thumb, the same order as in the missing-image
    // cases below.
    ControlSlider* slider = ControlSlider::create("slider-track.png", "slider-progress.png", "slider-thumb.png");
    EXPECT_NE(slider, nullptr);
    slider->setPosition(240, 160);
    parent->addChild(slider);
    return slider;
}

TEST_F(ControlsTest, SliderTakesItsValueFromTheTouch)
{
    ControlSlider* slider = makeSlider(scene);
    ASSERT_NE(slider, nullptr);
    // The slider's size comes from its track image: 200 x 30.
    EXPECT_EQ(slider->getContentSize().width, 200);
    EXPECT_EQ(slider->getContentSize().height, 30);
    Recorder recorder;
    recorder.listenTo(slider);

    // x 290 is 150 into the track, which starts at 140, and 150 / 200 gives 0.75.
    Touch* touch = touchAt(1, Vec2(290, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.75f);
    EXPECT_TRUE(slider->isSelected());
    // While the slider is held, the plain thumb is hidden and the selected thumb is shown, greyed.
    EXPECT_FALSE(slider->getThumbSprite()->isVisible());
    EXPECT_TRUE(slider->getSelectedThumbSprite()->isVisible());
    EXPECT_EQ(slider->getSelectedThumbSprite()->getColor(), Color3B::GRAY);
    // The thumb's x is in the slider's own space, 0 to 200 along the track, and the progress image
    // is cut to the same width.
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 150);
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width, 150);

    struct Move
    {
        float x;
        float value;
        float thumbX;
    } moves[] = {{500, 1, 200}, {500, 1, 200}, {0, 0, 0}, {190, 0.25f, 50}};
    // x 500 and x 0 lie beyond the track and clamp to 1 and 0; x 190 is 50 into it, giving 0.25.
    for (const Move& m : moves)
    {
        moveTo(touch, Vec2(m.x, 160));
        send(EventTouch::EventCode::MOVED, touch);
        EXPECT_FLOAT_EQ(slider->getValue(), m.value) << m.x;
        EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), m.thumbX) << m.x;
        EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width, m.thumbX) << m.x;
    }
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    EXPECT_FALSE(slider->isSelected());
    // The release swaps the thumbs back.
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    EXPECT_FALSE(slider->getSelectedThumbSprite()->isVisible());
    // Began, four moves (even unchanged) and the end.
    EXPECT_EQ(recorder.take(), std::vector<int>(6, VALUE));

    // Half a thumb beyond the track still takes the touch.
    tap(Vec2(135, 160));
    // x 135 is 5 left of the track's start, still takes the touch and clamps to 0.
    EXPECT_FLOAT_EQ(slider->getValue(), 0);
    tap(Vec2(128, 160));
    // Both events come from the tap at 135, its BEGAN and its ENDED; x 128, 12 left of the track,
    // sends none.
    EXPECT_EQ(recorder.take(), std::vector<int>(2, VALUE)) << "a touch further out is not taken";
}

TEST_F(ControlsTest, SliderBoundsAndAllowedRange)
{
    ControlSlider* slider = makeSlider(scene);
    ASSERT_NE(slider, nullptr);
    // A minimum of 10 above the maximum of 1 pushes the maximum to 11; the allowed minimum follows
    // to 10, but the allowed maximum stays at 1.
    slider->setMinimumValue(10);
    EXPECT_EQ(slider->getMaximumValue(), 11);
    EXPECT_EQ(slider->getMinimumAllowedValue(), 10);
    EXPECT_EQ(slider->getMaximumAllowedValue(), 1) << "not raised";
    EXPECT_EQ(slider->getValue(), 10);
    // With the allowed range running from 10 down to 1, taps across the whole track all leave the
    // value at 10.
    for (float x : {150.0f, 240.0f, 330.0f})
    {
        tap(Vec2(x, 160));
        EXPECT_EQ(slider->getValue(), 10) << x;
    }
    // Raising the maximum to 20 raises the allowed maximum with it.
    slider->setMaximumValue(20);
    EXPECT_EQ(slider->getMaximumAllowedValue(), 20);
    tap(Vec2(240, 160));
    // The track's centre is half way from 10 to 20.
    EXPECT_FLOAT_EQ(slider->getValue(), 15);

    // A maximum below the minimum pulls the minimum to maximum - 1, and the value of 15 clamps to
    // 5.
    slider->setMaximumValue(5);
    EXPECT_EQ(slider->getMinimumValue(), 4);
    EXPECT_EQ(slider->getValue(), 5);

    // Values that are not numbers keep the old ones.
    const std::string printed = captureLog([&] {
        slider->setValue(kNaN);
        slider->setMinimumValue(kNaN);
        slider->setMaximumValue(kNaN);
        slider->setMinimumAllowedValue(kNaN);
        slider->setMaximumAllowedValue(kNaN);
    });
    // Each NaN is refused and the old values stay.
    EXPECT_EQ(slider->getValue(), 5);
    EXPECT_EQ(slider->getMinimumValue(), 4);
    EXPECT_EQ(slider->getMaximumValue(), 5);
    EXPECT_FALSE(std::isnan(slider->getMinimumAllowedValue()));
    EXPECT_FALSE(std::isnan(slider->getMaximumAllowedValue()));
    // Only the setValue message is checked here.
    EXPECT_NE(printed.find("tessera: ControlSlider: setValue ignores a value that is not a number"), std::string::npos)
        << printed;
}

TEST_F(ControlsTest, SliderCancelEndsTheDragWithoutALastValue)
{
    ControlSlider* slider = makeSlider(scene);
    ASSERT_NE(slider, nullptr);
    Recorder recorder;
    recorder.listenTo(slider);
    // With its last argument true the drag ends in a cancel: the BEGAN at x 240 gives 0.5 and the
    // move to x 290 gives 0.75.
    drag(Vec2(240, 160), {Vec2(290, 160)}, true);
    EXPECT_EQ(recorder.take(), std::vector<int>(2, VALUE)) << "began and moved only";
    // The cancel keeps the last moved value and sends nothing of its own, yet it still deselects
    // and swaps the thumbs back.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.75f);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    EXPECT_FALSE(slider->getSelectedThumbSprite()->isVisible());
}

// Takes the control out of the scene on the first event it hears.
class Remover : public Ref
{
public:
    // Removes the sender from its parent on the first call; later calls find no parent and do
    // nothing, so `removed` counts removals, not events.
    void remove(Ref* sender, EventType)
    {
        auto* control = static_cast<Control*>(sender);
        if (control->getParent())
        {
            control->removeFromParent();
            ++removed;
        }
    }
    int removed = 0;
};

TEST_F(ControlsTest, SliderRemovedByItsOwnEventFinishesTheTouch)
{
    ControlSlider* slider = makeSlider(scene);
    ASSERT_NE(slider, nullptr);
    Touch* touch = touchAt(1, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    clearPool(); // the scene holds the last reference
    const ssize_t children = scene->getChildrenCount();
    Remover remover;
    // The member function is cast to Control::Handler so the slider can call it with the sender
    // and the event type.
    slider->addTargetWithActionForControlEvents(&remover, static_cast<Control::Handler>(&Remover::remove),
                                                EventType::VALUE_CHANGED);
    send(EventTouch::EventCode::ENDED, touch); // the release sends, then shows the thumb again
    // The release's event removed the slider once, and the ENDED handling went on to its end after
    // the removal.
    EXPECT_EQ(remover.removed, 1);
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
}

TEST_F(ControlsTest, DisabledSliderDrawsItsThumbHalfTransparent)
{
    ControlSlider* slider = makeSlider(scene);
    ASSERT_NE(slider, nullptr);
    // The thumb (white) is centred on the track's left end, over the track (grey 64) and the background.
    const int overTrack = 145, overBackground = 135, y = 160;
    draw(slider);
    // Before disabling, the opaque white thumb covers both points.
    EXPECT_EQ(colourAt(overTrack, y)[0], 255);
    EXPECT_EQ(colourAt(overBackground, y)[0], 255);

    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    draw(slider);
    // Half-opaque white over the track's 64: 128 + 64 * 127 / 255, about 159; the tolerance of 3
    // covers rounding.
    EXPECT_NEAR(colourAt(overTrack, y)[0], 128 + 64 * 127 / 255, 3);
    // Over the background the red channel comes out at the thumb's 128 alone.
    EXPECT_NEAR(colourAt(overBackground, y)[0], 128, 3);
    // x 200 is clear of the thumb, so only the grey track shows.
    EXPECT_EQ(colourAt(200, y)[0], 64) << "the track itself";

    Recorder recorder;
    recorder.listenTo(slider);
    tap(Vec2(240, 160));
    EXPECT_TRUE(recorder.take().empty()) << "a disabled slider takes no touch";
}

TEST_F(ControlsTest, SliderAndStepperNeedTheirImages)
{
    struct Case
    {
        const char* label;
        std::function<Ref*()> create;
        const char* logged;
    } cases[] = {
        {"slider, missing file",
         [] { return ControlSlider::create("slider-track.png", "nowhere.png", "slider-thumb.png"); },
         "tessera: ControlSlider: missing image 'nowhere.png'"},
        {"slider, missing selected thumb file",
         [] { return ControlSlider::create("slider-track.png", "slider-progress.png", "slider-thumb.png", ""); },
         "tessera: ControlSlider: missing image ''"},
        {"slider, null sprite",
         [] {
             // A null progress sprite is reported as a missing sprite, while three nulls, in the
             // next case, are reported as a missing thumb.
             return ControlSlider::create(Sprite::create("slider-track.png"), nullptr,
                                          Sprite::create("slider-thumb.png"));
         },
         "tessera: ControlSlider: a sprite is missing"},
        {"slider, null thumb", [] { return ControlSlider::create(nullptr, nullptr, nullptr); },
         "tessera: ControlSlider: no thumb sprite"},
        {"stepper, null sprite", [] { return ControlStepper::create(Sprite::create("stepper-minus.png"), nullptr); },
         "tessera: ControlStepper: a sprite is missing"},
    };
    for (const Case& c : cases)
    {
        Ref* made = nullptr;
        const std::string printed = captureLog([&] { made = c.create(); });
        EXPECT_EQ(made, nullptr) << c.label;
        EXPECT_NE(printed.find(c.logged), std::string::npos) << c.label << ": " << printed;
    }
    // The same four-argument form with a real selected-thumb file succeeds, so the failure above
    // comes from the empty name alone.
    EXPECT_NE(ControlSlider::create("slider-track.png", "slider-progress.png", "slider-thumb.png", "slider-thumb.png"),
              nullptr);
}

// An 80 x 30 stepper centred at (240, 160): minus from x 200 to 240, plus from 240 to 280.
ControlStepper* makeStepper(Node* parent)
{
    ControlStepper* stepper =
        ControlStepper::create(Sprite::create("stepper-minus.png"), Sprite::create("stepper-plus.png"));
    EXPECT_NE(stepper, nullptr);
    stepper->setPosition(240, 160);
    parent->addChild(stepper);
    return stepper;
}

// The middle of each half.
const Vec2 kMinus(220, 160);
const Vec2 kPlus(260, 160);

TEST_F(ControlsTest, StepperLabelsShowWhichWayCanMove)
{
    ControlStepper* stepper = makeStepper(scene);
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(stepper->getContentSize().width, 80);
    EXPECT_EQ(stepper->getMinusLabel()->getString(), "-");
    EXPECT_EQ(stepper->getPlusLabel()->getString(), "+");
    EXPECT_EQ(stepper->getMinusLabel()->getSystemFontName(), "CourierNewPSMT");
    // `can` marks a direction the value can still move in, and `cannot` one it cannot move in from
    // the current value.
    const Color3B can(55, 55, 55), cannot(147, 147, 147);
    Recorder recorder;
    recorder.listenTo(stepper);

    struct Case
    {
        const char* label;
        std::function<void()> change;
        double value;
        Color3B minus, plus;
        std::vector<int> events;
    } cases[] = {
        {"new", [] {}, 0, cannot, can, {}},
        {"plus tapped", [&] { tap(kPlus); }, 1, can, can, {VALUE}},
        {"at the maximum", [&] { stepper->setValue(100); }, 100, can, cannot, {VALUE}},
        // No part is found at the bound, yet the release still steps and sends.
        {"plus at the maximum", [&] { tap(kPlus); }, 100, can, cannot, {VALUE}},
        {"beyond the maximum", [&] { stepper->setValue(250); }, 100, can, cannot, {VALUE}},
        {"below the minimum", [&] { stepper->setValue(-3); }, 0, cannot, can, {VALUE}},
        {"wrapping", [&] { stepper->setWraps(true); }, 0, can, can, {VALUE}},
        {"minus at the minimum wraps", [&] { tap(kMinus); }, 100, can, can, {VALUE}},
        {"plus at the maximum wraps", [&] { tap(kPlus); }, 0, can, can, {VALUE}},
        {"step of 5",
         [&] {
             stepper->setWraps(false);
             stepper->setStepValue(5);
             tap(kPlus);
         },
         5,
         can,
         can,
         {VALUE, VALUE}},
        {"not a number", [&] { captureLog([&] { stepper->setValue(kNaN); }); }, 5, can, can, {}},
    };
    // The cases run in order, each from the value the one before left: setValue(250) clamps to the
    // maximum 100 and still sends; -3 clamps to 0; setWraps(true) sends an event and lets both
    // directions move at the bounds, so minus at 0 goes to 100 and plus at 100 goes to 0.
    for (const Case& c : cases)
    {
        c.change();
        EXPECT_EQ(stepper->getValue(), c.value) << c.label;
        EXPECT_EQ(stepper->getMinusLabel()->getColor(), c.minus) << c.label;
        EXPECT_EQ(stepper->getPlusLabel()->getColor(), c.plus) << c.label;
        // Each change's own events: "step of 5" gives two across its three calls, and a NaN gives
        // none.
        EXPECT_EQ(recorder.take(), c.events) << c.label;
        // No press leaves a sprite greyed after its release.
        EXPECT_EQ(stepper->getMinusSprite()->getColor(), Color3B::WHITE) << c.label;
        EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE) << c.label;
    }

    // Pressing plus at the maximum finds no part.
    stepper->setValue(100);
    Touch* touch = touchAt(1, kPlus);
    send(EventTouch::EventCode::BEGAN, touch);
    // At the maximum the BEGAN finds no part, and the plus sprite is not greyed.
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::NONE);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE);
    send(EventTouch::EventCode::ENDED, touch);
}

// Times (from the first scheduler update) at which the value changed while
// plus is held for `seconds`.
std::vector<double> holdPlus(Director* director, ControlStepper* stepper, double seconds, double step)
{
    // Steps the scheduler by hand in slices of `step` seconds and records when the value changed.
    std::vector<double> times;
    double value = stepper->getValue();
    director->getScheduler()->update(0); // starts the timer's clock
    // The half-step margin keeps float error from adding or dropping the last slice: 3.0 with
    // 0.025 runs i from 1 to 120.
    for (int i = 1; i * step < seconds + step / 2; ++i)
    {
        director->getScheduler()->update(static_cast<float>(step));
        if (stepper->getValue() != value)
        {
            // The time recorded is i whole steps after the first update, so each entry is known
            // only to within one step, as the check's tolerance allows.
            times.push_back(i * step);
            value = stepper->getValue();
        }
    }
    return times;
}

TEST_F(ControlsTest, StepperRepeatsFasterWhileHeld)
{
    const double step = 0.025;
    // The first five repeats come every 0.45 s, the rest every 0.15 s: ten steps in three seconds.
    const std::vector<double> expected = {0.45, 0.90, 1.35, 1.80, 2.25, 2.40, 2.55, 2.70, 2.85, 3.00};
    for (bool continuous : {true, false})
    {
        ControlStepper* stepper = makeStepper(scene);
        ASSERT_NE(stepper, nullptr);
        // The two runs differ only in whether repeats send events.
        stepper->setContinuous(continuous);
        Recorder recorder;
        recorder.listenTo(stepper);
        Touch* touch = touchAt(1, kPlus);
        send(EventTouch::EventCode::BEGAN, touch);
        EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::PLUS);
        // The held part is greyed.
        EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::GRAY);

        const std::vector<double> times = holdPlus(director, stepper, 3.0, step);
        ASSERT_EQ(times.size(), expected.size()) << continuous;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], expected[i], step * 1.01) << "step " << i << (continuous ? "" : ", not continuous");
        // Ten repeats from 0 reach 10.
        EXPECT_EQ(stepper->getValue(), 10);
        // Continuous repeats send one event each; non-continuous repeats change the value
        // silently.
        EXPECT_EQ(recorder.take().size(), continuous ? 10u : 0u);

        // The release adds its own step and stops the repeat.
        send(EventTouch::EventCode::ENDED, touch);
        EXPECT_EQ(stepper->getValue(), 11);
        EXPECT_EQ(recorder.take(), std::vector<int>{VALUE});
        // A further second adds nothing, so the repeat has stopped.
        advance(1.0f);
        EXPECT_EQ(stepper->getValue(), 11);
        // Removed so that the next round's stepper is the only one under kPlus.
        stepper->removeFromParent();
    }
}

// Counts the auto-repeat timer's calls.
class CountingStepper : public ControlStepper
{
public:
    // Built through createWith from the same two images as makeStepper.
    static CountingStepper* create()
    {
        return createWith(new CountingStepper(), [](CountingStepper* stepper) {
            return stepper->initWithMinusSpriteAndPlusSprite(Sprite::create("stepper-minus.png"),
                                                             Sprite::create("stepper-plus.png"));
        });
    }
    // Counts every call before running the stepper's own update, so a stopped timer shows as an
    // unchanged count.
    void update(float dt) override
    {
        ++ticks;
        ControlStepper::update(dt);
    }
    int ticks = 0;
};

TEST_F(ControlsTest, StepperStopsRepeatingWhenTheFingerLeavesOrIsCancelled)
{
    CountingStepper* stepper = CountingStepper::create();
    ASSERT_NE(stepper, nullptr);
    stepper->setPosition(240, 160);
    scene->addChild(stepper);
    struct Case
    {
        const char* label;
        std::function<void(Touch*)> end;
        double after; // value once the finger went away
    } cases[] = {
        {"moved out",
         [&](Touch* touch) {
             moveTo(touch, Vec2(240, 250));
             send(EventTouch::EventCode::MOVED, touch);
         },
         1},
        {"cancelled", [&](Touch* touch) { send(EventTouch::EventCode::CANCELLED, touch); }, 2},
    };
    // The second case starts from the first one's value: moving out after one repeat leaves 1, and
    // the cancel case repeats once more to 2, with no step of its own.
    for (const Case& c : cases)
    {
        Touch* touch = touchAt(1, kPlus);
        send(EventTouch::EventCode::BEGAN, touch);
        // Half a second covers the first repeat, due at 0.45 s.
        advance(0.5f, 0.025f); // one repeat
        c.end(touch);
        EXPECT_EQ(stepper->getValue(), c.after) << c.label;
        EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE) << c.label;
        // Either way the press is cleared and the plus sprite is white again.
        EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::NONE) << c.label;
        const int ticks = stepper->ticks;
        advance(2.0f, 0.025f);
        EXPECT_EQ(stepper->getValue(), c.after) << c.label << ": no more repeats";
        // update was not called again, so the timer itself stopped.
        EXPECT_EQ(stepper->ticks, ticks) << c.label << ": the timer stopped";
        // Lifts the finger so that the next case's touch starts afresh.
        send(EventTouch::EventCode::ENDED, touch);
    }
}

} // namespace
} // namespace controls_test
