/*
 * Checks how anchor point, content size, scale and the ignore-anchor flag fix a node's anchor in
 * points and its bounding box. Also checks that node-to-world and node-to-parent transforms
 * compose through a chain of ancestors, in affine and 4x4 form.
 */
#include <gtest/gtest.h>

#include "core/math/AffineTransform.h"
#include "scene/Node.h"

using namespace tessera;

namespace {

// Prints the box a failed comparison actually produced.
std::string str(const Rect& r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width) +
           ", " + std::to_string(r.size.height) + ")";
}

} // namespace

TEST(NodeTransform, AnchorPointContentSizeAndBoundingBox)
{
    struct Case
    {
        const char* label;
        Vec2 position;
        Vec2 anchor;
        float scale;
        bool ignoreAnchor;
        Rect box;
    };
    // Every node is 100 x 100. A centre anchor sits 50 points in, so position (0, 0) gives origin
    // (-50, -50). Scaled 2 about that anchor at (10, 20), the box grows to 200 and its origin
    // moves 100 back, to (-90, -80).
    const Case cases[] = {
        {"anchor at the centre", Vec2(0, 0), Vec2(0.5f, 0.5f), 1, false, Rect(-50, -50, 100, 100)},
        {"corner placed by the position", Vec2(0, 0), Vec2(0.5f, 0.5f), 1, true, Rect(0, 0, 100, 100)},
        {"scaled about the anchor", Vec2(10, 20), Vec2(0.5f, 0.5f), 2, false, Rect(-90, -80, 200, 200)},
        {"bottom-left anchor", Vec2(10, 20), Vec2(0, 0), 1, false, Rect(10, 20, 100, 100)},
    };
    for (const Case& c : cases)
    {
        Node* node = Node::create();
        node->setContentSize(Size(100, 100));
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setScale(c.scale);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(100 * c.anchor.x, 100 * c.anchor.y)) << c.label;
        const Rect box = node->getBoundingBox();
        EXPECT_TRUE(box.equals(c.box)) << c.label << ": " << str(box);
    }

    // The anchor in points follows later size changes.
    Node* node = Node::create();
    // The anchor is set before any size, so (40, 5) is 1 x 40 and 0.5 x 10, worked out once the
    // size arrives.
    node->setAnchorPoint(Vec2(1, 0.5f));
    node->setContentSize(Size(40, 10));
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(40, 5));
}

TEST(NodeTransform, WorldTransformsComposeAncestors)
{
    // root (5, 0) -> parent (10, 20) scale 2 -> child (3, 4)
    Node* root = Node::create();
    root->setPosition(5, 0);
    Node* parent = Node::create();
    parent->setPosition(10, 20);
    parent->setScale(2);
    Node* child = Node::create();
    child->setPosition(3, 4);
    root->addChild(parent);
    parent->addChild(child);

    // Local (1, 1) plus the child's (3, 4) is (4, 5). The parent's scale doubles it to (8, 10),
    // then the parent's (10, 20) and the root's (5, 0) are added, giving (23, 30).
    const Vec2 origin = PointApplyAffineTransform(Vec2(1, 1), child->getNodeToWorldAffineTransform());
    EXPECT_EQ(origin, Vec2(5 + 10 + 2 * 4, 0 + 20 + 2 * 5));
    EXPECT_EQ(PointApplyTransform(Vec2(1, 1), child->getNodeToWorldTransform()), origin);
    // Up to (not including) an ancestor.
    EXPECT_EQ(PointApplyAffineTransform(Vec2(1, 1), child->getNodeToParentAffineTransform(root)), Vec2(18, 30));
    // Passing root stops the product below it, so the root's (5, 0) is left out and both forms
    // give (18, 30).
    EXPECT_EQ(PointApplyTransform(Vec2(1, 1), child->getNodeToParentTransform(root)), Vec2(18, 30));
}
