// The readers of buttons, check boxes, image views, loading bars and sliders: one table of expected
// properties over the JSON, compact and scene-file forms of the same fixture widgets, each reader's
// edge cases, tables missing what the writer always stores, and what the loaded widgets draw.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "core/JsonParse.h"
#include "core/Ref.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/readers/ButtonReader.h"
#include "editor-support/studio/readers/CheckBoxReader.h"
#include "editor-support/studio/readers/ImageViewReader.h"
#include "editor-support/studio/readers/LoadingBarReader.h"
#include "editor-support/studio/readers/SliderReader.h"
#include "fontwriter/FontWriter.h"
#include "scene/Label.h"
#include "scene/SpriteFrameCache.h"
#include "sceneloader/LoaderTestSupport.h"
#include "sceneloader/WidgetReaderTestSupport.h"
#include "studio/CocoTestSupport.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/LayoutParameter.h"
#include "ui/LoadingBar.h"
#include "ui/Slider.h"

using namespace loader_test;
using studio::WidgetReader;

namespace {

// The loading-bar image's colour, used to find which pixels the bar filled.
constexpr Pixel kYellow = {255, 255, 0, 255};

using WidgetClassReaders = WidgetReaderTest;

// --- One table of expected properties over every form ---

enum class Form
{
    Json,
    Compact,
    Scene
};

const char* formName(Form form) { return form == Form::Json ? "json" : form == Form::Compact ? "compact" : "scene"; }

// One fixture widget. It holds its name in all three fixture files, the reader class name CSLoader
// must report for it, a factory for the JSON and compact forms, and the position, size and tag
// every form must give. Its class-specific check receives the form because some properties are
// carried by one form only.
struct FixtureWidget
{
    const char* name;
    const char* readerName;
    std::function<ui::Widget*()> create;
    Vec2 position;
    Size size;
    int tag;
    std::function<void(ui::Widget*, Form)> check;
};

TEST_F(WidgetClassReaders, EveryFormOfTheFixtureWidgetsReadsAlike)
{
    const FixtureWidget widgets[] = {
        {"button", "ButtonReader", [] { return ui::Button::create(); }, Vec2(10, 12), Size(40, 30), 3,
         [](ui::Widget* w, Form) {
             auto button = dynamic_cast<ui::Button*>(w);
             ASSERT_TRUE(button);
             EXPECT_TRUE(button->isScale9Enabled());
             EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(1, 2, 3, 4));
             EXPECT_EQ(button->getTitleText(), "Go");
             EXPECT_EQ(button->getTitleColor(), Color3B(10, 20, 30));
             EXPECT_EQ(button->getTitleFontSize(), 18.0f);
             // red.png and green.png are expected with type 1, which fits their being frames that
             // loadSheet cached. The other images are plain files of type 0.
             EXPECT_TRUE(sameFile(button->getNormalFile(), "red.png", 1));
             EXPECT_TRUE(sameFile(button->getPressedFile(), "green.png", 1));
             EXPECT_TRUE(sameFile(button->getDisabledFile(), "solid.png", 0));
         }},
        {"checkBox", "CheckBoxReader", [] { return ui::CheckBox::create(); }, Vec2(2, 3), Size(16, 16), 4,
         [](ui::Widget* w, Form form) {
             auto box = dynamic_cast<ui::CheckBox*>(w);
             ASSERT_TRUE(box);
             EXPECT_TRUE(sameFile(box->getBackNormalFile(), "box.png", 0));
             EXPECT_TRUE(sameFile(box->getBackPressedFile(), "solid.png", 0));
             EXPECT_TRUE(sameFile(box->getCrossNormalFile(), "cross.png", 0));
             EXPECT_TRUE(sameFile(box->getBackDisabledFile(), "solid.png", 0));
             EXPECT_TRUE(sameFile(box->getCrossDisabledFile(), "cross.png", 0));
             if (form == Form::Scene)
             {
                 EXPECT_TRUE(box->isSelected()) << "only scene files carry the state";
             }
         }},
        {"imageView", "ImageViewReader", [] { return ui::ImageView::create(); }, Vec2(20, 4), Size(20, 10), 5,
         [](ui::Widget* w, Form) {
             auto image = dynamic_cast<ui::ImageView*>(w);
             ASSERT_TRUE(image);
             EXPECT_TRUE(image->isScale9Enabled());
             EXPECT_EQ(image->getCapInsets(), Rect(1, 1, 2, 2));
             EXPECT_TRUE(sameFile(image->getRenderFile(), "solid.png", 0));
         }},
        {"loadingBar", "LoadingBarReader", [] { return ui::LoadingBar::create(); }, Vec2(4, 30), Size(40, 8), 6,
         [](ui::Widget* w, Form) {
             auto bar = dynamic_cast<ui::LoadingBar*>(w);
             ASSERT_TRUE(bar);
             EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::RIGHT);
             EXPECT_EQ(bar->getPercent(), 40.0f);
             EXPECT_TRUE(sameFile(bar->getRenderFile(), "bar.png", 0));
         }},
        {"slider", "SliderReader", [] { return ui::Slider::create(); }, Vec2(6, 40), Size(40, 8), 7,
         [](ui::Widget* w, Form) {
             auto slider = dynamic_cast<ui::Slider*>(w);
             ASSERT_TRUE(slider);
             EXPECT_EQ(slider->getPercent(), 30);
             EXPECT_TRUE(sameFile(slider->getBackFile(), "bar.png", 0));
             EXPECT_TRUE(sameFile(slider->getBallNormalFile(), "box.png", 0));
             EXPECT_TRUE(sameFile(slider->getBallPressedFile(), "solid.png", 0));
             EXPECT_TRUE(sameFile(slider->getBallDisabledFile(), "cross.png", 0));
             EXPECT_TRUE(sameFile(slider->getProgressBarFile(), "green.png", 1));
         }},
    };

    // The sheet must be cached before anything loads, or the frame names in the fixtures would not
    // resolve.
    loadSheet();
    const std::string jsonText = studio_test::readFile(studioFixtures() + "widget_classes_ui.json");
    // Parsed once; each row reads its own member, document[row.name].
    rapidjson::Document document = jsonOf(jsonText);
    const std::string compactBytes = studio_test::readFile(studioFixtures() + "widget_classes_ui.csb");
    studio::CocoLoader compact;
    // The compact buffer must parse before compactChild can find a row's node under the root.
    ASSERT_TRUE(compact.ReadCocoBinBuff(compactBytes.data(), compactBytes.size()));
    // Widgets of the scene form come fully loaded from the converted document and go through no
    // reader below.
    Node* scene = CSLoader::createNode(convert("widget_classes.csd"));
    ASSERT_TRUE(scene);

    for (const FixtureWidget& row : widgets)
    {
        WidgetReader* reader = readerNamed(row.readerName);
        ASSERT_TRUE(reader) << row.readerName << " is registered";
        for (Form form : {Form::Json, Form::Compact, Form::Scene})
        {
            SCOPED_TRACE(std::string(row.name) + " from " + formName(form));
            ui::Widget* widget = nullptr;
            // Scene widgets are looked up in the loaded scene. JSON and compact widgets start from
            // the row's factory, and the reader then fills them in.
            if (form == Form::Scene)
                widget = dynamic_cast<ui::Widget*>(LoaderTest::childNamed(scene, row.name));
            else
                widget = row.create();
            ASSERT_TRUE(widget);
            if (form == Form::Json)
                reader->setPropsFromJsonDictionary(widget, document[row.name]);
            else if (form == Form::Compact)
                reader->setPropsFromBinary(widget, &compact, compactChild(compact, compact.GetRootNode(), row.name));
            EXPECT_EQ(CSLoader::getWidgetReaderClassName(widget), row.readerName);
            EXPECT_EQ(widget->getName(), row.name);
            EXPECT_EQ(widget->getTag(), row.tag);
            EXPECT_EQ(widget->getPosition(), row.position);
            EXPECT_EQ(widget->getContentSize(), row.size);
            row.check(widget, form);
        }
    }
}

// --- Buttons ---

TEST_F(WidgetClassReaders, ButtonXmlElements)
{
    WidgetReader* reader = studio::ButtonReader::getInstance();
    struct Case
    {
        const char* xml;
        std::function<void(const flatbuffers::ButtonOptions*)> check;
    };
    const Case cases[] = {
        {R"(<B />)",
         [](const flatbuffers::ButtonOptions* o) {
             // Even an empty element gets all four resource tables, each with an empty path, an
             // empty plist and type 0.
             for (auto resource : {o->normalData(), o->pressedData(), o->disabledData(), o->fontResource()})
             {
                 ASSERT_TRUE(resource);
                 EXPECT_EQ(resourcePath(resource), "");
                 EXPECT_EQ(resource->plist()->str(), "");
                 EXPECT_EQ(resource->type(), 0);
             }
             EXPECT_EQ(o->text()->str(), "");
             // Defaults for an empty element: font size 14, white title, opaque black outline and
             // shadow, shadow offset (2, −2) and outline size 1.
             EXPECT_EQ(o->fontSize(), 14);
             EXPECT_TRUE(o->displayState()) << "no DisplayState";
             EXPECT_EQ(o->textColor()->r(), 255);
             EXPECT_EQ(o->textColor()->b(), 255);
             EXPECT_EQ(o->outlineColor()->r(), 0);
             EXPECT_EQ(o->outlineColor()->a(), 255);
             EXPECT_EQ(o->shadowColor()->g(), 0);
             EXPECT_EQ(o->shadowColor()->a(), 255);
             EXPECT_EQ(o->shadowOffsetX(), 2.0f);
             EXPECT_EQ(o->shadowOffsetY(), -2.0f);
             EXPECT_EQ(o->outlineSize(), 1);
         }},
        {R"(<B Scale9Enable="False"><Size X="30" Y="20" /></B>)",
         [](const flatbuffers::ButtonOptions* o) {
             EXPECT_FALSE(o->scale9Enabled());
             EXPECT_EQ(o->scale9Size()->width(), 0.0f) << "not read without nine-slice";
             EXPECT_EQ(o->scale9Size()->height(), 0.0f);
         }},
        {R"(<B Scale9Enable="True" Scale9OriginX="1" Scale9Height="4" DisplayState="true"><Size X="30" Y="20" />
              <TextColor A="0" R="1" G="2" B="3" /></B>)",
         [](const flatbuffers::ButtonOptions* o) {
             // Scale9OriginX lands in capInsets x and Scale9Height in capInsets height. The Size
             // element becomes the scale-9 size here because nine-slice is on.
             EXPECT_TRUE(o->scale9Enabled());
             EXPECT_EQ(o->scale9Size()->width(), 30.0f);
             EXPECT_EQ(o->scale9Size()->height(), 20.0f);
             EXPECT_EQ(o->capInsets()->x(), 1.0f);
             EXPECT_EQ(o->capInsets()->height(), 4.0f);
             EXPECT_FALSE(o->displayState()) << "only \"True\" is true";
             EXPECT_EQ(o->textColor()->a(), 255) << "the title's alpha is always 255";
             EXPECT_EQ(o->textColor()->g(), 2);
         }},
        {R"(<B ButtonText="t" FontName="f" FontSize="9" IsLocalized="True" OutlineEnabled="True" OutlineSize="3"
              ShadowEnabled="True" ShadowOffsetX="4" ShadowBlurRadius="2"><OutlineColor A="9" R="8" G="7" B="6" />
              <ShadowColor R="5" /><FontResource Type="PlistSubImage" Path="font.ttf" Plist="x.plist" /></B>)",
         [](const flatbuffers::ButtonOptions* o) {
             // Every title field is copied through as given. The shadow colour's missing alpha
             // becomes 255, and a font resource of type PlistSubImage is stored as type 1.
             EXPECT_EQ(o->text()->str(), "t");
             EXPECT_EQ(o->fontName()->str(), "f");
             EXPECT_EQ(o->fontSize(), 9);
             EXPECT_TRUE(o->isLocalized());
             EXPECT_TRUE(o->outlineEnabled());
             EXPECT_EQ(o->outlineSize(), 3);
             EXPECT_EQ(o->outlineColor()->a(), 9);
             EXPECT_EQ(o->outlineColor()->b(), 6);
             EXPECT_EQ(o->shadowColor()->r(), 5);
             EXPECT_EQ(o->shadowColor()->a(), 255);
             EXPECT_EQ(o->shadowOffsetX(), 4.0f);
             EXPECT_EQ(o->shadowOffsetY(), -2.0f);
             EXPECT_EQ(o->shadowBlurRadius(), 2);
             EXPECT_EQ(resourcePath(o->fontResource()), "font.ttf");
             EXPECT_EQ(o->fontResource()->type(), 1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Written<flatbuffers::ButtonOptions> written(reader, c.xml);
        c.check(written.options());
    }
}

// The resource types of the XML forms and the sheets they add to a converted document, for every
// reader's image elements.
TEST_F(WidgetClassReaders, XmlResourceTypesAndTheSheetsTheyList)
{
    // One image element put into a converted document, with the resource type that the stored
    // ResourceData must end up with.
    struct Case
    {
        const char* ctype;
        const char* element;
        // A flatbuffers vtable offset is 4 + 2 × field index, so 6 is field 1, the first field
        // after the one at offset 4.
        flatbuffers::voffset_t slot; // the vtable offset of the element's ResourceData
        const char* type;
        bool simulator;
        int expected;
    };
    // Normal and Default give 0. MarkedSubImage gives 1 except in simulator mode, where it gives
    // 0. PlistSubImage and any other text give 1.
    const Case cases[] = {
        {"ButtonObjectData", "NormalFileData", 6, "Normal", false, 0},
        {"ButtonObjectData", "NormalFileData", 6, "MarkedSubImage", false, 1},
        {"ButtonObjectData", "NormalFileData", 6, "MarkedSubImage", true, 0},
        {"ButtonObjectData", "DisabledFileData", 10, "PlistSubImage", false, 1},
        {"CheckBoxObjectData", "NodeDisableFileData", 14, "Default", false, 0},
        {"CheckBoxObjectData", "NodeDisableFileData", 14, "MarkedSubImage", false, 1},
        {"CheckBoxObjectData", "NodeDisableFileData", 14, "Other", false, 1},
        {"ImageViewObjectData", "FileData", 6, "PlistSubImage", false, 1},
        {"LoadingBarObjectData", "ImageFileData", 6, "PlistSubImage", false, 1},
        {"SliderObjectData", "BallDisabledData", 12, "Default", false, 0},
        {"SliderObjectData", "ProgressBarData", 14, "Anything", false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.ctype) + " " + c.element + " " + c.type);
        // The serializer is shared state, so every case sets the simulator flag itself instead of
        // inheriting the previous case's value.
        serializer()->_isSimulator = c.simulator;
        const std::string bytes = convertedBytes(
            "types.csd", std::string("<AbstractNodeData Name=\"w\" ctype=\"") + c.ctype + "\"><" + c.element +
                             " Type=\"" + c.type + "\" Path=\"red.png\" Plist=\"sheet.plist\" /></AbstractNodeData>");
        ASSERT_FALSE(bytes.empty());
        // The sheet's plist is listed among the document's textures exactly when the stored type
        // is 1.
        EXPECT_EQ(texturesOf(bytes),
                  c.expected == 1 ? std::vector<std::string>{"sheet.plist"} : std::vector<std::string>{});
        // The first child's options are reread as a generic Table, so one GetPointer at the case's
        // slot reaches the resource of any widget class.
        auto tree = flatbuffers::GetRoot<flatbuffers::CSParseBinary>(bytes.data())->nodeTree()->children()->Get(0);
        auto table = reinterpret_cast<const flatbuffers::Table*>(tree->options()->data());
        auto resource = table->GetPointer<const flatbuffers::ResourceData*>(c.slot);
        ASSERT_TRUE(resource);
        EXPECT_EQ(resourcePath(resource), "red.png");
        EXPECT_EQ(resource->type(), c.expected);
    }
}

TEST_F(WidgetClassReaders, ButtonCompactAndJsonForms)
{
    WidgetReader* reader = studio::ButtonReader::getInstance();
    struct Case
    {
        const char* input;
        std::function<void(ui::Button*)> check;
    };
    const Case compact[] = {
        {R"({"scale9Enable": "true", "name": "", "capInsetsX": 2, "scale9Width": 30})",
         [](ui::Button* b) {
             // scale9Enable is the string "true" here, not the "1" the compact form needs.
             EXPECT_FALSE(b->isScale9Enabled()) << "only \"1\" is true";
             // An empty name gives "default".
             EXPECT_EQ(b->getName(), "default");
             EXPECT_EQ(b->getTitleColor(), Color3B::WHITE);
         }},
        {R"({"layoutParameter": {"type": 2, "gravity": 1, "marginLeft": 3}, "textColorR": 300, "text": "t"})",
         [](ui::Button* b) {
             // Type 2 yields a relative parameter even though only linear-style keys are given. A
             // textColorR of 300 keeps its low byte: 300 − 256 = 44.
             auto relative = dynamic_cast<ui::RelativeLayoutParameter*>(b->getLayoutParameter());
             ASSERT_TRUE(relative) << "type 2 with linear keys only";
             EXPECT_EQ(relative->getMargin().left, 3.0f);
             EXPECT_EQ(b->getTitleColor(), Color3B(44, 255, 255)) << "the low byte";
             EXPECT_EQ(b->getTitleText(), "t");
         }},
        {R"({"layoutParameter": {"type": 0, "gravity": 1}})",
         [](ui::Button* b) { EXPECT_EQ(b->getLayoutParameter(), nullptr); }},
        {R"({"ignoreSize": 0, "width": 5, "height": 6, "scale9Enable": 1, "capInsetsX": 1, "capInsetsY": 1,
             "capInsetsWidth": 2, "capInsetsHeight": 2, "scale9Width": 30, "normalData": {"path": "box.png",
             "plistFile": "", "resourceType": 0}, "fontSize": 12.5})",
         [](ui::Button* b) {
             // ignoreSize 0 with width 5 and height 6, but the lone scale9Width of 30 still
             // decides the content size, leaving the height at 0.
             EXPECT_TRUE(b->isScale9Enabled());
             EXPECT_EQ(b->getContentSize(), Size(30, 0)) << "the scale-9 size wins, with its height 0";
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect(1, 1, 2, 2));
             EXPECT_TRUE(sameFile(b->getNormalFile(), "box.png", 0));
             EXPECT_EQ(b->getTitleFontSize(), 12.5f);
         }},
        {R"({"normalData": {"path": "box.png"}, "pressedData": {"path": "x", "plistFile": "", "resourceType": 0}})",
         [](ui::Button* b) {
             EXPECT_TRUE(sameFile(b->getNormalFile(), "box.png", 0)) << "no third entry: type 0";
             EXPECT_EQ(b->getPressedFile().file, "") << "a stored path under 3 characters is empty";
         }},
    };
    auto button = [] { return ui::Button::create(); };
    auto check = [](ui::Button* b, const Case& c) { c.check(b); };
    // Passing true reads each input through the compact form; the JSON cases below pass false.
    // Every case gets a button from the factory.
    readCases(reader, compact, true, button, check);

    const Case json[] = {
        {R"({})",
         [](ui::Button* b) {
             EXPECT_FALSE(b->isScale9Enabled());
             EXPECT_EQ(b->getTitleText(), "");
             EXPECT_EQ(b->getTitleColor(), Color3B::WHITE);
             EXPECT_EQ(b->getTitleFontSize(), 14.0f);
             EXPECT_EQ(b->getNormalFile().file, "");
         }},
        {R"({"ignoreSize": false, "width": 5, "height": 6, "scale9Enable": true, "scale9Width": 30,
             "text": null, "textColorG": 0})",
         [](ui::Button* b) {
             // With only scale9Width present, the plain width and height of 5 by 6 stand.
             EXPECT_EQ(b->getContentSize(), Size(5, 6)) << "one scale-9 dimension alone sets no size";
             EXPECT_EQ(b->getTitleText(), "");
             // Only the G channel is given, so R and B keep their defaults of 255. A null text
             // reads as empty.
             EXPECT_EQ(b->getTitleColor(), Color3B(255, 0, 255));
         }},
        {R"({"ignoreSize": false, "scale9Enable": true, "scale9Width": 30, "scale9Height": 20, "capInsetsX": 2,
             "text": "ok", "fontSize": 20})",
         [](ui::Button* b) {
             // With both scale-9 dimensions present, they replace the widget's size.
             EXPECT_EQ(b->getContentSize(), Size(30, 20));
             EXPECT_EQ(b->getTitleText(), "ok");
             EXPECT_EQ(b->getTitleFontSize(), 20.0f);
         }},
    };
    readCases(reader, json, false, button, check);
}

TEST_F(WidgetClassReaders, ButtonTables)
{
    // Caching the sheet makes red.png a known frame, which the type-0 normal image then resolves
    // to.
    loadSheet();
    auto reader = studio::ButtonReader::getInstance();

    // A normal image of type 0 naming a cached frame (no file) loads the frame; the pressed image does not.
    Written<flatbuffers::ButtonOptions> frames(
        reader, R"(<B><NormalFileData Type="Normal" Path="red.png" /><PressedFileData Type="Normal" Path="red.png" />
                   <DisabledFileData Type="PlistSubImage" Path="gone.png" /></B>)");
    auto button = dynamic_cast<ui::Button*>(reader->createNodeWithFlatBuffers(frames.table()));
    ASSERT_TRUE(button);
    EXPECT_TRUE(sameFile(button->getNormalFile(), "red.png", 1));
    // The pressed image names the same frame with the same type yet loads nothing. The disabled
    // image names a frame that is not in the sheet and loads nothing either.
    EXPECT_EQ(button->getPressedFile().file, "");
    EXPECT_EQ(button->getDisabledFile().file, "");

    // Outline and shadow on without their sizes and offsets: width 1, offset (2, -2).
    flatbuffers::FlatBufferBuilder builder;
    {
        const flatbuffers::Color black(255, 0, 0, 0);
        auto text = builder.CreateString("AB");
        flatbuffers::ButtonOptionsBuilder options(builder);
        options.add_text(text);
        options.add_outlineEnabled(true);
        options.add_outlineColor(&black);
        options.add_shadowEnabled(true);
        options.add_shadowColor(&black);
        builder.Finish(options.Finish());
    }
    button = dynamic_cast<ui::Button*>(
        reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer())));
    ASSERT_TRUE(button && button->getTitleRenderer());
    EXPECT_EQ(button->getTitleRenderer()->getOutlineSize(), 1.0f);
    // The outline size 1 and shadow offset (2, −2) are supplied by the reader, since the table
    // stores neither.
    EXPECT_EQ(button->getTitleRenderer()->getShadowOffset(), Size(2, -2));
    EXPECT_TRUE(button->isBright()) << "displayState absent: true";
    EXPECT_TRUE(button->isEnabled());

    // Display state off: dimmed and disabled.
    Written<flatbuffers::ButtonOptions> off(reader, R"(<B DisplayState="False" />)");
    // Display state False turns the button both dim and disabled.
    button = dynamic_cast<ui::Button*>(reader->createNodeWithFlatBuffers(off.table()));
    EXPECT_FALSE(button->isBright());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(WidgetClassReaders, ButtonTitleIsLocalizedThroughALanguageFile)
{
    // The language table must be loaded before the document, because translation happens while the
    // buttons load.
    ASSERT_TRUE(loadLanguage({{"greeting", "Bonjour"}}));
    Node* root = CSLoader::createNode(convert(writeDocument(
        "localized.csd",
        R"(<AbstractNodeData Name="yes" ButtonText="greeting" IsLocalized="True" ctype="ButtonObjectData" />
                            <AbstractNodeData Name="no" ButtonText="greeting" ctype="ButtonObjectData" />
                            <AbstractNodeData Name="missing" ButtonText="nokey" IsLocalized="True" ctype="ButtonObjectData" />)")));
    // Unloading right after loading shows that the titles keep their translated text; translation
    // is not looked up again later.
    unloadLanguage();
    ASSERT_TRUE(root);
    // A localized key missing from the table keeps its own text. A button without IsLocalized
    // keeps the key unchanged even when the key exists.
    const std::pair<const char*, const char*> titles[] = {{"yes", "Bonjour"}, {"no", "greeting"}, {"missing", "nokey"}};
    for (const auto& title : titles)
    {
        auto button = dynamic_cast<ui::Button*>(LoaderTest::childNamed(root, title.first));
        ASSERT_TRUE(button) << title.first;
        EXPECT_EQ(button->getTitleText(), title.second) << title.first;
    }
}

// --- Check boxes ---

TEST_F(WidgetClassReaders, CheckBoxForms)
{
    loadSheet();
    auto reader = studio::CheckBoxReader::getInstance();
    struct XmlCase
    {
        const char* xml;
        bool selected;
        bool display;
    };
    // Lowercase "true" counts as false for both attributes; only "True" selects the box and keeps
    // it enabled.
    const XmlCase xmlCases[] = {
        {R"(<C />)", false, true},
        {R"(<C CheckedState="true" DisplayState="true" />)", false, false},
        {R"(<C CheckedState="True" DisplayState="True" />)", true, true},
    };
    for (const XmlCase& c : xmlCases)
    {
        SCOPED_TRACE(c.xml);
        Written<flatbuffers::CheckBoxOptions> written(reader, c.xml);
        EXPECT_EQ(written.options()->selectedState(), c.selected);
        EXPECT_EQ(written.options()->displayState(), c.display);
        auto box = dynamic_cast<ui::CheckBox*>(reader->createNodeWithFlatBuffers(written.table()));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->isSelected(), c.selected);
        EXPECT_EQ(box->isEnabled(), c.display);
        EXPECT_EQ(box->isBright(), c.display);
    }

    // A table without the state is selected; a background of type 0 naming a frame loads nothing.
    flatbuffers::FlatBufferBuilder builder;
    // The background is a type-0 name of a cached frame, and the cross is the same kind of name
    // with type 1. No selected state is stored.
    builder.Finish(
        flatbuffers::CreateCheckBoxOptions(builder, 0, flatbuffers::CreateResourceDataDirect(builder, "red.png", "", 0),
                                           0, flatbuffers::CreateResourceDataDirect(builder, "green.png", "", 1)));
    auto box = dynamic_cast<ui::CheckBox*>(
        reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer())));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(box->getBackNormalFile().file, "") << "no frame fallback for check boxes";
    // With type 1 given explicitly, the frame loads.
    EXPECT_TRUE(sameFile(box->getCrossNormalFile(), "green.png", 1));

    // The compact and JSON forms ignore a selected state.
    for (bool selected : {false, true})
    {
        Compact node(
            R"({"selectedState": 1, "frontCrossData": {"path": "cross.png", "plistFile": "", "resourceType": 0}})");
        box = ui::CheckBox::create();
        box->setSelected(selected);
        reader->setPropsFromBinary(box, &node.loader, node.root());
        EXPECT_EQ(box->isSelected(), selected);
        EXPECT_TRUE(sameFile(box->getCrossNormalFile(), "cross.png", 0));

        rapidjson::Document document = jsonOf(R"({"selectedState": true, "backGroundBoxData": {"path": "box.png"}})");
        box = ui::CheckBox::create();
        box->setSelected(selected);
        reader->setPropsFromJsonDictionary(box, document);
        EXPECT_EQ(box->isSelected(), selected);
        EXPECT_TRUE(sameFile(box->getBackNormalFile(), "box.png", 0));
        EXPECT_EQ(box->getCrossNormalFile().file, "") << "a missing member: an empty path";
    }
}

// --- Image views ---

TEST_F(WidgetClassReaders, ImageViewForms)
{
    loadSheet();
    auto reader = studio::ImageViewReader::getInstance();

    // JSON: nine-slice without sizes gives 80 by 80 and insets (0, 0, 1, 1); no path loads nothing.
    rapidjson::Document document =
        jsonOf(R"({"scale9Enable": true, "fileNameData": {"path": "box.png", "resourceType": 0}})");
    ui::ImageView* image = ui::ImageView::create();
    reader->setPropsFromJsonDictionary(image, document);
    // Besides the size and insets, the path given with type 0 loads as a plain file.
    EXPECT_EQ(image->getContentSize(), Size(80, 80));
    EXPECT_EQ(image->getCapInsets(), Rect(0, 0, 1, 1));
    EXPECT_TRUE(sameFile(image->getRenderFile(), "box.png", 0));
    // A resourceType without a path loads nothing. capInsetsX without nine-slice leaves the insets
    // empty.
    document = jsonOf(R"({"fileNameData": {"resourceType": 1}, "capInsetsX": 3})");
    image = ui::ImageView::create();
    reader->setPropsFromJsonDictionary(image, document);
    EXPECT_EQ(image->getRenderFile().file, "");
    EXPECT_EQ(image->getCapInsets(), Rect());

    // Compact: each scale-9 dimension keeps the other; insets only when nine-slice ends on.
    Compact scaled(R"({"scale9Enable": 1, "scale9Width": 30, "scale9Height": 20, "capInsetsX": 1, "capInsetsY": 1,
                       "capInsetsWidth": 2, "fileNameData": {"path": "box.png", "plistFile": "", "resourceType": 0}})");
    // SizeProbe records each size change. gave returns true when some recorded change satisfies
    // the predicate, which sees the size before the change and the size given.
    auto probe = SizeProbe<ui::ImageView>::create();
    reader->setPropsFromBinary(probe, &scaled.loader, scaled.root());
    EXPECT_TRUE(probe->gave([](const Size& before, const Size& given) {
        return given.width == 30 && given.height == before.height;
    })) << "the width with the height of the moment";
    EXPECT_TRUE(probe->gave([](const Size& before, const Size& given) {
        return given == Size(30, 20) && before.width == 30;
    })) << "the height with the width of the moment";
    // capInsetsHeight is missing, so the fourth inset is 0.
    EXPECT_EQ(probe->getCapInsets(), Rect(1, 1, 2, 0));
    Compact plain(R"({"capInsetsX": 1, "capInsetsWidth": 2, "fileNameData": {"path": "box.png", "plistFile": "",
                      "resourceType": 0}})");
    image = ui::ImageView::create();
    reader->setPropsFromBinary(image, &plain.loader, plain.root());
    // Without nine-slice, the inset keys have no effect.
    EXPECT_EQ(image->getCapInsets(), Rect());

    // Scene tables: nine-slice off takes the widget's size and never reads "Size" for nine-slice.
    Written<flatbuffers::ImageViewOptions> off(reader, R"(<I><Size X="30" Y="20" /><FileData Path="box.png" /></I>)");
    EXPECT_EQ(off.options()->scale9Size()->width(), 0.0f);
    image = dynamic_cast<ui::ImageView*>(reader->createNodeWithFlatBuffers(off.table()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getContentSize(), Size(30, 20));
    EXPECT_TRUE(sameFile(image->getRenderFile(), "box.png", 0));

    struct TableCase
    {
        const char* xml;
        const char* file;
        int type;
    };
    // A Normal path that names a cached frame loads as type 1. A PlistSubImage naming something
    // absent from the sheet loads nothing. One naming a cached frame loads it.
    const TableCase tables[] = {
        {R"(<I><FileData Type="Normal" Path="green.png" /></I>)", "green.png", 1},
        {R"(<I><FileData Type="PlistSubImage" Path="sheet.png" Plist="sheet.plist" /></I>)", "", 0},
        {R"(<I><FileData Type="PlistSubImage" Path="red.png" Plist="sheet.plist" /></I>)", "red.png", 1},
    };
    for (const TableCase& c : tables)
    {
        SCOPED_TRACE(c.xml);
        Written<flatbuffers::ImageViewOptions> written(reader, c.xml);
        image = dynamic_cast<ui::ImageView*>(reader->createNodeWithFlatBuffers(written.table()));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getRenderFile().file, c.file);
        // The type is checked only when a file loaded; an empty file has no meaningful type.
        if (*c.file)
        {
            EXPECT_EQ(image->getRenderFile().type, c.type);
        }
    }
}

// --- Loading bars ---

TEST_F(WidgetClassReaders, LoadingBarForms)
{
    loadSheet();
    auto reader = studio::LoadingBarReader::getInstance();
    const char* image = R"("textureData": {"path": "bar.png", "plistFile": "", "resourceType": 0})";

    struct Case
    {
        std::string input;
        std::function<void(ui::LoadingBar*)> check;
    };
    const Case json[] = {
        {std::string("{") + image + R"(, "scale9Enable": true})",
         [](ui::LoadingBar* b) {
             // Nine-slice without inset keys gives (0, 0, 1, 1). A missing percent reads as 100 in
             // the JSON form.
             EXPECT_EQ(b->getCapInsets(), Rect(0, 0, 1, 1));
             EXPECT_EQ(b->getPercent(), 100.0f);
         }},
        {std::string("{") + image + R"(, "capInsetsX": 2, "ignoreSize": false})",
         [](ui::LoadingBar* b) {
             EXPECT_EQ(b->getCapInsets(), Rect()) << "no nine-slice, no insets";
             // With ignoreSize false and no width or height, the size is 0 by 0.
             EXPECT_EQ(b->getContentSize(), Size(0, 0));
         }},
        {std::string("{") + image + R"(, "ignoreSize": true, "direction": 1, "percent": 30})",
         [](ui::LoadingBar* b) {
             // The direction value 1 selects RIGHT here and in the compact form below.
             EXPECT_EQ(b->getContentSize(), Size(40, 8)) << "ignoring its size: the image's";
             EXPECT_EQ(b->getDirection(), ui::LoadingBar::Direction::RIGHT);
             EXPECT_EQ(b->getPercent(), 30.0f);
         }},
    };
    auto check = [](ui::LoadingBar* b, const Case& c) { c.check(b); };
    readCases(
        reader, json, false, [] { return ui::LoadingBar::create(); }, check);

    const Case compact[] = {
        {std::string("{") + image + R"(, "scale9Enable": 1})",
         [](ui::LoadingBar* b) {
             // In the compact form, nine-slice without inset keys gives all-zero insets, unlike
             // the JSON form above.
             EXPECT_EQ(b->getCapInsets(), Rect(0, 0, 0, 0));
             EXPECT_EQ(b->getPercent(), 37.0f) << "the bar's own percent, truncated";
         }},
        {std::string(R"({"percent": 20, "capInsetsX": 2, "capInsetsWidth": 3, "scale9Enable": 1, "direction": 1, )") +
             image + "}",
         [](ui::LoadingBar* b) {
             // The inset keys come before scale9Enable in the text yet are still applied.
             EXPECT_EQ(b->getCapInsets(), Rect(2, 0, 3, 0)) << "applied after the loop";
             EXPECT_EQ(b->getPercent(), 20.0f);
             EXPECT_EQ(b->getDirection(), ui::LoadingBar::Direction::RIGHT);
         }},
        {std::string("{") + image + R"(, "capInsetsX": 2, "direction": 7})",
         [](ui::LoadingBar* b) {
             EXPECT_EQ(b->getCapInsets(), Rect());
             EXPECT_EQ(b->getDirection(), ui::LoadingBar::Direction::LEFT) << "no direction 7";
         }},
    };
    // The bar starts at a non-integral 37.8, so truncation to 37 is visible when the compact form
    // leaves the percent alone.
    auto started = [] {
        ui::LoadingBar* bar = ui::LoadingBar::create();
        bar->setPercent(37.8f);
        return bar;
    };
    readCases(reader, compact, true, started, check);

    struct XmlCase
    {
        const char* xml;
        int percent;
        ui::LoadingBar::Direction direction;
        const char* file;
    };
    // A missing ProgressInfo gives 80, and 250 is capped at 100. An absent ProgressType gives
    // LEFT, an empty one RIGHT, and Left_To_Right LEFT.
    const XmlCase xml[] = {
        {R"(<L><Size X="20" Y="4" /><ImageFileData Type="Normal" Path="green.png" /></L>)", 80,
         ui::LoadingBar::Direction::LEFT, "green.png"},
        {R"(<L ProgressType="" ProgressInfo="10"><ImageFileData Path="bar.png" /></L>)", 10,
         ui::LoadingBar::Direction::RIGHT, "bar.png"},
        {R"(<L ProgressType="Left_To_Right" ProgressInfo="250" />)", 100, ui::LoadingBar::Direction::LEFT, ""},
    };
    for (const XmlCase& c : xml)
    {
        SCOPED_TRACE(c.xml);
        Written<flatbuffers::LoadingBarOptions> written(reader, c.xml);
        auto bar = dynamic_cast<ui::LoadingBar*>(reader->createNodeWithFlatBuffers(written.table()));
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->getPercent(), static_cast<float>(c.percent));
        EXPECT_EQ(bar->getDirection(), c.direction);
        EXPECT_EQ(bar->getRenderFile().file, c.file);
    }
    // The widget's own size comes after the image.
    Written<flatbuffers::LoadingBarOptions> sized(reader, xml[0].xml);
    // The Size element's 20 by 4 wins over the image, which alone would give its own size.
    EXPECT_EQ(reader->createNodeWithFlatBuffers(sized.table())->getContentSize(), Size(20, 4));

    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(flatbuffers::CreateLoadingBarOptions(builder));
    auto bar = dynamic_cast<ui::LoadingBar*>(
        reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer())));
    ASSERT_TRUE(bar);
    // An empty table gives 80, the same value as an XML element without ProgressInfo.
    EXPECT_EQ(bar->getPercent(), 80.0f) << "no progressInfo";
}

// --- Sliders ---

TEST_F(WidgetClassReaders, SliderForms)
{
    loadSheet();
    auto reader = studio::SliderReader::getInstance();
    const char* image = R"("barFileNameData": {"path": "bar.png", "plistFile": "", "resourceType": 0})";

    // The bar's length with the height of the moment, or no length at all (width -1).
    struct Case
    {
        std::string input;
        float width;
        int percent;
    };
    // When a width is expected, some size change must give that width while keeping the height of
    // the moment. Otherwise no change may give the length of 50 that these inputs carry.
    auto check = [](const SizeProbe<ui::Slider>* slider, const Case& c) {
        if (c.width >= 0)
        {
            EXPECT_TRUE(slider->gave([&](const Size& before, const Size& given) {
                return given.width == c.width && given.height == before.height;
            }));
        }
        else
        {
            EXPECT_FALSE(slider->gave([](const Size&, const Size& given) { return given.width == 50; }));
        }
        EXPECT_EQ(slider->getPercent(), c.percent);
        EXPECT_TRUE(sameFile(slider->getBackFile(), "bar.png", 0));
    };
    // Nine-slice with no length still sets a bar width, here 290. Without scale9Enable, a length
    // of 50 sets none. A percent of 170 is capped at 100.
    const Case json[] = {
        {std::string("{") + image + R"(, "scale9Enable": true, "ignoreSize": false, "width": 5, "height": 6})", 290, 0},
        {std::string("{") + image + R"(, "scale9Enable": true, "length": 50, "percent": 70})", 50, 70},
        {std::string("{") + image + R"(, "length": 50, "percent": 170})", -1, 100},
    };
    readCases(
        reader, json, false, [] { return SizeProbe<ui::Slider>::create(); }, check);

    // The slider starts at 10 percent; "percent" takes effect after the other keys.
    const Case compact[] = {
        {std::string("{") + image + R"(, "scale9Enable": 1})", 0, 10},
        {std::string(R"({"percent": 60, "length": 50, "scale9Enable": 1, )") + image + "}", 50, 60},
        {std::string(R"({"length": 50, )") + image + "}", -1, 10},
    };
    auto started = [] {
        auto slider = SizeProbe<ui::Slider>::create();
        slider->setPercent(10);
        return slider;
    };
    readCases(reader, compact, true, started, check);

    struct XmlCase
    {
        const char* xml;
        int stored;
        bool display;
    };
    // Only "False" turns the slider off and "1" also does, while an absent DisplayState keeps it
    // on. A missing PercentInfo is stored as 0.
    const XmlCase xml[] = {
        {R"(<S />)", 0, true},
        {R"(<S PercentInfo="40" DisplayState="False"><BallNormalData Type="Normal" Path="red.png" /></S>)", 40, false},
        {R"(<S PercentInfo="50" DisplayState="1" />)", 50, false},
    };
    for (const XmlCase& c : xml)
    {
        SCOPED_TRACE(c.xml);
        Written<flatbuffers::SliderOptions> written(reader, c.xml);
        EXPECT_EQ(written.options()->percentInfo(), c.stored);
        auto slider = dynamic_cast<ui::Slider*>(reader->createNodeWithFlatBuffers(written.table()));
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->getPercent(), c.stored);
        EXPECT_EQ(slider->isEnabled(), c.display);
        EXPECT_EQ(slider->isBright(), c.display);
    }
    Written<flatbuffers::SliderOptions> frame(reader, xml[1].xml);
    auto slider = dynamic_cast<ui::Slider*>(reader->createNodeWithFlatBuffers(frame.table()));
    // The normal ball has type Normal and names a cached frame, so it loads as a frame of type 1.
    EXPECT_TRUE(sameFile(slider->getBallNormalFile(), "red.png", 1)) << "a type-0 name that is a cached frame";

    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(flatbuffers::CreateSliderOptions(builder));
    slider = dynamic_cast<ui::Slider*>(
        reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer())));
    ASSERT_TRUE(slider);
    // An empty table gives 50, unlike an element without PercentInfo, which is stored as 0.
    EXPECT_EQ(slider->getPercent(), 50) << "no percentInfo";
    EXPECT_TRUE(slider->isEnabled());
}

// --- Tables missing what the writer always stores ---

flatbuffers::Offset<flatbuffers::WidgetOptions> nodeOptions(flatbuffers::FlatBufferBuilder& b, bool present)
{
    // An offset of 0 is one the builder's add calls skip, so the field stays absent from the
    // table.
    if (!present)
        return 0;
    const flatbuffers::FlatSize size(20, 10);
    // Tag 9 and size 20 by 10 are what expectCommon looks for when these options are present.
    return flatbuffers::CreateWidgetOptionsDirect(b, "w", 0, nullptr, 0, true, 255, 9, nullptr, nullptr, nullptr,
                                                  nullptr, &size);
}

flatbuffers::Offset<flatbuffers::ResourceData> image(flatbuffers::FlatBufferBuilder& b, bool present,
                                                     const char* path = "box.png", bool withPath = true)
{
    if (!present)
        return 0;
    // A null path string makes the resource exist without a path field, which is how the "path"
    // drops are built.
    return flatbuffers::CreateResourceDataDirect(b, withPath ? path : nullptr, nullptr, 0);
}

// The tag and size of the common options, or the bare widget's.
void expectCommon(Node* node, bool present)
{
    // Without nodeOptions, the widget keeps the invalid tag and whatever size it was made with.
    EXPECT_EQ(node->getTag(), present ? 9 : Node::INVALID_TAG);
    if (present)
    {
        EXPECT_EQ(node->getContentSize(), Size(20, 10));
    }
}

TEST_F(WidgetClassReaders, TablesMissingWhatTheWriterAlwaysStoresStillLoad)
{
    // Field 0 of every row is nodeOptions; "path" drops the path string of the first image.
    const DroppedFieldRow rows[] = {
        {"Button",
         {"nodeOptions", "normalData", "pressedData", "disabledData", "path", "text", "fontName", "textColor"},
         [](flatbuffers::FlatBufferBuilder& b, int drop) {
             // drop is the index into the row's field names, and each build leaves out exactly
             // that one field.
             auto node = nodeOptions(b, drop != 0);
             auto normal = image(b, drop != 1, "box.png", drop != 4);
             auto pressed = image(b, drop != 2, "solid.png");
             auto disabled = image(b, drop != 3, "cross.png");
             auto text = drop == 5 ? 0 : b.CreateString("Hi");
             // The font name is present but empty unless dropped, so the empty and the absent
             // cases can be told apart.
             auto font = drop == 6 ? 0 : b.CreateString("");
             const flatbuffers::Color color(255, 1, 2, 3);
             flatbuffers::ButtonOptionsBuilder o(b);
             o.add_nodeOptions(node);
             o.add_normalData(normal);
             o.add_pressedData(pressed);
             o.add_disabledData(disabled);
             o.add_text(text);
             o.add_fontName(font);
             o.add_fontSize(12);
             // textColor is a struct stored inline, so it is dropped by skipping the add call
             // instead of passing a 0 offset.
             if (drop != 7)
                 o.add_textColor(&color);
             // .o takes the raw offset so that the typed result can be retyped as a Table offset.
             return flatbuffers::Offset<flatbuffers::Table>(o.Finish().o);
         },
         [](Node* node, int drop) {
             auto button = dynamic_cast<ui::Button*>(node);
             ASSERT_TRUE(button);
             expectCommon(node, drop != 0);
             EXPECT_EQ(button->getNormalFile().file, drop == 1 || drop == 4 ? "" : "box.png");
             EXPECT_EQ(button->getPressedFile().file, drop == 2 ? "" : "solid.png");
             EXPECT_EQ(button->getDisabledFile().file, drop == 3 ? "" : "cross.png");
             EXPECT_EQ(button->getTitleText(), drop == 5 ? "" : "Hi");
             // A missing text colour leaves the title white.
             EXPECT_EQ(button->getTitleColor(), drop == 7 ? Color3B::WHITE : Color3B(1, 2, 3));
         }},
        {"CheckBox",
         {"nodeOptions", "backGroundBoxData", "backGroundBoxSelectedData", "frontCrossData",
          "backGroundBoxDisabledData", "frontCrossDisabledData", "path"},
         [](flatbuffers::FlatBufferBuilder& b, int drop) {
             auto node = nodeOptions(b, drop != 0);
             flatbuffers::Offset<flatbuffers::ResourceData> images[5];
             for (int i = 0; i < 5; ++i)
                 images[i] = image(b, drop != i + 1, "box.png", !(i == 0 && drop == 6));
             return flatbuffers::Offset<flatbuffers::Table>(
                 flatbuffers::CreateCheckBoxOptions(b, node, images[0], images[1], images[2], images[3], images[4],
                                                    false)
                     .o);
         },
         [](Node* node, int drop) {
             auto box = dynamic_cast<ui::CheckBox*>(node);
             ASSERT_TRUE(box);
             expectCommon(node, drop != 0);
             // The selected state is stored explicitly as false, so it must read back as false
             // whatever else is dropped.
             EXPECT_FALSE(box->isSelected());
             const std::string files[] = {box->getBackNormalFile().file, box->getBackPressedFile().file,
                                          box->getCrossNormalFile().file, box->getBackDisabledFile().file,
                                          box->getCrossDisabledFile().file};
             for (int i = 0; i < 5; ++i)
                 EXPECT_EQ(files[i], drop == i + 1 || (i == 0 && drop == 6) ? "" : "box.png") << i;
         }},
        {"ImageView",
         {"nodeOptions", "fileNameData", "path"},
         [](flatbuffers::FlatBufferBuilder& b, int drop) {
             auto node = nodeOptions(b, drop != 0);
             auto file = image(b, drop != 1, "box.png", drop != 2);
             return flatbuffers::Offset<flatbuffers::Table>(flatbuffers::CreateImageViewOptions(b, node, file).o);
         },
         [](Node* node, int drop) {
             auto view = dynamic_cast<ui::ImageView*>(node);
             ASSERT_TRUE(view);
             expectCommon(node, drop != 0);
             EXPECT_EQ(view->getRenderFile().file, drop == 1 || drop == 2 ? "" : "box.png");
         }},
        {"LoadingBar",
         {"nodeOptions", "imageFileData", "path"},
         [](flatbuffers::FlatBufferBuilder& b, int drop) {
             auto node = nodeOptions(b, drop != 0);
             auto file = image(b, drop != 1, "bar.png", drop != 2);
             // The percent of 25 is stored in every variant and must survive every drop.
             return flatbuffers::Offset<flatbuffers::Table>(flatbuffers::CreateLoadingBarOptions(b, node, file, 25).o);
         },
         [](Node* node, int drop) {
             auto bar = dynamic_cast<ui::LoadingBar*>(node);
             ASSERT_TRUE(bar);
             expectCommon(node, drop != 0);
             EXPECT_EQ(bar->getRenderFile().file, drop == 1 || drop == 2 ? "" : "bar.png");
             EXPECT_EQ(bar->getPercent(), 25.0f);
         }},
        {"Slider",
         {"nodeOptions", "backGroundData", "ballNormalData", "ballPressedData", "ballDisabledData", "progressBarData",
          "path"},
         [](flatbuffers::FlatBufferBuilder& b, int drop) {
             auto node = nodeOptions(b, drop != 0);
             flatbuffers::Offset<flatbuffers::ResourceData> images[5];
             for (int i = 0; i < 5; ++i)
                 images[i] = image(b, drop != i + 1, "box.png", !(i == 0 && drop == 6));
             return flatbuffers::Offset<flatbuffers::Table>(
                 flatbuffers::CreateSliderOptions(b, node, images[0], images[1], images[2], images[3], images[4], 20)
                     .o);
         },
         [](Node* node, int drop) {
             auto slider = dynamic_cast<ui::Slider*>(node);
             ASSERT_TRUE(slider);
             expectCommon(node, drop != 0);
             const std::string files[] = {slider->getBackFile().file, slider->getBallNormalFile().file,
                                          slider->getBallPressedFile().file, slider->getBallDisabledFile().file,
                                          slider->getProgressBarFile().file};
             for (int i = 0; i < 5; ++i)
                 EXPECT_EQ(files[i], drop == i + 1 || (i == 0 && drop == 6) ? "" : "box.png") << i;
             // The stored 20 must survive every drop.
             EXPECT_EQ(slider->getPercent(), 20);
         }},
    };
    // Builds and loads one table per field name in each row, dropping that field, and runs the
    // row's check on the result.
    loadDroppingEachField(rows);
}

// --- Drawn from scene files ---

TEST_F(WidgetClassReaders, LoadingBarDrawsItsPercent)
{
    Node* root = CSLoader::createNode(convert(writeDocument(
        "bar.csd", R"(<AbstractNodeData Name="bar" ProgressInfo="40" ctype="LoadingBarObjectData"><Size X="40" Y="8" />
                      <Position X="10" Y="20" /><AnchorPoint ScaleX="0" ScaleY="0" />
                      <ImageFileData Type="Normal" Path="bar.png" /></AbstractNodeData>)")));
    ASSERT_TRUE(root);
    StagedScene staged;
    staged.scene->addChild(root);
    render(staged.scene);
    // Starting at −1 makes the check fail when no pixel of the row is yellow at all.
    int lastFilled = -1;
    for (int x = 0; x < 64; ++x)
    {
        if (readPixel(x, 24) == kYellow)
            lastFilled = x;
    }
    EXPECT_EQ(readPixel(10, 24), kYellow) << "filled from the left end";
    // The anchor is (0, 0), so the bar starts at x 10. Filling 40 % of 40 pixels gives 16 pixels,
    // the last at 10 + 16 − 1 = 25.
    EXPECT_EQ(lastFilled, 10 + 16 - 1) << "40 % of 40 pixels";
}

TEST_F(WidgetClassReaders, ButtonDrawsItsFrameAndAnOutlinedTitle)
{
    // Two narrow glyphs 12 pixels apart at size 20, so that the image shows between them.
    fontwriter::FontSpec spec;
    // At font size 20 with 2000 units per em, one unit is 0.01 pixel. An advance of 1200 is 12
    // pixels, and a bar 300 by 1000 units is 3 by 10 pixels.
    spec.unitsPerEm = 2000;
    spec.ascender = 1600;
    spec.descender = -400;
    // Glyph 0 is empty and takes no code point; only U'I' maps to the bar glyph at index 1.
    spec.glyphs.push_back(fontwriter::Glyph{});
    spec.glyphs[0].advance = 1000;
    fontwriter::Glyph bar;
    bar.contours.push_back(fontwriter::rectangle(0, 0, 300, 1000));
    bar.advance = 1200;
    spec.glyphs.push_back(bar);
    spec.codes.push_back({U'I', 1});
    // The font goes into the bundle before conversion so the document's FontResource can find it.
    bundle.write("title.ttf", fontwriter::writeFont(spec));

    Node* root = CSLoader::createNode(convert(writeDocument(
        "button.csd",
        R"(<AbstractNodeData Name="button" ButtonText="II" FontSize="20" OutlineEnabled="True" OutlineSize="2"
             ctype="ButtonObjectData"><Size X="48" Y="32" /><Position X="32" Y="24" /><AnchorPoint ScaleX="0.5" ScaleY="0.5" />
             <TextColor A="255" R="255" G="255" B="255" /><OutlineColor A="255" R="0" G="0" B="255" />
             <FontResource Type="Normal" Path="title.ttf" />
             <NormalFileData Type="PlistSubImage" Path="red.png" Plist="sheet.plist" /></AbstractNodeData>)")));
    ASSERT_TRUE(root);
    auto button = dynamic_cast<ui::Button*>(LoaderTest::childNamed(root, "button"));
    ASSERT_TRUE(button && button->getTitleRenderer());
    EXPECT_EQ(button->getTitleRenderer()->getLabelEffectType(), LabelEffect::OUTLINE);

    StagedScene staged;
    staged.scene->addChild(root);
    render(staged.scene);
    // With anchor (0.5, 0.5) at (32, 24), the 48 by 32 button spans x 8..56 and y 8..40. Each
    // sampled point lies inside it but outside the title.
    EXPECT_EQ(readPixel(32, 34), kRed) << "the frame at the centre, above the title";
    EXPECT_EQ(readPixel(32, 12), kRed) << "and below it";
    EXPECT_EQ(readPixel(10, 10), kRed) << "the frame stretched to the button";
    EXPECT_EQ(readPixel(54, 38), kRed);
    // Glyph pixels in the title's colour with outline pixels right beside them.
    auto isOutline = [](const Pixel& p) { return p[2] > 200 && p[0] < 60 && p[1] < 60; };
    int glyphs = 0, outlined = 0;
    // The scan stays inside the button. Every white pixel there belongs to a glyph, since the
    // frame is red.
    for (int y = 14; y < 34; ++y)
    {
        for (int x = 10; x < 54; ++x)
        {
            if (readPixel(x, y) != kWhite)
                continue;
            ++glyphs;
            // With an outline size of 2, outline pixels are looked for two pixels to either side
            // of a glyph pixel.
            if (isOutline(readPixel(x - 2, y)) || isOutline(readPixel(x + 2, y)))
                ++outlined;
        }
    }
    EXPECT_GT(glyphs, 0) << "the title's glyphs";
    EXPECT_GT(outlined, 0) << "outline pixels beside them";
}

TEST_F(WidgetClassReaders, SelectedCheckBoxDrawsItsCross)
{
    Node* root = CSLoader::createNode(convert(writeDocument(
        "check.csd",
        R"(<AbstractNodeData Name="box" CheckedState="True" ctype="CheckBoxObjectData"><Size X="16" Y="16" />
                        <Position X="24" Y="16" /><AnchorPoint ScaleX="0" ScaleY="0" />
                        <NormalBackFileData Type="Normal" Path="box.png" />
                        <NodeNormalFileData Type="Normal" Path="cross.png" /></AbstractNodeData>)")));
    ASSERT_TRUE(root);
    StagedScene staged;
    staged.scene->addChild(root);
    render(staged.scene);
    // With anchor (0, 0) at (24, 16), the 16 by 16 box has its centre at (32, 24).
    EXPECT_EQ(readPixel(24 + 8, 16 + 8), kGreen) << "the cross at the centre";
    EXPECT_EQ(readPixel(24 + 2, 16 + 2), kGreen) << "on its diagonal";
    EXPECT_EQ(readPixel(24 + 1, 16 + 8), kBlue) << "the background beside it";
}

} // namespace
