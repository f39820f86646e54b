/*
 * Tests the tab control and tab header readers in three stages: writing XML attributes into option
 * tables, building nodes from those tables, and loading whole scene files through CSLoader. The
 * Written helper passes an XML element to a reader and exposes the finished table and its typed
 * options, so each test can check what the writer stored before the node builder reads it.
 * Hand-built tables cover input that another writer could produce, such as tabs with no header or
 * page and a selected index past the end. The last test nests tab controls inside pages to check
 * that verification reaches every page and stops at a depth limit.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor-support/studio/readers/TabControlReader.h"
#include "sceneloader/LoaderTestSupport.h"
#include "sceneloader/WidgetReaderTestSupport.h"
#include "ui/Layout.h"
#include "ui/TabControl.h"

using namespace loader_test;

namespace {

// Whether a table stores the field at this vtable offset (scalars equal to their default are not).
bool stores(const flatbuffers::Table* table, flatbuffers::voffset_t field)
{
    return table->GetOptionalFieldOffset(field) != 0;
}

TEST_F(LoaderTest, TabControlXmlAttributes)
{
    using O = flatbuffers::TabControlOption;
    // With no attributes the writer still stores width 50, height 20 and ignoreHeaderTextureSize
    // true. It leaves place, zoom and index out of the table, and it stores the tab list even when
    // that list is empty.
    Written<O> bare(TabControlReader::getInstance(), "<T />");
    EXPECT_EQ(bare.options()->headerWidth(), 50);
    EXPECT_EQ(bare.options()->headerHeight(), 20);
    EXPECT_TRUE(bare.options()->ignoreHeaderTextureSize());
    for (auto field : {O::VT_HEADERPLACE, O::VT_SELECTEDTABZOOM, O::VT_SELECTEDTABINDEX})
        EXPECT_FALSE(stores(bare.table(), field)) << field;
    for (auto field : {O::VT_HEADERWIDTH, O::VT_HEADERHEIGHT, O::VT_IGNOREHEADERTEXTURESIZE, O::VT_TABITEMS})
        EXPECT_TRUE(stores(bare.table(), field)) << field;
    EXPECT_EQ(bare.options()->tabItems()->size(), 0u);

    // Only the upper-case names map to places 0 to 3. An unrecognised spelling, such as lower-case
    // left, or no text at all, falls back to 0, the same value as TOP.
    const std::pair<const char*, int> places[] = {{"TOP", 0},   {"LEFT", 1}, {"BOTTOM", 2},
                                                  {"RIGHT", 3}, {"left", 0}, {"", 0}};
    for (const auto& place : places)
    {
        Written<O> written(TabControlReader::getInstance(), std::string("<T HeaderPlace=\"") + place.first + "\" />");
        EXPECT_EQ(written.options()->headerPlace(), place.second) << place.first;
    }

    // Numbers are read from their leading digits, so "7x" gives 7, and negative values pass
    // through unchanged. Lower-case "true" is not accepted as true, so IgnoreHeaderTextureSize
    // ends false instead of the bare element's true.
    Written<O> set(TabControlReader::getInstance(), R"(<T HeaderWidth="7x" HeaderHeight="-3" SelectedTabZoom="0.25"
        SelectedTabIndex="2" IgnoreHeaderTextureSize="true" />)");
    EXPECT_EQ(set.options()->headerWidth(), 7);
    EXPECT_EQ(set.options()->headerHeight(), -3);
    EXPECT_EQ(set.options()->selectedTabZoom(), 0.25f);
    EXPECT_EQ(set.options()->selectedTabIndex(), 2);
    EXPECT_FALSE(set.options()->ignoreHeaderTextureSize());
}

TEST_F(LoaderTest, TabHeaderXmlAndTable)
{
    // With no child elements the header still gets font size 12, an empty title and an opaque text
    // colour with red at 255. All six resource entries are present, each with an empty path and
    // type 0.
    Written<flatbuffers::TabHeaderOption> bare(TabHeaderReader::getInstance(), "<H />");
    auto b = bare.options();
    EXPECT_EQ(b->fontSize(), 12);
    EXPECT_EQ(b->titleText()->str(), "");
    EXPECT_EQ(b->textColor()->a(), 255);
    EXPECT_EQ(b->textColor()->r(), 255);
    for (auto resource : {b->fontRes(), b->normalBackFile(), b->pressBackFile(), b->disableBackFile(),
                          b->crossNormalFile(), b->crossDisableFile()})
    {
        ASSERT_TRUE(resource);
        EXPECT_EQ(resource->path()->str(), "");
        EXPECT_EQ(resource->type(), 0);
    }

    // Alpha 7 on TextColor is replaced by 255. Red 300 wraps to 44 (300 - 256), green 20 is kept
    // and the missing blue comes out as 255. PlistSubImage is stored as type 1.
    Written<flatbuffers::TabHeaderOption> written(TabHeaderReader::getInstance(), R"(
        <H FontSize="9" TitleText="tab"><TextColor A="7" R="300" G="20" />
          <NormalBackFileData Type="Normal" Path="solid.png" />
          <PressedBackFileData Type="PlistSubImage" Path="green.png" Plist="sheet.plist" />
          <DisableBackFileData Type="Normal" Path="red.png" />
          <NodeNormalFileData Type="PlistSubImage" Path="red.png" Plist="sheet.plist" />
          <NodeDisableFileData Type="Normal" Path="missing.png" />
          <FontResource Type="Normal" Path="no-font.ttf" /></H>)");
    auto o = written.options();
    EXPECT_EQ(o->fontSize(), 9);
    EXPECT_EQ(o->titleText()->str(), "tab");
    EXPECT_EQ(o->textColor()->a(), 255) << "the title is always opaque";
    EXPECT_EQ(o->textColor()->r(), 44);
    EXPECT_EQ(o->textColor()->g(), 20);
    EXPECT_EQ(o->textColor()->b(), 255);
    EXPECT_EQ(o->pressBackFile()->type(), 1);
    EXPECT_EQ(o->crossNormalFile()->plist()->str(), "sheet.plist");
    EXPECT_EQ(o->fontRes()->path()->str(), "no-font.ttf");

    // "red.png" is a frame of the cached sheet but no file: as a type-0 image it is not loaded.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    // Built from the table, the type-1 entries green.png and red.png are resolved against the
    // cached sheet. Type-0 entries keep their file only when it exists, so solid.png stays while
    // the back red.png and missing.png end empty.
    auto header =
        dynamic_cast<ui::TabHeader*>(TabHeaderReader::getInstance()->createNodeWithFlatBuffers(written.table()));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->getTitleText(), "tab");
    EXPECT_EQ(header->getTitleFontSize(), 9.0f);
    EXPECT_EQ(header->getTitleColor(), Color4B(44, 20, 255, 255));
    EXPECT_EQ(header->getBackNormalFile().file, "solid.png");
    EXPECT_EQ(header->getBackPressedFile().file, "green.png");
    EXPECT_EQ(header->getBackDisabledFile().file, "");
    EXPECT_EQ(header->getCrossNormalFile().file, "red.png");
    EXPECT_EQ(header->getCrossDisabledFile().file, "");
}

// Builds the scene document's tab control and its pages as the loader does.
TEST_F(LoaderTest, TabControlFromASceneFile)
{
    // The converted document's bytes are parsed as a binary scene, so the raw node tree can be
    // inspected before CSLoader builds nodes from it.
    const std::string file = convert("views.csd");
    const std::string bytes = bundle.read(file);
    auto scene = flatbuffers::GetCSParseBinary(bytes.data());
    const flatbuffers::NodeTree* tabsTree = nullptr;
    for (auto child : *scene->nodeTree()->children())
    {
        if (child->classname()->str() == "TabControl")
            tabsTree = child;
    }
    ASSERT_TRUE(tabsTree);
    // The tab items stay among the control's children, with neither options nor children.
    std::vector<std::string> classes;
    // Class names are collected in document order, so the check also fixes where the SingleNode
    // sits among the tab items.
    for (auto child : *tabsTree->children())
    {
        classes.push_back(child->classname()->str());
        if (child->classname()->str() == "TabItem")
        {
            EXPECT_FALSE(child->options());
            EXPECT_EQ(child->children()->size(), 0u);
        }
    }
    EXPECT_EQ(classes, (std::vector<std::string>{"TabItem", "TabItem", "TabItem", "SingleNode", "TabItem"}));

    // Through CSLoader, only the leading run of three TabItem entries becomes tabs. The SingleNode
    // ends that run, the fourth TabItem becomes neither a tab nor a child, and after-tabs is the
    // only child that remains.
    Node* root = CSLoader::createNode(file);
    ASSERT_TRUE(root);
    auto tabs = dynamic_cast<ui::TabControl*>(childNamed(root, "tabs"));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(childNames(tabs), (std::vector<std::string>{"after-tabs"})) << "tab items are left out";
    ASSERT_EQ(tabs->getTabCount(), 3u) << "the tabs end at the element of another type";
    EXPECT_EQ(tabs->getHeaderWidth(), 30.0f);
    EXPECT_EQ(tabs->getHeaderHeight(), 10.0f);
    EXPECT_EQ(tabs->getSelectedTabIndex(), 0);
    EXPECT_EQ(tabs->getTabHeader(0)->getName(), "header-red");
    EXPECT_EQ(tabs->getTabHeader(0)->getTitleColor().a, 255);

    // Each tab's nodes end under its page; a tab without a container gets an empty panel.
    ui::Layout* red = tabs->getTabContainer(0);
    EXPECT_EQ(red->getName(), "page-red");
    EXPECT_TRUE(red->getChildByName("red-content"));
    // The second tab has no container in the document, so it gets a plain Layout with no
    // background colour. The typeid check requires that exact type, not a subclass, and the tab's
    // content node is still placed under it.
    ui::Layout* bare = tabs->getTabContainer(1);
    EXPECT_EQ(typeid(*bare), typeid(ui::Layout));
    EXPECT_TRUE(bare->getChildByName("bare-content"));
    EXPECT_EQ(bare->getBackGroundColorType(), ui::Layout::BackGroundColorType::NONE);
    EXPECT_EQ(tabs->getTabContainer(2)->getName(), "page-blue");

    // Drawn alone: the selected tab's page shows, and another after setSelectTab.
    tabs->retain();
    tabs->removeFromParent();
    StagedScene staged;
    staged.scene->addChild(tabs);
    tabs->release();
    // Pixel (32, 10) lies inside the page area. It reads red for tab 0, blue once tab 2 is
    // selected, and black for tab 1, whose generated page draws no background.
    render(staged.scene);
    EXPECT_EQ(readPixel(32, 10), kRed);
    tabs->setSelectTab(2);
    render(staged.scene);
    EXPECT_EQ(readPixel(32, 10), kBlue);
    tabs->setSelectTab(1);
    render(staged.scene);
    EXPECT_EQ(readPixel(32, 10), kBlack) << "an empty page";
}

// A table other tools may write: pages of any class, missing headers and pages, an index past the tabs.
TEST_F(LoaderTest, TabControlTablesSkipTabsItCannotBuild)
{
    // Builds a table that the editor would not write: five tab items mixing a Panel page, a
    // SingleNode page, a missing page, a missing header and a ScrollView page. The selected index
    // is 7, while only three tabs will be built.
    flatbuffers::FlatBufferBuilder builder;
    auto header = [&](const char* name) {
        return flatbuffers::CreateTabHeaderOption(builder, flatbuffers::CreateWidgetOptionsDirect(builder, name));
    };
    // Every page tree carries PanelOptions whatever its class name. Because SingleNode and
    // ScrollView pages hold a panel-shaped table too, their acceptance depends on the class name
    // alone.
    auto tree = [&](const char* classname, const char* name) {
        auto options = flatbuffers::CreateOptions(
            builder,
            flatbuffers::Offset<flatbuffers::OptionsData>(
                flatbuffers::CreatePanelOptions(builder, flatbuffers::CreateWidgetOptionsDirect(builder, name)).o));
        return flatbuffers::CreateNodeTreeDirect(builder, classname, nullptr, options);
    };
    std::vector<flatbuffers::Offset<flatbuffers::TabItemOption>> items = {
        flatbuffers::CreateTabItemOption(builder, header("h0"), tree("Panel", "p0")),
        flatbuffers::CreateTabItemOption(builder, header("h1"), tree("SingleNode", "not-a-panel")),
        flatbuffers::CreateTabItemOption(builder, header("h2")),
        flatbuffers::CreateTabItemOption(builder, 0, tree("Panel", "p3")),
        flatbuffers::CreateTabItemOption(builder, header("h4"), tree("ScrollView", "p4")),
    };
    auto tabItems = builder.CreateVector(items);
    builder.Finish(flatbuffers::CreateTabControlOption(builder, flatbuffers::CreateWidgetOptionsDirect(builder, "tabs"),
                                                       0, 30, 10, 0.0f, 7, false, tabItems));
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    // The table passes verification even though it holds tabs that the builder drops. Leaving
    // those tabs out therefore happens while nodes are built, not while the table is verified.
    ASSERT_TRUE(TabControlReader::getInstance()->verifyOptions(verifier, rootTable(builder)));

    ui::TabControl* tabs = nullptr;
    // The log is captured to see which tabs were left out: item 1 for its SingleNode page and item
    // 2 for having no page. Items 0, 3 and 4 become tabs 0, 1 and 2, and tab 1 gets a bare header
    // with an empty name.
    const std::string log = captureLog([&] {
        tabs = dynamic_cast<ui::TabControl*>(
            TabControlReader::getInstance()->createNodeWithFlatBuffers(rootTable(builder)));
    });
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->getName(), "tabs");
    ASSERT_EQ(tabs->getTabCount(), 3u);
    EXPECT_EQ(tabs->getTabContainer(0)->getName(), "p0");
    EXPECT_EQ(tabs->getTabHeader(1)->getName(), "") << "a header from no table is a bare one";
    EXPECT_EQ(tabs->getTabContainer(1)->getName(), "p3");
    EXPECT_EQ(tabs->getTabContainer(2)->getName(), "p4");
    // Index 7 is past the three tabs, so no tab is selected and the index reads -1. No "insert
    // index error" line may appear in the log.
    EXPECT_EQ(tabs->getSelectedTabIndex(), -1) << "an index past the tabs selects none";
    EXPECT_NE(log.find("TabControlReader: tab 1 left out: its page is no panel"), std::string::npos) << log;
    EXPECT_NE(log.find("TabControlReader: tab 2 left out"), std::string::npos) << log;
    EXPECT_EQ(log.find("insert index error"), std::string::npos) << log;

    // No table: a bare tab control.
    auto bare = dynamic_cast<ui::TabControl*>(TabControlReader::getInstance()->createNodeWithFlatBuffers(nullptr));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getTabCount(), 0u);
    EXPECT_EQ(TabItemReader::getInstance()->createNodeWithFlatBuffers(nullptr), nullptr);
}

// Pages are checked as the loader checks trees, by the reader of each node's class.
TEST_F(LoaderTest, TabControlPagesAreVerifiedAsTrees)
{
    // The root page is a Panel. Each nesting level wraps the current page as the only tab of a
    // TabControl placed inside a new Panel, so nesting n gives n tab controls, each inside the
    // previous one's page. With brokenPage the innermost page is the bad panel table built below.
    auto scene = [](int nesting, bool brokenPage) {
        flatbuffers::FlatBufferBuilder builder;
        flatbuffers::Offset<flatbuffers::NodeTree> page;
        if (brokenPage)
        {
            // As a panel's table this one names its resource at an offset past the buffer.
            auto start = builder.StartTable();
            // The value differs from the default 0, so AddElement writes it into the table.
            builder.AddElement<int32_t>(flatbuffers::PanelOptions::VT_FILEDATA, 0x7FFFFFF0, 0);
            auto options = flatbuffers::CreateOptions(
                builder, flatbuffers::Offset<flatbuffers::OptionsData>(builder.EndTable(start)));
            page = flatbuffers::CreateNodeTreeDirect(builder, "Panel", nullptr, options);
        }
        else
            page = flatbuffers::CreateNodeTreeDirect(builder, "Panel");
        for (int level = 0; level < nesting; ++level)
        {
            std::vector<flatbuffers::Offset<flatbuffers::TabItemOption>> items = {
                flatbuffers::CreateTabItemOption(builder, 0, page)};
            auto tabItems = builder.CreateVector(items);
            auto control = flatbuffers::CreateTabControlOption(builder, 0, 0, 0, 0, 0.0f, 0, false, tabItems);
            auto options =
                flatbuffers::CreateOptions(builder, flatbuffers::Offset<flatbuffers::OptionsData>(control.o));
            auto tabs = flatbuffers::CreateNodeTreeDirect(builder, "TabControl", nullptr, options);
            std::vector<flatbuffers::Offset<flatbuffers::NodeTree>> children = {tabs};
            page = flatbuffers::CreateNodeTreeDirect(builder, "Panel", &children);
        }
        builder.Finish(flatbuffers::CreateCSParseBinaryDirect(builder, "", nullptr, nullptr, page));
        return bytesOf(builder);
    };
    struct NestingCase
    {
        int nesting;
        bool brokenPage;
        bool loads;
    };
    // A broken page fails the whole load whether it sits one or three levels down, so verification
    // reaches pages inside pages. Depth kMaxNesting still loads, and one level more is refused.
    const NestingCase cases[] = {{1, false, true},
                                 {1, true, false},
                                 {3, true, false},
                                 {TabControlReader::kMaxNesting, false, true},
                                 {TabControlReader::kMaxNesting + 1, false, false}};
    for (const NestingCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nesting) + (c.brokenPage ? " broken" : ""));
        Node* root = CSLoader::createNode(dataOf(scene(c.nesting, c.brokenPage)));
        EXPECT_EQ(root != nullptr, c.loads);
    }
}

} // namespace
