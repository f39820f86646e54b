/*
 * Tests the scroll view's drag handling, bounce, inertia, jumps and timed scrolls, scroll bars,
 * clipping, cloning, focus and listener re-entrancy against a clock the tests set themselves.
 * ProbeScrollView exposes the view's bars and auto-scroll state, and each case builds one through
 * makeView so its event listener appends event codes to the fixture's list. Time moves only when a
 * case advances s_nowMs (touch timing) or calls run or the scheduler (frame timing). The touch
 * helpers come from UITest, and SetUp must install the clock before any view is made.
 */
#include "UITestSupport.h"

#include <cmath>

#include "core/EventKeyboard.h"
#include "core/ObjectFactory.h"
#include "core/Scheduler.h"
#include "effects/TweenFunction.h"
#include "scene/LayerColor.h"
#include "scene/Sprite.h"
#include "ui/ScrollView.h"
#include "ui/ScrollViewBar.h"

namespace ui_test {
namespace {

using ui::Layout;
using ui::ScrollView;
using ui::ScrollViewBar;
using Direction = ScrollView::Direction;
using Events = std::vector<int>;

// Milliseconds the view reads as the current time once SetUp installs testClock; touch velocities
// and rests depend only on how far a case advances it.
int64_t s_nowMs = 0;
int64_t testClock() { return s_nowMs; }

// A scroll view whose bars and state the tests read.
class ProbeScrollView : public ScrollView
{
public:
    // Builds through createWith, as the other views in this suite do, so the probe is set up the
    // same way as a plain ScrollView.
    static ProbeScrollView* create() { return createWith(new ProbeScrollView()); }

    // Null when the view has no bar for that axis: a vertical view has no horizontal bar, and
    // disabling scroll bars clears both.
    ScrollViewBar* verticalBar() const { return _verticalScrollBar; }
    ScrollViewBar* horizontalBar() const { return _horizontalScrollBar; }
    using ScrollView::jumpToDestination;
    // Duration of the current auto scroll in seconds; the inertia tests compare it with the fourth
    // root of velocity / 5.
    float autoScrollTotalTime() const { return _autoScrollTotalTime; }
    // Distance the current auto scroll moves the content; after a fling it is 0.7 times the
    // release velocity.
    Vec2 autoScrollTarget() const { return _autoScrollTargetDelta; }
};

// What a bar shows, read back from its sprites.
struct BarLook
{
    // The bar body's scaleY, which look() reads as the bar's length in points.
    float length;
    Vec2 position;
    // Opacity after the parents' opacity is applied, so a faded bar reads 0 here.
    uint8_t displayedOpacity;
};

// Fixture that owns the fake clock, the recorded event codes and a counter that gives each drag
// its own touch id.
class ScrollViewTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // Starts far from zero so every touch timestamp in a test is positive and distinct from
        // the default.
        s_nowMs = 1000000;
        // Must come before any view is created so every touch a view sees is timed by s_nowMs.
        ScrollView::setTimeSource(&testClock);
    }

    void TearDown() override
    {
        // Restores the real clock so the test clock does not leak into other suites.
        ScrollView::setTimeSource(nullptr);
        UITest::TearDown();
    }

    // A view of the size at (100, 10) holding content of the inner size,
    // recording its events.
    ProbeScrollView* makeView(const Size& size, const Size& inner, Direction direction = Direction::VERTICAL)
    {
        ProbeScrollView* view = ProbeScrollView::create();
        view->setDirection(direction);
        view->setContentSize(size);
        // Set after setContentSize: an inner size smaller than the view is raised to the view's
        // size, as the first test checks with 100 x 100 growing to 200 x 300.
        view->setInnerContainerSize(inner);
        view->setPosition(Vec2(100, 10));
        // Records each event as the integer value of its EventType, so the expectations compare
        // plain integer lists.
        view->addEventListener([this](Ref*, ScrollView::EventType type) { events.push_back(static_cast<int>(type)); });
        scene->addChild(view);
        return view;
    }

    // Presses at a world point; each step moves by a delta after the given
    // milliseconds; the release comes after `restMs` at the last point.
    void drag(const Vec2& from, const std::vector<Vec2>& steps, int stepMs = 20, int restMs = 0)
    {
        // A fresh id per drag keeps successive drags from being taken as the same touch.
        Touch* touch = touchAt(++touchId, from);
        send(EventTouch::EventCode::BEGAN, touch);
        Vec2 at = from;
        for (const Vec2& step : steps)
        {
            // The clock advances before each move, so a step of 10 points after 20 ms counts as
            // 500 points per second.
            s_nowMs += stepMs;
            at += step;
            moveTo(touch, at);
            send(EventTouch::EventCode::MOVED, touch);
        }
        // Advancing the clock without moving lets a case hold the finger still before lifting.
        s_nowMs += restMs;
        moveTo(touch, at);
        send(EventTouch::EventCode::ENDED, touch);
    }

    // Runs the scheduler in fixed steps.
    void run(float seconds, float step = 1.0f / 60)
    {
        // The 1e-6 guard keeps float rounding in the accumulated time from adding one extra step,
        // as run(0.5, 0.1) would otherwise risk.
        for (float t = 0; t < seconds - 1e-6f; t += step)
            director->getScheduler()->update(step);
    }

    // Finds the bar's body among its protected children and reports its length, position and
    // displayed opacity.
    static BarLook look(ScrollViewBar* bar)
    {
        Sprite* body = nullptr;
        for (Node* child : bar->getProtectedChildren())
        {
            auto* sprite = dynamic_cast<Sprite*>(child);
            // The body is the sprite whose texture rect is 1 point high, so its scaleY equals its
            // length in points.
            if (sprite && sprite->getTextureRect().size.height == 1)
                body = sprite;
        }
        EXPECT_NE(body, nullptr);
        // A missing body yields a length of -1 after the failed expectation, so later checks fail
        // instead of crashing.
        return {body ? body->getScaleY() : -1, bar->getPosition(), bar->getDisplayedOpacity()};
    }

    Events events;
    int touchId = 0;
};

// Inner content of 100 x 100 in a 200 x 300 view grows to the view's size, so there is no room to
// scroll and every drag leaves the content at the origin.
TEST_F(ScrollViewTest, ContentIsNeverSmallerThanTheView)
{
    ProbeScrollView* view = makeView(Size(200, 300), Size(100, 100));
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 300));
    EXPECT_EQ(view->getDescription(), "ScrollView");
    // The view is registered with the object factory under its description.
    EXPECT_NE(dynamic_cast<ScrollView*>(ObjectFactory::getInstance()->createObject("ScrollView")), nullptr);
    events.clear();
    drag(Vec2(200, 150), {Vec2(0, 30), Vec2(0, -60), Vec2(30, 0)});
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    EXPECT_EQ(std::count(events.begin(), events.end(), 4), 0) << "every drag is clamped to nothing";
    // With no scroll range the percentage comes out as 0.
    EXPECT_EQ(view->getScrolledPercentVertical(), 0) << "not a division by zero";
    EXPECT_EQ(view->getScrolledPercentHorizontal(), 0);
}

TEST_F(ScrollViewTest, AViewMovesItsContentOnlyAlongItsAxes)
{
    struct Case
    {
        Direction direction;
        Vec2 expected;
    };
    // Three 10-point steps move the touch by (30, 30) from (-100, -200): a vertical view takes
    // only y, giving (-100, -170); a horizontal one only x, giving (-70, -200); both axes give
    // (-70, -170).
    const std::vector<Case> cases = {{Direction::VERTICAL, Vec2(-100, -170)},
                                     {Direction::HORIZONTAL, Vec2(-70, -200)},
                                     {Direction::BOTH, Vec2(-70, -170)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.direction));
        scene->removeAllChildren();
        ProbeScrollView* view = makeView(Size(200, 300), Size(400, 600), c.direction);
        // Without inertia the release does not start a coast, so the position after the drag is
        // final.
        view->setInertiaScrollEnabled(false);
        view->setInnerContainerPosition(Vec2(-100, -200));
        drag(Vec2(200, 150), {Vec2(10, 10), Vec2(10, 10), Vec2(10, 10)});
        EXPECT_EQ(view->getInnerContainerPosition(), c.expected);
        // Jumps back to the start so the next case begins from the same state.
        view->jumpToDestination(Vec2(-100, -200));
    }
}

TEST_F(ScrollViewTest, WithoutBounceTheEdgeStopsTheContentAndIsReported)
{
    ProbeScrollView* view = makeView(Size(200, 300), Size(200, 600));
    view->jumpToPercentVertical(50); // y = -150, top edge 450
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -150));
    events.clear();

    // The touch starts near the view's top; each 50-point move down pulls the content down by the
    // same amount until its top edge meets the view's top.
    Touch* touch = touchAt(1, Vec2(200, 290));
    send(EventTouch::EventCode::BEGAN, touch);
    struct Step
    {
        float dy;
        Events expected;
        float y;
    };
    // From y = -150 the content moves to -200, -250 and -300; at -300 the 600-point content's top
    // edge is at 300, the view's top, so the next two moves change nothing and report no events.
    const std::vector<Step> steps = {
        {-50, {9, 10, 4}, -200}, {-50, {9, 4}, -250}, {-50, {9, 4, 0}, -300}, // the top edge reaches the view's top
        {-50, {}, -300},         {-50, {}, -300},
    };
    Vec2 at(200, 290);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.y);
        events.clear();
        s_nowMs += 20;
        at.y += step.dy;
        moveTo(touch, at);
        send(EventTouch::EventCode::MOVED, touch);
        EXPECT_EQ(events, step.expected);
        EXPECT_NEAR(view->getInnerContainerPosition().y, step.y, 1e-3);
    }
    // The flick against the edge reports it once more; the coast it starts ends at once.
    events.clear();
    moveTo(touch, at);
    send(EventTouch::EventCode::ENDED, touch);
    // Releasing right after moving fast reports the edge code once more and then starts an auto
    // scroll with nowhere to go.
    EXPECT_EQ(events, (Events{0, 12, 11}));
    events.clear();
    // One frame is enough for the coast to end: the first event is its end code and the position
    // stays at -300.
    run(1.0f / 60);
    EXPECT_EQ(events.front(), 13);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(view->getInnerContainerPosition().y, -300, 1e-3);
}

TEST_F(ScrollViewTest, BounceFollowsAtHalfSpeedAndSpringsBackInASecond)
{
    // A new 600-point content in a 300-point view sits at y = -300 with its top edge at the view's
    // top.
    ProbeScrollView* view = makeView(Size(200, 300), Size(200, 600));
    view->setBounceEnabled(true);
    events.clear();
    Touch* touch = touchAt(1, Vec2(200, 250));
    send(EventTouch::EventCode::BEGAN, touch);
    // A 40-point move down; the step begins inside the range, so it is applied in full, giving
    // -340.
    moveTo(touch, Vec2(200, 210));
    send(EventTouch::EventCode::MOVED, touch);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -340, 1e-3) << "the first step starts inside";
    EXPECT_EQ(events, (Events{5, 9, 10, 4, 0}));
    events.clear();
    // Another 40 points down while past the edge moves the content only 20, to -360.
    moveTo(touch, Vec2(200, 170));
    send(EventTouch::EventCode::MOVED, touch);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -360, 1e-3) << "half speed past the edge";
    EXPECT_EQ(events, (Events{5, 9, 4, 0}));

    // Resting a second before lifting: no inertia, only the spring back.
    events.clear();
    // A one-second rest before lifting makes the release velocity zero, so no inertia starts.
    s_nowMs += 1000;
    moveTo(touch, Vec2(200, 170));
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_EQ(events, (Events{12, 11}));
    events.clear();
    run(0.5f, 0.1f);
    // The spring back covers 60 points in one second, eased, so after 0.5 s y is -360 + 60 *
    // quintEaseOut(0.5).
    EXPECT_NEAR(view->getInnerContainerPosition().y, -360 + 60 * tweenfunc::quintEaseOut(0.5f), 1e-3);
    // Five updates of 0.1 s, each moving the content while still past the edge, each report the
    // bounce code.
    EXPECT_EQ(std::count(events.begin(), events.end(), 5), 5) << "a bounce event on each change past the edge";
    events.clear();
    run(0.5f, 0.1f);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -300, 1e-3);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(std::count(events.begin(), events.end(), 13), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), 12), 0);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, InertiaCrossingAnEdgeBrakesAndBouncesBack)
{
    ProbeScrollView* view = makeView(Size(200, 300), Size(200, 600));
    view->setBounceEnabled(true);
    view->jumpToPercentVertical(50); // 150 from the bottom end
    // 2,000 points per second upwards: a 1,400 point coast, far past the bottom end.
    drag(Vec2(200, 100), {Vec2(0, 20), Vec2(0, 20), Vec2(0, 20), Vec2(0, 20), Vec2(0, 20)}, 10);
    ASSERT_TRUE(view->isAutoScrolling());
    const float coastTime = view->autoScrollTotalTime();
    // The fourth root of 2000 / 5 = 400, about 4.47 seconds.
    EXPECT_NEAR(coastTime, std::sqrt(std::sqrt(2000.0f / 5)), 1e-4);
    events.clear();
    float overshoot = 0;
    float seconds = 0;
    // Steps frames until the coast reports its end code, with coastTime as a limit, tracking the
    // highest y the content reaches past the bottom end at y = 0.
    while (std::find(events.begin(), events.end(), 13) == events.end() && seconds < coastTime)
    {
        run(1.0f / 60, 1.0f / 60);
        seconds += 1.0f / 60;
        overshoot = std::max(overshoot, view->getInnerContainerPosition().y);
    }
    EXPECT_LT(seconds, coastTime / 4) << "braking runs the clock 20 times faster";
    EXPECT_GT(overshoot, 0);
    // Less than a tenth of the 1,400-point coast goes past the edge.
    EXPECT_LT(overshoot, 0.1f * 1400) << "braked movement";
    EXPECT_EQ(events.back(), 12) << "the bounce back starts as the coast ends";
    // After the coast the spring back returns the content exactly to y = 0 within 1.1 seconds.
    run(1.1f, 0.1f);
    EXPECT_EQ(view->getInnerContainerPosition().y, 0);
}

TEST_F(ScrollViewTest, VelocityComesFromTheLastFiveSteps)
{
    struct Case
    {
        const char* name;
        std::vector<Vec2> steps;
        int stepMs;
        int restMs;
        bool coasts;
        float velocity;
    };
    // Each case sets a drag and the velocity the view should derive: 50 points over five steps of
    // 99 ms is 50 / 0.495, while five steps of 100 ms take 0.5 s and give no coast.
    const std::vector<Case> cases = {
        {"five steps over 0.5 s", {{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}}, 100, 0, false, 0},
        {"six steps, the last five under 0.5 s",
         {{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}},
         99,
         0,
         true,
         50 / 0.495f},
        {"two steps count as they are", {{0, 20}, {0, 20}}, 50, 0, true, 400},
        {"a rest before lifting still flings", {{0, 10}, {0, 10}, {0, 10}}, 20, 2000, true, 500},
        {"500 points per second", {{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}}, 20, 0, true, 500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        // A 3,000-point content leaves room for any of these coasts without reaching an end.
        ProbeScrollView* view = makeView(Size(200, 300), Size(200, 3000));
        view->jumpToPercentVertical(50);
        drag(Vec2(200, 100), c.steps, c.stepMs, c.restMs);
        EXPECT_EQ(view->isAutoScrolling(), c.coasts);
        if (!c.coasts)
            continue;
        // The coast target is 0.7 times the release velocity in points per second.
        EXPECT_NEAR(view->autoScrollTarget().y, 0.7f * c.velocity, 0.01f);
        EXPECT_NEAR(view->autoScrollTotalTime(), std::sqrt(std::sqrt(c.velocity / 5)), 1e-4);
    }

    // 500 points per second coasts 350 points over the fourth root of 100 seconds, easing out.
    scene->removeAllChildren();
    ProbeScrollView* view = makeView(Size(200, 300), Size(200, 3000));
    view->jumpToPercentVertical(50);
    drag(Vec2(200, 100), {{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}});
    const float start = view->getInnerContainerPosition().y;
    // 500 / 5 = 100, whose fourth root is the square root of 10, about 3.16 seconds.
    const float total = std::sqrt(10.0f);
    // Ten steps of a twentieth of the coast reach its midpoint, where 350 * quintEaseOut(0.5)
    // points are covered.
    run(total / 2, total / 20);
    EXPECT_NEAR(view->getInnerContainerPosition().y - start, 350 * tweenfunc::quintEaseOut(0.5f), 0.05f);
    events.clear();
    // The extra 0.01 s carries the run past the coast's end so its end event is reported.
    run(total / 2 + 0.01f, total / 20);
    EXPECT_NEAR(view->getInnerContainerPosition().y - start, 350, 1e-3);
    EXPECT_EQ(std::count(events.begin(), events.end(), 13), 1);
}

TEST_F(ScrollViewTest, AChildButtonKeepsItsPressUntilTheTakeOverDistance)
{
    // 0.04375 inch at 163 dots per inch is 7.13 points.
    struct Case
    {
        float travel;
        bool clicks;
        bool scrolls;
    };
    // Seven points stays below the 7.13-point distance, so the button keeps its press and clicks;
    // eight points passes it, so the view scrolls and the button loses the press.
    const std::vector<Case> cases = {{7, true, false}, {8, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.travel);
        scene->removeAllChildren();
        std::vector<std::string> journal;
        ProbeScrollView* view = makeView(Size(200, 300), Size(200, 600));
        view->jumpToPercentVertical(50);
        JournalWidget* button = JournalWidget::create("b", &journal, Size(100, 100));
        button->setTouchEnabled(true);
        // Puts the button's position under the touch point (200, 150) in the inner container's
        // space.
        button->setPosition(view->getInnerContainer()->convertToNodeSpace(Vec2(200, 150)));
        view->addChild(button);
        const float before = view->getInnerContainerPosition().y;

        Touch* touch = touchAt(++touchId, Vec2(200, 150));
        send(EventTouch::EventCode::BEGAN, touch);
        EXPECT_TRUE(button->isHighlighted());
        moveTo(touch, Vec2(200, 150 + c.travel));
        send(EventTouch::EventCode::MOVED, touch);
        EXPECT_EQ(button->isHighlighted(), c.clicks);
        // Only a take-over moves the content from where the jump left it.
        EXPECT_EQ(view->getInnerContainerPosition().y != before, c.scrolls);
        send(EventTouch::EventCode::ENDED, touch);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "b click"), c.clicks ? 1 : 0);
    }
}

TEST_F(ScrollViewTest, JumpsAndTimedScrollsReachEveryDestination)
{
    // View 200 x 300, content 500 x 800 at (-100, -200): W - w = -300, H - h = -500.
    struct Case
    {
        const char* name;
        std::function<void(ScrollView*)> jump;
        std::function<void(ScrollView*)> scroll;
        Vec2 destination;
    };
    // With ranges -300 and -500, 25% down is -500 * 0.75 = -375, 25% right is -300 * 0.25 = -75,
    // and 50%, 20% is (-150, -500 * 0.8) = (-150, -400).
    const std::vector<Case> cases = {
        {"bottom", [](ScrollView* v) { v->jumpToBottom(); }, [](ScrollView* v) { v->scrollToBottom(0, true); },
         Vec2(-100, 0)},
        {"top", [](ScrollView* v) { v->jumpToTop(); }, [](ScrollView* v) { v->scrollToTop(0, true); },
         Vec2(-100, -500)},
        {"left", [](ScrollView* v) { v->jumpToLeft(); }, [](ScrollView* v) { v->scrollToLeft(0, true); },
         Vec2(0, -200)},
        {"right", [](ScrollView* v) { v->jumpToRight(); }, [](ScrollView* v) { v->scrollToRight(0, true); },
         Vec2(-300, -200)},
        {"top left", [](ScrollView* v) { v->jumpToTopLeft(); }, [](ScrollView* v) { v->scrollToTopLeft(0, true); },
         Vec2(0, -500)},
        {"top right", [](ScrollView* v) { v->jumpToTopRight(); }, [](ScrollView* v) { v->scrollToTopRight(0, true); },
         Vec2(-300, -500)},
        {"bottom left", [](ScrollView* v) { v->jumpToBottomLeft(); },
         [](ScrollView* v) { v->scrollToBottomLeft(0, true); }, Vec2(0, 0)},
        {"bottom right", [](ScrollView* v) { v->jumpToBottomRight(); },
         [](ScrollView* v) { v->scrollToBottomRight(0, true); }, Vec2(-300, 0)},
        {"25% down", [](ScrollView* v) { v->jumpToPercentVertical(25); },
         [](ScrollView* v) { v->scrollToPercentVertical(25, 0, true); }, Vec2(-100, -375)},
        {"25% right", [](ScrollView* v) { v->jumpToPercentHorizontal(25); },
         [](ScrollView* v) { v->scrollToPercentHorizontal(25, 0, true); }, Vec2(-75, -200)},
        {"both 50%, 20%", [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(50, 20)); },
         [](ScrollView* v) { v->scrollToPercentBothDirection(Vec2(50, 20), 0, true); }, Vec2(-150, -400)},
    };
    ProbeScrollView* view = makeView(Size(200, 300), Size(500, 800), Direction::BOTH);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from (-100, -200) so a jump's movement is measured from a known point.
        view->setInnerContainerPosition(Vec2(-100, -200));
        events.clear();
        c.jump(view);
        EXPECT_EQ(view->getInnerContainerPosition(), c.destination);
        // A jump reports only one code and only when the content moves.
        EXPECT_EQ(events, c.destination == Vec2(-100, -200) ? Events{} : Events{9}) << "no auto scroll events";

        view->setInnerContainerPosition(Vec2(-100, -200));
        events.clear();
        c.scroll(view);
        // A timed scroll of duration 0 reports its start code at once, but the content moves only
        // at the next update.
        EXPECT_EQ(events, Events{12});
        run(1.0f / 60);
        EXPECT_EQ(view->getInnerContainerPosition(), c.destination);
        EXPECT_EQ(events.front(), 12);
        EXPECT_NE(std::find(events.begin(), events.end(), 13), events.end()) << "ends at the next update";
    }
    // The last case leaves the content at (-150, -400), which reads back as 50% across and 20%
    // down.
    EXPECT_NEAR(view->getScrolledPercentHorizontal(), 50, 1e-4);
    EXPECT_NEAR(view->getScrolledPercentVertical(), 20, 1e-4);

    // The corner operations need both directions.
    view->setDirection(Direction::VERTICAL);
    // With the direction now vertical, the corner and both-direction operations are expected to
    // leave the content here.
    view->setInnerContainerPosition(Vec2(-100, -200));
    events.clear();
    // The three calls give exactly two warning lines, no events and no movement.
    const std::string logged = captureLog([&] {
        view->jumpToTopLeft();
        view->scrollToBottomRight(1, true);
        view->jumpToPercentBothDirection(Vec2(10, 10));
    });
    size_t lines = 0;
    for (size_t at = logged.find("Scroll direction is not both!"); at != std::string::npos;
         at = logged.find("Scroll direction is not both!", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << logged;
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-100, -200));
}

TEST_F(ScrollViewTest, ResizingTheContentKeepsItsTopEdge)
{
    struct Case
    {
        const char* name;
        float y;
        float height;
        float expectedY;
    };
    // The top edge is kept: y -300 with height 600 puts the top at 300, so height 900 needs y =
    // 300 - 900 = -600; y -150 puts it at 450, giving 450 - 900 = -450; the third case expects 0
    // with content no taller than the view.
    const std::vector<Case> cases = {
        {"top shown", -300, 900, -600},
        {"halfway", -150, 900, -450},
        {"top edge at the view's top after the resize", 0, 300, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        ProbeScrollView* view = makeView(Size(200, 300), Size(200, 600));
        view->setInnerContainerPosition(Vec2(0, c.y));
        view->setInnerContainerSize(Size(200, c.height));
        EXPECT_EQ(view->getInnerContainerPosition().y, c.expectedY);
    }

    // A new size shows the content's top left.
    ProbeScrollView* view = makeView(Size(200, 300), Size(500, 600), Direction::BOTH);
    view->setInnerContainerPosition(Vec2(-50, -50));
    // After the resize the content's left edge is at x = 0 and its top at the view's top: 350 -
    // 600 = -250.
    view->setContentSize(Size(250, 350));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -250));
}

TEST_F(ScrollViewTest, ScrollBarShowsTheVisiblePart)
{
    ProbeScrollView* view = makeView(Size(200, 500), Size(200, 1000));
    ASSERT_NE(view->verticalBar(), nullptr);
    EXPECT_EQ(view->horizontalBar(), nullptr);
    view->jumpToTop();
    BarLook bar = look(view->verticalBar());
    // 460 is the view's 500 less 20 at each end; 230 is 460 times the visible 500 out of 1000.
    EXPECT_FLOAT_EQ(bar.length, 230);
    // At the top the bar is 20 points below the view's top: 500 - 20 - 230 = 250, and x is 200 -
    // 20.
    EXPECT_EQ(bar.position, Vec2(180, 250));
    view->jumpToBottom();
    bar = look(view->verticalBar());
    EXPECT_EQ(bar.position, Vec2(180, 20));

    // Pulled 50 points past the bottom end.
    view->setBounceEnabled(true);
    view->setInnerContainerPosition(Vec2(0, 50));
    view->jumpToDestination(Vec2(0, 50));
    // Pulled 50 points past the end, the bar is half its length at the range's end.
    EXPECT_FLOAT_EQ(look(view->verticalBar()).length, 115);

    // Content as large as the view.
    scene->removeAllChildren();
    view = makeView(Size(200, 500), Size(200, 500));
    view->jumpToTop();
    bar = look(view->verticalBar());
    // With content no taller than the view the bar fills the whole 460 points.
    EXPECT_FLOAT_EQ(bar.length, 460);
    EXPECT_EQ(bar.position.y, 20);

    // A new view has no size: its bar has no length, never a NaN.
    ProbeScrollView* fresh = ProbeScrollView::create();
    // A view made without setting its size still has a vertical bar by default.
    ASSERT_NE(fresh->verticalBar(), nullptr);
    EXPECT_EQ(look(fresh->verticalBar()).length, 0);
    // With no horizontal bar the getter reads (0, 0), and the setter on the next line must simply
    // do nothing.
    EXPECT_EQ(fresh->getScrollBarPositionFromCornerForHorizontal(), Vec2(0, 0)) << "no horizontal bar";
    fresh->setScrollBarPositionFromCornerForHorizontal(Vec2(5, 5));

    // Horizontal bars run along the bottom.
    ProbeScrollView* wide = makeView(Size(400, 100), Size(800, 100), Direction::HORIZONTAL);
    ASSERT_NE(wide->horizontalBar(), nullptr);
    wide->jumpToRight();
    bar = look(wide->horizontalBar());
    // The same rule across a 400-point view and 800-point content: (400 - 40) * 400 / 800 = 180,
    // ending 20 points from the right at x = 200.
    EXPECT_FLOAT_EQ(bar.length, 180);
    EXPECT_EQ(bar.position, Vec2(200, 20));
}

TEST_F(ScrollViewTest, ScrollBarFadesAfterTheFingerLifts)
{
    ProbeScrollView* view = makeView(Size(200, 500), Size(200, 1000));
    view->setInertiaScrollEnabled(false);
    ScrollViewBar* bar = view->verticalBar();
    // 102 is the default bar opacity; a new inner size shows the bar.
    EXPECT_EQ(bar->getDisplayedOpacity(), 102) << "shown by the new size";
    // Five steps of 0.05 s are enough for the bar to fade out fully.
    run(0.25f, 0.05f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0) << "hidden after its fade";

    Touch* touch = touchAt(1, Vec2(200, 200));
    send(EventTouch::EventCode::BEGAN, touch);
    moveTo(touch, Vec2(200, 180));
    send(EventTouch::EventCode::MOVED, touch);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    run(1.0f, 0.05f);
    // While a touch is down the bar stays at full opacity however long it rests.
    EXPECT_EQ(bar->getDisplayedOpacity(), 102) << "no fade under a finger";
    send(EventTouch::EventCode::ENDED, touch);
    struct Step
    {
        float dt;
        uint8_t opacity;
    };
    // After the release 102 drops by about 25.5 every 0.05 s and stays at 0.
    const std::vector<Step> steps = {{0.05f, 76}, {0.05f, 51}, {0.05f, 25}, {0.05f, 0}, {0.05f, 0}};
    for (const Step& step : steps)
    {
        director->getScheduler()->update(step.dt);
        EXPECT_NEAR(bar->getDisplayedOpacity(), step.opacity, 1);
    }

    // A release during a fade starts it again from full.
    view->jumpToPercentVertical(20);
    director->getScheduler()->update(0.1f);
    // The jump shows the bar again and 0.1 s of fade leaves 51.
    EXPECT_EQ(bar->getDisplayedOpacity(), 51);
    touch = touchAt(2, Vec2(200, 200));
    send(EventTouch::EventCode::BEGAN, touch);
    send(EventTouch::EventCode::ENDED, touch);
    director->getScheduler()->update(0.05f);
    // The tap's release restarts the fade from 102, so 0.05 s later it reads about 76.
    EXPECT_NEAR(bar->getDisplayedOpacity(), 76, 1);

    // A new opacity shows at the next scroll.
    view->setScrollBarOpacity(200);
    // The new opacity is not applied to the bar until it is shown again.
    EXPECT_LT(bar->getDisplayedOpacity(), 200);
    view->jumpToPercentVertical(30);
    EXPECT_EQ(bar->getDisplayedOpacity(), 200);
    EXPECT_EQ(view->getScrollBarOpacity(), 200);

    // Auto-hide off while fading leaves it hidden, also when the content moves.
    director->getScheduler()->update(0.1f);
    view->setScrollBarAutoHideEnabled(false);
    // Turning auto-hide off mid-fade leaves the bar at 0, and the later jump does not show it.
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    view->jumpToPercentVertical(40);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
}

TEST_F(ScrollViewTest, ScrollBarAndClippingByPixels)
{
    for (const Layout::ClippingType type : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR})
    {
        SCOPED_TRACE(static_cast<int>(type));
        scene->removeAllChildren();
        ProbeScrollView* view = makeView(Size(200, 300), Size(200, 600));
        view->setClippingType(type);
        // A red layer larger than the view and offset so it covers the view's area and spills past
        // every side, letting the pixel checks see whether clipping cut it.
        LayerColor* content = LayerColor::create(Color4B(255, 0, 0, 255), 600, 1000);
        content->setPosition(Vec2(-200, -200));
        view->addChild(content);
        view->setScrollBarAutoHideEnabled(false);
        view->setScrollBarColor(Color3B(0, 0, 0));
        renderScene();
        // The view spans x 100 to 300 and y 10 to 310, so (150, 100) is inside, (50, 100) left of
        // it and (150, 320) above it.
        EXPECT_TRUE(near(pixel(150, 100), Pixel{255, 0, 0, 255})) << "inside";
        EXPECT_TRUE(near(pixel(50, 100), Pixel{0, 0, 0, 255})) << "left of the view";
        EXPECT_TRUE(near(pixel(150, 320), Pixel{0, 0, 0, 255})) << "above the view";
    }

    // The bar's colour at its opacity over black; nothing after the fade.
    scene->removeAllChildren();
    ProbeScrollView* view = makeView(Size(200, 300), Size(200, 600));
    view->jumpToPercentVertical(50);
    const BarLook bar = look(view->verticalBar());
    // The bar's middle in world pixels: the view's origin (100, 10) plus the bar's position and
    // half its length.
    const int x = int(100 + bar.position.x);
    const int y = int(10 + bar.position.y + bar.length / 2);
    renderScene();
    EXPECT_TRUE(near(pixel(x, y), Pixel{21, 26, 35, 255}, 2))
        << int(pixel(x, y)[0]) << " " << int(pixel(x, y)[1]) << " " << int(pixel(x, y)[2]);
    // After 0.3 s the bar has faded and the pixel shows the black background.
    run(0.3f, 0.05f);
    renderScene();
    EXPECT_TRUE(near(pixel(x, y), Pixel{0, 0, 0, 255}));
}

TEST_F(ScrollViewTest, BarSettingsAndCloning)
{
    ProbeScrollView* model = makeView(Size(200, 300), Size(400, 600), Direction::BOTH);
    model->setBounceEnabled(true);
    model->setInertiaScrollEnabled(false);
    model->setTouchTotalTimeThreshold(0.3f);
    model->setScrollBarPositionFromCornerForVertical(Vec2(7, 8));
    model->setScrollBarPositionFromCornerForHorizontal(Vec2(9, 10));
    model->setScrollBarWidth(6);
    model->setScrollBarColor(Color3B(1, 2, 3));
    model->setScrollBarOpacity(50);
    model->setScrollBarAutoHideEnabled(false);
    model->setScrollBarAutoHideTime(0.7f);
    model->setInnerContainerPosition(Vec2(-20, -30));
    model->addChild(Widget::create());
    EXPECT_EQ(model->getScrollBarWidth(), 6);

    // The clone copies the direction, bounce, inertia, inner size and position, bar settings and
    // children, as the checks below expect.
    auto* copy = dynamic_cast<ScrollView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), Direction::BOTH);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FALSE(copy->isInertiaScrollEnabled());
    EXPECT_EQ(copy->getInnerContainerSize(), Size(400, 600));
    EXPECT_EQ(copy->getInnerContainerPosition(), Vec2(-20, -30));
    EXPECT_EQ(copy->getScrollBarPositionFromCornerForVertical(), Vec2(7, 8));
    EXPECT_EQ(copy->getScrollBarPositionFromCornerForHorizontal(), Vec2(9, 10));
    EXPECT_EQ(copy->getScrollBarWidth(), 6);
    EXPECT_EQ(copy->getScrollBarColor(), Color3B(1, 2, 3));
    EXPECT_FALSE(copy->isScrollBarAutoHideEnabled());
    EXPECT_FLOAT_EQ(copy->getScrollBarAutoHideTime(), 0.7f);
    // The scroll bar opacity and the touch time threshold come back at their defaults, 102 and
    // 0.5, rather than the model's values.
    EXPECT_EQ(copy->getScrollBarOpacity(), 102) << "not copied";
    EXPECT_EQ(copy->getTouchTotalTimeThreshold(), 0.5f) << "not copied";
    EXPECT_EQ(copy->getChildrenCount(), 1);
    events.clear();
    copy->jumpToTop();
    // The copy's jump reaches the fixture's list, so the listener installed on the model is
    // carried over.
    EXPECT_EQ(events, Events{9}) << "the copy reports to the model's listener";

    // Disabling bars removes them, and the bar getters then return fixed defaults: width 0, white,
    // opacity 255.
    model->setScrollBarEnabled(false);
    EXPECT_EQ(model->verticalBar(), nullptr);
    EXPECT_EQ(model->getScrollBarWidth(), 0) << "defaults without bars";
    EXPECT_EQ(model->getScrollBarColor(), Color3B::WHITE);
    EXPECT_EQ(model->getScrollBarOpacity(), 255);
}

TEST_F(ScrollViewTest, FocusMovesThroughTheContent)
{
    ProbeScrollView* view = makeView(Size(200, 300), Size(200, 600));
    // A layout type set on the view is passed to its inner container, which stacks the rows
    // vertically.
    view->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_EQ(view->getInnerContainer()->getLayoutType(), Layout::Type::VERTICAL);
    std::vector<std::string> journal;
    std::vector<JournalWidget*> rows;
    for (const char* name : {"a", "b", "c"})
    {
        rows.push_back(JournalWidget::create(name, &journal, Size(100, 50)));
        view->addChild(rows.back());
    }
    rows[1]->requestFocus();
    Widget::enableDpadNavigation(true);
    EventKeyboard down(EventKeyboard::KeyCode::KEY_DPAD_DOWN, true);
    // With d-pad navigation on, a down key moves focus from the middle row to the last one.
    dispatcher->dispatchEvent(&down);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), rows[2]);
    EXPECT_EQ(view->findNextFocusedWidget(Widget::FocusDirection::UP, rows[2]), rows[1]);
    // Navigation is global state on Widget, so it is turned off again for the other tests.
    Widget::enableDpadNavigation(false);
}

TEST_F(ScrollViewTest, AListenerMayRemoveTheViewOnAnyEvent)
{
    // Every event code from 0 to 13 is tried, removing the view from inside the listener when that
    // code first arrives.
    for (int kind = 0; kind <= 13; ++kind)
    {
        SCOPED_TRACE(kind);
        scene->removeAllChildren();
        clearPool();
        ProbeScrollView* view = makeView(Size(200, 200), Size(300, 300), Direction::BOTH);
        view->setBounceEnabled(true);
        view->setInnerContainerPosition(Vec2(-20, -20));
        bool removed = false;
        // Removal happens once, and only for the code under test.
        view->addEventListener([&, kind](Ref* sender, ScrollView::EventType type) {
            if (!removed && static_cast<int>(type) == kind)
            {
                removed = true;
                static_cast<Node*>(sender)->removeFromParent();
            }
        });
        clearPool(); // the scene is the view's only owner
        // Past the left and bottom ends, then past the right and top ones.
        drag(Vec2(150, 60), {Vec2(30, 30), Vec2(30, 30), Vec2(30, 30)});
        // Each run of two seconds lets the bounce back and any coast finish before the next drag.
        run(2.0f, 0.1f);
        // Starts near the top right and drags down and left past the right and top ends.
        drag(Vec2(290, 200), {Vec2(-50, -50), Vec2(-50, -50), Vec2(-50, -50)});
        run(2.0f, 0.1f);
        if (!removed)
        {
            // When the drags did not produce the code, a timed scroll and a stop give it a last
            // chance before the check.
            view->scrollToTopLeft(0, true);
            view->stopAutoScroll();
        }
        EXPECT_TRUE(removed) << "event " << kind << " never came";
    }
}

} // namespace
} // namespace ui_test
