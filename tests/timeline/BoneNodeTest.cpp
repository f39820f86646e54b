/*
 * Tests bone and skeleton nodes: rack geometry and debug length, how children split into skins and
 * child bones, bone registration by name in the enclosing skeleton, switching skins by name and by
 * group, and drawing order read back from the framebuffer. Helpers build a named bone at a z
 * order, a coloured square skin, a stdout capture for logged messages, and a one-pixel RGB read.
 * Drawing tests call show() first so a scene is running. They then call tick() after every change
 * so a fresh frame is rendered before any pixel is read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "director/DirectorFixture.h"
#include "editor-support/studio/timeline/BoneNode.h"
#include "editor-support/studio/timeline/SkeletonNode.h"
#include "platform/GLHeaders.h"
#include "renderer/Renderer.h"
#include "scene/LayerColor.h"

using namespace tessera;
using namespace studio::timeline;
using director_test::DirectorTest;

namespace {

// Runs fn while gtest captures standard output and returns everything it printed, so logged
// warnings can be compared exactly.
std::string captured(const std::function<void()>& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

std::vector<std::string> namesOf(const Vector<BoneNode*>& bones)
{
    std::vector<std::string> names;
    for (BoneNode* bone : bones)
        names.push_back(bone->getName());
    return names;
}

BoneNode* bone(const std::string& name, int z = 0)
{
    BoneNode* b = BoneNode::create();
    b->setName(name);
    b->setLocalZOrder(z);
    return b;
}

// A square skin of one colour, centred on its bone.
Node* square(const Color4B& color, float side = 20)
{
    LayerColor* layer = LayerColor::create(color, side, side);
    layer->setPosition(-side / 2, -side / 2);
    return layer;
}

// Reads one pixel at window coordinates with GL's origin at the bottom left, and drops alpha so
// the result compares with the three-channel colour constants below.
std::vector<int> pixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

const std::vector<int> kRed = {255, 0, 0};
const std::vector<int> kGreen = {0, 255, 0};
// The cleared background, read where neither a skin nor a rack is drawn.
const std::vector<int> kBlack = {0, 0, 0};

class BoneNodeTest : public DirectorTest
{
protected:
    // Runs an empty scene and renders one frame before returning it, so nodes the test adds are
    // drawn by the next tick().
    Scene* show()
    {
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        tick();
        return scene;
    }
};

TEST_F(BoneNodeTest, RackGeometryAndLists)
{
    BoneNode* b = BoneNode::create();
    // With the default length of 50 the rack is a kite from the origin to (50, 0), reaching 5
    // along X and 10 to either side.
    const Vec2* v = b->getRackVertices();
    EXPECT_EQ((std::vector<Vec2>{v[0], v[1], v[2], v[3]}),
              (std::vector<Vec2>{Vec2(5, -10), Vec2(0, 0), Vec2(5, 10), Vec2(50, 0)}));
    // 12.9 comes back as 12, so the length is kept as a whole number.
    b->setDebugDrawLength(12.9f);
    EXPECT_FLOAT_EQ(b->getDebugDrawLength(), 12.0f);
    EXPECT_EQ(BoneNode::create(30)->getDebugDrawLength(), 30.0f);

    Node* skin = Node::create();
    BoneNode* child = BoneNode::create();
    // A plain Node child is listed as a skin and a BoneNode child as a child bone; removeChild
    // takes the skin off its list again.
    b->addChild(skin);
    b->addChild(child);
    EXPECT_EQ(b->getSkins().size(), 1);
    EXPECT_EQ(b->getChildBones().size(), 1);
    b->removeChild(skin);
    EXPECT_EQ(b->getSkins().size(), 0);

    // hip: leg (foot), arm (hand).
    BoneNode* hip = bone("hip");
    BoneNode* leg = bone("leg");
    BoneNode* arm = bone("arm");
    hip->addChild(leg);
    hip->addChild(arm);
    leg->addChild(bone("foot"));
    arm->addChild(bone("hand"));
    // Expected order: the later-added child first, each followed by its own sub-bones.
    EXPECT_EQ(namesOf(hip->getAllSubBones()), (std::vector<std::string>{"arm", "hand", "leg", "foot"}));
    EXPECT_EQ(leg->getAllSubSkins().size(), 0);
}

TEST_F(BoneNodeTest, SkeletonRegistersBonesByName)
{
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setName("body");
    // A skeleton's default debug length is 20, not a bone's 50.
    EXPECT_EQ(skeleton->getDebugDrawLength(), 20.0f);
    BoneNode* a = bone("a");
    BoneNode* b = bone("b");
    a->addChild(b);
    skeleton->addChild(a);
    // b was added through a, yet the skeleton finds it, so adding a subtree registers every bone
    // in it.
    EXPECT_EQ(skeleton->getBoneNode("b"), b);
    EXPECT_EQ(b->getRootSkeletonNode(), skeleton);
    EXPECT_EQ(skeleton->getBoneNode("none"), nullptr);
    // A second bone named b is refused with one stdout line naming the skeleton.
    EXPECT_EQ(captured([&] { a->addChild(bone("b")); }), "already has a bone named b in skeleton body\n");

    // Renaming onto a free name moves the bone's entry; onto a taken one leaves the map, and
    // never moves another bone's entry.
    b->setName("c");
    EXPECT_EQ(skeleton->getBoneNode("c"), b);
    EXPECT_EQ(skeleton->getBoneNode("b"), nullptr);
    b->setName("a");
    EXPECT_EQ(skeleton->getBoneNode("c"), b);
    EXPECT_EQ(skeleton->getBoneNode("a"), a);
    b->setName("c");

    // Detaching the bone also clears its root skeleton and drops its name from the map.
    a->removeChild(b);
    EXPECT_EQ(b->getRootSkeletonNode(), nullptr);
    EXPECT_EQ(skeleton->getBoneNode("c"), nullptr);
}

TEST_F(BoneNodeTest, SkinsSwitchByObjectNameAndGroup)
{
    BoneNode* b = bone("b");
    Node* one = Node::create();
    one->setName("one");
    Node* two = Node::create();
    two->setName("two");
    Node* twin = Node::create();
    twin->setName("two");
    b->addSkin(one, true);
    b->addSkin(two, false);
    // twin is shown with the third argument true, and one, which was shown, is hidden again; two
    // was added hidden.
    b->addSkin(twin, true, true);
    EXPECT_EQ((std::vector<bool>{one->isVisible(), two->isVisible(), twin->isVisible()}),
              (std::vector<bool>{false, false, true}));
    // Displaying by name shows both skins named two.
    b->displaySkin("two", false);
    EXPECT_EQ((std::vector<bool>{one->isVisible(), two->isVisible(), twin->isVisible()}),
              (std::vector<bool>{false, true, true}));
    // Displaying one with true leaves it as the only visible skin.
    b->displaySkin(one, true);
    EXPECT_EQ(b->getVisibleSkins().size(), 1);

    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->addChild(b);
    // The entry for "nobody", a bone the skeleton does not hold, is accepted. The second group
    // under the same name is not used: changeSkins("g") below still shows two, not one.
    skeleton->addSkinGroup("g", {{"b", "two"}, {"nobody", "x"}});
    skeleton->addSkinGroup("g", {{"b", "one"}});
    // An unknown group changes nothing, so one stays visible.
    skeleton->changeSkins("missing");
    EXPECT_TRUE(one->isVisible());
    skeleton->changeSkins("g");
    EXPECT_EQ((std::vector<bool>{one->isVisible(), two->isVisible(), twin->isVisible()}),
              (std::vector<bool>{false, true, true}));
}

// B (z 1) is a child of A (z 2): the skeleton draws B's skin first, so A's covers it.
TEST_F(BoneNodeTest, SkinsDrawInBoneOrderAndHiddenBonesDropTheirSubtree)
{
    // The skeleton sits at (480, 320), so each 20-pixel square centred on a bone at the origin
    // covers that pixel, and c's square covers (580, 320).
    Scene* scene = show();
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setPosition(480, 320);
    BoneNode* a = bone("a", 2);
    BoneNode* b = bone("b", 1);
    a->addSkin(square(Color4B(255, 0, 0, 255)), true);
    b->addSkin(square(Color4B(0, 255, 0, 255)), true);
    BoneNode* c = bone("c", 0);
    c->setPosition(100, 0);
    c->addSkin(square(Color4B(0, 255, 0, 255)), true);
    b->addChild(c);
    a->addChild(b);
    skeleton->addChild(a);
    scene->addChild(skeleton);
    tick();
    EXPECT_EQ(pixel(480, 320), kRed);
    EXPECT_EQ(pixel(580, 320), kGreen);
    // Hiding b stops c from drawing although c itself is still visible, while a keeps drawing.
    b->setVisible(false);
    tick();
    EXPECT_EQ(pixel(580, 320), kBlack) << "hiding b drops c's skin";
    EXPECT_EQ(pixel(480, 320), kRed);
}

TEST_F(BoneNodeTest, ThirtyBonesMakeOneBatchedRackDraw)
{
    Scene* scene = show();
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setDebugDrawEnabled(true);
    skeleton->setDebugDrawColor(Color4F(1, 0, 0, 1));
    // Each new bone is added to the last one, giving a chain 30 deep under the skeleton.
    BoneNode* parent = skeleton;
    for (int i = 0; i < 30; ++i)
    {
        BoneNode* b = bone("b" + std::to_string(i));
        b->setDebugDrawColor(Color4F(1, 0, 0, 1));
        parent->addChild(b);
        parent = b;
    }
    skeleton->setPosition(100, 100);
    scene->addChild(skeleton);
    tick();
    Renderer* renderer = director->getRenderer();
    // The skeleton's own cross (8 vertices) and one batch of every bone's rack.
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    // 30 racks of 4 vertices make 120.
    EXPECT_EQ(renderer->getDrawnVertices(), 8u + 120u);
    // The racks start at the skeleton's position, (100, 100), and point along +X, so (130, 100)
    // lies on the first one.
    EXPECT_EQ(pixel(130, 100), kRed) << "the racks along +X";
}

TEST_F(BoneNodeTest, ABoneOutsideASkeletonDrawsItsRack)
{
    Scene* scene = show();
    // Length 100 and width 40: (230, 200) lies inside the rack, while (190, 200) is behind its
    // origin.
    BoneNode* b = BoneNode::create(100);
    b->setDebugDrawWidth(40);
    b->setDebugDrawColor(Color4F(0, 1, 0, 1));
    b->setDebugDrawEnabled(true);
    b->setPosition(200, 200);
    scene->addChild(b);
    tick();
    EXPECT_EQ(pixel(230, 200), kGreen);
    EXPECT_EQ(pixel(190, 200), kBlack);
    // Turning debug drawing off removes the rack from the next frame.
    b->setDebugDrawEnabled(false);
    tick();
    EXPECT_EQ(pixel(230, 200), kBlack);
}

} // namespace
