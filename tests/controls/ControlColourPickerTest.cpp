// The colour picker on our own sheet: hue touches in the ring only, the
// saturation and brightness square with its clamps, setColor moving both
// draggers without events, the panel's events and colours, greys and black.

#include <cmath>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "extension/ControlColourPicker.h"
#include "extension/ControlHuePicker.h"
#include "extension/ControlSaturationBrightnessPicker.h"
#include "extension/ControlUtils.h"
#include "platform/linux/AppPaths.h"

namespace controls_test {
namespace {

using extension::ControlColourPicker;
using extension::ControlHuePicker;
using extension::ControlSaturationBrightnessPicker;
using extension::ControlUtils;
using extension::HSV;

// Each entry that recorder.take() returns is compared with VALUE, so a list of n VALUEs stands for
// n value events and an empty list for none.
constexpr int VALUE = 256;

// The panel at (240, 160): its ring and its square are both centred on
// (230, 160), the ring's touches measured from there; the square's box runs
// from (215, 145) to (265, 195).
const Vec2 kOrigin(240, 160);
// Ten points left of kOrigin: in the picker's own space the ring's centre is (-10, 0), which is
// why the local checks and dragger positions below are offset by -10 in x.
const Vec2 kCentre(230, 160);

// Channels within one step: touches reach the picker through float transforms.
void expectColour(const Color3B& actual, const Color3B& expected, const char* label)
{
    EXPECT_NEAR(actual.r, expected.r, 1) << label;
    EXPECT_NEAR(actual.g, expected.g, 1) << label;
    EXPECT_NEAR(actual.b, expected.b, 1) << label;
}

// Each test gets a fresh panel at kOrigin in the test scene, handles to its ring and its square,
// and a recorder on the panel alone, so events from either part are seen only once they reach the
// panel.
class ColourPickerTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        // Runs first because the scene used below is set up there.
        ControlsTest::SetUp();
        picker = ControlColourPicker::create();
        // Stops the test here when the panel cannot be made, for example without its sheet as in
        // the last test.
        ASSERT_NE(picker, nullptr);
        picker->setPosition(kOrigin);
        scene->addChild(picker);
        hue = picker->getHuePicker();
        square = picker->getcolourPicker();
        recorder.listenTo(picker);
    }

    ControlColourPicker* picker = nullptr;
    ControlHuePicker* hue = nullptr;
    ControlSaturationBrightnessPicker* square = nullptr;
    Recorder recorder;
};

TEST_F(ColourPickerTest, RingTakesTouchesBetween59And80)
{
    // Exactly at the bounds, in the picker's own space.
    struct Bound
    {
        float distance;
        bool taken;
    } bounds[] = {{59, false}, {59.01f, true}, {70, true}, {79.99f, true}, {80, false}};
    for (const Bound& b : bounds)
        EXPECT_EQ(hue->checkSliderPosition(Vec2(-10 + b.distance, 0)), b.taken) << b.distance;
    // Three of the five points are taken, and each taken check on the ring alone still shows up as
    // a panel event.
    EXPECT_EQ(recorder.take(), std::vector<int>(3, VALUE));

    // Through the view.
    struct Case
    {
        float distance;
        bool taken;
    } cases[] = {{58, false}, {60, true}, {70, true}, {79, true}, {81, false}};
    for (const Case& c : cases)
    {
        // setHue sends nothing, since an untaken tap expects an empty list, so resetting to 90
        // each round lets a refused tap be told from a taken one by the hue.
        hue->setHue(90);
        tap(kCentre + Vec2(c.distance, 0));
        EXPECT_EQ(recorder.take(), c.taken ? std::vector<int>{VALUE} : std::vector<int>{}) << c.distance;
        // A touch straight right of the centre reads 180: the hue is the touch's angle from the
        // centre plus 180 degrees, so straight up gives 270 and straight down 90, as below.
        EXPECT_NEAR(hue->getHue(), c.taken ? 180 : 90, 1e-3) << c.distance;
    }

    // Round the ring: the hue follows the angle, the dragger sits 55 from the centre.
    Touch* touch = touchAt(1, kCentre + Vec2(0, 70));
    send(EventTouch::EventCode::BEGAN, touch);
    // 70 above the centre is an angle of 90 degrees, and adding 180 gives 270.
    EXPECT_NEAR(hue->getHue(), 270, 1e-3);
    moveTo(touch, kCentre + Vec2(0, -70));
    send(EventTouch::EventCode::MOVED, touch);
    EXPECT_NEAR(hue->getHue(), 90, 1e-3);
    send(EventTouch::EventCode::ENDED, touch);
    // The dragger sits on a circle of radius 55 about the centre, whatever distance the finger was
    // at.
    const Vec2 slider = hue->getSlider()->getPosition();
    EXPECT_NEAR(slider.distance(Vec2(-10, 0)), 55, 1e-3);
    // Hue 90 puts the dragger at 90 - 180 = -90 degrees, straight below the centre, so its x
    // equals the centre's -10.
    EXPECT_NEAR(slider.x, -10, 1e-3) << "a quarter turn";
    // The BEGAN and the MOVED each sent one event; the ENDED sent none.
    EXPECT_EQ(recorder.take(), (std::vector<int>{VALUE, VALUE}));
}

// The box spans 50 points each way: saturation falls from 1 at its left edge (x 215) to 0 at its
// right (x 265), and brightness rises from 0 at its bottom (y 145) to 1 at its top (y 195);
// touches outside the box but near enough are clamped to it.
TEST_F(ColourPickerTest, SquareReadsSaturationAndBrightness)
{
    struct Case
    {
        const char* label;
        Vec2 at;
        float saturation, brightness;
    } cases[] = {
        {"left edge, middle", kCentre + Vec2(-20, 10), 1, 0.5f},
        {"right of the box: one point short", kCentre + Vec2(45, 10), 0.02f, 0.5f},
        {"above the box", kCentre + Vec2(10, 40), 0.5f, 1},
        {"below the box", kCentre + Vec2(10, -30), 0.5f, 0},
    };
    // Traced: x 210 lies left of the box and clamps to saturation 1; x 275 clamps one point inside
    // the right edge, x 264, giving (265 - 264) / 50 = 0.02; y 170 gives (170 - 145) / 50 = 0.5; y
    // 200 and y 130 clamp to 1 and 0.
    for (const Case& c : cases)
    {
        tap(c.at);
        EXPECT_NEAR(square->getSaturation(), c.saturation, 1e-5) << c.label;
        EXPECT_NEAR(square->getBrightness(), c.brightness, 1e-5) << c.label;
        EXPECT_EQ(recorder.take(), std::vector<int>{VALUE}) << c.label;
        const HSV& hsv = picker->getHSV();
        EXPECT_NEAR(hsv.s, c.saturation, 1e-5) << c.label;
        EXPECT_NEAR(hsv.v, c.brightness, 1e-5) << c.label;
        // The panel's colour is the RGB of its HSV, so a square tap changes the panel's colour
        // with no setColor call.
        EXPECT_EQ(picker->getColor(), ControlUtils::colorFromRGBA(ControlUtils::RGBfromHSV(hsv))) << c.label;
    }

    // Outside the round panel nothing is taken; a drag out of it is not followed.
    tap(kCentre + Vec2(40, 40));
    // That point is about 57 from the centre, farther than any of the clamped taps above, and
    // sends nothing.
    EXPECT_TRUE(recorder.take().empty());
    drag(kCentre, {kCentre + Vec2(45, 45)});
    // Only the BEGAN at the centre is taken; the move past the panel's edge adds no second event.
    EXPECT_EQ(recorder.take(), std::vector<int>{VALUE});
    // The dragger stays where the drag began, kCentre, which is (-10, 0) in the picker's space.
    EXPECT_NEAR(square->getSlider()->getPositionX(), -10, 1e-3);
    EXPECT_NEAR(square->getSlider()->getPositionY(), 0, 1e-3);
}

TEST_F(ColourPickerTest, SetColorMovesBothDraggersAndSendsNothing)
{
    picker->setColor(Color3B(0, 255, 0));
    EXPECT_TRUE(recorder.take().empty());
    // Pure green has hue 120.
    EXPECT_FLOAT_EQ(hue->getHue(), 120);
    // The hue dragger's angle is the hue minus 180 degrees: 120 gives -60 degrees, 27.5 right of
    // and about 47.6 below the ring's centre.
    const float angle = static_cast<float>((120.0 - 180.0) * M_PI / 180.0);
    EXPECT_NEAR(hue->getSlider()->getPositionX(), -10 + 55 * std::cos(angle), 1e-3);
    EXPECT_NEAR(hue->getSlider()->getPositionY(), 55 * std::sin(angle), 1e-3);
    // The square's background is the current hue at full saturation and brightness.
    EXPECT_EQ(square->getBackground()->getColor(), Color3B(0, 255, 0)) << "the pure hue";
    // The box's top-left corner: (-25, 35) in the picker's space is (215, 195) in the scene.
    EXPECT_EQ(square->getSlider()->getPosition(), Vec2(-25, 35)) << "saturation 1, brightness 1";

    picker->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(square->getBackground()->getColor(), Color3B(255, 0, 0));
    picker->setColor(Color3B(0, 0, 128));
    // Only the hue colours the square: blue at 128 still gives a full-brightness blue background.
    EXPECT_EQ(square->getBackground()->getColor(), Color3B(0, 0, 255)) << "value does not darken the square";
    EXPECT_FLOAT_EQ(square->getSlider()->getPositionX(), -25);
    // Saturation 1 keeps x at the left edge; brightness 128/255, about 0.502, puts y at -15 + 50 *
    // 0.502, about 10.1.
    EXPECT_NEAR(square->getSlider()->getPositionY(), -15 + 50 * 128.0 / 255, 1e-4);
    // None of the three setColor calls sent an event.
    EXPECT_TRUE(recorder.take().empty());

    // A hue touch keeps saturation and brightness and tints the panel.
    tap(kCentre + Vec2(70, 0));
    // The tap 70 right of the centre sets hue 180 and sends one event.
    EXPECT_EQ(recorder.take(), std::vector<int>{VALUE});
    // Hue 180 with the kept saturation 1 and brightness 128/255 gives 128 in both green and blue;
    // expectColour allows one step either way.
    expectColour(picker->getColor(), Color3B(0, 128, 128), "panel");
    // The square shows the same hue at full brightness.
    expectColour(square->getBackground()->getColor(), Color3B(0, 255, 255), "square");
}

TEST_F(ColourPickerTest, GreysAndBlackGiveUsableColours)
{
    picker->setColor(Color3B(128, 128, 128));
    // A grey has no hue, and the panel's HSV holds NaN for it.
    EXPECT_TRUE(std::isnan(picker->getHSV().h));
    // The ring does not take the NaN; it shows hue 0 instead.
    EXPECT_EQ(hue->getHue(), 0) << "a grey's hue puts the dragger at 0";
    // Hue 0 is an angle of -180 degrees, straight left: x = -10 - 55 = -65, y = 0.
    EXPECT_NEAR(hue->getSlider()->getPositionX(), -65, 1e-3);
    EXPECT_NEAR(hue->getSlider()->getPositionY(), 0, 1e-3);

    // Black has hue -1: full saturation then gives a channel a little below 0.
    picker->setColor(Color3B(0, 0, 0));
    EXPECT_EQ(picker->getHSV().h, -1);
    // The same point as the first square case: saturation 1, brightness 0.5.
    tap(kCentre + Vec2(-20, 10));
    EXPECT_EQ(recorder.take(), std::vector<int>{VALUE});
    // With hue -1, half of 255 gives red 127, and the other channels come out 0.
    EXPECT_EQ(picker->getColor(), Color3B(127, 0, 0));
}

TEST_F(ColourPickerTest, DisablingReachesBothPickers)
{
    picker->setEnabled(false);
    // setEnabled on the panel reaches the ring and the square alike.
    EXPECT_FALSE(hue->isEnabled());
    EXPECT_FALSE(square->isEnabled());
    // A disabled dragger is drawn at opacity 128 of 255.
    EXPECT_EQ(hue->getSlider()->getOpacity(), 128);
    EXPECT_EQ(square->getSlider()->getOpacity(), 128);
    tap(kCentre + Vec2(70, 0));
    tap(kCentre);
    // Neither the ring tap nor the square tap sends anything.
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(ControlsTest, ColourPickerNeedsItsSheet)
{
    // A bundle directory with no files in it, so the picker's sheet cannot be found.
    tessera_test::TempDir empty;
    // Drops the current FileUtils so that its next use is built afresh against the new bundle
    // path.
    FileUtils::destroyInstance();
    platform::setBundlePath(empty.path());
    ControlColourPicker* picker = nullptr;
    const std::string printed = captureLog([&] { picker = ControlColourPicker::create(); });
    // create returns null rather than a half-made picker, and logs a line naming the class.
    EXPECT_EQ(picker, nullptr);
    EXPECT_NE(printed.find("tessera: ControlColourPicker:"), std::string::npos) << printed;

    // A plain node handed to each part's create as its target.
    Node* target = Node::create();
    captureLog([&] {
        // Each part on its own also needs the sheet and returns null without it.
        EXPECT_EQ(ControlHuePicker::create(target, Vec2::ZERO), nullptr);
        EXPECT_EQ(ControlSaturationBrightnessPicker::create(target, Vec2::ZERO), nullptr);
    });
}

} // namespace
} // namespace controls_test
