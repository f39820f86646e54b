#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "core/Director.h"
#include "core/math/MathBase.h"
#include "scene/Camera.h"
#include "scene/Node.h"

using namespace tessera;
using namespace scene_test;

namespace {

// Visits a root as a scene would: flags 0, identity parent transform.
void visitRoot(Node* root) { root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0); }

bool sameMatrix(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof(a.m)) == 0; }

Vec2 world(const Node* node, const Vec2& point) { return node->convertToWorldSpace(point); }

void expectNear(const Vec2& actual, const Vec2& expected, const std::string& label)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << label;
}

} // namespace

TEST(NodeVisit, DrawOrderAroundTheParent)
{
    std::vector<std::string> journal;
    JournalNode* parent = JournalNode::create("parent", &journal);
    parent->addChild(JournalNode::create("one", &journal), 1);
    parent->addChild(JournalNode::create("zero", &journal), 0);
    parent->addChild(JournalNode::create("minus", &journal), -1);
    visitRoot(parent);
    EXPECT_EQ(journal, (std::vector<std::string>{"minus", "parent", "zero", "one"}));
    drainPool();
}

namespace {

// A node with a visit of its own, which journals and then visits as a node does.
class VisitingNode : public JournalNode
{
public:
    static VisitingNode* create(const std::string& name, std::vector<std::string>* journal)
    {
        auto* node = new VisitingNode();
        node->setName(name);
        node->_journal = journal;
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        _journal->push_back("visit " + getName());
        Node::visit(renderer, transform, flags);
    }
};

} // namespace

TEST(NodeVisit, OverriddenVisitsAndDrawsRunInEveryFrame)
{
    // Leaves and parents with and without their own visit and draw, in frames
    // where everything, something or nothing changed.
    std::vector<std::string> journal;
    Node* root = Node::create();
    root->addChild(Node::create());
    root->addChild(JournalNode::create("drawing leaf", &journal));
    root->addChild(VisitingNode::create("visiting leaf", &journal));
    VisitingNode* visitingParent = VisitingNode::create("visiting parent", &journal);
    visitingParent->addChild(JournalNode::create("its child", &journal));
    root->addChild(visitingParent);
    Node* plainParent = Node::create();
    JournalNode* below = JournalNode::create("below a plain parent", &journal);
    plainParent->addChild(below);
    root->addChild(plainParent);

    const std::vector<std::string> expected = {"drawing leaf",          "visit visiting leaf", "visiting leaf",
                                               "visit visiting parent", "visiting parent",     "its child",
                                               "below a plain parent"};
    for (const char* frame : {"first", "unchanged", "a leaf moved", "unchanged again"})
    {
        if (std::string(frame) == "a leaf moved")
            below->setPosition(3, 4);
        journal.clear();
        visitRoot(root);
        EXPECT_EQ(journal, expected) << frame;
    }
    EXPECT_FLOAT_EQ(below->lastTransform.m[12], 3);
    drainPool();
}

TEST(NodeVisit, UnchangedNodesDoNoMatrixWork)
{
    JournalNode* root = JournalNode::create("root", nullptr);
    JournalNode* moved = JournalNode::create("moved", nullptr);
    JournalNode* below = JournalNode::create("below", nullptr);
    JournalNode* still = JournalNode::create("still", nullptr);
    root->addChild(moved);
    root->addChild(still);
    moved->addChild(below);
    moved->setPosition(10, 20);
    below->setPosition(1, 2);
    visitRoot(root);
    EXPECT_EQ(below->lastFlags & Node::VISIT_TRANSFORM_DIRTY, Node::VISIT_TRANSFORM_DIRTY);
    expectNear(Vec2(below->getModelViewTransform().m[12], below->getModelViewTransform().m[13]), Vec2(11, 22), "mv");

    Director* director = Director::getInstance();
    const int queries[] = {root->transformQueries, moved->transformQueries, below->transformQueries,
                           still->transformQueries};
    director->_dirtyDraw = 0;
    visitRoot(root);
    EXPECT_EQ(root->transformQueries, queries[0]);
    EXPECT_EQ(moved->transformQueries, queries[1]);
    EXPECT_EQ(below->transformQueries, queries[2]);
    EXPECT_EQ(still->transformQueries, queries[3]);
    EXPECT_EQ(below->lastFlags, 0u) << "nothing dirty reaches the draw";
    EXPECT_EQ(director->_dirtyDraw, 0) << "an unchanged visit marks no frame change";

    moved->setPosition(30, 40);
    visitRoot(root);
    EXPECT_EQ(still->transformQueries, queries[3]) << "a sibling of a moved node is left alone";
    EXPECT_GT(below->transformQueries, queries[2]) << "below a moved node the product is redone";
    EXPECT_GT(director->_dirtyDraw, 0);
    expectNear(Vec2(below->lastTransform.m[12], below->lastTransform.m[13]), Vec2(31, 42), "moved");
    drainPool();
}

TEST(NodeVisit, InvisibleSubtreeIsSkippedAndKeepsItsFlags)
{
    std::vector<std::string> journal;
    JournalNode* root = JournalNode::create("root", &journal);
    JournalNode* hidden = JournalNode::create("hidden", &journal);
    JournalNode* child = JournalNode::create("child", &journal);
    root->addChild(hidden);
    hidden->addChild(child);
    visitRoot(root);

    Director* director = Director::getInstance();
    director->_dirtyDraw = 0;
    hidden->setVisible(false);
    EXPECT_EQ(director->_dirtyDraw, 1) << "hiding marks the frame changed";
    EXPECT_FALSE(child->isVisibleInGlobal());
    child->setPosition(5, 5);
    EXPECT_EQ(director->_dirtyDraw, 2) << "a move marks the frame changed";
    journal.clear();
    visitRoot(root);
    EXPECT_EQ(journal, std::vector<std::string>{"root"});

    hidden->setVisible(true);
    EXPECT_EQ(director->_dirtyDraw, 4) << "showing marks it, once for the transform refreshed";
    visitRoot(root);
    EXPECT_EQ(child->lastFlags & Node::VISIT_TRANSFORM_DIRTY, Node::VISIT_TRANSFORM_DIRTY)
        << "the move made while hidden is drawn";
    EXPECT_FLOAT_EQ(child->lastTransform.m[12], 5);
    drainPool();
}

TEST(NodeVisit, CameraMaskFiltersTheDrawNotTheChildren)
{
    std::vector<std::string> journal;
    JournalNode* parent = JournalNode::create("parent", &journal);
    JournalNode* child = JournalNode::create("child", &journal);
    parent->addChild(child);
    child->setCameraMask(2, false);
    parent->setPosition(7, 0);
    Camera* camera = Camera::createOrthographic(10, 10, -1, 1);
    camera->setCameraFlag(CameraFlag::USER1);
    Camera::_visitingCamera = camera;
    visitRoot(parent);
    Camera::_visitingCamera = nullptr;
    EXPECT_EQ(journal, std::vector<std::string>{"child"});
    EXPECT_FLOAT_EQ(parent->getModelViewTransform().m[12], 0) << "not refreshed by a camera that does not film it";

    journal.clear();
    visitRoot(parent);
    EXPECT_EQ(journal, (std::vector<std::string>{"parent", "child"})) << "no camera: everything is drawn";
    EXPECT_FLOAT_EQ(parent->getModelViewTransform().m[12], 7) << "its flags were kept for the next camera";

    parent->setCameraMask(4);
    EXPECT_EQ(child->getCameraMask(), 4) << "applied to the children";
    drainPool();
}

TEST(NodeVisit, NormalisedPositionFollowsTheParentSize)
{
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    JournalNode* child = JournalNode::create("child", nullptr);
    parent->addChild(child);
    child->setPositionNormalized(Vec2(0.5f, 0.25f));
    visitRoot(parent);
    EXPECT_EQ(child->getPosition(), Vec2(100, 25));
    parent->setContentSize(Size(400, 100));
    visitRoot(parent);
    EXPECT_EQ(child->getPosition(), Vec2(200, 25)) << "re-resolved when the parent's size changes";
    child->setPosition(1, 1);
    parent->setContentSize(Size(10, 10));
    visitRoot(parent);
    EXPECT_EQ(child->getPosition(), Vec2(1, 1)) << "a plain position stops the normalised one";
    drainPool();
}

TEST(NodeColour, OpacityAndColourCascade)
{
    Node* parent = Node::create();
    Node* full = Node::create();
    Node* partial = Node::create();
    partial->setOpacity(100);
    parent->addChild(full);
    parent->addChild(partial);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(full->getDisplayedOpacity(), 128);
    EXPECT_EQ(partial->getDisplayedOpacity(), 50) << "trunc(100 x 128 / 255)";
    EXPECT_EQ(partial->getOpacity(), 100);

    Node* late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128) << "a new child picks up the cascade";

    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(full->getDisplayedOpacity(), 255);
    EXPECT_EQ(partial->getDisplayedOpacity(), 100) << "back to its own opacity";
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);

    Node* tinted = Node::create();
    tinted->setColor(Color3B(200, 100, 255));
    parent->addChild(tinted);
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(128, 255, 0));
    const Color3B mixed = tinted->getDisplayedColor();
    EXPECT_EQ(mixed.r, 100);
    EXPECT_EQ(mixed.g, 100);
    EXPECT_EQ(mixed.b, 0);
    parent->setCascadeColorEnabled(false);
    EXPECT_TRUE(tinted->getDisplayedColor() == Color3B(200, 100, 255)) << "back to its own colour";
    EXPECT_TRUE(parent->getDisplayedColor() == Color3B(128, 255, 0)) << "the parent's own stays";

    Director* director = Director::getInstance();
    director->_dirtyDraw = 0;
    full->setColor(Color3B(1, 2, 3));
    EXPECT_GT(director->_dirtyDraw, 0) << "a colour change marks the frame changed";
    drainPool();
}

TEST(NodeTransform, SettersCompareBeforeWriting)
{
    struct Case
    {
        const char* label;
        std::function<void(Node*)> same;
        std::function<void(Node*)> change;
    };
    const float tiny = 0.5f * FLT_EPSILON;
    const Case cases[] = {
        {"position", [](Node* n) { n->setPosition(1, 2); }, [](Node* n) { n->setPosition(1, 3); }},
        {"position z", [](Node* n) { n->setPositionZ(0); }, [](Node* n) { n->setPositionZ(1); }},
        {"scale", [](Node* n) { n->setScale(1); }, [](Node* n) { n->setScaleY(2); }},
        {"scale z", [](Node* n) { n->setScaleZ(1); }, [](Node* n) { n->setScaleZ(2); }},
        {"rotation", [](Node* n) { n->setRotation(0); }, [](Node* n) { n->setRotation(1); }},
        {"rotation 3d", [](Node* n) { n->setRotation3D(Vec3(0, 0, 0)); },
         [](Node* n) { n->setRotation3D(Vec3(1, 0, 0)); }},
        {"skew", [](Node* n) { n->setSkewX(0); }, [](Node* n) { n->setSkewY(3); }},
        {"anchor within epsilon", [=](Node* n) { n->setAnchorPoint(Vec2(0.5f + tiny, 0.5f)); },
         [](Node* n) { n->setAnchorPoint(Vec2(0.6f, 0.5f)); }},
        {"size within epsilon", [=](Node* n) { n->setContentSize(Size(10 + tiny, 10)); },
         [](Node* n) { n->setContentSize(Size(11, 10)); }},
        {"ignore anchor", [](Node* n) { n->setIgnoreAnchorPointForPosition(false); },
         [](Node* n) { n->setIgnoreAnchorPointForPosition(true); }},
    };
    for (const Case& test : cases)
    {
        JournalNode* node = JournalNode::create("n", nullptr);
        node->setPosition(1, 2);
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setContentSize(Size(10, 10));
        visitRoot(node);
        test.same(node);
        visitRoot(node);
        EXPECT_EQ(node->lastFlags, 0u) << test.label << ": the current value changes nothing";
        test.change(node);
        visitRoot(node);
        EXPECT_NE(node->lastFlags & Node::VISIT_TRANSFORM_DIRTY, 0u) << test.label << ": a new value marks dirty";
    }
    drainPool();
}

TEST(NodeTransform, RotationsSkewsAndScales)
{
    Node* node = Node::create();
    node->setRotation(90);
    expectNear(world(node, Vec2(1, 0)), Vec2(0, -1), "rotation turns clockwise");
    const Quaternion quat = node->getRotationQuat();
    EXPECT_NEAR(quat.z, -std::sin(MATH_DEG_TO_RAD(45)), 1e-6f) << "the quaternion carries the Z rotation";

    Node* skewed = Node::create();
    skewed->setRotationSkewX(30);
    EXPECT_EQ(skewed->getRotationSkewY(), 0);
    EXPECT_TRUE(skewed->getRotationQuat().isIdentity()) << "an unequal pair is no quaternion rotation";
    expectNear(world(skewed, Vec2(0, 1)), Vec2(0.5f, std::cos(MATH_DEG_TO_RAD(30))), "rotation skew of the y axis");
    expectNear(world(skewed, Vec2(1, 0)), Vec2(1, 0), "x axis kept");

    Node* fromQuat = Node::create();
    fromQuat->setRotationQuat(Quaternion(0, 0, std::sin(MATH_DEG_TO_RAD(15)), std::cos(MATH_DEG_TO_RAD(15))));
    EXPECT_NEAR(fromQuat->getRotation3D().z, -30, 1e-4f) << "the Z angle comes back negated";
    EXPECT_NEAR(fromQuat->getRotation(), -30, 1e-4f);

    Node* scaled = Node::create();
    scaled->setScale(2, 3);
    EXPECT_EQ(scaled->getScale(), 2);
    EXPECT_EQ(scaled->getScaleZ(), 1);
    expectNear(world(scaled, Vec2(1, 1)), Vec2(2, 3), "scale");

    Node* sheared = Node::create();
    sheared->setSkewX(45);
    expectNear(world(sheared, Vec2(0, 1)), Vec2(1, 1), "skew x");
    sheared->setSkewX(0);
    sheared->setSkewY(45);
    expectNear(world(sheared, Vec2(1, 0)), Vec2(1, 1), "skew y");

    Node* deep = Node::create();
    deep->setPosition3D(Vec3(1, 2, 3));
    EXPECT_EQ(deep->getNodeToParentTransform().m[14], 3);
    EXPECT_TRUE(deep->getPosition3D() == Vec3(1, 2, 3));
    float x = 0, y = 0;
    deep->getPosition(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    drainPool();
}

TEST(NodeTransform, AdditionalTransformAndInverses)
{
    Node* node = Node::create();
    node->setPosition(10, 20);
    const Mat4 plain = node->getNodeToParentTransform();
    Mat4 extra;
    Mat4::createTranslation(Vec3(5, 0, 0), &extra);
    node->setAdditionalTransform(&extra);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 15);
    node->setAdditionalTransform(nullptr);
    EXPECT_TRUE(sameMatrix(node->getNodeToParentTransform(), plain)) << "null restores the matrix without it";

    AffineTransform shift = AffineTransformMake(1, 0, 0, 1, 0, 7);
    node->setAdditionalTransform(shift);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[13], 27);
    node->setAdditionalTransform(nullptr);

    const Mat4 inverse = node->getParentToNodeTransform();
    EXPECT_FLOAT_EQ(inverse.m[12], -10);
    EXPECT_FLOAT_EQ(inverse.m[13], -20);
    node->setPosition(1, 1);
    EXPECT_FLOAT_EQ(node->getParentToNodeTransform().m[12], -1) << "the inverse follows changes";
    const AffineTransform affine = node->getParentToNodeAffineTransform();
    EXPECT_FLOAT_EQ(affine.tx, -1);

    Mat4 fixed;
    Mat4::createScale(Vec3(2, 2, 1), &fixed);
    node->setNodeToParentTransform(fixed);
    EXPECT_TRUE(sameMatrix(node->getNodeToParentTransform(), fixed));
    drainPool();
}

TEST(NodeTransform, CoordinateConversions)
{
    // parent at (100, 50) scaled 2; child at (10, 10), 20 x 20, anchored in the middle.
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize(Size(20, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    parent->addChild(child);

    struct Case
    {
        const char* label;
        Vec2 actual;
        Vec2 expected;
    };
    const Case cases[] = {
        {"world of the child's origin", child->convertToWorldSpace(Vec2(0, 0)), Vec2(100, 50)},
        {"world of the child's anchor", child->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(120, 70)},
        {"node space", child->convertToNodeSpace(Vec2(120, 70)), Vec2(10, 10)},
        {"node space from the anchor", child->convertToNodeSpaceAR(Vec2(120, 70)), Vec2(0, 0)},
        {"world-to-node affine", PointApplyAffineTransform(Vec2(100, 50), child->getWorldToNodeAffineTransform()),
         Vec2(0, 0)},
        {"world-to-node matrix", PointApplyTransform(Vec2(102, 52), child->getWorldToNodeTransform()), Vec2(1, 1)},
        {"older name", PointApplyAffineTransform(Vec2(0, 0), child->nodeToWorldTransform()), Vec2(100, 50)},
    };
    for (const Case& test : cases)
        expectNear(test.actual, test.expected, test.label);

    EXPECT_EQ(child->convertTouchToNodeSpace(nullptr), Vec2::ZERO);
    drainPool();
}

TEST(NodeTransform, ScreenPointTestRefusesEmptyRectangles)
{
    Camera* camera = Camera::createOrthographic(100, 100, -1, 1);
    Vec3 untouched(7, 7, 7);
    EXPECT_FALSE(isScreenPointInRect(Vec2(1, 1), camera, Mat4::IDENTITY, Rect(0, 0, 0, 10), &untouched));
    EXPECT_TRUE(untouched == Vec3(7, 7, 7));
    EXPECT_FALSE(isScreenPointInRect(Vec2(1, 1), nullptr, Mat4::IDENTITY, Rect(0, 0, 10, 10), nullptr));
    drainPool();
}

namespace {

// A node whose draw runs a function (with the Director's model-view stack at hand).
class HookNode : public Node
{
public:
    static HookNode* create(std::function<void(HookNode*)> hook)
    {
        auto* node = new HookNode();
        node->_hook = std::move(hook);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        if (_hook)
            _hook(this);
    }

private:
    std::function<void(HookNode*)> _hook;
};

Mat4 translation(float x, float y)
{
    Mat4 m;
    Mat4::createTranslation(Vec3(x, y, 0), &m);
    return m;
}

} // namespace

TEST(NodeVisit, ADrawFindsItsMatrixOnTopOfTheStackAndKeepsWhatItChangesThere)
{
    constexpr auto kModelView = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;
    Director* director = Director::getInstance();
    const size_t outside = director->getMatrixStackDepth(kModelView);
    const Mat4 outsideTop = director->getMatrix(kModelView);
    struct Case
    {
        const char* what;
        std::function<void(Director*)> change; // run inside the first child's draw
    };
    const Case cases[] = {
        {"reads only", [](Director*) {}},
        {"balanced push and pop",
         [](Director* d) {
             d->pushMatrix(kModelView);
             d->multiplyMatrix(kModelView, translation(5, 0));
             d->popMatrix(kModelView);
         }},
        {"top replaced", [](Director* d) { d->loadMatrix(kModelView, translation(9, 9)); }},
        {"top multiplied", [](Director* d) { d->multiplyMatrix(kModelView, translation(3, 0)); }},
        {"push left behind", [](Director* d) { d->pushMatrix(kModelView, translation(1, 1)); }},
        {"stack saved and put back",
         [](Director* d) {
             const std::vector<Mat4> saved = d->getMatrixStack(kModelView);
             d->pushMatrix(kModelView, translation(2, 2));
             d->setMatrixStack(kModelView, saved);
         }},
        {"pop past its own entry", [](Director* d) { d->popMatrix(kModelView); }},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> seen;
        auto expectTop = [&](HookNode* node, const char* who) {
            if (!sameMatrix(director->getMatrix(kModelView), node->getModelViewTransform()))
                seen.push_back(std::string(who) + " does not see its matrix on top");
        };
        Node* root = Node::create();
        root->setPosition(100, 0);
        HookNode* first = HookNode::create([&](HookNode* node) {
            expectTop(node, "first");
            const size_t depth = director->getMatrixStackDepth(kModelView);
            const Mat4 own = node->getModelViewTransform();
            c.change(director);
            if (!sameMatrix(node->getModelViewTransform(), own))
                seen.push_back("the stack change reached the node's own matrix");
            if (director->getMatrixStackDepth(kModelView) + 1 < depth)
                seen.push_back("the stack lost an entry below the node's");
        });
        first->setPosition(10, 0);
        HookNode* inner = HookNode::create([&](HookNode* node) { expectTop(node, "first's child"); });
        inner->setPosition(0, 7);
        first->addChild(inner);
        HookNode* second = HookNode::create([&](HookNode* node) { expectTop(node, "second"); });
        second->setPosition(20, 0);
        root->addChild(first);
        root->addChild(second);
        for (int frame = 0; frame < 2; ++frame)
            visitRoot(root);
        EXPECT_EQ(seen, std::vector<std::string>()) << c.what;
        EXPECT_EQ(director->getMatrixStackDepth(kModelView), outside) << c.what;
        EXPECT_TRUE(sameMatrix(director->getMatrix(kModelView), outsideTop)) << c.what;
        EXPECT_TRUE(sameMatrix(second->getModelViewTransform(), translation(120, 0))) << c.what;
        EXPECT_TRUE(sameMatrix(inner->getModelViewTransform(), translation(110, 7))) << c.what;
        drainPool();
    }
}

TEST(NodeTransform, AMovedNodeHasTheMatrixOfANodeBuiltWhereItNowIs)
{
    // Placements, each set on a node that is then moved, and on a fresh node
    // built at the new position; the matrices and world matrices must agree.
    struct Case
    {
        const char* what;
        std::function<void(Node*)> place;
    };
    const Case cases[] = {
        {"plain", [](Node*) {}},
        {"rotated, scaled, anchored",
         [](Node* n) {
             n->setContentSize(Size(30, 20));
             n->setAnchorPoint(Vec2(0.25f, 0.75f));
             n->setRotation(33);
             n->setScale(1.5f, -2);
         }},
        {"skewed and rotation-skewed",
         [](Node* n) {
             n->setContentSize(Size(8, 8));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setSkewX(12);
             n->setSkewY(-7);
             n->setRotationSkewX(10);
             n->setRotationSkewY(25);
         }},
        {"anchor ignored, z placed and scaled",
         [](Node* n) {
             n->setContentSize(Size(10, 4));
             n->setAnchorPoint(Vec2(1, 1));
             n->setIgnoreAnchorPointForPosition(true);
             n->setPositionZ(3);
             n->setScaleZ(2);
         }},
        {"3D rotation", [](Node* n) { n->setRotation3D(Vec3(20, -35, 10)); }},
        {"additional transform", [](Node* n) { n->setAdditionalTransform(translation(4, -6)); }},
    };
    for (const Case& c : cases)
    {
        for (bool tilted : {false, true})
        {
            // The parent: flat, or turned in 3D (its children's world matrices take the full product).
            Node* parent = Node::create();
            parent->setPosition(50, 40);
            if (tilted)
                parent->setRotation3D(Vec3(30, 0, 0));
            Node* moved = Node::create();
            Node* fresh = Node::create();
            parent->addChild(moved);
            parent->addChild(fresh);
            c.place(moved);
            moved->setPosition(1, 2);
            visitRoot(parent);
            moved->setPosition(-17.5f, 6.25f);
            visitRoot(parent);
            moved->setPositionX(40);
            visitRoot(parent);
            c.place(fresh);
            fresh->setPosition(40, 6.25f);
            visitRoot(parent);
            const std::string label = std::string(c.what) + (tilted ? ", under a tilted parent" : "");
            EXPECT_TRUE(sameMatrix(moved->getNodeToParentTransform(), fresh->getNodeToParentTransform())) << label;
            EXPECT_TRUE(sameMatrix(moved->getModelViewTransform(), fresh->getModelViewTransform())) << label;
            const Mat4 full = parent->getModelViewTransform() * fresh->getNodeToParentTransform();
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(fresh->getModelViewTransform().m[i], full.m[i], 1e-4f) << label << ", element " << i;
            drainPool();
        }
    }
}
