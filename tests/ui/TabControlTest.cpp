// Tab controls: where the headers and containers go for each dock, the
// selection by taps and calls with its callback, the selected header drawn
// above its neighbours, header sizes, bad indices, header titles in each
// kind of font, clones, and headers that outlive their control.

#include "ImageWidgetTestSupport.h"
#include "scene/Label.h"
#include "scene/Sprite.h"
#include "ui/Layout.h"
#include "ui/TabControl.h"

namespace ui_test {
namespace {

using ui::Layout;
using ui::TabControl;
using ui::TabHeader;
using Journal = std::vector<std::string>;
using Dock = TabControl::Dock;

// A control centred on the view has its origin at view (140, 60).
const Vec2 kOrigin(140, 60);

// The fixture writes three 10 x 10 single-colour images, one for each tab header's background.
class TabControlTest : public ImageWidgetTest
{
protected:
    void SetUp() override
    {
        ImageWidgetTest::SetUp();
        writePng("red.png", 10, 10, kRed);
        writePng("green.png", 10, 10, kGreen);
        writePng("blue.png", 10, 10, kBlue);
    }

    // A staged 200 x 200 control with three tabs (red, green, blue headers).
    TabControl* makeControl(Dock dock = Dock::TOP)
    {
        TabControl* control = stage(TabControl::create());
        // The dock is set before any tab exists, and the dock test also sets it again afterwards.
        control->setHeaderDockPlace(dock);
        control->setTabChangedEventListener([this](int index, TabControl::EventType type) {
            // The journal records the tab index and the event type as an integer.
            journal.push_back("changed " + std::to_string(index) + " " + std::to_string(static_cast<int>(type)));
        });
        const char* images[] = {"red.png", "green.png", "blue.png"};
        for (int i = 0; i < 3; ++i)
        {
            TabHeader* header = TabHeader::create("", images[i], "");
            const std::string name = "h" + std::to_string(i);
            // The name is captured by value so each header's lambdas keep their own label.
            header->addTouchEventListener([this, name](Ref*, Widget::TouchEventType type) {
                journal.push_back(name + " touch " + touchTypeName(type));
            });
            header->addClickEventListener([this, name](Ref*) { journal.push_back(name + " click"); });
            // Each insertion appends, because i equals the tab count at that point, and each tab
            // gets a fresh Layout as its container.
            control->insertTab(i, header, Layout::create());
        }
        return control;
    }

    Journal journal;
};

TEST_F(TabControlTest, HeadersAndContainersPerDock)
{
    struct Case
    {
        Dock dock;
        Vec2 anchor;
        std::vector<Vec2> headers;
        Vec2 containerAt;
        Size containerSize;
    };
    // Headers are 50 x 20: docked top, their anchor (0.5, 0) puts x at the slot centres 25, 75 and
    // 125 and y at 200 - 20 = 180, with the container below at 200 x 180; docked left, anchor (1,
    // 0.5) puts x at the 50 wide column's right edge and y at the row centres 190, 170 and 150.
    const std::vector<Case> cases = {
        {Dock::TOP, {0.5f, 0}, {{25, 180}, {75, 180}, {125, 180}}, {0, 0}, {200, 180}},
        {Dock::LEFT, {1, 0.5f}, {{50, 190}, {50, 170}, {50, 150}}, {50, 0}, {150, 200}},
        {Dock::BOTTOM, {0.5f, 1}, {{25, 20}, {75, 20}, {125, 20}}, {0, 20}, {200, 180}},
        {Dock::RIGHT, {0, 0.5f}, {{150, 190}, {150, 170}, {150, 150}}, {0, 0}, {150, 200}},
    };
    // Each dock must give the same layout whether it was set before the tabs were inserted or
    // changed to after they were.
    for (const bool dockFirst : {true, false})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE("dock " + std::to_string(static_cast<int>(c.dock)) +
                         (dockFirst ? ", set before the tabs" : ", set after"));
            TabControl* control = makeControl(dockFirst ? c.dock : Dock::TOP);
            // When the dock was set before the tabs, this sets the same dock again, which must
            // leave the layout as it was.
            control->setHeaderDockPlace(c.dock);
            ASSERT_EQ(control->getTabCount(), 3u);
            for (int i = 0; i < 3; ++i)
            {
                TabHeader* header = control->getTabHeader(i);
                EXPECT_EQ(header->getContentSize(), Size(50, 20)) << i;
                EXPECT_EQ(header->getAnchorPoint(), c.anchor) << i;
                EXPECT_EQ(header->getPosition(), c.headers[static_cast<size_t>(i)]) << i;
                EXPECT_EQ(header->getParent(), control);
                Layout* container = control->getTabContainer(i);
                EXPECT_EQ(container->getPosition(), c.containerAt) << i;
                EXPECT_EQ(container->getContentSize(), c.containerSize) << i;
                // Only the first container is visible, because the first insertion selected tab 0.
                EXPECT_EQ(container->isVisible(), i == 0) << i;
            }
            // Each control is taken off the scene so the next case's control is the only one
            // there.
            control->removeFromParent();
        }
    }
}

TEST_F(TabControlTest, SelectionByTapsAndCalls)
{
    TabControl* control = makeControl();
    EXPECT_EQ(journal, (Journal{"changed 0 0"})) << "the first insertion selects tab 0";
    EXPECT_EQ(control->getSelectedTabIndex(), 0);
    TabHeader* first = control->getTabHeader(0);
    EXPECT_TRUE(first->isSelected());
    // 1.1 is 1 plus the selected-header zoom; with a zoom of 0.5 the scale becomes 1.5 further
    // down.
    EXPECT_FLOAT_EQ(first->getScaleX(), 1.1f);
    EXPECT_EQ(first->getLocalZOrder(), -1);
    // A local z order of -1 against -2 draws the selected header above its neighbour.
    EXPECT_EQ(control->getTabHeader(1)->getLocalZOrder(), -2);

    // Enlarged, the selected header covers its neighbour's edge (control x 50 .. 52.5).
    Pixel got = drawnPixel(static_cast<int>(kOrigin.x) + 51, static_cast<int>(kOrigin.y) + 190);
    EXPECT_TRUE(near(got, kRed)) << describe(got);

    journal.clear();
    // Control (75, 190) is the centre of the second header's slot.
    tap(kOrigin + Vec2(75, 190));
    // The header's own touch and click are logged before the control reports the change.
    EXPECT_EQ(journal, (Journal{"h1 touch began", "h1 touch ended", "h1 click", "changed 1 0"}));
    EXPECT_EQ(control->getSelectedTabIndex(), 1);
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(first->getScaleX(), 1.0f);
    EXPECT_FALSE(control->getTabContainer(0)->isVisible());
    EXPECT_TRUE(control->getTabContainer(1)->isVisible());
    // A header keeps its index after it loses the selection.
    EXPECT_EQ(first->getIndexInTabControl(), 0);
    // Enlarged by 1.1, the second header spans 47.5 .. 102.5, so it covers both neighbours' edges
    // at x 49 and 101 as well as at x 51.
    for (const int x : {49, 51, 101})
    {
        got = drawnPixel(static_cast<int>(kOrigin.x) + x, static_cast<int>(kOrigin.y) + 190);
        EXPECT_TRUE(near(got, kGreen)) << "x " << x << ": " << describe(got);
    }

    // A re-tap of the selected header: its own touch and click only.
    journal.clear();
    tap(kOrigin + Vec2(75, 190));
    EXPECT_EQ(journal, (Journal{"h1 touch began", "h1 touch ended", "h1 click"}));
    EXPECT_EQ(control->getSelectedTabIndex(), 1);

    // Selecting by index calls back even when nothing changes; by header it does not.
    journal.clear();
    control->setSelectTab(1);
    control->setSelectTab(control->getTabHeader(1));
    control->setSelectTab(control->getTabHeader(2));
    EXPECT_EQ(journal, (Journal{"changed 1 0", "changed 2 0"}));

    // -1 unselects all.
    journal.clear();
    control->setSelectTab(-1);
    EXPECT_EQ(control->getSelectedTabIndex(), -1);
    EXPECT_EQ(journal, (Journal{"changed -1 0"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(control->getTabContainer(i)->isVisible()) << i;

    // Removing the selected tab is silent and leaves none selected.
    control->setSelectTab(1);
    journal.clear();
    TabHeader* removed = control->getTabHeader(1);
    // The retain keeps the header alive after the removal so its parent and index can be checked;
    // the release below hands it back.
    removed->retain();
    control->removeTab(1);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(control->getSelectedTabIndex(), -1);
    EXPECT_EQ(control->getTabCount(), 2u);
    EXPECT_EQ(removed->getParent(), nullptr);
    EXPECT_EQ(removed->getIndexInTabControl(), -1);
    // The header that was third moves into the second slot, at x 75.
    EXPECT_EQ(control->getTabHeader(1)->getPosition(), Vec2(75, 180)) << "the next header moved up";
    removed->release();
}

TEST_F(TabControlTest, HeaderSizesAndZoom)
{
    TabControl* control = makeControl(Dock::LEFT);
    control->setHeaderWidth(80.9f);
    // The width is truncated to a whole number: 80.9 becomes 80.
    EXPECT_EQ(control->getHeaderWidth(), 80);
    EXPECT_EQ(control->getTabContainer(0)->getPosition(), Vec2(80, 0));
    // The container starts at the header column's width of 80 and fills the remaining 200 - 80 =
    // 120.
    EXPECT_EQ(control->getTabContainer(0)->getContentSize(), Size(120, 200));
    EXPECT_EQ(control->getTabHeader(1)->getPosition(), Vec2(50, 170)) << "headers stay where they were";
    EXPECT_EQ(control->getTabHeader(1)->getContentSize(), Size(50, 20));

    control->setHeaderHeight(30.5f);
    EXPECT_EQ(control->getHeaderHeight(), 30);
    // With 30 high rows, the second header's centre is 200 - 30 - 15 = 155, and x now follows the
    // new width of 80.
    EXPECT_EQ(control->getTabHeader(1)->getPosition(), Vec2(80, 155)) << "docked left, heights place the headers";

    control->setHeaderSelectedZoom(0.5f);
    EXPECT_FLOAT_EQ(control->getHeaderSelectedZoom(), 0.5f);
    // The selected header scales to 1 plus the zoom, so 1.5.
    EXPECT_FLOAT_EQ(control->getTabHeader(0)->getScaleX(), 1.5f);

    // Headers may keep their images' size instead.
    control->ignoreHeadersTextureSize(false);
    EXPECT_FALSE(control->isIgnoreHeadersTextureSize());
    // Without fitting, a header keeps its 10 x 10 image size.
    EXPECT_EQ(control->getTabHeader(2)->getContentSize(), Size(10, 10));
    control->ignoreHeadersTextureSize(true);
    EXPECT_EQ(control->getTabHeader(2)->getContentSize(), Size(80, 30));
    // Fitted to 80 x 30, the 10 wide background image is stretched by 80 / 10 = 8.
    EXPECT_FLOAT_EQ(control->getTabHeader(2)->getRendererBackground()->getScaleX(), 8.0f);

    // A resized control places everything again.
    control->setContentSize(Size(300, 100));
    // After the resize the container is 300 - 80 = 220 wide and 100 high, and the first header
    // sits at 100 - 15 = 85.
    EXPECT_EQ(control->getTabContainer(0)->getContentSize(), Size(220, 100));
    EXPECT_EQ(control->getTabHeader(0)->getPosition(), Vec2(80, 85));
}

TEST_F(TabControlTest, BadIndicesAndNodesAreRefused)
{
    TabControl* control = makeControl();
    journal.clear();
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* logged;
    };
    // One spare header and container are used for every refused insertion, and they must still be
    // unowned afterwards.
    TabHeader* spare = TabHeader::create();
    Layout* box = Layout::create();
    // With three tabs, insertion accepts 0 .. 3 and removal accepts 0 .. 2; each refused call must
    // print the given text.
    const std::vector<Case> cases = {
        {"insert at count + 1", [&] { control->insertTab(4, spare, box); }, "insert index error"},
        {"insert at -1", [&] { control->insertTab(-1, spare, box); }, "insert index error"},
        {"insert without a header", [&] { control->insertTab(0, nullptr, box); }, "no header"},
        {"insert without a container", [&] { control->insertTab(0, spare, nullptr); }, "no container"},
        {"insert an adopted header", [&] { control->insertTab(0, control->getTabHeader(1), box); },
         "already has a parent"},
        {"remove at count", [&] { control->removeTab(3); }, "no tab or remove index error"},
        {"remove at -1", [&] { control->removeTab(-1); }, "no tab or remove index error"},
    };
    for (const Case& c : cases)
    {
        // captureLog runs the call and returns what it printed.
        const std::string printed = captureLog(c.call);
        EXPECT_NE(printed.find(c.logged), std::string::npos) << c.name << ": " << printed;
        // A refused call leaves the tab count at 3.
        EXPECT_EQ(control->getTabCount(), 3u) << c.name;
    }
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(spare->getParent(), nullptr);
    // Getters return null for an index out of range, and indexOfTabHeader returns -1 for a header
    // that is not in the control.
    EXPECT_EQ(control->getTabHeader(3), nullptr);
    EXPECT_EQ(control->getTabContainer(-1), nullptr);
    EXPECT_EQ(control->indexOfTabHeader(spare), -1);

    // At count it appends, unselected.
    control->insertTab(3, spare, box);
    EXPECT_EQ(control->getTabCount(), 4u);
    // The fourth slot's centre is 3 x 50 + 25 = 175, at the top-dock height of 180.
    EXPECT_EQ(spare->getPosition(), Vec2(175, 180));
    EXPECT_FALSE(spare->isSelected());
    EXPECT_FALSE(box->isVisible());
    // A tab appended after the first does not change the selection, so its container stays hidden
    // and no callback runs.
    EXPECT_TRUE(journal.empty());

    TabControl* empty = TabControl::create();
    // An empty control refuses to remove index 0.
    const std::string printed = captureLog([&] { empty->removeTab(0); });
    EXPECT_NE(printed.find("no tab or remove index error"), std::string::npos) << printed;
}

TEST_F(TabControlTest, HeaderTitles)
{
    const std::string ttf = writeBoxFont();
    const std::string fnt = writeBitmapFont("box.FNT");
    // A new header has a title font size of 12, anchor (0.5, 0) and a hidden front cross.
    TabHeader* header = TabHeader::create("A", "red.png", "");
    ASSERT_NE(header, nullptr);
    Label* title = header->getTitleRenderer();
    EXPECT_EQ(header->getTitleText(), "A");
    EXPECT_EQ(header->getTitleFontSize(), 12);
    EXPECT_EQ(header->getAnchorPoint(), Vec2(0.5f, 0));
    EXPECT_FALSE(header->getRendererFrontCross()->isVisible());

    struct FontCase
    {
        std::string name;
        Label::LabelType type;
    };
    // A TTF file, a bitmap font file and an unknown name, which falls back to a system font drawn
    // as a string texture.
    const std::vector<FontCase> fonts = {
        {ttf, Label::LabelType::TTF},
        {fnt, Label::LabelType::BMFONT},
        {"NoSuchFontAnywhere", Label::LabelType::STRING_TEXTURE},
    };
    for (const FontCase& f : fonts)
    {
        header->setTitleFontName(f.name);
        EXPECT_EQ(title->getLabelType(), f.type) << f.name;
        EXPECT_EQ(header->getTitleFontName(), f.name);
    }

    // Sizes by kind: system and TTF fonts take it, a bitmap font only stores it.
    header->setTitleFontSize(20);
    EXPECT_EQ(title->getSystemFontSize(), 20);
    header->setTitleFontName(ttf);
    // The TTF font picks up the size of 20 stored while the system font was in use.
    EXPECT_EQ(title->getTTFConfig().fontSize, 20) << "the stored size comes along";
    header->setTitleFontSize(64);
    EXPECT_EQ(title->getTTFConfig().fontSize, 64);
    header->setTitleFontName(fnt);
    header->setTitleFontSize(40);
    EXPECT_EQ(header->getTitleFontSize(), 40);
    // With a bitmap font the size is stored and reported, and the label stays a bitmap font.
    EXPECT_EQ(title->getLabelType(), Label::LabelType::BMFONT);

    header->setTitleColor(Color4B(10, 20, 30, 40));
    EXPECT_EQ(header->getTitleColor().b, 30);
    EXPECT_EQ(header->getTitleColor().a, 40);

    // The title sits at the centre of the header.
    header->ignoreContentAdaptWithSize(false);
    header->setContentSize(Size(60, 30));
    EXPECT_EQ(title->getPosition(), Vec2(30, 15));
    header->setTitleText("AA");
    EXPECT_EQ(header->getTitleText(), "AA");
    // Changing the title text leaves the header's size alone.
    EXPECT_EQ(header->getContentSize(), Size(60, 30));
}

TEST_F(TabControlTest, Clones)
{
    TabControl* model = makeControl(Dock::RIGHT);
    model->setHeaderWidth(60);
    model->setHeaderSelectedZoom(0.2f);
    // The model has the right dock, a header width of 60 and a zoom of 0.2, which the copy must
    // carry.
    auto* copy = dynamic_cast<TabControl*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getHeaderDockPlace(), Dock::RIGHT);
    EXPECT_EQ(copy->getHeaderWidth(), 60);
    EXPECT_FLOAT_EQ(copy->getHeaderSelectedZoom(), 0.2f);
    EXPECT_EQ(copy->getTabCount(), 0u) << "tabs are not copied";
    journal.clear();
    copy->insertTab(0, TabHeader::create(), Layout::create());
    EXPECT_EQ(journal, (Journal{"changed 0 0"})) << "the callback came along";
    // Docked right with width 60, the anchor (0, 0.5) puts x at 200 - 60 = 140 and y at the first
    // row's centre, 190.
    EXPECT_EQ(copy->getTabHeader(0)->getPosition(), Vec2(140, 190));

    TabHeader* header = model->getTabHeader(1);
    header->setTitleText("A");
    auto* headerCopy = dynamic_cast<TabHeader*>(header->clone());
    ASSERT_NE(headerCopy, nullptr);
    EXPECT_EQ(headerCopy->getTitleText(), "A");
    // A cloned header belongs to no control, so its index is -1.
    EXPECT_EQ(headerCopy->getIndexInTabControl(), -1);
    EXPECT_EQ(headerCopy->getRendererBackground()->getTexture(), header->getRendererBackground()->getTexture());
    // Outside a control its taps select it and report nowhere.
    EXPECT_EQ(headerCopy->getAnchorPoint(), Vec2(0, 0.5f));
    headerCopy->setPosition(Vec2(60, 60));
    scene->addChild(headerCopy);
    journal.clear();
    // View x 85 lies 25 points right of the header's left edge at 60.
    tap(Vec2(85, 60));
    EXPECT_TRUE(headerCopy->isSelected());
    // The clone's touch and click listeners came along under the original's name, and no
    // tab-changed event appears.
    EXPECT_EQ(journal, (Journal{"h1 touch began", "h1 touch ended", "h1 click"}));
}

TEST_F(TabControlTest, HeadersOutliveTheirControl)
{
    TabControl* control = makeControl();
    TabHeader* header = control->getTabHeader(2);
    header->retain();
    // Both are retained so the control can be removed, the pool cleared and the control released
    // while the header stays alive.
    control->retain();
    control->removeFromParent();
    clearPool();
    control->release(); // the control is gone; the header lives on
    EXPECT_EQ(header->getParent(), nullptr);
    // Once the control is gone, the header has no parent and no index.
    EXPECT_EQ(header->getIndexInTabControl(), -1);

    header->setPosition(Vec2(240, 160));
    scene->addChild(header);
    header->release();
    journal.clear();
    // The header keeps its top-dock anchor (0.5, 0), so at view (240, 160) it spans y 160 .. 180,
    // which contains the tap.
    tap(Vec2(240, 170));
    EXPECT_TRUE(header->isSelected());
    // Only the header's own listeners report; no tab-changed event is logged.
    EXPECT_EQ(journal, (Journal{"h2 touch began", "h2 touch ended", "h2 click"}));
}

} // namespace
} // namespace ui_test
