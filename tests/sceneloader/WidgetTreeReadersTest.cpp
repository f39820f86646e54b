// The widget tree readers of UI files: the later reader (widgets and readers by class name, custom
// classes, children placed by their parent's anchor) in both forms, and the early one.
#include <string>
#include <vector>

#include "sceneloader/UIFileTestSupport.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"

using namespace ui_file_test;

namespace {

// Finds a child of `parent` by name and casts it to W; a null parent, a missing name or a child of
// another type all give null, so each caller checks the result before using it.
template <typename W> W* child(Node* parent, const std::string& name)
{
    return dynamic_cast<W*>(parent ? parent->getChildByName(name) : nullptr);
}

TEST_F(UIFileTest, TheLaterReaderBuildsTheFixtureTreeInBothForms)
{
    registerProbe();
    for (const char* file : {"ui_v1600.json", "ui_v1600.csb", "ui_v1600_z.csb"})
    {
        SCOPED_TRACE(file);
        // Only the two ".csb" names take the compact path; for example "ui_v1600_z.csb" contains
        // ".csb", so compact is true, while "ui_v1600.json" goes through the JSON dictionary
        // reader.
        const bool compact = std::string(file).find(".csb") != std::string::npos;
        // The recorder is shared by all three files, so it is emptied here and the single-call
        // check further down counts only this file's callback.
        recorder.calls.clear();
        ui::Widget* root = nullptr;
        // The log is captured around the load alone, so the check for the missing-class message
        // sees only this file's output.
        const std::string log = captureLog([&] { root = load(file, compact); });
        ASSERT_NE(dynamic_cast<ui::Layout*>(root), nullptr);
        EXPECT_EQ(root->getName(), "root");
        EXPECT_EQ(root->getContentSize(), Size(200, 100));
        EXPECT_EQ(childNames(root), (std::vector<std::string>{"ok", "title", "centre", "pages", "list", "custom"}))
            << "the \"Widget\" description has no widget: it and its child are left out";
        EXPECT_EQ(log.find("doesn't exists"), std::string::npos) << log;

        // Children of a plain parent move by its anchor: (100, 50) in points, (0.5, 0.5) in percent.
        auto ok = child<ui::Button>(root, "ok");
        ASSERT_NE(ok, nullptr);
        // The expected point already includes the (100, 50) offset of the root's anchor, so a
        // reader that skipped the move would fail here.
        EXPECT_EQ(ok->getPosition(), Vec2(110, 70));
        EXPECT_EQ(ok->getNormalFile().file, "red.png");
        auto centre = child<ui::ImageView>(root, "centre");
        ASSERT_NE(centre, nullptr);
        // A percent position of (1, 1) includes the (0.5, 0.5) that the anchor adds in percent
        // terms.
        EXPECT_EQ(centre->getPositionPercent(), Vec2(1.0f, 1.0f));
        EXPECT_NE(child<ui::Text>(root, "title"), nullptr);

        // Pages and list items are added as such, where they are.
        auto pages = child<ui::PageView>(root, "pages");
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(pages->getItems().size(), 2u);
        EXPECT_EQ(pages->getItems().at(0)->getName(), "page1");
        // The inequality only rules out the shifted point; it does not pin where the page actually
        // sits.
        EXPECT_NE(pages->getItems().at(0)->getPosition(), Vec2(55, 30)) << "no move by the view's anchor";
        auto list = child<ui::ListView>(root, "list");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getItems().size(), 1u);
        EXPECT_EQ(list->getItems().at(0)->getName(), "item");

        // The custom class: common properties through the layout reader, then the callback.
        auto custom = child<ProbeWidget>(root, "custom");
        ASSERT_NE(custom, nullptr);
        // The custom widget gets the same anchor move as the built-in children, which shows the
        // common properties were applied before the callback.
        EXPECT_EQ(custom->getPosition(), Vec2(103, 54));
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls[0].classname, "ProbeWidget");
        EXPECT_EQ(recorder.calls[0].widget, custom);
        // The expected text has no spaces, so the custom property reaches the callback written out
        // again in compact form rather than as the raw option string.
        EXPECT_EQ(recorder.calls[0].properties, R"({"speed":3,"mode":"fast"})");

        // The file's action is bound to the button.
        EXPECT_NE(studio::ActionManagerEx::getInstance()->getActionByName(file, "slide"), nullptr);
    }
}

TEST_F(UIFileTest, ClassesWithoutWidgetOrReaderAreLeftOut)
{
    // A custom class nobody registered, a class with a reader and no widget, and no class name.
    const std::string tree = R"({"classname": "Panel", "options": {"name": "root"}, "children": [
        {"classname": "ProbeWidget", "options": {"name": "custom"}},
        {"classname": "Widget", "options": {"name": "w"}, "children": [{"classname": "Text"}]},
        {"options": {"name": "nameless"}},
        {"classname": "Text", "options": {"name": "kept"}}]})";
    // Both forms are written from the same tree text, so they must leave out the same children and
    // log the same number of messages.
    for (bool compact : {false, true})
    {
        SCOPED_TRACE(formName(compact));
        const std::string name = writeUIFile("left.json", uiFile("1.6.0.0", tree), compact);
        ui::Widget* root = nullptr;
        const std::string log = captureLog([&] { root = load(name, compact); });
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(childNames(root), std::vector<std::string>{"kept"});
        // The message ends with the form's extension, so only lines from this form are counted.
        const std::string missing = std::string("Widget or WidgetReader doesn't exists!!!  Please check your ") +
                                    (compact ? "csb" : "json") + " file.";
        size_t count = 0;
        // Each search restarts one character past the last hit, so every occurrence is counted
        // once and the loop ends when find returns npos.
        for (size_t at = log.find(missing); at != std::string::npos; at = log.find(missing, at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << "the custom class and the nameless one: " << log;
        // ProbeWidget is not registered in this test, so no callback may run even though a child
        // of that class is described.
        EXPECT_TRUE(recorder.calls.empty());
    }
    // The compact form names a missing class name.
    const std::string name = writeUIFile("blank.json", uiFile("1.6.0.0", R"({"classname": ""})"), true);
    const std::string log = captureLog([&] { EXPECT_EQ(load(name, true), nullptr); });
    EXPECT_NE(log.find("Warning!!! classname not found!"), std::string::npos) << log;
}

TEST_F(UIFileTest, CustomPropertiesThatAreNoDocumentReachTheCallbackEmpty)
{
    registerProbe();
    // Each case gives the options of a lone ProbeWidget, the properties text the callback should
    // receive, and the parse-error line expected in the log, or null when none should appear.
    const struct
    {
        const char* what;
        const char* options;
        const char* properties;
        const char* logged;
    } cases[] = {
        {"no custom property", R"({"name": "c"})", "null", "GetParseError 1\n"},
        {"not JSON", R"({"name": "c", "customProperty": "{speed"})", "null", "GetParseError 4\n"},
        {"a document", R"({"name": "c", "customProperty": "[1, 2]"})", "[1,2]", nullptr},
    };
    for (bool compact : {false, true})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(formName(compact)) + ": " + c.what);
            recorder.calls.clear();
            // The tree's root is the ProbeWidget itself, so the loaded widget is the custom one
            // and its callback is the only one.
            const std::string tree = std::string(R"({"classname": "ProbeWidget", "options": )") + c.options + "}";
            const std::string name = writeUIFile("custom.json", uiFile("1.6.0.0", tree), compact);
            ui::Widget* widget = nullptr;
            const std::string log = captureLog([&] { widget = load(name, compact); });
            ASSERT_NE(dynamic_cast<ProbeWidget*>(widget), nullptr);
            ASSERT_EQ(recorder.calls.size(), 1u);
            EXPECT_EQ(recorder.calls[0].properties, c.properties);
            // The first check requires that a parse error is logged exactly when one is expected;
            // the next requires that, when one is, the exact error line is present.
            EXPECT_EQ(log.find("GetParseError") != std::string::npos, c.logged != nullptr) << log;
            EXPECT_TRUE(!c.logged || log.find(c.logged) != std::string::npos) << log;
        }
    }
}

TEST_F(UIFileTest, ALaterRegistrationOfACustomClassIsTheOneUsed)
{
    registerProbe();
    CustomRecorder second;
    // A second factory and callback are registered under the same class name after registerProbe;
    // this factory builds a ScrollView.
    reader()->registerTypeAndCallBack(
        "ProbeWidget", ObjectFactory::InstanceFunc([] { return static_cast<Ref*>(ui::ScrollView::create()); }), &second,
        parseselector(CustomRecorder::onCustom));
    writeUIFile("again.json", uiFile("1.6.0.0", R"({"classname": "ProbeWidget", "options": {"customProperty": "1"}})"),
                false);
    // The ScrollView type shows the later factory built the widget, and the call counts that
    // follow show only the later callback ran.
    EXPECT_NE(dynamic_cast<ui::ScrollView*>(reader()->widgetFromJsonFile("again.json")), nullptr);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u);

    // A class with an object and no callback, or none at all, is left alone; the lookup leaves an
    // empty entry.
    studio::WidgetPropertiesReader0300 treeReader;
    rapidjson::Document empty;
    treeReader.setPropsForAllCustomWidgetFromJsonDictionary("Nobody", ui::Layout::create(), empty);
    // A count of one shows that the lookup itself added "Nobody" to the object map, and the
    // callback map then holds a null entry, so at() finds the key instead of throwing.
    EXPECT_EQ(reader()->getCustomObjectMap()->count("Nobody"), 1u);
    EXPECT_TRUE(reader()->getCustomCallbackMap()->at("Nobody") == nullptr);
}

TEST_F(UIFileTest, ChildOffsetsThatLoopStopAtTheDepthCap)
{
    // widgetTree > children > [0] > children: the last array's child offset turned back to the tree.
    const std::string json = uiFile("1.6.0.0", R"({"classname": "Panel", "children":
        [{"classname": "Panel", "children": [{"classname": "Panel"}]}]})");
    // The fixture tool turns the JSON into compact bytes, which are loaded once only to find the
    // nodes whose offsets are patched.
    std::string bytes = studio_test::compactOf(json);
    studio::CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size()));
    // Node offsets are measured from the loader's body, while the value written back is taken
    // relative to the node area.
    const uint32_t nodeArea = loader.GetFileHeader()->nodeAreaOffset;
    auto offsetOf = [&](studio::stExpCocoNode* node) {
        return static_cast<uint32_t>(reinterpret_cast<char*>(node) - loader.GetBody());
    };
    studio::stExpCocoNode* tree = compactChild(loader, loader.GetRootNode(), "widgetTree");
    ASSERT_NE(tree, nullptr);
    // The outer "children" array's first element is the middle Panel, and its own "children" node
    // is the one patched to point back at widgetTree.
    studio::stExpCocoNode* inner =
        compactChild(loader, compactChild(loader, tree, "children")->GetChildArray(&loader), "children");
    ASSERT_NE(inner, nullptr);
    // The write lands in the inner node's child offset, so following that node's children leads
    // back to widgetTree again and the nesting never ends by itself.
    studio_test::putU32(bytes, 88 + offsetOf(inner) + 12, offsetOf(tree) - nodeArea);
    bundle.write("loop.csb", bytes);

    ui::Widget* root = nullptr;
    // The patched bytes are loaded through the file API, so only the reader's depth cap can stop
    // the cycle.
    const std::string log = captureLog([&] { root = reader()->widgetFromBinaryFile("loop.csb"); });
    ASSERT_NE(root, nullptr);
    EXPECT_NE(log.find("tessera: GUIReader: compact file nests deeper than 128"), std::string::npos) << log;
    // Depth counts the first-child chain; the real tree is Panel > Panel > Panel, depth 2, so a
    // value above 2 shows the loop was followed and at most 128 shows the cap held.
    int depth = 0;
    for (Node* node = root; !node->getChildren().empty(); node = node->getChildren().at(0))
        ++depth;
    EXPECT_GT(depth, 2) << "the loop was followed until the walk stopped";
    EXPECT_LE(depth, 128);
}

TEST_F(UIFileTest, TheEarlyReaderKnowsTheOldClassNames)
{
    ui::Widget* root = reader()->widgetFromJsonFile("ui_v0240.json");
    ASSERT_NE(dynamic_cast<ui::Layout*>(root), nullptr);
    EXPECT_EQ(childNames(root),
              (std::vector<std::string>{"scroller", "area", "caption", "go", "score", "glyphs", "default", "bar"}))
        << "an unknown class is left out with its child; an unnamed widget is \"default\"";

    auto scroller = child<ui::ScrollView>(root, "scroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->getDirection(), ui::ScrollView::Direction::VERTICAL) << "1.9 truncated";
    EXPECT_EQ(scroller->getInnerContainerSize(), Size(100, 300));
    auto area = child<ui::Text>(root, "area");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getTextAreaSize(), Size(90, 40));
    auto caption = child<ui::Text>(root, "caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getPosition(), Vec2(40, 30)) << "no move by the parent's anchor";
    EXPECT_EQ(caption->getString(), "Caption");

    auto go = child<ui::Button>(root, "go");
    ASSERT_NE(go, nullptr);
    // Type 1 marks a frame from a merged texture and type 0 a plain file, as in the other sameFile
    // checks.
    EXPECT_TRUE(sameFile(go->getNormalFile(), "red.png", 1)) << "a merged texture is a frame, named as written";
    EXPECT_TRUE(sameFile(go->getPressedFile(), "green.png", 1));
    EXPECT_EQ(go->getTitleText(), "Go");
    EXPECT_EQ(go->getTitleColor(), Color3B(1, 2, 3));

    auto score = child<ui::TextAtlas>(root, "score");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getString(), "12");
    EXPECT_TRUE(sameFile(score->getRenderFile(), "digits.png", 0));
    auto glyphs = child<ui::TextBMFont>(root, "glyphs");
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->getString(), "AB");
    EXPECT_TRUE(sameFile(glyphs->getRenderFile(), "glyphs.fnt", 0));
    auto image = child<ui::ImageView>(root, "default");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(sameFile(image->getRenderFile(), "box.png", 0));
    auto bar = child<ui::LoadingBar>(root, "bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 40.0f);
}

TEST_F(UIFileTest, TheEarlyReaderNamesFilesInTheFilesFolder)
{
    // Images of a file in a folder: "ui/" before a file name, nothing before a frame name.
    const std::string tree = R"({"classname": "Panel", "children": [
        {"classname": "Button", "options": {"name": "file", "normal": "b.png"}},
        {"classname": "Button", "options": {"name": "frame", "normal": "red.png", "useMergedTexture": true}},
        {"classname": "LabelAtlas", "options": {"name": "noMap", "stringValue": "1", "charMapFile": "",
                                                "itemWidth": 8, "itemHeight": 8, "startCharMap": "1"}},
        {"classname": "LabelBMFont", "options": {"name": "noFont", "text": "x"}}]})";
    // The file is written under "ui/", which makes "ui/" the files folder that plain image names
    // are joined to.
    bundle.write("ui/old.json", uiFile(nullptr, tree));
    // The sheet must be loaded first so that "red.png" resolves as a frame name and keeps no
    // folder before it.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    ui::Widget* root = nullptr;
    const std::string log = captureLog([&] { root = reader()->widgetFromJsonFile("ui/old.json"); });
    ASSERT_NE(root, nullptr);
    auto file = child<ui::Button>(root, "file");
    auto frame = child<ui::Button>(root, "frame");
    ASSERT_TRUE(file && frame);
    EXPECT_TRUE(sameFile(file->getNormalFile(), "ui/b.png", 0));
    EXPECT_TRUE(sameFile(frame->getNormalFile(), "red.png", 1));
    auto noMap = child<ui::TextAtlas>(root, "noMap");
    ASSERT_NE(noMap, nullptr);
    EXPECT_EQ(noMap->getString(), "") << "an empty char map leaves the atlas without property";
    auto noFont = child<ui::TextBMFont>(root, "noFont");
    ASSERT_NE(noFont, nullptr) << "a missing font file is an empty name";
    EXPECT_EQ(noFont->getString(), "x");
}

TEST_F(UIFileTest, TheEarlyReaderBuildsNothingForAnUnknownRoot)
{
    // A root of the unknown class "Frame" gives null even though its children are known classes;
    // the second file shows that a root with no class name gives null too.
    writeUIFile(
        "unknown.json",
        uiFile("0.2.4.0", R"({"classname": "Frame", "children": [{"classname": "Panel"}, {"classname": "Label"}]})"),
        false);
    EXPECT_EQ(reader()->widgetFromJsonFile("unknown.json"), nullptr);
    writeUIFile("none.json", uiFile(nullptr, R"({"children": [{"classname": "Panel"}]})"), false);
    EXPECT_EQ(reader()->widgetFromJsonFile("none.json"), nullptr);
}

} // namespace
