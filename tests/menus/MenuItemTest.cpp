// Menu items: activation and its script event, the label item's zoom and
// colours, sprite images per state, toggles, and the replacements that must
// change nothing.
#include <string>
#include <vector>

#include "MenusTestSupport.h"
#include "effects/ActionManager.h"
#include "effects/ActionInterval.h"
#include "effects/MenuItemLabel.h"
#include "effects/MenuItemSprite.h"
#include "effects/MenuItemToggle.h"
#include "scene/Label.h"
#include "scene/LabelProtocol.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

using namespace menus_test;

namespace {

// A node with a text, sized 10 points per character by 20.
class TextNode : public Node, public LabelProtocol
{
public:
    // Returns an autoreleased node, so the test's pool owns it until something retains it, such as
    // an item adding it as a child. setString runs first, so the size is already set when an item
    // reads it.
    static TextNode* create(const std::string& text)
    {
        auto* node = new TextNode();
        node->setString(text);
        node->autorelease();
        return node;
    }
    void setString(const std::string& text) override
    {
        _text = text;
        // The content size follows the text: "Start" gives 50 by 20, "Go" 20 by 20, "Continue" 80
        // by 20. The label item tests below read these sizes back through the item.
        setContentSize(Size(10.0f * text.size(), 20));
    }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

// Fixture for the item tests: it adds action stepping and node-making helpers to MenusTest, whose
// director, scene, pool and log capture the tests use.
struct MenuItemTest : MenusTest
{
    // Runs the director's actions for `seconds`.
    void step(float seconds)
    {
        ActionManager* actions = director->getActionManager();
        // Ticks in fixed 0.02-second steps, so a 0.2-second step runs about ten updates. Float
        // rounding in the sum can add one more tick, so no expectation should depend on an exact
        // tick count.
        for (float t = 0; t < seconds; t += 0.02f)
            actions->update(0.02f);
    }

    // Makes a plain node of the given size; the name lets failure messages and removeChildByName
    // tell images apart.
    static Node* sized(float w, float h, const std::string& name = "")
    {
        Node* node = Node::create();
        node->setContentSize(Size(w, h));
        node->setName(name);
        return node;
    }

    // A node counts as cleaned up once its long action is gone.
    static Node* busy(Node* node)
    {
        // A 100-second delay outlasts any test, so the action only goes away if the node is
        // cleaned up. cleanedUp depends on this: a node with no action would count as cleaned up
        // from the start.
        node->runAction(DelayTime::create(100));
        return node;
    }
    static bool cleanedUp(Node* node) { return node->getNumberOfRunningActions() == 0; }

    std::vector<std::string> journal;
};

// What sprite items show: normal, selected and disabled images.
std::string shown(MenuItemSprite* item)
{
    // Builds the visible images in the order N, S, D and skips empty slots, so two images showing
    // at once would give two letters; every case below expects exactly one.
    std::string text;
    if (item->getNormalImage() && item->getNormalImage()->isVisible())
        text += "N";
    if (item->getSelectedImage() && item->getSelectedImage()->isVisible())
        text += "S";
    if (item->getDisabledImage() && item->getDisabledImage()->isVisible())
        text += "D";
    return text;
}

} // namespace

TEST_F(MenuItemTest, ActivationCallsTheCallbackAndTellsTheScript)
{
    MenuItem* plain = MenuItem::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_FALSE(plain->isSelected());
    EXPECT_TRUE(plain->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    plain->setTag(8);
    EXPECT_EQ(plain->getDescription(), "<MenuItem | tag = 8>");
    plain->selected();
    EXPECT_TRUE(plain->isSelected());
    plain->unselected();
    EXPECT_FALSE(plain->isSelected());
    plain->setContentSize(Size(40, 20));
    plain->setPosition(100, 50);
    // With the centred anchor the rect starts half the size left of and below the position: 100 -
    // 40 / 2 = 80 and 50 - 20 / 2 = 40.
    EXPECT_TRUE(plain->rect().equals(Rect(80, 40, 40, 20)));
    plain->activate(); // no callback, no engine: nothing

    // Each case picks an engine type, an optional callback and the enabled flag, then counts
    // callback runs and recorded script events. The table expects the click event only under a Lua
    // engine, the event even without a callback, and neither callback nor event from a disabled
    // item.
    struct Case
    {
        const char* name;
        int engineType; // -1: none
        bool withCallback;
        bool enabled;
        int callbacks;
        size_t events;
    };
    const Case cases[] = {
        {"lua, callback", kScriptTypeLua, true, true, 1, 1},
        {"lua, no callback: the script still hears", kScriptTypeLua, false, true, 0, 1},
        {"lua, disabled", kScriptTypeLua, true, false, 0, 0},
        {"another engine", kScriptTypeJavascript, true, true, 1, 0},
        {"no engine", -1, true, true, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Installs a fresh recording engine for this case or removes any engine left by an earlier
        // case, so no case sees another's engine.
        RecordingScriptEngine* engine = nullptr;
        if (c.engineType >= 0)
        {
            engine = new RecordingScriptEngine(c.engineType);
            ScriptEngineManager::getInstance()->setScriptEngine(engine);
        }
        else
        {
            ScriptEngineManager::getInstance()->removeScriptEngine();
        }
        int callbacks = 0;
        // item is declared before the create call so the lambda can capture it by reference and
        // check that the sender is the item itself; the assignment completes before activate runs.
        MenuItem* item = nullptr;
        item = MenuItem::create(c.withCallback ? ccMenuCallback([&](Ref* sender) {
            EXPECT_EQ(sender, item);
            ++callbacks;
        })
                                               : ccMenuCallback());
        item->setEnabled(c.enabled);
        item->activate();
        EXPECT_EQ(callbacks, c.callbacks);
        if (engine)
        {
            ASSERT_EQ(engine->calls.size(), c.events);
            if (c.events)
            {
                // Only the first recorded call is compared in full; the size check above has
                // already fixed how many calls there are.
                EXPECT_EQ(engine->calls[0], (ScriptCall{ScriptEventType::MENU_CLICKED, -1, item, nullptr, 0, nullptr}));
            }
        }
    }
}

TEST_F(MenuItemTest, ACallbackMayDropTheItem)
{
    // ScopedScriptEngine installs a recording engine for the length of the test, reached as
    // scripted.engine.
    ScopedScriptEngine scripted;
    Node* holder = Node::create();
    scene->addChild(holder);
    MenuItem* item = MenuItem::create();
    holder->addChild(item);
    // The callback takes the item out of its parent and drains the pool, so anything kept alive
    // only by the holder and the pool could go; the script event must still be sent for this item
    // afterwards.
    item->setCallback([&](Ref*) {
        holder->removeAllChildren();
        clearPool();
    });
    item->activate();
    // The script event still names the (still living) item.
    ASSERT_EQ(scripted.engine->calls.size(), 1u);
    EXPECT_EQ(scripted.engine->calls[0].object, item);
}

TEST_F(MenuItemTest, ALabelItemZoomsWhilePressed)
{
    const int kZoomTag = static_cast<int>(0xc0c05002u);
    // Pins the value of the zoom action's tag; the cast turns the unsigned literal into the int
    // that tags use.
    EXPECT_EQ(MenuItemLabel::ZOOM_ACTION_TAG, kZoomTag);

    MenuItemLabel* item = MenuItemLabel::create(TextNode::create("Play"));
    ASSERT_NE(item, nullptr);
    scene->addChild(item);

    item->selected();
    EXPECT_TRUE(item->isSelected());
    // Selecting starts a tagged action rather than setting the scale at once, so the scale only
    // reaches 1.2 after step runs the action manager.
    ASSERT_NE(item->getActionByTag(MenuItemLabel::ZOOM_ACTION_TAG), nullptr);
    step(0.2f);
    // The zoomed scale is 1.2 times the resting scale of 1.0; unselecting runs an action back to
    // the resting scale.
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f);
    item->unselected();
    EXPECT_FALSE(item->isSelected());
    step(0.2f);
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);

    // Pressing twice quickly: the zoom restarts from the resting scale and
    // never compounds.
    item->setScale(2.0f);
    // From a resting scale of 2.0 the zoom must end at 2.0 × 1.2 = 2.4; a zoom that took the
    // mid-zoom scale as its base would pass 2.4 and head toward 2.88.
    item->selected();
    step(0.04f);
    item->selected();
    step(0.04f);
    item->selected();
    step(0.3f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);
    item->unselected();
    step(0.3f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);

    // Activation stops the zoom and restores the resting scale before the callback.
    float scaleSeen = 0;
    item->setCallback([&](Ref*) { scaleSeen = item->getScale(); });
    item->selected();
    step(0.06f);
    // This unrelated 10-second delay shows that activation stops every running action on the item,
    // not only the zoom, since the count must then drop to zero.
    item->runAction(DelayTime::create(10));
    item->activate();
    // The callback saw 2.0, the resting scale, although the item was 0.06 seconds into its zoom.
    EXPECT_FLOAT_EQ(scaleSeen, 2.0f);
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);

    // A disabled item neither zooms nor activates.
    item->unselected();
    // Lets the unselect zoom finish so the item is at rest before the disabled checks.
    step(0.3f);
    scaleSeen = 0;
    item->setEnabled(false);
    item->selected();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getActionByTag(MenuItemLabel::ZOOM_ACTION_TAG), nullptr);
    item->activate();
    // scaleSeen staying 0 shows that the callback set earlier did not run.
    EXPECT_EQ(scaleSeen, 0.0f);
}

TEST_F(MenuItemTest, ALabelItemGreysWhileDisabled)
{
    TextNode* text = TextNode::create("Quit");
    MenuItemLabel* item = MenuItemLabel::create(text);
    // 126 grey is the default disabled colour. Cascading colour and opacity is what makes the
    // child label's displayed colour follow the item's.
    EXPECT_EQ(item->getDisabledColor(), Color3B(126, 126, 126));
    EXPECT_TRUE(item->isCascadeColorEnabled());
    EXPECT_TRUE(item->isCascadeOpacityEnabled());
    item->setColor(Color3B(255, 0, 0));

    // Disabling stores the current colour, red, and shows the disabled colour; enabling puts the
    // stored colour back.
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    EXPECT_EQ(text->getDisplayedColor(), Color3B(126, 126, 126));
    item->setEnabled(false); // unchanged: the backup keeps red
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(text->getDisplayedColor(), Color3B(255, 0, 0));

    // A disabled colour set later is used on the next disable, so (0, 0, 90) shows.
    item->setDisabledColor(Color3B(0, 0, 90));
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(0, 0, 90));
}

TEST_F(MenuItemTest, ALabelItemOwnsItsLabel)
{
    TextNode* first = TextNode::create("Start");
    MenuItemLabel* item = MenuItemLabel::create(first);
    // The item adopts the label as its child, moves the label's anchor to zero and takes the
    // label's size, 50 by 20 for five characters.
    EXPECT_EQ(item->getLabel(), first);
    EXPECT_EQ(first->getParent(), item);
    EXPECT_TRUE(first->getAnchorPoint().equals(Vec2::ZERO));
    EXPECT_TRUE(item->getContentSize().equals(Size(50, 20)));
    EXPECT_EQ(item->getString(), "Start");

    // setString goes to the label and the item resizes with it: two characters give 20 by 20.
    item->setString("Go");
    EXPECT_EQ(first->getString(), "Go");
    EXPECT_TRUE(item->getContentSize().equals(Size(20, 20)));

    // The same label again changes nothing: it is not cleaned up or removed.
    scene->addChild(item);
    busy(first);
    item->setLabel(first);
    EXPECT_EQ(first->getParent(), item);
    EXPECT_EQ(item->getChildrenCount(), 1);
    // The label's long action survives, so setting the same label skipped the cleanup that a
    // replaced label gets.
    EXPECT_FALSE(cleanedUp(first));

    // A new label replaces the old one, which is cleaned up.
    TextNode* second = TextNode::create("Continue");
    // The old label is removed with cleanup and the item resizes: "Continue" has eight characters,
    // 80 by 20. The child count stays at one.
    item->setLabel(second);
    EXPECT_EQ(item->getLabel(), second);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_TRUE(cleanedUp(first));
    EXPECT_TRUE(item->getContentSize().equals(Size(80, 20)));
    EXPECT_EQ(item->getChildrenCount(), 1);

    // A node that belongs elsewhere is refused.
    Node* elsewhere = sized(1, 1);
    scene->addChild(elsewhere);
    // captureLog collects what the engine logs during the call, so the refusal is checked by its
    // message; the item keeps its current label.
    const std::string log = captureLog([&] { item->setLabel(elsewhere); });
    EXPECT_NE(log.find("MenuItemLabel::setLabel : the label already has a parent"), std::string::npos) << log;
    EXPECT_EQ(item->getLabel(), second);

    // A label that shows no text.
    MenuItemLabel* bare = MenuItemLabel::create(sized(5, 5));
    EXPECT_EQ(bare->getString(), "");
    const std::string noText = captureLog([&] { bare->setString("x"); });
    EXPECT_NE(noText.find("MenuItemLabel::setString : the label shows no text"), std::string::npos) << noText;
    // A null label is accepted and leaves the label slot empty.
    EXPECT_EQ(MenuItemLabel::create(nullptr)->getLabel(), nullptr);
}

TEST_F(MenuItemTest, AnAtlasFontItemNeedsItsCharacterMap)
{
    // The PNG is 100 by 20 and the item uses cells of 10 by 20 starting at '0', so "42" measures
    // two cells, 20 by 20.
    writePng("digits.png", 100, 20, {255, 255, 255, 255});
    MenuItemAtlasFont* item = MenuItemAtlasFont::create("42", "digits.png", 10, 20, '0');
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getString(), "42");
    EXPECT_TRUE(item->getContentSize().equals(Size(20, 20)));

    MenuItemAtlasFont* missing = nullptr;
    // A missing file makes create return null and log the reason instead of returning a half-made
    // item.
    const std::string log = captureLog([&] { missing = MenuItemAtlasFont::create("1", "none.png", 10, 20, '0'); });
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(log.find("MenuItemAtlasFont::initWithString : cannot make a label from 'none.png'"), std::string::npos)
        << log;
}

TEST_F(MenuItemTest, SpriteItemsShowTheImageOfTheirState)
{
    // Each case says which optional images exist and gives the expected shown() string in four
    // states: normal, selected, disabled, and selected while disabled.
    struct Case
    {
        const char* name;
        bool selectedImage;
        bool disabledImage;
        const char* normal;
        const char* selected;
        const char* disabled;
        const char* disabledSelected;
    };
    const Case cases[] = {
        {"all three", true, true, "N", "S", "D", "S"},
        {"no disabled image: stays normal", true, false, "N", "S", "N", "S"},
        {"no selected image", false, true, "N", "N", "D", "N"},
        {"normal only", false, false, "N", "N", "N", "N"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The three images differ in size, yet the item takes only the normal image's 30 by 20.
        MenuItemSprite* item = MenuItemSprite::create(sized(30, 20), c.selectedImage ? sized(31, 21) : nullptr,
                                                      c.disabledImage ? sized(32, 22) : nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->getContentSize().equals(Size(30, 20)));
        EXPECT_TRUE(item->getNormalImage()->getAnchorPoint().equals(Vec2::ZERO));
        EXPECT_EQ(shown(item), c.normal);
        item->selected();
        EXPECT_EQ(shown(item), c.selected);
        item->unselected();
        EXPECT_EQ(shown(item), c.normal);
        // Disabling shows the disabled image if there is one and otherwise leaves the normal image
        // visible.
        item->setEnabled(false);
        EXPECT_EQ(shown(item), c.disabled);
        // Selection shows the selected image even while disabled.
        item->selected();
        EXPECT_EQ(shown(item), c.disabledSelected);
        item->unselected();
        // Unselecting before enabling lets the last check see the plain normal state.
        item->setEnabled(true);
        EXPECT_EQ(shown(item), c.normal);
    }

    // Without a normal image, selecting changes no image.
    MenuItemSprite* empty = MenuItemSprite::create(nullptr, sized(5, 5));
    empty->selected();
    EXPECT_FALSE(empty->getSelectedImage()->isVisible());
    EXPECT_TRUE(empty->getContentSize().equals(Size::ZERO));
}

TEST_F(MenuItemTest, SpriteImagesAreReplacedButNeverSetTwice)
{
    Node* normal = sized(30, 20, "normal");
    Node* selected = sized(30, 20, "selected");
    Node* disabled = sized(30, 20, "disabled");
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
    scene->addChild(item);
    // Every image gets a long action so that any cleanup done by a setter shows through cleanedUp.
    for (Node* image : {normal, selected, disabled})
        busy(image);

    // Each image again into its own slot, and the normal image into the
    // other slots: nothing is added, removed or cleaned up.
    item->setNormalImage(normal);
    item->setSelectedImage(selected);
    item->setDisabledImage(disabled);
    // Setting the normal image into another slot is ignored, so the selected and disabled slots
    // keep their own images.
    item->setSelectedImage(normal);
    item->setDisabledImage(normal);
    EXPECT_EQ(item->getChildrenCount(), 3);
    for (Node* image : {normal, selected, disabled})
    {
        EXPECT_EQ(image->getParent(), item) << image->getName();
        EXPECT_FALSE(cleanedUp(image)) << image->getName();
    }
    EXPECT_EQ(item->getSelectedImage(), selected);
    EXPECT_EQ(item->getDisabledImage(), disabled);

    // An image of another slot, or of another parent, is refused.
    Node* elsewhere = sized(1, 1);
    scene->addChild(elsewhere);
    const std::string log = captureLog([&] {
        // selected is already the item's child through another slot, so it counts as having a
        // parent; elsewhere belongs to the scene. Both setters only log and keep their current
        // image.
        item->setDisabledImage(selected);
        item->setNormalImage(elsewhere);
    });
    EXPECT_NE(log.find("MenuItemSprite::setDisabledImage : the image already has a parent"), std::string::npos) << log;
    EXPECT_NE(log.find("MenuItemSprite::setNormalImage : the image already has a parent"), std::string::npos) << log;
    EXPECT_EQ(item->getDisabledImage(), disabled);
    EXPECT_EQ(item->getNormalImage(), normal);

    // A new image replaces the old, which is cleaned up; the normal one sizes the item.
    Node* bigger = sized(60, 40, "bigger");
    // The new normal image resizes the item to 60 by 40; the old one is removed and cleaned up.
    item->setNormalImage(bigger);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_TRUE(cleanedUp(normal));
    EXPECT_TRUE(item->getContentSize().equals(Size(60, 40)));
    Node* other = sized(5, 5, "other");
    // A smaller selected image leaves the size at 60 by 40, since only the normal slot sizes the
    // item.
    item->setSelectedImage(other);
    EXPECT_EQ(selected->getParent(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(Size(60, 40)));

    // Null clears a slot.
    item->setDisabledImage(nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_EQ(disabled->getParent(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 2);
}

TEST_F(MenuItemTest, ImageItemsLoadTheirFiles)
{
    // Two 30 by 20 files: the item loads each into a Sprite and sizes itself by the normal one.
    // With no third file the disabled slot stays empty.
    writePng("normal.png", 30, 20, {255, 0, 0, 255});
    writePng("pressed.png", 30, 20, {0, 255, 0, 255});
    MenuItemImage* item = MenuItemImage::create("normal.png", "pressed.png");
    ASSERT_NE(item, nullptr);
    EXPECT_NE(dynamic_cast<Sprite*>(item->getNormalImage()), nullptr);
    EXPECT_NE(dynamic_cast<Sprite*>(item->getSelectedImage()), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 20)));

    // The no-argument form makes an enabled item with no images at all.
    MenuItemImage* empty = MenuItemImage::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNormalImage(), nullptr);
    EXPECT_TRUE(empty->isEnabled());

    writePng("wide.png", 64, 10, {0, 0, 255, 255});
    Sprite* sheet = Sprite::create("wide.png");
    ASSERT_NE(sheet, nullptr);
    // The frame is the first 16 by 10 of the 64 by 10 texture, so the item's size comes from the
    // frame, not from the file.
    SpriteFrame* frame = SpriteFrame::createWithTexture(sheet->getTexture(), Rect(0, 0, 16, 10));
    // The same frame goes into all three slots, yet three children appear, so each slot gets its
    // own sprite node.
    empty->setNormalSpriteFrame(frame);
    empty->setSelectedSpriteFrame(frame);
    empty->setDisabledSpriteFrame(frame);
    ASSERT_NE(empty->getNormalImage(), nullptr);
    EXPECT_TRUE(empty->getContentSize().equals(Size(16, 10)));
    EXPECT_NE(empty->getSelectedImage(), nullptr);
    EXPECT_NE(empty->getDisabledImage(), nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 3);
}

TEST_F(MenuItemTest, TogglesCycleBeforeTheirCallback)
{
    // Sub-items are 10, 20 and 30 points wide by 20 high, so the toggle's size shows which one is
    // shown.
    MenuItem* items[] = {MenuItemLabel::create(TextNode::create("a")), MenuItemLabel::create(TextNode::create("bb")),
                         MenuItemLabel::create(TextNode::create("ccc"))};
    std::vector<unsigned int> seen;
    MenuItemToggle* toggle = nullptr;
    // The callback reads the index when it runs, so the recorded values show the index after
    // activation has advanced it; the nullptr ends the variadic list.
    toggle = MenuItemToggle::createWithCallback([&](Ref*) { seen.push_back(toggle->getSelectedIndex()); }, items[0],
                                                items[1], items[2], nullptr);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->getSubItems().size(), 3);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getSelectedItem(), items[0]);
    EXPECT_EQ(items[0]->getParent(), toggle);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(10, 20)));
    // The shown sub-item sits at the centre of the toggle: half of 10 by 20 is (5, 10).
    EXPECT_TRUE(items[0]->getPosition().equals(Vec2(5, 10)));

    // Only the selected sub-item is a child. Switching removes the old one, adds the new one, and
    // the toggle takes its 30 by 20 size.
    toggle->setSelectedIndex(2);
    EXPECT_EQ(items[0]->getParent(), nullptr);
    EXPECT_EQ(items[2]->getParent(), toggle);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(30, 20)));
    // Activation advances the index before the callback and wraps around: from 2 it goes to 0,
    // then to 1.
    toggle->activate();
    EXPECT_EQ(seen, (std::vector<unsigned int>{0}));
    EXPECT_EQ(items[0]->getParent(), toggle);
    toggle->activate();
    EXPECT_EQ(seen, (std::vector<unsigned int>{0, 1}));
    EXPECT_EQ(toggle->getChildrenCount(), 1);

    // Selection passes to the shown sub-item, the enabled state to all.
    toggle->selected();
    EXPECT_TRUE(items[1]->isSelected());
    toggle->unselected();
    EXPECT_FALSE(items[1]->isSelected());
    // Disabling the toggle disables every sub-item, including those not shown. A disabled toggle's
    // activation neither cycles nor calls back.
    toggle->setEnabled(false);
    for (MenuItem* item : items)
        EXPECT_FALSE(item->isEnabled());
    toggle->activate();
    EXPECT_EQ(seen.size(), 2u);
    toggle->setEnabled(true);
    EXPECT_TRUE(items[2]->isEnabled());

    // Cleanup reaches the sub-items not shown.
    busy(items[0]);
    toggle->cleanup();
    EXPECT_TRUE(cleanedUp(items[0]));

    // Out of range: refused, nothing changes.
    const std::string log = captureLog([&] { toggle->setSelectedIndex(3); });
    EXPECT_NE(log.find("MenuItemToggle::setSelectedIndex : index 3 outside the 3 sub-items"), std::string::npos) << log;
    // Index 3 is one past the last of three sub-items; the index and the shown item stay at 1.
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    EXPECT_EQ(toggle->getSelectedItem(), items[1]);
}

TEST_F(MenuItemTest, AToggleWithoutSubItemsDoesNothing)
{
    ScopedScriptEngine scripted;
    int callbacks = 0;
    MenuItemToggle* toggle = MenuItemToggle::create();
    ASSERT_NE(toggle, nullptr);
    toggle->setCallback([&](Ref*) { ++callbacks; });
    // With no sub-items the index is the NO_SELECTION marker, not 0. None of the calls below
    // changes it, runs the callback or reaches the script engine.
    EXPECT_EQ(toggle->getSelectedIndex(), MenuItemToggle::NO_SELECTION);
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    toggle->activate();
    toggle->selected();
    toggle->unselected();
    toggle->setSelectedIndex(0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(scripted.engine->calls.empty());
    EXPECT_EQ(toggle->getChildrenCount(), 0);

    // Items added later: the first activation shows the first of them.
    MenuItem* a = MenuItem::create();
    MenuItem* b = MenuItem::create();
    // Adding sub-items selects none; the index stays unset until activation.
    toggle->addSubItem(a);
    toggle->addSubItem(b);
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    // Activation from no selection moves to index 0 and shows a, then calls back and tells the
    // script once.
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(a->getParent(), toggle);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(scripted.engine->calls.size(), 1u);

    // The one-item form.
    MenuItemToggle* single = MenuItemToggle::create(MenuItem::create());
    EXPECT_EQ(single->getSelectedIndex(), 0u);
    // With a single sub-item, advancing wraps straight back to 0.
    single->activate();
    EXPECT_EQ(single->getSelectedIndex(), 0u);
}

TEST_F(MenuItemTest, FontItemsTakeTheDefaultsOfTheirMaking)
{
    // These defaults belong to the class, not to an item, and hold for the whole process.
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);
    EXPECT_EQ(MenuItemFont::getFontName(), "Marker Felt");

    MenuItemFont* early = MenuItemFont::create("Options");
    ASSERT_NE(early, nullptr);
    // The font item's label is a Label made with the default system font and size, and the item's
    // size matches the label's.
    auto* earlyLabel = dynamic_cast<Label*>(early->getLabel());
    ASSERT_NE(earlyLabel, nullptr);
    EXPECT_EQ(early->getFontSizeObj(), 32);
    EXPECT_EQ(early->getFontNameObj(), "Marker Felt");
    EXPECT_EQ(earlyLabel->getSystemFontName(), "Marker Felt");
    EXPECT_EQ(earlyLabel->getSystemFontSize(), 32.0f);
    EXPECT_EQ(earlyLabel->getString(), "Options");
    EXPECT_EQ(early->getString(), "Options");
    EXPECT_TRUE(earlyLabel->getAnchorPoint().equals(Vec2::ZERO));
    EXPECT_GT(early->getContentSize().width, 0.0f);
    EXPECT_TRUE(early->getContentSize().equals(earlyLabel->getContentSize()));

    // New defaults reach only the items made afterwards.
    MenuItemFont::setFontName("DejaVu Sans");
    MenuItemFont::setFontSize(12);
    MenuItemFont* late = MenuItemFont::create("Options", [](Ref*) {});
    MenuItemFont::setFontName("Marker Felt");
    MenuItemFont::setFontSize(32);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getFontNameObj(), "DejaVu Sans");
    EXPECT_EQ(late->getFontSizeObj(), 12);
    EXPECT_EQ(early->getFontNameObj(), "Marker Felt");
    // A 12-point label must be shorter than a 32-point one.
    EXPECT_LT(late->getContentSize().height, early->getContentSize().height);

    // Each item's own font, with the content size following the label.
    const float before = late->getContentSize().height;
    // Changing an item's own font size passes it on to its label, and the item's content size is
    // taken again from the label.
    late->setFontSizeObj(48);
    EXPECT_EQ(late->getFontSizeObj(), 48);
    EXPECT_EQ(dynamic_cast<Label*>(late->getLabel())->getSystemFontSize(), 48.0f);
    EXPECT_GT(late->getContentSize().height, before);
    EXPECT_TRUE(late->getContentSize().equals(late->getLabel()->getContentSize()));
    late->setFontNameObj("Marker Felt");
    EXPECT_EQ(late->getFontNameObj(), "Marker Felt");
    EXPECT_EQ(dynamic_cast<Label*>(late->getLabel())->getSystemFontName(), "Marker Felt");

    // It is a label item: it greys and zooms like one.
    early->setEnabled(false);
    // Like any label item, disabling turns its label to 126 grey.
    EXPECT_EQ(earlyLabel->getDisplayedColor(), Color3B(126, 126, 126));
    EXPECT_NE(MenuItemFont::create(), nullptr);
}

// Images and labels are the item's children: taken out in any way, the item
// forgets them rather than keep a pointer to a node that may die.
TEST_F(MenuItemTest, ChildrenTakenOutOfAnItemAreForgotten)
{
    // Each case takes a child out through a different Node path, and every path must reach the
    // item's own bookkeeping.
    struct Case
    {
        const char* name;
        std::function<void(Node* item, Node* child)> remove;
    };
    const Case cases[] = {
        {"removeChild", [](Node* item, Node* child) { item->removeChild(child, true); }},
        {"removeFromParent", [](Node*, Node* child) { child->removeFromParent(); }},
        {"removeChildByName", [](Node* item, Node* child) { item->removeChildByName(child->getName()); }},
        {"removeAllChildren", [](Node* item, Node*) { item->removeAllChildren(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MenuItemSprite* sprite = MenuItemSprite::create(sized(10, 10, "n"), sized(10, 10, "s"), sized(10, 10, "d"));
        MenuItemLabel* label = MenuItemLabel::create(TextNode::create("x"));
        label->getLabel()->setName("label");
        // The retains let clearPool free only the removed children, so the items can still be used
        // below and released at the end.
        sprite->retain();
        label->retain();
        // Only the selected image and the label are removed; the normal and disabled images stay.
        c.remove(sprite, sprite->getSelectedImage());
        c.remove(label, label->getLabel());
        clearPool();

        EXPECT_EQ(sprite->getSelectedImage(), nullptr);
        EXPECT_EQ(label->getLabel(), nullptr);
        // Each of these calls would use the removed child if the item still pointed at it, and
        // after the pool drain that child may be gone.
        sprite->selected();
        sprite->unselected();
        sprite->setEnabled(false);
        sprite->setSelectedImage(sized(10, 10));
        // setString on an item without a label must not reach the old one; setLabel then gives a
        // new label, whose text "z" the item reports.
        label->setString("y");
        label->setLabel(TextNode::create("z"));
        EXPECT_EQ(label->getString(), "z");
        // Balances the retains above.
        sprite->release();
        label->release();
    }
}
