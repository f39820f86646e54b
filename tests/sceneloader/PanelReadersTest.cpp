/*
 * Tests the readers that set up panels (Layout), scroll views and list views from three input
 * forms: JSON dictionaries, the compact binary dictionaries that Compact builds, and FlatBuffers
 * options tables. Those tables are either written from XML through Written or built by hand. Each
 * case starts from a known widget, runs one reader entry point and checks the widget or table that
 * results. This pins down defaults, how out-of-range numbers end up, and which properties a reader
 * leaves alone. The last table test drops one stored field at a time, to check that every reader
 * copes with a table missing it.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/readers/LayoutReader.h"
#include "editor-support/studio/readers/ListViewReader.h"
#include "editor-support/studio/readers/ScrollViewReader.h"
#include "sceneloader/LoaderTestSupport.h"
#include "sceneloader/WidgetReaderTestSupport.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

using namespace loader_test;
using studio::LayoutReader;
using studio::ScrollViewReader;
using BackGround = ui::Layout::BackGroundColorType;

namespace {

// A layout in a known state, so that what a form leaves alone can be told from what it sets.
template <typename T> T* preset()
{
    // A vertical layout, background opacity 77 and insets (1, 2, 3, 4) differ from what readers
    // set by default. A check that still sees them therefore knows the reader did not touch that
    // property.
    T* layout = T::create();
    layout->setLayoutType(ui::Layout::Type::VERTICAL);
    layout->setBackGroundColorOpacity(77);
    layout->setBackGroundImageCapInsets(Rect(1, 2, 3, 4));
    return layout;
}

// One input, the widget it is applied to, and the checks on the result. make lets the same input
// run against different layout subclasses.
struct LayoutCase
{
    const char* input;
    std::function<ui::Layout*()> make;
    std::function<void(ui::Layout*)> check;
};

TEST_F(LoaderTest, LayoutReaderJsonKeys)
{
    const LayoutCase cases[] = {
        {R"({})", &preset<ui::Layout>,
         [](ui::Layout* l) {
             // Even an empty JSON dictionary sets the background colours, and each class has its
             // own default: (150, 200, 255) for a plain layout.
             EXPECT_EQ(l->getBackGroundColor(), Color3B(150, 200, 255));
             EXPECT_EQ(l->getBackGroundEndColor(), Color3B(150, 200, 255));
             EXPECT_EQ(l->getBackGroundStartColor(), Color3B::WHITE);
             EXPECT_EQ(l->getBackGroundColorType(), BackGround::SOLID);
             EXPECT_EQ(l->getBackGroundColorOpacity(), 100);
             EXPECT_EQ(l->getBackGroundColorVector(), Vec2(0, -0.5f));
             EXPECT_EQ(l->getLayoutType(), ui::Layout::Type::VERTICAL) << "no \"layoutType\": left alone";
             EXPECT_EQ(l->getBackGroundImageCapInsets(), Rect(1, 2, 3, 4)) << "no nine-slice: no insets read";
             EXPECT_EQ(l->getRenderFile().file, "");
         }},
        {R"({})", &preset<ui::ListView>,
         [](ui::Layout* l) {
             // A list view's default colour is (150, 150, 255).
             EXPECT_EQ(l->getBackGroundColor(), Color3B(150, 150, 255));
             EXPECT_EQ(l->getBackGroundEndColor(), Color3B(150, 150, 255));
             EXPECT_EQ(l->getBackGroundStartColor(), Color3B::WHITE);
         }},
        {R"({})", &preset<ui::PageView>,
         [](ui::Layout* l) {
             // A page view's end colour differs from its colour: (255, 150, 100) against (150,
             // 150, 100).
             EXPECT_EQ(l->getBackGroundColor(), Color3B(150, 150, 100));
             EXPECT_EQ(l->getBackGroundEndColor(), Color3B(255, 150, 100));
             EXPECT_EQ(l->getBackGroundStartColor(), Color3B::WHITE);
         }},
        {R"({})", &preset<ui::ScrollView>,
         [](ui::Layout* l) {
             // A scroll view defaults to (255, 150, 100) for both colour and end colour.
             EXPECT_EQ(l->getBackGroundColor(), Color3B(255, 150, 100));
             EXPECT_EQ(l->getBackGroundEndColor(), Color3B(255, 150, 100));
         }},
        {R"({"opacity": 128, "colorR": 0})", &preset<ui::Layout>,
         [](ui::Layout* l) {
             EXPECT_EQ(l->getBackGroundImageOpacity(), 128);
             // Only the red channel is given, so the other channels read as 255. Opacity and
             // colour both go to the background image and to the layout itself.
             EXPECT_EQ(l->getBackGroundImageColor(), Color3B(0, 255, 255));
             EXPECT_EQ(l->getOpacity(), 128);
             EXPECT_EQ(l->getColor(), Color3B(0, 255, 255));
         }},
        {R"({"colorType": 2, "bgColorOpacity": 300, "vectorX": 1, "bgStartColorG": 7, "bgColorR": 1,
             "layoutType": 2, "clipAble": true, "backGroundScale9Enable": true, "capInsetsX": 5})",
         &preset<ui::Layout>,
         [](ui::Layout* l) {
             EXPECT_EQ(l->getBackGroundColorType(), BackGround::GRADIENT);
             // colorType 2 selects the gradient. bgColorOpacity 300 does not fit in a byte and
             // ends as 44, which is 300 minus 256.
             EXPECT_EQ(l->getBackGroundColorOpacity(), 44);
             EXPECT_EQ(l->getBackGroundColorVector(), Vec2(1, -0.5f));
             EXPECT_EQ(l->getBackGroundStartColor(), Color3B(255, 7, 255));
             EXPECT_EQ(l->getBackGroundColor(), Color3B(1, 200, 255));
             EXPECT_EQ(l->getLayoutType(), ui::Layout::Type::HORIZONTAL);
             EXPECT_TRUE(l->isClippingEnabled());
             EXPECT_TRUE(l->isBackGroundImageScale9Enabled());
             // Only capInsetsX is given. In the JSON form the inset width and height default to 1,
             // while in the compact form below they default to 0.
             EXPECT_EQ(l->getBackGroundImageCapInsets(), Rect(5, 0, 1, 1));
         }},
        {R"({"width": 30, "height": 20, "backGroundImageData": {"path": "solid.png", "resourceType": 0}})",
         &preset<ui::Layout>,
         [](ui::Layout* l) {
             EXPECT_EQ(l->getContentSize(), Size(30, 20));
             EXPECT_EQ(l->getRenderFile().file, "solid.png");
             // The texture size is that of the fixture image solid.png.
             EXPECT_EQ(l->getBackGroundImageTextureSize(), Size(8, 8));
         }},
    };
    // Each case makes a fresh widget, so nothing carries over from one input to the next.
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        auto document = jsonOf(c.input);
        ui::Layout* layout = c.make();
        // The reader runs on the preset layout, so anything the check finds unchanged was left
        // alone by the reader.
        LayoutReader::getInstance()->setPropsFromJsonDictionary(layout, document);
        c.check(layout);
    }

    // With a file path set on GUIReader, a missing image object must not turn into the bare folder
    // path. The path is reset afterwards so that later tests see none.
    studio::GUIReader::getInstance()->setFilePath("ui/");
    auto document = jsonOf("{}");
    ui::Layout* noImage = ui::Layout::create();
    LayoutReader::getInstance()->setPropsFromJsonDictionary(noImage, document);
    EXPECT_EQ(noImage->getRenderFile().file, "") << "no image object: no path, not the folder";
    studio::GUIReader::getInstance()->setFilePath("");
}

TEST_F(LoaderTest, LayoutReaderCompactKeys)
{
    const LayoutCase cases[] = {
        {R"({})", &preset<ui::Layout>,
         [](ui::Layout* l) {
             // Unlike the JSON form, missing colours here read as black and the colour vector as
             // (0, 0).
             EXPECT_EQ(l->getBackGroundColor(), Color3B(0, 0, 0));
             EXPECT_EQ(l->getBackGroundStartColor(), Color3B(0, 0, 0));
             EXPECT_EQ(l->getBackGroundEndColor(), Color3B(0, 0, 0));
             EXPECT_EQ(l->getLayoutType(), ui::Layout::Type::ABSOLUTE) << "no \"layoutType\": 0";
             EXPECT_EQ(l->getBackGroundColorOpacity(), 77) << "no \"bgColorOpacity\": kept";
             EXPECT_EQ(l->getBackGroundColorVector(), Vec2(0, 0));
         }},
        {R"({"backGroundImageData": {"path": "ab", "plistFile": "", "resourceType": 0}})", &preset<ui::Layout>,
         [](ui::Layout* l) { EXPECT_EQ(l->getRenderFile().file, "") << "a path under 3 characters is none"; }},
        {R"({"backGroundImageData": {"path": "solid.png", "plistFile": "", "resourceType": 0}})", &preset<ui::Layout>,
         [](ui::Layout* l) { EXPECT_EQ(l->getRenderFile().file, "solid.png"); }},
        {R"({"backGroundImageData": {"path": "solid.png"}})", &preset<ui::Layout>,
         [](ui::Layout* l) {
             EXPECT_EQ(l->getRenderFile().file, "solid.png") << "no third entry: a file";
             EXPECT_EQ(l->getRenderFile().type, 0);
         }},
        {R"({"backGroundImageData": {}})", &preset<ui::Layout>,
         [](ui::Layout* l) { EXPECT_EQ(l->getRenderFile().file, ""); }},
        {R"({"colorType": 2, "bgStartColorR": 9, "bgColorOpacity": 300, "vectorY": -1, "layoutType": 1,
             "colorR": 10, "opacity": 128, "backGroundScale9Enable": 1, "capInsetsWidth": 4, "clipAble": "true"})",
         &preset<ui::Layout>,
         [](ui::Layout* l) {
             EXPECT_EQ(l->getBackGroundColorType(), BackGround::GRADIENT);
             EXPECT_EQ(l->getBackGroundStartColor(), Color3B(9, 0, 0));
             // Here too, 300 for the background opacity becomes 44.
             EXPECT_EQ(l->getBackGroundColorOpacity(), 44);
             EXPECT_EQ(l->getBackGroundColorVector(), Vec2(0, -1));
             EXPECT_EQ(l->getLayoutType(), ui::Layout::Type::VERTICAL);
             EXPECT_EQ(l->getBackGroundImageColor(), Color3B(10, 255, 255));
             EXPECT_EQ(l->getBackGroundImageOpacity(), 128);
             EXPECT_EQ(l->getColor(), Color3B(10, 255, 255));
             EXPECT_EQ(l->getOpacity(), 128);
             // Only the width is given and every other inset reads as 0.
             EXPECT_EQ(l->getBackGroundImageCapInsets(), Rect(0, 0, 4, 0));
             EXPECT_FALSE(l->isClippingEnabled()) << "only \"1\" is true";
         }},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        // Compact builds the binary dictionary from the JSON text. setPropsFromBinary then reads
        // it through the compact loader, starting at its root.
        Compact compact(c.input);
        ui::Layout* layout = c.make();
        LayoutReader::getInstance()->setPropsFromBinary(layout, &compact.loader, compact.root());
        c.check(layout);
    }
}

TEST_F(LoaderTest, LayoutReaderXmlElements)
{
    // These cases check the options table the reader writes from an XML element, not a widget.
    struct XmlCase
    {
        const char* xml;
        std::function<void(const flatbuffers::PanelOptions*)> check;
    };
    const XmlCase cases[] = {
        {R"(<P Scale9Enable="true"><Size X="5" Y="6" /></P>)",
         [](const flatbuffers::PanelOptions* o) {
             // Lower-case true leaves nine-slice off; only True turns it on in the next case. That
             // is why Size fills just the widget's own size here.
             EXPECT_FALSE(o->scale9Enable());
             EXPECT_EQ(o->scale9Size()->width(), 0.0f) << "no nine-slice: \"Size\" is the widget's alone";
             EXPECT_EQ(o->colorVector()->vectorX(), 0.0f);
             EXPECT_EQ(o->colorVector()->vectorY(), -0.5f);
             // With no colour elements, the alphas read 255 and the colour channels 0, and the
             // colour vector defaults to (0, -0.5).
             EXPECT_EQ(o->backColorAlpha(), 255);
             EXPECT_EQ(o->singleColor()->a(), 255);
             EXPECT_EQ(o->singleColor()->r(), 0);
             EXPECT_EQ(o->firstColor()->b(), 0);
             EXPECT_EQ(o->capInsets()->width(), 0.0f);
             EXPECT_EQ(o->fileData()->path()->str(), "");
             EXPECT_EQ(o->fileData()->type(), 0);
             EXPECT_EQ(o->nodeOptions()->size()->width(), 5.0f);
         }},
        {R"(<P Scale9Enable="True" Scale9OriginX="1" Scale9Width="3" BackColorAlpha="300" ComboBoxIndex="2"
              ClipAble="True"><Size X="5" Y="6" /><SingleColor R="256" G="1" /><EndColor B="-1" />
              <ColorVector ScaleY="-1" /><FileData Type="PlistSubImage" Path="red.png" Plist="sheet.plist" /></P>)",
         [](const flatbuffers::PanelOptions* o) {
             EXPECT_TRUE(o->scale9Enable());
             EXPECT_EQ(o->scale9Size()->width(), 5.0f);
             EXPECT_EQ(o->scale9Size()->height(), 6.0f);
             EXPECT_EQ(o->capInsets()->x(), 1.0f);
             EXPECT_EQ(o->capInsets()->width(), 3.0f);
             // Out-of-range numbers end as 8-bit values would: 300 becomes 44, R 256 becomes 0 and
             // B -1 becomes 255.
             EXPECT_EQ(o->backColorAlpha(), 44);
             EXPECT_EQ(o->comboBoxIndex(), 2);
             EXPECT_TRUE(o->clipAble());
             EXPECT_EQ(o->singleColor()->r(), 0);
             EXPECT_EQ(o->singleColor()->g(), 1);
             EXPECT_EQ(o->endColor()->b(), 255);
             // ScaleY of ColorVector is stored as vectorY; with no ScaleX given, vectorX stays 0.
             EXPECT_EQ(o->colorVector()->vectorX(), 0.0f);
             EXPECT_EQ(o->colorVector()->vectorY(), -1.0f);
             // A PlistSubImage reference is stored as type 1.
             EXPECT_EQ(o->fileData()->type(), 1);
             EXPECT_EQ(o->fileData()->path()->str(), "red.png");
             EXPECT_EQ(o->fileData()->plist()->str(), "sheet.plist");
         }},
    };
    for (const XmlCase& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // The element goes through this reader into an options table, and the checks then read
        // that table.
        Written<flatbuffers::PanelOptions> written(LayoutReader::getInstance(), c.xml);
        c.check(written.options());
    }
}

TEST_F(LoaderTest, LayoutReaderTables)
{
    // The sheet's frames are added to the sprite frame cache so that PlistSubImage references can
    // be looked up.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    LayoutReader* reader = LayoutReader::getInstance();
    // keep.png is a marker, not a file. It means the layout keeps the image it had: solid.png for
    // the first layout and none for the bare one. A blue.png frame, a missing file and an empty
    // path all fall into this case.
    const std::pair<const char*, const char*> images[] = {
        {R"(<P><FileData Type="Normal" Path="solid.png" /></P>)", "solid.png"},
        {R"(<P><FileData Type="PlistSubImage" Path="green.png" Plist="sheet.plist" /></P>)", "green.png"},
        {R"(<P><FileData Type="PlistSubImage" Path="blue.png" Plist="sheet.plist" /></P>)", "keep.png"},
        {R"(<P><FileData Type="Normal" Path="nothing.png" /></P>)", "keep.png"},
        {R"(<P><FileData Type="Normal" Path="" /></P>)", "keep.png"},
    };
    // An image the table cannot name leaves the one the layout had.
    for (const auto& image : images)
    {
        SCOPED_TRACE(image.first);
        Written<flatbuffers::PanelOptions> written(reader, image.first);
        ui::Layout* layout = ui::Layout::create();
        layout->setBackGroundImage("solid.png");
        ui::Layout* bare = ui::Layout::create();
        // The same table is applied to a layout already showing solid.png and to a bare one, so
        // that an image the table sets can be told from one left over.
        reader->setPropsWithFlatBuffers(layout, written.table());
        reader->setPropsWithFlatBuffers(bare, written.table());
        const std::string expected = image.second;
        EXPECT_EQ(layout->getRenderFile().file, expected == "keep.png" ? "solid.png" : expected);
        EXPECT_EQ(bare->getRenderFile().file, expected == "keep.png" ? "" : expected);
    }

    // With nine-slice the size is the nine-slice size; without, the widget's own.
    Written<flatbuffers::PanelOptions> nineSlice(
        reader,
        R"(<P Scale9Enable="True" Scale9OriginX="2" ComboBoxIndex="1" BackColorAlpha="9" Alpha="100"><Size X="40" Y="30" />
                   <SingleColor R="1" G="2" B="3" /><CColor R="4" G="5" B="6" /></P>)");
    // With nine-slice on, the content size is the nine-slice size, here the Size element's 40 by
    // 30. Scale9OriginX gives the inset x. BackColorAlpha is the background colour opacity, while
    // Alpha and CColor set the layout's own opacity and colour.
    auto layout = dynamic_cast<ui::Layout*>(reader->createNodeWithFlatBuffers(nineSlice.table()));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->getContentSize(), Size(40, 30));
    EXPECT_EQ(layout->getBackGroundImageCapInsets(), Rect(2, 0, 0, 0));
    EXPECT_EQ(layout->getBackGroundColor(), Color3B(1, 2, 3));
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 9);
    EXPECT_EQ(layout->getColor(), Color3B(4, 5, 6));
    EXPECT_EQ(layout->getOpacity(), 100);

    // A hand-built table in which the widget size (40, 30) and the nine-slice size (7, 8) differ,
    // to see which one becomes the content size.
    flatbuffers::FlatBufferBuilder builder;
    {
        const flatbuffers::FlatSize size(40, 30);
        const flatbuffers::FlatSize scale9Size(7, 8);
        flatbuffers::WidgetOptionsBuilder common(builder);
        common.add_size(&size);
        auto nodeOptions = common.Finish();
        flatbuffers::PanelOptionsBuilder options(builder);
        options.add_nodeOptions(nodeOptions);
        options.add_scale9Enable(true);
        options.add_scale9Size(&scale9Size);
        builder.Finish(options.Finish());
    }
    Node* sized = reader->createNodeWithFlatBuffers(rootTable(builder));
    EXPECT_EQ(sized->getContentSize(), Size(7, 8)) << "nine-slice size wins over the widget's";
}

// Each field the writer always stores, dropped in turn from the panel part of each table: the
// rest still applies, the dropped one reads as an element without it.
TEST_F(LoaderTest, PanelTablesMissingWhatTheWriterAlwaysWrites)
{
    // Names each stored field. kNone drops nothing and serves as the control, and kCount ends the
    // loop.
    enum Field
    {
        kNone,
        kNodeOptions,
        kFileData,
        kSingleColor,
        kFirstColor,
        kEndColor,
        kColorVector,
        kCapInsets,
        kScale9Size,
        kInnerSize,
        kTexts,
        kCount
    };
    struct Reader
    {
        const char* name;
        studio::NodeReaderProtocol* reader;
    };
    // Held as a NodeReaderProtocol pointer so that it can be compared with r.reader below.
    studio::NodeReaderProtocol* listReader = studio::ListViewReader::getInstance();
    const Reader readers[] = {{"panel", LayoutReader::getInstance()},
                              {"scroll view", ScrollViewReader::getInstance()},
                              {"list view", listReader}};
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    for (const Reader& r : readers)
    {
        ASSERT_TRUE(r.reader) << r.name;
        for (int drop = kNone; drop < kCount; ++drop)
        {
            SCOPED_TRACE(std::string(r.name) + " without field " + std::to_string(drop));
            // A fresh builder for each reader and dropped field, so every table holds exactly the
            // fields this turn writes.
            flatbuffers::FlatBufferBuilder builder;
            const flatbuffers::FlatSize size(30, 20);
            const flatbuffers::Color nodeColor(255, 1, 2, 3);
            flatbuffers::WidgetOptionsBuilder common(builder);
            common.add_size(&size);
            common.add_cColor(&nodeColor);
            common.add_tag(6);
            auto nodeOptions = common.Finish();
            // A plist sub-image reference, type 1, to green.png in the sheet loaded above.
            auto fileData = flatbuffers::CreateResourceDataDirect(builder, "green.png", "sheet.plist", 1);
            auto direction = builder.CreateString("Vertical");
            auto none = builder.CreateString("");
            const flatbuffers::Color single(255, 10, 20, 30);
            const flatbuffers::Color first(255, 40, 50, 60);
            const flatbuffers::Color end(255, 70, 80, 90);
            const flatbuffers::ColorVector vector(1, 1);
            const flatbuffers::CapInsets insets(1, 2, 3, 4);
            const flatbuffers::FlatSize scale9Size(50, 60);
            const flatbuffers::FlatSize inner(100, 400);
            // All three tables share the panel fields' slots, so one builder of the longest writes them.
            flatbuffers::ListViewOptionsBuilder options(builder);
            if (drop != kNodeOptions)
                options.add_nodeOptions(nodeOptions);
            if (drop != kFileData)
                options.add_fileData(fileData);
            if (drop != kSingleColor)
                options.add_singleColor(&single);
            if (drop != kFirstColor)
                options.add_firstColor(&first);
            if (drop != kEndColor)
                options.add_endColor(&end);
            if (drop != kColorVector)
                options.add_colorVector(&vector);
            if (drop != kCapInsets)
                options.add_capInsets(&insets);
            if (drop != kScale9Size)
                options.add_scale9Size(&scale9Size);
            // Nine-slice and comboBoxIndex 2 are always written, and a gradient background is
            // expected in every case.
            options.add_scale9Enable(true);
            options.add_comboBoxIndex(2);
            // Only the scroll and list readers get an inner size, and only the list reader gets
            // the three direction texts.
            if (r.reader != LayoutReader::getInstance() && drop != kInnerSize)
                options.add_innerNodeSize(&inner);
            if (r.reader == listReader && drop != kTexts)
            {
                options.add_directionType(direction);
                options.add_horizontalType(none);
                options.add_verticalType(none);
            }
            builder.Finish(options.Finish());
            // Each table must still pass the reader's own verifier with the field gone, so these
            // cases test reading rather than refusal.
            flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
            ASSERT_TRUE(r.reader->verifyOptions(verifier, rootTable(builder)));

            // All three readers build a Layout or a subclass of it, so the same checks apply to
            // each.
            auto layout = dynamic_cast<ui::Layout*>(r.reader->createNodeWithFlatBuffers(rootTable(builder)));
            ASSERT_TRUE(layout);
            EXPECT_EQ(layout->getBackGroundColorType(), BackGround::GRADIENT);
            // Without nodeOptions, the tag and colour stay at a new node's values.
            EXPECT_EQ(layout->getTag(), drop == kNodeOptions ? Node::INVALID_TAG : 6);
            EXPECT_EQ(layout->getColor(), drop == kNodeOptions ? Color3B::WHITE : Color3B(1, 2, 3));
            EXPECT_EQ(layout->getRenderFile().file, drop == kFileData ? "" : "green.png");
            // A dropped colour reads as black, a dropped colour vector as (0, -0.5), and dropped
            // insets as zero.
            EXPECT_EQ(layout->getBackGroundColor(), drop == kSingleColor ? Color3B(0, 0, 0) : Color3B(10, 20, 30));
            EXPECT_EQ(layout->getBackGroundStartColor(), drop == kFirstColor ? Color3B(0, 0, 0) : Color3B(40, 50, 60));
            EXPECT_EQ(layout->getBackGroundEndColor(), drop == kEndColor ? Color3B(0, 0, 0) : Color3B(70, 80, 90));
            EXPECT_EQ(layout->getBackGroundColorVector(), drop == kColorVector ? Vec2(0, -0.5f) : Vec2(1, 1));
            EXPECT_EQ(layout->getBackGroundImageCapInsets(), drop == kCapInsets ? Rect::ZERO : Rect(1, 2, 3, 4));
            // With nine-slice on, the content size comes from the nine-slice size, so dropping
            // that size leaves zero even though nodeOptions held (30, 20).
            EXPECT_EQ(layout->getContentSize(), drop == kScale9Size ? Size::ZERO : Size(50, 60));
            if (auto scrollView = dynamic_cast<ui::ScrollView*>(layout))
            {
                // Without an inner size, the inner container ends at (200, 300).
                EXPECT_EQ(scrollView->getInnerContainerSize(), drop == kInnerSize ? Size(200, 300) : Size(100, 400));
            }
            if (auto listView = dynamic_cast<ui::ListView*>(layout))
            {
                // Without the direction texts the list view is horizontal; with Vertical it is
                // vertical.
                EXPECT_EQ(listView->getDirection(),
                          drop == kTexts ? ui::ScrollView::Direction::HORIZONTAL : ui::ScrollView::Direction::VERTICAL);
            }
        }
    }
}

TEST_F(LoaderTest, ScrollViewReaderForms)
{
    ScrollViewReader* reader = ScrollViewReader::getInstance();
    using Direction = ui::ScrollView::Direction;
    struct ScrollCase
    {
        const char* input;
        std::function<void(ui::ScrollView*)> check;
    };
    const ScrollCase jsonCases[] = {
        {R"({})",
         [](ui::ScrollView* s) {
             // An empty dictionary gives a 200 by 200 inner container, vertical direction and
             // bounce off.
             EXPECT_EQ(s->getInnerContainerSize(), Size(200, 200));
             EXPECT_EQ(s->getDirection(), Direction::VERTICAL);
             EXPECT_FALSE(s->isBounceEnabled());
         }},
        {R"({"direction": 2.7, "innerWidth": 300, "bounceEnable": true})",
         [](ui::ScrollView* s) {
             // direction 2.7 is read as 2, which is horizontal, and innerWidth alone leaves the
             // inner height at 200. The next two cases show that values far out of range, 1e30 and
             // -1e30, end as vertical.
             EXPECT_EQ(s->getDirection(), Direction::HORIZONTAL);
             EXPECT_EQ(s->getInnerContainerSize(), Size(300, 200));
             EXPECT_TRUE(s->isBounceEnabled());
         }},
        {R"({"direction": 1e30})", [](ui::ScrollView* s) { EXPECT_EQ(s->getDirection(), Direction::VERTICAL); }},
        {R"({"direction": -1e30})", [](ui::ScrollView* s) { EXPECT_EQ(s->getDirection(), Direction::VERTICAL); }},
        // The colour keys run twice and end as one run leaves them.
        {R"({"opacity": 128, "colorR": 0, "flipX": true, "anchorPointX": 0.25})",
         [](ui::ScrollView* s) {
             // Besides the colour keys, flipX and anchorPointX reach the scroll view.
             EXPECT_EQ(s->getOpacity(), 128);
             EXPECT_EQ(s->getColor(), Color3B(0, 255, 255));
             EXPECT_TRUE(s->isFlippedX());
             EXPECT_EQ(s->getAnchorPoint().x, 0.25f);
         }},
    };
    for (const ScrollCase& c : jsonCases)
    {
        SCOPED_TRACE(c.input);
        auto document = jsonOf(c.input);
        ui::ScrollView* view = ui::ScrollView::create();
        reader->setPropsFromJsonDictionary(view, document);
        c.check(view);
    }

    // The compact cases start from a view with bounce on and direction BOTH, so a key the reader
    // skips shows up as that preset.
    const ScrollCase compactCases[] = {
        {R"({"bounceEnable": "1", "direction": 2, "innerWidth": 300})",
         [](ui::ScrollView* s) {
             // Only the string "1" turns bounce on; the next case gives "true" and bounce ends
             // off.
             EXPECT_TRUE(s->isBounceEnabled());
             EXPECT_EQ(s->getDirection(), Direction::HORIZONTAL);
             EXPECT_EQ(s->getInnerContainerSize(), Size(300, 200)) << "no \"innerHeight\": 200";
         }},
        {R"({"bounceEnable": "true"})", [](ui::ScrollView* s) { EXPECT_FALSE(s->isBounceEnabled()); }},
        {R"({})",
         [](ui::ScrollView* s) {
             EXPECT_EQ(s->getInnerContainerSize(), Size(200, 200));
             EXPECT_EQ(s->getDirection(), Direction::BOTH) << "no \"direction\": left alone";
         }},
    };
    for (const ScrollCase& c : compactCases)
    {
        SCOPED_TRACE(c.input);
        Compact compact(c.input);
        ui::ScrollView* view = ui::ScrollView::create();
        view->setBounceEnabled(true);
        view->setDirection(Direction::BOTH);
        reader->setPropsFromBinary(view, &compact.loader, compact.root());
        c.check(view);
    }

    // The fields expected in the options table written from each scroll-view element.
    struct XmlCase
    {
        const char* xml;
        int direction;
        Size inner;
        bool barEnabled;
        bool barAutoHide;
        float barAutoHideTime;
    };
    // With no attributes, the table holds direction 0, inner size (200, 300), the bar on, and
    // auto-hide on after 0.2. Both is also written as 0, Vertical_Horizontal as 3 and Horizontal
    // as 2.
    const XmlCase xmlCases[] = {
        {R"(<S />)", 0, Size(200, 300), true, true, 0.2f},
        {R"(<S ScrollDirectionType="Both"><InnerNodeSize Width="50" /></S>)", 0, Size(50, 300), true, true, 0.2f},
        {R"(<S ScrollDirectionType="Vertical_Horizontal" BarEnabled="False" BarAutoHide="False"
               BarAutoHideTime="3" />)",
         3, Size(200, 300), false, false, 3.0f},
        {R"(<S ScrollDirectionType="Horizontal" BarEnabled="True" />)", 2, Size(200, 300), true, true, 0.2f},
    };
    for (const XmlCase& c : xmlCases)
    {
        SCOPED_TRACE(c.xml);
        Written<flatbuffers::ScrollViewOptions> written(reader, c.xml);
        auto o = written.options();
        EXPECT_EQ(o->scrollDirectionType(), c.direction);
        EXPECT_EQ(o->innerNodeSize()->width(), c.inner.width);
        EXPECT_EQ(o->innerNodeSize()->height(), c.inner.height);
        EXPECT_EQ(o->barEnabled(), c.barEnabled);
        EXPECT_EQ(o->barAutoHide(), c.barAutoHide);
        EXPECT_EQ(o->barAutoHideTime(), c.barAutoHideTime);
    }

    // The bar off: its auto-hide fields are not applied. No auto-hide time: 0.2.
    Written<flatbuffers::ScrollViewOptions> barOff(
        reader, R"(<S ScrollDirectionType="Vertical" BarEnabled="False" BarAutoHideTime="3" IsBounceEnabled="True">
                     <Size X="20" Y="20" /><InnerNodeSize Width="20" Height="90" /></S>)");
    // The scroll view is created from the table. Bounce, direction, inner size and size all apply.
    auto view = dynamic_cast<ui::ScrollView*>(reader->createNodeWithFlatBuffers(barOff.table()));
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isScrollBarEnabled());
    // With the bar off, the table's auto-hide time of 3 is not applied and the view reads 0.
    EXPECT_EQ(view->getScrollBarAutoHideTime(), 0.0f);
    EXPECT_EQ(view->getDirection(), Direction::VERTICAL);
    EXPECT_TRUE(view->isBounceEnabled());
    EXPECT_EQ(view->getInnerContainerSize(), Size(20, 90));
    EXPECT_EQ(view->getContentSize(), Size(20, 20));

    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(flatbuffers::CreateScrollViewOptions(builder, 0, 0, false, nullptr, nullptr, nullptr, 0, 255,
                                                        nullptr, nullptr, nullptr, false, nullptr, 1));
    ui::ScrollView* barred = ui::ScrollView::create();
    // The preset of 5 seconds is replaced by 0.2, so a table with no auto-hide time does not keep
    // the widget's own value.
    barred->setScrollBarAutoHideTime(5.0f);
    reader->setPropsWithFlatBuffers(barred, rootTable(builder));
    EXPECT_TRUE(barred->isScrollBarEnabled());
    EXPECT_TRUE(barred->isScrollBarAutoHideEnabled());
    EXPECT_FLOAT_EQ(barred->getScrollBarAutoHideTime(), 0.2f);
}

} // namespace
