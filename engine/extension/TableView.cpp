/*
 * Shows a long list of cells from a data source while keeping only the visible ones as children of
 * the container and parking the rest in a freed list for reuse. The positions vector holds each
 * cell's start along the scroll axis plus one last entry for the total length, and the content
 * size and all index lookups come from it. The table is its own scroll delegate, so every offset
 * change runs scrollViewDidScroll, which binary-searches the visible index range, recycles cells
 * outside it and asks the data source for missing ones. Used cells stay sorted by index, lazily
 * after a change, beside a sorted vector of shown indices. One finger highlights the cell under
 * it; a move, a second finger or a cancel removes the highlight, and an end inside the table's box
 * reports the touch.
 */
#include "extension/TableView.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/Log.h"
#include "core/Touch.h"

namespace tessera {
namespace extension {

// --- creation -------------------------------------------------------------------------------------

TableView* TableView::create(TableViewDataSource* dataSource, const Size& size)
{
    // A null container leaves the choice of container to ScrollView::initWithViewSize.
    return create(dataSource, size, nullptr);
}

TableView* TableView::create(TableViewDataSource* dataSource, const Size& size, Node* container)
{
    // A null data source is refused before any object is made.
    TS_RETURN_IF(!dataSource, nullptr, "tessera: TableView: create needs a data source");
    return createWith(new (std::nothrow) TableView(), [&](TableView* table) {
        if (!table->initWithViewSize(size, container))
            return false;
        // The data source is set before positions and content size are computed, because both ask
        // it for the count and the sizes.
        table->setDataSource(dataSource);
        // Positions come first: the content size reads their last entry.
        table->_updateCellPositions();
        table->_updateContentSize();
        return true;
    });
}

TableView::~TableView() = default;

bool TableView::initWithViewSize(const Size& size, Node* container)
{
    if (!ScrollView::initWithViewSize(size, container))
        return false;
    _indices.clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    // ScrollView's delegate slot, not the cell delegate, so the table hears its own offset
    // changes.
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (_vordering == order)
        return;
    _vordering = order;
    // Shown cells are placed by the fill order, so they are rebuilt only when some are shown.
    if (!_cellsUsed.empty())
        reloadData();
}

// Negative counts give 0, and counts above kMaxCellCount are treated as 0, so e.g. a data source
// answering -3 shows nothing. An accepted count resets _refusedCount, so a later refusal of the
// same count is logged again.
ssize_t TableView::cellCount()
{
    const ssize_t count = _dataSource ? _dataSource->numberOfCellsInTableView(this) : 0;
    if (count <= kMaxCellCount)
    {
        _refusedCount = 0;
        return count > 0 ? count : 0;
    }
    // Logged once per refused count: the count is asked at every scroll.
    if (count != _refusedCount)
        log("tessera: TableView: %zd cells refused, at most %zd are shown", count, kMaxCellCount);
    _refusedCount = count;
    return 0;
}

// --- the used-index set ---------------------------------------------------------------------------

bool TableView::hasIndex(ssize_t idx) const { return std::binary_search(_indices.begin(), _indices.end(), idx); }

// Keeps _indices sorted and free of duplicates: adding 4 to [2, 5] gives [2, 4, 5], and adding 5
// again changes nothing.
void TableView::addIndex(ssize_t idx)
{
    auto it = std::lower_bound(_indices.begin(), _indices.end(), idx);
    if (it == _indices.end() || *it != idx)
        _indices.insert(it, idx);
}

void TableView::removeIndex(ssize_t idx)
{
    auto it = std::lower_bound(_indices.begin(), _indices.end(), idx);
    if (it != _indices.end() && *it == idx)
        _indices.erase(it);
}

// --- cells ----------------------------------------------------------------------------------------

void TableView::reloadData()
{
    // NONE forces updateContentSize to reset the content offset to the start.
    _oldDirection = Direction::NONE;
    // Released before the cells are recycled, so the highlight never names a freed cell.
    releaseTouchedCell();
    // Taken out first: a delegate may change the table while it hears of each cell.
    Vector<TableViewCell*> used(std::move(_cellsUsed));
    _cellsUsed.clear();
    _indices.clear();
    for (TableViewCell* cell : used)
    {
        if (_tableViewDelegate)
            _tableViewDelegate->tableCellWillRecycle(this, cell);
        _cellsFreed.pushBack(cell);
        // Each cell leaves the container without cleanup, so it can be reused as it is.
        cell->reset();
        if (cell->getParent() == _container)
            _container->removeChild(cell, false);
    }
    const ssize_t count = updateCellPositions();
    updateContentSize(count);
    // Refills the visible cells from the data source.
    if (count > 0)
        scrollViewDidScroll(this);
}

TableViewCell* TableView::cellAtIndex(ssize_t idx)
{
    // The binary search turns away unshown indices before the linear scan.
    if (!hasIndex(idx))
        return nullptr;
    for (TableViewCell* cell : _cellsUsed)
        if (cell->getIdx() == idx)
            return cell;
    return nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx) { updateCell(idx, cellCount()); }

void TableView::updateCell(ssize_t idx, ssize_t count)
{
    // Out-of-range indices are ignored; a count above 0 also means a data source exists, since
    // cellCount gives 0 without one.
    if (idx == TableViewCell::INVALID_INDEX || count == 0 || idx > count - 1 || idx < 0)
        return;
    // The shown cell goes to the freed list first, so the data source may get it back from
    // dequeueCell.
    if (TableViewCell* shown = cellAtIndex(idx))
        _moveCellOutOfSight(shown);
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    TS_RETURN_VOID_IF(!cell, "tessera: TableView: the data source gave no cell for index %zd", idx);
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

void TableView::insertCellAtIndex(ssize_t idx)
{
    if (idx == TableViewCell::INVALID_INDEX)
        return;
    const ssize_t count = cellCount();
    if (count == 0 || idx > count - 1 || idx < 0)
        return;
    if (cellAtIndex(idx))
    {
        // From the last one down, so that no two cells share an index meanwhile.
        std::vector<TableViewCell*> moved;
        for (TableViewCell* cell : _cellsUsed)
            if (cell->getIdx() >= idx)
                moved.push_back(cell);
        std::sort(moved.begin(), moved.end(),
                  [](TableViewCell* a, TableViewCell* b) { return a->getIdx() > b->getIdx(); });
        for (TableViewCell* cell : moved)
            _setIndexForCell(cell->getIdx() + 1, cell);
    }
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    if (cell)
    {
        // A cell not yet used keeps _indices unchanged here; _addCellIfNecessary adds its index.
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    }
    else
    {
        log("tessera: TableView: the data source gave no cell for index %zd", idx);
    }
    updateContentSize(updateCellPositions());
}

// Unlike insertion, the count here is the one before removal.
void TableView::removeCellAtIndex(ssize_t idx)
{
    if (idx == TableViewCell::INVALID_INDEX)
        return;
    const ssize_t count = cellCount();
    if (count == 0 || idx > count - 1 || idx < 0)
        return;
    TableViewCell* cell = cellAtIndex(idx);
    if (!cell)
        return;
    _moveCellOutOfSight(cell);
    _updateCellPositions();
    std::vector<TableViewCell*> moved;
    for (TableViewCell* used : _cellsUsed)
        if (used->getIdx() > idx)
            moved.push_back(used);
    // Ascending for the same reason as insertion: cells 4 and 5 after removing 3 become 3, then 4.
    std::sort(moved.begin(), moved.end(), [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    for (TableViewCell* used : moved)
        _setIndexForCell(used->getIdx() - 1, used);
}

TableViewCell* TableView::dequeueCell()
{
    if (_cellsFreed.empty())
        return nullptr;
    // The oldest freed cell is handed out; null lets the data source make a new one.
    TableViewCell* cell = _cellsFreed.at(0);
    // Retained before the erase so the vector's release cannot free it; the autorelease then gives
    // the caller a cell it need not release.
    cell->retain();
    _cellsFreed.erase(0);
    cell->autorelease();
    return cell;
}

void TableView::releaseTouchedCell()
{
    if (!_touchedCell)
        return;
    TableViewCell* cell = _touchedCell;
    // Cleared before the delegate hears of it, so a delegate that re-enters sees no touched cell
    // and cannot cause a second unhighlight.
    _touchedCell = nullptr;
    if (_tableViewDelegate)
        _tableViewDelegate->tableCellUnhighlight(this, cell);
}

void TableView::_moveCellOutOfSight(TableViewCell* cell)
{
    // No later call may name a cell that went back for reuse.
    if (cell == _touchedCell)
        releaseTouchedCell();
    if (_tableViewDelegate)
    {
        // Kept alive across the delegate call, which may drop the cell from the used list.
        cell->retain();
        _tableViewDelegate->tableCellWillRecycle(this, cell);
        // The delegate may have recycled it already (a reload, an update of its row).
        const bool stillUsed = _cellsUsed.contains(cell);
        cell->release();
        // Already recycled by the delegate: pushing it again would put it twice in the freed list.
        if (!stillUsed)
            return;
    }
    _cellsFreed.pushBack(cell);
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;
    // The index is removed while the cell still holds it, before reset.
    removeIndex(cell->getIdx());
    cell->reset();
    if (cell->getParent() == _container)
        _container->removeChild(cell, false);
}

void TableView::_setIndexForCell(ssize_t index, TableViewCell* cell)
{
    // A zero anchor makes the position the cell's corner.
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(_offsetFromIndex(index));
    const ssize_t old = cell->getIdx();
    // Only used cells with a valid old index are renumbered in _indices; new cells are added by
    // _addCellIfNecessary.
    if (old != index && old != TableViewCell::INVALID_INDEX && _cellsUsed.contains(cell))
    {
        removeIndex(old);
        addIndex(index);
    }
    cell->setIdx(index);
}

void TableView::_addCellIfNecessary(TableViewCell* cell)
{
    if (cell->getParent() != _container)
        _container->addChild(cell);
    if (!_cellsUsed.contains(cell))
        _cellsUsed.pushBack(cell);
    addIndex(cell->getIdx());
    // A cell pushed at the end can break the index order of the used list.
    _isUsedCellsDirty = true;
}

void TableView::forgetDelegatesOf(Ref* holder)
{
    ScrollView::forgetDelegatesOf(holder);
    bool sourceGone = false;
    forEachHeld(holder, [&](Ref* held) {
        // Held objects are matched to each delegate interface by dynamic_cast.
        if (_tableViewDelegate && dynamic_cast<TableViewDelegate*>(held) == _tableViewDelegate)
            _tableViewDelegate = nullptr;
        if (_dataSource && dynamic_cast<TableViewDataSource*>(held) == _dataSource)
        {
            _dataSource = nullptr;
            sourceGone = true;
        }
    });
    if (sourceGone)
        reloadData();
}

// --- geometry -------------------------------------------------------------------------------------

void TableView::_updateCellPositions() { updateCellPositions(); }

ssize_t TableView::updateCellPositions()
{
    const ssize_t count = cellCount();
    // Count plus one entries; a count of 0 leaves a single 0.
    _vCellsPositions.resize(static_cast<size_t>(count) + 1, 0.0f);
    if (count <= 0)
        return count;
    float current = 0.0f;
    for (ssize_t i = 0; i < count; ++i)
    {
        _vCellsPositions[static_cast<size_t>(i)] = current;
        const Size size = _dataSource->tableCellSizeForIndex(this, i);
        // Width along a horizontal table, height for any other direction: heights 40, 60 and 50
        // give [0, 40, 100, 150].
        current += _direction == Direction::HORIZONTAL ? size.width : size.height;
    }
    _vCellsPositions[static_cast<size_t>(count)] = current;
    return count;
}

void TableView::_updateContentSize() { updateContentSize(cellCount()); }

void TableView::updateContentSize(ssize_t count)
{
    Size size = Size::ZERO;
    if (count > 0 && static_cast<size_t>(count) < _vCellsPositions.size())
    {
        const float length = _vCellsPositions[static_cast<size_t>(count)];
        // The long axis takes the total length and the other the view's size: a 320 x 480 vertical
        // view over 150 gives 320 x 150.
        size = _direction == Direction::HORIZONTAL ? Size(length, _viewSize.height) : Size(_viewSize.width, length);
    }
    setContentSize(size);
    // The offset is reset only when the direction changed or a reload set NONE: horizontal to
    // zero, otherwise to the minimum y offset.
    if (_oldDirection != _direction)
    {
        if (_direction == Direction::HORIZONTAL)
            setContentOffset(Vec2::ZERO);
        else
            setContentOffset(Vec2(0, minContainerOffset().y));
        _oldDirection = _direction;
    }
}

Vec2 TableView::__offsetFromIndex(ssize_t index)
{
    // Indices outside the positions give 0.
    const float position = index >= 0 && static_cast<size_t>(index) < _vCellsPositions.size()
                               ? _vCellsPositions[static_cast<size_t>(index)]
                               : 0.0f;
    return _direction == Direction::HORIZONTAL ? Vec2(position, 0) : Vec2(0, position);
}

Vec2 TableView::_offsetFromIndex(ssize_t index)
{
    Vec2 offset = __offsetFromIndex(index);
    // Top-down flips each cell: with container height 150, cell 1 starting at 40 with height 60
    // sits at y = 150 - 40 - 60 = 50.
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y =
            _container->getContentSize().height - offset.y - _dataSource->tableCellSizeForIndex(this, index).height;
    return offset;
}

ssize_t TableView::__indexFromOffset(const Vec2& offset, ssize_t count)
{
    if (count <= 0)
        return 0;
    // The positions may lag behind a count the data source changed: search what is known.
    const ssize_t known = static_cast<ssize_t>(_vCellsPositions.size()) - 1;
    ssize_t low = 0;
    ssize_t high = std::min(count, known) - 1;
    const float search = _direction == Direction::HORIZONTAL ? offset.x : offset.y;
    // Finds the cell whose span holds the search value; with [0, 40, 100, 150] the value 40 first
    // meets index 1, so it goes to cell 1.
    while (high >= low)
    {
        const ssize_t index = low + (high - low) / 2;
        const float cellStart = _vCellsPositions[static_cast<size_t>(index)];
        const float cellEnd = _vCellsPositions[static_cast<size_t>(index) + 1];
        if (search >= cellStart && search <= cellEnd)
            return index;
        if (search < cellStart)
            high = index - 1;
        else
            low = index + 1;
    }
    // Below every cell gives 0 (e.g. -10), past every known cell gives -1 (e.g. 200, where low
    // ends at 3).
    return low <= 0 ? 0 : -1;
}

ssize_t TableView::_indexFromOffset(Vec2 offset) { return indexAt(offset, cellCount()); }

ssize_t TableView::indexAt(Vec2 offset, ssize_t count)
{
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y = _container->getContentSize().height - offset.y;
    ssize_t index = __indexFromOffset(offset, count);
    // Indices beyond the count are reported as -1.
    if (index != -1 && index > count - 1)
        index = -1;
    return index;
}

// --- scrolling ------------------------------------------------------------------------------------

void TableView::scrollViewDidScroll(ScrollView*)
{
    const ssize_t count = cellCount();
    if (count == 0 || !_container)
        return;
    if (_isUsedCellsDirty)
    {
        // Both trimming loops below rely on the used list sorted by index.
        _isUsedCellsDirty = false;
        std::sort(_cellsUsed.begin(), _cellsUsed.end(),
                  [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }

    // The view's size in container units, so a zoomed container shows fewer cells.
    const float viewHeight = _viewSize.height / _container->getScaleY();
    const float viewWidth = _viewSize.width / _container->getScaleX();
    // The negated offset is the visible area's lower-left corner in container space.
    Vec2 offset = getContentOffset() * -1;
    const ssize_t maxIdx = std::max<ssize_t>(count - 1, 0);

    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y += viewHeight;
    ssize_t startIdx = indexAt(offset, count);
    if (startIdx == -1)
        startIdx = count - 1;

    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y -= viewHeight;
    else
        offset.y += viewHeight;
    offset.x += viewWidth;
    // Bottom-up with [0, 40, 100, 150], view height 80 and offset 30: start is 0 (30 lies in
    // 0-40), end is 2 (110 lies in 100-150).
    ssize_t endIdx = indexAt(offset, count);
    if (endIdx == -1)
        endIdx = count - 1;

    while (!_cellsUsed.empty())
    {
        TableViewCell* cell = _cellsUsed.at(0);
        if (cell->getIdx() >= startIdx)
            break;
        _moveCellOutOfSight(cell);
    }
    while (!_cellsUsed.empty())
    {
        TableViewCell* cell = _cellsUsed.back();
        const ssize_t idx = cell->getIdx();
        if (!(idx <= maxIdx && idx > endIdx))
            break;
        _moveCellOutOfSight(cell);
    }

    // Asks only for indices not shown yet.
    for (ssize_t i = startIdx; i <= endIdx; ++i)
        if (!hasIndex(i))
            updateCell(i, count);

    // Forwarded to the table's own delegate after the cells are settled.
    if (_tableViewDelegate)
        _tableViewDelegate->scrollViewDidScroll(this);
}

// --- touches --------------------------------------------------------------------------------------

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    // A touch is refused if the table or any ancestor is hidden.
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    const bool claimed = ScrollView::onTouchBegan(touch, event);
    // A touch the view refused says nothing about the cells.
    if (!claimed)
        return false;
    // Only a single-finger touch highlights; a second finger drops any highlight.
    if (_touches.size() == 1)
    {
        // The touch is located in container space; cellAtIndex gives null for an index with no
        // shown cell.
        const ssize_t index = _indexFromOffset(_container->convertTouchToNodeSpace(touch));
        _touchedCell = index == -1 ? nullptr : cellAtIndex(index);
        if (_touchedCell && _tableViewDelegate)
            _tableViewDelegate->tableCellHighlight(this, _touchedCell);
    }
    else
    {
        releaseTouchedCell();
    }
    return claimed;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    ScrollView::onTouchMoved(touch, event);
    // Once the touch counts as moved, the gesture is a scroll, not a tap.
    if (_touchedCell && isTouchMoved())
        releaseTouchedCell();
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    if (_touchedCell)
    {
        // Kept because the release below clears _touchedCell.
        TableViewCell* cell = _touchedCell;
        bool inside = false;
        if (isVisible())
        {
            Rect box = getBoundingBox();
            if (_parent)
                box.origin = _parent->convertToWorldSpace(box.origin);
            inside = box.containsPoint(touch->getLocation());
        }
        // Unhighlighted at every end; touched only inside.
        releaseTouchedCell();
        // The unhighlight may have recycled the cell, so it is reported only if still used.
        if (inside && _tableViewDelegate && _cellsUsed.contains(cell))
            _tableViewDelegate->tableCellTouched(this, cell);
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    ScrollView::onTouchCancelled(touch, event);
    releaseTouchedCell();
}

} // namespace extension
} // namespace tessera
