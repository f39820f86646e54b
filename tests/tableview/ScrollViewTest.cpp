// The extension scroll view: offsets and insets, relocation, the drag start
// threshold, the pull past the edges, the glide, pinches, extra fingers,
// clipping by the scissor box, delegate calls and the view rectangle.

#include <cmath>
#include <functional>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "TableViewTestSupport.h"
#include "effects/ActionManager.h"
#include "platform/Device.h"
#include "platform/linux/DeviceSettings.h"
#include "scene/LayerColor.h"
#include "scene/Sprite.h"

namespace tableview_test {
namespace {

constexpr Pixel kBlack = {0, 0, 0, 255};
constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};

// A 200 x 200 view whose lower left corner is at (100, 60), over a container of `content`.
ScrollView* makeView(Node* parent, const Size& content, ScrollViewDelegate* delegate = nullptr)
{
    // The size passed to create is the view size. setContentSize sets the container's size, as the
    // first test checks.
    ScrollView* view = ScrollView::create(Size(200, 200));
    EXPECT_NE(view, nullptr);
    view->setPosition(100, 60);
    view->setContentSize(content);
    view->setDelegate(delegate);
    parent->addChild(view);
    return view;
}

TEST_F(TableViewTest, OffsetsInsetsAndRelocation)
{
    ScrollView* view = makeView(scene, Size(100, 100));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewSize().width, 200);
    EXPECT_EQ(view->getContentSize().height, 100) << "the container's";
    // With 100 x 100 content in a 200 x 200 view, the minimum offset is view minus content, 200 −
    // 100 = 100 on each axis, and the maximum is 0.
    EXPECT_EQ(view->minContainerOffset(), Vec2(100, 100));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));
    EXPECT_TRUE(view->isBounceable());
    EXPECT_TRUE(view->isClippingToBounds());
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::BOTH);

    view->setBounceable(false);
    view->setContentOffset(Vec2(0, 0));
    // Without bounce, an offset of 0 on y is raised to the minimum of 100. Because the minimum is
    // above the maximum here, x ends at 100 as well.
    EXPECT_EQ(view->getContentOffset(), Vec2(100, 100)) << "clamped to the minimum: content at the top";

    // Bouncing: a drag and release, then the container slides back inside,
    // to the top (y 100) and, being narrower, to the left edge (x 0).
    view->setBounceable(true);
    // Both coordinates lie outside the range: x −30 is below 0 and y 40 is below 100. The drag of
    // 10 then latches, and the 1-point step gives a tiny glide before the slide back.
    view->setContentOffset(Vec2(-30, 40));
    Touch* touch = begin(Vec2(200, 160));
    move(touch, Vec2(210, 160));
    move(touch, Vec2(211, 160));
    end(touch);
    frames(3); // the glide's one step, then the 0.15 s move back starts
    frames(5);
    EXPECT_NE(view->getContentOffset(), Vec2(0, 100)) << "still on the way";
    frames(6);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 100));

    // The container's anchor and scale count.
    Node* container = view->getContainer();
    container->setScale(2);
    view->updateInset();
    // Scale 2 makes the content 200 wide, so the minimum becomes 200 − 100 × 2 = 0.
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, 0));
    container->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Anchor 0.5 moves both limits by 0.5 × 100 × 2 = 100.
    EXPECT_EQ(view->maxContainerOffset(), Vec2(100, 100));
    EXPECT_EQ(view->minContainerOffset(), Vec2(100, 100));
}

TEST_F(TableViewTest, DragStartsPastSevenSixtiethsOfAnInch)
{
    // A device of scale 2 (326 DPI) and a GL view scale of 2.
    setenv("TESSERA_DEVICE_SCALE", "2", 1);
    platform::reloadDeviceSettings();
    platform::resetDeviceDPICache();
    GLView* glview = director->getOpenGLView();
    const Size design = glview->getDesignResolutionSize();
    const ResolutionPolicy policy = glview->getResolutionPolicy();
    // A 240 x 160 design on the 480 x 320 view gives the GL view scale of 2 checked below.
    glview->setDesignResolutionSize(240, 160, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(Device::getDPI(), 326);
    EXPECT_EQ(glview->getScaleX(), 2);

    ScrollView* view = ScrollView::create(Size(100, 100));
    ASSERT_NE(view, nullptr);
    view->setPosition(20, 20);
    view->setContentSize(Size(1000, 1000));
    view->setContentOffset(Vec2(-300, -300));
    scene->addChild(view);

    // The start point lies inside the view, which spans 20 to 120. The steps are 5, 7 and 9 points
    // from that start.
    Touch* touch = begin(Vec2(70, 70));
    struct Step
    {
        const char* label;
        float x;
        bool moved;
        float offsetX;
    } steps[] = {
        {"5 points: 0.031 inch", 75, false, -300},
        {"7 points: still below", 77, false, -300},
        {"9 points: latches without moving", 79, true, -300},
        {"then moves", 89, true, -290},
    };
    // The offset stays at −300 through the latching move. Only the next move of 10 points scrolls,
    // by exactly 10.
    for (const Step& s : steps)
    {
        move(touch, Vec2(s.x, 70));
        EXPECT_EQ(view->isTouchMoved(), s.moved) << s.label;
        EXPECT_EQ(view->getContentOffset().x, s.offsetX) << s.label;
    }
    end(touch);
    // Removes what the release scheduled on the view, so nothing of this drag runs in later
    // frames.
    view->unscheduleAllCallbacks();

    // The view and the device settings are shared by the whole binary, so each is put back: the
    // design size, the fixture's 2D projection and the device scale.
    glview->setDesignResolutionSize(design.width, design.height, policy);
    director->setProjection(Director::Projection::_2D);
    unsetenv("TESSERA_DEVICE_SCALE");
    platform::reloadDeviceSettings();
    platform::resetDeviceDPICache();
}

TEST_F(TableViewTest, PullPastTheEdgesAndGlide)
{
    // Past the top: each step moves the container a third and a bit.
    ScrollView* pulled = makeView(scene, Size(200, 400));
    ASSERT_NE(pulled, nullptr);
    pulled->setDirection(ScrollView::Direction::VERTICAL);
    // 400 of content in a 200 view gives a y range of −200 to 0, so an offset of 50 is already
    // past the top.
    pulled->setContentOffset(Vec2(0, 50));
    Touch* touch = begin(Vec2(200, 100));
    move(touch, Vec2(200, 110)); // latches
    // Only y counts in vertical mode. The 10-point step moves the container 3.5, from 50 to 53.5.
    move(touch, Vec2(205, 120));
    EXPECT_FLOAT_EQ(pulled->getContentOffset().y, 53.5f);
    EXPECT_EQ(pulled->getContentOffset().x, 0) << "vertical only";
    end(touch);
    frames(40);
    EXPECT_EQ(pulled->getContentOffset(), Vec2(0, 0)) << "slid back inside";
    pulled->removeFromParent();

    // A release after a step of 20 glides 20, 19, 18.05 ... and stops after
    // the 59th frame, when the step left (0.97) is at most one point.
    ScrollJournal journal;
    ScrollView* view = makeView(scene, Size(200, 5000), &journal);
    ASSERT_NE(view, nullptr);
    view->setDirection(ScrollView::Direction::VERTICAL);
    view->setContentOffset(Vec2(0, -2000));
    touch = begin(Vec2(200, 100));
    move(touch, Vec2(200, 110));
    // After the latch, a 20-point step scrolls the full 20: −2000 becomes −1980.
    move(touch, Vec2(200, 130));
    EXPECT_EQ(view->getContentOffset().y, -1980);
    end(touch);
    // Cleared so that only the glide's delegate calls are counted.
    journal.offsets.clear();
    frames(100);
    ASSERT_EQ(journal.offsets.size(), 59u);
    float previous = -1980;
    float step = 20;
    for (size_t i = 0; i < journal.offsets.size(); ++i)
    {
        EXPECT_NEAR(journal.offsets[i].y - previous, step, 1e-3) << "frame " << i + 1;
        previous = journal.offsets[i].y;
        step *= 0.95f;
    }
    EXPECT_LE(step, 1.0f);
    EXPECT_GT(step / 0.95f, 1.0f);
}

TEST_F(TableViewTest, PinchesZoomWithinTheScaleLimits)
{
    ScrollJournal journal;
    ScrollView* view = makeView(scene, Size(1000, 1000), &journal);
    ASSERT_NE(view, nullptr);
    // Both fingers go down before anything moves, so no drag starts. Only the second finger moves:
    // a spread of 100 becoming 150 is a ratio of 1.5.
    auto pinch = [&](const Vec2& a, const Vec2& b, const Vec2& bTo) {
        Touch* first = begin(a, 1);
        Touch* second = begin(b, 2);
        EXPECT_FALSE(view->isDragging());
        move(second, bTo);
        end(second);
        end(first);
    };
    pinch(Vec2(150, 160), Vec2(250, 160), Vec2(300, 160));
    // The ratio of 1.5 is clamped to the default maximum of 1.
    EXPECT_EQ(view->getZoomScale(), 1) << "the maximum scale is 1";

    view->setMaxScale(2);
    journal.zooms.clear();
    pinch(Vec2(150, 160), Vec2(250, 160), Vec2(300, 160));
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.5f);
    EXPECT_EQ(journal.zooms, std::vector<float>{1.5f});
    // The container point that lay between the fingers, (100, 100), stays at (200, 160) on the screen.
    EXPECT_NEAR(view->getContentOffset().x, -50, 1e-3);
    EXPECT_NEAR(view->getContentOffset().y, -50, 1e-3);

    // Both fingers on one point give no ratio: nothing happens.
    pinch(Vec2(200, 160), Vec2(200, 160), Vec2(260, 160));
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.5f);

    // Scales of 0 or less are refused; the zoom is clamped by the limits.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // captureLog gathers what is printed. Only the message for the first refusal is checked, and
    // the NaN maximum leaves 2 in place.
    const std::string printed = captureLog([&] {
        view->setMinScale(0);
        view->setMinScale(-1);
        view->setMaxScale(nan);
    });
    EXPECT_EQ(view->getMinScale(), 1);
    EXPECT_EQ(view->getMaxScale(), 2);
    EXPECT_NE(printed.find("tessera: ScrollView: minimum scale 0.000000 refused"), std::string::npos) << printed;
    view->setZoomScale(5);
    EXPECT_EQ(view->getZoomScale(), 2);
    view->setZoomScale(0.25f);
    EXPECT_EQ(view->getZoomScale(), 1);
    // The animated zoom reaches 1.5 once the frames have run.
    view->setZoomScale(1.5f, true);
    frames(20);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.5f);
}

TEST_F(TableViewTest, ExtraFingersAndSwitchingTouchesOff)
{
    ScrollView* view = makeView(scene, Size(1000, 1000));
    ASSERT_NE(view, nullptr);
    view->setMaxScale(3);
    // The start offset is inside the range, so any scroll or zoom would show up.
    view->setContentOffset(Vec2(-100, -100));

    // A third finger is claimed and changes nothing.
    Touch* a = begin(Vec2(150, 160), 1);
    Touch* b = begin(Vec2(250, 160), 2);
    Touch* c = begin(Vec2(200, 200), 3);
    EXPECT_EQ(view->getTouchCount(), 3u);
    Touch* d = begin(Vec2(200, 100), 4);
    EXPECT_EQ(view->getTouchCount(), 3u) << "a fourth is refused";
    // With three fingers claimed, these moves neither zoom nor scroll.
    move(c, Vec2(280, 250));
    move(b, Vec2(290, 160));
    EXPECT_EQ(view->getZoomScale(), 1);
    EXPECT_EQ(view->getContentOffset(), Vec2(-100, -100));
    // Ending d, which the view refused, is dispatched too and must change nothing.
    for (Touch* t : {a, b, c, d})
        end(t);
    EXPECT_EQ(view->getTouchCount(), 0u);

    // A new finger once the drag has moved is refused.
    a = begin(Vec2(150, 160), 1);
    // This 20-point move latches the drag, so isTouchMoved is true.
    move(a, Vec2(170, 160));
    EXPECT_TRUE(view->isTouchMoved());
    b = begin(Vec2(250, 160), 2);
    EXPECT_EQ(view->getTouchCount(), 1u);
    end(b);

    // Switching touches off mid-drag forgets them all.
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isTouchEnabled());
    EXPECT_EQ(view->getTouchCount(), 0u);
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->isTouchMoved());
    move(a, Vec2(190, 160));
    end(a);
    view->setTouchEnabled(true);
    a = begin(Vec2(150, 160), 1);
    EXPECT_EQ(view->getTouchCount(), 1u);
    end(a);
}

TEST_F(TableViewTest, TouchesEndedWhileHiddenAreForgotten)
{
    ScrollView* view = makeView(scene, Size(1000, 1000));
    ASSERT_NE(view, nullptr);
    view->setContentOffset(Vec2(-100, -100));
    // The first pass ends the hidden touch normally and the second cancels it.
    for (bool cancel : {false, true})
    {
        Touch* touch = begin(Vec2(150, 160));
        move(touch, Vec2(170, 160));
        move(touch, Vec2(180, 160));
        // The view is hidden after a latch and a 10-point step, so a glide would otherwise follow.
        view->setVisible(false);
        end(touch, cancel);
        EXPECT_EQ(view->getTouchCount(), 0u) << cancel;
        EXPECT_FALSE(view->isDragging()) << cancel;
        view->setVisible(true);
        const Vec2 before = view->getContentOffset();
        frames(5);
        EXPECT_EQ(view->getContentOffset(), before) << "no glide while hidden";

        // The next drag works as the first one did.
        touch = begin(Vec2(150, 160));
        move(touch, Vec2(170, 160));
        move(touch, Vec2(180, 160));
        // Two moves, 150 to 170 to latch and then 170 to 180, scroll exactly 10, as on the first
        // drag.
        EXPECT_EQ(view->getContentOffset().x, before.x + 10) << cancel;
        end(touch, true);
    }
}

TEST_F(TableViewTest, DrawingIsClippedToTheViewRectangle)
{
    auto fill = [](const Color4B& colour, const Size& size) {
        LayerColor* layer = LayerColor::create(colour, size.width, size.height);
        EXPECT_NE(layer, nullptr);
        return layer;
    };
    // Outer view from (100, 60) to (300, 260) over red.
    ScrollView* outer = makeView(scene, Size(400, 400));
    ASSERT_NE(outer, nullptr);
    // Red is a sprite (drawn in a run of its material), the others are layers (commands).
    Sprite* red = Sprite::create();
    ASSERT_NE(red, nullptr);
    red->setTextureRect(Rect(0, 0, 400, 400));
    red->setColor(Color3B(255, 0, 0));
    red->setAnchorPoint(Vec2::ZERO);
    outer->getContainer()->addChild(red);
    // Inner view from (250, 210) to (450, 410) over blue, then green over
    // the whole outer view after it.
    ScrollView* inner = ScrollView::create(Size(200, 200));
    ASSERT_NE(inner, nullptr);
    inner->setPosition(150, 150);
    // Inside the outer view at (150, 150), the inner view covers (250, 210) to (450, 410) on the
    // screen.
    inner->getContainer()->addChild(fill(Color4B(0, 0, 255, 255), Size(200, 200)));
    outer->addChild(inner, 1);
    LayerColor* after = fill(Color4B(0, 255, 0, 255), Size(200, 40));
    after->setPosition(0, 0);
    // The green layer covers (100, 60) to (300, 100) on the screen. It is drawn after the inner
    // view, at z 2 against the inner view's z 1.
    outer->addChild(after, 2);

    // Cases run in order on the same nodes, so each prepare sees the earlier changes. In "nested",
    // (320, 230) is in the inner box but right of the outer edge at 300, so it stays black. In the
    // second case the inner view lies at (350, 60) to (550, 260), wholly outside the outer box, so
    // (360, 100) stays black.
    struct Case
    {
        const char* label;
        std::function<void()> prepare;
        std::vector<std::pair<Vec2, Pixel>> pixels;
    } cases[] = {
        {"nested",
         [] {},
         {{Vec2(90, 100), kBlack},
          {Vec2(150, 150), kRed},
          {Vec2(270, 230), kBlue},  // both boxes
          {Vec2(320, 230), kBlack}, // inner only
          {Vec2(270, 280), kBlack},
          {Vec2(150, 80), kGreen}, // after the inner view: the outer box again
          {Vec2(150, 50), kBlack}}},
        {"inner box apart: the outer box stays",
         [&] { inner->setPosition(250, 0); },
         {{Vec2(360, 100), kBlack}, {Vec2(280, 150), kRed}, {Vec2(150, 80), kGreen}}},
        {"no clipping",
         [&] {
             // Moves the inner view back from where the second case put it.
             inner->setPosition(150, 150);
             outer->setClippingToBounds(false);
             inner->setClippingToBounds(false);
         },
         {{Vec2(90, 100), kBlack}, {Vec2(350, 100), kRed}, {Vec2(320, 230), kBlue}, {Vec2(150, 80), kGreen}}},
    };
    for (const Case& c : cases)
    {
        c.prepare();
        draw(outer);
        for (const auto& [at, colour] : c.pixels)
            EXPECT_EQ(colourAt(static_cast<int>(at.x), static_cast<int>(at.y)), colour)
                << c.label << " at " << at.x << ", " << at.y;
        // The scissor test must be off once the outermost clipping view has drawn.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << c.label << ": switched off after the outer view";
    }
}

TEST_F(TableViewTest, DelegateHearsEveryFrameOfAnAnimatedScroll)
{
    ScrollJournal journal;
    ScrollView* view = makeView(scene, Size(1000, 1000), &journal);
    ASSERT_NE(view, nullptr);
    view->setContentOffset(Vec2(-300, -200), true);
    frames(15);
    EXPECT_EQ(view->getContentOffset(), Vec2(-300, -200));
    ASSERT_GE(journal.offsets.size(), 8u) << "one call per frame of the 0.15 s move";
    // The last entry is left out here and compared with the target on its own below.
    for (size_t i = 1; i + 1 < journal.offsets.size(); ++i)
        EXPECT_LE(journal.offsets[i].x, journal.offsets[i - 1].x) << i;
    EXPECT_EQ(journal.offsets.back(), Vec2(-300, -200));
    const size_t calls = journal.offsets.size();
    frames(10);
    EXPECT_EQ(journal.offsets.size(), calls) << "nothing once it stopped";

    // Asking for the current scale again makes no delegate call.
    view->setZoomScale(1);
    EXPECT_TRUE(journal.zooms.empty()) << "an unchanged scale";
    // The maximum is raised first; otherwise 2 would be clamped to the default maximum of 1.
    view->setMaxScale(2);
    view->setZoomScale(2);
    EXPECT_EQ(journal.zooms, std::vector<float>{2});
}

TEST_F(TableViewTest, AnimatedScrollOutlivedByItsContainer)
{
    ScrollView* view = makeView(scene, Size(1000, 1000));
    ASSERT_NE(view, nullptr);
    Node* container = view->getContainer();
    // The extra reference keeps the container alive after the view is gone.
    container->retain();
    view->setContentOffset(Vec2(-300, -200), true);
    frames(2);
    view->removeFromParentAndCleanup(false); // the container's actions keep running
    // Drops the pool's pending references, so that the removed view can go while its container's
    // move is still running.
    clearPool();
    frames(20); // the move must not call the view that is gone
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(container), 0u);
    container->release();
}

TEST_F(TableViewTest, ViewRectangleUnderScaledAndMirroredAncestors)
{
    // The parent is at (10, 10) and the view at (20, 30), 200 x 100. Scaled: x = 10 + 20 × 2 = 50,
    // y = 10 + 30 × 3 = 100, and the size is 400 x 300. Mirrored on x: the view starts at 10 − 20
    // = −10 and spans leftward to −210, so the origin is −210 with a width of 200. Mirrored on y
    // at −2: y = 10 − 60 = −50, the height is 200, and the origin is −250.
    struct Case
    {
        const char* label;
        Vec2 scale;
        Rect rect;
    } cases[] = {
        {"plain", Vec2(1, 1), Rect(30, 40, 200, 100)},
        {"scaled", Vec2(2, 3), Rect(50, 100, 400, 300)},
        {"mirrored x", Vec2(-1, 1), Rect(-210, 40, 200, 100)},
        {"mirrored y", Vec2(1, -2), Rect(30, -250, 200, 200)},
    };
    for (const Case& c : cases)
    {
        Node* parent = Node::create();
        parent->setPosition(10, 10);
        parent->setScale(c.scale.x, c.scale.y);
        scene->addChild(parent);
        ScrollView* view = ScrollView::create(Size(200, 100));
        view->setPosition(20, 30);
        parent->addChild(view);
        const Rect r = view->getViewRect();
        EXPECT_EQ(r.origin, c.rect.origin) << c.label;
        EXPECT_EQ(r.size.width, c.rect.size.width) << c.label;
        EXPECT_EQ(r.size.height, c.rect.size.height) << c.label;
    }
}

} // namespace
} // namespace tableview_test
