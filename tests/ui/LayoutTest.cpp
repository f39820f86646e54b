/*
 * Exercises the Layout widget itself: its default state, lazy and forced layout passes, global z
 * order, solid, gradient and image backgrounds, stencil and scissor clipping, touch hit tests
 * through clipping ancestors, and cloning. ProbeLayout counts passes through createLayoutManager
 * and exposes the clipping stencil node and the background renderers held among the protected
 * children. The LayoutTest fixture places probes at world rectangles, renders the scene and
 * samples pixels, and counts the director's dirty-draw marks around an action. Pixel checks use
 * near() against the colour constants with the given tolerance.
 */
#include "UITestSupport.h"

#include "core/ObjectFactory.h"
#include "scene/DrawNode.h"
#include "scene/LayerColor.h"
#include "scene/QWHierarchyDraw.h"
#include "ui/Layout.h"
#include "ui/Scale9Sprite.h"

namespace ui_test {
namespace {

using ui::Layout;

// A layout that counts its layout passes and shows its clipping stencil.
class ProbeLayout : public Layout
{
public:
    static ProbeLayout* create() { return createWith(new ProbeLayout()); }

    // Each layout pass asks for a layout manager, so counting calls here counts passes; the base
    // implementation still supplies the manager.
    ui::LayoutManager* createLayoutManager() override
    {
        ++passes;
        return Layout::createLayoutManager();
    }
    DrawNode* stencil() const { return _clippingStencil; }
    // Background renderers live among the protected children, so scanning them finds the colour
    // layer or image sprite of type T; the result is empty when none exists.
    template <typename T> std::vector<T*> renderers() const
    {
        std::vector<T*> found;
        for (Node* child : _protectedChildren)
        {
            if (auto* renderer = dynamic_cast<T*>(child))
                found.push_back(renderer);
        }
        return found;
    }

    // Tests reset this after their setup frames so later counts start from zero.
    int passes = 0;
};

// A filled rectangle over [x0, x1) x [y0, y1) of its parent.
DrawNode* solid(float x0, float y0, float x1, float y1, const Color4F& color)
{
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), color);
    return node;
}

const Pixel kBlack{0, 0, 0, 255};
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

class LayoutTest : public UITest
{
protected:
    // A layout of the size at a world position (its lower left corner) on the scene.
    ProbeLayout* layoutAt(Node* parent, const Rect& world)
    {
        // Layout's default anchor is (0, 0), so converting the world origin into the parent's
        // space puts the layout's lower left corner there.
        ProbeLayout* layout = ProbeLayout::create();
        layout->setContentSize(world.size);
        layout->setPosition(parent->convertToNodeSpace(world.origin));
        parent->addChild(layout);
        return layout;
    }

    // Draws the scene and reads the pixels at the points.
    std::vector<Pixel> drawAndRead(const std::vector<Vec2>& points)
    {
        renderScene();
        std::vector<Pixel> got;
        for (const Vec2& p : points)
            got.push_back(pixel(int(p.x), int(p.y)));
        return got;
    }

    int dirtyMarksDuring(const std::function<void()>& action)
    {
        // The difference in the director's dirty-draw counter isolates the marks made during the
        // action.
        const int before = director->_dirtyDraw;
        action();
        return director->_dirtyDraw - before;
    }
};

TEST_F(LayoutTest, ANewLayoutIsAnEmptyBoxAtItsCorner)
{
    Layout* layout = Layout::create();
    EXPECT_EQ(layout->getContentSize(), Size(0, 0));
    EXPECT_EQ(layout->getAnchorPoint(), Vec2(0, 0));
    EXPECT_FALSE(layout->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(layout->getProtectedChildren().empty()) << "no background renderers";
    EXPECT_EQ(layout->getDescription(), "Layout");
    layout->setContentSize(Size(30, 40));
    EXPECT_EQ(layout->getContentSize(), Size(30, 40)) << "keeps the size it is given";

    // The object factory builds a Layout from its registered name.
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    EXPECT_NE(dynamic_cast<Layout*>(made), nullptr);
}

TEST_F(LayoutTest, ABatchOfChangesGivesOnePassAtTheNextVisit)
{
    ProbeLayout* layout = layoutAt(scene, Rect(0, 0, 200, 200));
    // One frame runs the initial pass, which the reset then discounts.
    frame(layout);
    layout->passes = 0;
    EXPECT_EQ(dirtyMarksDuring([&] { frame(layout); }), 0) << "nothing due";

    // Two children, a type, a size and an explicit request all mark the layout without running a
    // pass before the next visit.
    layout->addChild(Widget::create());
    layout->addChild(Widget::create());
    layout->setLayoutType(Layout::Type::VERTICAL);
    layout->setContentSize(Size(100, 300));
    layout->requestDoLayout();
    EXPECT_EQ(layout->passes, 0) << "lazy";
    frame(layout);
    EXPECT_EQ(layout->passes, 1);
    EXPECT_EQ(dirtyMarksDuring([&] { frame(layout); }), 0);
    EXPECT_EQ(layout->passes, 1);

    // With nothing else changing on screen, the pass is the one drawn change.
    layout->setLayoutType(Layout::Type::VERTICAL);
    layout->requestDoLayout();
    layout->requestDoLayout();
    EXPECT_EQ(dirtyMarksDuring([&] { frame(layout); }), 1);
    EXPECT_EQ(layout->passes, 2);

    layout->forceDoLayout();
    EXPECT_EQ(layout->passes, 3) << "forced: at once";
    layout->removeAllChildren();
    frame(layout);
    EXPECT_EQ(layout->passes, 4) << "removing children asks for a pass";
}

TEST_F(LayoutTest, ChildrenTakeTheLayoutsGlobalZOrder)
{
    Layout* layout = Layout::create();
    // The global z order is pushed to children when they are added and again when it changes; the
    // name and local z order passed to addChild stay with the widget.
    layout->setGlobalZOrder(5);
    Node* plain = Node::create();
    Widget* widget = Widget::create();
    layout->addChild(plain);
    layout->addChild(widget, 3, "w");
    EXPECT_EQ(plain->getGlobalZOrder(), 5);
    EXPECT_EQ(widget->getGlobalZOrder(), 5);
    layout->setGlobalZOrder(7);
    EXPECT_EQ(plain->getGlobalZOrder(), 7) << "and follow it";
    EXPECT_EQ(widget->getName(), "w");
    EXPECT_EQ(widget->getLocalZOrder(), 3);

    // A null child is refused with a log line and leaves the count at two.
    const std::string logged = captureLog([&] { layout->addChild(nullptr, 1, 2); });
    EXPECT_NE(logged.find("the child must not be null"), std::string::npos);
    EXPECT_EQ(layout->getChildrenCount(), 2);
}

TEST_F(LayoutTest, ColourTypeSwitchesKeepOneRendererAndTheColours)
{
    ProbeLayout* layout = ProbeLayout::create();
    layout->setContentSize(Size(50, 60));
    // The solid colour and the gradient's start and end colours are stored apart, with opacity and
    // vector, before any renderer exists.
    layout->setBackGroundColor(Color3B(10, 20, 30));
    layout->setBackGroundColor(Color3B(1, 2, 3), Color3B(4, 5, 6));
    layout->setBackGroundColorOpacity(100);
    layout->setBackGroundColorVector(Vec2(1, 0));

    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    // Switching type creates the matching renderer from the stored values, behind content at local
    // z -2 and sized to the layout.
    ASSERT_EQ(layout->renderers<LayerColor>().size(), 1u);
    LayerColor* colour = layout->renderers<LayerColor>()[0];
    EXPECT_EQ(dynamic_cast<LayerGradient*>(colour), nullptr);
    EXPECT_EQ(colour->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(colour->getOpacity(), 100);
    EXPECT_EQ(colour->getContentSize(), Size(50, 60));
    EXPECT_EQ(colour->getLocalZOrder(), -2);

    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    // A LayerGradient is itself a LayerColor, so a count of one shows the solid layer was replaced
    // rather than kept beside it.
    ASSERT_EQ(layout->renderers<LayerColor>().size(), 1u) << "the colour renderer went";
    auto* gradient = dynamic_cast<LayerGradient*>(layout->renderers<LayerColor>()[0]);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(gradient->getEndColor(), Color3B(4, 5, 6));
    EXPECT_EQ(gradient->getVector(), Vec2(1, 0));
    EXPECT_EQ(layout->getBackGroundColor(), Color3B(10, 20, 30)) << "kept for later";
    // Resizing the layout resizes the colour renderer.
    layout->setContentSize(Size(70, 80));
    EXPECT_EQ(gradient->getContentSize(), Size(70, 80));

    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    ASSERT_EQ(layout->renderers<LayerColor>().size(), 1u);
    EXPECT_EQ(layout->renderers<LayerColor>()[0]->getColor(), Color3B(10, 20, 30));
    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    EXPECT_TRUE(layout->renderers<LayerColor>().empty());
}

TEST_F(LayoutTest, BackgroundsByPixels)
{
    // Three 100 x 100 layouts sit side by side at x 20, 140 and 260, each starting at y 20.
    ProbeLayout* solidLayout = layoutAt(scene, Rect(20, 20, 100, 100));
    solidLayout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    solidLayout->setBackGroundColor(Color3B::RED);

    ProbeLayout* gradient = layoutAt(scene, Rect(140, 20, 100, 100));
    gradient->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    gradient->setBackGroundColor(Color3B::RED, Color3B::BLUE); // top to bottom

    ProbeLayout* image = layoutAt(scene, Rect(260, 20, 100, 100));
    image->setBackGroundImage(writePng("green.png", 20, 20, kGreen));
    EXPECT_EQ(image->getBackGroundImageTextureSize(), Size(20, 20));
    EXPECT_EQ(image->getRenderFile().file, "green.png");

    // (70, 70) is the solid layout's centre and (10, 10) lies outside it. (190, 118) and (190, 21)
    // lie just inside the gradient's top and bottom rows and (190, 70) in its middle, halfway
    // between red and blue. (310, 70) is the image layout's centre; (330, 70) lies past the
    // 20-wide image, which spans 300..320.
    const std::vector<Pixel> got = drawAndRead(
        {Vec2(70, 70), Vec2(10, 10), Vec2(190, 118), Vec2(190, 21), Vec2(190, 70), Vec2(310, 70), Vec2(330, 70)});
    EXPECT_TRUE(near(got[0], kRed));
    EXPECT_TRUE(near(got[1], kBlack)) << "outside";
    EXPECT_TRUE(near(got[2], kRed, 8)) << "gradient top";
    EXPECT_TRUE(near(got[3], kBlue, 8)) << "gradient bottom";
    EXPECT_TRUE(near(got[4], Pixel{128, 0, 128, 255}, 6)) << "gradient middle";
    EXPECT_TRUE(near(got[5], kGreen)) << "image centred";
    EXPECT_TRUE(near(got[6], kBlack)) << "nine-slice off: the image keeps its own size";
}

TEST_F(LayoutTest, NineSliceDecidesWhetherTheImageFillsTheLayout)
{
    ProbeLayout* layout = layoutAt(scene, Rect(100, 100, 100, 60));
    // The 20 x 20 image goes into a 100 x 60 layout whose corner is at (100, 100).
    layout->setBackGroundImage(writePng("blue.png", 20, 20, kBlue));
    auto sprite = [&] {
        const auto found = layout->renderers<ui::Scale9Sprite>();
        return found.size() == 1 ? found[0] : nullptr;
    };
    ASSERT_NE(sprite(), nullptr);
    layout->setContentSize(Size(200, 120));
    EXPECT_EQ(sprite()->getContentSize(), Size(20, 20)) << "off: the texture's size on resize";
    // Without nine-slice the sprite sits at the layout's centre, half of 200 x 120.
    EXPECT_EQ(sprite()->getPosition(), Vec2(100, 60));

    // Enabling nine-slice stretches the sprite to the content size, and later resizes carry it
    // along.
    layout->setBackGroundImageScale9Enabled(true);
    EXPECT_EQ(sprite()->getContentSize(), Size(200, 120)) << "on: fills";
    layout->setContentSize(Size(150, 90));
    EXPECT_EQ(sprite()->getContentSize(), Size(150, 90));
    // (105, 105) is 5 inside the layout's lower left corner, covered only by a sprite filling 150
    // x 90; a centred 20 x 20 image would span 165..185 by 135..155.
    EXPECT_TRUE(near(drawAndRead({Vec2(105, 105)})[0], kBlue)) << "corner filled";

    layout->setBackGroundImageScale9Enabled(false);
    EXPECT_EQ(sprite()->getContentSize(), Size(20, 20));

    layout->setBackGroundImage("");
    EXPECT_EQ(layout->getRenderFile().file, "blue.png") << "an empty name keeps the image";
    // Colour and opacity set on the layout are passed to the sprite.
    layout->setBackGroundImageColor(Color3B(1, 2, 3));
    layout->setBackGroundImageOpacity(9);
    EXPECT_EQ(sprite()->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(sprite()->getOpacity(), 9);
    // Removing the image drops the sprite, the texture size and the file name.
    layout->removeBackGroundImage();
    EXPECT_EQ(sprite(), nullptr);
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(0, 0));
    EXPECT_EQ(layout->getRenderFile().file, "");
}

struct ClipCase
{
    const char* name;
    Layout::ClippingType type;
};
// Tests that loop over this list run once per clipping kind.
const std::vector<ClipCase> kClipTypes = {{"stencil", Layout::ClippingType::STENCIL},
                                          {"scissor", Layout::ClippingType::SCISSOR}};

TEST_F(LayoutTest, AChildCrossingTheEdgeDrawsOnlyInside)
{
    for (const ClipCase& c : kClipTypes)
    {
        SCOPED_TRACE(c.name);
        // Emptying the scene keeps the previous case's layouts from covering the samples.
        scene->removeAllChildren();
        ProbeLayout* layout = layoutAt(scene, Rect(100, 100, 100, 100));
        layout->setClippingType(c.type);
        layout->setClippingEnabled(true);
        // The red child spans -50..150 in the layout, 50..250 in the world, so only the layout's
        // own 100..200 square should show it.
        layout->addChild(solid(-50, -50, 150, 150, Color4F::RED));
        // Anchored at the centre the clipping still covers the layout's own rectangle.
        ProbeLayout* centred = layoutAt(scene, Rect(300, 100, 100, 100));
        centred->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Anchor (0.5, 0.5) at (350, 150) keeps the box at 300..400 by 100..200.
        centred->setPosition(Vec2(350, 150));
        centred->setClippingType(c.type);
        centred->setClippingEnabled(true);
        centred->addChild(solid(-50, -50, 150, 150, Color4F::GREEN));

        // The points sample inside and just inside each box and just past its left, right and top
        // edges.
        const std::vector<Pixel> got =
            drawAndRead({Vec2(150, 150), Vec2(102, 102), Vec2(90, 150), Vec2(220, 150), Vec2(150, 210), Vec2(302, 102),
                         Vec2(397, 197), Vec2(290, 150), Vec2(410, 150)});
        EXPECT_TRUE(near(got[0], kRed));
        EXPECT_TRUE(near(got[1], kRed));
        EXPECT_TRUE(near(got[2], kBlack));
        EXPECT_TRUE(near(got[3], kBlack));
        EXPECT_TRUE(near(got[4], kBlack));
        EXPECT_TRUE(near(got[5], kGreen));
        EXPECT_TRUE(near(got[6], kGreen));
        EXPECT_TRUE(near(got[7], kBlack));
        EXPECT_TRUE(near(got[8], kBlack));
    }
    // Neither clipping kind leaves a GL error after drawing.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LayoutTest, NestedScissorLayoutsDrawTheIntersection)
{
    // Outer covers 100..300 by 100..200 and inner 250..350 by 120..170, so the two overlap on
    // 250..300 by 120..170.
    ProbeLayout* outer = layoutAt(scene, Rect(100, 100, 200, 100));
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    outer->setClippingEnabled(true);
    ProbeLayout* inner = layoutAt(outer, Rect(250, 120, 100, 50));
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    inner->setClippingEnabled(true);
    inner->addChild(solid(-200, -200, 300, 300, Color4F::RED));
    // Drawn after the inner layout: only the outer box applies to it.
    DrawNode* after = solid(0, 0, 400, 30, Color4F::GREEN);
    // The green strip spans 100..500 by 100..130 in world space, which the outer box cuts to
    // 100..300.
    outer->addChild(after, 1);
    // The away layout covers 350..400 by 250..300, wholly outside the outer box, so its
    // intersection is empty.
    ProbeLayout* away = layoutAt(outer, Rect(350, 250, 50, 50));
    away->setClippingType(Layout::ClippingType::SCISSOR);
    away->setClippingEnabled(true);
    away->addChild(solid(-500, -500, 500, 500, Color4F::BLUE));

    const std::vector<Pixel> got = drawAndRead({Vec2(275, 150), Vec2(320, 150), Vec2(260, 110), Vec2(150, 110),
                                                Vec2(310, 110), Vec2(150, 150), Vec2(375, 275)});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "never a negative box";
    EXPECT_TRUE(near(got[0], kRed)) << "inside both";
    EXPECT_TRUE(near(got[1], kBlack)) << "inside the inner layout only";
    EXPECT_TRUE(near(got[2], kGreen)) << "the later sibling over the inner layout's corner";
    EXPECT_TRUE(near(got[3], kGreen)) << "the later sibling inside the outer box";
    EXPECT_TRUE(near(got[4], kBlack)) << "the later sibling outside the outer box";
    EXPECT_TRUE(near(got[5], kBlack)) << "nothing else inside";
    EXPECT_TRUE(near(got[6], kBlack)) << "a layout wholly outside draws nothing";

    // The reported rectangle is the intersection with the enclosing scissor box, and an empty
    // intersection reports a zero size.
    EXPECT_EQ(inner->getClippingRect(), Rect(250, 120, 50, 50));
    EXPECT_EQ(away->getClippingRect().size, Size(0, 0));

    // Moved out from under the outer layout, the inner one clips by itself.
    inner->retain();
    inner->removeFromParent();
    scene->addChild(inner);
    inner->setPosition(Vec2(250, 120));
    inner->release();
    // Rendering recomputes the rectangle, now the full 100 x 50, so (320, 150) shows red.
    renderScene();
    EXPECT_EQ(inner->getClippingRect(), Rect(250, 120, 100, 50));
    EXPECT_TRUE(near(pixel(320, 150), kRed));
}

TEST_F(LayoutTest, StencilClippingTwoDeep)
{
    // This uses the scissor test's geometry, with the default stencil clipping on both layouts.
    ProbeLayout* outer = layoutAt(scene, Rect(100, 100, 200, 100));
    outer->setClippingEnabled(true);
    ProbeLayout* inner = layoutAt(outer, Rect(250, 120, 100, 50));
    inner->setClippingEnabled(true);
    inner->addChild(solid(-200, -200, 300, 300, Color4F::RED));
    // The green strip covers world y 100..110, so (150, 105) lies inside it and (260, 110) lies
    // just above it and below the inner layout.
    outer->addChild(solid(0, 0, 400, 10, Color4F::GREEN), 1);

    const std::vector<Pixel> got =
        drawAndRead({Vec2(275, 150), Vec2(320, 150), Vec2(260, 110), Vec2(275, 180), Vec2(150, 105)});
    EXPECT_TRUE(near(got[0], kRed));
    EXPECT_TRUE(near(got[1], kBlack));
    EXPECT_TRUE(near(got[2], kBlack));
    EXPECT_TRUE(near(got[3], kBlack));
    EXPECT_TRUE(near(got[4], kGreen)) << "a sibling after the inner layout, inside the outer";
}

TEST_F(LayoutTest, ClippingTypeAndFlagSwitches)
{
    ProbeLayout* layout = layoutAt(scene, Rect(0, 0, 40, 30));
    // No stencil node exists until clipping is turned on.
    EXPECT_EQ(layout->stencil(), nullptr);
    layout->setClippingEnabled(true);
    ASSERT_NE(layout->stencil(), nullptr) << "stencil type by default";
    EXPECT_TRUE(layout->stencil()->isRunning()) << "entered with the running layout";
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_EQ(layout->stencil(), nullptr) << "scissor needs no stencil node";
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingType(Layout::ClippingType::STENCIL);
    ASSERT_NE(layout->stencil(), nullptr);
    // Turning clipping off removes the stencil node as well.
    layout->setClippingEnabled(false);
    EXPECT_EQ(layout->stencil(), nullptr);
    EXPECT_FALSE(layout->isClippingEnabled());
}

TEST_F(LayoutTest, ListItemsClippedAlikeShareOneStencilSection)
{
    // The items span x 100..150 and 160..210 under a ProtectedNode root, each holding a red child
    // that spills 20 past every edge.
    ProtectedNode* root = ProtectedNode::create();
    scene->addChild(root);
    std::vector<Node*> items;
    for (int i = 0; i < 2; ++i)
    {
        ProbeLayout* item = layoutAt(root, Rect(100 + 60.0f * i, 100, 50, 50));
        item->setClippingEnabled(true);
        item->addChild(solid(-20, -20, 70, 70, Color4F::RED));
        items.push_back(item);
    }
    Renderer* renderer = director->getRenderer();
    const std::vector<Vec2> points = {Vec2(125, 125), Vec2(185, 125), Vec2(155, 125), Vec2(95, 125)};
    // (155, 125) lies in the gap that both spills reach, so black there shows both clips hold;
    // (95, 125) lies left of the first item.
    const std::vector<Pixel> expected = {kRed, kRed, kBlack, kBlack};

    renderer->clearDrawStats();
    std::vector<Pixel> got = drawAndRead(points);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(near(got[i], expected[i])) << "alone, point " << i;
    // This batch count for the ungrouped draw is compared below with the grouped one.
    const auto alone = renderer->getDrawnBatches();

    renderer->clearDrawStats();
    std::vector<bool> ends;
    // runHierarchyWith is given the root and both items, and the recorded callback values show it
    // reports once, with false.
    HierarchyDrawManager::getInstance()->runHierarchyWith(renderer, 1, root, items,
                                                          [&](bool raw) { ends.push_back(raw); });
    got = drawAndRead(points);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(near(got[i], expected[i])) << "grouped, point " << i;
    EXPECT_EQ(ends, std::vector<bool>{false}) << "regrouped";
    // Alone: a stencil clear, the stencil and the content per item. Grouped:
    // the begin step (the clear) runs once for the group.
    EXPECT_EQ(alone, 6u);
    EXPECT_EQ(renderer->getDrawnBatches(), 5u);
}

TEST_F(LayoutTest, TouchesOutsideAClippingLayoutMissItsChildren)
{
    std::vector<std::string> journal;
    ProbeLayout* outer = layoutAt(scene, Rect(100, 100, 200, 100));
    outer->setClippingEnabled(true);
    ProbeLayout* inner = layoutAt(outer, Rect(250, 120, 100, 50));
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    inner->setClippingEnabled(true);
    JournalWidget* w = JournalWidget::create("w", &journal, Size(400, 200));
    w->setTouchEnabled(true);
    // The 400 x 200 widget is placed at world (200, 150) through the inner layout's space, and the
    // cases include points over it but outside one or both clipping boxes.
    w->setPosition(inner->convertToNodeSpace(Vec2(200, 150)));
    inner->addChild(w);

    struct TapCase
    {
        Vec2 point;
        bool hit;
    };
    const std::vector<TapCase> cases = {
        {Vec2(275, 150), true},  // inside both layouts
        {Vec2(320, 150), false}, // inside the inner only
        {Vec2(200, 150), false}, // inside the outer only
        {Vec2(50, 150), false},  // inside the widget only
    };
    // Each tap uses a fresh touch id.
    int id = 0;
    for (const TapCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point);
        journal.clear();
        tap(c.point, ++id);
        // A click is expected only where the point is inside every clipping ancestor; lying within
        // the widget's own bounds is not enough.
        EXPECT_EQ(std::find(journal.begin(), journal.end(), "w click") != journal.end(), c.hit);
    }

    // Outside a dispatch each clipping layout answers with its own hit camera.
    outer->setTouchEnabled(true);
    inner->setTouchEnabled(true);
    w->setTouchEnabled(false);
    inner->setSwallowTouches(false);
    // This tap is dispatched to the two touch-enabled layouts, with the inner one letting the
    // touch through, before the checks below.
    tap(Vec2(275, 150), ++id);
    // (275, 150) is inside both clipping boxes and (200, 150) only inside the outer one, so the
    // check needs every clipping ancestor to contain the point.
    EXPECT_TRUE(w->isClippingParentContainsPoint(Vec2(275, 150)));
    EXPECT_FALSE(w->isClippingParentContainsPoint(Vec2(200, 150)));
}

TEST_F(LayoutTest, AClonedLayoutKeepsItsLooks)
{
    Layout* model = Layout::create();
    model->setContentSize(Size(80, 40));
    model->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    model->setBackGroundColor(Color3B(1, 2, 3), Color3B(4, 5, 6));
    model->setBackGroundColorOpacity(50);
    model->setBackGroundColorVector(Vec2(1, 1));
    model->setLayoutType(Layout::Type::HORIZONTAL);
    model->setClippingType(Layout::ClippingType::SCISSOR);
    model->setClippingEnabled(true);
    model->setLoopFocus(true);
    model->setPassFocusToChild(false);
    model->addChild(Widget::create());
    model->addChild(Node::create());

    // The clone is expected to keep the background, layout type, clipping, focus settings and
    // content size.
    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(copy->getBackGroundStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(copy->getBackGroundEndColor(), Color3B(4, 5, 6));
    EXPECT_EQ(copy->getBackGroundColorOpacity(), 50);
    EXPECT_EQ(copy->getBackGroundColorVector(), Vec2(1, 1));
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_TRUE(copy->isLoopFocus());
    EXPECT_FALSE(copy->isPassFocusToChild());
    EXPECT_EQ(copy->getChildrenCount(), 1) << "widget children only";
    EXPECT_EQ(copy->getContentSize(), Size(80, 40));
}

} // namespace
} // namespace ui_test
