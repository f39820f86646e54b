// The control button: creation forms, per-state titles, colours, nodes and
// backgrounds with their fallbacks, background sizing by margins or a
// preferred size, the zoom while pressed and the touch events.

#include <functional>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "effects/ActionManager.h"
#include "extension/ControlButton.h"
#include "scene/Label.h"
#include "scene/LabelProtocol.h"
#include "ui/Scale9Sprite.h"

namespace controls_test {
namespace {

using extension::ControlButton;
using State = Control::State;
using ui::Scale9Sprite;

// A title of a fixed size that shows a text.
class FixedTitle : public Node, public LabelProtocol
{
public:
    // The content size is fixed and setString only stores the text, so layout depends on the given
    // size alone and can be predicted.
    static FixedTitle* create(const Size& size)
    {
        auto* title = new FixedTitle();
        title->init();
        title->setContentSize(size);
        title->autorelease();
        return title;
    }
    void setString(const std::string& text) override { _text = text; }
    const std::string& getString() const override { return _text; }

private:
    std::string _text = "fixed";
};

// A new Scale9Sprite on each call, so each state can get a background of its own.
Scale9Sprite* background() { return Scale9Sprite::create("button.png"); }

TEST_F(ControlsTest, ButtonCreationForms)
{
    struct Case
    {
        const char* label;
        std::function<ControlButton*()> create;
        std::string title, font;
        float size;
        bool adjust;
    } cases[] = {
        {"no arguments", [] { return ControlButton::create(); }, "", "Helvetica", 12, true},
        {"label and background",
         [] { return ControlButton::create(Label::createWithSystemFont("A", "Arial", 9), background()); }, "A", "Arial",
         9, true},
        {"label, background, no adjusting",
         [] { return ControlButton::create(Label::createWithSystemFont("B", "Arial", 9), background(), false); }, "B",
         "Arial", 9, false},
        {"title, font and size", [] { return ControlButton::create("Go", "Courier", 20); }, "Go", "Courier", 20, true},
        {"background only", [] { return ControlButton::create(background()); }, "", "Arial", 30, false},
    };
    for (const Case& c : cases)
    {
        ControlButton* button = c.create();
        ASSERT_NE(button, nullptr) << c.label;
        EXPECT_EQ(button->getTitleForState(State::NORMAL), c.title) << c.label;
        EXPECT_EQ(button->getTitleTTFForState(State::NORMAL), c.font) << c.label;
        EXPECT_EQ(button->getTitleTTFSizeForState(State::NORMAL), c.size) << c.label;
        EXPECT_EQ(button->doesAdjustBackgroundImage(), c.adjust) << c.label;
        EXPECT_TRUE(button->getZoomOnTouchDown()) << c.label;
        EXPECT_FLOAT_EQ(button->getScaleRatio(), 1.1f) << c.label;
        EXPECT_EQ(button->getAnchorPoint(), Vec2(0.5f, 0.5f)) << c.label;
        EXPECT_FALSE(button->isIgnoreAnchorPointForPosition()) << c.label;
        EXPECT_TRUE(button->isOpacityModifyRGB()) << c.label;
        // With no state set, the current title node and background are the normal state's.
        EXPECT_EQ(button->getTitleLabel(), button->getTitleLabelForState(State::NORMAL)) << c.label;
        EXPECT_EQ(button->getBackgroundSprite(), button->getBackgroundSpriteForState(State::NORMAL)) << c.label;
    }

    // A title node must show a text.
    for (Node* title : {static_cast<Node*>(nullptr), Node::create()})
    {
        ControlButton* button = nullptr;
        // A null title and a plain Node, which has no LabelProtocol, are both refused with a log
        // line.
        const std::string printed = captureLog([&] { button = ControlButton::create(title, background()); });
        EXPECT_EQ(button, nullptr);
        EXPECT_NE(printed.find("tessera: ControlButton: the title node"), std::string::npos) << printed;
    }
}

TEST_F(ControlsTest, ButtonSizesItsBackgroundByMarginsOrPreferredSize)
{
    FixedTitle* title = FixedTitle::create(Size(100, 20));
    ControlButton* button = ControlButton::create(title, background());
    ASSERT_NE(button, nullptr);
    auto sizes = [&] {
        const Size bg = button->getBackgroundSprite()->getContentSize();
        const Size whole = button->getContentSize();
        return std::vector<float>{bg.width, bg.height, whole.width, whole.height};
    };
    // The title's 100 × 20 plus default margins of 8 on each side and 2 above and below give 116 ×
    // 24.
    EXPECT_EQ(sizes(), (std::vector<float>{116, 24, 116, 24})) << "margins 8 and 2";

    // Margins 10 and 5 give 100 + 2 × 10 by 20 + 2 × 5, that is 120 × 30.
    button->setMargins(10, 5);
    EXPECT_EQ(sizes(), (std::vector<float>{120, 30, 120, 30}));
    EXPECT_EQ(button->getHorizontalOrigin(), 10);
    EXPECT_EQ(button->getVerticalMargin(), 5);

    // A preferred size switches adjusting off and sets the size directly.
    button->setPreferredSize(Size(150, 40));
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(sizes(), (std::vector<float>{150, 40, 150, 40}));

    button->setPreferredSize(Size::ZERO);
    EXPECT_TRUE(button->doesAdjustBackgroundImage()) << "0 x 0 turns adjusting back on";
    EXPECT_EQ(sizes(), (std::vector<float>{120, 30, 120, 30}));

    // Not adjusting: the background keeps its own size, a missing side is the title's.
    button->setAdjustBackgroundImage(false);
    EXPECT_EQ(sizes(), (std::vector<float>{120, 30, 120, 30}));
    // With adjusting off, a width of 0 takes the title's 100 while the height stays 50.
    button->getBackgroundSprite()->setPreferredSize(Size(0, 50));
    button->needsLayout();
    EXPECT_EQ(sizes(), (std::vector<float>{100, 50, 100, 50}));

    // The title and the background sit at the centre.
    EXPECT_EQ(title->getPosition(), Vec2(50, 25));
    // (50, 25) is the centre of the 100 × 50 content.
    EXPECT_EQ(button->getBackgroundSprite()->getPosition(), Vec2(50, 25));
}

TEST_F(ControlsTest, ButtonStatesFallBackToNormal)
{
    FixedTitle* title = FixedTitle::create(Size(40, 10));
    ControlButton* button = ControlButton::create(title, background());
    ASSERT_NE(button, nullptr);
    button->setTitleForState("Normal", State::NORMAL);
    button->setTitleColorForState(Color3B(1, 2, 3), State::NORMAL);
    button->setTitleForState("Pressed", State::HIGHLIGHTED);
    button->setTitleColorForState(Color3B(9, 9, 9), State::HIGHLIGHTED);
    Scale9Sprite* pressed = background();
    button->setBackgroundSpriteForState(pressed, State::HIGHLIGHTED);
    FixedTitle* disabledTitle = FixedTitle::create(Size(60, 10));
    button->setTitleLabelForState(disabledTitle, State::DISABLED);

    // The changes add up: each case applies its change on top of the earlier cases' state.
    struct Case
    {
        const char* label;
        std::function<void()> change;
        State state;
        std::string title;
        Color3B colour;
        Node* node;
        Scale9Sprite* background;
    } cases[] = {
        {"normal", [] {}, State::NORMAL, "Normal", Color3B(1, 2, 3), title, nullptr},
        {"highlighted", [&] { button->setHighlighted(true); }, State::HIGHLIGHTED, "Pressed", Color3B(9, 9, 9), title,
         pressed},
        {"highlighted, own title removed", [&] { button->setTitleForState("", State::HIGHLIGHTED); },
         State::HIGHLIGHTED, "Normal", Color3B(9, 9, 9), title, pressed},
        {"disabled", [&] { button->setEnabled(false); }, State::DISABLED, "Normal", Color3B(1, 2, 3), disabledTitle,
         nullptr},
    };
    // Recorded before the loop so the cases without a background of their own can be checked
    // against it.
    Scale9Sprite* normalBackground = button->getBackgroundSpriteForState(State::NORMAL);
    for (const Case& c : cases)
    {
        c.change();
        EXPECT_EQ(button->getState(), c.state) << c.label;
        EXPECT_EQ(button->getCurrentTitle(), c.title) << c.label;
        EXPECT_EQ(button->getCurrentTitleColor(), c.colour) << c.label;
        EXPECT_EQ(button->getTitleLabel(), c.node) << c.label;
        EXPECT_EQ(button->getBackgroundSprite(), c.background ? c.background : normalBackground) << c.label;
        EXPECT_TRUE(c.node->isVisible()) << c.label;
        EXPECT_EQ(c.node->getColor(), c.colour) << c.label;
        EXPECT_EQ(dynamic_cast<LabelProtocol*>(c.node)->getString(), c.title) << c.label;
    }
    // After the loop the normal title node and the highlighted background belong to states that
    // are not current.
    EXPECT_FALSE(title->isVisible()) << "the other states' nodes are hidden";
    EXPECT_FALSE(pressed->isVisible());

    // An empty current title leaves the text alone.
    button->setEnabled(true);
    // An empty current title leaves the node's text as "Normal".
    button->setTitleForState("", State::NORMAL);
    EXPECT_EQ(button->getCurrentTitle(), "");
    EXPECT_EQ(title->getString(), "Normal");
    // 8 is not one of the three states used here; its colour falls back to the normal one.
    EXPECT_EQ(button->getTitleColorForState(static_cast<State>(8)), Color3B(1, 2, 3));
}

TEST_F(ControlsTest, ButtonKeepsANodeSetAgainForItsOwnState)
{
    ControlButton* button = ControlButton::create(FixedTitle::create(Size(40, 10)), background());
    ASSERT_NE(button, nullptr);
    scene->addChild(button);
    // Held only by the button: removing it from the table and the children
    // must not destroy it before it is added back.
    FixedTitle* title = FixedTitle::create(Size(30, 10));
    button->setTitleLabelForState(title, State::HIGHLIGHTED);
    Scale9Sprite* pressed = background();
    button->setBackgroundSpriteForState(pressed, State::HIGHLIGHTED);
    // Draining the autorelease pool leaves the button as the only owner of title and pressed.
    clearPool();
    // Setting the same node again for its own state must keep it alive and a child of the button.
    button->setTitleLabelForState(title, State::HIGHLIGHTED);
    button->setBackgroundSpriteForState(pressed, State::HIGHLIGHTED);
    button->setHighlighted(true);
    EXPECT_EQ(button->getTitleLabel(), title);
    EXPECT_EQ(title->getParent(), button);
    EXPECT_EQ(button->getBackgroundSprite(), pressed);
    EXPECT_EQ(pressed->getParent(), button);
}

TEST_F(ControlsTest, ButtonColourAndOpacityReachEveryState)
{
    ControlButton* button = ControlButton::create(FixedTitle::create(Size(40, 10)), background());
    ASSERT_NE(button, nullptr);
    button->setTitleLabelForState(FixedTitle::create(Size(40, 10)), State::HIGHLIGHTED);
    button->setBackgroundSpriteForState(background(), State::DISABLED);
    button->setColor(Color3B(10, 200, 30));
    // Colour and opacity set on the button reach the title and background of every state.
    button->setOpacity(77);
    std::vector<Node*> nodes;
    for (State state : {State::NORMAL, State::HIGHLIGHTED, State::DISABLED})
    {
        nodes.push_back(button->getTitleLabelForState(state));
        nodes.push_back(button->getBackgroundSpriteForState(state));
    }
    for (Node* node : nodes)
    {
        EXPECT_EQ(node->getColor(), Color3B(10, 200, 30));
        EXPECT_EQ(node->getOpacity(), 77);
    }
}

TEST_F(ControlsTest, ButtonZoomsWhilePressed)
{
    ControlButton* button = ControlButton::create(FixedTitle::create(Size(100, 20)), background());
    ASSERT_NE(button, nullptr);
    button->setPosition(240, 160);
    scene->addChild(button);
    ActionManager* actions = director->getActionManager();

    Touch* touch = touchAt(1, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(button->isPushed());
    // Twenty milliseconds into the zoom, the scale lies between 1 and the ratio 1.1.
    advance(0.02f, 0.01f);
    EXPECT_GT(button->getScale(), 1.0f);
    EXPECT_LT(button->getScale(), 1.1f);
    // Leaving the button starts the zoom back and stops the first one.
    moveTo(touch, Vec2(400, 300));
    send(EventTouch::EventCode::MOVED, touch);
    // One running action on the button shows the zoom back has replaced the zoom in.
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(button), 1u);
    // 0.06 s is enough for the zoom to finish, so the scale ends at exactly 1 or 1.1.
    advance(0.06f, 0.01f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    moveTo(touch, Vec2(240, 160));
    send(EventTouch::EventCode::MOVED, touch);
    advance(0.06f, 0.01f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    send(EventTouch::EventCode::ENDED, touch);
    advance(0.06f, 0.01f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    // Selected and disabled buttons do not zoom when highlighted.
    struct Case
    {
        const char* label;
        std::function<void()> prepare;
    } cases[] = {
        {"selected", [&] { button->setSelected(true); }},
        {"disabled",
         [&] {
             button->setSelected(false);
             button->setEnabled(false);
         }},
    };
    for (const Case& c : cases)
    {
        c.prepare();
        button->setHighlighted(true);
        advance(0.06f, 0.01f);
        EXPECT_FLOAT_EQ(button->getScale(), 1.0f) << c.label;
    }

    button->setEnabled(true);
    button->setZoomOnTouchDown(false);
    // With zooming off, highlighting starts no action.
    button->setHighlighted(true);
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(button), 0u) << "no zoom when switched off";
}

TEST_F(ControlsTest, ButtonTurnsTouchesIntoEvents)
{
    ControlButton* button = ControlButton::create(FixedTitle::create(Size(100, 20)), background());
    ASSERT_NE(button, nullptr);
    button->setPosition(240, 160); // 116 x 24 around it
    scene->addChild(button);
    Recorder recorder;
    recorder.listenTo(button);

    const Vec2 in(240, 160), in2(250, 165), out(240, 250), out2(100, 250);
    // The values recorder.take() is compared with, one per kind of control event.
    const int DOWN = 1, INSIDE = 2, OUTSIDE = 4, ENTER = 8, EXIT = 16, UP_IN = 32, UP_OUT = 64, CANCEL = 128;
    struct Case
    {
        const char* label;
        std::vector<Vec2> path;
        bool cancel;
        std::vector<int> events;
    } cases[] = {
        {"tap", {}, false, {DOWN, UP_IN}},
        {"out and back in", {out, out2, in, in2}, false, {DOWN, EXIT, OUTSIDE, ENTER, INSIDE, UP_IN}},
        {"released outside", {in2, out}, false, {DOWN, INSIDE, EXIT, UP_OUT}},
        {"cancelled", {in2}, true, {DOWN, INSIDE, CANCEL}},
    };
    for (const Case& c : cases)
    {
        // After every path the button must be neither highlighted nor pushed, so the next case
        // starts clean.
        drag(in, c.path, c.cancel);
        EXPECT_EQ(recorder.take(), c.events) << c.label;
        EXPECT_FALSE(button->isHighlighted()) << c.label;
        EXPECT_FALSE(button->isPushed()) << c.label;
    }

    struct Refused
    {
        const char* label;
        std::function<void()> prepare;
        Vec2 at;
    } refused[] = {
        {"outside", [] {}, out},
        {"disabled", [&] { button->setEnabled(false); }, in},
        {"invisible parent",
         [&] {
             button->setEnabled(true);
             scene->setVisible(false);
         },
         in},
    };
    // A touch outside, on a disabled button, or under an invisible parent gives no event.
    for (const Refused& r : refused)
    {
        r.prepare();
        tap(r.at);
        EXPECT_TRUE(recorder.take().empty()) << r.label;
    }
    scene->setVisible(true);

    // A selected button stays unhighlighted while the finger moves and sends no drag event.
    button->setSelected(true);
    // The drag inside sends no INSIDE event, only down and up.
    drag(in, {in2});
    EXPECT_EQ(recorder.take(), (std::vector<int>{DOWN, UP_IN}));
}

} // namespace
} // namespace controls_test
