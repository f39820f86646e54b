/*
 * Drives focus moves with d-pad key events through the dispatcher and checks them against a
 * journal. The fixture turns d-pad navigation on, registers a focus listener that writes one
 * "focus X to Y" line per change, and places 10 x 10 widgets by world centre inside horizontal and
 * vertical boxes. focus() sets the starting widget and clears the journal, so each check sees only
 * what the key press did. Cases cover a row's end with and without looping, skipped widgets,
 * nested boxes, distance ties, a callback override, dead ends and removal of the focused widget.
 */
#include "UITestSupport.h"

#include "core/EventKeyboard.h"
#include "core/EventListenerFocus.h"
#include "ui/Boxes.h"

namespace ui_test {
namespace {

using ui::HBox;
using ui::Layout;
using ui::VBox;
using Journal = std::vector<std::string>;
using Key = EventKeyboard::KeyCode;

class LayoutFocusTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        auto* focus = EventListenerFocus::create();
        // A null on either side is written as "none".
        focus->onFocusChanged = [this](Widget* losing, Widget* gaining) {
            journal.push_back("focus " + (losing ? losing->getName() : std::string("none")) + " to " +
                              (gaining ? gaining->getName() : std::string("none")));
        };
        dispatcher->addEventListenerWithFixedPriority(focus, 1);
        // A global switch; TearDown turns it off so other tests start without it.
        Widget::enableDpadNavigation(true);
    }

    void TearDown() override
    {
        Widget::enableDpadNavigation(false);
        UITest::TearDown();
    }

    // A 10 x 10 widget centred at a world point.
    JournalWidget* widgetAt(Node* parent, const std::string& name, const Vec2& worldCentre)
    {
        JournalWidget* widget = JournalWidget::create(name, &journal, Size(10, 10));
        parent->addChild(widget);
        // The centre is given in world space and converted, so it holds whatever the parent's
        // position.
        widget->setPosition(parent->convertToNodeSpace(worldCentre));
        return widget;
    }

    // Focuses the widget and forgets the event that did it.
    void focus(Widget* widget)
    {
        widget->requestFocus();
        // requestFocus itself raises a focus change; clearing drops that line.
        journal.clear();
    }

    void press(Key key)
    {
        // A key-down event.
        EventKeyboard event(key, true);
        dispatcher->dispatchEvent(&event);
    }

    // A row of three widgets a, b, c in a horizontal box.
    HBox* row()
    {
        HBox* box = HBox::create(Size(300, 20));
        scene->addChild(box);
        // Centres 20 apart on one line: a, b, c from left to right.
        a = widgetAt(box, "a", Vec2(10, 10));
        b = widgetAt(box, "b", Vec2(30, 10));
        c = widgetAt(box, "c", Vec2(50, 10));
        return box;
    }

    Journal journal;
    JournalWidget* a = nullptr;
    JournalWidget* b = nullptr;
    JournalWidget* c = nullptr;
};

TEST_F(LayoutFocusTest, ARowMovesRightAndStopsOrWrapsAtTheEnd)
{
    HBox* box = row();
    focus(b);
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_EQ(journal, (Journal{"focus b to c"}));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);

    journal.clear();
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_TRUE(journal.empty()) << "the end, no loop: nothing dispatched";
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);

    // With looping the row wraps both ways: right from c reaches a, and left from a reaches c.
    box->setLoopFocus(true);
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_EQ(journal, (Journal{"focus c to a"}));
    journal.clear();
    press(Key::KEY_DPAD_LEFT);
    EXPECT_EQ(journal, (Journal{"focus a to c"})) << "and backwards";

    // Across the row's axis nothing encloses it: the focus stays.
    journal.clear();
    press(Key::KEY_DPAD_UP);
    press(Key::KEY_DPAD_DOWN);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);
}

TEST_F(LayoutFocusTest, AWidgetThatCannotTakeFocusIsSkippedSilently)
{
    row();
    b->setFocusEnabled(false);
    focus(a);
    press(Key::KEY_DPAD_RIGHT);
    // b cannot take focus, so a moves straight to c with no line for b, and back the same way.
    EXPECT_EQ(journal, (Journal{"focus a to c"}));
    journal.clear();
    press(Key::KEY_DPAD_LEFT);
    EXPECT_EQ(journal, (Journal{"focus c to a"}));
}

TEST_F(LayoutFocusTest, OnlyTheFourDirectionKeysMoveTheFocus)
{
    VBox* column = VBox::create(Size(20, 300));
    scene->addChild(column);
    JournalWidget* top = widgetAt(column, "top", Vec2(10, 290));
    JournalWidget* bottom = widgetAt(column, "bottom", Vec2(10, 270));
    focus(bottom);
    // Neither the centre key nor Enter moves the focus.
    press(Key::KEY_DPAD_CENTER); // 163
    press(Key::KEY_ENTER);
    EXPECT_TRUE(journal.empty());
    press(Key::KEY_DPAD_UP); // 161
    EXPECT_EQ(journal, (Journal{"focus bottom to top"}));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), top);
}

TEST_F(LayoutFocusTest, ANestedColumnEnteredFromTheLeftTakesTheNearestChild)
{
    HBox* box = HBox::create(Size(300, 300));
    scene->addChild(box);
    JournalWidget* left = widgetAt(box, "left", Vec2(10, 30));
    VBox* column = VBox::create(Size(20, 300));
    box->addChild(column);
    column->setPosition(Vec2(100, 0));
    widgetAt(column, "v1", Vec2(110, 250));
    widgetAt(column, "v2", Vec2(110, 150));
    // v3, at height 40, is the column child nearest to left's height of 30.
    widgetAt(column, "v3", Vec2(110, 40));
    focus(left);
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_EQ(journal, (Journal{"focus left to v3"}));

    // Leaving the column sideways the search asks the row, which has nothing
    // further right; going back left it enters the row's first child.
    journal.clear();
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_TRUE(journal.empty());
    press(Key::KEY_DPAD_LEFT);
    EXPECT_EQ(journal, (Journal{"focus v3 to left"}));
}

TEST_F(LayoutFocusTest, NestedDistancesCompareAsWholeNumbers)
{
    HBox* box = HBox::create(Size(300, 300));
    scene->addChild(box);
    JournalWidget* base = widgetAt(box, "base", Vec2(100, 100));
    // far and near each sit in their own layout under one group, first added before second.
    Layout* group = Layout::create();
    box->addChild(group);
    Layout* first = Layout::create();
    Layout* second = Layout::create();
    group->addChild(first);
    group->addChild(second);
    widgetAt(first, "far", Vec2(110.9f, 100));   // 10.9 away
    widgetAt(second, "near", Vec2(110.2f, 100)); // 10.2 away
    focus(base);
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_EQ(journal, (Journal{"focus base to far"})) << "both count 10: the earlier layout wins";
}

TEST_F(LayoutFocusTest, ANextFocusCallbackOverridesTheLayout)
{
    row();
    focus(b);
    int asked = 0;
    b->onNextFocusedWidget = [&](Widget::FocusDirection) -> Widget* {
        ++asked;
        return a;
    };
    press(Key::KEY_DPAD_RIGHT);
    // The callback is expected to be asked twice for one key press; its answer, a, wins over the
    // row's order.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(journal, (Journal{"focus b to a"}));
}

TEST_F(LayoutFocusTest, SearchesEndAcrossPlainNodesAndEmptyLayouts)
{
    struct Case
    {
        const char* name;
        bool loop;
        Key key;
    };
    const std::vector<Case> cases = {
        {"right", false, Key::KEY_DPAD_RIGHT},
        {"right, looping", true, Key::KEY_DPAD_RIGHT},
        {"left", false, Key::KEY_DPAD_LEFT},
        {"left, looping", true, Key::KEY_DPAD_LEFT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        HBox* box = HBox::create(Size(300, 20));
        scene->addChild(box);
        box->setLoopFocus(c.loop);
        // Plain nodes and focus-disabled widgets surround the only focusable widget, so every
        // search ends without a change, looping or not.
        box->addChild(Node::create());
        JournalWidget* off = widgetAt(box, "off", Vec2(30, 10));
        off->setFocusEnabled(false);
        box->addChild(Node::create());
        JournalWidget* only = widgetAt(box, "only", Vec2(60, 10));
        box->addChild(Node::create());
        JournalWidget* off2 = widgetAt(box, "off2", Vec2(90, 10));
        off2->setFocusEnabled(false);
        box->addChild(Node::create());
        focus(only);
        press(c.key);
        EXPECT_TRUE(journal.empty());
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), only);
    }

    // An empty layout is entered, gives the turn back and is entered again.
    scene->removeAllChildren();
    HBox* box = HBox::create(Size(300, 20));
    scene->addChild(box);
    JournalWidget* only = widgetAt(box, "only", Vec2(10, 10));
    HBox* holder = HBox::create(Size(50, 20));
    box->addChild(holder);
    holder->addChild(Layout::create());
    focus(only);
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), only);
}

TEST_F(LayoutFocusTest, TheControllerGoesWithTheFocusedWidget)
{
    HBox* box = row();
    focus(b);
    b->removeFromParent();
    // Clearing the pool frees the removed widget, which must also clear the current focus.
    clearPool();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_TRUE(journal.empty()) << "no navigation after the focused widget went";
    // Only a and c remain, and the key press changed nothing.
    EXPECT_EQ(box->getChildrenCount(), 2);
}

} // namespace
} // namespace ui_test
