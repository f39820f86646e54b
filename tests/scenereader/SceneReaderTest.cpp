// Scene files into node trees: game objects, their properties and components in both forms, the
// attach modes, tag search, and files that are refused, cut or partly read.
#include "SceneReaderTestSupport.h"

#include <functional>
#include <typeinfo>

#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/scene/ComAttribute.h"
#include "editor-support/studio/scene/ComAudio.h"
#include "editor-support/studio/scene/ComController.h"
#include "editor-support/studio/scene/ComRender.h"
#include "editor-support/studio/scene/TriggerObj.h"
#include "scene/Sprite.h"
#include "studio/CocoTestSupport.h"

using namespace scenereader_test;
using namespace studio;
using Mode = SceneReader::AttachComponentType;

namespace {

// Test fixture over the shared stage that adds three helpers: the reader singleton, writing a
// scene into the test bundle and loading it in one call, and a lookup by name among direct
// children.
class SceneReaderTest : public StudioSceneTest
{
protected:
    // The base fixture's TearDown destroys this instance, so each test starts with a reader that
    // keeps no earlier root.
    SceneReader* reader() { return SceneReader::getInstance(); }

    // Writes the text under the given name into the bundle, then reads that name back. It returns
    // whatever the reader returns, which is null for refused files. Without a mode, game objects
    // are attached to new plain nodes.
    Node* load(const std::string& name, const std::string& text, Mode mode = Mode::ATTACH_TO_NEW_NODE)
    {
        bundle.write(name, text);
        return reader()->createNodeWithSceneFile(name, mode);
    }

    // Looks only at direct children and returns the first one with a matching name, or null. A
    // grandchild such as "hat" must be looked up from its own parent.
    static Node* child(Node* parent, const std::string& name)
    {
        for (Node* node : parent->getChildren())
        {
            if (node->getName() == name)
                return node;
        }
        return nullptr;
    }
};

TEST_F(SceneReaderTest, ARootWithOnlyItsClassTakesTheDefaults)
{
    // The class name is the only member, so every property below must come from the reader's
    // defaults.
    Node* root = load("bare.json", R"({"classname":"CCNode"})");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getTag(), -1);
    EXPECT_EQ(root->getLocalZOrder(), 0);
    EXPECT_FLOAT_EQ(root->getScaleX(), 1);
    EXPECT_FLOAT_EQ(root->getScaleY(), 1);
    EXPECT_FLOAT_EQ(root->getRotation(), 0);
    EXPECT_EQ(root->getName(), "");
    EXPECT_EQ(root->getChildrenCount(), 0);
    // The version string is a static value and does not depend on the loaded scene.
    EXPECT_EQ(std::string(SceneReader::sceneReaderVersion()), "1.0.0.0");
}

TEST_F(SceneReaderTest, AJsonSceneBuildsItsGameObjectsAndComponents)
{
    // "scene.json" is not written to the bundle; it is found on the search path the base fixture
    // adds.
    Node* root = reader()->createNodeWithSceneFile("scene.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "stage");
    EXPECT_EQ(root->getTag(), 1);
    EXPECT_TRUE(root->getContentSize().equals(Size(480, 320)));
    ASSERT_EQ(root->getChildrenCount(), 2) << "the layer and the object without a class are left out";

    Node* hero = child(root, "hero");
    ASSERT_NE(hero, nullptr);
    // Comparing typeid exactly, not with dynamic_cast, shows that in the default mode the game
    // object is a plain Node, not its render node.
    EXPECT_EQ(typeid(*hero), typeid(Node));
    EXPECT_EQ(hero->getPosition(), Vec2(40, 30));
    EXPECT_EQ(hero->getTag(), 10);
    EXPECT_EQ(hero->getLocalZOrder(), 2);
    EXPECT_FLOAT_EQ(hero->getScaleX(), 2);
    EXPECT_FLOAT_EQ(hero->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(hero->getRotation(), 45);
    // The render component is found under its own entry name "look", while the attribute and
    // controller components are found under their class names.
    auto* look = dynamic_cast<ComRender*>(hero->getComponent("look"));
    ASSERT_NE(look, nullptr);
    ASSERT_NE(dynamic_cast<Sprite*>(look->getNode()), nullptr);
    EXPECT_EQ(look->getNode()->getParent(), hero) << "the render component shows its node under the object";
    auto* attributes = dynamic_cast<ComAttribute*>(hero->getComponent("CCComAttribute"));
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->getInt("hp"), 12);
    EXPECT_NE(dynamic_cast<ComController*>(hero->getComponent("CCComController")), nullptr);
    ASSERT_NE(child(hero, "hat"), nullptr);

    Node* music = child(root, "music");
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->isVisible());
    EXPECT_NE(dynamic_cast<ComAudio*>(music->getComponent("CCBackgroundAudio")), nullptr);
    // Loading the background audio component is enough to start the music; nothing else in this
    // test plays it.
    EXPECT_TRUE(SimpleAudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
}

TEST_F(SceneReaderTest, TheRenderNodeCanBecomeTheGameObject)
{
    // With this mode, the render component's node itself becomes the game object.
    Node* root = reader()->createNodeWithSceneFile("scene.json", Mode::USE_RENDER_NODE);
    ASSERT_NE(root, nullptr);
    // The mode passed to the load changes how the tree is built but not what this getter returns.
    EXPECT_EQ(reader()->getAttachComponentType(), Mode::ATTACH_TO_NEW_NODE) << "reports 0 whatever was asked";
    Node* hero = child(root, "hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_NE(dynamic_cast<Sprite*>(hero), nullptr) << "the sprite itself is the object";
    EXPECT_EQ(hero->getComponent("look"), nullptr) << "its render component is not attached";
    EXPECT_NE(hero->getComponent("CCComAttribute"), nullptr);
    EXPECT_EQ(hero->getPosition(), Vec2(40, 30));
    EXPECT_NE(child(hero, "hat"), nullptr);
    // Draining the autorelease pool leaves only the retains that still own the sprite, so a count
    // of 1 shows the reader kept no extra reference to it.
    clearPool();
    EXPECT_EQ(hero->getReferenceCount(), 1u) << "held by its parent only";

    // A render component on the root itself, loaded in the same render-node mode.
    Node* plain = load("rooted.json", R"({"classname":"CCNode","components":[
        {"classname":"CCSprite","fileData":{"path":"solid.png","resourceType":0}}]})",
                       Mode::USE_RENDER_NODE);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(typeid(*plain), typeid(Node)) << "the root never uses its render component";
    EXPECT_EQ(plain->getComponent("CCSprite"), nullptr);
    EXPECT_EQ(plain->getChildrenCount(), 0);
}

TEST_F(SceneReaderTest, ComponentClassNamesAndWhatTheCallbackSees)
{
    // Each row pairs a class name as it appears in a scene file with the name the reader maps it
    // to. "CCNode" maps to an empty name.
    const struct
    {
        const char* file;
        const char* registered;
    } names[] = {{"CCSprite", "ComRender"},
                 {"CCTMXTiledMap", "ComRender"},
                 {"CCParticleSystemQuad", "ComRender"},
                 {"CCArmature", "ComRender"},
                 {"GUIComponent", "ComRender"},
                 {"CCComAudio", "ComAudio"},
                 {"CCBackgroundAudio", "ComAudio"},
                 {"CCComController", "ComController"},
                 {"CCComAttribute", "ComAttribute"},
                 {"CCScene", "Scene"},
                 {"CCNode", ""}};
    for (const auto& n : names)
        EXPECT_EQ(SceneReader::getComponentClassName(n.file), n.registered) << n.file;

    // The callback is called once for each component entry with the object made, or null. For JSON
    // scenes the record pointer is null.
    std::vector<std::string> seen;
    reader()->setTarget([&](Ref* component, void* record) {
        seen.push_back(component ? typeid(*component).name() : "null");
        EXPECT_EQ(record, nullptr);
    });
    // "CCScene" and "Bogus" make no component. The background audio entry has an empty path, so
    // its read fails, yet its object is still handed to the callback.
    Node* root = load("classes.json", R"({"classname":"CCNode","components":[
        {"classname":"CCScene"},
        {"classname":"CCBackgroundAudio","fileData":{"path":"","resourceType":0}},
        {"classname":"Bogus"},
        {"classname":"CCComController","name":"brain"}]})");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"null", typeid(ComAudio).name(), "null", typeid(ComController).name()}))
        << "a component whose entry failed is still shown";
    EXPECT_EQ(root->getComponent("CCBackgroundAudio"), nullptr) << "but not attached";
    EXPECT_NE(root->getComponent("CCComController"), nullptr) << "a controller reads nothing of its entry";
}

TEST_F(SceneReaderTest, ListsStopAtTheirFirstNullAndDuplicateNamesKeepTheFirst)
{
    std::vector<Ref*> made;
    reader()->setTarget([&](Ref* component, void*) { made.push_back(component); });
    // A null in the middle of each list. Everything before it is read and everything after it is
    // dropped, in both the components list and the game objects list.
    Node* root = load("lists.json", R"({"classname":"CCNode",
        "components":[{"classname":"CCComController"},{"classname":"CCComController"},null,
                      {"classname":"CCComController","name":"after the null"}],
        "gameobjects":[{"classname":"CCNode","name":"a"},null,{"classname":"CCNode","name":"b"}]})");
    ASSERT_NE(root, nullptr);
    // Only the two controllers before the null reach the callback.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(root->getComponent("CCComController"), made[0]) << "the second of one name is not attached";
    EXPECT_EQ(root->getComponent("after the null"), nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(root->getChildren().at(0)->getName(), "a");
}

TEST_F(SceneReaderTest, TagSearchIsPreOrderOverTheKeptRoot)
{
    // Before any load there is no kept root to search.
    EXPECT_EQ(reader()->getNodeByTag(1), nullptr) << "no scene yet";
    Node* root = reader()->createNodeWithSceneFile("scene.json");
    ASSERT_NE(root, nullptr);
    // The autorelease pool is drained, so any node still reachable below exists only because the
    // reader holds it.
    clearPool();
    // The caller kept nothing: the reader's own reference keeps the tree for the search.
    EXPECT_EQ(reader()->getNodeByTag(1), root);
    Node* seven = reader()->getNodeByTag(7);
    ASSERT_NE(seven, nullptr);
    // Tag 7 sits on "hat", a child of "hero". Finding it first shows the search goes down into a
    // child before moving on to its later siblings.
    EXPECT_EQ(seven->getName(), "hat") << "a grandchild before a later child";
    EXPECT_EQ(reader()->getNodeByTag(12345), nullptr);

    // A new load replaces the kept root, so tag 1 now resolves to the new tree.
    Node* next = load("next.json", R"({"classname":"CCNode","objecttag":1})");
    EXPECT_EQ(reader()->getNodeByTag(1), next);
    EXPECT_EQ(reader()->getNodeByTag(7), nullptr) << "the earlier tree was let go";
}

TEST_F(SceneReaderTest, RefusedAndPartlyReadFiles)
{
    // An extension the reader does not recognise is refused with a log line and gives no node.
    std::string log = captureLog([&] { EXPECT_EQ(reader()->createNodeWithSceneFile("scene.txt"), nullptr); });
    EXPECT_NE(log.find("read file [scene.txt] error!\n"), std::string::npos) << log;

    // Truncated JSON gives no node.
    EXPECT_EQ(load("broken.json", "{\"classname\":"), nullptr);
    // Tag -1 is what a bare root carries. A null result therefore shows that no root was kept from
    // the broken file.
    EXPECT_EQ(reader()->getNodeByTag(-1), nullptr);

    // A layer as root is refused, but the trigger list is still read.
    EXPECT_EQ(load("layer.json", R"({"classname":"CCLayer","Triggers":[{"id":4}]})"), nullptr);
    EXPECT_NE(TriggerMng::getInstance()->getTriggerObj(4), nullptr) << "the triggers are read all the same";
    EXPECT_EQ(load("nameless.json", R"({"objecttag":3})"), nullptr);

    // Upper-case extensions are still recognised: ".JSON" is read as JSON, and ".CSB" below as the
    // compact form.
    Node* upper = load("Upper.JSON", R"({"classname":"CCNode","name":"upper"})");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->getName(), "upper");
    Node* compact = nullptr;
    // Copies the compact fixture's bytes into the bundle under an upper-case name.
    bundle.write("Upper.CSB", studio_test::readFile(fixtures("scenereader") + "scene_triggers.csb"));
    compact = reader()->createNodeWithSceneFile("Upper.CSB");
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->getName(), "compact stage");

    bundle.write("garbage.csb", "not a compact file at all");
    // Unlike refused JSON, an unreadable or missing compact file returns the root from the
    // previous load rather than null.
    EXPECT_EQ(reader()->createNodeWithSceneFile("garbage.csb"), compact) << "the previous root stays";
    EXPECT_EQ(reader()->createNodeWithSceneFile("absent.csb"), compact);
}

TEST_F(SceneReaderTest, ACompactSceneReadsItsMembersByPosition)
{
    std::vector<std::string> seen;
    // For compact scenes the callback receives a non-null record pointer with each component.
    reader()->setTarget([&](Ref* component, void* record) {
        seen.push_back(component ? static_cast<Component*>(component)->getName() : "null");
        EXPECT_NE(record, nullptr);
    });
    Node* root = reader()->createNodeWithSceneFile("scene_triggers.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "compact stage");
    EXPECT_EQ(root->getTag(), 3);
    EXPECT_EQ(root->getPosition(), Vec2(1.5f, 2.5f));
    ASSERT_EQ(root->getChildrenCount(), 1) << "the layer is left out";
    // This is the only child, since the layer in the fixture is not built.
    Node* knight = root->getChildren().at(0);
    EXPECT_EQ(knight->getName(), "knight");
    EXPECT_EQ(knight->getTag(), 20);
    EXPECT_EQ(knight->getPosition(), Vec2(12, -4));
    EXPECT_EQ(knight->getLocalZOrder(), 3);
    EXPECT_FLOAT_EQ(knight->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(knight->getRotation(), 90);
    auto* body = dynamic_cast<ComRender*>(knight->getComponent("body"));
    ASSERT_NE(body, nullptr);
    EXPECT_NE(dynamic_cast<Sprite*>(body->getNode()), nullptr);
    auto* stats = dynamic_cast<ComAttribute*>(knight->getComponent("stats"));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->getString("title"), "knight");
    EXPECT_NE(knight->getComponent("step"), nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"body", "stats", "step"})) << "the entry without a class name is skipped";
    // In the default mode the body's sprite is shown under the knight, so it counts beside the
    // shield.
    ASSERT_EQ(knight->getChildrenCount(), 2) << "the body's sprite and the shield";
    Node* shield = child(knight, "shield");
    ASSERT_NE(shield, nullptr);
    EXPECT_FALSE(shield->isVisible());
    EXPECT_EQ(reader()->getNodeByTag(21), shield);
}

// Each case states how many game objects the root should end up with. In none of them should a
// child carry a controller.
TEST_F(SceneReaderTest, CompactObjectsWithoutTheirMembersAreSkipped)
{
    // Objects with fewer members than the positions the reader uses.
    const struct
    {
        const char* what;
        const char* scene;
        int children;
    } cases[] = {
        {"root of two members", R"({"classname":"CCNode","name":"r"})", 0},
        {"child without member 1", R"({"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,"j":0,"k":0,
            "gameobjects":[{"id":"x"}]})",
         0},
        {"child with only a class", R"({"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,"j":0,"k":0,
            "gameobjects":[{"id":"x","classname":"CCNode"}]})",
         1},
        {"components member of another name", R"({"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,"j":0,"k":0,
            "gameobjects":[{"id":"x","classname":"CCNode","a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,
            "j":0,"kids":[],"parts":[{"x":0,"classname":"CCComController"}]}]})",
         1},
    };
    for (const auto& c : cases)
    {
        // An empty result would mean the JSON could not be turned into the compact form, so the
        // assertion guards the conversion itself.
        const std::string bytes = studio_test::compactOf(c.scene);
        ASSERT_FALSE(bytes.empty()) << c.what;
        bundle.write("partial.csb", bytes);
        Node* root = reader()->createNodeWithSceneFile("partial.csb");
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(root->getChildrenCount(), c.children) << c.what;
        bool controlled = false;
        for (Node* node : root->getChildren())
            controlled = controlled || node->getComponent("CCComController");
        EXPECT_FALSE(controlled) << c.what;
    }
}

TEST_F(SceneReaderTest, DeeplyNestedObjectsAreCut)
{
    // A chain of game objects 300 deep below the root, in the compact form.
    const int depth = 300;
    // Eleven fillers place the root's "gameobjects" at position 11. Each nested object has id,
    // class and ten fillers, which place its own "gameobjects" at position 12.
    std::string scene = R"({"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,"j":0,"k":0,"gameobjects":[)";
    const std::string head =
        R"({"id":"x","classname":"CCNode","a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,"j":0,"gameobjects":[)";
    // Opens 300 nested objects, closes each of them, then closes the root's list and object.
    for (int i = 0; i < depth; ++i)
        scene += head;
    for (int i = 0; i < depth; ++i)
        scene += "]}";
    scene += "]}";
    bundle.write("deep.csb", studio_test::compactOf(scene));
    Node* root = nullptr;
    const std::string log = captureLog([&] { root = reader()->createNodeWithSceneFile("deep.csb"); });
    ASSERT_NE(root, nullptr);
    EXPECT_NE(log.find("tessera: SceneReader: deep.csb nests deeper than 256"), std::string::npos) << log;
    // Counts parent-to-child steps along first children. The count must equal kMaxNesting, the
    // limit named in the log, so nothing past the cut was built.
    int levels = 0;
    for (Node* node = root; node->getChildrenCount() > 0; node = node->getChildren().at(0))
        ++levels;
    EXPECT_EQ(levels, SceneReader::kMaxNesting);
}

TEST_F(SceneReaderTest, ACyclicCompactSceneEnds)
{
    // Two game objects whose child lists are made to point back at both of them: every level
    // doubles, so only the record budget ends the walk.
    const std::string object =
        R"({"id":"x","classname":"CCNode","a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,"j":0,"gameobjects":[]})";
    // Two empty game objects under a root whose "gameobjects" list is at position 11.
    std::string bytes = studio_test::compactOf(R"({"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,"j":0,"k":0,
        "gameobjects":[)" + object + "," + object +
                                               "]}");
    // The bytes are loaded here only to find where each record sits, so the child-list records can
    // be patched in place.
    CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size()));
    stExpCocoNode* objects = &loader.GetRootNode()->GetChildArray(&loader)[11];
    // Reads the 32-bit field at byte 12 of the root's game objects record. Each object's child
    // list is later given this same value, so it refers back to the two objects.
    const uint32_t firstObject = studio_test::getU32(
        bytes, COCO_HEADER_SIZE + (objects->raw - reinterpret_cast<unsigned char*>(loader.GetBody())) + 12);
    for (int i = 0; i < 2; ++i)
    {
        // Member 12 of each object is its own, so far empty, "gameobjects" list.
        stExpCocoNode* children = &objects->GetChildArray(&loader)[i].GetChildArray(&loader)[12];
        // A record's position in the file is the header size plus its offset from the start of the
        // loaded body.
        const size_t at = COCO_HEADER_SIZE + (children->raw - reinterpret_cast<unsigned char*>(loader.GetBody()));
        // Setting byte 4 to 2 and the field at byte 12 to the first object makes each empty list
        // claim both objects as its children.
        bytes[at + 4] = 2;
        studio_test::putU32(bytes, at + 12, firstObject);
    }
    bundle.write("cycle.csb", bytes);
    Node* root = nullptr;
    const std::string log = captureLog([&] { root = reader()->createNodeWithSceneFile("cycle.csb"); });
    ASSERT_NE(root, nullptr);
    EXPECT_NE(log.find("tessera: SceneReader: cycle.csb holds more game objects than records"), std::string::npos)
        << log;
    std::function<size_t(Node*)> count = [&](Node* node) {
        size_t n = 1;
        for (Node* c : node->getChildren())
            n += count(c);
        return n;
    };
    // The tree may hold at most one node per record in the file, plus the root. For example, a
    // 240-byte file with 48-byte records would allow 6 nodes.
    EXPECT_LE(count(root), bytes.size() / COCO_NODE_RECORD_SIZE + 1);
}

} // namespace
