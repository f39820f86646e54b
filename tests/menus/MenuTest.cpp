// Menus: set-up, alignment tables, and the touch cases of the tracking
// state machine.
#include <string>
#include <vector>

#include "MenusTestSupport.h"
#include "effects/Menu.h"
#include "scene/Camera.h"

using namespace menus_test;

namespace {

// Fixture for the menu tests; item() makes JournalItems that write their events into the fixture's
// journal.
struct MenuTest : MenusTest
{
    // An item of the size with that name, journalling into `journal`.
    JournalItem* item(const std::string& name, float w = 40, float h = 40)
    {
        // Journal lines take the form "name event", for example "a selected" or "b callback", as
        // the cases below expect.
        return JournalItem::create(name, &journal, Size(w, h));
    }

    // Lists each child's position in child order as "(x, y)", separated by spaces. %g prints 22
    // for 22.0 and -32.5 as it is, which matches the expected strings.
    static std::string positions(Menu* menu)
    {
        std::string text;
        char one[48];
        for (Node* child : menu->getChildren())
        {
            std::snprintf(one, sizeof one, "%s(%g, %g)", text.empty() ? "" : " ", child->getPositionX(),
                          child->getPositionY());
            text += one;
        }
        return text;
    }

    // The scene point over the centre of a menu-local point (the menu sits
    // at the window's centre).
    static Vec2 at(float x, float y) { return Vec2(kWidth / 2 + x, kHeight / 2 + y); }

    std::vector<std::string> journal;
};

// Converts integer counts to the ValueVector that the array alignment methods take.
ValueVector counts(std::initializer_list<int> list)
{
    ValueVector values;
    for (int n : list)
        values.push_back(Value(n));
    return values;
}

} // namespace

TEST_F(MenuTest, AMenuCentresOnTheWindowAndOrdersItsItems)
{
    // Items get z orders 0, 1 and 2 in argument order; the nullptr ends the variadic list.
    Menu* menu = Menu::create(item("a"), item("b"), item("c"), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    // The menu ignores its anchor for positioning and fills the window, so its position is the
    // window centre, which at() relies on.
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(menu->getContentSize().equals(Size(kWidth, kHeight)));
    EXPECT_TRUE(menu->getPosition().equals(Vec2(kWidth / 2, kHeight / 2)));
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());
    // The request is ignored: the menu keeps reporting false.
    menu->setOpacityModifyRGB(true);
    EXPECT_FALSE(menu->isOpacityModifyRGB());
    ASSERT_EQ(menu->getChildrenCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(menu->getChildren().at(i)->getLocalZOrder(), i);
    menu->setTag(12);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = 12>");

    EXPECT_EQ(Menu::create()->getChildrenCount(), 0);
    EXPECT_EQ(Menu::createWithItem(item("d"))->getChildrenCount(), 1);
    Vector<MenuItem*> items{item("e"), item("f")};
    EXPECT_EQ(Menu::createWithArray(items)->getChildrenCount(), 2);
    menu->setEnabled(false);
    EXPECT_FALSE(menu->isEnabled());
}

TEST_F(MenuTest, AlignmentTables)
{
    // Each case gives item sizes, optional scales, an alignment call and the expected positions
    // relative to the menu.
    struct Case
    {
        const char* name;
        std::vector<Size> sizes;
        std::vector<float> scales;
        std::function<void(Menu*)> align;
        const char* positions;
    };
    // Vertically, three 40-high items with the default padding of 5 total 130, so the first centre
    // is 65 - 20 = 45, then 0 and -45. Horizontally, widths 40 and 60 plus 5 total 105, giving
    // -52.5 + 20 = -32.5 and -52.5 + 45 + 30 = 22.5. The scaled line cases use scaled sizes, for
    // example 20 × 2 = 40 high.
    const Case cases[] = {
        {"vertically",
         {{40, 40}, {40, 40}, {40, 40}},
         {},
         [](Menu* m) { m->alignItemsVertically(); },
         "(0, 45) (0, 0) (0, -45)"},
        {"vertically, padding 10, scaled",
         {{10, 20}, {10, 30}},
         {2, 1},
         [](Menu* m) { m->alignItemsVerticallyWithPadding(10); },
         "(0, 20) (0, -25)"},
        {"horizontally",
         {{40, 10}, {60, 10}},
         {},
         [](Menu* m) { m->alignItemsHorizontally(); },
         "(-32.5, 0) (22.5, 0)"},
        {"horizontally, padding 0, scaled",
         {{10, 10}, {30, 10}},
         {3, 1},
         [](Menu* m) { m->alignItemsHorizontallyWithPadding(0); },
         "(-15, 0) (15, 0)"},
        {"columns 2, 1",
         {{40, 40}, {40, 40}, {40, 40}},
         {},
         [](Menu* m) { m->alignItemsInColumns(2, 1, 0); },
         "(-80, 22) (80, 22) (0, -23)"},
        {"columns, rows of unequal heights",
         {{10, 40}, {10, 30}, {10, 20}},
         {},
         [](Menu* m) {
             // Column layout uses whole numbers and each row's tallest item. Rows of 40 and 20
             // plus 5 padding total 65, so y starts at 65 / 2 = 32. Each item sits at y minus half
             // its own height, giving 12 and 17, and the next row starts at 32 - 40 - 5 = -13,
             // giving -23.
             m->alignItemsInColumnsWithArray(counts({2, 1}));
         },
         "(-80, 12) (80, 17) (0, -23)"},
        {"columns ignore scale",
         {{10, 40}, {10, 40}},
         {3, 3},
         [](Menu* m) {
             // Heights stay 40 although scaled by 3: 85 / 2 = 42, less 20, gives 22, as for
             // unscaled rows.
             m->alignItemsInColumnsWithArray(counts({1, 1}));
         },
         "(0, 22) (0, -23)"},
        {"rows 2, 1",
         {{60, 40}, {40, 30}, {30, 20}},
         {},
         [](Menu* m) { m->alignItemsInRows(2, 1, 0); },
         "(-20, -85) (-20, -135) (30, -140)"},
        {"rows, one column",
         {{20, 10}, {20, 10}},
         {},
         [](Menu* m) { m->alignItemsInRowsWithArray(counts({2})); },
         "(0, -135) (0, -155)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Menu* menu = Menu::create();
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            JournalItem* child = item("i" + std::to_string(i), c.sizes[i].width, c.sizes[i].height);
            // Scales are optional: only the first scales.size() items are scaled.
            if (i < c.scales.size())
                child->setScale(c.scales[i]);
            menu->addChild(child);
        }
        // In the row tables a column's items share one x and step down by each item's height plus
        // 10: 40 + 10 separates -85 from -135, and 10 + 10 separates -135 from -155.
        c.align(menu);
        EXPECT_EQ(positions(menu), c.positions);
    }
}

// Lists that do not match the items: never a read past the list.
TEST_F(MenuTest, AlignmentListsThatDoNotMatchTheItems)
{
    struct Case
    {
        const char* name;
        std::function<void(Menu*)> align;
        const char* positions;
        const char* message;
    };
    const Case cases[] = {
        {"columns, list too short", [](Menu* m) { m->alignItemsInColumnsWithArray(counts({2})); },
         "(-80, 0) (80, 0) (7, 7) (7, 7)", "Menu::alignItemsInColumnsWithArray : 1 rows place only 2 of the 4 items"},
        {"columns, empty list", [](Menu* m) { m->alignItemsInColumnsWithArray(ValueVector()); },
         "(7, 7) (7, 7) (7, 7) (7, 7)", "Menu::alignItemsInColumnsWithArray : 0 rows place only 0 of the 4 items"},
        {"columns, entries below one hold one item each",
         [](Menu* m) {
             // Counts of 0 and -2 hold one item each, giving rows of 1, 1 and 3. The four items
             // fill all but the last place and nothing is logged, because every item was placed.
             m->alignItemsInColumnsWithArray(counts({0, -2, 3}));
         },
         "(0, 45) (0, 0) (-120, -45) (0, -45)", nullptr},
        {"columns, more places than items",
         [](Menu* m) {
             // Spare places are allowed: the fourth item takes the first place of a second
             // three-column row, at -120.
             m->alignItemsInColumnsWithArray(counts({3, 3}));
         },
         "(-120, 22) (0, 22) (120, 22) (-120, -23)", nullptr},
        {"rows, list too short",
         [](Menu* m) {
             // Two one-item columns place two of the four items; the other two stay at (7, 7) and
             // the shortfall is logged.
             m->alignItemsInRowsWithArray(counts({1, 1}));
         },
         "(-25, -120) (20, -120) (7, 7) (7, 7)",
         "Menu::alignItemsInRowsWithArray : 2 columns place only 2 of the 4 items"},
        {"rows, more places than items",
         [](Menu* m) {
             m->alignItemsInRowsWithArray(counts({3, 5}));
         },
         "(-25, -30) (-25, -80) (-25, -130) (20, -120)", nullptr},
        {"rows, variadic list too short", [](Menu* m) { m->alignItemsInRows(3, 0); },
         "(0, -30) (0, -80) (0, -130) (7, 7)",
         "Menu::alignItemsInRowsWithArray : 1 columns place only 3 of the 4 items"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Menu* menu = Menu::create();
        for (int i = 0; i < 4; ++i)
        {
            JournalItem* child = item("i" + std::to_string(i));
            // (7, 7) marks items that the alignment never reached; none of the expected layouts
            // places an item there.
            child->setPosition(7, 7);
            menu->addChild(child);
        }
        // captureLog gathers the alignment's log output; cases with no expected message must log
        // nothing at all.
        const std::string log = captureLog([&] { c.align(menu); });
        EXPECT_EQ(positions(menu), c.positions);
        // Messages are matched as substrings. The variadic case's message names
        // alignItemsInRowsWithArray because the variadic form stops at its 0 and passes on the
        // list {3}.
        if (c.message)
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }

    // Sizes no whole number can hold are measured without overflow.
    Menu* menu = Menu::create();
    // 1e30 is beyond any int, -50 is negative, and NaN compares false with everything. The test
    // has no expectations, so it passes as long as both alignments return.
    const float sizes[] = {1e30f, -50.0f, std::nanf("")};
    for (float size : sizes)
        menu->addChild(item("odd", size, size));
    menu->alignItemsInColumnsWithArray(counts({1, 1, 1}));
    menu->alignItemsInRowsWithArray(counts({3}));
}

TEST_F(MenuTest, ATouchActivatesTheItemItEndsOn)
{
    JournalItem* a = item("a");
    JournalItem* b = item("b");
    // Items span 40 points around their centres: a covers x from -70 to -30 and b from 30 to 70,
    // leaving 0 on neither.
    a->setPosition(-50, 0);
    b->setPosition(50, 0);
    Menu* menu = Menu::create(a, b, nullptr);
    scene->addChild(menu);

    struct Case
    {
        const char* name;
        std::vector<Vec2> path; // began, moved..., ended
        std::vector<std::string> journal;
    };
    // In "tap" the end at (-45, 5) is still inside a, so a activates. "end outside" ends at 150,
    // past b, so b is unselected and nothing activates. "back in" leaves b at 0, then returns at
    // 60. A touch that begins on no item leaves the journal empty.
    const Case cases[] = {
        {"tap", {at(-50, 0), at(-45, 5)}, {"a selected", "a unselected", "a activate", "a callback"}},
        {"begin on a, end on b",
         {at(-50, 0), at(50, 0), at(55, 0)},
         {"a selected", "a unselected", "b selected", "b unselected", "b activate", "b callback"}},
        {"end outside", {at(50, 0), at(150, 0), at(150, 0)}, {"b selected", "b unselected"}},
        {"back in before the end",
         {at(50, 0), at(0, 0), at(60, 0), at(60, 0)},
         {"b selected", "b unselected", "b selected", "b unselected", "b activate", "b callback"}},
        {"begin outside every item", {at(0, 0), at(50, 0)}, {}},
    };
    int id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        journal.clear();
        // Each case uses a fresh touch id so that no earlier touch carries over.
        Touch* touch = touchAt(++id, c.path.front());
        send(EventTouch::EventCode::BEGAN, touch);
        for (size_t i = 1; i < c.path.size(); ++i)
        {
            moveTo(touch, c.path[i]);
            // The first point is sent as BEGAN, the last as ENDED and any in between as MOVED.
            send(i + 1 < c.path.size() ? EventTouch::EventCode::MOVED : EventTouch::EventCode::ENDED, touch);
        }
        EXPECT_EQ(journal, c.journal);
        // Every path ends back in WAITING, ready for the next case.
        EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    }
}

TEST_F(MenuTest, WhichItemATouchFinds)
{
    JournalItem* first = item("first");
    JournalItem* second = item("second");
    // first covers -20 to 20 and second -10 to 30 on both axes, so (5, 5) lies in both and (25,
    // 25) only in second.
    first->setPosition(0, 0);
    second->setPosition(10, 10);
    Menu* menu = Menu::create(first, second, nullptr);
    scene->addChild(menu);

    auto tap = [&](const Vec2& point) {
        journal.clear();
        Touch* touch = touchAt(1, point);
        send(EventTouch::EventCode::BEGAN, touch);
        send(EventTouch::EventCode::ENDED, touch);
        // Returns the last journal line, which after an activation is the callback, or "none" when
        // the touch reached no item.
        return journal.empty() ? std::string("none") : journal.back();
    };

    // Overlapping items: the earlier child wins where both are.
    EXPECT_EQ(tap(at(5, 5)), "first callback");
    EXPECT_EQ(tap(at(25, 25)), "second callback");

    // Disabled and invisible items are never picked.
    first->setEnabled(false);
    EXPECT_EQ(tap(at(5, 5)), "second callback");
    first->setEnabled(true);
    first->setVisible(false);
    EXPECT_EQ(tap(at(5, 5)), "second callback");
    first->setVisible(true);

    // Disabled or invisible menus, and menus under an invisible parent, claim nothing.
    menu->setEnabled(false);
    EXPECT_EQ(tap(at(5, 5)), "none");
    menu->setEnabled(true);
    menu->setVisible(false);
    EXPECT_EQ(tap(at(5, 5)), "none");
    menu->setVisible(true);
    Node* holder = Node::create();
    scene->addChild(holder);
    // The retain keeps the menu alive between leaving the scene and joining holder.
    menu->retain();
    menu->removeFromParent();
    holder->addChild(menu);
    menu->release();
    holder->setVisible(false);
    EXPECT_EQ(tap(at(5, 5)), "none");
    holder->setVisible(true);
    EXPECT_EQ(tap(at(5, 5)), "first callback");

    // Other nodes among the children are not items.
    menu->addChild(Node::create(), -1);
    EXPECT_EQ(tap(at(5, 5)), "first callback");

    // Without a visiting camera nothing is found.
    Touch* touch = touchAt(1, at(5, 5));
    // The camera argument decides the hit test: with none no item is found, with the scene's
    // default camera first is found, and onTouchBegan with no camera claims nothing.
    EXPECT_EQ(menu->getItemForTouch(touch, nullptr), nullptr);
    EXPECT_EQ(menu->getItemForTouch(touch, scene->getDefaultCamera()), first);
    EXPECT_FALSE(menu->onTouchBegan(touch, nullptr));
}

TEST_F(MenuTest, OneTouchAtATimeAndCancelledOrInterruptedTouches)
{
    JournalItem* a = item("a");
    Menu* menu = Menu::create(a, nullptr);
    scene->addChild(menu);

    Touch* first = touchAt(1, at(0, 0));
    Touch* second = touchAt(2, at(5, 0));
    send(EventTouch::EventCode::BEGAN, first);
    // The first touch is claimed and the menu tracks it with a selected.
    EXPECT_EQ(menu->getState(), Menu::State::TRACKING_TOUCH);
    EXPECT_EQ(menu->getSelectedItem(), a);
    send(EventTouch::EventCode::BEGAN, second); // refused while tracking
    // The second touch's end is ignored as well: the journal still holds only a's selection.
    send(EventTouch::EventCode::ENDED, second);
    EXPECT_EQ(journal, (std::vector<std::string>{"a selected"}));

    // Cancelling unselects without activating and returns to WAITING.
    send(EventTouch::EventCode::CANCELLED, first);
    EXPECT_EQ(journal, (std::vector<std::string>{"a selected", "a unselected"}));
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    // The item stays remembered until the next touch.
    EXPECT_EQ(menu->getSelectedItem(), a);

    // Leaving the stage while tracking unselects and returns to waiting.
    journal.clear();
    Touch* third = touchAt(3, at(0, 0));
    send(EventTouch::EventCode::BEGAN, third);
    // The retain keeps the menu alive off the stage. Removal while tracking unselects a and
    // forgets the selected item.
    menu->retain();
    menu->removeFromParent();
    EXPECT_EQ(journal, (std::vector<std::string>{"a selected", "a unselected"}));
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    // The end of the touch after removal adds nothing: the journal stays at its two lines.
    send(EventTouch::EventCode::ENDED, third);
    menu->release();
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(MenuTest, AnItemRemovedWhileTrackedIsNeverActivated)
{
    struct Case
    {
        const char* name;
        std::function<void(Menu*, MenuItem*)> remove;
    };
    const Case cases[] = {
        {"removeChild", [](Menu* menu, MenuItem* item) { menu->removeChild(item, true); }},
        {"removeFromParent", [](Menu*, MenuItem* item) { item->removeFromParent(); }},
        {"removeChildByTag", [](Menu* menu, MenuItem*) { menu->removeChildByTag(77); }},
        {"removeAllChildren", [](Menu* menu, MenuItem*) { menu->removeAllChildren(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        journal.clear();
        // Each case makes a new menu and item; tag 77 lets removeChildByTag find the item.
        JournalItem* doomed = item("doomed");
        doomed->setTag(77);
        Menu* menu = Menu::create(doomed, nullptr);
        scene->addChild(menu);
        Touch* touch = touchAt(1, at(0, 0));
        send(EventTouch::EventCode::BEGAN, touch);
        c.remove(menu, doomed);
        clearPool(); // the item dies here
        // The menu forgets the tracked item when it is removed, so the MOVED and ENDED events that
        // follow have nothing to unselect or activate, and only the selection is journalled.
        EXPECT_EQ(menu->getSelectedItem(), nullptr);
        moveTo(touch, at(1, 1));
        send(EventTouch::EventCode::MOVED, touch);
        send(EventTouch::EventCode::ENDED, touch);
        EXPECT_EQ(journal, (std::vector<std::string>{"doomed selected"}));
        EXPECT_EQ(menu->getState(), Menu::State::WAITING);
        // Taking the menu off the stage keeps it from claiming the next case's touch.
        menu->removeFromParent();
    }
}

TEST_F(MenuTest, ACallbackMayTakeTheMenuAndItsCameraOffTheStage)
{
    // The extra camera draws USER1-flagged nodes; the menu's mask includes that flag as well as
    // the default.
    Camera* camera = Camera::create();
    camera->setCameraFlag(CameraFlag::USER1);
    scene->addChild(camera);
    MenuItem* item = MenuItem::create();
    item->setContentSize(Size(40, 40));
    Menu* menu = Menu::create(item, nullptr);
    // Seen by both cameras; the later one meets the touch first.
    menu->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT) |
                        static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(menu);
    bool called = false;
    // The callback removes the menu and drains the pool, so the menu may be freed while it is
    // still handling its own touch.
    item->setCallback([&](Ref*) {
        called = true;
        menu->removeFromParent();
        clearPool();
    });

    Touch* touch = touchAt(1, at(0, 0));
    send(EventTouch::EventCode::BEGAN, touch);
    ASSERT_EQ(menu->getState(), Menu::State::TRACKING_TOUCH);
    // The camera that saw the touch begin leaves mid-touch.
    camera->removeFromParent();
    // Draining the pool lets the removed camera be freed before the touch moves and ends; the
    // touch must still activate the item, as called shows.
    clearPool();
    moveTo(touch, at(2, 2));
    send(EventTouch::EventCode::MOVED, touch);
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_TRUE(called);
}
