// Radio buttons and their groups: taps through the dispatcher and the order
// of every callback, silent selections, no-selection groups, removal, the
// index forms with bad indices, and groups destroyed while their buttons
// (and clones of them) live on.

#include "ImageWidgetTestSupport.h"
#include "ui/RadioButton.h"

namespace ui_test {
namespace {

using ui::RadioButton;
using ui::RadioButtonGroup;
using Journal = std::vector<std::string>;

// Each button's back is a 40 x 40 red image and its cross a 20 x 20 blue one, so one pixel at a
// button's centre shows whether it is selected.
class RadioButtonTest : public ImageWidgetTest
{
protected:
    void SetUp() override
    {
        ImageWidgetTest::SetUp();
        writePng("back.png", 40, 40, kRed);
        writePng("cross.png", 20, 20, kBlue);
    }

    // A staged button named b<i> at x = 100 + 100 i that writes its callbacks to the journal.
    RadioButton* makeButton(int i)
    {
        RadioButton* button = RadioButton::create("back.png", "cross.png");
        const std::string name = "b" + std::to_string(i);
        button->setPosition(Vec2(100.0f + 100.0f * static_cast<float>(i), 160));
        scene->addChild(button);
        // All three listeners log under the button's name, so the journal records the order of
        // touch, click and selection callbacks across buttons and the group.
        button->addTouchEventListener([this, name](Ref*, Widget::TouchEventType type) {
            journal.push_back(name + " touch " + touchTypeName(type));
        });
        button->addClickEventListener([this, name](Ref*) { journal.push_back(name + " click"); });
        button->addEventListener([this, name](RadioButton*, RadioButton::EventType type) {
            journal.push_back(name + (type == RadioButton::EventType::SELECTED ? " selected" : " unselected"));
        });
        return button;
    }

    // A group of three staged buttons.
    RadioButtonGroup* makeGroup()
    {
        RadioButtonGroup* group = RadioButtonGroup::create();
        for (int i = 0; i < 3; ++i)
            group->addRadioButton(buttons[i] = makeButton(i));
        // Logs the button's name, its index and the event type as an integer.
        group->addEventListener([this](RadioButton* button, int index, RadioButtonGroup::EventType type) {
            journal.push_back("group " + nameOf(button) + " " + std::to_string(index) + " " +
                              std::to_string(static_cast<int>(type)));
        });
        return group;
    }

    std::string nameOf(RadioButton* button)
    {
        for (int i = 0; i < 3; ++i)
            if (buttons[i] == button)
                return "b" + std::to_string(i);
        // "none" for a null button, "?" for a button outside the three, such as a clone.
        return button ? "?" : "none";
    }

    // The same point makeButton uses for button i, so tap(at(i)) lands on it.
    Vec2 at(int i) const { return Vec2(100.0f + 100.0f * static_cast<float>(i), 160); }

    RadioButton* buttons[3] = {};
    Journal journal;
};

TEST_F(RadioButtonTest, TapsSelectAndTheGroupReportsInOrder)
{
    RadioButtonGroup* group = makeGroup();
    EXPECT_EQ(group->getDescription(), "RadioButtonGroup");
    EXPECT_EQ(buttons[0]->getDescription(), "RadioButton");
    EXPECT_EQ(group->getNumberOfRadioButtons(), 3);
    EXPECT_EQ(group->getSelectedButtonIndex(), 0) << "the first is selected on adding";
    EXPECT_TRUE(buttons[0]->isSelected());
    EXPECT_TRUE(journal.empty()) << "silently";
    EXPECT_EQ(buttons[1]->getGroup(), group);

    // The tapped button's touch, click and selected callbacks come first. Then the old button's
    // unselected callback runs, and the group reports last.
    tap(at(1));
    EXPECT_EQ(journal, (Journal{"b1 touch began", "b1 touch ended", "b1 click", "b1 selected", "b0 unselected",
                                "group b1 1 0"}));
    EXPECT_EQ(group->getSelectedButtonIndex(), 1);
    EXPECT_FALSE(buttons[0]->isSelected());
    // b1 now draws its blue cross at its centre, while b0 shows only its red back.
    Pixel got = drawnPixel(200, 160);
    EXPECT_TRUE(near(got, kBlue)) << "b1's cross: " << describe(got);
    got = drawnPixel(100, 160);
    EXPECT_TRUE(near(got, kRed)) << "b0 without: " << describe(got);

    // The selected one again: its touch and click only.
    journal.clear();
    tap(at(1));
    // Tapping the selected button fires no selection or group callbacks.
    EXPECT_EQ(journal, (Journal{"b1 touch began", "b1 touch ended", "b1 click"}));
    EXPECT_TRUE(buttons[1]->isSelected());

    // Selecting the selected one by call reports to the group once more.
    journal.clear();
    // Selecting the selected button by call fires no button callback, but the group reports again.
    group->setSelectedButton(buttons[1]);
    EXPECT_EQ(journal, (Journal{"group b1 1 0"}));
    journal.clear();
    group->setSelectedButton(2);
    EXPECT_EQ(journal, (Journal{"b1 unselected", "group b2 2 0"}));
    journal.clear();
    // The silent form still fires the old button's unselected callback. It fires neither the new
    // button's selected callback nor the group's.
    group->setSelectedButtonWithoutEvent(0);
    EXPECT_EQ(journal, (Journal{"b2 unselected"}));
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
}

TEST_F(RadioButtonTest, NoSelectionOnlyWhenAllowed)
{
    RadioButtonGroup* group = makeGroup();
    // A null selection is ignored while no-selection is disallowed.
    group->setSelectedButtonWithoutEvent(nullptr);
    EXPECT_EQ(group->getSelectedButtonIndex(), 0) << "refused without the flag";
    EXPECT_TRUE(journal.empty());

    group->setAllowedNoSelection(true);
    // Once allowed, the null selection unselects b0 and leaves index -1.
    group->setSelectedButtonWithoutEvent(nullptr);
    EXPECT_EQ(group->getSelectedButtonIndex(), -1);
    EXPECT_FALSE(buttons[0]->isSelected());
    EXPECT_EQ(journal, (Journal{"b0 unselected"}));

    // Switching the flag off selects the first, with the group callback.
    journal.clear();
    // Turning the flag off selects b0 again. Only the group callback fires; b0's own selected
    // callback does not.
    group->setAllowedNoSelection(false);
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
    EXPECT_EQ(journal, (Journal{"group b0 0 0"}));

    // A group that allows none starts with none.
    RadioButtonGroup* open = RadioButtonGroup::create();
    open->setAllowedNoSelection(true);
    open->addRadioButton(RadioButton::create("back.png", "cross.png"));
    EXPECT_EQ(open->getSelectedButtonIndex(), -1);
}

TEST_F(RadioButtonTest, RemovingButtons)
{
    RadioButtonGroup* group = makeGroup();
    group->setSelectedButtonWithoutEvent(1);
    journal.clear();

    // Removing the selected button unselects it and detaches it. The first remaining button is
    // then selected with no callback, since the journal shows only b1's.
    group->removeRadioButton(buttons[1]);
    EXPECT_EQ(journal, (Journal{"b1 unselected"}));
    EXPECT_EQ(buttons[1]->getGroup(), nullptr);
    EXPECT_EQ(group->getNumberOfRadioButtons(), 2);
    EXPECT_EQ(group->getSelectedButtonIndex(), 0) << "the first remaining is selected";
    EXPECT_TRUE(buttons[0]->isSelected());

    // A removed button selects on its own, without a group.
    journal.clear();
    tap(at(1));
    // A detached button selects itself with no group entry, and b0 stays selected.
    EXPECT_EQ(journal, (Journal{"b1 touch began", "b1 touch ended", "b1 click", "b1 selected"}));
    EXPECT_TRUE(buttons[0]->isSelected());

    // Removing a button that is not in the group, or selecting it, only logs; the selection stays
    // at 0.
    const std::string printed = captureLog([&] { group->removeRadioButton(buttons[1]); });
    EXPECT_NE(printed.find("The radio button does not belong to this group!"), std::string::npos) << printed;
    const std::string refused = captureLog([&] { group->setSelectedButtonWithoutEvent(buttons[1]); });
    EXPECT_NE(refused.find("The radio button does not belong to this group!"), std::string::npos) << refused;
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);

    group->removeAllRadioButtons();
    EXPECT_EQ(group->getNumberOfRadioButtons(), 0);
    // An empty group reports index -1.
    EXPECT_EQ(group->getSelectedButtonIndex(), -1);
    EXPECT_EQ(buttons[0]->getGroup(), nullptr);
}

TEST_F(RadioButtonTest, IndicesOutsideTheListAreRefused)
{
    RadioButtonGroup* group = makeGroup();
    journal.clear();
    struct Case
    {
        const char* name;
        int index;
        std::function<void(int)> call;
    };
    // Both ends are tested: 3, one past the last button, and -1. Each index form must log the
    // length and the requested index and leave the selection at 0.
    const std::vector<Case> cases = {
        {"get, count", 3, [&](int i) { EXPECT_EQ(group->getRadioButtonByIndex(i), nullptr); }},
        {"get, -1", -1, [&](int i) { EXPECT_EQ(group->getRadioButtonByIndex(i), nullptr); }},
        {"select, count", 3, [&](int i) { group->setSelectedButton(i); }},
        {"select, -1", -1, [&](int i) { group->setSelectedButton(i); }},
        {"select silently, count", 3, [&](int i) { group->setSelectedButtonWithoutEvent(i); }},
        {"select silently, -1", -1, [&](int i) { group->setSelectedButtonWithoutEvent(i); }},
    };
    for (const Case& c : cases)
    {
        const std::string printed = captureLog([&] { c.call(c.index); });
        const std::string expected = "Out of array index! length=3, requestedIndex=" + std::to_string(c.index);
        EXPECT_NE(printed.find(expected), std::string::npos) << c.name << ": " << printed;
        // The selection is checked after each case, so one bad case cannot hide behind a later
        // one.
        EXPECT_EQ(group->getSelectedButtonIndex(), 0) << c.name;
    }
    EXPECT_TRUE(journal.empty()) << "nothing changed, nobody was called";
    EXPECT_EQ(group->getRadioButtonByIndex(2), buttons[2]);
}

TEST_F(RadioButtonTest, ButtonsOutliveTheirGroup)
{
    RadioButtonGroup* group = makeGroup();
    auto* clone = dynamic_cast<RadioButton*>(buttons[2]->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getGroup(), group) << "a clone reports to the same group";
    clone->setPosition(Vec2(100, 60));
    scene->addChild(clone);

    // A cloned group takes the buttons over; they still point at the first group.
    auto* copy = dynamic_cast<RadioButtonGroup*>(group->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNumberOfRadioButtons(), 3);
    EXPECT_EQ(copy->getSelectedButtonIndex(), 0);
    // Keeps the copy alive past the pool drain below. It is released at the end of the test.
    copy->retain();

    // The retain keeps the group alive through clearPool, so the release on the next line is the
    // one that frees it.
    group->retain();
    clearPool();
    group->release(); // the last reference: the group is gone
    // Freeing the group clears the group pointer of every button, the clone included, even though
    // the copy still lists the originals.
    for (RadioButton* button : {buttons[0], buttons[1], buttons[2], clone})
        EXPECT_EQ(button->getGroup(), nullptr);

    // Selecting them reaches no group.
    journal.clear();
    // With no group, selecting b1 and the clone fires no other button's unselected callback and no
    // group entry.
    tap(at(1));
    tap(Vec2(100, 60));
    EXPECT_TRUE(buttons[1]->isSelected());
    EXPECT_TRUE(clone->isSelected());
    // The clone carries b2's listeners.
    EXPECT_EQ(journal, (Journal{"b1 touch began", "b1 touch ended", "b1 click", "b1 selected", "b2 touch began",
                                "b2 touch ended", "b2 click", "b2 selected"}));
    copy->release();
}

} // namespace
} // namespace ui_test
