/*
 * Checks how HBox, VBox and RelativeBox place their children in a layout pass by building a box,
 * adding widgets of known size and anchor, setting the layout parameter the box attached to each
 * child, forcing a layout and comparing positions. The fixture's widget() helper makes a sized
 * widget. Its linear() and relative() helpers fetch the parameter of the expected kind and record
 * a failure when the box supplied none. Expected positions follow from box size, child size,
 * anchor, margins and, in relative boxes, a named reference widget, and the comments trace one of
 * each.
 */
#include "UITestSupport.h"

#include "ui/Boxes.h"

namespace ui_test {
namespace {

using ui::HBox;
using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeBox;
using ui::RelativeLayoutParameter;
using ui::VBox;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

class LayoutManagerTest : public UITest
{
protected:
    // Turning content adaptation off keeps the size given here rather than one derived from
    // content, so every expected position below rests on these sizes. The default centre anchor
    // puts a 40 x 20 widget's position 20 right of and 10 above its lower left corner.
    static Widget* widget(const Size& size, const Vec2& anchor = Vec2(0.5f, 0.5f))
    {
        Widget* w = Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(size);
        w->setAnchorPoint(anchor);
        return w;
    }

    static LinearLayoutParameter* linear(Widget* w)
    {
        // The box attaches the parameter when the child is added or when its type changes. The
        // cast yields null if the parameter is absent or of the other kind, and the EXPECT records
        // that without stopping the test.
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(w->getLayoutParameter());
        EXPECT_NE(parameter, nullptr) << "the layout supplies a linear parameter";
        return parameter;
    }

    static RelativeLayoutParameter* relative(Widget* w)
    {
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(w->getLayoutParameter());
        EXPECT_NE(parameter, nullptr) << "the layout supplies a relative parameter";
        return parameter;
    }
};

TEST_F(LayoutManagerTest, BoxesAreLayoutsOfOneType)
{
    // Each box reports a fixed layout type; the sized RelativeBox overload sets the content size,
    // and its description stays the base Layout one.
    EXPECT_EQ(HBox::create()->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(VBox::create()->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(RelativeBox::create()->getLayoutType(), Layout::Type::RELATIVE);
    RelativeBox* sized = RelativeBox::create(Size(30, 40));
    EXPECT_EQ(sized->getContentSize(), Size(30, 40));
    EXPECT_EQ(sized->getDescription(), "Layout");

    // A type set later supplies the missing parameters to the children there.
    Layout* layout = Layout::create();
    Widget* child = widget(Size(10, 10));
    layout->addChild(child);
    EXPECT_EQ(child->getLayoutParameter(), nullptr) << "absolute: none";
    layout->setLayoutType(Layout::Type::RELATIVE);
    // The helper's own EXPECT checks the kind of parameter; the returned pointer is not needed.
    relative(child);
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    linear(child);
}

TEST_F(LayoutManagerTest, HorizontalGravity)
{
    struct Case
    {
        Gravity gravity;
        float y;
    };
    // The HBox is 300 x 100 and the child 40 x 20 centred, so x is always 20, its half width from
    // the left edge. y is 50 in the middle, 10 at the bottom, and 90 = 100 - 10 at the top, which
    // NONE and the non-vertical RIGHT also give.
    const std::vector<Case> cases = {{Gravity::CENTER_VERTICAL, 50},
                                     {Gravity::BOTTOM, 10},
                                     {Gravity::NONE, 90},
                                     {Gravity::TOP, 90},
                                     {Gravity::RIGHT, 90}};
    for (const Case& c : cases)
    {
        // Tags failures with the gravity's numeric value, since one loop runs every case.
        SCOPED_TRACE(static_cast<int>(c.gravity));
        HBox* box = HBox::create(Size(300, 100));
        Widget* child = widget(Size(40, 20));
        box->addChild(child);
        linear(child)->setGravity(c.gravity);
        // forceDoLayout runs the pass at once, so positions can be read without drawing a frame.
        box->forceDoLayout();
        EXPECT_EQ(child->getPosition(), Vec2(20, c.y));
    }
}

TEST_F(LayoutManagerTest, VerticalGravity)
{
    struct Case
    {
        Gravity gravity;
        float x;
    };
    // In the 200 x 300 VBox y is always 290 = 300 - 10. x is 100 centred, 180 = 200 - 20 on the
    // right, and 20 on the left, which NONE and the non-horizontal BOTTOM also give.
    const std::vector<Case> cases = {{Gravity::CENTER_HORIZONTAL, 100},
                                     {Gravity::RIGHT, 180},
                                     {Gravity::NONE, 20},
                                     {Gravity::LEFT, 20},
                                     {Gravity::BOTTOM, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.gravity));
        VBox* box = VBox::create(Size(200, 300));
        Widget* child = widget(Size(40, 20));
        box->addChild(child);
        linear(child)->setGravity(c.gravity);
        box->forceDoLayout();
        EXPECT_EQ(child->getPosition(), Vec2(c.x, 290));
    }
}

TEST_F(LayoutManagerTest, MarginsChainAndScaledChildrenTakeTheirScaledSize)
{
    HBox* hbox = HBox::create(Size(300, 100));
    VBox* vbox = VBox::create(Size(200, 300));
    // Both boxes get the same children and margins, built afresh per box; Margin reads as left,
    // top, right, bottom, as the traces below show.
    for (Layout* box : std::vector<Layout*>{hbox, vbox})
    {
        Widget* first = widget(Size(40, 20));
        // Anchored at (0, 0) so its position is its lower left corner, and scaled by 2 so the
        // layout has to use 60 x 20 rather than 30 x 10.
        Widget* scaled = widget(Size(30, 10), Vec2(0, 0));
        scaled->setScale(2);
        Widget* last = widget(Size(10, 10), Vec2(0, 0));
        box->addChild(first);
        box->addChild(Node::create()); // not a widget: skipped
        box->addChild(scaled);
        box->addChild(last);
        linear(first)->setMargin(Margin(5, 6, 7, 8));
        linear(scaled)->setMargin(Margin(3, 4, 0, 2));
        box->forceDoLayout();
        if (box == hbox)
        {
            // Left margin 5 plus half width 20 gives 25; the top 100, less top margin 6 and half
            // height 10, gives 84.
            EXPECT_EQ(first->getPosition(), Vec2(25, 84));
            // The first ends at 45, plus its right margin 7 and the own left margin 3.
            EXPECT_EQ(scaled->getPosition(), Vec2(55, 76)) << "60 x 20 when scaled";
            // The scaled widget ends at 55 + 60 = 115 with no right margin; top alignment gives
            // 100 - 10 = 90.
            EXPECT_EQ(last->getPosition(), Vec2(115, 90));
        }
        else
        {
            // x is again 5 + 20; y is 300 - 6 - 10 = 284, so the first's lower edge is 274.
            EXPECT_EQ(first->getPosition(), Vec2(25, 284));
            // The first ends at 274, less its bottom margin 8 and the own top margin 4.
            EXPECT_EQ(scaled->getPosition(), Vec2(3, 242));
            // The scaled widget's lower edge 242, less its bottom margin 2, leaves 240 as the last
            // widget's top, so its corner is at 230; with no left margin x is 0.
            EXPECT_EQ(last->getPosition(), Vec2(0, 230));
        }
    }
}

TEST_F(LayoutManagerTest, OnlyTheHorizontalPassUpdatesPositionPercents)
{
    HBox* hbox = HBox::create(Size(200, 100));
    VBox* vbox = VBox::create(Size(200, 100));
    // Both boxes are on the scene and 200 x 100, each with a centred 40 x 20 child, so both
    // children land at (20, 90).
    scene->addChild(hbox);
    scene->addChild(vbox);
    Widget* h = widget(Size(40, 20));
    Widget* v = widget(Size(40, 20));
    hbox->addChild(h);
    vbox->addChild(v);
    hbox->forceDoLayout();
    vbox->forceDoLayout();
    EXPECT_EQ(h->getPosition(), Vec2(20, 90));
    // The horizontal pass stores 20 / 200 = 0.1 and 90 / 100 = 0.9; the vertical pass leaves the
    // percent at zero though the position is the same.
    EXPECT_EQ(h->getPositionPercent(), Vec2(0.1f, 0.9f));
    EXPECT_EQ(v->getPosition(), Vec2(20, 90));
    EXPECT_EQ(v->getPositionPercent(), Vec2(0, 0));
}

TEST_F(LayoutManagerTest, EveryRelativeAlignmentWithItsMarginRule)
{
    // The reference: 60 x 40 centred in 300 x 200, so its box is 120..180 x 80..120.
    // The placed widget: 20 x 10 anchored (0.25, 0.75), margin left 1, top 2, right 3, bottom 4,
    // listed before the reference, so alignments against it wait for the second pass.
    struct Case
    {
        int align;
        Vec2 position;
    };
    // Each number is cast to an alignment in enumeration order, and the anchor sits 5 right of and
    // 7.5 above the placed widget's corner. In case 0, x = 0 + left margin 1 + 5 = 6 and y = 200 -
    // top margin 2 - 2.5 = 195.5. In case 10, x = 120 + 1 + 5 = 126 and y = 120 + bottom margin 4
    // + 7.5 = 131.5. Case 12 gives x = 180 - 20 - right margin 3 + 5 = 162. Centred cases ignore
    // margins on that axis: 150 - 10 + 5 = 145.
    const std::vector<Case> cases = {
        {0, Vec2(6, 195.5f)},    {1, Vec2(6, 195.5f)},    {2, Vec2(145, 195.5f)},  {3, Vec2(282, 195.5f)},
        {4, Vec2(6, 102.5f)},    {5, Vec2(145, 102.5f)},  {6, Vec2(282, 102.5f)},  {7, Vec2(6, 11.5f)},
        {8, Vec2(145, 11.5f)},   {9, Vec2(282, 11.5f)},   {10, Vec2(126, 131.5f)}, {11, Vec2(145, 131.5f)},
        {12, Vec2(162, 131.5f)}, {13, Vec2(102, 115.5f)}, {14, Vec2(102, 102.5f)}, {15, Vec2(102, 91.5f)},
        {16, Vec2(186, 115.5f)}, {17, Vec2(186, 102.5f)}, {18, Vec2(186, 91.5f)},  {19, Vec2(126, 75.5f)},
        {20, Vec2(145, 75.5f)},  {21, Vec2(162, 75.5f)},  {22, Vec2(0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.align);
        RelativeBox* box = RelativeBox::create(Size(300, 200));
        Widget* placed = widget(Size(20, 10), Vec2(0.25f, 0.75f));
        Widget* reference = widget(Size(60, 40));
        box->addChild(placed);
        box->addChild(reference);
        relative(reference)->setAlign(Align::CENTER_IN_PARENT);
        relative(reference)->setRelativeName("ref");
        relative(placed)->setAlign(static_cast<Align>(c.align));
        relative(placed)->setRelativeToWidgetName("ref");
        relative(placed)->setMargin(Margin(1, 2, 3, 4));
        // (-7, -7) would show through if the pass left the widget alone; every expected value
        // differs from it, with case 22 ending at (0, 0).
        placed->setPosition(Vec2(-7, -7));
        box->forceDoLayout();
        // The reference, listed second, is centred at (150, 100) in the 300 x 200 box.
        EXPECT_EQ(reference->getPosition(), Vec2(150, 100));
        EXPECT_EQ(placed->getPosition(), c.position);
    }
}

TEST_F(LayoutManagerTest, RelativeReferencesThatCannotBeResolved)
{
    RelativeBox* box = RelativeBox::create(Size(300, 200));
    Widget* a = widget(Size(10, 10));
    Widget* b = widget(Size(10, 10));
    Widget* lost = widget(Size(20, 10), Vec2(0, 0));
    Widget* linearChild = widget(Size(10, 10));
    Node* plain = Node::create();
    for (Node* child : std::vector<Node*>{a, b, lost, linearChild, plain})
        box->addChild(child);
    // a below b and b below a: neither is ever placed.
    relative(a)->setRelativeName("a");
    relative(b)->setRelativeName("b");
    relative(a)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    relative(a)->setRelativeToWidgetName("b");
    relative(b)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    relative(b)->setRelativeToWidgetName("a");
    relative(lost)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    relative(lost)->setRelativeToWidgetName("nobody");
    relative(lost)->setMargin(Margin(1, 2, 3, 4));
    // Replacing the relative parameter with a linear one makes the relative pass skip this child.
    linearChild->setLayoutParameter(LinearLayoutParameter::create());
    a->setPosition(Vec2(7, 8));
    b->setPosition(Vec2(9, 10));
    linearChild->setPosition(Vec2(11, 12));
    plain->setPosition(Vec2(13, 14));

    // Neither the cycle nor the unknown name is expected to produce any log output.
    const std::string logged = captureLog([&] { box->forceDoLayout(); });
    EXPECT_EQ(logged, "");
    EXPECT_EQ(a->getPosition(), Vec2(7, 8)) << "a cycle keeps its positions";
    EXPECT_EQ(b->getPosition(), Vec2(9, 10));
    // With no widget named nobody, x = 0 + left margin 1 and y = 0 - top margin 2.
    EXPECT_EQ(lost->getPosition(), Vec2(1, -2)) << "an unknown name: (0, 0) and the margin rule";
    EXPECT_EQ(linearChild->getPosition(), Vec2(11, 12)) << "a parameter of another kind: skipped";
    EXPECT_EQ(plain->getPosition(), Vec2(13, 14));
}

TEST_F(LayoutManagerTest, TheFirstWidgetCarryingANameIsTheReference)
{
    RelativeBox* box = RelativeBox::create(Size(300, 200));
    Widget* first = widget(Size(10, 10), Vec2(0, 0));
    Widget* second = widget(Size(10, 10), Vec2(0, 0));
    Widget* placed = widget(Size(10, 10), Vec2(0, 0));
    box->addChild(placed);
    box->addChild(first);
    box->addChild(second);
    relative(first)->setRelativeName("twin");
    relative(first)->setAlign(Align::PARENT_TOP_RIGHT);
    relative(second)->setRelativeName("twin");
    relative(second)->setAlign(Align::PARENT_LEFT_BOTTOM);
    relative(placed)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    relative(placed)->setRelativeToWidgetName("twin");
    box->forceDoLayout();
    // first sits at the top right, (290, 190) for a 10 x 10 widget anchored at (0, 0), and below
    // it with left edges aligned is (290, 190 - 10). Taking second, at the lower left, would have
    // given (0, -10).
    EXPECT_EQ(placed->getPosition(), Vec2(290, 180));

    // A long chain listed backwards is resolved one widget per pass.
    RelativeBox* chain = RelativeBox::create(Size(100, 1000));
    std::vector<Widget*> widgets;
    // Widget i is aligned below widget i + 1, and widget 39 has a name but no alignment.
    for (int i = 0; i < 40; ++i)
    {
        Widget* w = widget(Size(10, 10), Vec2(0, 0));
        chain->addChild(w);
        relative(w)->setRelativeName(std::to_string(i));
        if (i < 39)
        {
            relative(w)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
            relative(w)->setRelativeToWidgetName(std::to_string(i + 1));
        }
        widgets.push_back(w);
    }
    chain->forceDoLayout();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(widgets[i]->getPosition(), Vec2(0, 990 - 10.0f * (39 - i))) << i;
}

} // namespace
} // namespace ui_test
