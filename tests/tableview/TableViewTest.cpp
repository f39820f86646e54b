// The table view: which cells it shows for an offset in both fill orders and
// directions, recycling before asking, dequeueing, cell touches, updates,
// inserts and removals with their guards, and data sources that misbehave.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TableViewTestSupport.h"

namespace tableview_test {
namespace {

using Order = TableView::VerticalFillOrder;

// A 200 x 200 table whose lower left corner is at (100, 60).
TableView* makeTable(Node* parent, Journal& journal)
{
    // The journal is the data source with its defaults of 100 cells 50 points high, so the content
    // is 5000 points tall behind a 200-point view.
    TableView* table = TableView::create(&journal, Size(200, 200));
    EXPECT_NE(table, nullptr);
    table->setPosition(100, 60);
    // The same journal is the delegate, so highlights, recycles, touches and scrolls all land in
    // the one list that take() reads back.
    table->setDelegate(&journal);
    parent->addChild(table);
    return table;
}

TEST_F(TableViewTest, ShowsTheCellsOfItsOffsetInBothFillOrders)
{
    Journal journal;
    TableView* table = makeTable(scene, journal);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getContentSize().height, 5000);
    // -4800 is -(5000 - 200), which puts the view at the top of the content; in bottom-up order
    // the top holds the highest indexes, hence cells 96 to 99.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -4800));
    EXPECT_EQ(table->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(table->getVerticalFillOrder(), Order::BOTTOM_UP);
    EXPECT_EQ(shown(table), range(96, 99));
    EXPECT_EQ(journal.take(), "cell 96, cell 97, cell 98, cell 99");
    EXPECT_EQ(table->cellAtIndex(96)->getPosition(), Vec2(0, 4800)) << "cell 0 at the bottom";

    table->setVerticalFillOrder(Order::BOTTOM_UP);
    EXPECT_EQ(journal.take(), "") << "the same order changes nothing";

    // At this offset five cells, 39 to 43, are shown, and the order change below must recycle all
    // of them before it asks for cells 0 to 3.
    table->setContentOffset(Vec2(0, -2000));
    journal.take();
    table->setVerticalFillOrder(Order::TOP_DOWN);
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -4800)) << "back to the top";
    EXPECT_EQ(shown(table), range(0, 3));
    EXPECT_EQ(journal.take(),
              "recycle 39, recycle 40, recycle 41, recycle 42, recycle 43, cell 0, cell 1, cell 2, cell 3");
    // Four cells were made at first and one more at offset -2000. The four top-down cells all come
    // from the free list, so the count stays at five and one freed cell is left over.
    EXPECT_EQ(journal.made, 5) << "the recycled cells came back";
    // Top-down places cell i at 5000 - (i + 1) * 50, which is 4950 for cell 0.
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 4950)) << "cell 0 at the top";
    EXPECT_EQ(table->getFreedCells().size(), 1);
}

TEST_F(TableViewTest, RecyclesBeforeAskingAndDequeuesOldestFirst)
{
    Journal journal;
    TableView* table = makeTable(scene, journal);
    ASSERT_NE(table, nullptr);
    journal.take();
    EXPECT_EQ(table->dequeueCell(), nullptr) << "nothing recycled yet";

    // Offset -4725 shows content y 4725 to 4925, cells 94 to 98. Cell 99 is recycled first, so the
    // request for 94 dequeues its cell and only 95 needs a new one, the fifth made.
    table->setContentOffset(Vec2(0, -4725));
    EXPECT_EQ(shown(table), range(94, 98));
    EXPECT_EQ(journal.take(), "recycle 99, cell 94, cell 95");
    EXPECT_EQ(journal.made, 5);

    // With reuse off the data source always creates cells, so the recycled ones stay in the free
    // list for dequeueCell to hand back below.
    journal.reuse = false;
    TableViewCell* cell98 = table->cellAtIndex(98);
    TableViewCell* cell97 = table->cellAtIndex(97);
    table->setContentOffset(Vec2(0, -4625));
    EXPECT_EQ(shown(table), range(92, 96));
    EXPECT_EQ(journal.take(), "recycle 98, recycle 97, cell 92, cell 93");
    // Cell 98 was recycled before 97, and it comes out first.
    EXPECT_EQ(table->dequeueCell(), cell98);
    EXPECT_EQ(cell98->getIdx(), -1);
    EXPECT_EQ(table->dequeueCell(), cell97);
    EXPECT_EQ(table->dequeueCell(), nullptr);
    EXPECT_EQ(journal.scrolls, 2) << "the delegate hears each scroll";
}

TEST_F(TableViewTest, CellTouches)
{
    Journal journal;
    TableView* table = makeTable(scene, journal);
    ASSERT_NE(table, nullptr);
    // Drop the initial cell requests so that each case's string holds only its own calls.
    journal.take();
    // Cell 97 lies from y 110 to 160 on the screen, cell 96 from 60 to 110.
    struct Case
    {
        const char* label;
        std::function<void()> run;
        const char* calls;
    } cases[] = {
        {"tap", [&] { end(begin(Vec2(200, 130))); }, "highlight 97, unhighlight 97, touched 97"},
        {"drag",
         [&] {
             // A 15-point move after the press turns the tap into a drag: the cell is
             // unhighlighted and no touch is reported.
             Touch* touch = begin(Vec2(200, 130));
             move(touch, Vec2(200, 145));
             end(touch);
         },
         "highlight 97, unhighlight 97"},
        {"ends outside the table",
         [&] {
             // The press lands 3 points above the table's bottom edge at y 60, inside cell 96, and
             // the move then leaves the table at y 57.
             Touch* touch = begin(Vec2(200, 63));
             move(touch, Vec2(200, 57));
             end(touch);
         },
         "highlight 96, unhighlight 96"},
        {"cancelled", [&] { end(begin(Vec2(200, 130)), true); }, "highlight 97, unhighlight 97"},
        {"a second finger",
         [&] {
             // The second press lands in cell 99. The expected calls show that once a second
             // finger is down, releasing the first reports no touch.
             Touch* first = begin(Vec2(200, 130), 1);
             Touch* second = begin(Vec2(200, 230), 2);
             end(second);
             end(first);
         },
         "highlight 97, unhighlight 97"},
        {"the cell is recycled under the finger",
         [&] {
             // y 240 lies in cell 99, which spans 210 to 260 at the top of the view. The jump to
             // -4600 scrolls it away, and the expected calls show its unhighlight coming before
             // its recycle.
             Touch* touch = begin(Vec2(200, 240));
             table->setContentOffset(Vec2(0, -4600));
             end(touch);
         },
         "highlight 99, unhighlight 99, recycle 99, recycle 98, recycle 97, cell 91, cell 92, cell 93, cell 94, cell "
         "95"},
        {"the table reloads under the finger",
         [&] {
             // The previous case left the offset at -4600, so y 130 now lands on cell 93.
             // reloadData unhighlights it, recycles every shown cell and asks for 96 to 99 again.
             Touch* touch = begin(Vec2(200, 130));
             table->reloadData();
             end(touch);
         },
         "highlight 93, unhighlight 93, recycle 96, recycle 91, recycle 92, recycle 93, recycle 94, recycle 95, "
         "cell 96, cell 97, cell 98, cell 99"},
    };
    // All cases share one table and one journal, so each case starts from the offset and cells
    // that the previous one left.
    for (const Case& c : cases)
    {
        c.run();
        table->unscheduleAllCallbacks(); // no glide between the cases
        EXPECT_EQ(journal.take(), c.calls) << c.label;
        // However the touch ended, the table keeps no touched cell afterwards.
        EXPECT_EQ(table->getTouchedCell(), nullptr) << c.label;
    }
}

// Takes the table out of the scene when a cell is touched.
class Leaving : public Journal
{
public:
    void tableCellTouched(TableView* table, TableViewCell* cell) override
    {
        Journal::tableCellTouched(table, cell);
        // The removal happens inside the touch-end handling, so the table must finish that
        // handling after the scene has let go of it.
        table->removeFromParent();
    }
};

TEST_F(TableViewTest, ATableRemovedByItsDelegateFinishesTheTouch)
{
    Leaving journal;
    TableView* table = makeTable(scene, journal);
    ASSERT_NE(table, nullptr);
    clearPool(); // the scene holds the last reference
    const ssize_t children = scene->getChildrenCount();
    journal.take();
    end(begin(Vec2(200, 130)));
    // The whole tap sequence is still noted, even though the table left the scene partway through
    // it.
    EXPECT_EQ(journal.take(), "highlight 97, unhighlight 97, touched 97");
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
}

TEST_F(TableViewTest, RemovingAndInsertingCells)
{
    Journal journal;
    TableView* table = makeTable(scene, journal);
    ASSERT_NE(table, nullptr);
    // In top-down order the indexes count from the top of the content.
    table->setVerticalFillOrder(Order::TOP_DOWN);
    // Offset -4675 shows content y 4675 to 4875, which is 125 to 325 points down from the top:
    // cells 2 to 6.
    table->setContentOffset(Vec2(0, -4675));
    EXPECT_EQ(shown(table), range(2, 6));
    journal.take();

    TableViewCell* former4 = table->cellAtIndex(4);
    TableViewCell* former5 = table->cellAtIndex(5);
    // The data source must already report 99 cells when the removal happens, to match the row that
    // goes.
    journal.count = 99;
    table->removeCellAtIndex(3);
    EXPECT_EQ(journal.take(), "recycle 3");
    EXPECT_EQ(shown(table), range(2, 5));
    // Cells past the removed index move down by one index.
    EXPECT_EQ(table->cellAtIndex(3), former4);
    EXPECT_EQ(table->cellAtIndex(4), former5);
    // Top-down puts index 3 at 5000 - 4 * 50 = 4800.
    EXPECT_EQ(former4->getPosition(), Vec2(0, 5000 - 150 - 50)) << "placed anew";
    // The positions list keeps count + 1 entries, here 99 + 1.
    EXPECT_EQ(table->getCellPositions().size(), 100u);
    EXPECT_EQ(table->getContentSize().height, 5000) << "the content size is left";
    // Setting the same offset refills the view. Index 6 lost its cell in the shift and is the only
    // index asked for.
    table->setContentOffset(table->getContentOffset());
    EXPECT_EQ(journal.take(), "cell 6") << "only the index without a cell";

    journal.count = 100;
    TableViewCell* former3 = table->cellAtIndex(3);
    // Inserting asks for the new index and shifts later cells up. No cell is recycled, so six
    // cells, 2 to 7, are shown.
    table->insertCellAtIndex(3);
    EXPECT_EQ(journal.take(), "cell 3");
    EXPECT_EQ(shown(table), range(2, 7));
    EXPECT_EQ(table->cellAtIndex(4), former3);
    EXPECT_EQ(table->getContentSize().height, 5000);

    // Updating a shown index recycles its cell before asking for a new one.
    table->updateCellAtIndex(5);
    EXPECT_EQ(journal.take(), "recycle 5, cell 5");
    EXPECT_EQ(shown(table), range(2, 7));

    // Out of range, or not shown: nothing.
    for (ssize_t idx : {ssize_t(-1), ssize_t(100), ssize_t(150)})
    {
        // -1 is below the first index, 100 is one past the last of 100 cells, and 150 is further
        // out.
        table->updateCellAtIndex(idx);
        table->insertCellAtIndex(idx);
        table->removeCellAtIndex(idx);
    }
    // Index 50 is in range but has no shown cell, so removing it notes nothing.
    table->removeCellAtIndex(50);
    EXPECT_EQ(journal.take(), "");
    EXPECT_EQ(shown(table), range(2, 7));
}

// Changes the table from inside tableCellWillRecycle, once per arming.
class Meddler : public Journal
{
public:
    void tableCellWillRecycle(TableView* table, TableViewCell* cell) override
    {
        Journal::tableCellWillRecycle(table, cell);
        if (!armed)
            return;
        // armed is cleared before meddle runs, so any recycles the meddling itself causes pass
        // through as plain notes and do not meddle again.
        armed = false;
        meddle(table, cell);
    }

    // Set per case; it receives the table and the cell being recycled.
    std::function<void(TableView*, TableViewCell*)> meddle;
    bool armed = false;
};

// Every cell in one list once, the index set matching the cells, shown
// cells in the container and recycled ones out of it.
void expectConsistent(TableView* table, const char* label)
{
    std::vector<TableViewCell*> seen;
    for (TableViewCell* cell : table->getUsedCells())
    {
        // Each shown cell must be the one that cellAtIndex returns for its own index.
        EXPECT_EQ(table->cellAtIndex(cell->getIdx()), cell) << label << ": cell " << cell->getIdx();
        EXPECT_EQ(cell->getParent(), table->getContainer()) << label;
        seen.push_back(cell);
    }
    for (TableViewCell* cell : table->getFreedCells())
    {
        // Freed cells must be detached and carry index -1.
        EXPECT_EQ(cell->getParent(), nullptr) << label;
        EXPECT_EQ(cell->getIdx(), -1) << label;
        seen.push_back(cell);
    }
    // After sorting, any pointer kept in both lists, or twice in one list, sits next to its copy,
    // where adjacent_find finds it.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << label << ": a cell in two places";
}

TEST_F(TableViewTest, DelegatesThatChangeTheTableWhileItRecycles)
{
    struct Case
    {
        const char* label;
        std::function<void(TableView*, TableViewCell*)> meddle;
        // This is the cell count the data source reports once the meddling starts; 0 makes the
        // nested reload empty the table.
        ssize_t countAfter;
    } cases[] = {
        {"reloads", [](TableView* table, TableViewCell*) { table->reloadData(); }, 100},
        {"empties and reloads", [](TableView* table, TableViewCell*) { table->reloadData(); }, 0},
        {"updates the row going",
         [](TableView* table, TableViewCell* cell) { table->updateCellAtIndex(cell->getIdx()); }, 100},
        {"updates another row", [](TableView* table, TableViewCell*) { table->updateCellAtIndex(97); }, 100},
    };
    for (const Case& c : cases)
    {
        Meddler journal;
        TableView* table = makeTable(scene, journal);
        ASSERT_NE(table, nullptr);
        // The count is switched before the meddling call, so a reload inside it sees the new
        // count.
        journal.meddle = [&](TableView* t, TableViewCell* cell) {
            journal.count = c.countAfter;
            c.meddle(t, cell);
        };
        // While scrolling, then while reloading.
        journal.armed = true;
        // Offset -4725 recycles cell 99, which fires the armed meddling partway through the
        // scroll.
        table->setContentOffset(Vec2(0, -4725));
        expectConsistent(table, c.label);
        // Restore 100 cells and re-arm, so that the reload's own recycling meddles a second time.
        journal.count = 100;
        journal.armed = true;
        table->reloadData();
        expectConsistent(table, c.label);

        journal.count = c.countAfter;
        table->reloadData();
        // range(0, -1) is empty, because with no cells nothing is shown.
        EXPECT_EQ(shown(table), c.countAfter ? range(96, 99) : range(0, -1)) << c.label;
        expectConsistent(table, c.label);
        // Each case adds a fresh table, so the old one is taken out of the scene here.
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, HorizontalTablesAndIndexesAtOffsets)
{
    Journal journal;
    TableView* table = makeTable(scene, journal);
    ASSERT_NE(table, nullptr);
    struct Case
    {
        float at;
        ssize_t index;
    } cases[] = {{-1, 0}, {0, 0}, {25, 0}, {50, 0}, {75, 1}, {4800, 96}, {4999, 99}, {5000, 99}, {5001, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(table->indexFromOffset(Vec2(0, c.at)), c.index) << c.at;
    table->setVerticalFillOrder(Order::TOP_DOWN);
    // Top-down measures from the top: 5000 - 4925 = 75 points down falls in cell 1.
    EXPECT_EQ(table->indexFromOffset(Vec2(0, 5000)), 0);
    EXPECT_EQ(table->indexFromOffset(Vec2(0, 4925)), 1);

    table->setDirection(ScrollView::Direction::HORIZONTAL);
    // After reloadData the content runs 100 * 50 = 5000 points along x and keeps the view's 200
    // points in y.
    table->reloadData();
    EXPECT_EQ(table->getContentSize().width, 5000);
    EXPECT_EQ(table->getContentSize().height, 200);
    // The offset comes back to zero, the left end, so cells 0 to 3 are shown.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(shown(table), range(0, 3));
    EXPECT_EQ(table->cellAtIndex(1)->getPositionX(), 50);
    EXPECT_EQ(table->indexFromOffset(Vec2(75, 4000)), 1) << "x alone counts";
    // Offset -1010 shows x 1010 to 1210, which is 20.2 to 24.2 cell widths: cells 20 to 24.
    table->setContentOffset(Vec2(-1010, 0));
    EXPECT_EQ(shown(table), range(20, 24));
}

TEST_F(TableViewTest, MisbehavingDataSources)
{
    TableView* none = nullptr;
    // Without a data source, create logs a line and returns null.
    std::string printed = captureLog([&] { none = TableView::create(nullptr, Size(200, 200)); });
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(printed.find("tessera: TableView: create needs a data source"), std::string::npos) << printed;

    Journal journal;
    TableView* table = makeTable(scene, journal);
    ASSERT_NE(table, nullptr);
    journal.take();

    struct Case
    {
        const char* label;
        ssize_t count;
        bool nullCells;
        const char* logged; // null: nothing about the table
        // The expected length of the positions list, which is count + 1 for the cells accepted.
        size_t positions;
        std::string calls;
    } cases[] = {
        {"negative count", -5, false, nullptr, 1, ""},
        {"too many cells", (ssize_t(1) << 24) + 1, false, "tessera: TableView: 16777217 cells refused", 1, ""},
        {"null cells", 3, true, "tessera: TableView: the data source gave no cell for index 0", 4,
         "cell 0, cell 1, cell 2, cell 0, cell 1, cell 2"},
    };
    for (const Case& c : cases)
    {
        // Each case reloads the same table, so the new count and nullCells setting take effect
        // through reloadData.
        journal.count = c.count;
        journal.nullCells = c.nullCells;
        printed = captureLog([&] { table->reloadData(); });
        // When no line is expected, the check is that no table message appears at all; otherwise
        // the given line must appear.
        EXPECT_EQ(printed.find(c.logged ? c.logged : "tessera: TableView") != std::string::npos, c.logged != nullptr)
            << c.label << ": " << printed;
        EXPECT_TRUE(table->getUsedCells().empty()) << c.label;
        // A negative count and a refused count both leave a single position, as zero cells do;
        // three null cells still leave 3 + 1.
        EXPECT_EQ(table->getCellPositions().size(), c.positions) << c.label;
        // Recycling what the previous case showed is not what this case looks at.
        std::string calls = journal.take();
        // Only the text from the first cell request onward is compared, which drops the leading
        // recycle notes.
        const size_t cell = calls.find("cell ");
        EXPECT_EQ(cell == std::string::npos ? "" : calls.substr(cell), c.calls) << c.label;
    }
    // The last case's count of 3 sets the content to 3 * 50 = 150 points, even though no cell was
    // kept.
    EXPECT_EQ(table->getContentSize().height, 150);
}

} // namespace
} // namespace tableview_test
