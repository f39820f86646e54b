// The UI-file reader: version numbers, the reader a file's version picks, the image prefetch,
// design sizes and the file-level failures, in the JSON form and the compact one.
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "renderer/TextureCache.h"
#include "sceneloader/UIFileTestSupport.h"
#include "scene/SpriteFrameCache.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"

using namespace ui_file_test;

namespace {

TEST_F(UIFileTest, VersionNumbersOfTexts)
{
    // Thirty nines overflow any int, so the parse of that part has to clamp rather than wrap.
    const std::string longPart(30, '9');
    const struct
    {
        const char* text;
        int version;
    } cases[] = {
        {nullptr, 0},
        {"", 0},
        {"1.2.3", 0},
        {"1.2.3.4", 1234},
        {"0.2.4.9", 249},
        {"0.2.5.0", 250},
        {"1.2.3.45", 1275},
        {"1.6.0.0", 1600},
        {"1.6.0.0.7", 1600},
        {"x.y.z.w", 0},
        {"1234567", 1247037284}, // no dots: each part is the rest less its last character
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader()->getVersionInteger(c.text), c.version) << (c.text ? c.text : "null");

    // A part too long for any integer is clamped, and so is the sum.
    EXPECT_EQ(reader()->getVersionInteger((longPart + ".0.0.0").c_str()), INT_MAX);
    EXPECT_EQ(reader()->getVersionInteger(("1.0.0." + longPart).c_str()), INT_MAX);
    // The minus sign makes the same overflow clamp to the other end.
    EXPECT_EQ(reader()->getVersionInteger(("-" + longPart + ".0.0.0").c_str()), INT_MIN);
    // 3000000 fits an int by itself, but 3000000 * 1000 is 3e9, past INT_MAX, so the clamp also
    // covers the weighted sum and not only each part.
    EXPECT_EQ(reader()->getVersionInteger("3000000.0.0.0"), INT_MAX);
}

TEST_F(UIFileTest, TheVersionPicksTheTreeReader)
{
    // "DragPanel" is a scroll view to the early reader and no class at all to the later one.
    const std::string tree = R"({"classname": "DragPanel", "options": {"name": "drag"}})";
    const struct
    {
        const char* what;
        std::string json;
        bool early;
    } cases[] = {
        {"no version", uiFile(nullptr, tree), true},
        {"version not a text", R"({"version": 1600, "widgetTree": )" + tree + "}", true},
        {"0.2.4.9", uiFile("0.2.4.9", tree), true},
        {"0.2.5.0", uiFile("0.2.5.0", tree), false},
        {"1.6.0.0", uiFile("1.6.0.0", tree), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The last argument false writes the JSON form, which falls back to the early reader.
        writeUIFile("v.json", c.json, false);
        ui::Widget* widget = nullptr;
        const std::string log = captureLog([&] { widget = load("v.json", false); });
        EXPECT_EQ(dynamic_cast<ui::ScrollView*>(widget) != nullptr, c.early);
        // The later reader's failure shows only in the log, so the log line must be present
        // exactly when the early reader was not used.
        EXPECT_EQ(log.find("Please check your json file.") != std::string::npos, !c.early) << log;
    }
}

// Unlike the JSON form, a compact file below version 250 or without a version gives no widget at
// all. A root that is not an object, or a tree that is not one, fails too.
TEST_F(UIFileTest, CompactFilesNeedALaterVersion)
{
    const std::string tree = R"({"classname": "Panel", "options": {"name": "p"}})";
    const struct
    {
        const char* what;
        std::string json;
        bool built;
    } cases[] = {
        {"no version", uiFile(nullptr, tree), false},
        {"0.2.4.0", uiFile("0.2.4.0", tree), false},
        {"0.2.5.0", uiFile("0.2.5.0", tree), true},
        {"root is an array", R"([{"version": "1.6.0.0"}])", false},
        {"tree is no object", R"({"version": "1.6.0.0", "widgetTree": [1]})", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The file is loaded under the name writeUIFile returns, not the literal "v.json".
        const std::string name = writeUIFile("v.json", c.json, true);
        ui::Widget* widget = load(name, true);
        EXPECT_EQ(widget != nullptr, c.built);
    }
    // A compact fixture written at an early version is refused like the written files.
    EXPECT_EQ(reader()->widgetFromBinaryFile("ui_v0240.csb"), nullptr) << "the early fixture's twin";
    EXPECT_EQ(reader()->widgetFromBinaryFile("missing.csb"), nullptr);
    // An empty file is found and read, yet still gives nothing.
    bundle.write("empty.csb", "");
    EXPECT_EQ(reader()->widgetFromBinaryFile("empty.csb"), nullptr);
    // Two hundred bytes that are no compact file give nothing either.
    bundle.write("noise.csb", std::string(200, 'x'));
    EXPECT_EQ(reader()->widgetFromBinaryFile("noise.csb"), nullptr);
}

TEST_F(UIFileTest, JsonThatDoesNotParseIsNamedInTheLog)
{
    bundle.write("broken.json", "{\"version\": ");
    const struct
    {
        const char* file;
        const char* line;
    } cases[] = {
        {"broken.json", "GetParseError broken.json 3\n"},   // a value is missing
        {"missing.json", "GetParseError missing.json 1\n"}, // the document is empty
    };
    for (const auto& c : cases)
    {
        // This first load sets the folder to "x/", so the later check for "" shows that a failing
        // load of a name without a folder still replaces the path.
        ui::Widget* widget = reader()->widgetFromJsonFile("x/y.json");
        // widget is overwritten here, so the null check is about the failing call.
        const std::string log = captureLog([&] { widget = reader()->widgetFromJsonFile(c.file); });
        EXPECT_EQ(widget, nullptr) << c.file;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(reader()->getFilePath(), "") << "the folder of the last file asked for";
    }
}

// The path comes from the name alone. "a/b/c.csb" does not exist, yet its folder "a/b/" is kept,
// and a name with no slash gives "".
TEST_F(UIFileTest, TheFilePathIsTheFolderOfTheLastFile)
{
    bundle.write("ui/panel.json", uiFile("1.6.0.0", R"({"classname": "Panel"})"));
    EXPECT_NE(reader()->widgetFromJsonFile("ui/panel.json"), nullptr);
    EXPECT_EQ(reader()->getFilePath(), "ui/");
    reader()->widgetFromBinaryFile("a/b/c.csb");
    EXPECT_EQ(reader()->getFilePath(), "a/b/");
    reader()->widgetFromJsonFile("top.json");
    EXPECT_EQ(reader()->getFilePath(), "");
    reader()->setFilePath("set/");
    EXPECT_EQ(reader()->getFilePath(), "set/");
}

// The scan finds each ".png", takes the text back to the nearest quote or the start, and ends the
// name just after "png". It does not decode escapes and does not drop repeats. It needs the dot,
// so the key "png" gives nothing while ".pngs" gives ".png".
TEST_F(UIFileTest, ImageNamesAreFoundWhereverPngStands)
{
    const struct
    {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"the same name twice", R"({"a": "x.png", "b": "x.png"})", {"x.png", "x.png"}},
        {"a name with a further extension", R"({"a": "y.png.bak"})", {"y.png"}},
        {"a folder part and an escape", R"({"a": "ui\/z.png"})", {"ui\\/z.png"}},
        {"no quote before", "w.png\"", {"w.png"}},
        {"png in a key and no image", R"({".pngs": 1, "png": 2})", {".png"}},
        {"at the very end", "\"v.png", {"v.png"}},
        {"cut short", "\"v.pn", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> found;
        studio::GUIReader::scanImageNames(c.text.c_str(), c.text.size(),
                                          [&](const std::string& name) { found.push_back(name); });
        EXPECT_EQ(found, c.names) << c.what;
    }

    // The scan ends at a NUL and at the length it is given.
    const std::string withNul("\"a.png\"\0\"b.png\"", 15);
    std::vector<std::string> found;
    studio::GUIReader::scanImageNames(withNul.c_str(), withNul.size(),
                                      [&](const std::string& name) { found.push_back(name); });
    EXPECT_EQ(found, std::vector<std::string>{"a.png"});
    found.clear();
    // A length of 7 covers exactly the quoted "a.png" with both its quotes, leaving the second
    // name outside.
    studio::GUIReader::scanImageNames("\"a.png\" \"b.png\"", 7,
                                      [&](const std::string& name) { found.push_back(name); });
    EXPECT_EQ(found, std::vector<std::string>{"a.png"});
}

// Any ".png" in the file text is prefetched, even inside an unrelated "notes" array, and
// "two.png.old" fetches "two.png".
TEST_F(UIFileTest, ImagesNamedInAJsonFileArriveInTheTextureCache)
{
    const auto white = [](int, int) { return Pixel{255, 255, 255, 255}; };
    writePng("one.png", 2, 2, white);
    writePng("two.png", 4, 4, white);
    writeUIFile("pre.json",
                uiFile("1.6.0.0", R"({"classname": "Panel"})",
                       R"("notes": ["one.png", "two.png.old", "one.png", "absent.png"], )"),
                false);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // The cache must start without the image so that its arrival proves the prefetch loaded it.
    ASSERT_EQ(cache->getTextureForKey("one.png"), nullptr);
    ASSERT_NE(reader()->widgetFromJsonFile("pre.json"), nullptr);
    // The images arrive asynchronously, so frames are run until both textures are in the cache.
    EXPECT_TRUE(
        runFramesUntil([&] { return cache->getTextureForKey("one.png") && cache->getTextureForKey("two.png"); }));
    // The missing image is answered with nothing, and the load went on.
    EXPECT_EQ(cache->getTextureForKey("absent.png"), nullptr);
}

// A width of 0 logs the error; the stored size falls back to the window size, while the root still
// takes the (0, 90) read. The JSON form finds the sizes anywhere in the object. The compact form
// reads them only before the tree, so the late sizes give the error there and a root of (0, 0).
TEST_F(UIFileTest, DesignSizesAreStoredPerFile)
{
    const Size window = Director::getInstance()->getWinSize();
    const std::string zeroWidth =
        R"({"version": "1.6.0.0", "designWidth": 0, "designHeight": 90, "widgetTree": {"classname": "Panel"}})";
    const std::string sized =
        R"({"version": "1.6.0.0", "designWidth": 30, "designHeight": 40, "widgetTree": {"classname": "Panel"}})";
    // In the compact form only sizes written before the tree count.
    const std::string late =
        R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel"}, "designWidth": 30, "designHeight": 40})";
    const struct
    {
        const char* what;
        std::string json;
        bool compact;
        bool error;
        Size stored;
        Size root;
    } cases[] = {
        {"JSON, width 0", zeroWidth, false, true, window, Size(0, 90)},
        {"compact, width 0", zeroWidth, true, true, window, Size(0, 90)},
        {"JSON, sized", sized, false, false, Size(30, 40), Size(30, 40)},
        {"compact, sized", sized, true, false, Size(30, 40), Size(30, 40)},
        {"JSON, sizes after the tree", late, false, false, Size(30, 40), Size(30, 40)},
        {"compact, sizes after the tree", late, true, true, window, Size(0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = writeUIFile("sized.json", c.json, c.compact);
        ui::Widget* root = nullptr;
        const std::string log = captureLog([&] { root = load(name, c.compact); });
        EXPECT_EQ(log.find("Read design size error!\n") != std::string::npos, c.error) << log;
        // Design sizes are looked up by the name the file was loaded under.
        EXPECT_EQ(reader()->getFileDesignSize(name.c_str()), c.stored);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getContentSize(), c.root) << "a root layout of no size takes the size read";
    }

    // A root that has a size keeps it.
    writeUIFile("kept.json",
                R"({"version": "1.6.0.0", "designWidth": 30, "designHeight": 40,
                    "widgetTree": {"classname": "Panel", "options": {"width": 5, "height": 6}}})",
                false);
    ui::Widget* kept = reader()->widgetFromJsonFile("kept.json");
    ASSERT_NE(kept, nullptr);
    // The root's own (5, 6) wins over the design size (30, 40).
    EXPECT_EQ(kept->getContentSize(), Size(5, 6));
}

// The map keys are the file name plus "width" and "height". Two loads of one file leave just those
// two keys, holding the second load's 8 and 9.
TEST_F(UIFileTest, ASecondLoadOfAFileReplacesItsDesignSize)
{
    writeUIFile("twice.json", uiFile("1.6.0.0", R"({"classname": "Panel"})"), false);
    ASSERT_NE(reader()->widgetFromJsonFile("twice.json"), nullptr);
    writeUIFile("twice.json",
                R"({"version": "1.6.0.0", "designWidth": 8, "designHeight": 9, "widgetTree": {"classname": "Panel"}})",
                false);
    ASSERT_NE(reader()->widgetFromJsonFile("twice.json"), nullptr);
    const ValueMap& sizes = reader()->getFileDesignSizes();
    EXPECT_EQ(sizes.size(), 2u);
    ASSERT_EQ(sizes.count("twice.jsonwidth"), 1u);
    EXPECT_EQ(sizes.at("twice.jsonwidth").asFloat(), 8.0f);
    EXPECT_EQ(sizes.at("twice.jsonheight").asFloat(), 9.0f);
}

// In both forms a "Widget" root gives no widget, yet action "a" is still registered under the
// file's name. The animation part is read whether or not the tree was built.
TEST_F(UIFileTest, AFileWithoutAWidgetStillHandsItsActionsOver)
{
    // No widget class for the root: no tree, and the actions are read against nothing.
    const std::string json = uiFile("1.6.0.0", R"({"classname": "Widget", "children": [{"classname": "Panel"}]})",
                                    R"("animation": {"actionlist": [{"name": "a", "actionnodelist":
                                         [{"ActionTag": 3, "actionframelist": [{"frameid": 0}]}]}]}, )");
    for (bool compact : {false, true})
    {
        SCOPED_TRACE(formName(compact));
        const std::string name = writeUIFile("empty.json", json, compact);
        EXPECT_EQ(load(name, compact), nullptr);
        EXPECT_NE(studio::ActionManagerEx::getInstance()->getActionByName(name.c_str(), "a"), nullptr);
    }
}

TEST_F(UIFileTest, TheSheetsAFileListsAreLoaded)
{
    for (bool compact : {false, true})
    {
        SCOPED_TRACE(formName(compact));
        // Clearing the frames first means that finding "red.png" proves this load added the sheet.
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        EXPECT_NE(load(compact ? "ui_v1600.csb" : "ui_v1600.json", compact), nullptr);
        EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png"), nullptr);
    }
}

TEST_F(UIFileTest, TheReaderRegistersTheWidgetsAndReadersByName)
{
    const char* readers[] = {"ButtonReader",     "CheckBoxReader",  "SliderReader",   "ImageViewReader",
                             "LoadingBarReader", "TextAtlasReader", "TextReader",     "TextBMFontReader",
                             "TextFieldReader",  "LayoutReader",    "PageViewReader", "ScrollViewReader",
                             "ListViewReader"};
    const char* widgets[] = {"Button", "CheckBox",  "ImageView", "Text",     "TextAtlas", "TextBMFont", "LoadingBar",
                             "Slider", "TextField", "Layout",    "ListView", "PageView",  "ScrollView"};
    // Creating the reader registers every name looked up below, so it is called before any lookup.
    reader();
    for (const char* name : readers)
        EXPECT_NE(studio::WidgetPropertiesReader::createWidgetReaderProtocol(name), nullptr) << name;
    for (const char* name : widgets)
    {
        ui::Widget* widget = studio::WidgetPropertiesReader::createGUI(name);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(studio::WidgetPropertiesReader::getWidgetReaderClassName(widget), std::string(name) + "Reader");
    }
    // Old class names map to current readers, and a name with no mapping, such as "ProbeWidget",
    // just gets "Reader" appended.
    const std::pair<const char*, const char*> readerNames[] = {
        {"Panel", "LayoutReader"},  {"TextArea", "TextReader"},           {"TextButton", "ButtonReader"},
        {"Label", "TextReader"},    {"LabelAtlas", "TextAtlasReader"},    {"LabelBMFont", "TextBMFontReader"},
        {"Slider", "SliderReader"}, {"ProbeWidget", "ProbeWidgetReader"},
    };
    for (const auto& names : readerNames)
        EXPECT_EQ(studio::WidgetPropertiesReader::getWidgetReaderClassName(std::string(names.first)), names.second);
    // A null widget gives the empty name, and a plain Widget gives "WidgetReader".
    EXPECT_EQ(studio::WidgetPropertiesReader::getWidgetReaderClassName(nullptr), "");
    EXPECT_EQ(studio::WidgetPropertiesReader::getWidgetReaderClassName(ui::Widget::create()), "WidgetReader");
}

} // namespace
