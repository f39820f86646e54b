/*
 * Loads JSON node files, from fixtures and from small texts written into the bundle, and checks
 * the node tree CSLoader builds from them: the common keys, each node class, widgets built through
 * the GUI reader, sub-graph files, sprite sheets and the timeline cache. The fixture destroys the
 * timeline cache around each test so that actions cached by one test never answer another. Its
 * helpers find children by tag or type and read the action tag held in a node's timeline data.
 * Failures are checked both by a null result and by the line the loader writes to the log, which
 * captureLog collects.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "editor-support/studio/scene/ComAudio.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "effects/ParticleSystemQuad.h"
#include "effects/TMXTiledMap.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "sceneloader/UIFileTestSupport.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/Text.h"

using namespace ui_file_test;

namespace {

using studio::timeline::ActionTimelineCache;

// JSON node files: the fixtures of tests/fixtures/studio/nodes/ (tools/studio-fixtures/make_jsonnode.py)
// and small files the tests write into the bundle; a fresh GUI reader for the widgets.
class JsonNodeTest : public UIFileTest
{
protected:
    void SetUp() override
    {
        UIFileTest::SetUp();
        // The cache is a singleton that hands out actions by file name, so it is dropped after the
        // base setup and before anything is loaded.
        ActionTimelineCache::destroyInstance();
    }

    void TearDown() override
    {
        ActionTimelineCache::destroyInstance();
        UIFileTest::TearDown();
    }

    // Writes the text as a JSON node file into the bundle and loads it.
    Node* load(const std::string& text, const std::string& name = "written.json")
    {
        // The file is rewritten on each call, so a test may reuse the default name for many texts.
        bundle.write(name, text);
        return CSLoader::createNode(name);
    }

    // Null-safe so that lookups can be chained, as in byTag(byTag(root, 8), 9); a missing level
    // gives null instead of a crash.
    static Node* byTag(Node* parent, int tag) { return parent ? parent->getChildByTag(tag) : nullptr; }

    // Returns the first direct child of type T, or null. Grandchildren are not searched, and
    // parent must not be null.
    template <typename T> static T* childOf(Node* parent)
    {
        for (Node* child : parent->getChildren())
        {
            if (auto found = dynamic_cast<T*>(child))
                return found;
        }
        return nullptr;
    }

    // Gives -1 both for a null node and for one whose user object is not timeline data.
    static int actionTagOf(Node* node)
    {
        auto data = dynamic_cast<studio::timeline::ActionTimelineData*>(node ? node->getUserObject() : nullptr);
        return data ? data->getActionTag() : -1;
    }
};

// A file whose root holds the given node object.
std::string fileOf(const std::string& nodeTree, const std::string& head = "")
{
    // head is spliced in verbatim before "nodeTree", so a given head must end with a comma and a
    // space, as the tests' heads do.
    return "{" + head + "\"nodeTree\": " + nodeTree + "}";
}

TEST_F(JsonNodeTest, TreeFileBuildsEachClassFromItsOptions)
{
    Node* root = nullptr;
    const std::string log = captureLog([&] { root = CSLoader::createNode("nodes/tree.json"); });
    ASSERT_TRUE(root) << log;
    // Loading the fixture records its folder as the loader's JSON path.
    EXPECT_EQ(CSLoader::getInstance()->getJsonPath(), "nodes/");

    // Every common key of the root.
    EXPECT_EQ(root->getPosition(), Vec2(10, 20));
    EXPECT_EQ(root->getScaleX(), 2);
    EXPECT_EQ(root->getScaleY(), 3);
    EXPECT_EQ(root->getRotationSkewX(), 4) << "rotation first, then its two skews";
    EXPECT_EQ(root->getRotationSkewY(), 5);
    EXPECT_EQ(root->getSkewX(), 6);
    EXPECT_EQ(root->getSkewY(), 7);
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(root->getContentSize(), Size(100, 50));
    EXPECT_EQ(root->getLocalZOrder(), 3);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getOpacity(), 128);
    EXPECT_EQ(root->getColor(), Color3B(255, 0, 255));
    EXPECT_EQ(root->getTag(), 1);
    EXPECT_EQ(actionTagOf(root), 101);

    // The audio component; the one of an unknown type is left out.
    auto audio = dynamic_cast<studio::ComAudio*>(root->getComponent("music"));
    ASSERT_TRUE(audio);
    EXPECT_STREQ(audio->getFile(), "loop.wav");
    EXPECT_TRUE(audio->isLoop());
    EXPECT_TRUE(audio->isEnabled());
    EXPECT_EQ(root->getComponent("unknown"), nullptr);

    // The unknown class is left out with its child.
    EXPECT_NE(log.find("Not supported NodeType: Mystery"), std::string::npos) << log;
    EXPECT_EQ(byTag(root, 12), nullptr);
    // The count leaves out the Mystery node, whose child of tag 12 went with it.
    EXPECT_EQ(root->getChildrenCount(), 7);

    // Sprites: a frame of the file's sheet (its name prefixed with the file's folder), an image
    // beside the file, and a missing image.
    auto frameSprite = dynamic_cast<Sprite*>(byTag(root, 2));
    ASSERT_TRUE(frameSprite);
    EXPECT_EQ(frameSprite->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("part_blue.png"));
    EXPECT_TRUE(frameSprite->isFlippedX());
    EXPECT_FALSE(frameSprite->isFlippedY());
    auto imageSprite = dynamic_cast<Sprite*>(byTag(root, 3));
    ASSERT_TRUE(imageSprite);
    EXPECT_TRUE(imageSprite->getTexture());
    EXPECT_EQ(imageSprite->getContentSize(), Size(4, 4));
    auto bareSprite = dynamic_cast<Sprite*>(byTag(root, 4));
    ASSERT_TRUE(bareSprite);
    // A sprite whose image is missing is still built, with no texture and a size of (0, 0).
    EXPECT_EQ(bareSprite->getContentSize(), Size(0, 0));
    EXPECT_NE(log.find("filePath is empty. Create a sprite with no texture"), std::string::npos) << log;

    // Particle, map and sub-graph names are used as written.
    auto particle = dynamic_cast<ParticleSystemQuad*>(byTag(root, 5));
    ASSERT_TRUE(particle);
    EXPECT_EQ(particle->getTotalParticles(), 0) << "no \"particleNum\"";
    // The map is found by type because it carries no tag.
    auto map = childOf<TMXTiledMap>(root);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getPosition(), Vec2(0, 0)) << "the common keys are not applied to maps";
    EXPECT_EQ(map->getTag(), -1) << "nor the tag";

    // The sub-graph's root takes the sub-graph node's keys; its sprite is found beside the
    // sub-file, and the sprites after it beside this file again.
    Node* subGraph = byTag(root, 7);
    ASSERT_TRUE(subGraph);
    // The sub-graph's tag 7 and position (5, 6) are applied to the root loaded from the sub-file.
    EXPECT_EQ(subGraph->getPosition(), Vec2(5, 6));
    auto leafSprite = dynamic_cast<Sprite*>(byTag(subGraph, 71));
    ASSERT_TRUE(leafSprite);
    EXPECT_EQ(leafSprite->getContentSize(), Size(4, 4));

    // A node without "visible" is hidden; its child says it is visible.
    ASSERT_TRUE(byTag(root, 8));
    EXPECT_FALSE(byTag(root, 8)->isVisible());
    ASSERT_TRUE(byTag(byTag(root, 8), 9));
    EXPECT_TRUE(byTag(byTag(root, 8), 9)->isVisible());
}

// The pool is destroyed at the end of the block, releasing every autoreleased reference the loader
// left. The root's count of 1 is then only the test's own retain.
TEST_F(JsonNodeTest, AfterThePoolDrainsOnlyTheKeptRootIsHeldAndEachNodeByItsParent)
{
    registerProbe();
    for (const char* file : {"nodes/tree.json", "nodes/widgets.json"})
    {
        SCOPED_TRACE(file);
        Node* root = nullptr;
        {
            AutoreleasePool pool("json node file");
            root = CSLoader::createNode(file);
            ASSERT_TRUE(root);
            // Retained inside the pool so that the root outlives the drain.
            root->retain();
        }
        EXPECT_EQ(root->getReferenceCount(), 1u);
        // Maps hold their layers, and list and page views their items, on their own account.
        std::function<void(Node*)> heldOnce = [&](Node* node) {
            for (Node* child : node->getChildren())
            {
                EXPECT_EQ(child->getReferenceCount(), 1u) << "tag " << child->getTag();
                // A child's user object, such as its timeline data, must be held once too; a child
                // without one passes.
                EXPECT_EQ(child->getUserObject() ? child->getUserObject()->getReferenceCount() : 1u, 1u);
                // Maps and scroll views are checked themselves, but their children are not,
                // because those views also hold them.
                if (!dynamic_cast<TMXTiledMap*>(child) && !dynamic_cast<ui::ScrollView*>(child))
                    heldOnce(child);
            }
        };
        heldOnce(root);
        // Both the named and the unnamed component are checked when present.
        for (const char* name : {"music", ""})
            EXPECT_TRUE(!root->getComponent(name) || root->getComponent(name)->getReferenceCount() == 1u);
        root->release(); // the rest goes with it (the leak checker of the sanitizer build sees to that)
    }
}

// In widgets.json the label at (1, 2) lands at (21, 12): half the 40 x 20 button, (20, 10), is
// added for its middle anchor, and the image's 50 % reads as 1. In widgets_3x.json both stay as
// written.
TEST_F(JsonNodeTest, WidgetsTakeTheirReadersPropertiesAndOlderFilesPlaceChildrenByTheParentsAnchor)
{
    // Registering the probe makes the custom class of tags 61 and 62 buildable.
    registerProbe();
    struct Case
    {
        const char* file;
        Vec2 label;        // a child at (1, 2) of a 40 x 20 button anchored in its middle
        Vec2 imagePercent; // a child at 50 %
    };
    const Case cases[] = {{"nodes/widgets.json", Vec2(21, 12), Vec2(1, 1)},
                          {"nodes/widgets_3x.json", Vec2(1, 2), Vec2(0.5f, 0.5f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // The recorder is cleared per file so that the two expected calls come from this load
        // only.
        recorder.calls.clear();
        Node* root = nullptr;
        const std::string log = captureLog([&] { root = CSLoader::createNode(c.file); });
        ASSERT_TRUE(root) << log;

        auto button = dynamic_cast<ui::Button*>(byTag(root, 20));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->getName(), "button");
        EXPECT_EQ(button->getContentSize(), Size(40, 20));
        EXPECT_EQ(button->getPosition(), Vec2(100, 100));
        EXPECT_EQ(button->getSkewX(), 3);
        EXPECT_EQ(actionTagOf(button), 55);
        ASSERT_TRUE(dynamic_cast<ui::Text*>(byTag(button, 21)));
        EXPECT_EQ(byTag(button, 21)->getPosition(), c.label);
        auto image = dynamic_cast<ui::ImageView*>(byTag(button, 22));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getPositionPercent(), c.imagePercent);
        ASSERT_TRUE(byTag(button, 23));
        // Tag 23 is no widget, so its (4, 5) is not shifted by the button's anchor.
        EXPECT_EQ(byTag(button, 23)->getPosition(), Vec2(4, 5)) << "no widget: no fix";

        // Layouts place their children themselves; page and list views keep pages and items only.
        ASSERT_TRUE(byTag(byTag(root, 30), 31));
        // The layout's child keeps (1, 2) in both files.
        EXPECT_EQ(byTag(byTag(root, 30), 31)->getPosition(), Vec2(1, 2));
        auto pages = dynamic_cast<ui::PageView*>(byTag(root, 40));
        ASSERT_TRUE(pages);
        ASSERT_EQ(pages->getItems().size(), 1u);
        // The page view holds only page 41 and the list view only item 51.
        EXPECT_EQ(pages->getItems().at(0)->getTag(), 41);
        auto list = dynamic_cast<ui::ListView*>(byTag(root, 50));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->getItems().size(), 1u);
        EXPECT_EQ(list->getItems().at(0)->getTag(), 51);

        // No widget class is registered as "Widget".
        EXPECT_EQ(byTag(root, 60), nullptr);
        EXPECT_NE(log.find("Not supported NodeType: Widget"), std::string::npos) << log;

        // A custom class gets its custom properties, parsed; none is an empty document.
        ASSERT_TRUE(dynamic_cast<ProbeWidget*>(byTag(root, 61)));
        ASSERT_TRUE(dynamic_cast<ProbeWidget*>(byTag(root, 62)));
        ASSERT_EQ(recorder.calls.size(), 2u);
        EXPECT_EQ(recorder.calls[0].widget, byTag(root, 61));
        EXPECT_EQ(recorder.calls[0].properties, "{\"speed\":3}");
        EXPECT_EQ(recorder.calls[1].properties, "null");
        // This parse error line carries no file name, unlike the one a failing UI file logs.
        EXPECT_NE(log.find("GetParseError 1\n"), std::string::npos) << log;
    }
    // The GUI reader that built the widgets was pointed at the fixture's folder.
    EXPECT_EQ(studio::GUIReader::getInstance()->getFilePath(), "nodes/");
}

// Each node object either gives a null root and logs its class as not supported, or builds a node
// without that line. A particle needs a readable plist. A map needs a loadable tmx file, or a tmx
// text together with its resource folder. A missing or null class name is logged as empty. Options
// that are not an object and children that are not an array are passed over.
TEST_F(JsonNodeTest, NodeObjectsThatBuildNothingAreLeftOutWithTheirLine)
{
    struct Case
    {
        const char* node;
        const char* logged; // null: a node is built
    };
    const Case cases[] = {
        {R"({"options": {}, "children": [{"classname": "Node"}]})", "Not supported NodeType: \n"},
        {R"({"classname": null, "options": {}})", "Not supported NodeType: \n"},
        {R"({"classname": "Mystery"})", "Not supported NodeType: Mystery"},
        {R"({"classname": "Widget", "options": {"classname": "Widget"}})", "Not supported NodeType: Widget"},
        {R"({"classname": "Particle", "options": {}})", "Not supported NodeType: Particle"},
        {R"({"classname": "Particle", "options": {"plistFile": "gone.plist"}})", "Not supported NodeType: Particle"},
        {R"({"classname": "Particle", "options": {"plistFile": "spark_bad.plist"}})",
         "Not supported NodeType: Particle"},
        {R"({"classname": "Particle", "options": {"plistFile": "spark.plist", "particleNum": 3}})", nullptr},
        {R"({"classname": "TMXTiledMap", "options": {}})", "Not supported NodeType: TMXTiledMap"},
        {R"({"classname": "TMXTiledMap", "options": {"tmxString": "<map/>"}})", "Not supported NodeType: TMXTiledMap"},
        {R"({"classname": "TMXTiledMap", "options": {"tmxFile": "map_broken.tmx"}})",
         "Not supported NodeType: TMXTiledMap"},
        {R"({"classname": "Sprite"})", nullptr},
        {R"({"classname": "Node", "options": "not an object", "children": "none"})", nullptr},
    };
    for (const Case& c : cases)
    {
        Node* root = nullptr;
        const std::string log = captureLog([&] { root = load(fileOf(c.node)); });
        if (c.logged)
        {
            EXPECT_EQ(root, nullptr) << c.node;
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.node << "\n" << log;
        }
        else
        {
            EXPECT_NE(root, nullptr) << c.node << "\n" << log;
            EXPECT_EQ(log.find("Not supported NodeType"), std::string::npos) << c.node << "\n" << log;
        }
    }

    // The map text goes inside a JSON string, so its quotes and newlines are escaped first.
    const std::string tmx = FileUtils::getInstance()->getStringFromFile(studioFixtures() + "map_ok.tmx");
    std::string escaped;
    for (char ch : tmx)
        escaped += ch == '"' ? std::string("\\\"") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
    auto map =
        dynamic_cast<TMXTiledMap*>(load(fileOf(R"({"classname": "TMXTiledMap", "options": {"tmxString": ")" + escaped +
                                               R"(", "resourcePath": ")" + studioFixtures() + R"("}})")));
    ASSERT_TRUE(map) << "a map from its text and resource folder";
    // The "ground" layer shows the map was built from that text.
    EXPECT_TRUE(map->getLayer("ground"));

    auto particle = dynamic_cast<ParticleSystemQuad*>(
        load(fileOf(R"({"classname": "Particle", "options": {"plistFile": "spark.plist", "particleNum": 3}})")));
    ASSERT_TRUE(particle);
    EXPECT_EQ(particle->getTotalParticles(), 3);
    auto bare = dynamic_cast<Sprite*>(load(fileOf(R"({"classname": "Sprite"})")));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getContentSize(), Size(0, 0)) << "no image";
}

TEST_F(JsonNodeTest, MissingTextsAreEmptyAndSheetsWithoutImageAreAddedAlone)
{
    // Components without their texts: no type, no component; no name and file, empty ones.
    Node* root = load(fileOf(R"({"classname": "Node", "options": {"components": [
        {"componentName": "typeless"}, {"componentType": "ComAudio"}, 7]}})"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getComponent("typeless"), nullptr);
    auto audio = dynamic_cast<studio::ComAudio*>(root->getComponent(""));
    ASSERT_TRUE(audio);
    EXPECT_STREQ(audio->getFile(), "");
    // A component without its flags is neither enabled nor looping.
    EXPECT_FALSE(audio->isEnabled());
    EXPECT_FALSE(audio->isLoop());

    // Two sheets, one image: the second sheet names its own image; a null sheet is passed over.
    ASSERT_TRUE(load(fileOf(R"({"classname": "Node"})", R"("textures": [null, "nodes/parts.plist", "sheet.plist"],
        "texturesPng": [null, "nodes/parts.png"], )")));
    EXPECT_TRUE(SpriteFrameCache::getInstance()->getSpriteFrameByName("part_yellow.png"));
    EXPECT_TRUE(SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png"));
}

// Each text gives a null root and logs an empty class name. The empty, the cut-off and the
// 100000-deep nested texts also log a parse error, while "[1, 2]" parses and only lacks a node
// tree.
TEST_F(JsonNodeTest, TextThatDoesNotParseGivesNoNode)
{
    struct Case
    {
        std::string text;
        bool parseError;
    };
    const Case cases[] = {{"", true},
                          {"{\"nodeTree\": {\"classname\": \"Node\"", true},
                          {std::string(100000, '[') + std::string(100000, ']'), true},
                          {"[1, 2]", false}};
    for (const Case& c : cases)
    {
        Node* root = nullptr;
        const std::string log = captureLog([&] { root = CSLoader::getInstance()->loadNodeWithContent(c.text); });
        EXPECT_EQ(root, nullptr) << c.text.substr(0, 40);
        EXPECT_NE(log.find("Not supported NodeType: \n"), std::string::npos) << log;
        EXPECT_EQ(log.find("GetParseError ") != std::string::npos, c.parseError) << c.text.substr(0, 40) << "\n" << log;
    }
}

// A sub-graph that names a file still being built becomes an empty node and logs a line, so the
// load ends instead of recursing.
TEST_F(JsonNodeTest, SubGraphsLoadBinaryAndJsonFilesAndStopAtAFileBeingBuilt)
{
    // A file naming itself, and two naming each other: the inner mention becomes an empty node.
    Node* root = nullptr;
    std::string log = captureLog([&] { root = CSLoader::createNode("nodes/self.json"); });
    ASSERT_TRUE(root);
    ASSERT_TRUE(byTag(root, 11));
    EXPECT_EQ(byTag(root, 11)->getChildrenCount(), 0);
    EXPECT_NE(log.find("CSLoader: sub-graph file nodes/self.json left empty: it is being built already"),
              std::string::npos)
        << log;

    bundle.write("ping.json", fileOf(R"({"classname": "SubGraph", "options": {"fileName": "pong.json", "tag": 1}})"));
    bundle.write("pong.json", fileOf(R"({"classname": "SubGraph", "options": {"fileName": "ping.json", "tag": 2}})"));
    log = captureLog([&] { root = CSLoader::createNode("ping.json"); });
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getTag(), 1);
    // pong's only node is its sub-graph naming ping again, left empty, and that node takes ping's
    // tag 1 over its own 2.
    EXPECT_EQ(root->getChildrenCount(), 0) << "the sub-graph's node is pong's root itself";
    EXPECT_NE(log.find("CSLoader: sub-graph file ping.json left empty: it is being built already"), std::string::npos)
        << log;
    // A second load of the same file works only if the first one took its name off the open-file
    // stack.
    EXPECT_TRUE(CSLoader::createNode("nodes/self.json")) << "nothing is left on the open-file stack";

    // A binary scene file, without its animation; missing files and no name give empty nodes.
    const std::string scene = convert("scene.csd");
    root = load(fileOf(R"({"classname": "Node", "options": {}, "children": [
        {"classname": "SubGraph", "options": {"fileName": ")" +
                       scene + R"(", "tag": 1}},
        {"classname": "SubGraph", "options": {"fileName": "gone.json", "tag": 2, "x": 3}},
        {"classname": "SubGraph", "options": {"fileName": "gone.csb", "tag": 3}},
        {"classname": "SubGraph", "options": {"tag": 4}}]})"));
    ASSERT_TRUE(root);
    ASSERT_TRUE(byTag(root, 1));
    EXPECT_GT(byTag(root, 1)->getChildrenCount(), 0);
    // No running actions means the binary file's animation was not started.
    EXPECT_EQ(byTag(root, 1)->getNumberOfRunningActions(), 0);
    for (int tag : {2, 3, 4})
    {
        ASSERT_TRUE(byTag(root, tag)) << tag;
        EXPECT_EQ(byTag(root, tag)->getChildrenCount(), 0) << tag;
    }
    // The common keys still apply to the empty node of a missing file, so its x of 3 is set.
    EXPECT_EQ(byTag(root, 2)->getPosition(), Vec2(3, 0));
}

TEST_F(JsonNodeTest, RecordedFolderPrefixesSpriteImagesOnlyWhileTheFlagIsSet)
{
    struct Case
    {
        bool record;
        const char* jsonPath;
        Size size; // solid.png is beside the scene documents, not in nodes/
    };
    for (const Case& c : {Case{true, "nodes/", Size(0, 0)}, Case{false, "", Size(8, 8)}})
    {
        CSLoader::getInstance()->setRecordJsonPath(c.record);
        auto sprite = dynamic_cast<Sprite*>(CSLoader::createNode("nodes/plain.json"));
        ASSERT_TRUE(sprite) << c.record;
        EXPECT_EQ(CSLoader::getInstance()->getJsonPath(), c.jsonPath);
        EXPECT_EQ(sprite->getContentSize(), c.size) << c.record;
    }
    // A file at the top of the search paths has no folder.
    CSLoader::getInstance()->setRecordJsonPath(true);
    // A ".ExportJson" file at the top loads as JSON and leaves the folder "".
    ASSERT_TRUE(load(fileOf(R"({"classname": "Node"})"), "top.ExportJson"));
    EXPECT_EQ(CSLoader::getInstance()->getJsonPath(), "");
    bundle.write("top.JSON", bundle.read("top.ExportJson"));
    // The same text under ".JSON" gives no node, so the extension is matched with its case.
    EXPECT_EQ(CSLoader::createNode("top.JSON"), nullptr);
}

// A failed tree still leaves the file's timeline cached. After the file is replaced with "{}", the
// action still has duration 9, so it came from the cache and not from the file.
TEST_F(JsonNodeTest, FileLoadCachesTheTimelineAlsoWhenTheTreeFails)
{
    bundle.write("unknown_root.json",
                 fileOf(R"({"classname": "Mystery"})", R"("action": {"duration": 9, "speed": 1, "timelines": []}, )"));
    EXPECT_EQ(CSLoader::getInstance()->loadNodeWithFile("unknown_root.json"), nullptr);
    bundle.write("unknown_root.json", "{}");
    auto action = ActionTimelineCache::getInstance()->createActionFromJson("unknown_root.json");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->getDuration(), 9) << "the cached copy, read with the tree";
}

TEST_F(JsonNodeTest, AGUIReaderDroppedByACustomCreatorGoesWhenTheOutermostLoadReturns)
{
    // The creator drops the shared reader and goes on using what it captured; the rest of the
    // load (the property callback, the outer file of a sub-graph) still uses that reader.
    const std::string uiTree = R"({"classname": "Panel", "options": {"name": "root"}, "children": [
        {"classname": "ProbeWidget", "options": {"name": "custom", "customProperty": "{\"n\": 1}"}}]})";
    bundle.write("sub_custom.json", fileOf(R"({"classname": "Node", "options": {}, "children": [
        {"classname": "Panel", "options": {"tag": 5, "classname": "ProbeWidget", "customProperty": "{\"n\": 1}"}}]})"));
    const std::string outer = fileOf(R"({"classname": "Node", "options": {}, "children": [
        {"classname": "SubGraph", "options": {"fileName": "sub_custom.json", "tag": 1}},
        {"classname": "Node", "options": {"tag": 2}}]})");
    // The three roads are a UI file in each form and a JSON node file holding the custom widget,
    // tag 5, inside the sub-graph node of tag 1.
    const struct
    {
        const char* what;
        std::function<Node*()> load;
        std::function<Node*(Node*)> custom;
    } roads[] = {
        {"UI file, JSON",
         [&] { return UIFileTest::load(writeUIFile("custom.json", uiFile("1.6.0.0", uiTree), false), false); },
         [](Node* root) { return root->getChildByName("custom"); }},
        {"UI file, compact",
         [&] { return UIFileTest::load(writeUIFile("custom.json", uiFile("1.6.0.0", uiTree), true), true); },
         [](Node* root) { return root->getChildByName("custom"); }},
        {"JSON node file, in a sub-graph", [&] { return load(outer); },
         [](Node* root) { return byTag(byTag(root, 1), 5); }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.what);
        recorder.calls.clear();
        studio::GUIReader* before = reader();
        std::vector<studio::GUIReader*> seen;
        // The creator destroys the shared reader and then asks for it again, recording each answer
        // in seen.
        before->registerTypeAndCallBack("ProbeWidget", ObjectFactory::InstanceFunc([&seen]() -> Ref* {
                                            studio::GUIReader::destroyInstance();
                                            seen.push_back(studio::GUIReader::getInstance());
                                            return ProbeWidget::create();
                                        }),
                                        &recorder, parseselector(CustomRecorder::onCustom));
        Node* root = road.load();
        ASSERT_TRUE(root);
        EXPECT_TRUE(dynamic_cast<ProbeWidget*>(road.custom(root)));
        ASSERT_FALSE(seen.empty());
        // getInstance keeps returning the same reader after destroyInstance while a load runs, so
        // the drop takes effect only when the outermost load returns.
        EXPECT_EQ(seen, std::vector<studio::GUIReader*>(seen.size(), before)) << "the same reader during the load";
        ASSERT_EQ(recorder.calls.size(), 1u) << "the dropped reader's callback still ran";
        EXPECT_EQ(recorder.calls[0].properties, R"({"n":1})");
        // A new reader comes up after the load without the custom class, so the registration does
        // not carry over to the next road.
        EXPECT_TRUE(reader()->getCustomObjectMap()->empty()) << "a fresh reader after the load";
    }
}

} // namespace
