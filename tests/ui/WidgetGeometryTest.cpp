/*
 * Tests of widget geometry and copying, each run in a fixture over the running scene. Every
 * JournalWidget made in a test writes its entries into the fixture's journal, and the tests count
 * entries with countOf to check how often a hook ran. The tests cover percent size and position
 * measured against a parent, when size changes fire and which size wins, flipping versus the
 * node's own scale, mirrored drawing and culling, one stored layout parameter per kind, cloning of
 * layout parameters, and widget cloning. Pixel checks depend on renderScene drawing the scene
 * before pixel is read.
 */
#include "UITestSupport.h"

#include "scene/LayerColor.h"
#include "ui/LayoutParameter.h"

namespace ui_test {
namespace {

using Journal = std::vector<std::string>;
using ui::LayoutParameter;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;

// gtest builds a new fixture object for each TEST_F, so each test starts with an empty journal.
class WidgetGeometryTest : public UITest
{
protected:
    // JournalWidget and its touch and click listeners keep a raw pointer to this vector rather
    // than a copy.
    Journal journal;
};

// Counts only exact matches. Entries are "name what", so "w size" counts w's size hook and never
// "u size".
long countOf(const Journal& journal, const std::string& entry)
{
    return std::count(journal.begin(), journal.end(), entry);
}

// Parent 200x100, child asking for half its size at 25 percent across and half up. Expected:
// 200*0.5 by 100*0.5 gives 100x50, and 200*0.25 by 100*0.5 places it at (50, 50).
TEST_F(WidgetGeometryTest, PercentSizeAndPositionFollowTheParentWidget)
{
    JournalWidget* parent = JournalWidget::create("p", &journal, Size(200, 100));
    JournalWidget* child = JournalWidget::create("c", &journal, Size(10, 10));
    // Without this the content size would follow the renderer's size instead of the custom size.
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.5f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.25f, 0.5f));
    parent->addChild(child);
    EXPECT_EQ(child->getContentSize(), Size(10, 10)) << "percents wait for the stage";

    // Entering the running scene is what applies the stored percents.
    scene->addChild(parent);
    EXPECT_EQ(child->getContentSize(), Size(100, 50));
    EXPECT_EQ(child->getCustomSize(), Size(100, 50));
    EXPECT_EQ(child->getPosition(), Vec2(50, 50));

    // Widening the parent to 300 refits the running child: 300*0.5 gives 150 wide, and 300*0.25
    // puts it at x 75.
    parent->setContentSize(Size(300, 100));
    EXPECT_EQ(child->getContentSize(), Size(150, 50));
    EXPECT_EQ(child->getPosition(), Vec2(75, 50));

    // While running, absolute sizes and positions keep the percents up to date.
    child->setSizeType(Widget::SizeType::ABSOLUTE);
    child->setContentSize(Size(60, 25));
    // The percents follow the new size: 60/300 gives 0.2 and 25/100 gives 0.25.
    EXPECT_EQ(child->getSizePercent(), Vec2(0.2f, 0.25f));
    // Still resizes under ABSOLUTE: 0.1*300 gives 30 and 1.0*100 gives 100.
    child->setSizePercent(Vec2(0.1f, 1.0f));
    EXPECT_EQ(child->getContentSize(), Size(30, 100));
}

TEST_F(WidgetGeometryTest, PositionPercentOfARunningWidget)
{
    struct PercentCase
    {
        const char* name;
        bool parentIsWidget;
        Size parentSize;
        Vec2 expected;
    };
    // A position of (60, 30) in a 200x100 parent gives 60/200 and 30/100, both 0.3. A zero-width
    // parent gives zero in both axes rather than a division by zero. The only plain-node case has
    // a zero width.
    const std::vector<PercentCase> cases = {
        {"widget parent", true, Size(200, 100), Vec2(0.3f, 0.3f)},
        {"widget parent without width", true, Size(0, 100), Vec2::ZERO},
        {"node parent without width", false, Size(0, 100), Vec2::ZERO},
    };
    for (const PercentCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Node* parent =
            c.parentIsWidget ? static_cast<Node*>(JournalWidget::create("p", &journal, c.parentSize)) : Node::create();
        // A plain node gets its size only here. For a widget parent this repeats the size given to
        // create.
        parent->setContentSize(c.parentSize);
        JournalWidget* child = JournalWidget::create("c", &journal);
        child->setPositionPercent(Vec2(0.9f, 0.9f)); // stored, replaced when the child enters
        child->setPosition(Vec2(60, 30));
        parent->addChild(child);
        scene->addChild(parent);
        // Set again while running, so the percent is recomputed from the parent rather than taken
        // from the stored 0.9.
        child->setPosition(Vec2(60, 30));
        EXPECT_EQ(child->getPositionPercent(), c.expected);
        EXPECT_EQ(child->getPosition(), Vec2(60, 30));
        // Leaves the scene empty of parents for the next case.
        parent->removeFromParent();
    }
}

TEST_F(WidgetGeometryTest, SizeChangesAndTheNaturalSize)
{
    JournalWidget* w = JournalWidget::create("w", &journal, Size(100, 50));
    // Discards the entries create produced, so only the calls below are counted.
    journal.clear();
    w->setContentSize(Size(100, 50));
    EXPECT_EQ(countOf(journal, "w size"), 0) << "an equal size changes nothing";
    w->setContentSize(Size(120, 50));
    EXPECT_EQ(countOf(journal, "w size"), 1);

    // Ignoring its size (the default), the widget takes its renderer's size
    // and keeps the asked one.
    w->setNaturalSize(Size(30, 20));
    EXPECT_TRUE(w->isIgnoreContentAdaptWithSize());
    // The asked size goes into the custom size, while the content size stays at the renderer's
    // 30x20.
    w->setContentSize(Size(100, 60));
    EXPECT_EQ(w->getContentSize(), Size(30, 20));
    EXPECT_EQ(w->getCustomSize(), Size(100, 60));
    w->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(w->getContentSize(), Size(100, 60));
    w->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(w->getContentSize(), Size(30, 20));

    // A widget of unified size keeps its custom size and flag.
    JournalWidget* unified = JournalWidget::create("u", &journal, Size(80, 40));
    unified->setUnifySizeEnabled(true);
    unified->setNaturalSize(Size(10, 10));
    unified->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(unified->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(unified->getContentSize(), Size(80, 40));
}

// getScaleX reports the scale as set. nodeScaleX reads Node's value, which carries the mirror
// sign, so a later setScaleX or setScale keeps the minus sign while flipped.
TEST_F(WidgetGeometryTest, FlippingNegatesOnlyTheNodeScale)
{
    JournalWidget* w = JournalWidget::create("w", &journal);
    w->setScaleX(2);
    w->setFlippedX(true);
    EXPECT_EQ(w->getScaleX(), 2);
    EXPECT_EQ(w->nodeScaleX(), -2);
    w->setScaleX(3);
    EXPECT_EQ(w->getScaleX(), 3);
    EXPECT_EQ(w->nodeScaleX(), -3) << "still mirrored";
    w->setScale(1.5f);
    EXPECT_EQ(w->getScale(), 1.5f);
    EXPECT_EQ(w->nodeScaleX(), -1.5f);
    EXPECT_EQ(w->getScaleY(), 1.5f);
    // Flipping Y and unflipping X: X's node scale turns positive again, and getScaleY still
    // reports 1.5 without a sign.
    w->setFlippedY(true);
    w->setFlippedX(false);
    EXPECT_EQ(w->nodeScaleX(), 1.5f);
    EXPECT_EQ(w->getScaleY(), 1.5f);
    EXPECT_TRUE(w->isFlippedY());
}

TEST_F(WidgetGeometryTest, AFlippedWidgetDrawsMirrored)
{
    // Red on the left half, green on the right; at scale 2 the widget spans x 140..340.
    auto build = [this] {
        JournalWidget* w = JournalWidget::create("w", &journal, Size(100, 50));
        w->setPosition(Vec2(240, 160));
        // Protected children of local size 50x50. The second starts at local x 50, so the two
        // halves meet at the anchor.
        w->addProtectedChild(LayerColor::create(Color4B(255, 0, 0, 255), 50, 50));
        LayerColor* right = LayerColor::create(Color4B(0, 255, 0, 255), 50, 50);
        right->setPosition(Vec2(50, 0));
        w->addProtectedChild(right);
        w->setScaleX(2);
        scene->addChild(w);
        return w;
    };
    const Pixel red{255, 0, 0, 255};
    const Pixel green{0, 255, 0, 255};

    JournalWidget* w = build();
    renderScene();
    // x 160 falls in the left half (140..240) and x 320 in the right half (240..340).
    EXPECT_TRUE(near(pixel(160, 160), red));
    EXPECT_TRUE(near(pixel(320, 160), green));

    w->setFlippedX(true);
    renderScene();
    // Under a negative scale the halves swap sides about x 240.
    EXPECT_TRUE(near(pixel(160, 160), green)) << "mirrored about its anchor";
    EXPECT_TRUE(near(pixel(320, 160), red));
    // x 130 is 10 pixels left of the 140 edge, so it must stay background black.
    EXPECT_TRUE(near(pixel(130, 160), Pixel{0, 0, 0, 255})) << "and still twice as wide, no wider";

    // Hidden by culling: refitted, but neither it nor its children drawn.
    LayerColor* child = LayerColor::create(Color4B(0, 0, 255, 255), 20, 20);
    w->addChild(child);
    w->setCullingHide(true);
    journal.clear();
    renderScene();
    // Culling hide still lets the render pass call adaptRenderers exactly once.
    EXPECT_EQ(countOf(journal, "w adapt"), 1);
    EXPECT_TRUE(near(pixel(160, 160), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(330, 140), Pixel{0, 0, 0, 255}));
    // Being invisible skips the refit as well as the drawing.
    w->setVisible(false);
    journal.clear();
    renderScene();
    EXPECT_EQ(countOf(journal, "w adapt"), 0) << "an invisible widget is not refitted";
}

TEST_F(WidgetGeometryTest, OneLayoutParameterPerKind)
{
    // No parameter is stored until one is set.
    JournalWidget* w = JournalWidget::create("w", &journal);
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    w->setLayoutParameter(linear);
    // Linear and relative go into separate slots, and the last one set becomes current.
    w->setLayoutParameter(relative);
    // Passing null leaves the current parameter in place.
    w->setLayoutParameter(nullptr);
    EXPECT_EQ(w->getLayoutParameter(), relative);
    // A count of 2 means the widget still holds the linear parameter beside the creation
    // reference.
    EXPECT_EQ(linear->getReferenceCount(), 2u) << "the linear one is kept";
    // Switching back reuses the stored linear object.
    w->setLayoutParameter(linear);
    EXPECT_EQ(w->getLayoutParameter(), linear);

    // Same kind, so this takes the linear slot and releases the old one (count back to 1). The
    // relative slot keeps its hold (count 2).
    w->setLayoutParameter(LinearLayoutParameter::create());
    EXPECT_NE(w->getLayoutParameter(), linear) << "a second linear parameter replaces the first";
    EXPECT_EQ(linear->getReferenceCount(), 1u);
    EXPECT_EQ(relative->getReferenceCount(), 2u);
}

TEST_F(WidgetGeometryTest, LayoutParametersCloneTheirOwnKind)
{
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(1, 2, 3, 4));
    linear->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setMargin(Margin(5, 6, 7, 8));
    relative->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_CENTER);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("other");
    // Set directly so the test can see that clone does not carry it over.
    relative->_put = true;

    // clone is expected to return a distinct object of the same concrete kind, with its kind's own
    // fields.
    auto* linearCopy = dynamic_cast<LinearLayoutParameter*>(linear->clone());
    ASSERT_NE(linearCopy, nullptr);
    EXPECT_NE(linearCopy, linear);
    EXPECT_TRUE(linearCopy->getMargin().equals(Margin(1, 2, 3, 4)));
    EXPECT_EQ(linearCopy->getGravity(), LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);

    auto* relativeCopy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(relativeCopy, nullptr);
    EXPECT_TRUE(relativeCopy->getMargin().equals(Margin(5, 6, 7, 8)));
    EXPECT_EQ(relativeCopy->getAlign(), RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_CENTER);
    EXPECT_EQ(relativeCopy->getRelativeName(), "me");
    EXPECT_EQ(relativeCopy->getRelativeToWidgetName(), "other");
    EXPECT_FALSE(relativeCopy->_put) << "the placed flag belongs to a pass";

    // Across kinds only the margin goes.
    LinearLayoutParameter* fromRelative = LinearLayoutParameter::create();
    // Between kinds, copyProperties passes the margin and leaves the gravity or alignment at NONE.
    fromRelative->copyProperties(relative);
    EXPECT_TRUE(fromRelative->getMargin().equals(Margin(5, 6, 7, 8)));
    EXPECT_EQ(fromRelative->getGravity(), LinearLayoutParameter::LinearGravity::NONE);
    RelativeLayoutParameter* fromLinear = RelativeLayoutParameter::create();
    fromLinear->copyProperties(linear);
    EXPECT_TRUE(fromLinear->getMargin().equals(Margin(1, 2, 3, 4)));
    EXPECT_EQ(fromLinear->getAlign(), RelativeLayoutParameter::RelativeAlign::NONE);
    // A plain LayoutParameter clones to a parameter of type NONE.
    EXPECT_EQ(LayoutParameter::create()->clone()->getLayoutType(), LayoutParameter::Type::NONE);
}

TEST_F(WidgetGeometryTest, CloneCopiesPropertiesAndWidgetChildren)
{
    // Named "model" by create, which is why the "name" row below has no setter.
    JournalWidget* model = JournalWidget::create("model", &journal, Size(80, 40));
    struct Property
    {
        const char* name;
        std::function<void(Widget*)> set;
        std::function<bool(Widget*, Widget*)> same;
    };
    // Each row pairs a setter for the model with a comparator run on model and copy. Every value
    // differs from the defaults the comparators would otherwise match.
    const std::vector<Property> properties = {
        {"enabled", [](Widget* w) { w->setEnabled(false); },
         [](Widget* a, Widget* b) { return a->isEnabled() == b->isEnabled(); }},
        {"visible", [](Widget* w) { w->setVisible(false); },
         [](Widget* a, Widget* b) { return a->isVisible() == b->isVisible(); }},
        {"touch", [](Widget* w) { w->setTouchEnabled(true); },
         [](Widget* a, Widget* b) { return a->isTouchEnabled() == b->isTouchEnabled(); }},
        {"z order", [](Widget* w) { w->setLocalZOrder(7); },
         [](Widget* a, Widget* b) { return a->getLocalZOrder() == b->getLocalZOrder(); }},
        {"tag", [](Widget* w) { w->setTag(12); }, [](Widget* a, Widget* b) { return a->getTag() == b->getTag(); }},
        {"name", nullptr, [](Widget* a, Widget* b) { return a->getName() == b->getName(); }},
        {"action tag", [](Widget* w) { w->setActionTag(99); },
         [](Widget* a, Widget* b) { return a->getActionTag() == b->getActionTag(); }},
        {"ignore size", [](Widget* w) { w->ignoreContentAdaptWithSize(false); },
         [](Widget* a, Widget* b) { return a->isIgnoreContentAdaptWithSize() == b->isIgnoreContentAdaptWithSize(); }},
        {"size", [](Widget* w) { w->setContentSize(Size(90, 45)); },
         [](Widget* a, Widget* b) {
             return a->getContentSize().equals(b->getContentSize()) && a->getCustomSize().equals(b->getCustomSize());
         }},
        {"size type", [](Widget* w) { w->setSizeType(Widget::SizeType::PERCENT); },
         [](Widget* a, Widget* b) { return a->getSizeType() == b->getSizeType(); }},
        {"size percent", [](Widget* w) { w->setSizePercent(Vec2(0.4f, 0.6f)); },
         [](Widget* a, Widget* b) { return a->getSizePercent() == b->getSizePercent(); }},
        {"position type", [](Widget* w) { w->setPositionType(Widget::PositionType::PERCENT); },
         [](Widget* a, Widget* b) { return a->getPositionType() == b->getPositionType(); }},
        {"position percent", [](Widget* w) { w->setPositionPercent(Vec2(0.1f, 0.2f)); },
         [](Widget* a, Widget* b) { return a->getPositionPercent() == b->getPositionPercent(); }},
        {"position", [](Widget* w) { w->setPosition(Vec2(11, 22)); },
         [](Widget* a, Widget* b) { return a->getPosition() == b->getPosition(); }},
        {"anchor", [](Widget* w) { w->setAnchorPoint(Vec2(0.2f, 0.8f)); },
         [](Widget* a, Widget* b) { return a->getAnchorPoint() == b->getAnchorPoint(); }},
        {"scale and flip",
         [](Widget* w) {
             w->setScaleX(2);
             w->setScaleY(3);
             w->setFlippedX(true);
         },
         [](Widget* a, Widget* b) {
             // Comparing both getScaleX and nodeScaleX checks that the copy keeps the mirror sign,
             // not just the magnitude.
             return a->getScaleX() == b->getScaleX() && a->getScaleY() == b->getScaleY() &&
                    a->isFlippedX() == b->isFlippedX() &&
                    static_cast<JournalWidget*>(a)->nodeScaleX() == static_cast<JournalWidget*>(b)->nodeScaleX();
         }},
        {"rotation",
         [](Widget* w) {
             w->setRotationSkewX(30);
             w->setRotationSkewY(40);
         },
         [](Widget* a, Widget* b) {
             return a->getRotationSkewX() == b->getRotationSkewX() && a->getRotationSkewY() == b->getRotationSkewY();
         }},
        {"colour and opacity",
         [](Widget* w) {
             w->setColor(Color3B(1, 2, 3));
             w->setOpacity(77);
             w->setCascadeColorEnabled(true);
         },
         [](Widget* a, Widget* b) {
             return a->getColor() == b->getColor() && a->getOpacity() == b->getOpacity() &&
                    a->isCascadeColorEnabled() == b->isCascadeColorEnabled();
         }},
        {"focus", [](Widget* w) { w->setFocusEnabled(false); },
         [](Widget* a, Widget* b) { return a->isFocusEnabled() == b->isFocusEnabled(); }},
        {"propagation", [](Widget* w) { w->setPropagateTouchEvents(false); },
         [](Widget* a, Widget* b) { return a->isPropagateTouchEvents() == b->isPropagateTouchEvents(); }},
    };
    // Applied in table order. The position percent and position rows run after the size and
    // position types are set.
    for (const Property& p : properties)
    {
        if (p.set)
            p.set(model);
    }
    model->addCCSEventListener([this](Ref*, int code) { journal.push_back("editor " + std::to_string(code)); });
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(1, 2, 3, 4));
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setRelativeName("r");
    // Both kinds are stored. Linear is set last, so it is the current one to be cloned.
    model->setLayoutParameter(relative);
    model->setLayoutParameter(linear);

    JournalWidget* child = JournalWidget::create("child", &journal);
    child->addChild(JournalWidget::create("grandchild", &journal));
    model->addChild(child);
    // A plain Node beside the widget child, to show that clone skips it.
    model->addChild(Node::create()); // plain nodes are not cloned

    // Clearing first means the copy-special entries below come only from clone.
    journal.clear();
    auto* copy = dynamic_cast<JournalWidget*>(model->clone());
    ASSERT_NE(copy, nullptr) << "each class clones into its own kind";
    EXPECT_NE(copy, model);
    for (const Property& p : properties)
        EXPECT_TRUE(p.same(model, copy)) << p.name;
    // copySpecialProperties runs once for each widget at every depth, with the matching source as
    // model.
    EXPECT_EQ(countOf(journal, "model copy special from model"), 1);
    EXPECT_EQ(countOf(journal, "child copy special from child"), 1);
    EXPECT_EQ(countOf(journal, "grandchild copy special from grandchild"), 1);

    EXPECT_FALSE(copy->hasEditorCallback()) << "the editor-event callback stays with the model";
    EXPECT_TRUE(copy->hasTouchCallback());
    EXPECT_TRUE(copy->hasClickCallback());

    // The copy's current parameter is a new linear object with the model's margin.
    auto* copiedLinear = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copiedLinear, nullptr) << "the current kind is the model's";
    EXPECT_NE(copiedLinear, linear);
    EXPECT_TRUE(copiedLinear->getMargin().equals(Margin(1, 2, 3, 4)));
    // Reshuffling the copy's slots must leave the model's linear parameter untouched.
    copy->setLayoutParameter(RelativeLayoutParameter::create());
    copy->setLayoutParameter(copiedLinear);
    EXPECT_EQ(linear->getMargin().left, 1) << "the model's parameter is not shared";

    // One child: the widget child is cloned and the plain node is not.
    ASSERT_EQ(copy->getChildrenCount(), 1) << "widget children only";
    auto* childCopy = dynamic_cast<JournalWidget*>(copy->getChildren().at(0));
    ASSERT_NE(childCopy, nullptr);
    EXPECT_NE(childCopy, child);
    EXPECT_EQ(childCopy->getName(), "child");
    // The grandchild is cloned under the child copy, so cloning recurses through widget children.
    EXPECT_EQ(childCopy->getChildrenCount(), 1);
}

} // namespace
} // namespace ui_test
