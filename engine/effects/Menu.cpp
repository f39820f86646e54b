/*
 * Builds a touch-driven menu layer and lays out its items. Every creation path collects items (a
 * null-terminated variadic list or a vector) into initWithArray, which sizes the layer to the
 * window, adds the items in order and registers a swallowing one-by-one touch listener routed to
 * the onTouch methods. Touch handling is a two-state machine: a touch that begins on a visible,
 * enabled item switches to TRACKING_TOUCH and retains the visiting camera, moves re-pick the item
 * through that camera, and the touch's end activates the item and returns to WAITING. The column
 * and row layouts measure the children first and then place them, using the helpers below to turn
 * float sizes into whole numbers.
 */
#include "effects/Menu.h"

#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerTouch.h"
#include "core/Log.h"
#include "core/math/MathBase.h"
#include "core/StringUtils.h"
#include "effects/MenuItem.h"
#include "scene/Camera.h"

namespace tessera {

namespace {

const float kDefaultPadding = 5.0f;

// Sizes from scripts may be negative, huge or NaN: converted without
// undefined behaviour.
unsigned int toUnsigned(float value)
{
    // The negated comparison sends zero, negatives and NaN to 0, because any comparison with NaN
    // is false.
    if (!(value > 0.0f))
        return 0;
    // As a float this literal rounds to 2^32, so every value that reaches the cast below is under
    // 2^32 and fits.
    if (value >= 4294967295.0f)
        return UINT_MAX;
    return static_cast<unsigned int>(value);
}

// The larger of a running whole-number extent and a content extent; NaN keeps the extent.
unsigned int widen(unsigned int extent, float size)
{
    // For example, widen(40, 52.7f) gives 52 and widen(40, 12.0f) keeps 40.
    return size > static_cast<float>(extent) ? toUnsigned(size) : extent;
}

// An entry below one still holds one item, so every row or column has a
// place for the item that opened it.
int entryAt(const ValueVector& list, size_t index)
{
    // A count of 0 or -3 becomes 1, so the layout loops always advance to the next entry.
    const int count = list[index].asInt();
    return count < 1 ? 1 : count;
}

} // namespace

Menu::~Menu()
{
    // Only set while a touch is tracked; this drops the camera reference that rememberCamera took.
    if (_selectedWithCamera)
        _selectedWithCamera->release();
}

Menu* Menu::create() { return createWith(new (std::nothrow) Menu()); }

Menu* Menu::create(MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    return createWith(new (std::nothrow) Menu(), [&](Menu* menu) { return menu->initWithArray(items); });
}

// The nullptr ends the variadic list, so the menu holds just this item.
Menu* Menu::createWithItem(MenuItem* item) { return create(item, nullptr); }

Menu* Menu::createWithItems(MenuItem* firstItem, va_list args)
{
    Vector<MenuItem*> items;
    // Reading stops at the first null, so a null first item gives an empty menu and items after a
    // null are never read.
    for (MenuItem* item = firstItem; item; item = va_arg(args, MenuItem*))
        items.pushBack(item);
    return createWithArray(items);
}

bool Menu::init() { return initWithArray(Vector<MenuItem*>()); }

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    if (!Layer::init())
        return false;
    _enabled = true;
    // With the anchor ignored for positioning, the centred position puts the layer's origin at the
    // window centre, which is the point the alignment functions centre items on.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    const Size& size = _director->getWinSize();
    setContentSize(size);
    setPosition(size.width / 2, size.height / 2);

    int z = 0;
    // Z orders 0, 1, 2… keep the child order the same as the array order, which the layouts walk.
    for (MenuItem* item : items)
        addChild(item, z++);

    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    // Without a listener or dispatcher the menu is still built, but it receives no touches.
    if (!listener || !_eventDispatcher)
        return true;
    // A touch the menu claims is not passed on to listeners below it.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

std::string Menu::getDescription() const { return StringUtils::format("<Menu | Tag = %d>", _tag); }

void Menu::addChild(Node* child) { Layer::addChild(child); }

void Menu::addChild(Node* child, int zOrder) { Layer::addChild(child, zOrder); }

void Menu::addChild(Node* child, int zOrder, int tag) { Layer::addChild(child, zOrder, tag); }

void Menu::addChild(Node* child, int zOrder, const std::string& name) { Layer::addChild(child, zOrder, name); }

void Menu::removeChild(Node* child, bool cleanup)
{
    // Cleared first so the unretained pointer never outlives the child.
    if (child && child == _selectedItem)
        _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup)
{
    // The selected item is not retained: it must not outlive its place here.
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onEnter() { Layer::onEnter(); }

void Menu::onExit()
{
    // Leaving the stage mid-touch unhighlights the item and resets the state, so a later touch can
    // begin.
    if (_state == State::TRACKING_TOUCH)
    {
        if (_selectedItem)
        {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

void Menu::rememberCamera(const Camera* camera)
{
    // The new camera is retained before the old one is released, so passing the camera already
    // held never lets its count drop to zero in between.
    auto* held = const_cast<Camera*>(camera);
    if (held)
        held->retain();
    if (_selectedWithCamera)
        _selectedWithCamera->release();
    _selectedWithCamera = held;
}

// --- touches ------------------------------------------------------------------

MenuItem* Menu::getItemForTouch(Touch* touch, const Camera* camera)
{
    // With no touch or camera, no item can be hit.
    if (!touch || !camera)
        return nullptr;
    const Vec2 location = touch->getLocation();
    for (Node* child : _children)
    {
        auto* item = dynamic_cast<MenuItem*>(child);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // The rectangle is in the item's own space, from its origin to its content size; the touch
        // is mapped into that space through the camera and the item's world-to-node transform.
        const Rect rect(0.0f, 0.0f, item->getContentSize().width, item->getContentSize().height);
        if (isScreenPointInRect(location, camera, item->getWorldToNodeTransform(), rect, nullptr))
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*)
{
    // Only one touch is tracked: a second touch while one is tracked is refused.
    if (_state != State::WAITING || !_visible || !_enabled)
        return false;
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        return false;
    // A hidden ancestor hides the menu on screen, so the touch is left for others.
    for (Node* ancestor = _parent; ancestor; ancestor = ancestor->getParent())
    {
        if (!ancestor->isVisible())
            return false;
    }
    _selectedItem = getItemForTouch(touch, camera);
    if (!_selectedItem)
        return false;
    _state = State::TRACKING_TOUCH;
    rememberCamera(camera);
    _selectedItem->selected();
    // Returning true claims the touch, so its moves, end and cancel reach this menu.
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*)
{
    if (_state != State::TRACKING_TOUCH)
        return;
    // Hit-testing keeps using the camera from the touch's start rather than whichever camera is
    // visiting now.
    MenuItem* current = getItemForTouch(touch, _selectedWithCamera);
    // Covers the case where both are null; sliding off every item leaves no selection, so the end
    // then activates nothing.
    if (current == _selectedItem)
        return;
    if (_selectedItem)
        _selectedItem->unselected();
    _selectedItem = current;
    if (_selectedItem)
        _selectedItem->selected();
}

void Menu::onTouchEnded(Touch*, Event*)
{
    if (_state != State::TRACKING_TOUCH)
        return;
    // The item's callback may remove the menu, or the item, from the tree.
    retain();
    // The retain keeps the item alive while its activate callback may remove it from the menu.
    if (MenuItem* item = _selectedItem)
    {
        item->retain();
        item->unselected();
        item->activate();
        item->release();
    }
    _state = State::WAITING;
    rememberCamera(nullptr);
    release();
}

void Menu::onTouchCancelled(Touch*, Event*)
{
    if (_state != State::TRACKING_TOUCH)
        return;
    retain();
    // A cancel only unhighlights; nothing is activated.
    if (_selectedItem)
        _selectedItem->unselected();
    _state = State::WAITING;
    release();
}

// --- alignment ------------------------------------------------------------------------

void Menu::alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    // Starting at -padding makes n items add only n-1 gaps. Two items 20 high with padding 5 give
    // height 45 and y 22.5, placing them at 12.5 and -12.5.
    float height = -padding;
    for (Node* child : _children)
        height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (Node* child : _children)
    {
        const float childHeight = child->getContentSize().height * child->getScaleY();
        child->setPosition(0.0f, y - childHeight / 2.0f);
        y -= childHeight + padding;
    }
}

void Menu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    float width = -padding;
    for (Node* child : _children)
        width += child->getContentSize().width * child->getScaleX() + padding;
    // The first item's left edge sits half the total width left of x 0.
    float x = -width / 2.0f;
    for (Node* child : _children)
    {
        const float childWidth = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + childWidth / 2.0f, 0.0f);
        x += childWidth + padding;
    }
}

void Menu::alignItemsInColumns(int columns, ...)
{
    ValueVector rows;
    va_list args;
    va_start(args, columns);
    // Counts are read until a 0; a first count of 0 gives an empty list.
    for (int count = columns; count; count = va_arg(args, int))
        rows.push_back(Value(count));
    va_end(args);
    alignItemsInColumnsWithArray(rows);
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows)
{
    // Measure: the rows' heights, as whole numbers, 5 apart.
    int64_t height = -5;
    unsigned int rowHeight = 0;
    int occupied = 0;
    size_t row = 0;
    ssize_t placeable = 0;
    for (Node* child : _children)
    {
        // Items beyond the last row entry are neither measured nor placed; the log below reports
        // them.
        if (row >= rows.size())
            break;
        const int columns = entryAt(rows, row);
        rowHeight = widen(rowHeight, child->getContentSize().height);
        ++occupied;
        ++placeable;
        // Rows {2, 1} with item heights 30, 40, 20 give row heights 40 and 20, so height = -5 + 45
        // + 25 = 65.
        if (occupied >= columns)
        {
            height += static_cast<int64_t>(rowHeight) + 5;
            occupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
    // A last row with fewer items than its entry still takes its height.
    if (occupied > 0)
        height += static_cast<int64_t>(rowHeight) + 5;
    if (placeable < _children.size())
        log("Menu::alignItemsInColumnsWithArray : %d rows place only %d of the %d items", static_cast<int>(rows.size()),
            static_cast<int>(placeable), static_cast<int>(_children.size()));

    // Place: each row's items spread evenly across the menu's width.
    const Size size = getContentSize();
    row = 0;
    rowHeight = 0;
    occupied = 0;
    int columns = 0;
    float w = 0.0f;
    float x = 0.0f;
    // height / 2 is integer division, so 65 starts the first row at y 32.
    float y = static_cast<float>(truncToInt(static_cast<double>(height / 2)));
    for (ssize_t i = 0; i < placeable; ++i)
    {
        Node* child = _children.at(i);
        if (columns == 0)
        {
            columns = entryAt(rows, row);
            // In floats: a script's count may be the largest int.
            w = size.width / (1.0f + static_cast<float>(columns));
            x = w;
        }
        const float childHeight = child->getContentSize().height;
        rowHeight = widen(rowHeight, childHeight);
        // Both x and y are moved from the layer's bottom-left frame to its centred origin.
        child->setPosition(x - size.width / 2, y - childHeight / 2);
        x += w;
        ++occupied;
        if (occupied >= columns)
        {
            // The next row starts lower by this row's tallest item plus 5.
            y -= static_cast<float>(rowHeight) + 5;
            occupied = 0;
            columns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRows(int rows, ...)
{
    ValueVector columns;
    va_list args;
    va_start(args, rows);
    for (int count = rows; count; count = va_arg(args, int))
        columns.push_back(Value(count));
    va_end(args);
    alignItemsInRowsWithArray(columns);
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns)
{
    // Measure: each column's width and height, as whole numbers.
    std::vector<int> widths;
    std::vector<int> heights;
    // Columns are measured 10 apart, and items within a column 5 apart, so both starting values
    // cancel the first gap.
    int64_t width = -10;
    int64_t columnHeight = -5;
    unsigned int columnWidth = 0;
    int occupied = 0;
    size_t column = 0;
    ssize_t placeable = 0;
    for (Node* child : _children)
    {
        if (column >= columns.size())
            break;
        const int rows = entryAt(columns, column);
        columnWidth = widen(columnWidth, child->getContentSize().width);
        // Each item adds its height plus 5, truncated to a whole number.
        columnHeight += truncToInt(static_cast<double>(child->getContentSize().height) + 5.0);
        ++occupied;
        ++placeable;
        if (occupied >= rows)
        {
            widths.push_back(truncToInt(static_cast<double>(columnWidth)));
            heights.push_back(truncToInt(static_cast<double>(columnHeight)));
            width += static_cast<int64_t>(columnWidth) + 10;
            occupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    // A last column with fewer items than its entry is measured as it stands.
    if (occupied > 0)
    {
        widths.push_back(truncToInt(static_cast<double>(columnWidth)));
        heights.push_back(truncToInt(static_cast<double>(columnHeight)));
        width += static_cast<int64_t>(columnWidth) + 10;
    }
    if (placeable < _children.size())
        log("Menu::alignItemsInRowsWithArray : %d columns place only %d of the %d items",
            static_cast<int>(columns.size()), static_cast<int>(placeable), static_cast<int>(_children.size()));

    // Place: columns side by side, each from its own top downwards.
    const Size size = getContentSize();
    column = 0;
    columnWidth = 0;
    occupied = 0;
    int rows = 0;
    // The first column starts half the measured total width left of x 0.
    float x = static_cast<float>(-truncToInt(static_cast<double>(width / 2)));
    float y = 0.0f;
    for (ssize_t i = 0; i < placeable; ++i)
    {
        Node* child = _children.at(i);
        if (rows == 0)
        {
            rows = entryAt(columns, column);
            // Each column starts at its own measured height, so columns of different heights have
            // different tops.
            y = static_cast<float>(heights[column]);
        }
        columnWidth = widen(columnWidth, child->getContentSize().width);
        // widths[column] / 2 is integer division, so a column 51 wide is offset by 25.
        child->setPosition(x + static_cast<float>(widths[column] / 2), y - size.height / 2);
        // The next item in the column sits lower by this item's height plus 10.
        y -= child->getContentSize().height + 10;
        ++occupied;
        if (occupied >= rows)
        {
            // The next column starts to the right by this column's widest item plus 5.
            x += static_cast<float>(columnWidth) + 5;
            occupied = 0;
            rows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

} // namespace tessera
