/*
 * Tests a list view built on a scroll view. The areas covered are item margins from paddings and
 * spacing, selection through inserts, removals and swaps, magnetic snapping, edge-item queries,
 * scroll versus jump to an item, touch selection, the kept centre index, culling, hierarchy
 * batching and clones. The fixture points the scroll view's time source at a static millisecond
 * clock that `drag` advances, so drag speed depends only on step size over `stepMs`. `makeList`
 * lays the list out, then records every list event and scroll event as integers, so tests can
 * compare whole sequences. `run` steps the scheduler in fixed steps to advance auto scrolling.
 */
#include "UITestSupport.h"

#include <cmath>

#include "core/Scheduler.h"
#include "effects/TweenFunction.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/FontAtlasCache.h"
#include "scene/Label.h"
#include "scene/LayerColor.h"
#include "scene/Sprite.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/ListView.h"

namespace ui_test {
namespace {

using ui::Layout;
using ui::ListView;
using ui::ScrollView;
using Direction = ScrollView::Direction;
using Events = std::vector<int>;

// Time the scroll view reads through `testClock` once `SetUp` installs it. Only `drag`, `SetUp`
// and direct writes in tests change it, so inertia sees exactly the gaps the tests choose.
int64_t s_nowMs = 0;
int64_t testClock() { return s_nowMs; }

// A list whose running auto scroll and culling state the tests read.
class ProbeList : public ListView
{
public:
    // `ProbeList` adds no behaviour; it only exposes protected state through the accessors below.
    static ProbeList* create() { return createWith(new ProbeList()); }

    // The remaining delta the running auto scroll is heading for; a test compares it with the
    // offset `scrollToItem` computed.
    Vec2 autoScrollTarget() const { return _autoScrollTargetDelta; }
    const Vector<Widget*>& visibleItems() const { return _visibleItems; }
    bool hierarchyEnded() const { return _hierarchyEnded; }
};

// Turns off content adapting so the size set here is kept during layout.
Widget* makeItem(const Size& size)
{
    Widget* item = Widget::create();
    item->ignoreContentAdaptWithSize(false);
    item->setContentSize(size);
    return item;
}

// Where the item's edges and centre are in the list's own space.
float itemBottomInView(ListView* list, Widget* item)
{
    // Inner-container position plus the item's boundary in inner space gives the list-space edge;
    // for example, inner at y -700 with an item bottom at 900 puts that bottom at 200.
    return list->getInnerContainerPosition().y + item->getBottomBoundary();
}
float itemTopInView(ListView* list, Widget* item)
{
    return list->getInnerContainerPosition().y + item->getTopBoundary();
}
Vec2 itemCentreInWorld(Widget* item)
{
    // Converts the centre of the item's own content box to world coordinates. The list sits at
    // (100, 10), so a centred item in a 300-high view lands at world y 160.
    return item->convertToWorldSpace(Vec2(item->getContentSize().width / 2, item->getContentSize().height / 2));
}

class ListViewTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // Each test starts from the same clock value before the scroll view's time reads are
        // redirected to it.
        s_nowMs = 1000000;
        ScrollView::setTimeSource(&testClock);
    }

    void TearDown() override
    {
        // Restores the default time source before the base teardown, so no later code reads the
        // static clock.
        ScrollView::setTimeSource(nullptr);
        UITest::TearDown();
        // The character-map labels' atlases stay cached until purged.
        FontAtlasCache::purgeCachedData();
    }

    // A list of the size at (100, 10) with `count` items of `itemSize`, laid
    // out, recording its list events and its scroll events.
    ProbeList* makeList(const Size& size, int count, const Size& itemSize, Direction direction = Direction::VERTICAL,
                        ListView::MagneticType magnetic = ListView::MagneticType::NONE)
    {
        // `doLayout` runs before the listeners are attached, so building the list records no
        // events.
        ProbeList* list = ProbeList::create();
        list->setDirection(direction);
        list->setContentSize(size);
        list->setPosition(Vec2(100, 10));
        list->setMagneticType(magnetic);
        for (int i = 0; i < count; ++i)
            list->pushBackCustomItem(makeItem(itemSize));
        list->doLayout();
        list->addEventListener(
            [this](Ref*, ListView::EventType type) { listEvents.push_back(static_cast<int>(type)); });
        // Qualified so that the scroll-event overload from the base class is registered rather
        // than the list's own.
        list->ScrollView::addEventListener(
            [this](Ref*, ScrollView::EventType type) { scrollEvents.push_back(static_cast<int>(type)); });
        scene->addChild(list);
        return list;
    }

    // Presses at a world point, moves by each step after `stepMs` and lifts.
    void drag(const Vec2& from, const std::vector<Vec2>& steps, int stepMs)
    {
        // Every drag uses a fresh touch id.
        Touch* touch = touchAt(++touchId, from);
        send(EventTouch::EventCode::BEGAN, touch);
        Vec2 at = from;
        for (const Vec2& step : steps)
        {
            // The clock moves before each move, so each step's speed is its length over `stepMs`;
            // 35 points per 300 ms is slow, and 10 per 20 ms is 500 points per second.
            s_nowMs += stepMs;
            at += step;
            moveTo(touch, at);
            send(EventTouch::EventCode::MOVED, touch);
        }
        // The lift happens where the last move ended, adding no distance.
        moveTo(touch, at);
        send(EventTouch::EventCode::ENDED, touch);
    }

    void run(float seconds, float step = 1.0f / 60)
    {
        // The epsilon keeps float drift from adding an extra update; 0.5 seconds in 0.1 steps
        // gives five updates.
        for (float t = 0; t < seconds - 1e-6f; t += step)
            director->getScheduler()->update(step);
    }

    Events listEvents;
    Events scrollEvents;
    int touchId = 0;
};

TEST_F(ListViewTest, ItemsTakeMarginsFromPaddingsAndSpacing)
{
    struct Case
    {
        const char* name;
        Direction direction;
        Size view;
        Size inner;
        std::vector<ui::Margin> margins;
        std::vector<Vec2> origins;
    };
    // Vertical case: the inner height is 5 + 3 × 100 + 2 × 10 + 5 = 330. Item bottoms are 330 − 5
    // − 100 = 225, then 225 − 10 − 100 = 115, then 5. Only the outer edges take the top and bottom
    // paddings, and inner edges take the 10 spacing. The horizontal case is the same along x:
    // widths 3 + 300 + 20 + 7 = 330, with lefts at 3, 113 and 223.
    const std::vector<Case> cases = {
        {"vertical",
         Direction::VERTICAL,
         Size(200, 300),
         Size(200, 330),
         {ui::Margin(3, 5, 7, 0), ui::Margin(3, 10, 7, 0), ui::Margin(3, 10, 7, 5)},
         {Vec2(3, 225), Vec2(3, 115), Vec2(3, 5)}},
        {"horizontal",
         Direction::HORIZONTAL,
         Size(300, 200),
         Size(330, 200),
         {ui::Margin(3, 5, 0, 5), ui::Margin(10, 5, 0, 5), ui::Margin(10, 5, 7, 5)},
         {Vec2(3, 45), Vec2(113, 45), Vec2(223, 45)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbeList* list = makeList(c.view, 3, Size(100, 100), c.direction);
        // Spacing and padding are set after `makeList` has laid out, so a second `doLayout` is
        // needed to apply them.
        list->setItemsMargin(10);
        list->setPadding(3, 5, 7, 5);
        list->doLayout();
        EXPECT_EQ(list->getInnerContainerSize(), c.inner);
        for (size_t i = 0; i < 3; ++i)
        {
            Widget* item = list->getItem(static_cast<ssize_t>(i));
            auto* parameter = dynamic_cast<ui::LinearLayoutParameter*>(item->getLayoutParameter());
            ASSERT_NE(parameter, nullptr);
            const ui::Margin& m = parameter->getMargin();
            EXPECT_EQ(m.left, c.margins[i].left) << i;
            EXPECT_EQ(m.top, c.margins[i].top) << i;
            EXPECT_EQ(m.right, c.margins[i].right) << i;
            EXPECT_EQ(m.bottom, c.margins[i].bottom) << i;
            EXPECT_EQ(Vec2(item->getLeftBoundary(), item->getBottomBoundary()), c.origins[i]) << i;
            // Each item's local z order equals its index.
            EXPECT_EQ(item->getLocalZOrder(), static_cast<int>(i));
        }
    }

    // Without items the paddings do not count.
    ProbeList* empty = makeList(Size(200, 300), 0, Size(100, 100));
    empty->setPadding(50, 50, 50, 50);
    empty->doLayout();
    // With no items the inner container stays the size of the view.
    EXPECT_EQ(empty->getInnerContainerSize(), Size(200, 300));
}

TEST_F(ListViewTest, SelectionFollowsItsItem)
{
    struct Case
    {
        const char* name;
        std::function<void(ListView*)> change;
        ssize_t selected;
    };
    // Item 2 of 5 is selected before each change. Inserting at or before it shifts it to 3.
    // Removing earlier items shifts it down. Removing it clears the selection. A swap carries the
    // selection to the selected item's new index. An out-of-range swap or a non-item child leaves
    // it alone.
    const std::vector<Case> cases = {
        {"insert before", [](ListView* l) { l->insertCustomItem(makeItem(Size(10, 10)), 1); }, 3},
        {"insert at", [](ListView* l) { l->insertCustomItem(makeItem(Size(10, 10)), 2); }, 3},
        {"insert after", [](ListView* l) { l->insertCustomItem(makeItem(Size(10, 10)), 3); }, 2},
        {"remove before", [](ListView* l) { l->removeItem(0); }, 1},
        {"remove the selected", [](ListView* l) { l->removeItem(2); }, -1},
        {"remove after", [](ListView* l) { l->removeLastItem(); }, 2},
        {"swap the selected", [](ListView* l) { l->swapItem(4, 2); }, 4},
        {"swap others", [](ListView* l) { l->swapItem(0, 1); }, 2},
        {"swap with an invalid index", [](ListView* l) { l->swapItem(2, 9); }, 2},
        {"remove a child that is no item",
         [](ListView* l) {
             Widget* other = makeItem(Size(10, 10));
             l->getInnerContainer()->addChild(other);
             l->removeChild(other);
         },
         2},
        {"remove all", [](ListView* l) { l->removeAllItems(); }, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        ProbeList* list = makeList(Size(200, 300), 5, Size(100, 50));
        Widget* selected = list->getItem(2);
        listEvents.clear();
        list->setCurSelectedIndex(2);
        // Setting the selection reports exactly one list event, with value 1.
        EXPECT_EQ(listEvents, Events{1});
        c.change(list);
        EXPECT_EQ(list->getCurSelectedIndex(), c.selected);
        if (c.selected >= 0)
        {
            // The index must still point at the same widget, not just at a shifted number.
            EXPECT_EQ(list->getItem(c.selected), selected);
        }
    }

    // Bad indexes and null items are refused.
    ProbeList* list = makeList(Size(200, 300), 3, Size(100, 50));
    // Both negative indexes and indexes past the end of a 3-item list are refused without adding a
    // child; the log is checked only for the past-the-end index and the null item.
    const std::string logged = captureLog([&] {
        list->insertCustomItem(makeItem(Size(10, 10)), -1);
        list->insertCustomItem(makeItem(Size(10, 10)), 4);
        list->insertCustomItem(nullptr, 0);
    });
    EXPECT_EQ(list->getItemsCount(), 3);
    EXPECT_EQ(list->getInnerContainer()->getChildrenCount(), 3);
    EXPECT_NE(logged.find("index 4 outside [0, 3]"), std::string::npos) << logged;
    EXPECT_NE(logged.find("must not be null"), std::string::npos) << logged;
    // Index 3 equals the count, so this insert appends.
    list->insertCustomItem(makeItem(Size(10, 10)), 3);
    EXPECT_EQ(list->getItemsCount(), 4) << "the end is a valid place";
    EXPECT_EQ(list->getItem(4), nullptr);
    EXPECT_EQ(list->getIndex(nullptr), -1);
    // An out-of-range selection clears the selection instead of keeping index 7.
    list->setCurSelectedIndex(7);
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
}

TEST_F(ListViewTest, MagneticCentreGlidesTheNearestItemToTheCentre)
{
    // Ten items 100 high in a view 300 high: the top shows at y = -700.
    ProbeList* list = makeList(Size(200, 300), 10, Size(100, 100), Direction::VERTICAL, ListView::MagneticType::CENTER);
    // The inner height is 1000 and the view is 300, so the top aligned with the view's top puts
    // the inner container at −(1000 − 300).
    ASSERT_EQ(list->getInnerContainerPosition().y, -700);
    // Slow: no inertia. The content moves up 70: item 2 (centre 750) is nearest the view's centre (780).
    drag(Vec2(200, 100), {Vec2(0, 35), Vec2(0, 35)}, 300);
    // In inner space the view's centre is at 630 + 150 = 780. Item centres are 950, 850, 750 and
    // so on, so item 2 (30 away) wins over item 1 (70 away), and the glide is 30 up to −600.
    ASSERT_EQ(list->getInnerContainerPosition().y, -630);
    ASSERT_TRUE(list->isAutoScrolling());
    run(0.5f, 0.1f);
    // Halfway through the glide the position follows a quint ease-out of the 30-point distance at
    // time 0.5.
    EXPECT_NEAR(list->getInnerContainerPosition().y, -630 + 30 * tweenfunc::quintEaseOut(0.5f), 1e-3);
    scrollEvents.clear();
    run(0.5f, 0.1f);
    EXPECT_EQ(list->getInnerContainerPosition().y, -600);
    EXPECT_EQ(itemCentreInWorld(list->getItem(2)), Vec2(150, 160));
    // The scroll event with value 13 must be reported exactly once during the second half of the
    // glide.
    EXPECT_EQ(std::count(scrollEvents.begin(), scrollEvents.end(), 13), 1);
}

TEST_F(ListViewTest, BothEndsFlicksRestAnItemOnTheEdgeTheyMoveTowards)
{
    struct Case
    {
        const char* name;
        float step;
        bool bottom;
    };
    // Dragging up carries the content upward and should rest an item's bottom on the view's
    // bottom. Dragging down should rest an item's top on the view's top at 300.
    const std::vector<Case> cases = {{"up", 10, true}, {"down", -10, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        ProbeList* list =
            makeList(Size(200, 300), 20, Size(100, 70), Direction::VERTICAL, ListView::MagneticType::BOTH_END);
        // 20 items of 70 give an inner height of 1400. Starting halfway leaves room to coast
        // either way.
        list->jumpToPercentVertical(50);
        const float start = list->getInnerContainerPosition().y;
        // 500 points per second.
        drag(Vec2(200, 150), std::vector<Vec2>(5, Vec2(0, c.step)), 20);
        ASSERT_TRUE(list->isAutoScrolling());
        run(3.5f, 0.05f);
        EXPECT_FALSE(list->isAutoScrolling());
        const float end = list->getInnerContainerPosition().y;
        // Moving more than the view's height shows that inertia ran, not just the 50-point drag.
        EXPECT_GT(std::fabs(end - start), 300) << "it coasted";
        int aligned = 0;
        for (Widget* item : list->getItems())
        {
            const float edge = c.bottom ? itemBottomInView(list, item) : itemTopInView(list, item) - 300;
            if (std::fabs(edge) < 1e-3f)
                ++aligned;
        }
        // Exactly one item must sit on the chosen edge, within 1e-3.
        EXPECT_EQ(aligned, 1) << end;
    }
}

TEST_F(ListViewTest, CentringTheFirstItemMayShowSpaceAboveIt)
{
    for (const bool allowed : {true, false})
    {
        SCOPED_TRACE(allowed);
        scene->removeAllChildren();
        ProbeList* list =
            makeList(Size(200, 300), 10, Size(100, 100), Direction::VERTICAL, ListView::MagneticType::CENTER);
        list->setMagneticAllowedOutOfBoundary(allowed);
        // Item 0's centre is at inner y 950. Putting it on the view's centre at 150 needs position
        // −800, which leaves 100 points of empty space above the content. When that is not
        // allowed, the position stops at −700 with the content's top at the view's top.
        list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
        EXPECT_EQ(list->getInnerContainerPosition().y, allowed ? -800 : -700);
    }
}

TEST_F(ListViewTest, EdgeItemQueriesBelongToTheirDirection)
{
    ProbeList* vertical = makeList(Size(200, 300), 10, Size(100, 100));
    // Horizontal-edge queries on a vertical list return null, and the reverse holds below.
    EXPECT_EQ(vertical->getLeftmostItemInCurrentView(), nullptr);
    EXPECT_EQ(vertical->getRightmostItemInCurrentView(), nullptr);
    EXPECT_EQ(vertical->getTopmostItemInCurrentView(), vertical->getItem(0));
    // A 300-high view of 100-high items at the top shows items 0 to 2, with item 1 in the middle.
    EXPECT_EQ(vertical->getBottommostItemInCurrentView(), vertical->getItem(2));
    EXPECT_EQ(vertical->getCenterItemInCurrentView(), vertical->getItem(1));

    ProbeList* horizontal = makeList(Size(300, 200), 10, Size(100, 100), Direction::HORIZONTAL);
    EXPECT_EQ(horizontal->getTopmostItemInCurrentView(), nullptr);
    EXPECT_EQ(horizontal->getBottommostItemInCurrentView(), nullptr);
    EXPECT_EQ(horizontal->getLeftmostItemInCurrentView(), horizontal->getItem(0));
    EXPECT_EQ(horizontal->getRightmostItemInCurrentView(), horizontal->getItem(2));

    ProbeList* empty = makeList(Size(200, 300), 0, Size(100, 100));
    EXPECT_EQ(empty->getCenterItemInCurrentView(), nullptr);
}

TEST_F(ListViewTest, ScrollToItemUsesTheLastLayoutAndJumpToItemLaysOutFirst)
{
    ProbeList* list = makeList(Size(200, 300), 3, Size(100, 100));
    // Three more items are appended after the initial layout, and no `doLayout` follows.
    for (int i = 0; i < 3; ++i)
        list->pushBackCustomItem(makeItem(Size(100, 100)));
    // Item 4 has not been placed: it is still at the origin (centre (0, 0)).
    list->scrollToItem(4, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_EQ(list->autoScrollTarget(), Vec2(0, 150));
    // The unchanged inner size shows that `scrollToItem` ran no layout.
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 300));

    list->jumpToItem(4, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(list->isAutoScrolling());
    // Six items of 100 make a 600-high container, so this jump laid the list out before placing
    // item 4. Once placed, item 4's centre is at inner y 150, so the position ends at 0 and
    // nothing animates.
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 600));
    EXPECT_EQ(itemCentreInWorld(list->getItem(4)), Vec2(150, 160));
}

TEST_F(ListViewTest, TouchesOnAnItemSelectIt)
{
    struct Case
    {
        const char* name;
        float travel;
        Events expected;
        bool clicks;
    };
    // A tap reports list events 0 then 1 and clicks the inner button. A 30-point drag reports only
    // 0 and no click. Both cases select item 1.
    const std::vector<Case> cases = {{"tap", 0, {0, 1}, true}, {"drag", 30, {0}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        std::vector<std::string> journal;
        ProbeList* list = makeList(Size(200, 300), 0, Size(100, 100));
        JournalWidget* button = nullptr;
        for (int i = 0; i < 4; ++i)
        {
            Layout* item = Layout::create();
            item->setContentSize(Size(200, 100));
            // Each item is a 200 × 100 layout holding a touch-enabled 100 × 50 button, so the
            // touch lands on the button, not on the item itself.
            JournalWidget* inner = JournalWidget::create("b" + std::to_string(i), &journal, Size(100, 50));
            inner->setTouchEnabled(true);
            inner->setPosition(Vec2(100, 50));
            item->addChild(inner);
            list->pushBackCustomItem(item);
            if (i == 1)
                button = inner;
        }
        list->doLayout();
        listEvents.clear();
        const Vec2 at = button->convertToWorldSpace(Vec2(50, 25));
        Touch* touch = touchAt(++touchId, at);
        send(EventTouch::EventCode::BEGAN, touch);
        if (c.travel > 0)
        {
            // The clock advances so the move has a nonzero duration.
            s_nowMs += 20;
            moveTo(touch, at + Vec2(0, c.travel));
            send(EventTouch::EventCode::MOVED, touch);
        }
        send(EventTouch::EventCode::ENDED, touch);
        EXPECT_EQ(listEvents, c.expected);
        EXPECT_EQ(list->getCurSelectedIndex(), 1);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "b1 click"), c.clicks ? 1 : 0);
    }
}

TEST_F(ListViewTest, TheCentreItemKeepsItsPlaceOnScreen)
{
    ProbeList* list = makeList(Size(200, 300), 10, Size(100, 100));
    list->setShowCenterIndex(5);
    EXPECT_EQ(list->getShowCenterIndex(), 5);
    Widget* centre = list->getItem(5);
    // Item 5's centre is placed on the view's centre: world (150, 160).
    EXPECT_EQ(itemCentreInWorld(centre), Vec2(150, 160));

    // An item inserted before it: after the pass it is item 6, where it was.
    list->insertCustomItem(makeItem(Size(100, 100)), 0);
    // The kept index is updated and reapplied only during layout, so `doLayout` must run before
    // checking.
    list->doLayout();
    EXPECT_EQ(list->getShowCenterIndex(), 6);
    EXPECT_EQ(itemCentreInWorld(centre), Vec2(150, 160));

    // Removed: forgotten, and nothing moves on screen but what the removal closes up.
    Widget* above = list->getItem(5);
    const Vec2 before = itemCentreInWorld(above);
    // Removing the kept item forgets the index. The item above it keeps its screen place because
    // the position is not recentred.
    list->removeItem(6);
    list->doLayout();
    EXPECT_EQ(list->getShowCenterIndex(), -1);
    EXPECT_EQ(itemCentreInWorld(above), before);

    // Invalid indexes forget without moving; a jump forgets.
    list->setShowCenterIndex(3);
    EXPECT_EQ(list->getShowCenterIndex(), 3);
    const Vec2 centred = list->getInnerContainerPosition();
    list->setShowCenterIndex(42);
    EXPECT_EQ(list->getShowCenterIndex(), -1);
    // An invalid index forgets the kept index and does not scroll.
    EXPECT_EQ(list->getInnerContainerPosition(), centred);
    list->setShowCenterIndex(3);
    list->jumpToTop();
    EXPECT_EQ(list->getShowCenterIndex(), -1);
}

TEST_F(ListViewTest, CullingHidesItemsOutsideTheViewAndItsMargin)
{
    // View 300 x 400 with the content at (0, -600): it shows content y 600 to
    // 1000. Each list holds a spacer, a 50 x 50 green probe and a spacer.
    struct Place
    {
        const char* name;
        float bottom;
        bool culled;
    };
    // Each probe is 50 high. A probe at bottom 1025 spans 1025–1075, 25 above the view's top at
    // 1000. At 515 it spans 515–565, 35 below the view's bottom at 600. The cases show that items
    // up to 30 beyond the view stay visible and those 35 beyond are culled.
    const std::vector<Place> places = {
        {"25 above the top", 1025, false}, {"30 above the top", 1030, false}, {"35 above the top", 1035, true},
        {"30 below", 520, false},          {"35 below", 515, true},           {"in view", 700, false},
    };
    auto makeProbeList = [&](float bottom) {
        ProbeList* list = makeList(Size(300, 400), 0, Size(0, 0));
        // The spacers are sized so the probe's bottom is exactly at `bottom` in a 1250-high inner
        // container.
        list->pushBackCustomItem(makeItem(Size(300, 1200 - bottom)));
        auto* probe = Layout::create();
        probe->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        probe->setBackGroundColor(Color3B(0, 255, 0));
        probe->setContentSize(Size(50, 50));
        list->pushBackCustomItem(probe);
        list->pushBackCustomItem(makeItem(Size(300, bottom)));
        list->doLayout();
        list->setInnerContainerPosition(Vec2(0, -600));
        EXPECT_EQ(probe->getBottomBoundary(), bottom);
        return list;
    };
    for (const Place& place : places)
    {
        SCOPED_TRACE(place.name);
        scene->removeAllChildren();
        ProbeList* list = makeProbeList(place.bottom);
        renderScene();
        EXPECT_FALSE(list->getItem(1)->isCullingHide()) << "render hint 0 culls nothing";
        list->setRenderHint(1);
        renderScene();
        // Culling state and the visible-items list must agree for the probe.
        EXPECT_EQ(list->getItem(1)->isCullingHide(), place.culled);
        EXPECT_EQ(list->visibleItems().contains(list->getItem(1)), !place.culled);
    }
    // The last, in view (screen y 110 to 160), draws.
    EXPECT_TRUE(near(pixel(125, 135), Pixel{0, 255, 0, 255}));

    // Culling that stops running shows every item again, once.
    scene->removeAllChildren();
    ProbeList* list = makeProbeList(1035);
    Widget* probe = list->getItem(1);
    list->setRenderHint(1);
    renderScene();
    EXPECT_TRUE(probe->isCullingHide());
    // Hint 0 shows the hidden probe again on the next render.
    list->setRenderHint(0);
    renderScene();
    EXPECT_FALSE(probe->isCullingHide());
    list->setRenderHint(1);
    // The content moves one point, so the probe is now 34 above the top, still past the 30-point
    // margin, and culled again.
    list->setInnerContainerPosition(Vec2(0, -601));
    renderScene();
    EXPECT_TRUE(probe->isCullingHide());
    list->setClippingType(Layout::ClippingType::SCISSOR);
    renderScene();
    EXPECT_FALSE(probe->isCullingHide()) << "scissor clipping draws every item";

    // One item: culling runs, the plain visit draws it.
    ProbeList* single = makeList(Size(100, 100), 1, Size(50, 50));
    single->setRenderHint(1);
    // An inner position of 500 puts the only item far above the 100-high view, so culling hides
    // it.
    single->setInnerContainerPosition(Vec2(0, 500));
    renderScene();
    EXPECT_TRUE(single->getItem(0)->isCullingHide());
    EXPECT_TRUE(single->visibleItems().empty());
}

// Twenty visible items, each an image and a character-map label: the
// hierarchy draw issues all images, then all labels.
TEST_F(ListViewTest, HierarchyDrawBatchesLikeDrawsAcrossItems)
{
    writePng("dot.png", 8, 8, Pixel{255, 0, 0, 255});
    // The glyph sheet has ten 8-wide cells, each with 6 opaque columns and 2 transparent ones, for
    // the character-map labels below.
    writePng("glyphs.png", 80, 8, [](int x, int) { return x % 8 < 6 ? Pixel{0, 0, 255, 255} : Pixel{0, 0, 0, 0}; });
    Texture2D* glyphs = director->getTextureCache()->addImage("glyphs.png");
    ASSERT_NE(glyphs, nullptr);

    auto build = [&](int hint) {
        scene->removeAllChildren();
        ProbeList* list = makeList(Size(200, 300), 0, Size(0, 0));
        list->setRenderHint(hint);
        // 20 items of 15 fill the 300-high view exactly, so every item is visible.
        for (int i = 0; i < 20; ++i)
        {
            Widget* item = makeItem(Size(200, 15));
            Sprite* image = Sprite::create("dot.png");
            image->setPosition(Vec2(20, 7));
            item->addChild(image);
            Label* label = Label::createWithCharMap(glyphs, 8, 8, '0');
            label->setString(std::to_string(i));
            label->setPosition(Vec2(60, 7));
            item->addChild(label);
            list->pushBackCustomItem(item);
        }
        list->doLayout();
        return list;
    };
    auto draw = [&](std::vector<Pixel>* pixels) {
        director->getRenderer()->clearDrawStats();
        renderScene();
        if (pixels)
        {
            pixels->clear();
            // Samples every second column and every third row of the list's world rectangle (x
            // 100–300, y 10–310).
            for (int y = 10; y < 310; y += 3)
                for (int x = 100; x < 300; x += 2)
                    pixels->push_back(pixel(x, y));
        }
        return director->getRenderer()->getDrawnBatches();
    };

    build(0);
    std::vector<Pixel> plainPixels;
    const size_t plain = draw(&plainPixels);

    ProbeList* list = build(1);
    std::vector<Pixel> groupedPixels;
    const size_t grouped = draw(&groupedPixels);
    EXPECT_EQ(list->visibleItems().size(), 20u);
    // Grouping must save more than one batch per item while producing identical pixels.
    EXPECT_LT(grouped + 20, plain) << grouped << " against " << plain;
    EXPECT_TRUE(groupedPixels == plainPixels);

    // A pass that needed no regrouping leaves the plain visit until the list moves.
    list->onHierarchyEnd(true);
    EXPECT_EQ(draw(nullptr), plain);
    EXPECT_TRUE(list->hierarchyEnded());
    list->setInnerContainerPosition(Vec2(0, 1));
    EXPECT_EQ(draw(nullptr), grouped);
}

TEST_F(ListViewTest, ClonesCopyItemsAndSettings)
{
    ProbeList* model = makeList(Size(200, 300), 3, Size(100, 100));
    model->setItemsMargin(4);
    model->setGravity(ListView::Gravity::RIGHT);
    model->setPadding(1, 2, 3, 4);
    // The item model is what the default-item calls below copy, so they produce 100 × 20 items.
    model->setItemModel(makeItem(Size(100, 20)));
    auto* copy = dynamic_cast<ListView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "ListView");
    EXPECT_EQ(copy->getItemsCount(), 3);
    EXPECT_EQ(copy->getItemsMargin(), 4);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::RIGHT);
    // The original padding was 1 on the left; the copy reports 0.
    EXPECT_EQ(copy->getLeftPadding(), 0) << "paddings are not copied";
    copy->pushBackDefaultItem();
    copy->insertDefaultItem(0);
    EXPECT_EQ(copy->getItemsCount(), 5);
    EXPECT_EQ(copy->getItem(0)->getContentSize(), Size(100, 20));
    listEvents.clear();
    copy->setCurSelectedIndex(1);
    // The event lands in `listEvents` because the copy's listener is the one `makeList` gave the
    // model.
    EXPECT_EQ(listEvents, Events{1}) << "the copy reports to the model's listener";
}

} // namespace
} // namespace ui_test
