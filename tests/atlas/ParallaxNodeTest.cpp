// Parallax children: ratios and offsets against the absolute position, the
// records kept per child, and the forms that add nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/CArray.h"
#include "renderer/Renderer.h"
#include "scene/ParallaxNode.h"
#include "scene/SceneTestSupport.h"

using namespace tessera;
using namespace scene_test;

namespace {

struct ParallaxNodeTest : SceneGLTest
{
    void visit(Node* root)
    {
        Renderer* renderer = Director::getInstance()->getRenderer();
        root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->clean();
    }

    static ssize_t records(ParallaxNode* node) { return node->getParallaxArray()->num; }
    static PointObject* record(ParallaxNode* node, ssize_t i)
    {
        return static_cast<PointObject*>(node->getParallaxArray()->arr[i]);
    }
};

} // namespace

TEST_F(ParallaxNodeTest, ChildrenFollowTheirRatioOfTheAbsoluteMovement)
{
    Node* root = Node::create();
    Node* holder = Node::create();
    ParallaxNode* parallax = ParallaxNode::create();
    root->addChild(holder);
    holder->addChild(parallax);
    root->setPosition(10, 20);
    holder->setPosition(5, 5);
    parallax->setPosition(-40, 30);
    // Absolute position P = (-25, 55).

    const struct
    {
        Vec2 ratio, offset;
    } cases[] = {
        {Vec2(1, 1), Vec2(0, 0)},     // moves with the node: stays where an ordinary child would
        {Vec2(0, 0), Vec2(0, 0)},     // cancels all movement: fixed on screen
        {Vec2(0.5f, 2), Vec2(3, -4)}, // half across, double up, shifted
    };
    Node* children[3];
    for (int i = 0; i < 3; ++i)
    {
        children[i] = Node::create();
        parallax->addChild(children[i], i, cases[i].ratio, cases[i].offset);
    }
    auto expected = [&](int i, const Vec2& p) {
        return Vec2(-p.x + p.x * cases[i].ratio.x + cases[i].offset.x,
                    -p.y + p.y * cases[i].ratio.y + cases[i].offset.y);
    };
    // Placed when added, from the absolute position.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(children[i]->getPosition(), expected(i, Vec2(-25, 55))) << i;
    EXPECT_EQ(children[0]->getPosition(), Vec2(0, 0));
    EXPECT_EQ(children[1]->getPosition(), Vec2(25, -55));

    // Moving an ancestor moves them on the next visit.
    root->setPosition(110, -80);
    visit(root);
    const Vec2 moved(75, -45);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(children[i]->getPosition(), expected(i, moved)) << i;
    EXPECT_EQ(children[1]->getPosition() + moved, Vec2(0, 0)) << "ratio 0 stays at the screen origin";
    EXPECT_EQ(children[2]->getLocalZOrder(), 2);

    // Unchanged position: a child moved by hand stays where it was put.
    children[2]->setPosition(1, 1);
    visit(root);
    EXPECT_EQ(children[2]->getPosition(), Vec2(1, 1));
}

TEST_F(ParallaxNodeTest, FirstVisitAtTheStartingPositionLeavesChildrenAlone)
{
    ParallaxNode* parallax = ParallaxNode::create();
    parallax->setPosition(-100, -100);
    Node* child = Node::create();
    parallax->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2(0, 0));
    EXPECT_EQ(child->getPosition(), Vec2(50, 50));
    child->setPosition(7, 7);
    visit(parallax);
    EXPECT_EQ(child->getPosition(), Vec2(7, 7)) << "(-100, -100) is the last position a new node starts with";
    parallax->setPosition(-100, -90);
    visit(parallax);
    EXPECT_EQ(child->getPosition(), Vec2(50, 45));
}

TEST_F(ParallaxNodeTest, OnlyTheFullFormAddsChildren)
{
    ParallaxNode* parallax = ParallaxNode::create();
    Node* tagged = Node::create();
    Node* named = Node::create();
    Node* plain = Node::create();
    parallax->addChild(tagged, 1, 5);
    parallax->addChild(named, 1, std::string("named"));
    parallax->addChild(plain);
    parallax->addChild(plain, 3);
    EXPECT_EQ(tagged->getParent(), nullptr);
    EXPECT_EQ(named->getParent(), nullptr);
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    EXPECT_EQ(records(parallax), 0);

    // A null child is refused with a log line; so is the node itself.
    std::string log = captureLog([&] { parallax->addChild(nullptr, 0, Vec2(1, 1), Vec2(0, 0)); });
    EXPECT_NE(log.find("ParallaxNode::addChild : child must not be null"), std::string::npos) << log;
    log = captureLog([&] { parallax->addChild(parallax, 0, Vec2(1, 1), Vec2(0, 0)); });
    EXPECT_NE(log.find("ParallaxNode::addChild : a node cannot be its own child"), std::string::npos) << log;
    EXPECT_EQ(records(parallax), 0);
    visit(parallax);

    // The child's name is kept.
    named->setName("layer");
    parallax->addChild(named, 2, Vec2(1, 1), Vec2(0, 0));
    EXPECT_EQ(parallax->getChildByName("layer"), named);
}

TEST_F(ParallaxNodeTest, RemovalDropsTheChildsRecord)
{
    ParallaxNode* parallax = ParallaxNode::create();
    Node* a = Node::create();
    Node* b = Node::create();
    a->retain();
    parallax->addChild(a, 0, Vec2(1, 1), Vec2(1, 0));
    parallax->addChild(b, 0, Vec2(1, 1), Vec2(2, 0));
    // A child it holds already is refused: no second record, no second entry.
    const std::string log = captureLog([&] { parallax->addChild(a, 0, Vec2(1, 1), Vec2(3, 0)); });
    EXPECT_EQ(log, "ParallaxNode::addChild : child already has a parent\n");
    ASSERT_EQ(records(parallax), 2);
    EXPECT_EQ(parallax->getChildrenCount(), 2);

    parallax->removeChild(a, true);
    ASSERT_EQ(records(parallax), 1);
    EXPECT_EQ(record(parallax, 0)->getChild(), b);
    EXPECT_EQ(a->getParent(), nullptr);
    // Its record gone, the child is no longer moved.
    parallax->setPosition(10, 0);
    visit(parallax);
    EXPECT_EQ(a->getPosition(), Vec2(1, 0));

    b->removeFromParent();
    EXPECT_EQ(records(parallax), 0);
    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(records(parallax), 0);
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    a->release();

    PointObject* point = PointObject::create(Vec2(0.25f, 4), Vec2(-1, 2));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->getRatio(), Vec2(0.25f, 4));
    EXPECT_EQ(point->getOffset(), Vec2(-1, 2));
    EXPECT_EQ(point->getChild(), nullptr);
}
