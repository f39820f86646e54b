/*
 * Tests PageView against a fake clock that ScrollView reads, so every drag's speed depends only on
 * the milliseconds each step adds. The fixture builds an n-page view of 400 x 300 on the scene,
 * records the sender of each TURNING event in `turns`, and steps the scheduler in fixed increments
 * so auto-scrolls finish before results are read. A typical test first builds the view, then sets
 * its page, clears `turns`, drags and runs. The tests cover page layout, snapping versus turning
 * on release, scroll durations, the indicator's dots by position and by pixel, layout components
 * reaching into pages, and clones that outlive their model.
 */
#include "UITestSupport.h"

#include "core/ObjectFactory.h"
#include "core/Scheduler.h"
#include "scene/Sprite.h"
#include "ui/Layout.h"
#include "ui/LayoutComponent.h"
#include "ui/PageView.h"
#include "ui/PageViewIndicator.h"

namespace ui_test {
namespace {

using ui::Layout;
using ui::LayoutComponent;
using ui::PageView;
using ui::PageViewIndicator;
using ui::ScrollView;

// Fake time in milliseconds, returned by testClock and advanced only by the tests, so the interval
// between two touch moves is exactly what a Step says.
int64_t s_nowMs = 0;
int64_t testClock() { return s_nowMs; }

// Exposes the protected auto-scroll total time, so a test can see which duration scrollToPage
// chose without running the scroll.
class ProbePageView : public PageView
{
public:
    static ProbePageView* create() { return createWith(new ProbePageView()); }

    float autoScrollTotalTime() const { return _autoScrollTotalTime; }
};

class PageViewTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The clock is set before it is installed, so any time read during the test starts from a
        // known base.
        s_nowMs = 1000000;
        ScrollView::setTimeSource(&testClock);
    }

    void TearDown() override
    {
        // The time source is removed before the base teardown, so no later code reads this
        // fixture's static clock.
        ScrollView::setTimeSource(nullptr);
        UITest::TearDown();
    }

    // A 400 x 300 page view at (40, 10) with `count` pages, recording who turned.
    ProbePageView* makePageView(int count)
    {
        ProbePageView* view = ProbePageView::create();
        view->setContentSize(Size(400, 300));
        view->setPosition(Vec2(40, 10));
        for (int i = 0; i < count; ++i)
            view->addPage(Layout::create());
        // Any event other than TURNING fails the test. Each sender is appended, so the size of
        // `turns` counts the turns and each entry names the view that turned.
        view->addEventListener([this](Ref* sender, PageView::EventType type) {
            EXPECT_EQ(type, PageView::EventType::TURNING);
            turns.push_back(sender);
        });
        scene->addChild(view);
        // Lays the pages out now, so tests can read page sizes and the inner container without
        // rendering a frame first.
        view->doLayout();
        return view;
    }

    struct Step
    {
        // Offset of one move from the previous touch point.
        Vec2 by;
        // Milliseconds added to the fake clock before this move is sent.
        int ms;
    };

    // Presses at a world point, moves by each step after its milliseconds and lifts there.
    void drag(const Vec2& from, const std::vector<Step>& steps)
    {
        // Each drag gets a new touch id from the counter.
        Touch* touch = touchAt(++touchId, from);
        send(EventTouch::EventCode::BEGAN, touch);
        Vec2 at = from;
        for (const Step& step : steps)
        {
            // The clock is advanced before the move is sent. Two steps of (-20, 0) over 20 ms each
            // therefore release at 1 px per ms.
            s_nowMs += step.ms;
            at += step.by;
            moveTo(touch, at);
            send(EventTouch::EventCode::MOVED, touch);
        }
        // The end is sent at the last moved point with no added time, so the release speed comes
        // from the final moves.
        moveTo(touch, at);
        send(EventTouch::EventCode::ENDED, touch);
    }

    void run(float seconds, float step = 1.0f / 60)
    {
        // The 1e-6 margin keeps float drift in t from adding one extra update. 1.1 s in steps of
        // 0.05 gives 22 updates.
        for (float t = 0; t < seconds - 1e-6f; t += step)
            director->getScheduler()->update(step);
    }

    // Senders of TURNING events, in order; tests clear it once setup has moved the page.
    std::vector<Ref*> turns;
    int touchId = 0;
};

TEST_F(PageViewTest, PagesFillTheView)
{
    ProbePageView* view = makePageView(3);
    EXPECT_EQ(view->getDescription(), "PageView");
    EXPECT_NE(dynamic_cast<PageView*>(ObjectFactory::getInstance()->createObject("PageView")), nullptr);
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_FALSE(view->isScrollBarEnabled());
    for (Widget* page : view->getItems())
        EXPECT_EQ(page->getContentSize(), Size(400, 300));
    // The pages sit side by side in the inner container: 3 x 400 gives a width of 1200, and page 2
    // starts at x 800.
    EXPECT_EQ(view->getInnerContainerSize(), Size(1200, 300));
    EXPECT_EQ(view->getItem(2)->getPosition(), Vec2(800, 0));
}

TEST_F(PageViewTest, ReleasesSnapOrTurnOnePage)
{
    struct Case
    {
        const char* name;
        ssize_t from;
        std::vector<Step> steps;
        ssize_t to;
        bool turns;
    };
    // Every drag starts at (300, 160), inside the view, which spans x 40..440. The two slow cases
    // differ only in distance, 150 against 250 px over 900 ms. Each flick moves 40 px in 40 ms. A
    // flick past the first or the last page leaves the index unchanged.
    const std::vector<Case> cases = {
        {"slow 150 to the left", 0, {{{-50, 0}, 300}, {{-50, 0}, 300}, {{-50, 0}, 300}}, 0, false},
        {"slow 250 to the left", 0, {{{-50, 0}, 300}, {{-100, 0}, 300}, {{-100, 0}, 300}}, 1, true},
        {"flick to the left", 0, {{{-20, 0}, 20}, {{-20, 0}, 20}}, 1, true},
        {"flick to the left on the last page", 2, {{{-20, 0}, 20}, {{-20, 0}, 20}}, 2, false},
        {"flick to the right on the first page", 0, {{{20, 0}, 20}, {{20, 0}, 20}}, 0, false},
        {"flick to the right", 1, {{{20, 0}, 20}, {{20, 0}, 20}}, 0, true},
        // Dragged 150 left, then flicked right: the flick points back at page 1.
        {"flick back towards the current page",
         1,
         {{{-150, 0}, 1000}, {{10, 0}, 10}, {{10, 0}, 10}, {{10, 0}, 10}, {{10, 0}, 10}, {{10, 0}, 10}},
         1,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new view for each case, so no auto-scroll or page left over from the previous case
        // carries into this one.
        scene->removeAllChildren();
        ProbePageView* view = makePageView(3);
        view->setCurrentPageIndex(c.from);
        ASSERT_EQ(view->getCurrentPageIndex(), c.from);
        // Cleared after setCurrentPageIndex, so only turns caused by the drag are counted.
        turns.clear();
        drag(Vec2(300, 160), c.steps);
        // A turn is reported when the auto-scroll comes to rest, not when the finger lifts.
        EXPECT_TRUE(turns.empty()) << "not before the scroll ends";
        // 1.1 s lets the snap or the turn finish before the index and the position are read.
        run(1.1f, 0.05f);
        EXPECT_FALSE(view->isAutoScrolling());
        EXPECT_EQ(view->getCurrentPageIndex(), c.to);
        // Page i rests with the inner container at (-400 i, 0). Page 1, for example, rests at
        // (-400, 0).
        EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-400.0f * c.to, 0));
        EXPECT_EQ(turns.size(), c.turns ? 1u : 0u);
    }
}

TEST_F(PageViewTest, PagesRemovedUnderTheFingerSnapInstead)
{
    ProbePageView* view = makePageView(3);
    view->setCurrentPageIndex(2);
    Touch* touch = touchAt(1, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    for (float x : {260.0f, 280.0f})
    {
        s_nowMs += 20;
        moveTo(touch, Vec2(x, 160));
        send(EventTouch::EventCode::MOVED, touch);
    }
    // The flick toward page 1 began on page 2, but both of those pages are gone before the
    // release. Only page 0 is left, and the view must settle there at (0, 0).
    view->removePageAtIndex(2);
    view->removePageAtIndex(1);
    send(EventTouch::EventCode::ENDED, touch);
    run(1.1f, 0.05f);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
}

TEST_F(PageViewTest, ScrollToPageTakesTheScrollDurationOrNone)
{
    ProbePageView* view = makePageView(3);
    view->scrollToPage(2, -1);
    EXPECT_FLOAT_EQ(view->autoScrollTotalTime(), view->getScrollDuration());
    view->setScrollDuration(0.4f);
    view->scrollToPage(1);
    EXPECT_FLOAT_EQ(view->autoScrollTotalTime(), 0.4f);
    // A duration of 0 ends within one update of 1/60 s. The earlier scrolls were never run, so the
    // move from page 0 to page 2 yields exactly one turn.
    view->scrollToPage(2, 0);
    run(1.0f / 60);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_EQ(turns.size(), 1u) << "it came to rest on another page";
}

TEST_F(PageViewTest, TheIndicatorMarksTheCurrentPage)
{
    ProbePageView* view = makePageView(3);
    // Without an indicator the getters answer its defaults and the setters do nothing.
    EXPECT_EQ(view->getIndicatorIndexNodesColor(), Color3B::WHITE);
    // Opacity 76, scale 1 and spacing 23 are what the view answers while it has no indicator.
    EXPECT_EQ(view->getIndicatorIndexNodesOpacity(), 76);
    EXPECT_EQ(view->getIndicatorIndexNodesScale(), 1);
    EXPECT_EQ(view->getIndicatorSpaceBetweenIndexNodes(), 23);
    view->setIndicatorSpaceBetweenIndexNodes(40);

    view->setIndicatorEnabled(true);
    ASSERT_TRUE(view->getIndicatorEnabled());
    PageViewIndicator* indicator = view->getIndicator();
    // x 200 is the horizontal centre of the 400-wide view.
    EXPECT_EQ(indicator->getPosition(), Vec2(200, 30));
    EXPECT_EQ(view->getIndicatorSpaceBetweenIndexNodes(), 23);
    auto dots = [&] {
        std::vector<Vec2> positions;
        for (Sprite* dot : indicator->getIndexNodes())
            positions.push_back(dot->getPosition());
        return positions;
    };
    // Three dots centred on the indicator's origin, 55 apart: -55, 0 and 55.
    EXPECT_EQ(dots(), (std::vector<Vec2>{Vec2(-55, 16), Vec2(0, 16), Vec2(55, 16)}));
    EXPECT_EQ(view->getIndicatorSelectedIndexColor(), Color3B(100, 100, 255));

    // By pixels: the marker over the first dot, the others white at 76.
    renderScene();
    // Screen point = view position + indicator position + dot position, e.g. x 40 + 200 - 55 = 185
    // and y 10 + 30 + 16 = 56. White at opacity 76 over black reads (76, 76, 76).
    EXPECT_TRUE(near(pixel(40 + 200 - 55, 10 + 30 + 16), Pixel{100, 100, 255, 255}));
    EXPECT_TRUE(near(pixel(40 + 200, 10 + 30 + 16), Pixel{76, 76, 76, 255}));
    view->setCurrentPageIndex(1);
    renderScene();
    EXPECT_TRUE(near(pixel(40 + 200, 10 + 30 + 16), Pixel{100, 100, 255, 255}));
    EXPECT_TRUE(near(pixel(40 + 200 - 55, 10 + 30 + 16), Pixel{76, 76, 76, 255}));

    // A new page adds a dot and centres the row again.
    view->addPage(Layout::create());
    // Four dots, still 55 apart and centred on 0, fall at ±27.5 and ±82.5.
    EXPECT_EQ(dots(), (std::vector<Vec2>{Vec2(-82.5f, 16), Vec2(-27.5f, 16), Vec2(27.5f, 16), Vec2(82.5f, 16)}));

    const std::string logged =
        captureLog([&] { view->setIndicatorIndexNodesTexture("dot.png", static_cast<Widget::TextureResType>(2)); });
    EXPECT_NE(logged.find("neither 0 nor 1"), std::string::npos) << logged;

    view->setIndicatorEnabled(false);
    // Disabling the indicator removes it, not just hides it.
    EXPECT_EQ(view->getIndicator(), nullptr);
}

TEST_F(PageViewTest, ALayoutComponentLaysOutThePages)
{
    Layout* parent = Layout::create();
    parent->setContentSize(Size(800, 600));
    scene->addChild(parent);
    PageView* view = PageView::create();
    parent->addChild(view);
    Widget* child = Widget::create();
    Layout* page = Layout::create();
    page->addChild(child);
    view->addPage(page);

    LayoutComponent* viewLayout = LayoutComponent::bindLayoutComponent(view);
    viewLayout->setUsingPercentContentSize(true);
    viewLayout->setPercentContentSize(Vec2(0.5f, 0.5f));
    LayoutComponent* childLayout = LayoutComponent::bindLayoutComponent(child);
    childLayout->setPositionPercentXEnabled(true);
    childLayout->setPositionPercentX(0.5f);
    viewLayout->refreshLayout();
    // 50 % of the parent's 800 x 600 gives the view 400 x 300, and the page takes the same size.
    EXPECT_EQ(view->getContentSize(), Size(400, 300));
    EXPECT_EQ(page->getContentSize(), Size(400, 300));
    // Half of the 400-wide page gives x 200. This shows the refresh reaches the children of pages,
    // not only the view.
    EXPECT_EQ(child->getPosition().x, 200) << "the page's own children were placed";
}

TEST_F(PageViewTest, AClonesTurnsReachOnlyTheClone)
{
    ProbePageView* model = makePageView(3);
    model->setIndicatorPositionAsAnchorPoint(Vec2(0.3f, 0.7f));
    model->setAutoScrollStopEpsilon(0.01f);
    // The clone copies the pages, the indicator anchor, the stop epsilon and the TURNING listener
    // that makePageView added to the model.
    auto* copy = dynamic_cast<PageView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItemsCount(), 3);
    EXPECT_EQ(copy->getIndicatorPositionAsAnchorPoint(), Vec2(0.3f, 0.7f));
    EXPECT_FLOAT_EQ(copy->getAutoScrollStopEpsilon(), 0.01f);
    scene->addChild(copy);
    // The model goes away before the copy turns.
    model->removeFromParent();
    // Drains the autorelease pool, so the model can be freed before the copy turns.
    clearPool();
    copy->scrollToPage(1, 0);
    run(1.0f / 60);
    ASSERT_EQ(turns.size(), 1u);
    // The listener the copy inherited reports the copy as its sender, not the freed model.
    EXPECT_EQ(turns[0], copy);
}

} // namespace
} // namespace ui_test
