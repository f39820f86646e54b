/*
 * Tests for the widget reader, driving it through every input form it accepts: JSON dictionaries,
 * compact binary nodes made from the same JSON, XML elements written into a WidgetOptions
 * flatbuffer, flatbuffer tables read back onto widgets, and a whole scene file loaded by CSLoader.
 * Most tests loop over a table of cases, each pairing an input with a check lambda that runs on a
 * fresh widget from presetWidget(). The reader and GUIReader are shared singletons, so state they
 * hold carries from one case to the next; the compact test depends on this, and the path test
 * restores the GUIReader file path when it ends.
 */
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "core/Director.h"
#include "core/JsonParse.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/readers/WidgetReader.h"
#include "sceneloader/LoaderTestSupport.h"
#include "studio/CocoTestSupport.h"
#include "ui/LayoutComponent.h"
#include "ui/LayoutParameter.h"

using namespace loader_test;
using studio::WidgetReader;

namespace {

// Every test goes through this one shared instance, so anything the reader keeps between calls
// also carries from one test to the next.
WidgetReader* reader() { return WidgetReader::getInstance(); }

// A widget in a known state, so that keys left out can be told from keys applied.
ui::Widget* presetWidget()
{
    // Each preset value differs from what the reader writes when its key is present (visible
    // false, ignore on, colour 1,2,3), so a check can tell whether a key was applied or skipped.
    ui::Widget* widget = ui::Widget::create();
    widget->setVisible(false);
    widget->ignoreContentAdaptWithSize(true);
    widget->setAnchorPoint(Vec2(0.5f, 0.5f));
    widget->setColor(Color3B(1, 2, 3));
    return widget;
}

// One JSON case: the text to parse and the expectations to run on the widget it produced.
struct Case
{
    const char* input;
    std::function<void(ui::Widget*)> check;
};

TEST_F(LoaderTest, WidgetReaderJsonKeys)
{
    // Captured by reference in the lambdas so the adaptScreen case can compare against it.
    const Size window = Director::getInstance()->getWinSize();
    // With a zero window the adaptScreen case would compare against a zero size, and would pass
    // even if the reader left the size unset.
    ASSERT_GT(window.width, 0.0f);
    const Case cases[] = {
        {R"({})",
         [&](ui::Widget* w) {
             EXPECT_EQ(w->getName(), "default");
             EXPECT_FALSE(w->isVisible()) << "no \"visible\": left alone";
             EXPECT_TRUE(w->isIgnoreContentAdaptWithSize()) << "no \"ignoreSize\": left alone";
             EXPECT_EQ(w->getScaleX(), 1.0f);
             EXPECT_EQ(w->getLayoutParameter(), nullptr);
             // The preset colour 1,2,3 is replaced, so the colour pass writes every channel, using
             // 255 for any key that is missing.
             EXPECT_EQ(w->getColor(), Color3B::WHITE) << "no colour keys: white";
             EXPECT_EQ(w->getAnchorPoint(), Vec2(0.5f, 0.5f)) << "no anchor keys: left alone";
         }},
        {R"({"name": "", "visible": true, "ignoreSize": false, "tag": 7, "actiontag": 8, "touchAble": true})",
         [&](ui::Widget* w) {
             EXPECT_EQ(w->getName(), "");
             EXPECT_TRUE(w->isVisible());
             EXPECT_FALSE(w->isIgnoreContentAdaptWithSize());
             EXPECT_EQ(w->getTag(), 7);
             EXPECT_EQ(w->getActionTag(), 8);
             EXPECT_TRUE(w->isTouchEnabled());
         }},
        {R"({"ignoreSize": false, "adaptScreen": true, "width": 10, "height": 20})",
         [&](ui::Widget* w) { EXPECT_EQ(w->getContentSize(), window); }},
        {R"({"ignoreSize": false, "adaptScreen": false, "width": 10, "height": 20, "x": 3, "y": 4, "scaleX": 2,
             "rotation": 30, "ZOrder": 5})",
         [&](ui::Widget* w) {
             EXPECT_EQ(w->getContentSize(), Size(10, 20));
             EXPECT_EQ(w->getPosition(), Vec2(3, 4));
             // Only scaleX is given, so scaleY must stay at 1.
             EXPECT_EQ(w->getScaleX(), 2.0f);
             EXPECT_EQ(w->getScaleY(), 1.0f);
             EXPECT_EQ(w->getRotation(), 30.0f);
             EXPECT_EQ(w->getLocalZOrder(), 5);
         }},
        {R"({"layoutParameter": {"type": 0, "marginLeft": 4}})",
         [&](ui::Widget* w) { EXPECT_EQ(w->getLayoutParameter(), nullptr); }},
        {R"({"layoutParameter": {"type": 3}})", [&](ui::Widget* w) { EXPECT_EQ(w->getLayoutParameter(), nullptr); }},
        {R"({"layoutParameter": {"type": 2, "align": 3, "marginDown": 6}})",
         [&](ui::Widget* w) {
             auto relative = dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter());
             ASSERT_TRUE(relative);
             EXPECT_EQ(relative->getRelativeName(), "");
             EXPECT_EQ(relative->getRelativeToWidgetName(), "");
             EXPECT_EQ(static_cast<int>(relative->getAlign()), 3);
             // The JSON key marginDown lands in the bottom margin.
             EXPECT_EQ(relative->getMargin().bottom, 6.0f);
         }},
        {R"({"layoutParameter": {"type": 1, "gravity": 2, "marginLeft": 1, "marginTop": 2, "marginRight": 3}})",
         [&](ui::Widget* w) {
             auto linear = dynamic_cast<ui::LinearLayoutParameter*>(w->getLayoutParameter());
             ASSERT_TRUE(linear);
             EXPECT_EQ(static_cast<int>(linear->getGravity()), 2);
             EXPECT_EQ(linear->getMargin().left, 1.0f);
             EXPECT_EQ(linear->getMargin().top, 2.0f);
             EXPECT_EQ(linear->getMargin().right, 3.0f);
         }},
        {R"({"colorG": 0, "anchorPointY": 0.25, "opacity": 300, "flipX": true})",
         [&](ui::Widget* w) {
             // Only green is given; red and blue default to 255.
             EXPECT_EQ(w->getColor(), Color3B(255, 0, 255));
             EXPECT_EQ(w->getAnchorPoint(), Vec2(0.5f, 0.25f));
             // 300 is too large for a byte, and the expected 44 is 300 minus 256.
             EXPECT_EQ(w->getOpacity(), 44);
             EXPECT_TRUE(w->isFlippedX());
             EXPECT_FALSE(w->isFlippedY());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        rapidjson::Document document;
        // A parse failure stops the test here, before any widget is touched.
        ASSERT_FALSE(json::parse(document, c.input, std::strlen(c.input), "case").IsError());
        ui::Widget* widget = presetWidget();
        // Props are applied first and colour second, the same order for every case, so each check
        // sees the result of both passes.
        reader()->setPropsFromJsonDictionary(widget, document);
        reader()->setColorPropsFromJsonDictionary(widget, document);
        c.check(widget);
    }
}

// Feeds the same kinds of keys through the compact binary form that studio_test::compactOf builds
// from JSON text, read by setPropsFromBinary.
TEST_F(LoaderTest, WidgetReaderCompactKeys)
{
    struct CompactCase
    {
        const char* input;
        std::function<void(ui::Widget*)> check;
    };
    // One reader instance in turn: sizes and percentages a node leaves out are the last node's.
    const CompactCase cases[] = {
        {R"({"visible": "true", "name": "", "width": 30, "height": 40, "sizePercentX": 0.5, "x": 5, "y": 6,
             "tag": 9, "scaleY": 3})",
         [](ui::Widget* w) {
             // The string "true" does not count as true here; the second case shows that 1 does.
             EXPECT_FALSE(w->isVisible()) << "only \"1\" is true";
             // An empty name in the compact form leaves "default" rather than setting an empty
             // one.
             EXPECT_EQ(w->getName(), "default");
             EXPECT_EQ(w->getContentSize(), Size(30, 40));
             EXPECT_EQ(w->getSizePercent().x, 0.5f);
             EXPECT_EQ(w->getPosition(), Vec2(5, 6));
             EXPECT_EQ(w->getTag(), 9);
             EXPECT_EQ(w->getScaleY(), 3.0f);
             EXPECT_EQ(w->getColor(), Color3B::WHITE);
             EXPECT_EQ(w->getAnchorPoint(), Vec2(0.5f, 0.5f));
         }},
        {R"({"visible": 1, "layoutParameter": {"marginLeft": 5, "gravity": 1}})",
         [](ui::Widget* w) {
             EXPECT_TRUE(w->isVisible());
             EXPECT_EQ(w->getContentSize(), Size(30, 40)) << "the previous node's size";
             EXPECT_EQ(w->getSizePercent().x, 0.5f);
             // Margins and gravity are given, but without a type key no parameter is made.
             EXPECT_EQ(w->getLayoutParameter(), nullptr) << "no \"type\": no parameter";
         }},
        {R"({"layoutParameter": {"type": 2, "relativeName": "r", "marginTop": 2}, "colorR": 9})",
         [](ui::Widget* w) {
             auto relative = dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter());
             ASSERT_TRUE(relative);
             EXPECT_EQ(relative->getRelativeName(), "r");
             EXPECT_EQ(relative->getMargin().top, 2.0f);
             // setPropsFromBinary alone does not apply colorR, so the colour stays white.
             EXPECT_EQ(w->getColor(), Color3B::WHITE) << "colour keys are the derived readers'";
         }},
    };
    for (const CompactCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        // An empty result means the JSON could not be converted, and ReadCocoBinBuff would then
        // have nothing to read.
        const std::string bytes = studio_test::compactOf(c.input);
        ASSERT_FALSE(bytes.empty());
        studio::CocoLoader loader;
        ASSERT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size()));
        ui::Widget* widget = presetWidget();
        // The preset ignores content size; clearing it lets the size checks see the size the
        // reader sets.
        widget->ignoreContentAdaptWithSize(false);
        reader()->setPropsFromBinary(widget, &loader, loader.GetRootNode());
        c.check(widget);
    }
}

// Checks getResourcePath on the JSON and compact forms for each texture type, then the reader's
// string-to-number helpers.
TEST_F(LoaderTest, WidgetReaderResourcePaths)
{
    // The prefix is visible in the results: LOCAL paths get "ui/" in front, PLIST paths come back
    // as written, and the out-of-range type 2 gives an empty string.
    studio::GUIReader::getInstance()->setFilePath("ui/");
    using Type = ui::Widget::TextureResType;
    // One path case: the JSON text, the texture type to pass, and the result expected from each
    // form.
    struct PathCase
    {
        const char* resource;
        Type type;
        const char* json;    // from the JSON object
        const char* compact; // from its compact twin: the first child's value, 3 characters at least
    };
    const PathCase cases[] = {
        {R"({"path": "abc.png", "resourceType": 0})", Type::LOCAL, "ui/abc.png", "ui/abc.png"},
        {R"({"path": "abc.png", "resourceType": 1})", Type::PLIST, "abc.png", "abc.png"},
        {R"({"path": "abc.png"})", static_cast<Type>(2), "", ""},
        {R"({"path": "ab"})", Type::PLIST, "ab", ""},
        {R"({"other": "abc.png"})", Type::LOCAL, "ui/", "ui/abc.png"},
        {R"({})", Type::LOCAL, "ui/", ""},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.resource);
        rapidjson::Document document;
        ASSERT_FALSE(json::parse(document, c.resource, std::strlen(c.resource), "case").IsError());
        EXPECT_EQ(reader()->getResourcePath(document, "path", c.type), c.json);
        const std::string bytes = studio_test::compactOf(c.resource);
        studio::CocoLoader loader;
        ASSERT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size()));
        EXPECT_EQ(reader()->getResourcePath(&loader, loader.GetRootNode(), c.type), c.compact);
    }
    // The file path lives in a singleton, so it is reset to keep the prefix out of later tests.
    studio::GUIReader::getInstance()->setFilePath("");

    // Leading spaces are skipped and reading stops at the first non-digit (" -12x" gives -12);
    // text with no digits gives 0, and values out of int range stop at INT_MAX or INT_MIN.
    const std::pair<const char*, int> ints[] = {
        {" -12x", -12}, {"", 0}, {"abc", 0}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const auto& i : ints)
        EXPECT_EQ(reader()->valueToInt(i.first), i.second) << i.first;
    // The cases expect true only for text that reads as the number 1, with leading spaces and
    // zeros allowed, and false for 2, for words and for empty text.
    EXPECT_TRUE(reader()->valueToBool("1"));
    EXPECT_TRUE(reader()->valueToBool(" 01"));
    for (const char* notOne : {"2", "true", "", "True"})
        EXPECT_FALSE(reader()->valueToBool(notOne)) << notOne;
    // The expected value has seven decimals, not the full input, and EXPECT_FLOAT_EQ allows only a
    // few units in the last place around it.
    EXPECT_FLOAT_EQ(reader()->valueToFloat("0.123456789"), 0.1234567f);
}

// Options written from one XML element, finished as the root of their own buffer.
struct WrittenWidget
{
    // Parses the XML and writes its root element's options as the root of the builder's buffer;
    // both members live as long as this object, so the pointers below stay valid.
    explicit WrittenWidget(const std::string& xml)
    {
        document.Parse(xml.c_str());
        builder.Finish(reader()->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    }
    // Typed view of the root, used by the field checks.
    const flatbuffers::WidgetOptions* options() const
    {
        return flatbuffers::GetRoot<flatbuffers::WidgetOptions>(builder.GetBufferPointer());
    }
    // Untyped view of the same root, which is the form verifyOptions and setPropsWithFlatBuffers
    // take.
    const flatbuffers::Table* table() const
    {
        return flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    }
    tinyxml2::XMLDocument document;
    flatbuffers::FlatBufferBuilder builder;
};

// Writes single XML elements with createOptionsWithFlatBuffers, checks that the buffer passes
// verifyOptions, then reads its fields back.
TEST_F(LoaderTest, WidgetReaderXmlElements)
{
    struct XmlCase
    {
        const char* xml;
        std::function<void(const flatbuffers::WidgetOptions*)> check;
    };
    const XmlCase cases[] = {
        {R"(<W FlipX="true" FlipY="True" Visible="False" Alpha="300" />)",
         [](const flatbuffers::WidgetOptions* o) {
             // Only the exact text "True" sets a flag, so "true" leaves flipX false.
             EXPECT_FALSE(o->flipX());
             EXPECT_TRUE(o->flipY());
             // The Visible attribute is not read; visibility comes only from VisibleForFrame,
             // which defaults to true.
             EXPECT_TRUE(o->visibleForFrame());
             EXPECT_EQ(o->alpha(), 44);
             EXPECT_EQ(o->scale()->scaleX(), 1.0f);
             EXPECT_EQ(o->scale()->scaleY(), 1.0f);
             // With no CColor element every colour channel is written as 255.
             EXPECT_EQ(o->cColor()->a(), 255);
             EXPECT_EQ(o->cColor()->r(), 255);
             EXPECT_EQ(o->cColor()->g(), 255);
             EXPECT_EQ(o->cColor()->b(), 255);
             EXPECT_FALSE(o->ignoreSize());
             // The layout component table is written even when no edge attributes are given.
             ASSERT_TRUE(o->layoutComponent());
         }},
        {R"(<W Name="w" CallBackType="Click" CallBackName="onTap" TouchEnable="True" VisibleForFrame="False">
              <Scale ScaleX="2" /><Scale ScaleY="3" /></W>)",
         [](const flatbuffers::WidgetOptions* o) {
             EXPECT_EQ(o->name()->str(), "w");
             EXPECT_EQ(o->callBackType()->str(), "Click");
             EXPECT_EQ(o->callBackName()->str(), "onTap");
             EXPECT_TRUE(o->touchEnable());
             EXPECT_FALSE(o->visibleForFrame());
             EXPECT_EQ(o->scale()->scaleX(), 2.0f) << "a second element overwrites only what it names";
             EXPECT_EQ(o->scale()->scaleY(), 3.0f);
         }},
    };
    for (const XmlCase& c : cases)
    {
        SCOPED_TRACE(c.xml);
        WrittenWidget written(c.xml);
        // The verifier covers exactly the finished buffer, so reading out of range fails the check
        // instead of reading past the end.
        flatbuffers::Verifier verifier(written.builder.GetBufferPointer(), written.builder.GetSize());
        EXPECT_TRUE(reader()->verifyOptions(verifier, written.table()));
        c.check(written.options());
    }
}

// Reads finished WidgetOptions tables back onto widgets: size and ignore flag, layout edges, the
// extension component, and null or non-widget input.
TEST_F(LoaderTest, WidgetReaderTables)
{
    // ignoreSize true: the widget ends up not ignoring its size, with the stored one.
    flatbuffers::FlatBufferBuilder builder;
    {
        // A struct field is copied inline when it is added, so a local that lives until Finish is
        // enough.
        const flatbuffers::FlatSize size(30, 40);
        flatbuffers::WidgetOptionsBuilder options(builder);
        options.add_size(&size);
        options.add_ignoreSize(true);
        builder.Finish(options.Finish());
    }
    ui::Widget* widget = ui::Widget::create();
    reader()->setPropsWithFlatBuffers(widget, flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
    EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(widget->getContentSize(), Size(30, 40));
    EXPECT_TRUE(widget->isLayoutComponentEnabled());
    EXPECT_EQ(widget->getOpacity(), 255) << "absent alpha";
    EXPECT_TRUE(widget->isVisible()) << "absent visibility";

    // Edges, and one extension component holding the new custom property.
    WrittenWidget edged(R"(<W HorizontalEdge="BothEdge" VerticalEdge="LeftEdge" UserData="new" ActionTag="5" />)");
    // A component is added first so the test can show that the reader updates the one already
    // there.
    ui::Widget* holder = ui::Widget::create();
    auto old = studio::ComExtensionData::create();
    old->setCustomProperty("old");
    holder->addComponent(old);
    reader()->setPropsWithFlatBuffers(holder, edged.table());
    auto layout = dynamic_cast<ui::LayoutComponent*>(holder->getComponent(ui::LayoutComponent::COMPONENT_NAME));
    ASSERT_TRUE(layout);
    // The test expects "BothEdge" to give edge value 3 and "LeftEdge" value 0.
    EXPECT_EQ(static_cast<int>(layout->getHorizontalEdge()), 3);
    EXPECT_EQ(static_cast<int>(layout->getVerticalEdge()), 0);
    auto extension =
        dynamic_cast<studio::ComExtensionData*>(holder->getComponent(studio::ComExtensionData::COMPONENT_NAME));
    ASSERT_TRUE(extension);
    // The existing component now holds "new" in place of "old".
    EXPECT_EQ(extension->getCustomProperty(), "new");
    EXPECT_EQ(extension->getActionTag(), 5);
    // The ActionTag attribute is set on both the component and the widget.
    EXPECT_EQ(holder->getActionTag(), 5);
    holder->removeComponent(studio::ComExtensionData::COMPONENT_NAME);
    // After one removal nothing is left, so the reader changed the existing component rather than
    // adding a second one.
    EXPECT_EQ(holder->getComponent(studio::ComExtensionData::COMPONENT_NAME), nullptr) << "only one was there";

    // A null table: the bare widget; a node that is no widget: untouched.
    Node* bare = reader()->createNodeWithFlatBuffers(nullptr);
    // With a null table the reader still returns a widget.
    ASSERT_TRUE(dynamic_cast<ui::Widget*>(bare));
    Node* plain = Node::create();
    reader()->setPropsWithFlatBuffers(plain, edged.table());
    // A plain Node is not a widget, so no extension component is added to it.
    EXPECT_EQ(plain->getComponent(studio::ComExtensionData::COMPONENT_NAME), nullptr);
}

// Builds a full WidgetOptions table by hand, leaves out one field per pass, and checks that only
// that field falls back to its default.
TEST_F(LoaderTest, WidgetReaderTablesMissingWhatTheWriterAlwaysWrites)
{
    // Each field the writer always stores, dropped in turn: the rest still applies, the dropped
    // one reads as an element without it.
    enum Field
    {
        kName,
        kPosition,
        kScale,
        kRotationSkew,
        kColor,
        kAnchor,
        kSize,
        kUserData,
        kEdges,
        kCount
    };
    for (int drop = 0; drop < kCount; ++drop)
    {
        SCOPED_TRACE(drop);
        flatbuffers::FlatBufferBuilder builder;
        // Strings and nested tables are created before WidgetOptionsBuilder starts, because a
        // flatbuffer table cannot be built while another is open.
        auto edges = drop == kEdges
                         ? flatbuffers::CreateLayoutComponentTable(builder)
                         : flatbuffers::CreateLayoutComponentTableDirect(builder, false, false, 0, 0, false, false, 0,
                                                                         0, false, false, "RightEdge", "TopEdge");
        // When a field is dropped, an empty offset takes its place, and the add_ call below is
        // skipped for it.
        auto name = drop == kName ? flatbuffers::Offset<flatbuffers::String>() : builder.CreateString("w");
        auto userData = drop == kUserData ? flatbuffers::Offset<flatbuffers::String>() : builder.CreateString("u");
        const flatbuffers::Position position(3, 4);
        const flatbuffers::Scale scale(2, 2);
        const flatbuffers::RotationSkew skew(10, 10);
        const flatbuffers::Color color(255, 1, 2, 3);
        const flatbuffers::AnchorPoint anchor(0.5f, 0.5f);
        const flatbuffers::FlatSize size(8, 9);
        flatbuffers::WidgetOptionsBuilder options(builder);
        // Tag is set in every pass and checked in every pass, so it shows that the fields not
        // dropped still apply.
        options.add_tag(6);
        options.add_layoutComponent(edges);
        if (drop != kName)
            options.add_name(name);
        if (drop != kUserData)
            options.add_userData(userData);
        if (drop != kPosition)
            options.add_position(&position);
        if (drop != kScale)
            options.add_scale(&scale);
        if (drop != kRotationSkew)
            options.add_rotationSkew(&skew);
        if (drop != kColor)
            options.add_cColor(&color);
        if (drop != kAnchor)
            options.add_anchorPoint(&anchor);
        if (drop != kSize)
            options.add_size(&size);
        builder.Finish(options.Finish());
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        auto table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
        // The buffer must pass verification before it is read, so a buffer that fails stops the
        // pass rather than the check below reading it.
        ASSERT_TRUE(reader()->verifyOptions(verifier, table));

        Node* node = reader()->createNodeWithFlatBuffers(table);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getTag(), 6);
        EXPECT_EQ(node->getName(), drop == kName ? "" : "w");
        // The defaults for missing fields are zero position, scale 1, no skew, white colour, zero
        // anchor and zero size; note the anchor default is zero, not the centre.
        EXPECT_EQ(node->getPosition(), drop == kPosition ? Vec2::ZERO : Vec2(3, 4));
        EXPECT_EQ(node->getScaleX(), drop == kScale ? 1.0f : 2.0f);
        EXPECT_EQ(node->getRotationSkewX(), drop == kRotationSkew ? 0.0f : 10.0f);
        EXPECT_EQ(node->getColor(), drop == kColor ? Color3B::WHITE : Color3B(1, 2, 3));
        EXPECT_EQ(node->getAnchorPoint(), drop == kAnchor ? Vec2::ZERO : Vec2(0.5f, 0.5f));
        EXPECT_EQ(node->getContentSize(), drop == kSize ? Size::ZERO : Size(8, 9));
        auto extension =
            dynamic_cast<studio::ComExtensionData*>(node->getComponent(studio::ComExtensionData::COMPONENT_NAME));
        // The extension component is created even without userData, and then holds an empty custom
        // property.
        ASSERT_TRUE(extension);
        EXPECT_EQ(extension->getCustomProperty(), drop == kUserData ? "" : "u");
        auto layout = dynamic_cast<ui::LayoutComponent*>(node->getComponent(ui::LayoutComponent::COMPONENT_NAME));
        ASSERT_TRUE(layout);
        // An empty layout table gives edge 0; the written "RightEdge" is expected to read as 2.
        EXPECT_EQ(static_cast<int>(layout->getHorizontalEdge()), drop == kEdges ? 0 : 2);
    }
}

// Writes a one-node .csd scene to disk and loads it through CSLoader, so the widget reader is
// reached by the normal loading path rather than by direct calls.
TEST_F(LoaderTest, WidgetsLoadFromSceneFiles)
{
    const std::string path = writeDocument(
        "widgets.csd", R"(<AbstractNodeData Name="panel-child" Tag="4" ctype="WidgetObjectData"><Size X="20" Y="10" />
            <Position X="7" Y="8" /><CColor A="255" R="10" G="20" B="30" /></AbstractNodeData>)");
    Node* root = CSLoader::createNode(convert(path));
    ASSERT_TRUE(root);
    // The loaded widget is found by the Name attribute in the document; it may be below the
    // returned root.
    auto widget = dynamic_cast<ui::Widget*>(childNamed(root, "panel-child"));
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->getTag(), 4);
    EXPECT_EQ(widget->getContentSize(), Size(20, 10));
    EXPECT_EQ(widget->getPosition(), Vec2(7, 8));
    // The CColor element's R, G and B reach the widget, which a default white colour would not
    // show.
    EXPECT_EQ(widget->getColor(), Color3B(10, 20, 30));
}

} // namespace
