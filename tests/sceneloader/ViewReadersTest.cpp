/*
 * Tests the list-view and page-view readers against each input form they accept, then loads whole
 * scene documents that hold scroll, list, page and panel widgets. Every list case starts from the
 * same preset list, so an expected value equal to the preset shows that the reader left that
 * property alone, and any other value shows that it wrote one. The page-view test builds the same
 * widget options twice, once as a page-view table and once as a panel table, and expects identical
 * widgets from both. The last two tests load through CSLoader; the panel test also renders the
 * scene and reads pixels back.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor-support/studio/readers/LayoutReader.h"
#include "editor-support/studio/readers/ListViewReader.h"
#include "editor-support/studio/readers/PageViewReader.h"
#include "sceneloader/LoaderTestSupport.h"
#include "sceneloader/WidgetReaderTestSupport.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

using namespace loader_test;
using studio::ListViewReader;
using studio::PageViewReader;
using Direction = ui::ScrollView::Direction;
using Gravity = ui::ListView::Gravity;

namespace {

// One reader input and the direction, gravity and item margin the list must hold afterwards. The
// input is JSON text for the JSON and compact forms and an XML element for the table form.
struct ListCase
{
    const char* input;
    Direction direction;
    Gravity gravity;
    float margin;
};

// A list whose direction and gravity no form gives by default.
ui::ListView* presetList()
{
    ui::ListView* list = ui::ListView::create();
    list->setDirection(Direction::BOTH);
    list->setGravity(Gravity::CENTER_HORIZONTAL);
    // No case expects a margin of 9 from a reader, so a case that expects 9 passes only when the
    // reader never touched the margin.
    list->setItemsMargin(9.0f);
    return list;
}

void expectList(ui::ListView* list, const ListCase& c)
{
    EXPECT_EQ(list->getDirection(), c.direction);
    EXPECT_EQ(list->getGravity(), c.gravity);
    EXPECT_EQ(list->getItemsMargin(), c.margin);
}

TEST_F(LoaderTest, ListViewReaderJsonAndCompactKeys)
{
    // The empty object expects HORIZONTAL, TOP and 0 although the list was preset otherwise, so
    // the JSON form writes all three properties even when their keys are missing. A fractional
    // direction of 1.9 lands on VERTICAL, the same as 1. An out-of-range 1e30 lands on HORIZONTAL,
    // the same as a missing key.
    const ListCase jsonCases[] = {
        {R"({})", Direction::HORIZONTAL, Gravity::TOP, 0.0f},
        {R"({"direction": 1.9, "gravity": 1, "itemMargin": 4.5})", Direction::VERTICAL, Gravity::RIGHT, 4.5f},
        {R"({"direction": 1e30})", Direction::HORIZONTAL, Gravity::TOP, 0.0f},
    };
    for (const ListCase& c : jsonCases)
    {
        SCOPED_TRACE(c.input);
        auto document = jsonOf(c.input);
        ui::ListView* list = presetList();
        ListViewReader::getInstance()->setPropsFromJsonDictionary(list, document);
        expectList(list, c);
        // The same background colour is expected after every JSON case, including the empty one,
        // so it cannot come from the documents.
        EXPECT_EQ(list->getBackGroundColor(), Color3B(150, 150, 255));
    }

    // Keys take effect where they stand; missing ones leave what the scroll view part set.
    const ListCase compactCases[] = {
        {R"({})", Direction::BOTH, Gravity::CENTER_HORIZONTAL, 9.0f},
        {R"({"direction": 1, "gravity": 2, "itemMargin": 4.5})", Direction::VERTICAL, Gravity::CENTER_HORIZONTAL, 4.5f},
        {R"({"gravity": 4, "direction": 2, "itemMargin": "x"})", Direction::HORIZONTAL, Gravity::BOTTOM, 0.0f},
    };
    // A non-numeric itemMargin of "x" reads as 0 rather than keeping the preset 9. Gravity given
    // before direction still takes effect.
    for (const ListCase& c : compactCases)
    {
        SCOPED_TRACE(c.input);
        // Compact turns the JSON text into the compact binary form; the reader receives its loader
        // and its root node.
        Compact compact(c.input);
        ui::ListView* list = presetList();
        ListViewReader::getInstance()->setPropsFromBinary(list, &compact.loader, compact.root());
        expectList(list, c);
    }
}

TEST_F(LoaderTest, ListViewReaderXmlAndTables)
{
    // Direction and gravity come from the texts alone; unknown texts leave them as they were.
    const ListCase cases[] = {
        {R"(<L />)", Direction::HORIZONTAL, Gravity::TOP, 0.0f},
        {R"(<L VerticalType="Align_Bottom" ItemMargin="5.5" />)", Direction::HORIZONTAL, Gravity::BOTTOM, 5.0f},
        {R"(<L VerticalType="Align_VerticalCenter" />)", Direction::HORIZONTAL, Gravity::CENTER_VERTICAL, 0.0f},
        {R"(<L VerticalType="Align_Top" />)", Direction::HORIZONTAL, Gravity::CENTER_HORIZONTAL, 0.0f},
        {R"(<L DirectionType="Vertical" />)", Direction::VERTICAL, Gravity::LEFT, 0.0f},
        {R"(<L DirectionType="Vertical" HorizontalType="Align_Right" />)", Direction::VERTICAL, Gravity::RIGHT, 0.0f},
        {R"(<L DirectionType="Vertical" HorizontalType="Align_HorizontalCenter" VerticalType="Align_Bottom" />)",
         Direction::VERTICAL, Gravity::CENTER_HORIZONTAL, 0.0f},
        {R"(<L DirectionType="Vertical" HorizontalType="Align_Left" />)", Direction::VERTICAL,
         Gravity::CENTER_HORIZONTAL, 0.0f},
        {R"(<L DirectionType="Horizontal" />)", Direction::BOTH, Gravity::CENTER_HORIZONTAL, 0.0f},
    };
    for (const ListCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        // Written runs the XML through the reader's own XML-to-table path and holds the resulting
        // ListViewOptions table.
        Written<flatbuffers::ListViewOptions> written(ListViewReader::getInstance(), c.input);
        // The stored direction is 0 in every case, including those that set DirectionType, so the
        // expected directions cannot come from this field.
        EXPECT_EQ(written.options()->direction(), 0);
        ui::ListView* list = presetList();
        ListViewReader::getInstance()->setPropsWithFlatBuffers(list, written.table());
        expectList(list, c);
    }

    // BackColorAlpha 300 is stored as 44 (300 − 256), and colour R 256 is stored as 0. Only the
    // low byte of each is kept.
    Written<flatbuffers::ListViewOptions> bytes(
        ListViewReader::getInstance(),
        R"(<L BackColorAlpha="300" IsBounceEnabled="True"><Size X="9" Y="9" /><SingleColor R="256" G="3" B="4" />
             <InnerNodeSize Height="400" /></L>)");
    auto o = bytes.options();
    EXPECT_EQ(o->backColorAlpha(), 44);
    EXPECT_EQ(o->singleColor()->r(), 0);
    EXPECT_EQ(o->singleColor()->g(), 3);
    EXPECT_EQ(o->scale9Size()->width(), 0.0f) << "\"Size\" without nine-slice";
    // An InnerNodeSize element without Width gets a width of 200, while Height is still taken from
    // the element.
    EXPECT_EQ(o->innerNodeSize()->width(), 200.0f);
    EXPECT_EQ(o->innerNodeSize()->height(), 400.0f);
    EXPECT_TRUE(o->isBounceEnabled());

    // The stored direction is never read.
    flatbuffers::FlatBufferBuilder builder;
    // A hand-built table whose direction field cannot drive the result. The HORIZONTAL read back
    // differs from the preset BOTH, so the reader sets a direction without the stored value.
    builder.Finish(flatbuffers::CreateListViewOptionsDirect(builder, 0, 0, false, nullptr, nullptr, nullptr, 0, 255,
                                                            nullptr, nullptr, nullptr, false, nullptr, 1, false, 0, "",
                                                            "", ""));
    ui::ListView* list = presetList();
    ListViewReader::getInstance()->setPropsWithFlatBuffers(list, rootTable(builder));
    EXPECT_EQ(list->getDirection(), Direction::HORIZONTAL);
}

TEST_F(LoaderTest, PageViewReaderReadsAPanelAndNothingElse)
{
    PageViewReader* reader = PageViewReader::getInstance();
    // An untouched page view whose direction and bounce serve as the baseline that the loaded
    // views must still match.
    ui::PageView* fresh = ui::PageView::create();

    // The same contents as a page-view table and as a panel table.
    flatbuffers::FlatBufferBuilder pageBuilder;
    flatbuffers::FlatBufferBuilder panelBuilder;
    const flatbuffers::Color single(255, 1, 2, 3);
    const flatbuffers::ColorVector vector(1, 0);
    const flatbuffers::FlatSize size(40, 30);
    // Widget options shared by both tables: name "pages", tag 3, opacity 200, clipping on and the
    // given size. Each builder needs its own copy because an offset is valid only in the builder
    // that made it.
    auto common = [](flatbuffers::FlatBufferBuilder& b, const flatbuffers::FlatSize* s) {
        return flatbuffers::CreateWidgetOptionsDirect(b, "pages", 0, nullptr, 0, true, 200, 3, nullptr, nullptr,
                                                      nullptr, nullptr, s);
    };
    // The page-view and panel creators get the same arguments, so the two buffers differ only in
    // the table type they were built as.
    pageBuilder.Finish(flatbuffers::CreatePageViewOptions(pageBuilder, common(pageBuilder, &size), 0, true, &single,
                                                          &single, &single, 1, 90, &vector));
    panelBuilder.Finish(flatbuffers::CreatePanelOptions(panelBuilder, common(panelBuilder, &size), 0, true, &single,
                                                        &single, &single, 1, 90, &vector));
    std::vector<ui::PageView*> views;
    for (const flatbuffers::FlatBufferBuilder* b : {&pageBuilder, &panelBuilder})
    {
        // The panel table must also pass the page-view reader's verifier, because it is read as if
        // it were page-view options.
        flatbuffers::Verifier verifier(b->GetBufferPointer(), b->GetSize());
        ASSERT_TRUE(reader->verifyOptions(verifier, rootTable(*b)));
        // createNodeWithFlatBuffers returns a plain Node; the cast proves that a page view was
        // built from either table.
        auto view = dynamic_cast<ui::PageView*>(reader->createNodeWithFlatBuffers(rootTable(*b)));
        ASSERT_TRUE(view);
        views.push_back(view);
    }
    for (ui::PageView* view : views)
    {
        EXPECT_EQ(view->getName(), "pages");
        EXPECT_EQ(view->getTag(), 3);
        EXPECT_EQ(view->getOpacity(), 200);
        EXPECT_TRUE(view->isClippingEnabled());
        EXPECT_EQ(view->getBackGroundColorType(), ui::Layout::BackGroundColorType::SOLID);
        EXPECT_EQ(view->getBackGroundColor(), Color3B(1, 2, 3));
        EXPECT_EQ(view->getBackGroundColorOpacity(), 90);
        EXPECT_EQ(view->getBackGroundColorVector(), Vec2(1, 0));
        EXPECT_EQ(view->getContentSize(), Size(40, 30));
        // What the page view itself was made with stays.
        EXPECT_EQ(view->getDirection(), fresh->getDirection());
        EXPECT_EQ(view->isBounceEnabled(), fresh->isBounceEnabled());
    }

    // Only bgColorR is given. The remaining start channels become 150 and 100 and the end colour
    // becomes (255, 150, 100), which the reader supplies, while the direction stays at the fresh
    // value.
    auto document = jsonOf(R"({"bgColorR": 7})");
    ui::PageView* fromJson = ui::PageView::create();
    reader->setPropsFromJsonDictionary(fromJson, document);
    EXPECT_EQ(fromJson->getBackGroundColor(), Color3B(7, 150, 100));
    EXPECT_EQ(fromJson->getBackGroundEndColor(), Color3B(255, 150, 100));
    EXPECT_EQ(fromJson->getDirection(), fresh->getDirection());
}

TEST_F(LoaderTest, ViewsLoadWithTheirItemsAndPages)
{
    std::vector<std::string> reported;
    // The callback runs for the nodes that loading creates, and it records their names.
    Node* root = CSLoader::createNode(convert("views.csd"),
                                      [&](Ref* node) { reported.push_back(static_cast<Node*>(node)->getName()); });
    ASSERT_TRUE(root);
    // These two nodes must still reach the callback even though they are left out of the item
    // counts checked below.
    for (const char* dropped : {"not-a-widget", "not-a-page"})
        EXPECT_NE(std::find(reported.begin(), reported.end(), dropped), reported.end()) << dropped;

    auto scroll = dynamic_cast<ui::ScrollView*>(childNamed(root, "scroll"));
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->getDirection(), Direction::VERTICAL);
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(30, 90));
    EXPECT_TRUE(scroll->isBounceEnabled());
    EXPECT_FALSE(scroll->isScrollBarEnabled());
    EXPECT_TRUE(scroll->isClippingEnabled());

    auto list = dynamic_cast<ui::ListView*>(childNamed(root, "list"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->getItemsCount(), 3) << "the plain node is dropped";
    EXPECT_EQ(list->getDirection(), Direction::VERTICAL);
    EXPECT_EQ(list->getGravity(), Gravity::CENTER_HORIZONTAL);
    EXPECT_EQ(list->getItemsMargin(), 5.0f);

    // The items sit apart by their height and the margin, top down.
    list->forceDoLayout();
    std::vector<float> tops;
    for (ui::Widget* item : list->getItems())
        tops.push_back(item->getPosition().y + item->getContentSize().height);
    ASSERT_EQ(tops.size(), 3u);
    // The gap between tops is the item height plus the margin of 5, so 15 here means items 10
    // high.
    EXPECT_EQ(tops[0] - tops[1], 15.0f);
    EXPECT_EQ(tops[1] - tops[2], 15.0f);
    // An x of 5 centres a 20-wide item in the 30-wide list: (30 − 20) / 2 = 5.
    EXPECT_EQ(list->getItems().at(0)->getPosition().x, 5.0f) << "centred in the 30-wide list";

    auto pages = dynamic_cast<ui::PageView*>(childNamed(root, "pages"));
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->getItemsCount(), 2) << "the sprite is no page";
    EXPECT_EQ(pages->getItems().at(0)->getName(), "page-0");
    EXPECT_EQ(pages->getItems().at(1)->getName(), "page-1");
}

TEST_F(LoaderTest, PanelsDrawTheirGradientAndClipTheirChildren)
{
    Node* root = CSLoader::createNode(convert("panels.csd"));
    ASSERT_TRUE(root);
    auto gradient = dynamic_cast<ui::Layout*>(childNamed(root, "gradient"));
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->getBackGroundColorVector(), Vec2(0, -0.5f));
    EXPECT_TRUE(dynamic_cast<ui::Layout*>(childNamed(root, "clip"))->isClippingEnabled());

    // StagedScene provides the scene that render draws; the loaded root has to be attached to it
    // before render.
    StagedScene staged;
    staged.scene->addChild(root);
    render(staged.scene);
    // Along (0, -0.5) the start colour is at the top and the end colour at the bottom.
    const Pixel top = readPixel(10, 47);
    const Pixel bottom = readPixel(10, 0);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 55);
    EXPECT_LT(bottom[0], 55);
    EXPECT_GT(bottom[2], 200);
    // Halfway down, both colours are mixed in, so each channel stays above 60.
    const Pixel middle = readPixel(10, 24);
    EXPECT_GT(middle[0], 60);
    EXPECT_GT(middle[2], 60);

    // The green child overhangs the clipping panel (40..56, 10..26) to the right and above.
    EXPECT_EQ(readPixel(50, 20), kGreen);
    EXPECT_EQ(readPixel(55, 25), kGreen);
    // x 58 lies beyond the panel's right edge at 56, and y 28 lies above its top at 26, so the
    // child's overhang is clipped to black there.
    EXPECT_EQ(readPixel(58, 20), kBlack);
    EXPECT_EQ(readPixel(50, 28), kBlack);
    EXPECT_EQ(readPixel(62, 36), kBlack);
}

} // namespace
