#pragma once

#include <sys/types.h>

#include <vector>

#include "core/Vector.h"
#include "extension/ScrollView.h"
#include "extension/TableViewCell.h"

namespace tessera {
namespace extension {

class TableView;

// What a table shows: how many cells, their sizes and the cells themselves.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx) = 0;
    virtual Size cellSizeForTable(TableView*) { return Size::ZERO; }
    // A new cell or one from dequeueCell.
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

// Hears a table's scrolls and what happens to its cells.
class TableViewDelegate : public ScrollViewDelegate
{
public:
    virtual void tableCellTouched(TableView*, TableViewCell*) {}
    virtual void tableCellHighlight(TableView*, TableViewCell*) {}
    virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

// A one-column (or one-row) list on a scroll view that makes only the
// visible cells and hands the others back for reuse. The table is its own
// scroll delegate: every change of the offset updates the visible cells.
class TableView : public ScrollView, public ScrollViewDelegate
{
public:
    // Public for scripts' new: such an object is not initialised.
    TableView() = default;
    enum class VerticalFillOrder
    {
        TOP_DOWN,
        BOTTOM_UP,
    };

    // More cells than this are refused.
    static constexpr ssize_t kMaxCellCount = ssize_t(1) << 24;

    // Null with a log line without a data source.
    static TableView* create(TableViewDataSource* dataSource, const Size& size);
    static TableView* create(TableViewDataSource* dataSource, const Size& size, Node* container);

    bool initWithViewSize(const Size& size, Node* container = nullptr);

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }
    TableViewDataSource* getDataSource() const { return _dataSource; }
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() const { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

    void updateCellAtIndex(ssize_t idx);
    void insertCellAtIndex(ssize_t idx);
    void removeCellAtIndex(ssize_t idx);
    void reloadData();
    // The oldest recycled cell, autoreleased; null when there is none.
    TableViewCell* dequeueCell();
    TableViewCell* cellAtIndex(ssize_t idx);

    void scrollViewDidScroll(ScrollView* view) override;
    // Recomputes the content size from the cell positions (reached by scripts).
    void _updateContentSize();
    void scrollViewDidZoom(ScrollView*) override {}

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    const Vector<TableViewCell*>& getUsedCells() const { return _cellsUsed; }
    const Vector<TableViewCell*>& getFreedCells() const { return _cellsFreed; }
    const std::vector<float>& getCellPositions() const { return _vCellsPositions; }
    // The cell under the current single touch, if any.
    TableViewCell* getTouchedCell() const { return _touchedCell; }
    // The cell at an offset in the container (-1 past the last cell).
    ssize_t indexFromOffset(const Vec2& offset) { return _indexFromOffset(offset); }

protected:
    ~TableView() override;

    // The data source's count, 0 when it is below 0 or refused.
    ssize_t cellCount();
    ssize_t indexAt(Vec2 offset, ssize_t count);
    void updateCell(ssize_t idx, ssize_t count);
    ssize_t updateCellPositions();
    void updateContentSize(ssize_t count);
    ssize_t __indexFromOffset(const Vec2& offset, ssize_t count);
    ssize_t _indexFromOffset(Vec2 offset);
    Vec2 __offsetFromIndex(ssize_t index);
    Vec2 _offsetFromIndex(ssize_t index);
    void _moveCellOutOfSight(TableViewCell* cell);
    void _setIndexForCell(ssize_t index, TableViewCell* cell);
    void _addCellIfNecessary(TableViewCell* cell);
    void _updateCellPositions();
    void forgetDelegatesOf(Ref* holder) override;
    // Tells the delegate the touched cell is no longer under the finger and forgets it.
    void releaseTouchedCell();

    bool hasIndex(ssize_t idx) const;
    void addIndex(ssize_t idx);
    void removeIndex(ssize_t idx);

    TableViewCell* _touchedCell = nullptr;
    VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
    // The used indexes, sorted (a set that allocates nothing once warm).
    std::vector<ssize_t> _indices;
    std::vector<float> _vCellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    Direction _oldDirection = Direction::NONE;
    bool _isUsedCellsDirty = false;
    ssize_t _refusedCount = 0;
};

} // namespace extension
} // namespace tessera
