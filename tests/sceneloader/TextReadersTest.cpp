// The readers of texts, char-map texts, bitmap-font texts and text fields: one table of expected
// properties over the JSON, compact and scene-file forms of the same fixture widgets, each reader's
// edge cases, localized texts, tables missing what the writer always stores, and what they draw.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/readers/ButtonReader.h"
#include "editor-support/studio/readers/TextAtlasReader.h"
#include "editor-support/studio/readers/TextBMFontReader.h"
#include "editor-support/studio/readers/TextFieldReader.h"
#include "editor-support/studio/readers/TextReader.h"
#include "fontwriter/FontWriter.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"
#include "scene/Label.h"
#include "sceneloader/WidgetReaderTestSupport.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

using namespace loader_test;
using studio::WidgetReader;

namespace {

// Whether a label breaks lines without spaces: the flag is the label's own.
struct LabelPeek : Label
{
    // Pointers to protected members can be formed inside a derived type. The pointer can then be
    // applied to any Label*, so the flag is read without casting the label itself.
    static bool breaksWithoutSpace(Label* label) { return label->*(&LabelPeek::_lineBreakWithoutSpaces); }
};

// Counts matches that do not overlap, because each search resumes after the previous match. For
// example, "aaaa" holds "aa" twice, at 0 and at 2.
int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A font whose "I" is a 4 x 10 pixel bar advancing 12 pixels at size 20.
std::string barFont()
{
    // At size 20 one pixel is 2000 / 20 = 100 font units. The 400 x 1000 rectangle therefore draws
    // 4 x 10 pixels and the 1200-unit advance moves 12 pixels.
    fontwriter::FontSpec spec;
    spec.unitsPerEm = 2000;
    spec.ascender = 1600;
    spec.descender = -400;
    // Glyph 0 has no outline and a 1000-unit advance, which is 10 pixels at size 20. No character
    // code maps to it.
    spec.glyphs.push_back(fontwriter::Glyph{});
    spec.glyphs[0].advance = 1000;
    fontwriter::Glyph bar;
    bar.contours.push_back(fontwriter::rectangle(0, 0, 400, 1000));
    bar.advance = 1200;
    spec.glyphs.push_back(bar);
    // Only 'I' has a code, and it maps to glyph 1, the bar.
    spec.codes.push_back({U'I', 1});
    return fontwriter::writeFont(spec);
}

// Font caches emptied around each test: atlases of bitmap fonts outlive their labels.
class TextReaders : public WidgetReaderTest
{
protected:
    void SetUp() override
    {
        WidgetReaderTest::SetUp();
        // Caches are purged before the test as well, so atlases left by an earlier test cannot
        // satisfy this one's font lookups.
        purgeFonts();
    }
    void TearDown() override
    {
        purgeFonts();
        WidgetReaderTest::TearDown();
    }
    static void purgeFonts()
    {
        // The current autorelease pool is cleared first, so labels created in the test are
        // released before the font caches they hold are purged.
        PoolManager::getInstance()->getCurrentPool()->clear();
        FontAtlasCache::purgeCachedData();
        FontFNT::purgeCachedData();
    }
};

enum class Form
{
    Json,
    Compact,
    Scene
};

// One fixture widget: create makes a fresh widget for the JSON and compact forms, tag and position
// are checked for every form, and check holds the properties specific to that class.
struct FixtureText
{
    const char* name;
    const char* readerName;
    std::function<ui::Widget*()> create;
    int tag;
    Vec2 position;
    std::function<void(ui::Widget*, Form)> check;
};

TEST_F(TextReaders, EveryFormOfTheFixtureTextsReadsAlike)
{
    // Every row's expected values must hold in all three forms, so one wrong reader path shows up
    // as a single form failing for that row.
    const FixtureText texts[] = {
        {"text", "TextReader", [] { return ui::Text::create(); }, 8, Vec2(3, 4),
         [](ui::Widget* w, Form) {
             auto text = dynamic_cast<ui::Text*>(w);
             ASSERT_TRUE(text);
             EXPECT_EQ(text->getString(), "Hi");
             EXPECT_EQ(text->getFontSize(), 16.0f);
             // The text area and the content size are both 30 x 12.
             EXPECT_EQ(text->getTextAreaSize(), Size(30, 12));
             EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::CENTER);
             EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
             EXPECT_TRUE(text->isTouchScaleChangeEnabled());
             EXPECT_EQ(text->getContentSize(), Size(30, 12));
         }},
        {"textAtlas", "TextAtlasReader", [] { return ui::TextAtlas::create(); }, 9, Vec2(5, 6),
         [](ui::Widget* w, Form) {
             auto atlas = dynamic_cast<ui::TextAtlas*>(w);
             ASSERT_TRUE(atlas);
             EXPECT_EQ(atlas->getString(), "21");
             EXPECT_TRUE(sameFile(atlas->getRenderFile(), "digits.png", 0));
             EXPECT_EQ(atlas->getContentSize(), Size(16, 10)) << "two cells of 8 x 10";
         }},
        {"textBMFont", "TextBMFontReader", [] { return ui::TextBMFont::create(); }, 10, Vec2(7, 8),
         [](ui::Widget* w, Form) {
             auto label = dynamic_cast<ui::TextBMFont*>(w);
             ASSERT_TRUE(label);
             EXPECT_EQ(label->getString(), "AB");
             EXPECT_TRUE(sameFile(label->getRenderFile(), "glyphs.fnt", 0));
             // A label's width follows its glyph advances, not the stored widget size.
             EXPECT_EQ(label->getContentSize().width, 17.0f) << "the advances of A and B";
         }},
        {"textField", "TextFieldReader", [] { return ui::TextField::create(); }, 11, Vec2(9, 10),
         [](ui::Widget* w, Form) {
             auto field = dynamic_cast<ui::TextField*>(w);
             ASSERT_TRUE(field);
             EXPECT_EQ(field->getPlaceHolder(), "name?");
             EXPECT_EQ(field->getString(), "Bob");
             EXPECT_EQ(field->getFontSize(), 14);
             EXPECT_TRUE(field->isMaxLengthEnabled());
             EXPECT_EQ(field->getMaxLength(), 6);
             EXPECT_TRUE(field->isPasswordEnabled());
             EXPECT_STREQ(field->getPasswordStyleText(), "#");
             // A field's content size follows the stored size, 40 x 20 here.
             EXPECT_EQ(field->getContentSize(), Size(40, 20));
         }},
    };

    // Each form of the fixture is loaded once, before the loop: the JSON document, the compact
    // binary after ReadCocoBinBuff succeeds, and the scene through CSLoader.
    const std::string jsonText = studio_test::readFile(studioFixtures() + "text_classes_ui.json");
    rapidjson::Document document = jsonOf(jsonText);
    const std::string compactBytes = studio_test::readFile(studioFixtures() + "text_classes_ui.csb");
    studio::CocoLoader compact;
    ASSERT_TRUE(compact.ReadCocoBinBuff(compactBytes.data(), compactBytes.size()));
    Node* scene = CSLoader::createNode(convert("text_classes.csd"));
    ASSERT_TRUE(scene);

    for (const FixtureText& row : texts)
    {
        WidgetReader* reader = readerNamed(row.readerName);
        ASSERT_TRUE(reader) << row.readerName << " is registered";
        for (Form form : {Form::Json, Form::Compact, Form::Scene})
        {
            SCOPED_TRACE(std::string(row.name) + " form " + std::to_string(static_cast<int>(form)));
            // The scene form reuses the widget that CSLoader already built. The other two forms
            // start from a fresh widget, which the reader fills in next.
            ui::Widget* widget =
                form == Form::Scene ? dynamic_cast<ui::Widget*>(LoaderTest::childNamed(scene, row.name)) : row.create();
            ASSERT_TRUE(widget);
            if (form == Form::Json)
                reader->setPropsFromJsonDictionary(widget, document[row.name]);
            else if (form == Form::Compact)
                reader->setPropsFromBinary(widget, &compact, compactChild(compact, compact.GetRootNode(), row.name));
            // The reader class name, name, tag and position come from shared widget properties, so
            // they are checked the same way for every row and form.
            EXPECT_EQ(CSLoader::getWidgetReaderClassName(widget), row.readerName);
            EXPECT_EQ(widget->getName(), row.name);
            EXPECT_EQ(widget->getTag(), row.tag);
            EXPECT_EQ(widget->getPosition(), row.position);
            row.check(widget, form);
        }
    }
}

// --- Texts ---

TEST_F(TextReaders, TextXmlElementsAndTables)
{
    auto reader = studio::TextReader::getInstance();
    // An empty element shows the writer's defaults: size 20, "Text Label", outline size 1, and a
    // shadow offset of (2, -2). Both effect colours are opaque black, and the font resource has an
    // empty path.
    Written<flatbuffers::TextOptions> empty(reader, "<T />");
    auto o = empty.options();
    EXPECT_EQ(o->fontSize(), 20);
    EXPECT_EQ(o->labelText()->str(), "Text Label");
    EXPECT_EQ(o->outlineSize(), 1);
    EXPECT_EQ(o->shadowOffsetX(), 2.0f);
    EXPECT_EQ(o->shadowOffsetY(), -2.0f);
    for (auto color : {o->outlineColor(), o->shadowColor()})
    {
        ASSERT_TRUE(color);
        EXPECT_EQ(color->a(), 255);
        EXPECT_EQ(color->r() | color->g() | color->b(), 0);
    }
    EXPECT_EQ(resourcePath(o->fontResource()), "");

    struct AlignmentCase
    {
        const char* xml;
        int horizontal;
        int vertical;
        bool customSize;
    };
    // Only exact spellings are accepted. HT_Right gives 2 and VT_Center gives 1, while Middle and
    // lower-case right fall back to 0. IsCustomSize needs "True", so "true" reads false, and the
    // extra HorizontalAlignmentType2 attribute does not disturb the real one.
    const AlignmentCase alignments[] = {
        {R"(<T HorizontalAlignmentType="HT_Right" VerticalAlignmentType="VT_Center" IsCustomSize="true" />)", 2, 1,
         false},
        {R"(<T HorizontalAlignmentType="HT_Right" HorizontalAlignmentType2="x" VerticalAlignmentType="Middle"
              IsCustomSize="True" />)",
         2, 0, true},
        {R"(<T HorizontalAlignmentType="right" />)", 0, 0, false},
    };
    for (const AlignmentCase& c : alignments)
    {
        SCOPED_TRACE(c.xml);
        Written<flatbuffers::TextOptions> written(reader, c.xml);
        EXPECT_EQ(written.options()->horizontalAlignmentType(), c.horizontal);
        EXPECT_EQ(written.options()->verticalAlignmentType(), c.vertical);
        EXPECT_EQ(written.options()->isCustomSize(), c.customSize);
    }

    struct TableCase
    {
        const char* xml;
        std::function<void(ui::Text*)> check;
    };
    // Building nodes from tables: without a custom size the content follows the text and the area
    // stays (0, 0). A custom size with only AreaHeight gives area (0, 30) and content 50 x 30.
    // CColor becomes the text colour while the node stays white, and Alpha becomes the opacity.
    const TableCase tables[] = {
        {R"(<T LabelText="AB"><Size X="50" Y="30" /></T>)",
         [](ui::Text* t) {
             EXPECT_TRUE(t->isIgnoreContentAdaptWithSize()) << "no custom size: the content follows the text";
             EXPECT_FALSE(t->getContentSize() == Size(50, 30));
             EXPECT_EQ(t->getTextAreaSize(), Size(0, 0)) << "area (0, 0) leaves it alone";
         }},
        {R"(<T LabelText="AB" IsCustomSize="True" AreaHeight="30"><Size X="50" Y="30" /></T>)",
         [](ui::Text* t) {
             EXPECT_FALSE(t->isIgnoreContentAdaptWithSize());
             EXPECT_EQ(t->getContentSize(), Size(50, 30));
             EXPECT_EQ(t->getTextAreaSize(), Size(0, 30));
         }},
        {R"(<T OutlineEnabled="True" OutlineSize="3" ShadowEnabled="True" ShadowOffsetX="4" ShadowOffsetY="-5">
              <OutlineColor R="10" /><ShadowColor B="20" /></T>)",
         [](ui::Text* t) {
             EXPECT_TRUE(t->isShadowEnabled());
             EXPECT_EQ(t->getShadowOffset(), Size(4, -5));
             EXPECT_EQ(t->getShadowColor().b, 20);
         }},
        {R"(<T Alpha="128"><CColor A="255" R="255" G="0" B="0" /></T>)",
         [](ui::Text* t) {
             EXPECT_EQ(t->getColor(), Color3B::WHITE) << "the node keeps its colour";
             EXPECT_EQ(t->getTextColor(), Color4B(255, 0, 0, 255));
             EXPECT_EQ(t->getOpacity(), 128);
         }},
    };
    for (const TableCase& c : tables)
    {
        SCOPED_TRACE(c.xml);
        Written<flatbuffers::TextOptions> written(reader, c.xml);
        auto text = dynamic_cast<ui::Text*>(reader->createNodeWithFlatBuffers(written.table()));
        ASSERT_TRUE(text);
        c.check(text);
    }

    // The table's colour with its alpha; outline and shadow on without colours stored turn nothing on.
    flatbuffers::FlatBufferBuilder builder;
    {
        // The first constructor argument is alpha, so this colour ends as text colour (255, 0, 0,
        // 128).
        const flatbuffers::Color color(128, 255, 0, 0);
        auto node = flatbuffers::CreateWidgetOptionsDirect(builder, "t", 0, nullptr, 0, true, 255, 0, nullptr, nullptr,
                                                           nullptr, &color);
        flatbuffers::TextOptionsBuilder options(builder);
        options.add_nodeOptions(node);
        options.add_outlineEnabled(true);
        options.add_shadowEnabled(true);
        builder.Finish(options.Finish());
    }
    ui::Text* text = ui::Text::create();
    text->setColor(Color3B(1, 2, 3));
    // The node colour preset to (1, 2, 3) survives. Outline and shadow are flagged on but no
    // colours are stored, so neither effect is applied and the label effect stays NORMAL.
    reader->setPropsWithFlatBuffers(text, flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
    EXPECT_EQ(text->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(text->getTextColor(), Color4B(255, 0, 0, 128));
    EXPECT_FALSE(text->isShadowEnabled());
    EXPECT_EQ(text->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(TextReaders, TextJsonAndCompactForms)
{
    auto reader = studio::TextReader::getInstance();
    struct Case
    {
        const char* input;
        std::function<void(ui::Text*)> check;
    };
    // JSON colour keys go to the text colour, and opacity is applied separately. Absent keys fall
    // back to "Text Label" and size 20.
    const Case json[] = {
        {R"({"colorR": 10, "colorG": 20, "colorB": 30, "opacity": 100})",
         [](ui::Text* t) {
             EXPECT_EQ(t->getColor(), Color3B::WHITE);
             EXPECT_EQ(t->getTextColor(), Color4B(10, 20, 30, 255));
             EXPECT_EQ(t->getOpacity(), 100);
             EXPECT_EQ(t->getString(), "Text Label");
             EXPECT_EQ(t->getFontSize(), 20.0f);
         }},
        {R"({"hAlignment": null, "vAlignment": 2, "areaWidth": null, "areaHeight": null, "text": "x"})",
         [](ui::Text* t) {
             EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::LEFT);
             EXPECT_EQ(t->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
             EXPECT_EQ(t->getTextAreaSize(), Size(0, 0));
             EXPECT_EQ(t->getString(), "x");
         }},
        {R"({"areaWidth": 50, "hAlignment": 9})",
         [](ui::Text* t) {
             EXPECT_EQ(t->getTextAreaSize(), Size(7, 8)) << "one dimension alone sets no area";
             EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::RIGHT) << "no alignment 9";
         }},
    };
    for (const Case& c : json)
    {
        SCOPED_TRACE(c.input);
        rapidjson::Document document = jsonOf(c.input);
        ui::Text* text = ui::Text::create();
        text->setTextAreaSize(Size(7, 8));
        text->setTextHorizontalAlignment(TextHAlignment::RIGHT);
        reader->setPropsFromJsonDictionary(text, document);
        c.check(text);
    }

    // Unlike JSON, the compact form applies each area dimension alone, and colorR goes to the node
    // colour with green and blue at 255.
    const Case compact[] = {
        {R"({"areaWidth": 100, "areaHeight": 40, "colorR": 10, "text": "a", "fontSize": 12})",
         [](ui::Text* t) {
             EXPECT_EQ(t->getTextAreaSize(), Size(100, 40));
             EXPECT_EQ(t->getColor(), Color3B(10, 255, 255)) << "the colour stays on the node";
             EXPECT_EQ(t->getString(), "a");
             EXPECT_EQ(t->getFontSize(), 12.0f);
         }},
        {R"({"areaHeight": 40, "fontName": "title.ttf"})",
         [](ui::Text* t) {
             EXPECT_EQ(t->getTextAreaSize(), Size(7, 40));
             EXPECT_EQ(t->getFontName(), "ui/title.ttf") << "a file beside the UI file";
         }},
        {R"({"fontName": "Sans"})", [](ui::Text* t) { EXPECT_EQ(t->getFontName(), "Sans"); }},
    };
    // title.ttf is written under ui/ and the reader's path is set to ui/ before the loop. The
    // compact font name is then resolved to ui/title.ttf, while Sans, with no such file, is kept
    // as a bare name.
    bundle.write("ui/title.ttf", barFont());
    studio::GUIReader::getInstance()->setFilePath("ui/");
    for (const Case& c : compact)
    {
        SCOPED_TRACE(c.input);
        // Compact turns the JSON text into a compact node. Each case starts from a preset 7 x 8
        // area, so it shows which dimensions the reader replaced.
        Compact node(c.input);
        ui::Text* text = ui::Text::create();
        text->setTextAreaSize(Size(7, 8));
        reader->setPropsFromBinary(text, &node.loader, node.root());
        c.check(text);
    }
}

// --- Char-map texts ---

// A char-map text with the properties it was handed in view.
struct ProbeAtlas : ui::TextAtlas
{
    // Each accessor returns a field that the char-map text keeps for itself, so the tests can see
    // what the reader passed in even when nothing draws.
    static ProbeAtlas* create() { return createWith(new (std::nothrow) ProbeAtlas()); }
    Size cell() const { return Size(static_cast<float>(_itemWidth), static_cast<float>(_itemHeight)); }
    const std::string& file() const { return _charMapFileName; }
    const std::string& start() const { return _startCharMap; }
    const std::string& string() const { return _stringValue; }
};

TEST_F(TextReaders, TextAtlasForms)
{
    auto reader = studio::TextAtlasReader::getInstance();
    // An empty element stores "0123456789", an empty start character and cells of 0 x 0.
    Written<flatbuffers::TextAtlasOptions> empty(reader, "<A />");
    EXPECT_EQ(empty.options()->labelText()->str(), "0123456789");
    EXPECT_EQ(empty.options()->startChar()->str(), "");
    EXPECT_EQ(empty.options()->charWidth(), 0);
    EXPECT_EQ(empty.options()->charHeight(), 0);

    // JSON: defaults 24 by 32 and "12345678"; type 1 logs once and still takes the colour; no path, no file.
    struct JsonCase
    {
        const char* input;
        const char* string;
        const char* file;
        Size cell;
        int logs;
    };
    // Type 1 logs the message once and sets no map, but colorR still reaches the node. An empty
    // file entry sets no file yet still applies string "1" and the 8 x 10 cell. Type 5 does
    // nothing and logs nothing.
    const JsonCase json[] = {
        {R"({"charMapFileData": {"path": "digits.png"}, "startCharMap": "1"})", "12345678", "digits.png", Size(24, 32),
         0},
        {R"({"charMapFileData": {"path": "red.png", "resourceType": 1}, "colorR": 9, "stringValue": "1"})", "", "",
         Size(0, 0), 1},
        {R"({"charMapFileData": {}, "stringValue": "1", "itemWidth": 8, "itemHeight": 10})", "1", "", Size(8, 10), 0},
        {R"({"charMapFileData": {"path": "x.png", "resourceType": 5}, "stringValue": "1"})", "", "", Size(0, 0), 0},
    };
    for (const JsonCase& c : json)
    {
        SCOPED_TRACE(c.input);
        rapidjson::Document document = jsonOf(c.input);
        ProbeAtlas* atlas = ProbeAtlas::create();
        const std::string logged = captureLog([&] { reader->setPropsFromJsonDictionary(atlas, document); });
        EXPECT_EQ(countOf(logged, "Wrong res type of LabelAtlas!"), c.logs) << logged;
        EXPECT_EQ(atlas->string(), c.string);
        EXPECT_EQ(atlas->file(), c.file);
        EXPECT_EQ(atlas->cell(), c.cell);
        // The red channel is 9 only when the input contains colorR. Otherwise it stays at the
        // node's 255.
        EXPECT_EQ(atlas->getColor().r, std::strstr(c.input, "colorR") ? 9 : 255) << "the colour stays on the node";
    }

    // Compact: cells truncated, out of range 0, missing the JSON defaults; no char map or type 1: no
    // call and no message.
    struct CompactCase
    {
        const char* input;
        const char* string;
        Size cell;
        const char* start;
    };
    // This shared char-map entry is spliced into the first three compact inputs.
    const char* map = R"("charMapFileData": {"path": "digits.png", "plistFile": "", "resourceType": 0})";
    // The inputs are held as std::string values that live for the whole test. The CompactCase rows
    // below point into them through c_str.
    const std::string inputs[] = {
        std::string(R"({"stringValue": "12", )") + map +
            R"(, "itemWidth": "20.9", "itemHeight": 10, "startCharMap": "1"})",
        std::string(R"({"stringValue": "1", )") + map + "}",
        std::string(R"({"stringValue": "1", )") + map + R"(, "itemWidth": "1e30", "itemHeight": "-1e30"})",
        R"({"stringValue": "12", "itemWidth": 8, "startCharMap": "1"})",
        R"({"stringValue": "12", "charMapFileData": {"path": "red.png", "plistFile": "", "resourceType": 1}})",
    };
    // "20.9" truncates to 20, and missing sizes fall back to 24 x 32. Sizes of 1e30 and -1e30 are
    // out of range and read 0. With no char map, or a type-1 map, nothing is set, not even the
    // string or the start character.
    const CompactCase compact[] = {
        {inputs[0].c_str(), "12", Size(20, 10), "1"}, {inputs[1].c_str(), "1", Size(24, 32), ""},
        {inputs[2].c_str(), "1", Size(0, 0), ""},     {inputs[3].c_str(), "", Size(0, 0), ""},
        {inputs[4].c_str(), "", Size(0, 0), ""},
    };
    for (const CompactCase& c : compact)
    {
        SCOPED_TRACE(c.input);
        Compact node(c.input);
        ProbeAtlas* atlas = ProbeAtlas::create();
        const std::string silent = captureLog([&] { reader->setPropsFromBinary(atlas, &node.loader, node.root()); });
        EXPECT_EQ(countOf(silent, "Wrong res type"), 0);
        EXPECT_EQ(atlas->string(), c.string);
        EXPECT_EQ(atlas->cell(), c.cell);
        EXPECT_EQ(atlas->start(), c.start);
    }

    // Tables: the content follows the string whatever the widget options say, an empty start
    // character is handed on as it is (code 0), a missing file sets nothing, type 1 logs.
    struct TableCase
    {
        std::string xml;
        const char* string;
        const char* start;
        int logs;
    };
    // The stored 90 x 90 size never applies, because the content always adapts to the string. The
    // missing file gone.png leaves the string unset as well.
    const TableCase tables[] = {
        {R"(<A LabelText="12" CharWidth="8" CharHeight="10" StartChar="1"><Size X="90" Y="90" />
              <LabelAtlasFileImage_CNB Path="digits.png" /></A>)",
         "12", "1", 0},
        {R"(<A LabelText="12" CharWidth="8" CharHeight="10"><LabelAtlasFileImage_CNB Path="digits.png" /></A>)", "12",
         "", 0},
        {R"(<A LabelText="12"><LabelAtlasFileImage_CNB Path="gone.png" /></A>)", "", "", 0},
    };
    for (const TableCase& c : tables)
    {
        SCOPED_TRACE(c.xml);
        Written<flatbuffers::TextAtlasOptions> written(reader, c.xml);
        ProbeAtlas* atlas = ProbeAtlas::create();
        const std::string logged = captureLog([&] { reader->setPropsWithFlatBuffers(atlas, written.table()); });
        EXPECT_EQ(atlas->string(), c.string);
        EXPECT_EQ(atlas->start(), c.start);
        EXPECT_TRUE(atlas->isIgnoreContentAdaptWithSize());
        EXPECT_EQ(countOf(logged, "Wrong res type of LabelAtlas!"), c.logs);
    }
    // Written directly so the table holds resource type 1, which the XML cases do not produce. The
    // reader still returns a char-map text and logs the message once.
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(flatbuffers::CreateTextAtlasOptions(
        builder, 0, flatbuffers::CreateResourceDataDirect(builder, "digits.png", "", 1)));
    const std::string typeOne = captureLog([&] {
        Node* node =
            reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
        EXPECT_TRUE(dynamic_cast<ui::TextAtlas*>(node));
    });
    EXPECT_EQ(countOf(typeOne, "Wrong res type of LabelAtlas!"), 1);
}

// --- Bitmap-font texts ---

TEST_F(TextReaders, TextBMFontForms)
{
    auto reader = studio::TextBMFontReader::getInstance();
    // The table's default string is "Fnt Text Label", while the JSON reader's default for an empty
    // object is "Text Label".
    Written<flatbuffers::TextBMFontOptions> empty(reader, "<F />");
    EXPECT_EQ(empty.options()->labelText()->str(), "Fnt Text Label");
    EXPECT_FALSE(empty.options()->isLocalized());
    auto label = dynamic_cast<ui::TextBMFont*>(reader->createNodeWithFlatBuffers(empty.table()));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getString(), "Fnt Text Label");

    rapidjson::Document plain = jsonOf(R"({})");
    label = ui::TextBMFont::create();
    reader->setPropsFromJsonDictionary(label, plain);
    EXPECT_EQ(label->getString(), "Text Label");

    // A type-1 font in JSON logs one line and sets no file, but the text is still applied.
    rapidjson::Document frame = jsonOf(R"({"fileNameData": {"path": "glyphs.fnt", "resourceType": 1}, "text": "AB"})");
    label = ui::TextBMFont::create();
    const std::string logged = captureLog([&] { reader->setPropsFromJsonDictionary(label, frame); });
    EXPECT_EQ(countOf(logged, "\n"), 1) << logged;
    EXPECT_EQ(label->getRenderFile().file, "");
    EXPECT_EQ(label->getString(), "AB");

    // Either order of font and string in the compact form ends with both.
    for (const char* input : {R"({"fileNameData": {"path": "glyphs.fnt", "plistFile": "", "resourceType": 0},
                                  "text": "AB"})",
                              R"({"text": "AB", "fileNameData": {"path": "glyphs.fnt", "plistFile": "",
                                  "resourceType": 0}})"})
    {
        SCOPED_TRACE(input);
        Compact node(input);
        label = ui::TextBMFont::create();
        reader->setPropsFromBinary(label, &node.loader, node.root());
        EXPECT_EQ(label->getString(), "AB");
        EXPECT_TRUE(sameFile(label->getRenderFile(), "glyphs.fnt", 0));
        EXPECT_EQ(label->getVirtualRendererSize().width, 17.0f);
    }

    // A table naming a file that is no bitmap font, or none at all, sets no font.
    for (const char* path : {"sheet.plist", "gone.fnt"})
    {
        SCOPED_TRACE(path);
        Written<flatbuffers::TextBMFontOptions> written(
            reader, std::string(R"(<F LabelText="AB"><LabelBMFontFile_CNB Path=")") + path + R"(" /></F>)");
        label = dynamic_cast<ui::TextBMFont*>(reader->createNodeWithFlatBuffers(written.table()));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getRenderFile().file, "");
        EXPECT_EQ(label->getString(), "AB");
        EXPECT_TRUE(label->isIgnoreContentAdaptWithSize());
    }
}

// --- Text fields ---

TEST_F(TextReaders, TextFieldForms)
{
    auto reader = studio::TextFieldReader::getInstance();
    // An empty element gives placeholder "Text Field", mask "*", an empty text, size 20 and limit
    // 10. Every switch is off and the area is 0 x 0.
    Written<flatbuffers::TextFieldOptions> empty(reader, "<F />");
    auto o = empty.options();
    EXPECT_EQ(o->placeHolderText()->str(), "Text Field");
    EXPECT_EQ(o->passwordStyleText()->str(), "*");
    EXPECT_EQ(o->labelText()->str(), "");
    EXPECT_EQ(o->fontSize(), 20);
    EXPECT_EQ(o->maxLengthText(), 10);
    EXPECT_FALSE(o->passwordEnable() || o->maxLengthEnable() || o->isCustomSize() || o->isLocalized());
    EXPECT_EQ(o->areaWidth(), 0);
    EXPECT_EQ(o->areaHeight(), 0);

    struct Case
    {
        const char* input;
        std::function<void(ui::TextField*)> check;
    };
    // The field starts with placeholder "old", limit 3 and touch size 7 x 8.
    const Case json[] = {
        {R"({})",
         [](ui::TextField* f) {
             EXPECT_EQ(f->getString(), "Text Tield");
             EXPECT_EQ(f->getPlaceHolder(), "old");
             EXPECT_EQ(f->getFontSize(), 20);
         }},
        {R"({"placeHolder": null, "maxLengthEnable": false, "maxLength": 5, "touchSizeWidth": 30})",
         [](ui::TextField* f) {
             EXPECT_EQ(f->getPlaceHolder(), "input words here");
             EXPECT_FALSE(f->isMaxLengthEnabled());
             EXPECT_EQ(f->getMaxLength(), 3) << "the limit is read only when on";
             EXPECT_EQ(f->getTouchSize(), Size(7, 8)) << "one dimension alone sets no touch size";
         }},
        {R"({"colorR": 10, "colorG": 20, "colorB": 30, "passwordEnable": true})",
         [](ui::TextField* f) {
             EXPECT_EQ(f->getColor(), Color3B::WHITE);
             EXPECT_EQ(f->getTextColor(), Color4B(10, 20, 30, 255));
             EXPECT_TRUE(f->isPasswordEnabled());
             EXPECT_STREQ(f->getPasswordStyleText(), "*");
         }},
    };
    // Every case starts from the same preset, so an unchanged placeholder, limit or touch size
    // shows that the reader did not touch it.
    auto preset = [] {
        ui::TextField* field = ui::TextField::create();
        field->setPlaceHolder("old");
        field->setMaxLength(3);
        field->setTouchSize(Size(7, 8));
        return field;
    };
    for (const Case& c : json)
    {
        SCOPED_TRACE(c.input);
        rapidjson::Document document = jsonOf(c.input);
        ui::TextField* field = preset();
        reader->setPropsFromJsonDictionary(field, document);
        c.check(field);
    }
    // The compact form reads maxLength even with the switch off, sets a touch dimension on its
    // own, and puts colorR on the node colour.
    const Case compact[] = {
        {R"({"maxLengthEnable": 0, "maxLength": 5, "touchSizeWidth": 30, "colorR": 10})",
         [](ui::TextField* f) {
             EXPECT_FALSE(f->isMaxLengthEnabled());
             EXPECT_EQ(f->getMaxLength(), 5);
             EXPECT_EQ(f->getTouchSize(), Size(30, 8));
             EXPECT_EQ(f->getColor(), Color3B(10, 255, 255));
             EXPECT_EQ(f->getPlaceHolder(), "old");
         }},
        {R"({"touchSizeHeight": 40, "fontName": "Sans", "passwordEnable": 1, "passwordStyleText": "+"})",
         [](ui::TextField* f) {
             EXPECT_EQ(f->getTouchSize(), Size(7, 40));
             EXPECT_EQ(f->getFontName(), "Sans");
             EXPECT_STREQ(f->getPasswordStyleText(), "+");
         }},
    };
    for (const Case& c : compact)
    {
        SCOPED_TRACE(c.input);
        Compact node(c.input);
        ui::TextField* field = preset();
        reader->setPropsFromBinary(field, &node.loader, node.root());
        c.check(field);
    }

    // Tables end at the stored size with line breaks without spaces, whatever the custom size says.
    Written<flatbuffers::TextFieldOptions> sized(reader, R"(<F IsCustomSize="False"><Size X="50" Y="20" /></F>)");
    auto field = dynamic_cast<ui::TextField*>(reader->createNodeWithFlatBuffers(sized.table()));
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(field->getContentSize(), Size(50, 20));
    auto renderer = dynamic_cast<Label*>(field->getVirtualRenderer());
    ASSERT_TRUE(renderer);
    EXPECT_TRUE(LabelPeek::breaksWithoutSpace(renderer));
}

// --- Localized texts ---

TEST_F(TextReaders, LocalizedTextsFromOneLanguageFile)
{
    // The language file is loaded only for the duration of createNode. Unloading it right after
    // leaves the built strings in place, which shows that translation happens while the scene
    // loads.
    ASSERT_TRUE(loadLanguage({{"hello", "Hello\nWorld"}, {"one", "One"}}));
    const std::string path =
        writeDocument("localized.csd",
                      R"(<AbstractNodeData Name="button" ButtonText="one" IsLocalized="True" ctype="ButtonObjectData" />
           <AbstractNodeData Name="text" LabelText="hello" IsLocalized="True" ctype="TextObjectData" />
           <AbstractNodeData Name="bmfont" LabelText="hello" IsLocalized="True" ctype="TextBMFontObjectData" />
           <AbstractNodeData Name="field" LabelText="hello" IsLocalized="True" ctype="TextFieldObjectData" />
           <AbstractNodeData Name="whole" LabelText="one" IsLocalized="True" ctype="TextFieldObjectData" />
           <AbstractNodeData Name="missing" LabelText="nokey" IsLocalized="True" ctype="TextObjectData" />)");
    Node* root = CSLoader::createNode(convert(path));
    unloadLanguage();
    ASSERT_TRUE(root);
    // Picks the shown string by widget class: a button's title, or the string of a text, bitmap
    // label or field.
    auto stringOf = [&](const char* name) -> std::string {
        Node* node = LoaderTest::childNamed(root, name);
        if (auto button = dynamic_cast<ui::Button*>(node))
            return button->getTitleText();
        if (auto text = dynamic_cast<ui::Text*>(node))
            return text->getString();
        if (auto label = dynamic_cast<ui::TextBMFont*>(node))
            return label->getString();
        if (auto field = dynamic_cast<ui::TextField*>(node))
            return field->getString();
        return "<no such widget>";
    };
    EXPECT_EQ(stringOf("button"), "One");
    EXPECT_EQ(stringOf("text"), "Hello\nWorld") << "texts keep line breaks";
    EXPECT_EQ(stringOf("bmfont"), "Hello\nWorld");
    // A field shows only the first line of a translated text, while texts and bitmap labels keep
    // the line break. A key missing from the language file is shown as the key itself.
    EXPECT_EQ(stringOf("field"), "Hello") << "a field shows the first line";
    EXPECT_EQ(stringOf("whole"), "One");
    EXPECT_EQ(stringOf("missing"), "nokey");
}

// --- Tables missing what the writer always stores ---

TEST_F(TextReaders, TablesMissingWhatTheWriterAlwaysStoresStillLoad)
{
    // drop is the index of the field left out and matches the row's name list, with 0 for
    // nodeOptions. dropColor and dropSize give the indexes at which the colour or size is left out
    // of the widget options, and -1 means that row has no such column.
    auto node = [](flatbuffers::FlatBufferBuilder& b, int drop, int dropColor, int dropSize) {
        if (drop == 0)
            return flatbuffers::Offset<flatbuffers::WidgetOptions>();
        // The first constructor argument is alpha, so a stored colour becomes text colour (1, 2,
        // 3, 255).
        const flatbuffers::Color color(255, 1, 2, 3);
        const flatbuffers::FlatSize size(50, 20);
        return flatbuffers::CreateWidgetOptionsDirect(b, "w", 0, nullptr, 0, true, 255, 9, nullptr, nullptr, nullptr,
                                                      drop == dropColor ? nullptr : &color,
                                                      drop == dropSize ? nullptr : &size);
    };
    auto string = [](flatbuffers::FlatBufferBuilder& b, bool present, const char* text) {
        return present ? b.CreateString(text) : flatbuffers::Offset<flatbuffers::String>();
    };
    auto resource = [](flatbuffers::FlatBufferBuilder& b, bool present, const char* path) {
        return present ? flatbuffers::CreateResourceDataDirect(b, path)
                       : flatbuffers::Offset<flatbuffers::ResourceData>();
    };
    // Without node options the tag is never set and stays INVALID_TAG. Otherwise it is the stored
    // 9.
    auto tagOf = [](Node* n, int drop) { EXPECT_EQ(n->getTag(), drop == 0 ? Node::INVALID_TAG : 9); };
    const DroppedFieldRow rows[] = {
        {"Text",
         {"nodeOptions", "fontResource", "fontName", "labelText", "cColor", "size"},
         [&](flatbuffers::FlatBufferBuilder& b, int drop) {
             auto n = node(b, drop, 4, 5);
             auto font = resource(b, drop != 1, "gone.ttf");
             auto name = string(b, drop != 2, "Sans");
             auto text = string(b, drop != 3, "AB");
             return flatbuffers::Offset<flatbuffers::Table>(
                 flatbuffers::CreateTextOptions(b, n, font, name, 12, text, 0, 0, 0, 0, false, true).o);
         },
         [&](Node* n, int drop) {
             auto text = dynamic_cast<ui::Text*>(n);
             ASSERT_TRUE(text);
             tagOf(n, drop);
             EXPECT_EQ(text->getFontName(), drop == 2 ? "" : "Sans");
             EXPECT_EQ(text->getString(), drop == 3 ? "" : "AB");
             // The text colour stays white when there are no node options (drop 0) or no colour
             // (drop 4). The 50 x 20 size is checked only when the widget options and their size
             // are both present.
             EXPECT_EQ(text->getTextColor(), drop == 0 || drop == 4 ? Color4B::WHITE : Color4B(1, 2, 3, 255));
             if (drop != 0 && drop != 5)
             {
                 EXPECT_EQ(text->getContentSize(), Size(50, 20));
             }
         }},
        {"TextAtlas",
         {"nodeOptions", "labelAtlasFileImage_CNB", "path", "labelText", "startChar"},
         [&](flatbuffers::FlatBufferBuilder& b, int drop) {
             auto n = node(b, drop, -1, -1);
             // drop 1 leaves out the whole resource, and drop 2 keeps the resource but without a
             // path. Either way the atlas gets no file and no string, even though labelText is
             // present.
             auto map = drop == 1 ? 0 : flatbuffers::CreateResourceDataDirect(b, drop == 2 ? nullptr : "digits.png");
             auto text = string(b, drop != 3, "21");
             auto start = string(b, drop != 4, "1");
             return flatbuffers::Offset<flatbuffers::Table>(
                 flatbuffers::CreateTextAtlasOptions(b, n, map, text, start, 8, 10).o);
         },
         [&](Node* n, int drop) {
             auto atlas = dynamic_cast<ui::TextAtlas*>(n);
             ASSERT_TRUE(atlas);
             tagOf(n, drop);
             EXPECT_EQ(atlas->getRenderFile().file, drop == 1 || drop == 2 ? "" : "digits.png");
             EXPECT_EQ(atlas->getString(), drop == 1 || drop == 2 || drop == 3 ? "" : "21");
         }},
        {"TextBMFont",
         {"nodeOptions", "labelBMFontFile_CNB", "path", "labelText"},
         [&](flatbuffers::FlatBufferBuilder& b, int drop) {
             auto n = node(b, drop, -1, -1);
             // Unlike the char-map text, a bitmap label without a font still takes its string.
             // Only drop 3 leaves it empty.
             auto font = drop == 1 ? 0 : flatbuffers::CreateResourceDataDirect(b, drop == 2 ? nullptr : "glyphs.fnt");
             auto text = string(b, drop != 3, "AB");
             return flatbuffers::Offset<flatbuffers::Table>(flatbuffers::CreateTextBMFontOptions(b, n, font, text).o);
         },
         [&](Node* n, int drop) {
             auto label = dynamic_cast<ui::TextBMFont*>(n);
             ASSERT_TRUE(label);
             tagOf(n, drop);
             EXPECT_EQ(label->getRenderFile().file, drop == 1 || drop == 2 ? "" : "glyphs.fnt");
             EXPECT_EQ(label->getString(), drop == 3 ? "" : "AB");
         }},
        {"TextField",
         {"nodeOptions", "fontResource", "fontName", "labelText", "placeHolderText", "passwordStyleText", "size"},
         [&](flatbuffers::FlatBufferBuilder& b, int drop) {
             // The size column is index 6 for fields, so dropSize is 6. No colour column exists,
             // so dropColor is -1.
             auto n = node(b, drop, -1, 6);
             auto font = resource(b, drop != 1, "gone.ttf");
             auto name = string(b, drop != 2, "Sans");
             auto text = string(b, drop != 3, "Bob");
             auto placeHolder = string(b, drop != 4, "name?");
             auto mask = string(b, drop != 5, "#");
             return flatbuffers::Offset<flatbuffers::Table>(
                 flatbuffers::CreateTextFieldOptions(b, n, font, name, 14, text, placeHolder, true, mask).o);
         },
         [&](Node* n, int drop) {
             auto field = dynamic_cast<ui::TextField*>(n);
             ASSERT_TRUE(field);
             tagOf(n, drop);
             EXPECT_EQ(field->getFontName(), drop == 2 ? "" : "Sans");
             EXPECT_EQ(field->getString(), drop == 3 ? "" : "Bob");
             EXPECT_EQ(field->getPlaceHolder(), drop == 4 ? "" : "name?");
             // Without a mask the field keeps its own.
             EXPECT_EQ(std::string(field->getPasswordStyleText()),
                       drop == 5 ? std::string(ui::TextField::create()->getPasswordStyleText()) : "#");
             if (drop != 0 && drop != 6)
             {
                 EXPECT_EQ(field->getContentSize(), Size(50, 20));
             }
         }},
    };
    loadDroppingEachField(rows);
}

// --- Drawn from scene files ---

TEST_F(TextReaders, TextsDrawFromSceneFiles)
{
    // The bar font must be in the bundle before the scene loads, because the text node names
    // bars.ttf as its font resource.
    bundle.write("bars.ttf", barFont());
    Node* root = CSLoader::createNode(convert(
        writeDocument("drawn.csd",
                      R"(<AbstractNodeData Name="atlas" LabelText="12" CharWidth="8" CharHeight="10" StartChar="1"
             ctype="TextAtlasObjectData"><Position X="4" Y="4" /><AnchorPoint ScaleX="0" ScaleY="0" />
             <LabelAtlasFileImage_CNB Path="digits.png" /></AbstractNodeData>
           <AbstractNodeData Name="glyphs" LabelText="AB" ctype="TextBMFontObjectData"><Position X="30" Y="4" />
             <AnchorPoint ScaleX="0" ScaleY="0" /><LabelBMFontFile_CNB Path="glyphs.fnt" /></AbstractNodeData>
           <AbstractNodeData Name="text" LabelText="I" FontSize="20" ShadowEnabled="True" ShadowOffsetX="6"
             ShadowOffsetY="-3" ctype="TextObjectData"><Position X="10" Y="26" /><AnchorPoint ScaleX="0" ScaleY="0" />
             <CColor A="255" R="255" G="255" B="255" /><ShadowColor A="255" R="0" G="0" B="255" />
             <FontResource Path="bars.ttf" /></AbstractNodeData>)")));
    ASSERT_TRUE(root);
    auto glyphs = dynamic_cast<ui::TextBMFont*>(LoaderTest::childNamed(root, "glyphs"));
    ASSERT_TRUE(glyphs);
    EXPECT_EQ(glyphs->getContentSize().width, 17.0f) << "as wide as its advances";

    StagedScene staged;
    staged.scene->addChild(root);
    render(staged.scene);
    // With anchor (0, 0) the char map starts at (4, 4). The first sample is 4 right and 5 up
    // inside its 8 x 10 cell, and the second sample sits 8 pixels further right, in the next cell.
    EXPECT_EQ(readPixel(4 + 4, 4 + 5), kRed) << "the first cell";
    EXPECT_EQ(readPixel(4 + 8 + 4, 4 + 5), kGreen) << "the second cell at its offset";
    EXPECT_EQ(readPixel(30 + 3, 4 + 5), kRed) << "glyph A";
    EXPECT_EQ(readPixel(30 + 8 + 3, 4 + 5), kGreen) << "glyph B after A's advance";
    // x = 37 must fall between the end of A's ink and the start of B's, so it reads black.
    EXPECT_EQ(readPixel(30 + 7, 4 + 5), kBlack) << "between the glyphs";

    // The bar glyph in white and its shadow 6 pixels right and 3 down, in blue.
    int white = -1, blue = -1;
    // Scans row 34, which must cross both the bar and its shadow, for the first white pixel and
    // the first pixel high in the third channel and low in the first. The shadow is drawn in blue.
    for (int x = 10; x < 40; ++x)
    {
        const Pixel p = readPixel(x, 34);
        if (p == kWhite && white < 0)
            white = x;
        if (p[2] > 200 && p[0] < 60 && blue < 0)
            blue = x;
    }
    ASSERT_GE(white, 0);
    ASSERT_GE(blue, 0);
    // A horizontal gap of 6 matches ShadowOffsetX. The vertical offset only decides whether row 34
    // meets the shadow.
    EXPECT_EQ(blue - white, 6) << "the shadow 6 pixels to the right of the glyph";
}

} // namespace
