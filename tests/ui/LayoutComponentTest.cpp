/*
 * Checks how a LayoutComponent turns its node's place inside the parent into margins and percents,
 * and how refreshLayout turns them back after the parent is resized. Most tests start from one
 * fixture layout, then set edges, stretch or percent flags, resize the parent, refresh, and
 * compare the owner with worked numbers. Other tests cover which flags clear each other, setters
 * with and without a parent, one refresh reaching nested nodes, and a widget whose percent setters
 * go through its component.
 */
#include "UITestSupport.h"

#include "ui/Helper.h"
#include "ui/LayoutComponent.h"

namespace ui_test {
namespace {

using ui::LayoutComponent;
using HEdge = LayoutComponent::HorizontalEdge;
using VEdge = LayoutComponent::VerticalEdge;

class LayoutComponentTest : public UITest
{
protected:
    void TearDown() override
    {
        // One test switches the layout system off globally; turning it back on here keeps that
        // from reaching later tests, even if that test stops early.
        ui::Helper::changeLayoutSystemActiveState(true);
        UITest::TearDown();
    }

    // A 100 x 50 owner anchored at its centre, at (200, 100) in a 400 x 300 parent.
    LayoutComponent* placeOwner()
    {
        parent = Node::create();
        parent->setContentSize(Size(400, 300));
        scene->addChild(parent);
        owner = Node::create();
        owner->setContentSize(Size(100, 50));
        owner->setAnchorPoint(Vec2(0.5f, 0.5f));
        parent->addChild(owner);
        LayoutComponent* component = LayoutComponent::bindLayoutComponent(owner);
        // With the centre anchor, (200, 100) puts the owner's box from 150 to 250 across and 75 to
        // 125 up.
        component->setPosition(Vec2(200, 100));
        return component;
    }

    Node* parent = nullptr;
    Node* owner = nullptr;
};

TEST_F(LayoutComponentTest, MarginsAreDistancesToTheParentsEdges)
{
    LayoutComponent* component = placeOwner();
    // Left 150 is the owner's left edge (200 - 50); right 150 is 400 - 250; bottom 75 is 100 - 25;
    // top 175 is 300 - 125.
    EXPECT_EQ(component->getLeftMargin(), 150);
    EXPECT_EQ(component->getRightMargin(), 150);
    EXPECT_EQ(component->getBottomMargin(), 75);
    EXPECT_EQ(component->getTopMargin(), 175);
    EXPECT_FLOAT_EQ(component->getPositionPercentX(), 0.5f);
    // Percents are of the parent: 200 / 400 = 0.5 and 100 / 300 = 1/3.
    EXPECT_FLOAT_EQ(component->getPositionPercentY(), 1.0f / 3.0f);
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(owner), component) << "one component per node";
    EXPECT_EQ(component->getName(), "__ui_layout");
}

TEST_F(LayoutComponentTest, RefreshPlacesTheOwnerByItsEdges)
{
    // configure runs on a fresh fixture owner, the parent then takes parentSize, and after
    // refreshLayout the owner must sit at position with size.
    struct RefreshCase
    {
        const char* name;
        std::function<void(LayoutComponent*)> configure;
        Size parentSize;
        Vec2 position;
        Size size;
    };
    const std::vector<RefreshCase> cases = {
        {"right edge",
         [](LayoutComponent* c) {
             // Right margin 20 in a 500-wide parent puts the right edge at 480 and the centre at
             // 480 - 50 = 430.
             c->setHorizontalEdge(HEdge::Right);
             c->setRightMargin(20);
         },
         Size(500, 300), Vec2(430, 100), Size(100, 50)},
        {"left edge",
         [](LayoutComponent* c) {
             c->setHorizontalEdge(HEdge::Left);
             c->setLeftMargin(30);
         },
         Size(500, 300), Vec2(80, 100), Size(100, 50)},
        {"centre stretch narrower than its margins",
         [](LayoutComponent* c) {
             // 15 - 10 - 10 is negative, so the width is expected at 0 and the centre at the left
             // margin, 10.
             c->setHorizontalEdge(HEdge::Center);
             c->setStretchWidthEnabled(true);
             c->setLeftMargin(10);
             c->setRightMargin(10);
         },
         Size(15, 300), Vec2(10, 100), Size(0, 50)},
        {"centre stretch",
         [](LayoutComponent* c) {
             // 500 - 10 - 10 = 480 wide, centre 10 + 240 = 250.
             c->setHorizontalEdge(HEdge::Center);
             c->setStretchWidthEnabled(true);
             c->setLeftMargin(10);
             c->setRightMargin(10);
         },
         Size(500, 300), Vec2(250, 100), Size(480, 50)},
        {"centre by percent",
         [](LayoutComponent* c) {
             // The centre edge places by percent: 0.1 of 500 is 50.
             c->setHorizontalEdge(HEdge::Center);
             c->setPositionPercentX(0.1f);
         },
         Size(500, 300), Vec2(50, 100), Size(100, 50)},
        {"no edge, percents",
         [](LayoutComponent* c) {
             c->setPositionPercentXEnabled(true);
             c->setPositionPercentX(0.25f);
             c->setPercentWidthEnabled(true);
             c->setPercentWidth(0.5f);
         },
         Size(500, 300), Vec2(125, 100), Size(250, 50)},
        {"no edge, stretch",
         [](LayoutComponent* c) {
             // Stretch with no edge still takes the percent width, 250, and keeps the left margin
             // of 150, so the centre is 150 + 125.
             c->setStretchWidthEnabled(true);
             c->setPercentWidth(0.5f);
         },
         Size(500, 300), Vec2(150 + 125, 100), Size(250, 50)},
        {"top edge",
         [](LayoutComponent* c) {
             // Parent height stays 300: top at 280, centre 280 - 25 = 255.
             c->setVerticalEdge(VEdge::Top);
             c->setTopMargin(20);
         },
         Size(400, 300), Vec2(200, 255), Size(100, 50)},
        {"bottom edge, percent height",
         [](LayoutComponent* c) {
             // Set under the 300-tall parent, the percent makes the owner 150 tall with 25 below
             // it; the refresh keeps that margin at height 100, centre 25 + 50 = 75.
             c->setVerticalEdge(VEdge::Bottom);
             c->setPercentHeightEnabled(true);
             c->setPercentHeight(0.5f);
         },
         Size(400, 200), Vec2(200, 75), Size(100, 100)},
        {"vertical centre stretch",
         [](LayoutComponent* c) {
             // 300 - 20 = 280 tall, centre 10 + 140 = 150.
             c->setVerticalEdge(VEdge::Center);
             c->setStretchHeightEnabled(true);
             c->setTopMargin(10);
             c->setBottomMargin(10);
         },
         Size(400, 300), Vec2(200, 150), Size(100, 280)},
        {"percent only keeps the edges still",
         [](LayoutComponent* c) {
             // Percent only ignores both edges and no percent is enabled, so the 500 x 600 parent
             // changes nothing.
             c->setHorizontalEdge(HEdge::Right);
             c->setVerticalEdge(VEdge::Center);
             c->setPercentOnlyEnabled(true);
         },
         Size(500, 600), Vec2(200, 100), Size(100, 50)},
        {"percent only still applies percents",
         [](LayoutComponent* c) {
             c->setPercentOnlyEnabled(true);
             c->setStretchWidthEnabled(true); // not applied: percent only
             c->setPositionPercentXEnabled(true);
             c->setPositionPercentX(0.5f);
         },
         Size(500, 300), Vec2(250, 100), Size(100, 50)},
        {"inactive",
         [](LayoutComponent* c) {
             c->setHorizontalEdge(HEdge::Right);
             c->setActiveEnabled(false);
         },
         Size(500, 300), Vec2(200, 100), Size(100, 50)},
    };
    for (const RefreshCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayoutComponent* component = placeOwner();
        c.configure(component);
        parent->setContentSize(c.parentSize);
        component->refreshLayout();
        EXPECT_EQ(owner->getPosition(), c.position);
        EXPECT_EQ(owner->getContentSize(), c.size);
        // The whole parent goes so the next case rebuilds the fixture afresh.
        parent->removeFromParent();
    }
}

// Per axis an edge and position percent clear each other, as do stretch and percent size; percent
// content size stands apart.
TEST_F(LayoutComponentTest, EdgeAndPercentFlagsClearEachOther)
{
    struct FlagCase
    {
        const char* name;
        std::function<void(LayoutComponent*)> steps;
        std::function<bool(LayoutComponent*)> holds;
    };
    const std::vector<FlagCase> cases = {
        {"an edge clears percent x",
         [](LayoutComponent* c) {
             c->setPositionPercentXEnabled(true);
             c->setHorizontalEdge(HEdge::Left);
         },
         [](LayoutComponent* c) { return !c->isPositionPercentXEnabled() && c->getHorizontalEdge() == HEdge::Left; }},
        {"no edge keeps percent x",
         [](LayoutComponent* c) {
             c->setPositionPercentXEnabled(true);
             c->setHorizontalEdge(HEdge::None);
         },
         [](LayoutComponent* c) { return c->isPositionPercentXEnabled(); }},
        {"percent x clears the edge",
         [](LayoutComponent* c) {
             c->setHorizontalEdge(HEdge::Right);
             c->setPositionPercentXEnabled(true);
         },
         [](LayoutComponent* c) { return c->getHorizontalEdge() == HEdge::None; }},
        {"an edge clears percent y",
         [](LayoutComponent* c) {
             c->setPositionPercentYEnabled(true);
             c->setVerticalEdge(VEdge::Top);
         },
         [](LayoutComponent* c) { return !c->isPositionPercentYEnabled(); }},
        {"percent y clears the edge",
         [](LayoutComponent* c) {
             c->setVerticalEdge(VEdge::Center);
             c->setPositionPercentYEnabled(true);
         },
         [](LayoutComponent* c) { return c->getVerticalEdge() == VEdge::None; }},
        {"stretch clears percent width",
         [](LayoutComponent* c) {
             c->setPercentWidthEnabled(true);
             c->setStretchWidthEnabled(true);
         },
         [](LayoutComponent* c) { return !c->isPercentWidthEnabled() && c->isStretchWidthEnabled(); }},
        {"percent height clears stretch",
         [](LayoutComponent* c) {
             c->setStretchHeightEnabled(true);
             c->setPercentHeightEnabled(true);
         },
         [](LayoutComponent* c) { return !c->isStretchHeightEnabled() && c->isPercentHeightEnabled(); }},
        {"percent content size leaves stretch alone",
         [](LayoutComponent* c) {
             c->setStretchWidthEnabled(true);
             c->setUsingPercentContentSize(true);
         },
         [](LayoutComponent* c) { return c->isStretchWidthEnabled() && c->getUsingPercentContentSize(); }},
    };
    for (const FlagCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayoutComponent* component = LayoutComponent::create();
        c.steps(component);
        EXPECT_TRUE(c.holds(component));
    }
}

TEST_F(LayoutComponentTest, SettersThroughTheComponent)
{
    LayoutComponent* component = placeOwner();
    // The anchor moves, the owner does not.
    const Rect before = owner->getBoundingBox();
    // The bounding box origin stays at (150, 75), so the position becomes that corner and the
    // margins, measured from the box, keep their values.
    component->setAnchorPosition(Vec2(0, 0));
    EXPECT_EQ(owner->getBoundingBox().origin, before.origin);
    EXPECT_EQ(owner->getPosition(), Vec2(150, 75));
    EXPECT_EQ(component->getLeftMargin(), 150);

    // 200 / 400 and 150 / 300 give 0.5; the box now runs 150 to 350, so 400 - 350 = 50 on the
    // right.
    component->setSize(Size(200, 150));
    EXPECT_EQ(component->getPercentWidth(), 0.5f);
    EXPECT_EQ(component->getPercentHeight(), 0.5f);
    EXPECT_EQ(component->getRightMargin(), 50);

    // Under a parent without extent a percent size is no size.
    parent->setContentSize(Size(0, 0));
    component->setPercentWidthEnabled(true);
    // With a zero-wide parent the percent comes out as 0 and so does the width.
    component->setSizeWidth(80);
    EXPECT_EQ(component->getPercentWidth(), 0);
    EXPECT_EQ(owner->getContentSize().width, 0);
    component->setSizeHeight(90);
    EXPECT_EQ(owner->getContentSize().height, 90) << "the height is not a percent one";

    // Without a parent the owner is set directly.
    Node* alone = Node::create();
    LayoutComponent* loose = LayoutComponent::bindLayoutComponent(alone);
    loose->setPosition(Vec2(5, 6));
    loose->setSize(Size(7, 8));
    EXPECT_EQ(alone->getPosition(), Vec2(5, 6));
    EXPECT_EQ(alone->getContentSize(), Size(7, 8));
    loose->refreshLayout(); // no parent: nothing
    EXPECT_EQ(alone->getContentSize(), Size(7, 8));
    EXPECT_EQ(LayoutComponent::create()->getSize(), Size::ZERO) << "an unattached component answers zero";
}

// Three nested nodes, each half its parent's size and at 100 percent of its parent's width.
TEST_F(LayoutComponentTest, OneRefreshReachesTheWholeTree)
{
    Node* stage = Node::create();
    stage->setContentSize(Size(400, 300));
    scene->addChild(stage);
    std::vector<Node*> levels;
    Node* above = stage;
    for (int i = 0; i < 3; ++i)
    {
        Node* node = Node::create();
        above->addChild(node);
        LayoutComponent* component = LayoutComponent::bindLayoutComponent(node);
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(Vec2(0.5f, 0.5f));
        component->setPositionPercentXEnabled(true);
        component->setPositionPercentX(1.0f);
        levels.push_back(node);
        above = node;
    }
    // 400 x 300 halves three times: 200 x 150, 100 x 75, 50 x 37.5.
    EXPECT_EQ(levels[2]->getContentSize(), Size(50, 37.5f));

    stage->setContentSize(Size(800, 600));
    LayoutComponent::bindLayoutComponent(levels[0])->refreshLayout();
    EXPECT_EQ(levels[0]->getContentSize(), Size(400, 300));
    EXPECT_EQ(levels[1]->getContentSize(), Size(200, 150));
    // The same halving from 800 x 600; the deepest node's x is 1.0 times its parent's 200 width.
    EXPECT_EQ(levels[2]->getContentSize(), Size(100, 75));
    EXPECT_EQ(levels[2]->getPosition().x, 200);

    // Switched off, the pass stops below the refreshed node.
    ui::Helper::changeLayoutSystemActiveState(false);
    stage->setContentSize(Size(400, 300));
    LayoutComponent::bindLayoutComponent(levels[0])->refreshLayout();
    EXPECT_EQ(levels[0]->getContentSize(), Size(200, 150));
    // Unchanged from before: refreshed, it would have become 100 x 75.
    EXPECT_EQ(levels[1]->getContentSize(), Size(200, 150));
    ui::Helper::changeLayoutSystemActiveState(true);
    // doLayout on the stage brings every level back to the halving of 400 x 300.
    ui::Helper::doLayout(stage);
    EXPECT_EQ(levels[2]->getContentSize(), Size(50, 37.5f));
}

// Percent size and position go through the widget's component and survive doLayout on a resized
// parent.
TEST_F(LayoutComponentTest, AWidgetRoutesPercentsThroughItsComponent)
{
    Node* stage = Node::create();
    stage->setContentSize(Size(400, 300));
    scene->addChild(stage);
    std::vector<std::string> journal;
    JournalWidget* w = JournalWidget::create("w", &journal, Size(10, 10));
    w->setLayoutComponentEnabled(true);
    w->setPosition(Vec2(7, 7));
    stage->addChild(w);
    EXPECT_EQ(w->getPosition(), Vec2(7, 7)) << "entering leaves a component-placed widget alone";

    w->setSizePercent(Vec2(0.5f, 0.25f));
    EXPECT_EQ(w->getContentSize(), Size(200, 75));
    EXPECT_EQ(w->getSizePercent(), Vec2(0.5f, 0.25f));
    w->setPositionType(Widget::PositionType::PERCENT);
    w->setPositionPercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(w->getPosition(), Vec2(200, 150));
    EXPECT_EQ(w->getPositionPercent(), Vec2(0.5f, 0.5f));
    // The widget's own accessor returns the component that binding finds.
    EXPECT_EQ(w->getOrCreateLayoutComponent(), LayoutComponent::bindLayoutComponent(w));

    stage->setContentSize(Size(200, 100));
    ui::Helper::doLayout(stage);
    // New parent 200 x 100: the same percents give 100 x 25 and position (100, 50).
    EXPECT_EQ(w->getContentSize(), Size(100, 25));
    EXPECT_EQ(w->getPosition(), Vec2(100, 50));
}

} // namespace
} // namespace ui_test
