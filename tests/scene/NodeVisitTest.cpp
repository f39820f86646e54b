/*
 * Exercises how a visit draws and places a tree. It covers draw order by local z, overridden visit
 * and draw, skipped matrix work for unchanged subtrees, hidden subtrees, camera masks, normalised
 * positions, opacity and colour cascades, and the transform setters and conversions. The visit
 * tests call visitRoot, then read what JournalNode, DrawRecorder or HookNode kept from their last
 * draw, plus the Director's _dirtyDraw counter, which the tests reset to 0 before acting. Matrices
 * are compared bit for bit with sameMatrix, or within 1e-4 where the two results are computed
 * along different paths. Each test ends by draining the autorelease pool.
 */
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

// Compares the sixteen floats byte for byte, so matrices that differ only in float bits, such as 0
// and -0, count as different.
bool sameMatrix(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof(a.m)) == 0; }

// Maps a point local to the node into world space.
Vec2 world(const Node* node, const Vec2& point) { return node->convertToWorldSpace(point); }

// Tolerance 1e-4 per coordinate, for results that pass through sin, cos or tan.
void expectNear(const Vec2& actual, const Vec2& expected, const std::string& label)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << label;
}

} // namespace

TEST(NodeVisit, DrawOrderAroundTheParent)
{
    std::vector<std::string> journal;
    // Local z: one at 1, zero at 0, minus at -1.
    JournalNode* parent = JournalNode::create("parent", &journal);
    parent->addChild(JournalNode::create("one", &journal), 1);
    parent->addChild(JournalNode::create("zero", &journal), 0);
    parent->addChild(JournalNode::create("minus", &journal), -1);
    visitRoot(parent);
    // A child below z 0 draws before the parent, and z 0 and above draw after it, in ascending z.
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
        // Journals the visit before the base visit draws this node and its children, so each
        // visiting node appears twice: "visit ..." and then its draw.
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
    // The plain child draws nothing into the journal, so it is absent from the expected list.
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

    // All children are at z 0, so this is addition order, and a visiting parent's entries come
    // before its child's.
    const std::vector<std::string> expected = {"drawing leaf",          "visit visiting leaf", "visiting leaf",
                                               "visit visiting parent", "visiting parent",     "its child",
                                               "below a plain parent"};
    // The same list must appear whether nothing is dirty (second and fourth frames) or one deep
    // leaf moved (third). Overridden visits and draws run in every frame.
    for (const char* frame : {"first", "unchanged", "a leaf moved", "unchanged again"})
    {
        if (std::string(frame) == "a leaf moved")
            below->setPosition(3, 4);
        journal.clear();
        visitRoot(root);
        EXPECT_EQ(journal, expected) << frame;
    }
    // plainParent sits at the origin, so the x = 3 the leaf's draw received is its own move.
    EXPECT_FLOAT_EQ(below->lastTransform.m[12], 3);
    drainPool();
}

TEST(NodeVisit, UnchangedNodesDoNoMatrixWork)
{
    // With a null journal these nodes only count draws and matrix queries.
    JournalNode* root = JournalNode::create("root", nullptr);
    JournalNode* moved = JournalNode::create("moved", nullptr);
    JournalNode* below = JournalNode::create("below", nullptr);
    JournalNode* still = JournalNode::create("still", nullptr);
    root->addChild(moved);
    root->addChild(still);
    moved->addChild(below);
    // Both start with a position change so the first visit marks them dirty.
    moved->setPosition(10, 20);
    below->setPosition(1, 2);
    visitRoot(root);
    EXPECT_EQ(below->lastFlags & Node::VISIT_TRANSFORM_DIRTY, Node::VISIT_TRANSFORM_DIRTY);
    // below's model-view translation is its parent's (10, 20) plus its own (1, 2). Elements 12 and
    // 13 hold the translation in this column-major matrix.
    expectNear(Vec2(below->getModelViewTransform().m[12], below->getModelViewTransform().m[13]), Vec2(11, 22), "mv");

    Director* director = Director::getInstance();
    // Query counts taken before a visit with nothing changed; all four must stay the same.
    const int queries[] = {root->transformQueries, moved->transformQueries, below->transformQueries,
                           still->transformQueries};
    // Reset so any frame-change mark made by the next visit shows.
    director->_dirtyDraw = 0;
    visitRoot(root);
    EXPECT_EQ(root->transformQueries, queries[0]);
    EXPECT_EQ(moved->transformQueries, queries[1]);
    EXPECT_EQ(below->transformQueries, queries[2]);
    EXPECT_EQ(still->transformQueries, queries[3]);
    EXPECT_EQ(below->lastFlags, 0u) << "nothing dirty reaches the draw";
    EXPECT_EQ(director->_dirtyDraw, 0) << "an unchanged visit marks no frame change";

    // Moving a parent redoes its subtree and nothing else: below goes to (30 + 1, 40 + 2) = (31,
    // 42).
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
    // The first visit clears the new nodes' dirty state.
    visitRoot(root);

    Director* director = Director::getInstance();
    director->_dirtyDraw = 0;
    // Each visibility or transform change raises _dirtyDraw, as the counts 1, 2 and then 4 show.
    hidden->setVisible(false);
    EXPECT_EQ(director->_dirtyDraw, 1) << "hiding marks the frame changed";
    // The child is still visible itself, but a hidden ancestor makes it invisible globally.
    EXPECT_FALSE(child->isVisibleInGlobal());
    child->setPosition(5, 5);
    EXPECT_EQ(director->_dirtyDraw, 2) << "a move marks the frame changed";
    journal.clear();
    visitRoot(root);
    // The hidden node is not drawn and its subtree is not visited, so child is absent even though
    // it moved.
    EXPECT_EQ(journal, std::vector<std::string>{"root"});

    hidden->setVisible(true);
    EXPECT_EQ(director->_dirtyDraw, 4) << "showing marks it, once for the transform refreshed";
    visitRoot(root);
    // The dirty flag from the move survived the skipped visit, so the first visit after showing
    // draws the child at x = 5.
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
    // Mask 2 goes on the child alone; false keeps it from passing to the child's children.
    child->setCameraMask(2, false);
    parent->setPosition(7, 0);
    Camera* camera = Camera::createOrthographic(10, 10, -1, 1);
    camera->setCameraFlag(CameraFlag::USER1);
    // Set only around this one visit and cleared after it, so later visits run with no camera.
    Camera::_visitingCamera = camera;
    visitRoot(parent);
    Camera::_visitingCamera = nullptr;
    // The camera films the child's mask but not the parent's, so only the child draws.
    EXPECT_EQ(journal, std::vector<std::string>{"child"});
    EXPECT_FLOAT_EQ(parent->getModelViewTransform().m[12], 0) << "not refreshed by a camera that does not film it";

    journal.clear();
    visitRoot(parent);
    EXPECT_EQ(journal, (std::vector<std::string>{"parent", "child"})) << "no camera: everything is drawn";
    EXPECT_FLOAT_EQ(parent->getModelViewTransform().m[12], 7) << "its flags were kept for the next camera";

    // Without the second argument the mask passes down, so the child takes 4 as well.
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
    // The normalised position is resolved against the parent's size at the visit: (0.5 x 200, 0.25
    // x 100) = (100, 25).
    child->setPositionNormalized(Vec2(0.5f, 0.25f));
    visitRoot(parent);
    EXPECT_EQ(child->getPosition(), Vec2(100, 25));
    // Widening the parent to 400 moves the child to x = 200 at the next visit, while y stays 25.
    parent->setContentSize(Size(400, 100));
    visitRoot(parent);
    EXPECT_EQ(child->getPosition(), Vec2(200, 25)) << "re-resolved when the parent's size changes";
    // After a plain setPosition, shrinking the parent to 10 x 10 no longer moves the child.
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
    // partial's own opacity is 100; full keeps the default 255.
    partial->setOpacity(100);
    parent->addChild(full);
    parent->addChild(partial);
    parent->setCascadeOpacityEnabled(true);
    // With cascading on, a child shows its own opacity times the parent's over 255. That gives 255
    // x 128 / 255 = 128 for full, and 100 x 128 / 255 = 50.2, truncated to 50, for partial.
    parent->setOpacity(128);
    EXPECT_EQ(full->getDisplayedOpacity(), 128);
    EXPECT_EQ(partial->getDisplayedOpacity(), 50) << "trunc(100 x 128 / 255)";
    EXPECT_EQ(partial->getOpacity(), 100);

    Node* late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128) << "a new child picks up the cascade";

    // Turning cascading off restores each child's own value, and the parent still shows its own
    // 128.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(full->getDisplayedOpacity(), 255);
    EXPECT_EQ(partial->getDisplayedOpacity(), 100) << "back to its own opacity";
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);

    Node* tinted = Node::create();
    tinted->setColor(Color3B(200, 100, 255));
    parent->addChild(tinted);
    parent->setCascadeColorEnabled(true);
    // Each channel multiplies over 255: 200 x 128 / 255 = 100.4 gives 100, 100 x 255 / 255 = 100,
    // and 255 x 0 / 255 = 0.
    parent->setColor(Color3B(128, 255, 0));
    const Color3B mixed = tinted->getDisplayedColor();
    EXPECT_EQ(mixed.r, 100);
    EXPECT_EQ(mixed.g, 100);
    EXPECT_EQ(mixed.b, 0);
    parent->setCascadeColorEnabled(false);
    EXPECT_TRUE(tinted->getDisplayedColor() == Color3B(200, 100, 255)) << "back to its own colour";
    EXPECT_TRUE(parent->getDisplayedColor() == Color3B(128, 255, 0)) << "the parent's own stays";

    Director* director = Director::getInstance();
    // Reset so the colour change alone must raise it.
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
    // Half of FLT_EPSILON. 0.5f + tiny is the next float above 0.5, so the anchor case passes a
    // value one bit away from the current one. 10 + tiny rounds back to exactly 10, so the size
    // case passes the current value.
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
        // Each case starts from a fresh node with known position, anchor and size.
        JournalNode* node = JournalNode::create("n", nullptr);
        node->setPosition(1, 2);
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setContentSize(Size(10, 10));
        // The first visit consumes the dirty marks left by creation and the setters above.
        visitRoot(node);
        // same writes the value already held, so the next draw must get flags 0. change then
        // writes a new value, which must set VISIT_TRANSFORM_DIRTY.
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
    // A positive angle turns clockwise in this y-up space: (1, 0) goes to (0, -1).
    expectNear(world(node, Vec2(1, 0)), Vec2(0, -1), "rotation turns clockwise");
    const Quaternion quat = node->getRotationQuat();
    // A 90 degree turn has half-angle 45, so the quaternion's z has size sin 45, negated for the
    // clockwise sense.
    EXPECT_NEAR(quat.z, -std::sin(MATH_DEG_TO_RAD(45)), 1e-6f) << "the quaternion carries the Z rotation";

    Node* skewed = Node::create();
    // Only X rotation skew is set and Y stays 0. With the pair unequal, there is no single z turn
    // to express as a quaternion.
    skewed->setRotationSkewX(30);
    EXPECT_EQ(skewed->getRotationSkewY(), 0);
    EXPECT_TRUE(skewed->getRotationQuat().isIdentity()) << "an unequal pair is no quaternion rotation";
    // The y axis leans 30 degrees to (sin 30, cos 30) = (0.5, 0.866), and the x axis is unchanged.
    expectNear(world(skewed, Vec2(0, 1)), Vec2(0.5f, std::cos(MATH_DEG_TO_RAD(30))), "rotation skew of the y axis");
    expectNear(world(skewed, Vec2(1, 0)), Vec2(1, 0), "x axis kept");

    Node* fromQuat = Node::create();
    // Half-angle 15 makes this a 30 degree counter-clockwise turn about z, which both getters
    // report as -30.
    fromQuat->setRotationQuat(Quaternion(0, 0, std::sin(MATH_DEG_TO_RAD(15)), std::cos(MATH_DEG_TO_RAD(15))));
    EXPECT_NEAR(fromQuat->getRotation3D().z, -30, 1e-4f) << "the Z angle comes back negated";
    EXPECT_NEAR(fromQuat->getRotation(), -30, 1e-4f);

    Node* scaled = Node::create();
    // The two-argument form sets x and y. getScale returns the x value 2, and z keeps its default
    // 1.
    scaled->setScale(2, 3);
    EXPECT_EQ(scaled->getScale(), 2);
    EXPECT_EQ(scaled->getScaleZ(), 1);
    expectNear(world(scaled, Vec2(1, 1)), Vec2(2, 3), "scale");

    Node* sheared = Node::create();
    // Skew X of 45 adds tan 45 = 1 to x per unit of y, so (0, 1) goes to (1, 1). Skew Y does the
    // same to y per unit of x.
    sheared->setSkewX(45);
    expectNear(world(sheared, Vec2(0, 1)), Vec2(1, 1), "skew x");
    sheared->setSkewX(0);
    sheared->setSkewY(45);
    expectNear(world(sheared, Vec2(1, 0)), Vec2(1, 1), "skew y");

    Node* deep = Node::create();
    deep->setPosition3D(Vec3(1, 2, 3));
    // Element 14 is the z translation.
    EXPECT_EQ(deep->getNodeToParentTransform().m[14], 3);
    EXPECT_TRUE(deep->getPosition3D() == Vec3(1, 2, 3));
    float x = 0, y = 0;
    // The pointer form writes x and y only.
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
    // An extra 5 along x on top of the position's 10 gives element 12 = 15.
    Mat4::createTranslation(Vec3(5, 0, 0), &extra);
    node->setAdditionalTransform(&extra);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 15);
    node->setAdditionalTransform(nullptr);
    EXPECT_TRUE(sameMatrix(node->getNodeToParentTransform(), plain)) << "null restores the matrix without it";

    AffineTransform shift = AffineTransformMake(1, 0, 0, 1, 0, 7);
    // The affine form adds ty 7 to y = 20, giving element 13 = 27.
    node->setAdditionalTransform(shift);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[13], 27);
    node->setAdditionalTransform(nullptr);

    // With the extra transform gone, the inverse of a pure translation by (10, 20) is a
    // translation by (-10, -20).
    const Mat4 inverse = node->getParentToNodeTransform();
    EXPECT_FLOAT_EQ(inverse.m[12], -10);
    EXPECT_FLOAT_EQ(inverse.m[13], -20);
    // The inverse is taken from the current position: x = 1 gives -1.
    node->setPosition(1, 1);
    EXPECT_FLOAT_EQ(node->getParentToNodeTransform().m[12], -1) << "the inverse follows changes";
    const AffineTransform affine = node->getParentToNodeAffineTransform();
    EXPECT_FLOAT_EQ(affine.tx, -1);

    Mat4 fixed;
    Mat4::createScale(Vec3(2, 2, 1), &fixed);
    // A matrix set directly is returned bit for bit.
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
    // The child's anchor in points is (10, 10), so its origin lies at parent (0, 0), which maps to
    // world (100, 50). The anchor at parent (10, 10) maps to (100 + 2 x 10, 50 + 2 x 10) = (120,
    // 70). World (102, 52) maps back to parent (1, 1), which is child (1, 1).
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

    // A null touch converts to the zero vector.
    EXPECT_EQ(child->convertTouchToNodeSpace(nullptr), Vec2::ZERO);
    drainPool();
}

TEST(NodeTransform, ScreenPointTestRefusesEmptyRectangles)
{
    Camera* camera = Camera::createOrthographic(100, 100, -1, 1);
    Vec3 untouched(7, 7, 7);
    // A zero-width rectangle is refused, and the output point is left as it was.
    EXPECT_FALSE(isScreenPointInRect(Vec2(1, 1), camera, Mat4::IDENTITY, Rect(0, 0, 0, 10), &untouched));
    EXPECT_TRUE(untouched == Vec3(7, 7, 7));
    // With no camera the answer is false as well.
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
    // Runs the hook inside the visit's draw, with the model-view stack as the visit left it.
    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        if (_hook)
            _hook(this);
    }

private:
    std::function<void(HookNode*)> _hook;
};

// A pure translation, built to compare bit for bit with model-view matrices.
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
    // Depth and top of the model-view stack outside any visit; both must be back after every case.
    const size_t outside = director->getMatrixStackDepth(kModelView);
    const Mat4 outsideTop = director->getMatrix(kModelView);
    struct Case
    {
        const char* what;
        std::function<void(Director*)> change; // run inside the first child's draw
    };
    // Each case changes the stack inside a draw, balanced or not, and the visit must keep every
    // node's matrix correct regardless.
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
        // Records problems rather than failing at once, so each case reports them all in one
        // comparison with an empty list.
        auto expectTop = [&](HookNode* node, const char* who) {
            if (!sameMatrix(director->getMatrix(kModelView), node->getModelViewTransform()))
                seen.push_back(std::string(who) + " does not see its matrix on top");
        };
        Node* root = Node::create();
        root->setPosition(100, 0);
        // first checks the top on entry, applies the change, then checks that its own model-view
        // matrix and the entries below its own were untouched.
        HookNode* first = HookNode::create([&](HookNode* node) {
            expectTop(node, "first");
            const size_t depth = director->getMatrixStackDepth(kModelView);
            const Mat4 own = node->getModelViewTransform();
            c.change(director);
            if (!sameMatrix(node->getModelViewTransform(), own))
                seen.push_back("the stack change reached the node's own matrix");
            // Losing one entry is allowed, as in the case that pops past its own; losing more is
            // recorded.
            if (director->getMatrixStackDepth(kModelView) + 1 < depth)
                seen.push_back("the stack lost an entry below the node's");
        });
        first->setPosition(10, 0);
        // inner is first's child, visited after first's draw changed the stack, and must still
        // find its own matrix on top.
        HookNode* inner = HookNode::create([&](HookNode* node) { expectTop(node, "first's child"); });
        inner->setPosition(0, 7);
        first->addChild(inner);
        HookNode* second = HookNode::create([&](HookNode* node) { expectTop(node, "second"); });
        second->setPosition(20, 0);
        root->addChild(first);
        root->addChild(second);
        // The first frame has every node dirty; the second has nothing changed.
        for (int frame = 0; frame < 2; ++frame)
            visitRoot(root);
        EXPECT_EQ(seen, std::vector<std::string>()) << c.what;
        EXPECT_EQ(director->getMatrixStackDepth(kModelView), outside) << c.what;
        EXPECT_TRUE(sameMatrix(director->getMatrix(kModelView), outsideTop)) << c.what;
        // second sits at root's 100 plus its own 20. inner sits at root's 100 plus first's 10 and
        // its own (0, 7).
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
    // Each placement sets inputs to the matrix: anchor with size, rotation, scale, skews, an
    // ignored anchor, z, a 3D turn, and an extra transform.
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
            // moved is placed first and then taken through three positions with a visit after
            // each. fresh is placed and put straight at the final (40, 6.25).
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
            // Node-to-parent and model-view matrices must agree bit for bit between the two nodes.
            EXPECT_TRUE(sameMatrix(moved->getNodeToParentTransform(), fresh->getNodeToParentTransform())) << label;
            EXPECT_TRUE(sameMatrix(moved->getModelViewTransform(), fresh->getModelViewTransform())) << label;
            // The model-view is also checked against parent times node-to-parent, within 1e-4.
            const Mat4 full = parent->getModelViewTransform() * fresh->getNodeToParentTransform();
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(fresh->getModelViewTransform().m[i], full.m[i], 1e-4f) << label << ", element " << i;
            drainPool();
        }
    }
}

namespace {

// A leaf that keeps what its draw was handed.
class DrawRecorder : public Node
{
public:
    static DrawRecorder* create()
    {
        return createWith(new DrawRecorder(), [](DrawRecorder* n) { return n->init(); });
    }
    void draw(Renderer*, const Mat4& transform, uint32_t flags) override
    {
        lastFlags = flags;
        lastTransform = transform;
        ++draws;
    }
    // As a class that keeps its own content does: the flag alone, no transform change.
    void markContentChanged() { _contentSizeDirty = true; }
    uint32_t lastFlags = 0;
    Mat4 lastTransform;
    int draws = 0;
};

// The same leaf with its own getNodeToParentTransform: the visit asks it for
// the matrix and takes the full road.
class AskedRecorder : public DrawRecorder
{
public:
    static AskedRecorder* create()
    {
        return createWith(new AskedRecorder(), [](AskedRecorder* n) { return n->init(); });
    }
    // Counts requests so the test can check that a changed matrix was asked for.
    const Mat4& getNodeToParentTransform() const override
    {
        ++queries;
        return Node::getNodeToParentTransform();
    }
    using Node::getNodeToParentTransform;
    mutable int queries = 0;
};

} // namespace

TEST(NodeVisit, APlainLeafIsPlacedAsTheFullRoadPlacesIt)
{
    // Each case runs on two twin trees, a parent over a leaf that keeps Node's
    // matrix (placed inline by its parent's visit) and over one that overrides
    // it (placed by the full road); everything the draw sees and the node
    // reports must agree, bit for bit, frame by frame.
    // Kept past each case's pool drain: every case may visit under it.
    Camera* camera = Camera::createOrthographic(10, 10, -1, 1);
    // Retained so the per-case drainPool does not free it; released after the last case.
    camera->retain();
    camera->setCameraFlag(static_cast<CameraFlag>(3));
    struct Case
    {
        const char* what;
        std::function<void(Node* parent, Node* leaf, int frame)> step; // before each frame's visit
        bool underCamera = false;                                      // visited by a camera that films masks 1 and 2
    };
    // Moves the leaf every frame: frame 0 gives (-7, 11.25), and frame 4 gives (14 - 7, 11.25 - 8)
    // = (7, 3.25).
    const auto moved = [](Node* leaf, int frame) { leaf->setPosition(3.5f * frame - 7, 11.25f - 2 * frame); };
    const Case cases[] = {
        {"moved", [&](Node*, Node* leaf, int frame) { moved(leaf, frame); }},
        {"rotated, scaled and anchored, moved",
         [&](Node*, Node* leaf, int frame) {
             if (frame == 0)
             {
                 leaf->setContentSize(Size(30, 20));
                 leaf->setAnchorPoint(Vec2(0.25f, 0.75f));
                 leaf->setRotation(33);
                 leaf->setScale(1.5f, -2);
             }
             moved(leaf, frame);
         }},
        {"skewed and rotation-skewed, moved",
         [&](Node*, Node* leaf, int frame) {
             if (frame == 0)
             {
                 leaf->setContentSize(Size(8, 8));
                 leaf->setAnchorPoint(Vec2(0.5f, 0.5f));
                 leaf->setSkewX(12);
                 leaf->setSkewY(-7);
                 leaf->setRotationSkewX(10);
                 leaf->setRotationSkewY(25);
             }
             moved(leaf, frame);
         }},
        {"anchor ignored, moved",
         [&](Node*, Node* leaf, int frame) {
             if (frame == 0)
             {
                 leaf->setContentSize(Size(10, 4));
                 leaf->setAnchorPoint(Vec2(0.3f, 1));
                 leaf->setRotation(-20);
                 leaf->setIgnoreAnchorPointForPosition(true);
             }
             moved(leaf, frame);
         }},
        {"z placed and scaled, moved",
         [&](Node*, Node* leaf, int frame) {
             leaf->setPositionZ(0.5f * frame);
             leaf->setScaleZ(2);
             moved(leaf, frame);
         }},
        {"turned in 3D, moved",
         [&](Node*, Node* leaf, int frame) {
             leaf->setRotation3D(Vec3(20, -35, 10));
             moved(leaf, frame);
         }},
        {"additional transform from the third frame, moved",
         [&](Node*, Node* leaf, int frame) {
             if (frame == 2)
                 leaf->setAdditionalTransform(translation(4, -6));
             moved(leaf, frame);
         }},
        {"matrix set directly, then moved",
         [&](Node*, Node* leaf, int frame) {
             if (frame == 1)
                 leaf->setNodeToParentTransform(translation(9, 9));
             if (frame >= 2)
                 moved(leaf, frame);
         }},
        {"moved, then its matrix set directly",
         [&](Node*, Node* leaf, int frame) {
             if (frame < 3)
                 moved(leaf, frame);
             if (frame == 3)
                 leaf->setNodeToParentTransform(translation(9, 9));
         }},
        {"rotated between moves",
         [&](Node*, Node* leaf, int frame) {
             moved(leaf, frame);
             if (frame == 2)
                 leaf->setRotation(45);
         }},
        {"parent moved, leaf still",
         [&](Node* parent, Node* leaf, int frame) {
             if (frame == 0)
             {
                 leaf->setAnchorPoint(Vec2(0.5f, 0.5f));
                 leaf->setContentSize(Size(6, 6));
                 leaf->setPosition(1, 2);
             }
             parent->setPosition(10.0f * frame, 5);
         }},
        {"under a parent turned in 3D, moved",
         [&](Node* parent, Node* leaf, int frame) {
             parent->setRotation3D(Vec3(30, 0, 0));
             moved(leaf, frame);
         }},
        {"parent scaled and rotated, both moved",
         [&](Node* parent, Node* leaf, int frame) {
             parent->setScale(0.5f, 3);
             parent->setRotation(17);
             parent->setPosition(frame * 0.1f, 2);
             moved(leaf, frame);
         }},
        {"normalised position, the parent resized",
         [&](Node* parent, Node* leaf, int frame) {
             parent->setContentSize(Size(200.0f + 10 * frame, 100));
             if (frame == 0)
                 leaf->setPositionNormalized(Vec2(0.5f, 0.25f));
             if (frame == 4)
                 moved(leaf, frame);
         }},
        {"content size changed",
         [&](Node*, Node* leaf, int frame) {
             leaf->setAnchorPoint(Vec2(1, 0.5f));
             leaf->setContentSize(Size(4.0f + frame, 2));
         }},
        {"content marked changed alone",
         [&](Node*, Node* leaf, int frame) {
             // Frame 2 sets only the content flag, with no transform change. Frame 3 leaves the
             // leaf still, so a frame with nothing changed follows.
             if (frame == 2)
                 static_cast<DrawRecorder*>(leaf)->markContentChanged();
             if (frame != 3)
                 moved(leaf, frame);
         }},
        {"hidden while moved",
         [&](Node*, Node* leaf, int frame) {
             // Hidden in frame 2 only, while still moving, so frame 3 must draw the move made
             // while hidden.
             leaf->setVisible(frame != 2);
             moved(leaf, frame);
         }},
        {"filmed by the camera only in some frames",
         [&](Node*, Node* leaf, int frame) {
             // Mask 4 in frames 1 and 3 and mask 2 otherwise. Those two frames draw nothing, and
             // the frame after each must catch up.
             leaf->setCameraMask(frame == 1 || frame == 3 ? 4 : 2);
             moved(leaf, frame);
         },
         true},
    };
    Director* director = Director::getInstance();
    for (const Case& c : cases)
    {
        // Twin trees, each a parent at (50, 40) over one leaf: plain keeps Node's matrix, and
        // asked overrides it.
        Node* parents[2] = {Node::create(), Node::create()};
        DrawRecorder* plain = DrawRecorder::create();
        AskedRecorder* asked = AskedRecorder::create();
        DrawRecorder* leaves[2] = {plain, asked};
        for (int t = 0; t < 2; ++t)
        {
            parents[t]->setPosition(50, 40);
            parents[t]->addChild(leaves[t]);
        }
        for (int frame = 0; frame < 5; ++frame)
        {
            const std::string label = std::string(c.what) + ", frame " + std::to_string(frame);
            bool marked[2];
            // asked's counts are taken before the frame's two visits.
            const int queries = asked->queries;
            const int draws = asked->draws;
            // Each twin gets the same step, a reset _dirtyDraw and the same camera choice before
            // its own visit.
            for (int t = 0; t < 2; ++t)
            {
                c.step(parents[t], leaves[t], frame);
                director->_dirtyDraw = 0;
                Camera::_visitingCamera = c.underCamera ? camera : nullptr;
                visitRoot(parents[t]);
                Camera::_visitingCamera = nullptr;
                marked[t] = director->_dirtyDraw > 0;
            }
            // Whenever asked drew with the transform dirty, its override must have been asked for
            // the matrix that frame.
            if (asked->draws > draws && (asked->lastFlags & Node::VISIT_TRANSFORM_DIRTY))
                EXPECT_GT(asked->queries, queries) << label << ": the override is asked for a changed matrix";
            // Draw count, flags, the transform handed to draw, the frame-change mark and the
            // model-view must match each frame.
            EXPECT_EQ(plain->draws, asked->draws) << label;
            EXPECT_EQ(plain->lastFlags, asked->lastFlags) << label;
            EXPECT_EQ(marked[0], marked[1]) << label;
            EXPECT_TRUE(sameMatrix(plain->lastTransform, asked->lastTransform)) << label;
            EXPECT_TRUE(sameMatrix(plain->getModelViewTransform(), asked->getModelViewTransform())) << label;
        }
        // Asked only now: asking places a moved node's matrix, which the frames
        // above must not depend on.
        EXPECT_TRUE(sameMatrix(plain->getNodeToParentTransform(), asked->getNodeToParentTransform())) << c.what;
        EXPECT_TRUE(sameMatrix(plain->getNodeToWorldTransform(), asked->getNodeToWorldTransform())) << c.what;
        // Every case draws at least once, so the comparisons above cover real draws.
        EXPECT_GT(plain->draws, 0) << c.what;
        drainPool();
    }
    camera->release();
}

TEST(NodeVisit, ChildrenAreVisitedHoweverTheyCameAndWent)
{
    // A leaf's visit does not look at its list: whatever adds or removes a
    // child must tell the node, or the next visit skips (or keeps) children.
    struct Way
    {
        const char* what;
        std::function<void(Node* parent, Node* child)> act;
    };
    // The last way bypasses addChild: it pushes into the list getChildren returns, links the
    // parent by hand, and enters the child when the parent runs.
    const Way adds[] = {
        {"addChild(child)", [](Node* parent, Node* child) { parent->addChild(child); }},
        {"addChild(child, z)", [](Node* parent, Node* child) { parent->addChild(child, 0); }},
        {"addChild(child, z, tag)", [](Node* parent, Node* child) { parent->addChild(child, 0, 7); }},
        {"addChild(child, z, name)", [](Node* parent, Node* child) { parent->addChild(child, 0, child->getName()); }},
        // As a game's own container might: straight into the list it is handed.
        {"getChildren().pushBack(child)",
         [](Node* parent, Node* child) {
             parent->getChildren().pushBack(child);
             child->setParent(parent);
             if (parent->isRunning())
                 child->onEnter();
         }},
    };
    struct Removal
    {
        const char* what;
        std::function<void(Node* parent, Node* child, Node* other)> act;
        std::vector<std::string> left;
    };
    const Removal removals[] = {
        {"removeChild", [](Node* parent, Node* child, Node*) { parent->removeChild(child); }, {}},
        {"removeChildByTag", [](Node* parent, Node*, Node*) { parent->removeChildByTag(7); }, {}},
        {"removeChildByName", [](Node* parent, Node*, Node*) { parent->removeChildByName("child"); }, {}},
        {"removeFromParent", [](Node*, Node* child, Node*) { child->removeFromParent(); }, {}},
        {"removeFromParentAndCleanup(false)",
         [](Node*, Node* child, Node*) { child->removeFromParentAndCleanup(false); },
         {}},
        {"removeAllChildren", [](Node* parent, Node*, Node*) { parent->removeAllChildren(); }, {}},
        {"removeAllChildrenWithCleanup(false)",
         [](Node* parent, Node*, Node*) { parent->removeAllChildrenWithCleanup(false); },
         {}},
        {"one of two removed",
         [](Node* parent, Node* child, Node* other) {
             parent->addChild(other);
             parent->removeChild(child);
         },
         {"other"}},
        {"removed while its exit hook adds another",
         [](Node* parent, Node* child, Node* other) {
             // The exit hook adds other during the removal, so the list changes while a removal is
             // under way; other must still be visited.
             child->setOnExitCallback([parent, other] { parent->addChild(other); });
             parent->removeChild(child);
         },
         {"other"}},
    };

    std::vector<std::string> journal;
    // Visits root and returns the names drawn in that frame.
    auto framed = [&](Node* root) {
        journal.clear();
        visitRoot(root);
        return journal;
    };
    for (const Way& add : adds)
    {
        for (const Removal& removal : removals)
        {
            const std::string label = std::string(add.what) + ", then " + removal.what;
            Node* root = Node::create();
            JournalNode* parent = JournalNode::create("parent", &journal);
            JournalNode* child = JournalNode::create("child", &journal);
            JournalNode* other = JournalNode::create("other", &journal);
            child->setTag(7);
            // Entering root makes the parent running, so each add way takes its running path.
            root->addChild(parent);
            root->onEnter();
            // Only parent draws at first, since root is a plain node.
            EXPECT_EQ(framed(root), std::vector<std::string>{"parent"}) << label;

            add.act(parent, child);
            EXPECT_EQ(framed(root), (std::vector<std::string>{"parent", "child"})) << label;

            removal.act(parent, child, other);
            std::vector<std::string> expected = {"parent"};
            expected.insert(expected.end(), removal.left.begin(), removal.left.end());
            EXPECT_EQ(framed(root), expected) << label;
            // The child count must agree with what was drawn.
            EXPECT_EQ(parent->getChildrenCount(), static_cast<ssize_t>(removal.left.size())) << label;

            // Back to having children after the list was emptied or not.
            add.act(parent, JournalNode::create("again", &journal));
            expected.push_back("again");
            EXPECT_EQ(framed(root), expected) << label;
            root->onExit();
            drainPool();
        }
    }
}
