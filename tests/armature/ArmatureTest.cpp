/*
 * Tests for building and drawing armatures: default and unknown names, bones placed at their first
 * key frame, the bone tree and its re-parenting rules, world transforms, colour and blend
 * propagation to skins, rendered pixels, collider placement, batch node grouping, displays chosen
 * by name, nested armatures and the ColliderDetector alone. Most tests load armature JSON (kTrio
 * or the hero and rider files) through the RuntimeTest fixture and create armatures by name. Pixel
 * checks render a staged scene and read pixels back. The last test runs without the fixture and
 * releases its own objects.
 */
#include <cmath>

#include "RuntimeTestSupport.h"
#include "editor-support/studio/armature/BatchNode.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "renderer/Texture2D.h"

using namespace armature_test;
using namespace tessera;

namespace {

// Three bones in a row on the hero sheet: red left, green right, blue above; blue moves down
// through the middle over ten frames.
const char* kTrio = R"({"armature_data": [{"name": "trio", "version": 1.5, "bone_data": [
  {"name": "a", "z": 0, "display_data": [{"name": "root.png", "displayType": 0, "skin_data": [{"kX": 0, "kY": 0}]}]},
  {"name": "b", "z": 1, "display_data": [{"name": "body.png", "displayType": 0, "skin_data": [{"kX": 0, "kY": 0}]}]},
  {"name": "c", "z": 2, "display_data": [{"name": "head.png", "displayType": 0, "skin_data": [{"kX": 0, "kY": 0}]}]}]}],
 "animation_data": [{"name": "trio", "mov_data": [{"name": "drop", "dr": 10, "lp": false, "to": 0, "mov_bone_data": [
  {"name": "a", "frame_data": [{"fi": 0, "x": -12}, {"fi": 10, "x": -12}]},
  {"name": "b", "frame_data": [{"fi": 0, "x": 12}, {"fi": 10, "x": 12}]},
  {"name": "c", "frame_data": [{"fi": 0, "y": 12}, {"fi": 10, "y": -12}]}]}]}],
 "config_file_path": ["hero.png"]})";

// With no name, create() builds an armature called "new_armature" and registers empty armature and
// animation data under that name in the manager.
TEST_F(RuntimeTest, EmptyNameMakesANewArmature)
{
    Armature* armature = Armature::create();
    ASSERT_NE(nullptr, armature);
    EXPECT_EQ("new_armature", armature->getName());
    EXPECT_EQ(0, armature->getBoneDic().size());
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ASSERT_NE(nullptr, manager->getArmatureData("new_armature"));
    EXPECT_EQ(0, manager->getArmatureData("new_armature")->boneDatas.size());
    ASSERT_NE(nullptr, manager->getAnimationData("new_armature"));
    EXPECT_EQ(0, manager->getAnimationData("new_armature")->getMovementCount());

    // Nothing to bound: the box is the empty one, and the anchor stays.
    armature->setAnchorPoint(Vec2(0.25f, 0.75f));
    // With no bones the bounding box is the zero rect, and updateOffsetPoint leaves the custom
    // anchor as it is.
    EXPECT_TRUE(armature->getBoundingBox().equals(Rect(0, 0, 0, 0)));
    armature->updateOffsetPoint();
    EXPECT_EQ(Vec2(0.25f, 0.75f), armature->getAnchorPoint());
}

TEST_F(RuntimeTest, UnknownNameIsRefused)
{
    Armature* armature = nullptr;
    // The log is captured because the refusal is reported only there; create returns null.
    const std::string log = captureLog([&] { armature = Armature::create("nobody"); });
    EXPECT_EQ(nullptr, armature);
    EXPECT_NE(std::string::npos, log.find("tessera: Armature: no armature data named nobody")) << log;
}

TEST_F(RuntimeTest, BonesStartAtTheirFirstKeyFrame)
{
    ArmatureDataManager::getInstance()->addArmatureFileInfo("rider.ExportJson");
    ArmatureDataManager::getInstance()->addArmatureFileInfo("hero.ExportJson");
    Armature* rider = Armature::create("rider");
    ASSERT_NE(nullptr, rider);
    // The rider armature has three bones: "fx", "seat" and "mount".
    EXPECT_EQ(3, rider->getBoneDic().size());
    // "fx" has no frames in the first movement: it shows nothing.
    EXPECT_EQ(nullptr, rider->getBone("fx")->getDisplayRenderNode());
    EXPECT_EQ(0, rider->getBone("seat")->getDisplayManager()->getCurrentDisplayIndex());
    EXPECT_NE(nullptr, dynamic_cast<Skin*>(rider->getBone("seat")->getDisplayRenderNode()));
    // The nested armature became the bone's child armature, placed under the bone.
    Armature* hero = rider->getBone("mount")->getChildArmature();
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ("hero", hero->getName());
    EXPECT_EQ(rider->getBone("mount"), hero->getParentBone());
    // The nested hero hangs from "mount", which is itself parented to "seat". Only parentless
    // bones are in the top bone list, so "mount" is not there.
    EXPECT_EQ(rider->getBone("seat"), rider->getBone("mount")->getParentBone());
    EXPECT_TRUE(rider->getTopBoneList().contains(rider->getBone("seat")));
    EXPECT_FALSE(rider->getTopBoneList().contains(rider->getBone("mount")));
}

TEST_F(RuntimeTest, BoneTree)
{
    // The JSON gives "root" → "arm" → "hand", a two-bone cycle "loop1" ↔ "loop2", and an orphan
    // whose parent name does not exist.
    loadJson("tree.ExportJson", R"({"armature_data": [{"name": "tree", "version": 1.5, "bone_data": [
        {"name": "root"}, {"name": "arm", "parent": "root"}, {"name": "hand", "parent": "arm"},
        {"name": "loop1", "parent": "loop2"}, {"name": "loop2", "parent": "loop1"},
        {"name": "orphan", "parent": "missing"}]}]})");
    Armature* armature = nullptr;
    const std::string log = captureLog([&] { armature = Armature::create("tree"); });
    ASSERT_NE(nullptr, armature);
    EXPECT_NE(std::string::npos, log.find("parent chain that returns to itself")) << log;
    // The cycle is logged, but all six bones are still created.
    EXPECT_EQ(6, armature->getBoneDic().size());
    Bone* root = armature->getBone("root");
    Bone* arm = armature->getBone("arm");
    Bone* hand = armature->getBone("hand");
    EXPECT_EQ(arm, hand->getParentBone());
    EXPECT_TRUE(armature->getTopBoneList().contains(armature->getBone("orphan")));

    // A bone added with a parent name that is not there becomes a top bone.
    Bone* extra = Bone::create("extra");
    armature->addBone(extra, "nowhere");
    EXPECT_TRUE(armature->getTopBoneList().contains(extra));

    // Under itself or a descendant: refused.
    const std::string refused = captureLog([&] { armature->changeBoneParent(root, "hand"); });
    EXPECT_NE(std::string::npos, refused.find("cannot be moved under hand")) << refused;
    EXPECT_EQ(nullptr, root->getParentBone());
    // An empty name only detaches.
    armature->changeBoneParent(hand, "");
    EXPECT_EQ(nullptr, hand->getParentBone());
    EXPECT_FALSE(arm->getChildren().contains(hand));
    // After detaching, "hand" is neither arm's child nor a top bone.
    EXPECT_FALSE(armature->getTopBoneList().contains(hand));
    armature->changeBoneParent(hand, "root");
    EXPECT_EQ(root, hand->getParentBone());

    // Removing with recursion detaches the subtree; without, grandchildren stay with the child.
    armature->changeBoneParent(hand, "arm");
    Bone* finger = Bone::create("finger");
    armature->addBone(finger, "hand");
    // Without recursion only "arm" is cut from root; "hand" stays under "arm".
    root->removeChildBone(arm, false);
    EXPECT_EQ(nullptr, arm->getParentBone());
    EXPECT_EQ(arm, hand->getParentBone());
    root->addChildBone(arm);
    // With recursion the whole subtree is taken apart: "hand" and "finger" lose their parents and
    // "arm" has no children left.
    root->removeChildBone(arm, true);
    EXPECT_EQ(nullptr, hand->getParentBone());
    EXPECT_EQ(nullptr, finger->getParentBone());
    EXPECT_TRUE(arm->getChildren().empty());
}

TEST_F(RuntimeTest, WorldTransforms)
{
    // The parent sits at x = 10 and the child at the origin in its parent's space.
    loadJson("pose.ExportJson", R"({"armature_data": [{"name": "pose", "version": 0.3, "bone_data": [
        {"name": "p", "x": 10, "y": 0}, {"name": "c", "parent": "p", "x": 0, "y": 0}]}]})");
    Armature* armature = Armature::create("pose");
    ASSERT_NE(nullptr, armature);
    Bone* parent = armature->getBone("p");
    Bone* child = armature->getBone("c");

    // Version 0.3: bone data and tween data add, scales less one.
    parent->getTweenData()->scaleX = 1;
    // The transform must be marked dirty, or update(0) would keep the old world info.
    parent->setTransformDirty(true);
    armature->update(0);
    EXPECT_FLOAT_EQ(1.0f, parent->getWorldInfo()->scaleX);
    EXPECT_FLOAT_EQ(10.0f, parent->getWorldInfo()->x);

    // 30 degrees of node rotation: opposite signs on the two skews.
    parent->setRotation(30);
    parent->setTransformDirty(true);
    armature->update(0);
    EXPECT_NEAR(0.5236f, parent->getWorldInfo()->skewX, 1e-4);
    EXPECT_NEAR(-0.5236f, parent->getWorldInfo()->skewY, 1e-4);

    // A child at (2, 0) under the turned parent.
    child->getTweenData()->x = 2;
    child->setTransformDirty(true);
    armature->update(0);
    const Mat4 m = parent->getNodeToArmatureTransform();
    // The child's world x is 2·m[0] plus the parent's x of 10, and its world y is 2·m[1], so the
    // child's offset of 2 is turned by the parent's rotation.
    EXPECT_NEAR(2 * m.m[0] + 10, child->getWorldInfo()->x, 1e-4);
    EXPECT_NEAR(2 * m.m[1], child->getWorldInfo()->y, 1e-4);
}

TEST_F(RuntimeTest, BoneColourReachesItsDisplay)
{
    loadJson("trio.ExportJson", kTrio);
    Armature* armature = Armature::create("trio");
    ASSERT_NE(nullptr, armature);
    Bone* bone = armature->getBone("a");
    Node* display = bone->getDisplayRenderNode();
    ASSERT_NE(nullptr, display);
    FrameData* tween = bone->getTweenData();
    // Sets colour and alpha on the tween data. updateColor pushes them to the display node as a
    // Color3B and an opacity.
    tween->r = 255;
    tween->g = 128;
    tween->b = 0;
    tween->a = 128;
    bone->updateColor();
    EXPECT_EQ(Color3B(255, 128, 0), display->getColor());
    EXPECT_EQ(128, display->getOpacity());
}

TEST_F(RuntimeTest, SkinBlending)
{
    loadJson("trio.ExportJson", kTrio);
    Armature* armature = Armature::create("trio");
    ASSERT_NE(nullptr, armature);
    auto* skinA = static_cast<Skin*>(armature->getBone("a")->getDisplayRenderNode());
    auto* skinB = static_cast<Skin*>(armature->getBone("b")->getDisplayRenderNode());
    ASSERT_NE(nullptr, skinA);
    ASSERT_NE(nullptr, skinB);
    // A texture whose colours are not premultiplied.
    const std::vector<unsigned char> bytes = scene_test::pixels(2, 2, [](int, int) { return scene_test::kRed; });
    Texture2D* plain = new Texture2D();
    ASSERT_TRUE(plain->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()), Texture2DPixelFormat::RGBA8888, 2,
                                    2, Size(2, 2)));
    ASSERT_FALSE(plain->hasPremultipliedAlpha());
    skinB->setTexture(plain);
    plain->release();
    // Bone "a" sets its own additive blend, which wins over the armature's. Skin "b" uses the
    // plain texture, so the armature's premultiplied function is turned into the non-premultiplied
    // one for it.
    armature->getBone("a")->setBlendFunc(BlendFunc::ADDITIVE);
    armature->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    // The blend functions are applied during draw, so the draw comes before the checks.
    armature->draw(director->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(BlendFunc::ADDITIVE, skinA->getBlendFunc());
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, skinB->getBlendFunc());
    director->getRenderer()->clean(); // the commands queued by the draw above
}

TEST_F(RuntimeTest, PixelsAtFrameZeroAndMidMovement)
{
    loadJson("trio.ExportJson", kTrio);
    sprite_test::StagedScene staged;
    Armature* armature = Armature::create("trio");
    ASSERT_NE(nullptr, armature);
    // At (32, 24) the red bone sits 12 to the left, the green one 12 to the right and the blue one
    // 12 above, leaving the centre black.
    armature->setPosition(Vec2(32, 24));
    staged.scene->addChild(armature);
    armature->getAnimation()->play("drop");

    render(staged.scene);
    EXPECT_EQ(scene_test::kRed, readPixel(20, 24));
    EXPECT_EQ(scene_test::kGreen, readPixel(44, 24));
    EXPECT_EQ(scene_test::kBlue, readPixel(32, 36));
    EXPECT_EQ(sprite_test::kBlack, readPixel(32, 24));

    // After five of ten frames, blue has moved from y + 12 halfway to y − 12, reaching the centre
    // row; its old spot turns black.
    frames(armature, 5);
    render(staged.scene);
    EXPECT_EQ(scene_test::kBlue, readPixel(32, 24));
    EXPECT_EQ(sprite_test::kBlack, readPixel(32, 36));
    EXPECT_EQ(scene_test::kRed, readPixel(20, 24));

    // Moved by the node alone: everything follows the model-view matrix.
    EXPECT_EQ(scene_test::kGreen, readPixel(51, 24));
    EXPECT_EQ(sprite_test::kBlack, readPixel(11, 24));
    // Moving the armature 2 pixels left moves every bone with it: pixel 51 leaves the green skin
    // and pixel 11 enters the red one.
    armature->setPosition(Vec2(30, 24));
    render(staged.scene);
    EXPECT_EQ(sprite_test::kBlack, readPixel(51, 24));
    EXPECT_EQ(scene_test::kRed, readPixel(11, 24));
}

TEST_F(RuntimeTest, ArmatureMoveReplacesColliders)
{
    ArmatureDataManager::getInstance()->addArmatureFileInfo("hero.ExportJson");
    Armature* hero = Armature::create("hero");
    ASSERT_NE(nullptr, hero);
    ColliderDetector* detector = hero->getBone("body")->getColliderDetector();
    ASSERT_NE(nullptr, detector);
    ASSERT_EQ(1, detector->getColliderBodyList().size());
    const std::vector<Vec2>& points = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    ASSERT_EQ(4u, points.size());
    // A copy of one collider vertex, so the later comparisons measure how far the vertex list
    // moved.
    const Vec2 before = points[2];
    // No bone moves; the armature's own transform, once recomputed (as its visit does), re-places them.
    hero->setPosition(Vec2(10, 20));
    // setPosition alone does not move the colliders; update(0) still uses the old armature
    // transform.
    hero->update(0);
    EXPECT_EQ(before, points[2]);
    // Recomputes the armature's transform, as visiting it would. The next update then shifts the
    // vertex by exactly (10, 20).
    hero->getNodeToParentTransform();
    hero->update(0);
    EXPECT_NEAR(before.x + 10, points[2].x, 1e-4);
    EXPECT_NEAR(before.y + 20, points[2].y, 1e-4);
}

// Exposes the size of the protected _groupCommands so that tests can count draw groups.
class GroupCountingBatchNode : public BatchNode
{
public:
    static GroupCountingBatchNode* create() { return createWith(new (std::nothrow) GroupCountingBatchNode()); }
    size_t groups() const { return _groupCommands.size(); }
};

TEST_F(RuntimeTest, BatchNodeGroupsRunsOfArmatures)
{
    loadJson("trio.ExportJson", kTrio);
    sprite_test::StagedScene staged;
    GroupCountingBatchNode* batch = GroupCountingBatchNode::create();
    Armature* first = Armature::create("trio");
    Armature* second = Armature::create("trio");
    Armature* third = Armature::create("trio");
    batch->addChild(first);
    batch->addChild(second);
    batch->addChild(Sprite::create());
    // The sprite between the second and third armature breaks the run. The two adjacent armatures
    // share one group and the third gets its own, so two in all.
    batch->addChild(third);
    EXPECT_EQ(batch, first->getBatchNode());
    staged.scene->addChild(batch);
    render(staged.scene);
    EXPECT_EQ(2u, batch->groups());
    // Removing an armature from the batch node clears its batch node link.
    batch->removeChild(first, true);
    EXPECT_EQ(nullptr, first->getBatchNode());
}

TEST_F(RuntimeTest, DisplaysByName)
{
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("hero.plist");
    ArmatureDataManager::getInstance()->addArmatureFileInfo("hero.ExportJson");
    Armature* armature = Armature::create("hero");
    ASSERT_NE(nullptr, armature);
    Bone* bone = armature->getBone("body");
    struct Case
    {
        const char* name;
        bool made;
        const char* frame;
    } cases[] = {{"head.png", true, "head.png"},
                 {"head", true, "head.png"},
                 {"head.jpg", true, "head.png"},
                 {"", true, ""},
                 {"nothing", false, "nothing.png"}};
    // Each new display gets the next index, and the check always reads the last entry in the list.
    int index = 5;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteDisplayData* data = SpriteDisplayData::create();
        data->displayName = c.name;
        std::string log = captureLog([&] { bone->addDisplay(data, index); });
        DecorativeDisplay* entry = bone->getDisplayManager()->getDecorativeDisplayByIndex(
            static_cast<int>(bone->getDisplayManager()->getDecorativeDisplayList().size()) - 1);
        ASSERT_NE(nullptr, entry);
        auto* skin = dynamic_cast<Skin*>(entry->getDisplay());
        EXPECT_EQ(c.made, skin != nullptr);
        if (skin)
            EXPECT_EQ(c.frame, skin->getDisplayName());
        else
            EXPECT_NE(std::string::npos,
                      log.find("Can't find CCSpriteFrame with nothing.png. Please check your .plist file"))
                << log;
        ++index;
    }
    // The entry without a node: showing it clears the bone's display.
    DisplayManager* displays = bone->getDisplayManager();
    const int last = static_cast<int>(displays->getDecorativeDisplayList().size()) - 1;
    // The last entry is the "nothing" case, which has no node, so showing it leaves the bone with
    // no render node.
    displays->changeDisplayWithIndex(last, false);
    EXPECT_EQ(nullptr, bone->getDisplayRenderNode());
    // Indexes past the list change nothing; lookups outside give null.
    displays->changeDisplayWithIndex(0, false);
    Node* shown = bone->getDisplayRenderNode();
    // One past the end is ignored, so the shown node stays the same.
    displays->changeDisplayWithIndex(last + 1, false);
    EXPECT_EQ(shown, bone->getDisplayRenderNode());
    EXPECT_EQ(nullptr, displays->getDecorativeDisplayByIndex(last + 1));
    EXPECT_EQ(nullptr, displays->getDecorativeDisplayByIndex(-1));
    // Hidden twice: the second call only stores the force flag.
    displays->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(nullptr, bone->getDisplayRenderNode());
    // When the display is already hidden, the repeated hide changes only the force flag.
    displays->changeDisplayWithIndex(-1, true);
    EXPECT_TRUE(displays->isForceChangeDisplay());
    EXPECT_EQ(-1, displays->getCurrentDisplayIndex());
}

TEST_F(RuntimeTest, ChildArmatureFollowsTheDisplay)
{
    ArmatureDataManager::getInstance()->addArmatureFileInfo("rider.ExportJson");
    ArmatureDataManager::getInstance()->addArmatureFileInfo("hero.ExportJson");
    Armature* rider = Armature::create("rider");
    ASSERT_NE(nullptr, rider);
    Bone* mount = rider->getBone("mount");
    Armature* hero = mount->getChildArmature();
    ASSERT_NE(nullptr, hero);
    // Retained because switching away from the armature display detaches the hero from the bone.
    hero->retain();
    mount->addDisplay(Skin::createWithSpriteFrameName("root.png"), 1);
    // Showing the plain skin at index 1 drops the child armature link in both directions. Showing
    // index 0 again restores it.
    mount->changeDisplayWithIndex(1, true);
    EXPECT_EQ(nullptr, mount->getChildArmature());
    EXPECT_EQ(nullptr, hero->getParentBone());
    mount->changeDisplayWithIndex(0, true);
    EXPECT_EQ(hero, mount->getChildArmature());
    EXPECT_EQ(mount, hero->getParentBone());
    hero->release();

    // Speed scale reaches the nested armature.
    hero->getAnimation()->play("walk");
    // The speed scale is passed down to the nested armature's animation and to the tweens of its
    // bones.
    rider->getAnimation()->setSpeedScale(2);
    EXPECT_FLOAT_EQ(2.0f, hero->getAnimation()->getSpeedScale());
    EXPECT_FLOAT_EQ(2.0f, hero->getBone("body")->getTween()->getProcessScale());
}

TEST_F(RuntimeTest, ArmatureShowingItselfIsNotBuilt)
{
    // "self" shows itself, and "ping" and "pong" show each other. Both kinds of cycle must be
    // detected.
    loadJson("self.ExportJson", R"({"armature_data": [
        {"name": "self", "version": 1.5, "bone_data": [{"name": "b", "display_data": [{"name": "self", "displayType": 1}]}]},
        {"name": "ping", "version": 1.5, "bone_data": [{"name": "b", "display_data": [{"name": "pong", "displayType": 1}]}]},
        {"name": "pong", "version": 1.5, "bone_data": [{"name": "b", "display_data": [{"name": "ping", "displayType": 1}]}]}]})");
    for (const char* name : {"self", "ping"})
    {
        SCOPED_TRACE(name);
        Armature* armature = nullptr;
        // Creation still succeeds, and the self-containment is reported in the log.
        const std::string log = captureLog([&] { armature = Armature::create(name); });
        ASSERT_NE(nullptr, armature);
        EXPECT_NE(std::string::npos, log.find("already contains itself")) << log;
    }
}

TEST_F(RuntimeTest, FlippedSkinIsMirrored)
{
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("hero.plist");
    Skin* skin = Skin::createWithSpriteFrameName("body.png");
    ASSERT_NE(nullptr, skin);
    // The quad is computed before flipping, so there is an unflipped reference.
    skin->updateTransform();
    const V3F_C4B_T2F_Quad plain = skin->getQuad();
    skin->setFlippedX(true);
    skin->updateTransform();
    const V3F_C4B_T2F_Quad flipped = skin->getQuad();
    // Flipping on X swaps the bottom-left and bottom-right vertex positions.
    EXPECT_EQ(plain.bl.vertices, flipped.br.vertices);
    EXPECT_EQ(plain.br.vertices, flipped.bl.vertices);
    // The same texture corners on the other side: drawn mirrored.
    EXPECT_EQ(plain.bl.texCoords.u, flipped.br.texCoords.u);
}

TEST(ColliderDetector, ContoursMappedWhileActive)
{
    ContourData* empty = ContourData::create();
    ContourData* square = ContourData::create();
    for (Vec2 v : {Vec2(0, 0), Vec2(4, 0), Vec2(4, 4)})
        square->addVertex(v);
    // A detector with no bone. The empty contour still gets a body, with no vertices.
    ColliderDetector* detector = ColliderDetector::create(nullptr);
    detector->addContourDataList(Vector<ContourData*>{empty, square});
    ASSERT_EQ(2, detector->getColliderBodyList().size());
    EXPECT_TRUE(detector->getColliderBodyList().at(0)->getCalculatedVertexList().empty());

    Mat4 move;
    Mat4::createTranslation(10, 20, 0, &move);
    // The detector is inactive, so updateTransform leaves the vertices where they are.
    detector->updateTransform(move);
    const auto& points = detector->getColliderBodyList().at(1)->getCalculatedVertexList();
    EXPECT_EQ(Vec2(0, 0), points[0]);
    detector->setActive(true);
    // Once active, the translation maps (0, 0) to (10, 20) and (4, 4) to (14, 24).
    detector->updateTransform(move);
    EXPECT_EQ(Vec2(10, 20), points[0]);
    EXPECT_EQ(Vec2(14, 24), points[2]);
    detector->setActive(false);
    Mat4::createTranslation(-5, 0, 0, &move);
    // After deactivation the −5 shift is ignored and the vertices keep their last mapped place.
    detector->updateTransform(move);
    EXPECT_EQ(Vec2(14, 24), points[2]);
    // This plain TEST has no fixture, so it clears the current autorelease pool itself.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
