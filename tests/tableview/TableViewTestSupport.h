#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Scheduler.h"
#include "extension/ScrollView.h"
#include "extension/TableView.h"
#include "controls/ControlsTestSupport.h"

namespace tableview_test {

using namespace tessera;
using extension::ScrollView;
using extension::ScrollViewDelegate;
using extension::TableView;
using extension::TableViewCell;
using extension::TableViewDataSource;
using extension::TableViewDelegate;
using menus_test::captureLog;
using menus_test::Pixel;

// Notes every scroll and zoom with the offset it saw.
class ScrollJournal : public ScrollViewDelegate
{
public:
    void scrollViewDidScroll(ScrollView* view) override { offsets.push_back(view->getContentOffset()); }
    void scrollViewDidZoom(ScrollView* view) override { zooms.push_back(view->getZoomScale()); }

    std::vector<Vec2> offsets;
    std::vector<float> zooms;
};

// A data source of `count` cells of `extent` points and a delegate, both
// writing what they are asked and told into one journal ("cell 5",
// "recycle 5", "highlight 5", ...). Cells come from dequeueCell when it has one.
class Journal : public TableViewDataSource, public TableViewDelegate
{
public:
    Size tableCellSizeForIndex(TableView*, ssize_t) override { return Size(extent, extent); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override
    {
        entries.push_back("cell " + std::to_string(idx));
        if (nullCells)
            return nullptr;
        TableViewCell* cell = reuse ? table->dequeueCell() : nullptr;
        if (!cell)
        {
            cell = TableViewCell::create();
            ++made;
        }
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }

    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void tableCellTouched(TableView*, TableViewCell* cell) override { note("touched", cell); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { note("highlight", cell); }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override { note("unhighlight", cell); }
    void tableCellWillRecycle(TableView*, TableViewCell* cell) override { note("recycle", cell); }

    std::string take()
    {
        std::string text;
        for (const std::string& entry : entries)
            text += (text.empty() ? "" : ", ") + entry;
        entries.clear();
        return text;
    }

    ssize_t count = 100;
    float extent = 50;
    bool nullCells = false;
    bool reuse = true;
    int made = 0;
    int scrolls = 0;
    std::vector<std::string> entries;

private:
    void note(const char* what, TableViewCell* cell)
    {
        entries.push_back(std::string(what) + " " + std::to_string(cell->getIdx()));
    }
};

// The indexes of the cells a table shows, in the order it keeps them.
inline std::vector<ssize_t> shown(TableView* table)
{
    std::vector<ssize_t> indexes;
    for (TableViewCell* cell : table->getUsedCells())
        indexes.push_back(cell->getIdx());
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

inline std::vector<ssize_t> range(ssize_t first, ssize_t last)
{
    std::vector<ssize_t> indexes;
    for (ssize_t i = first; i <= last; ++i)
        indexes.push_back(i);
    return indexes;
}

// The controls' view fixture (the menus' headless 480 x 320 view, a fresh
// dispatcher and running scene per test, pixels read back), with touches in
// steps and a scheduler run one frame at a time.
class TableViewTest : public controls_test::ControlsTest
{
protected:
    Touch* begin(const Vec2& at, int id = 1)
    {
        Touch* touch = touchAt(id, at);
        send(EventTouch::EventCode::BEGAN, touch);
        return touch;
    }

    void move(Touch* touch, const Vec2& to)
    {
        moveTo(touch, to);
        send(EventTouch::EventCode::MOVED, touch);
    }

    void end(Touch* touch, bool cancel = false)
    {
        send(cancel ? EventTouch::EventCode::CANCELLED : EventTouch::EventCode::ENDED, touch);
    }

    // One scheduler step per frame.
    void frames(int count, float dt = 1.0f / 60)
    {
        for (int i = 0; i < count; ++i)
            director->getScheduler()->update(dt);
    }
};

} // namespace tableview_test
