// Sliders: the value and where it puts the ball and the progress (by
// pixels), touches through the dispatcher and the order of their events,
// hits on the ball, the ball's looks, nine-slice and clones.

#include <cmath>

#include "ImageWidgetTestSupport.h"
#include "scene/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

namespace ui_test {
namespace {

using ui::Scale9Sprite;
using ui::Slider;
using Journal = std::vector<std::string>;

// A slider centred on the view spans x 140 .. 340 and y 155 .. 165; its ball
// (30 x 30) reaches from y 145 to 175.
constexpr float kLeft = 140;
// Turns an x along the bar into view coordinates, and y defaults to 160, the bar's middle row;
// onBar(20) is view (160, 160).
Vec2 onBar(float x, float y = 160) { return Vec2(kLeft + x, y); }

// Gives the short journal word for each slider event type, and "?" for a value outside the four
// listed cases.
const char* eventName(Slider::EventType type)
{
    switch (type)
    {
    case Slider::EventType::ON_PERCENTAGE_CHANGED:
        return "changed";
    case Slider::EventType::ON_SLIDEBALL_DOWN:
        return "down";
    case Slider::EventType::ON_SLIDEBALL_UP:
        return "up";
    case Slider::EventType::ON_SLIDEBALL_CANCEL:
        return "cancel";
    }
    return "?";
}

// The fixture writes a 200 x 10 bar and progress image and two 30 x 30 ball images, which give the
// spans that the pixel and hit checks rely on.
class SliderTest : public ImageWidgetTest
{
protected:
    void SetUp() override
    {
        ImageWidgetTest::SetUp();
        writePng("bar.png", 200, 10, kBlue);
        writePng("progress.png", 200, 10, kGreen);
        writePng("ball.png", 30, 30, kRed);
        writePng("ball-pressed.png", 30, 30, kWhite);
    }

    // A staged slider with bar, progress and ball, refitted once.
    Slider* makeSlider(Node* parent = nullptr)
    {
        // The progress image is loaded on its own after the slider is made from the bar and ball
        // images.
        Slider* slider = Slider::create("bar.png", "ball.png");
        slider->loadProgressBarTexture("progress.png");
        // View (240, 160) puts the 200 x 10 bar's centre there, which gives the span 140 .. 340
        // that kLeft assumes.
        slider->setPosition(Vec2(240, 160));
        (parent ? parent : scene)->addChild(slider);
        renderScene();
        return slider;
    }

    // Every listener writes into the one journal, so a test can check how touch, click, slider and
    // editor-code events interleave; editor codes are logged as "editor" plus the integer.
    void listen(Slider* slider)
    {
        slider->addEventListener([this](Ref*, Slider::EventType type) { journal.push_back(eventName(type)); });
        slider->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            journal.push_back(std::string("touch ") + touchTypeName(type));
        });
        slider->addClickEventListener([this](Ref*) { journal.push_back("click"); });
        slider->addCCSEventListener([this](Ref*, int code) { journal.push_back("editor " + std::to_string(code)); });
    }

    // Shared by every listener the fixture adds, including those carried over into clones; tests
    // clear it between checks.
    Journal journal;
};

TEST_F(SliderTest, ValueMovesTheBallAndCropsTheProgress)
{
    // A slider made without images shows the defaults.
    Slider* fresh = Slider::create();
    EXPECT_EQ(fresh->getDescription(), "Slider");
    EXPECT_EQ(fresh->getPercent(), 0);
    EXPECT_EQ(fresh->getMaxPercent(), 100);
    EXPECT_FLOAT_EQ(fresh->getZoomScale(), 0.1f);
    EXPECT_FALSE(fresh->isScale9Enabled());

    Slider* slider = makeSlider();
    EXPECT_EQ(slider->getContentSize(), Size(200, 10));
    slider->setPercent(25);
    // 25 percent of the 200 long bar is x 50, and y 5 is half the bar's height of 10.
    EXPECT_EQ(slider->getSlidBallRenderer()->getPosition(), Vec2(50, 5));
    renderScene();
    // The ball at 25 percent spans bar x 35 .. 65 and view y 145 .. 175, so x 48 and the point at
    // y 172 show red, x 20 lies in the green progress (0 .. 50), and x 70 and 150 show the blue
    // bar.
    for (const auto& [at, expected] : {std::pair<Vec2, Pixel>{onBar(20), kGreen},
                                       {onBar(48, 157), kRed}, // the ball covers the progress' end
                                       {onBar(70), kBlue},
                                       {onBar(50, 172), kRed},
                                       {onBar(150), kBlue}})
    {
        // Pixels are read at whole coordinates, so fractional points are truncated.
        const Pixel got = pixel(static_cast<int>(at.x), static_cast<int>(at.y));
        EXPECT_TRUE(near(got, expected)) << at << ": got " << describe(got);
    }

    // Clamping, also against a maximum that leaves no ratio.
    struct Case
    {
        int max;
        int given;
        int percent;
        // The expected ball x in bar coordinates, from 0 at the left end to 200 at the right.
        float ballX;
    };
    // For example, max 50 and given 25 keep 25, which is half of the maximum, so the ball sits at
    // 100; max 0 or negative gives 0 with the ball at the left end.
    for (const Case& c :
         std::vector<Case>{{100, 150, 100, 200}, {100, -5, 0, 0}, {50, 25, 25, 100}, {0, 10, 0, 0}, {-5, 10, 0, 0}})
    {
        // The maximum is set before each value because clamping happens in setPercent, as the last
        // section shows.
        slider->setMaxPercent(c.max);
        slider->setPercent(c.given);
        EXPECT_EQ(slider->getPercent(), c.percent) << "max " << c.max << ", given " << c.given;
        EXPECT_EQ(slider->getSlidBallRenderer()->getPositionX(), c.ballX) << "max " << c.max;
    }
    renderScene();
    // The last case leaves the value at 0, so bar x 20 shows the bar, not the progress.
    const Pixel got = pixel(static_cast<int>(kLeft + 20), 160);
    EXPECT_TRUE(near(got, kBlue)) << "no progress at 0: " << describe(got);

    // A lower maximum leaves the value until the next setPercent.
    slider->setMaxPercent(100);
    slider->setPercent(80);
    slider->setMaxPercent(50);
    // Lowering the maximum to 50 does not clamp the stored 80; the clamp to 50 comes only with the
    // next setPercent.
    EXPECT_EQ(slider->getPercent(), 80);
    slider->setPercent(80);
    EXPECT_EQ(slider->getPercent(), 50);
}

TEST_F(SliderTest, TouchesSetTheValueAndReportInOrder)
{
    Slider* slider = makeSlider();
    listen(slider);

    // x = 99.9 on a 200 long bar: 49.95 percent, truncated.
    tap(onBar(99.9f));
    EXPECT_EQ(slider->getPercent(), 49);
    // A tap reports the touch end and the click before the changed event, and each slider event is
    // followed by an editor code 0.
    EXPECT_EQ(journal, (Journal{"touch began", "down", "editor 0", "touch ended", "click", "changed", "editor 0", "up",
                                "editor 0"}));

    // One changed event per move; the widget's own move handling does not run.
    journal.clear();
    Touch* touch = touchAt(2, onBar(50));
    send(EventTouch::EventCode::BEGAN, touch);
    // x 400 is 200 past the bar's right end, so the value clamps to 100.
    for (float x : {100.0f, 150.0f, 400.0f})
    {
        moveTo(touch, onBar(x));
        send(EventTouch::EventCode::MOVED, touch);
    }
    EXPECT_EQ(slider->getPercent(), 100) << "moves far off the bar are clamped";
    // Moving back to bar x 150 gives 150 of 200, which is 75 percent.
    moveTo(touch, onBar(150));
    send(EventTouch::EventCode::MOVED, touch);
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_EQ(slider->getPercent(), 75);
    // The four moves give four changed events, each followed by an editor code, and no touch-moved
    // entries appear.
    EXPECT_EQ(journal, (Journal{"touch began", "down", "editor 0", "changed", "editor 0", "changed", "editor 0",
                                "changed", "editor 0", "changed", "editor 0", "touch ended", "click", "changed",
                                "editor 0", "up", "editor 0"}));

    journal.clear();
    Touch* cancelled = touchAt(3, onBar(10));
    send(EventTouch::EventCode::BEGAN, cancelled);
    send(EventTouch::EventCode::CANCELLED, cancelled);
    // A cancel reports no changed event, yet the value is 5, which is bar x 10 of 200, taken from
    // where the touch began.
    EXPECT_EQ(journal, (Journal{"touch began", "down", "editor 0", "touch cancelled", "cancel", "editor 0"}));
    EXPECT_EQ(slider->getPercent(), 5);
}

TEST_F(SliderTest, TheBallIsHitWhereItSticksOutOfTheBar)
{
    Slider* slider = makeSlider();
    listen(slider);
    // At 25 percent the ball spans bar x 35 .. 65 and view y 145 .. 175, above and below the bar's
    // rows 155 .. 165.
    slider->setPercent(25);

    // Above the bar, on the ball: a drag starts (at the ball's x).
    tap(onBar(52, 172));
    // The tap is at bar x 52, which is 52 of 200, so 26 percent.
    EXPECT_EQ(slider->getPercent(), 26);
    ASSERT_FALSE(journal.empty());
    // The first entry is the touch began, so the slider's down event comes second.
    EXPECT_EQ(journal[1], "down");

    // Above the bar, away from the ball: nothing.
    journal.clear();
    // Bar x 150 at y 172 is outside both the bar and the ball, so the slider takes no touch and
    // logs nothing, not even a touch began.
    tap(onBar(150, 172));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(slider->getPercent(), 26);
}

TEST_F(SliderTest, MovesAreNotPassedToTheParentWidget)
{
    Journal parentJournal;
    // A 480 x 320 parent anchored at zero covers the view and logs what it intercepts from its
    // children.
    JournalWidget* parent = JournalWidget::create("p", &parentJournal, Size(480, 320));
    parent->setAnchorPoint(Vec2::ZERO);
    scene->addChild(parent);
    Slider* slider = makeSlider(parent);
    slider->setName("s");
    // The parent's journal is cleared of anything logged while the slider was set up.
    parentJournal.clear();

    Touch* touch = touchAt(1, onBar(20));
    send(EventTouch::EventCode::BEGAN, touch);
    moveTo(touch, onBar(120));
    send(EventTouch::EventCode::MOVED, touch);
    send(EventTouch::EventCode::ENDED, touch);
    // The touch begins at bar x 20 (10 percent) and moves to bar x 120, which is 60 of 200.
    EXPECT_EQ(slider->getPercent(), 60);
    // The parent sees only the began and the ended, so the move is not passed on to it.
    EXPECT_EQ(parentJournal, (Journal{"p intercept began from s", "p intercept ended from s"}));
}

TEST_F(SliderTest, BallLooks)
{
    Slider* slider = makeSlider();
    slider->setPercent(50); // the ball centre is at view (240, 160)
    Sprite* ball = slider->getSlidBallNormalRenderer();

    Touch* touch = touchAt(1, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    // 1.1 is 1 plus the default zoom scale of 0.1 checked in the first test.
    EXPECT_FLOAT_EQ(ball->getScaleX(), 1.1f) << "no pressed image: the ball grows at once";
    EXPECT_FLOAT_EQ(ball->getScaleY(), 1.1f);
    send(EventTouch::EventCode::ENDED, touch);
    // The ball returns to its normal scale when the touch ends.
    EXPECT_EQ(ball->getScaleX(), 1.0f);

    slider->setEnabled(false);
    // View y 170 is above the bar's rows but inside the ball's, so only the ball colours this
    // pixel.
    Pixel got = drawnPixel(240, 170);
    EXPECT_TRUE(isGray(got)) << "no disabled image: a gray ball, got " << describe(got);
    // While disabled without a disabled image, the normal ball stays visible and is drawn in gray.
    EXPECT_TRUE(ball->isVisible());
    slider->setEnabled(true);
    got = drawnPixel(240, 170);
    EXPECT_TRUE(near(got, kRed)) << describe(got);

    // With a pressed image the images swap instead.
    slider->loadSlidBallTextures("ball.png", "ball-pressed.png", "ball-pressed.png");
    EXPECT_EQ(slider->getBallPressedFile().file, "ball-pressed.png");
    // Highlighting stands for the pressed state here: the normal ball is hidden, the pressed one
    // shown, and no scale is applied.
    slider->setHighlighted(true);
    EXPECT_FALSE(ball->isVisible());
    EXPECT_TRUE(slider->getSlidBallPressedRenderer()->isVisible());
    EXPECT_EQ(ball->getScaleX(), 1.0f);
    got = drawnPixel(240, 170);
    EXPECT_TRUE(near(got, kWhite)) << describe(got);
    slider->setHighlighted(false);
    slider->setEnabled(false);
    // With a disabled image loaded, disabling shows it in place of the normal ball.
    EXPECT_TRUE(slider->getSlidBallDisabledRenderer()->isVisible());
    EXPECT_FALSE(ball->isVisible());
}

TEST_F(SliderTest, TouchValuesStayInRangeOnDegenerateBars)
{
    // A bar two points long: a move far off is clamped before any integer conversion.
    writePng("tiny.png", 2, 10, kBlue);
    Slider* tiny = Slider::create("tiny.png", "ball.png");
    tiny->setPosition(Vec2(240, 160));
    scene->addChild(tiny);
    renderScene();
    Touch* touch = touchAt(1, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    // The two point bar spans view x 239 .. 241, so x 241 is its right end, which is 2 of 2, so
    // 100 percent.
    for (const auto& [x, expected] : {std::pair<float, int>{1e9f, 100}, {-1e9f, 0}, {241, 100}})
    {
        moveTo(touch, Vec2(x, 160));
        send(EventTouch::EventCode::MOVED, touch);
        EXPECT_EQ(tiny->getPercent(), expected) << "x " << x;
    }
    send(EventTouch::EventCode::ENDED, touch);

    // Without a bar there is no length: the ball alone is hit and the value stays 0.
    Slider* noBar = Slider::create();
    noBar->loadSlidBallTextureNormal("ball.png");
    noBar->setPosition(Vec2(100, 100));
    scene->addChild(noBar);
    renderScene();
    // View x 105 is inside the 30 wide ball centred at 100, so only the ball can take this touch.
    Touch* second = touchAt(2, Vec2(105, 100));
    send(EventTouch::EventCode::BEGAN, second);
    moveTo(second, Vec2(300, 100));
    send(EventTouch::EventCode::MOVED, second);
    send(EventTouch::EventCode::ENDED, second);
    // The ball takes the touch but the value stays 0, and no highlight is left once the touch
    // ends.
    EXPECT_FALSE(noBar->isHighlighted());
    EXPECT_EQ(noBar->getPercent(), 0);
}

TEST_F(SliderTest, NineSliceResizesTheProgress)
{
    Slider* slider = makeSlider();
    slider->setScale9Enabled(true);
    // Turning nine-slice on also turns off adapting to the content size, and the next call is
    // refused while nine-slice stays on.
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    slider->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    slider->setContentSize(Size(300, 20));
    slider->setPercent(50);
    renderScene();
    // With a 300 x 20 size, 50 percent puts the ball at x 150 and at half the height, y 10.
    EXPECT_EQ(slider->getSlidBallRenderer()->getPosition(), Vec2(150, 10));
    // With nine-slice on, the virtual renderer is the bar's Scale9Sprite.
    auto* bar = static_cast<Scale9Sprite*>(slider->getVirtualRenderer());
    EXPECT_EQ(bar->getContentSize(), Size(300, 20));
    // The progress is the other nine-slice renderer of the slider.
    Scale9Sprite* progress = nullptr;
    // The progress has no getter here, so it is found as the protected child that is a
    // Scale9Sprite other than the bar.
    for (Node* child : slider->getProtectedChildren())
    {
        auto* sprite = dynamic_cast<Scale9Sprite*>(child);
        if (sprite && sprite != bar)
            progress = sprite;
    }
    ASSERT_NE(progress, nullptr);
    // 50 percent of the 300 wide bar, at the full height of 20.
    EXPECT_EQ(progress->getContentSize(), Size(150, 20));

    // Bar insets are restricted against the bar's current (sliced) size.
    slider->setCapInsets(Rect(0, 0, 500, 4));
    // An inset 500 wide on a 300 wide bar comes back as (150, 0, 1, 4), and the bar renderer holds
    // the same rect.
    EXPECT_EQ(slider->getCapInsetsBarRenderer(), Rect(150, 0, 1, 4));
    EXPECT_EQ(bar->getCapInsets(), Rect(150, 0, 1, 4));
    renderScene();
    EXPECT_EQ(bar->getContentSize(), Size(300, 20)) << "refitted after its image came back";
    EXPECT_EQ(progress->getContentSize(), Size(150, 20));

    slider->setScale9Enabled(false);
    // Turning nine-slice off turns adapting to the content size back on, so the slider returns to
    // the bar image's 200 x 10.
    EXPECT_TRUE(slider->isIgnoreContentAdaptWithSize());
    renderScene();
    EXPECT_EQ(slider->getContentSize(), Size(200, 10));
    // Without nine-slice the progress is cropped by its texture rect: 50 percent of 200 is 100.
    EXPECT_EQ(progress->getTextureRect().size.width, 100);
}

TEST_F(SliderTest, ClonesKeepValueImagesAndListeners)
{
    Slider* model = makeSlider();
    model->setMaxPercent(60);
    model->setPercent(30);
    // The listeners are added before cloning so the test can check that the copy carries them.
    listen(model);

    auto* copy = dynamic_cast<Slider*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPercent(), 30);
    EXPECT_EQ(copy->getMaxPercent(), 60);
    EXPECT_EQ(copy->getContentSize(), Size(200, 10));
    EXPECT_EQ(copy->getBackFile().file, "") << "names are not copied";
    // The copy's ball uses the same texture object as the model's.
    EXPECT_EQ(copy->getSlidBallNormalRenderer()->getTexture(), model->getSlidBallNormalRenderer()->getTexture());

    copy->setPosition(Vec2(240, 60));
    scene->addChild(copy);
    renderScene();
    // 30 of 60: half way, the progress too.
    EXPECT_EQ(copy->getSlidBallRenderer()->getPositionX(), 100);
    // The progress reaches bar x 100 and the ball spans 85 .. 115, so x 20 and 75 are green and x
    // 130 is blue.
    for (const auto& [x, expected] : {std::pair<int, Pixel>{20, kGreen}, {75, kGreen}, {130, kBlue}})
    {
        const Pixel got = pixel(static_cast<int>(kLeft) + x, 60);
        EXPECT_TRUE(near(got, expected)) << x << ": got " << describe(got);
    }

    tap(Vec2(kLeft + 150, 60));
    // Bar x 150 is 75 percent of the length, and 75 percent of the maximum of 60 is 45.
    EXPECT_EQ(copy->getPercent(), 45);
    EXPECT_EQ(journal.back(), "editor 0") << "the listeners came along";
    // Changing the copy leaves the model's value alone.
    EXPECT_EQ(model->getPercent(), 30);
}

} // namespace
} // namespace ui_test
