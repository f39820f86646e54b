/*
 * Tests check that a ProtectedNode draws its protected children by local z around its own draw and
 * its ordinary children. They also check that it passes opacity, colour, global z and camera mask
 * to its protected list and runs enter and exit on it. The light tests check each light kind's
 * type, its direction through node rotation, and the scene's light list. In the draw test, the
 * nodes share one journal vector that records draw order as strings. Each test ends by draining
 * the autorelease pool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "SceneTestSupport.h"
#include "core/Director.h"
#include "scene/Light.h"
#include "scene/ProtectedNode.h"
#include "scene/Scene.h"

using namespace tessera;
using namespace scene_test;

namespace {

// A protected node that notes its own draw in the journal.
class JournalProtectedNode : public ProtectedNode
{
public:
    // Keeps the raw journal pointer, so the caller's vector must outlive every draw. The node is
    // autoreleased and lives until drainPool.
    static JournalProtectedNode* create(std::vector<std::string>* journal)
    {
        auto* node = new JournalProtectedNode();
        node->_journal = journal;
        node->autorelease();
        return node;
    }
    // Appends "self", so the journal shows where the node's own draw falls among its children.
    void draw(Renderer*, const Mat4&, uint32_t) override { _journal->push_back("self"); }

private:
    std::vector<std::string>* _journal = nullptr;
};

// Visits from the director's renderer with an identity transform and zero flags, so the root is
// drawn as if top level.
void visitRoot(Node* root) { root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0); }

} // namespace

TEST(ProtectedNode, ChildrenInterleaveByZAroundTheNode)
{
    struct Case
    {
        const char* label;
        int ordinaryZ;
        int protectedZ;
        std::vector<std::string> expected;
    };
    // At equal z 0 the protected child draws before the ordinary one, and both draw after self.
    // Children below zero draw before self. With protected at -1 and ordinary at 1, the order is
    // protected, self, ordinary.
    const Case cases[] = {
        {"both zero: protected first", 0, 0, {"self", "protected", "ordinary"}},
        {"both below zero: ordinary first", -1, -1, {"ordinary", "protected", "self"}},
        {"ordinary far below, protected just below", -5, -1, {"ordinary", "protected", "self"}},
        {"protected below, ordinary above", 1, -1, {"protected", "self", "ordinary"}},
    };
    for (const Case& test : cases)
    {
        std::vector<std::string> journal;
        JournalProtectedNode* node = JournalProtectedNode::create(&journal);
        node->addChild(JournalNode::create("ordinary", &journal), test.ordinaryZ);
        node->addProtectedChild(JournalNode::create("protected", &journal), test.protectedZ);
        visitRoot(node);
        EXPECT_EQ(journal, test.expected) << test.label;
        // The count covers only the ordinary list, so it stays 1 even with a protected child
        // added.
        EXPECT_EQ(node->getChildrenCount(), 1) << "getChildren never includes protected children";
    }
    drainPool();
}

TEST(ProtectedNode, CascadeMasksAndGlobalZ)
{
    ProtectedNode* node = ProtectedNode::create();
    Node* ordinary = Node::create();
    Node* renderer = Node::create();
    node->addChild(ordinary);
    // Adds the child with local z 0 and tag 9, which the lookup by tag below finds.
    node->addProtectedChild(renderer, 0, 9);
    EXPECT_EQ(node->getProtectedChildByTag(9), renderer);
    EXPECT_EQ(renderer->getParent(), node);

    node->setOpacity(100);
    // The protected child takes opacity 100 even with cascading off, while the ordinary child
    // keeps 255.
    EXPECT_EQ(renderer->getDisplayedOpacity(), 100) << "protected children follow without cascading";
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 255);
    node->setColor(Color3B(10, 20, 30));
    EXPECT_TRUE(renderer->getDisplayedColor() == Color3B(10, 20, 30));

    node->setGlobalZOrder(3);
    EXPECT_EQ(renderer->getGlobalZOrder(), 3);
    EXPECT_EQ(ordinary->getGlobalZOrder(), 0) << "ordinary children keep theirs";

    node->setCameraMask(4);
    EXPECT_EQ(renderer->getCameraMask(), 4);
    EXPECT_EQ(ordinary->getCameraMask(), 4);

    // Turning cascade on then off resets displayed opacity on both lists, so the protected child
    // shows 255 although the node's opacity is 100.
    node->setCascadeOpacityEnabled(true);
    node->setCascadeOpacityEnabled(false);
    EXPECT_EQ(renderer->getDisplayedOpacity(), 255) << "disabling resets both lists";

    // Removing a tag that is absent only logs a message.
    const std::string out = captureLog([&] { node->removeProtectedChildByTag(77); });
    EXPECT_NE(out.find("tessera: removeChildByTag(tag = 77): child not found!"), std::string::npos) << out;
    // The extra retain keeps the child alive after removal drops the node's reference, so its
    // parent can still be read.
    renderer->retain();
    node->removeProtectedChildByTag(9);
    EXPECT_EQ(renderer->getParent(), nullptr);
    EXPECT_EQ(node->getProtectedChildren().size(), 0);
    renderer->release();
    drainPool();
}

TEST(ProtectedNode, LifeCycleReachesProtectedChildren)
{
    ProtectedNode* node = ProtectedNode::create();
    // Retained so the node survives until the release just before the pool is drained.
    node->retain();
    Node* inner = Node::create();
    node->addProtectedChild(inner);
    node->onEnter();
    EXPECT_TRUE(inner->isRunning());
    Node* late = Node::create();
    node->addProtectedChild(late);
    EXPECT_TRUE(late->isRunning()) << "added to a running node";
    node->onExit();
    EXPECT_FALSE(inner->isRunning());
    EXPECT_FALSE(late->isRunning());

    // Reordering sorts them at the next visit.
    node->reorderProtectedChild(inner, 0);
    visitRoot(node);
    EXPECT_EQ(node->getProtectedChildren().at(1), inner) << "a reordered child goes behind its equal siblings";
    node->release();
    drainPool();
}

TEST(Lights, KindsDirectionsAndTheScenesList)
{
    // The light points along the node's negative z axis, so the direction (0,0,-1) gives zero
    // rotation.
    DirectionLight* sun = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 0, 0));
    EXPECT_EQ(sun->getLightType(), LightType::DIRECTIONAL);
    const Vec3 rotation = sun->getRotation3D();
    EXPECT_NEAR(rotation.x, 0, 1e-5f);
    EXPECT_NEAR(rotation.y, 0, 1e-5f);
    EXPECT_NEAR(rotation.z, 0, 1e-5f);
    Vec3 direction = sun->getDirection();
    EXPECT_NEAR(direction.z, -1, 1e-5f);
    EXPECT_TRUE(sun->getColor() == Color3B(255, 0, 0)) << "the light colour is the node colour";

    sun->setDirection(Vec3(1, 0, 0));
    direction = sun->getDirection();
    EXPECT_NEAR(direction.x, 1, 1e-5f) << "the negative z axis points along the direction";
    EXPECT_NEAR(direction.z, 0, 1e-5f);
    sun->setDirection(Vec3(0, -1, 0));
    EXPECT_NEAR(sun->getDirectionInWorld().y, -1, 1e-5f);

    PointLight* lamp = PointLight::create(Vec3(1, 2, 3), Color3B(1, 1, 1), 50);
    EXPECT_EQ(lamp->getLightType(), LightType::POINT);
    EXPECT_TRUE(lamp->getPosition3D() == Vec3(1, 2, 3));
    EXPECT_EQ(lamp->getRange(), 50);

    SpotLight* spot = SpotLight::create(Vec3(0, 0, -1), Vec3(0, 0, 5), Color3B(1, 1, 1), 0.5f, 1.0f, 20);
    EXPECT_EQ(spot->getLightType(), LightType::SPOT);
    // The angles are radians, stored as their cosines: cos 0.5 for inner and cos 1.0 for outer.
    EXPECT_FLOAT_EQ(spot->getCosInnerAngle(), std::cos(0.5f));
    EXPECT_FLOAT_EQ(spot->getCosOuterAngle(), std::cos(1.0f));
    EXPECT_EQ(AmbientLight::create(Color3B(9, 9, 9))->getLightType(), LightType::AMBIENT);
    EXPECT_EQ(sun->getIntensity(), 1);
    EXPECT_TRUE(sun->isEnabled());

    Scene* scene = Scene::createWithSize(Size(10, 10));
    scene->retain();
    scene->addChild(sun);
    scene->onEnter();
    // A second onEnter on the same light must not add a duplicate to the scene's list.
    sun->onEnter();
    EXPECT_EQ(scene->getLights(), std::vector<BaseLight*>{sun}) << "entering twice lists it once";
    scene->onExit();
    EXPECT_TRUE(scene->getLights().empty());

    // The lamp's root is a plain node with no scene, so entering and exiting it registers the
    // light nowhere.
    Node* root = Node::create();
    root->addChild(lamp);
    root->onEnter();
    root->onExit();
    EXPECT_TRUE(lamp->getScene() == nullptr) << "a light outside a scene touches no list";
    scene->release();
    drainPool();
}
