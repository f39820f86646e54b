/*
 * A scroll view that keeps its widget children as an ordered item list and lays them out in one
 * line, vertically or horizontally. Each item gets a linear layout parameter built from the
 * padding, the gravity and the items margin, and the inner container is sized to fit. Every change
 * to the list or the settings only marks the layout dirty through requestDoLayout; doLayout then
 * runs on visit, or before a jump, so positions are current. The selected index and a remembered
 * centre item follow inserts, removals and swaps. Magnetic modes snap released or coasting content
 * onto an item, and culling hides items outside a clipped view before the hierarchy draw runs over
 * the visible ones.
 */
#include "ui/ListView.h"

#include <new>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "scene/QWHierarchyDraw.h"

namespace tessera {
namespace ui {

namespace {

// Culling keeps items this far outside the view.
constexpr float kCullingMargin = 30.0f;

const Vec2 kMiddle(0.5f, 0.5f);

} // namespace

ListView::ListView() = default;

// The model release matches the retain taken in setItemModel.
ListView::~ListView()
{
    _items.clear();
    _visibleItems.clear();
    if (_model)
        _model->release();
}

ListView* ListView::create() { return createWith(new (std::nothrow) ListView()); }

Ref* ListView::createInstance() { return create(); }

Widget* ListView::createCloneInstance() { return create(); }

std::string ListView::getDescription() const { return "ListView"; }

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    // A new list view starts vertical, which also selects the vertical linear layout.
    setDirection(Direction::VERTICAL);
    return true;
}

void ListView::setDirection(Direction direction)
{
    // NONE and BOTH keep the current layout type but still reach ScrollView; a value outside the
    // enumerators changes nothing.
    switch (direction)
    {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    case Direction::NONE:
    case Direction::BOTH:
        break;
    default:
        return;
    }
    ScrollView::setDirection(direction);
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // The inner container's cross-axis size comes from the view size, so a resize needs a new
    // layout pass.
    requestDoLayout();
}

// --- items ---------------------------------------------------------------------------

void ListView::setItemModel(Widget* model)
{
    if (!model)
        return;
    // The new model is retained before the old one is released, so passing the current model again
    // keeps it alive. A null model is ignored and the old one stays.
    model->retain();
    if (_model)
        _model->release();
    _model = model;
}

void ListView::pushBackDefaultItem()
{
    if (!_model)
        return;
    Widget* item = _model->clone();
    if (!item)
        return;
    // The item is not yet in _items here, so its margins come from index -1. doLayout recomputes
    // them for every item by its real index.
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertDefaultItem(ssize_t index)
{
    if (!_model)
        return;
    if (Widget* item = _model->clone())
        insertCustomItem(item, index);
}

void ListView::pushBackCustomItem(Widget* item)
{
    TS_RETURN_VOID_IF(!item, "ListView::pushBackCustomItem: the item must not be null");
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertCustomItem(Widget* item, ssize_t index)
{
    TS_RETURN_VOID_IF(!item, "ListView::insertCustomItem: the item must not be null");
    // An index equal to the size appends the item.
    TS_RETURN_VOID_IF(index < 0 || index > _items.size(), "ListView::insertCustomItem: index %zd outside [0, %zd]",
                      index, _items.size());
    // Inserting at or before the selection moves the selection along: with item 2 selected,
    // inserting at 1 makes it 3.
    if (_curSelectedIndex != -1 && index <= _curSelectedIndex)
        ++_curSelectedIndex;
    // The item is put into _items at its index before ScrollView::addChild, which is called
    // directly so that ListView::addChild does not push it again at the end.
    _items.insert(index, item);
    onItemListChanged();
    ScrollView::addChild(item);
    remedyLayoutParameter(item);
    requestDoLayout();
}

void ListView::addChild(Node* child)
{
    TS_RETURN_VOID_IF(!child, "ListView::addChild: the child must not be null");
    ListView::addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder)
{
    TS_RETURN_VOID_IF(!child, "ListView::addChild: the child must not be null");
    ListView::addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag)
{
    TS_RETURN_VOID_IF(!child, "ListView::addChild: the child must not be null");
    ScrollView::addChild(child, localZOrder, tag);
    // Only widgets become items; any other node is a child that the layout pass never lists.
    if (auto* widget = dynamic_cast<Widget*>(child))
    {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    TS_RETURN_VOID_IF(!child, "ListView::addChild: the child must not be null");
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child))
    {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::removeChild(Node* child, bool cleanup)
{
    Hold hold(this);
    if (auto* widget = dynamic_cast<Widget*>(child))
    {
        const ssize_t index = getIndex(widget);
        // Only an item leaving moves the selection.
        if (_curSelectedIndex != -1 && index != -1)
        {
            if (_curSelectedIndex > index)
                --_curSelectedIndex;
            else if (_curSelectedIndex == index)
                _curSelectedIndex = -1;
        }
        if (widget == _centerItem)
            _centerItem = nullptr;
        if (index != -1)
        {
            // A culled item shows again wherever it goes next.
            widget->setCullingHide(false);
            _visibleItems.eraseObject(widget);
            _items.erase(index);
        }
        // The out-of-boundary cache and the layout are invalidated even when the widget was not an
        // item.
        onItemListChanged();
    }
    ScrollView::removeChild(child, cleanup);
    requestDoLayout();
}

void ListView::removeAllChildren() { ListView::removeAllChildrenWithCleanup(true); }

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    Hold hold(this);
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _curSelectedIndex = -1;
    forgetCenterItem();
    // Items are un-culled before the list is cleared, so they show again if added elsewhere.
    for (Widget* item : _items)
        item->setCullingHide(false);
    _visibleItems.clear();
    _items.clear();
    onItemListChanged();
}

void ListView::removeAllItems() { removeAllChildren(); }

void ListView::removeItem(ssize_t index)
{
    if (Widget* item = getItem(index))
        removeChild(item, true);
}

void ListView::removeLastItem()
{
    // The empty check keeps the index at 0 or above.
    if (!_items.empty())
        removeItem(_items.size() - 1);
}

void ListView::swapItem(int itemIndex, int otherIndex)
{
    if (itemIndex == otherIndex)
        return;
    Widget* item = getItem(itemIndex);
    Widget* other = getItem(otherIndex);
    if (!item || !other)
        return;
    // A selected swapped item follows the swap: swapping 1 and 4 with 1 selected gives 4, because
    // 1 + 4 - 1 = 4.
    if (_curSelectedIndex != -1 && (_curSelectedIndex == itemIndex || _curSelectedIndex == otherIndex))
        _curSelectedIndex = itemIndex + otherIndex - _curSelectedIndex;
    _items.swap(itemIndex, otherIndex);
    onItemListChanged();
    // Both items are remedied because the first and last items take different margins.
    remedyLayoutParameter(item);
    remedyLayoutParameter(other);
    requestDoLayout();
}

Widget* ListView::getItem(ssize_t index) const
{
    // Out-of-range indexes give null, so callers use getItem as their bounds check.
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const { return item ? _items.getIndex(item) : -1; }

// The widened magnetic boundaries depend on the first and last item sizes, so any change to the
// list drops the cached amount.
void ListView::onItemListChanged() { _outOfBoundaryAmountDirty = true; }

// --- settings ------------------------------------------------------------------------

void ListView::setGravity(Gravity gravity)
{
    if (_gravity == gravity)
        return;
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setMagneticType(MagneticType magneticType)
{
    _magneticType = magneticType;
    onItemListChanged();
    // The content snaps to the new anchor at once, through a scroll.
    startMagneticScroll();
}

void ListView::setItemsMargin(float margin)
{
    if (_itemsMargin == margin)
        return;
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setPadding(float left, float top, float right, float bottom)
{
    // An unchanged padding returns early and avoids a new layout pass; the single-side setters
    // pass the other three sides through.
    if (left == _leftPadding && top == _topPadding && right == _rightPadding && bottom == _bottomPadding)
        return;
    _leftPadding = left;
    _topPadding = top;
    _rightPadding = right;
    _bottomPadding = bottom;
    requestDoLayout();
}

void ListView::setLeftPadding(float padding) { setPadding(padding, _topPadding, _rightPadding, _bottomPadding); }
void ListView::setTopPadding(float padding) { setPadding(_leftPadding, padding, _rightPadding, _bottomPadding); }
void ListView::setRightPadding(float padding) { setPadding(_leftPadding, _topPadding, padding, _bottomPadding); }
void ListView::setBottomPadding(float padding) { setPadding(_leftPadding, _topPadding, _rightPadding, padding); }

void ListView::setScrollDuration(float time)
{
    // A negative duration is ignored and the previous one kept.
    if (time >= 0.0f)
        _scrollTime = time;
}

// Each call replaces the previous listener.
void ListView::addEventListener(const ccListViewCallback& callback) { _eventCallback = callback; }

void ListView::setCurSelectedIndex(int itemIndex)
{
    if (!getItem(itemIndex))
        return;
    _curSelectedIndex = itemIndex;
    // ENDED maps to ON_SELECTED_ITEM_END, so a selection set from code reports the end of a
    // selection.
    selectedItemEvent(TouchEventType::ENDED);
}

// --- layout pass ---------------------------------------------------------------------

void ListView::requestDoLayout()
{
    // Only flags are set here; the layout, the culling and the hierarchy draw run on the next
    // visit.
    _innerContainerDoLayoutDirty = true;
    _hierarchyEnded = false;
    _cullingDirty = true;
}

void ListView::remedyVerticalLayoutParameter(LinearLayoutParameter* parameter, ssize_t itemIndex)
{
    // Only the horizontal-axis gravities apply, and any other value keeps the parameter's existing
    // gravity.
    switch (_gravity)
    {
    case Gravity::LEFT:
        parameter->setGravity(LinearLayoutParameter::LinearGravity::LEFT);
        break;
    case Gravity::RIGHT:
        parameter->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
        break;
    case Gravity::CENTER_HORIZONTAL:
        parameter->setGravity(LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL);
        break;
    default:
        break;
    }
    // The first item takes the top padding, each later item takes the items margin above it, and
    // the last item also takes the bottom padding. The first-item test comes first, so a lone item
    // takes the first-item margin.
    if (itemIndex == 0)
        parameter->setMargin(Margin(_leftPadding, _topPadding, _rightPadding, 0.0f));
    else if (itemIndex == _items.size() - 1)
        parameter->setMargin(Margin(_leftPadding, _itemsMargin, _rightPadding, _bottomPadding));
    else
        parameter->setMargin(Margin(_leftPadding, _itemsMargin, _rightPadding, 0.0f));
}

void ListView::remedyHorizontalLayoutParameter(LinearLayoutParameter* parameter, ssize_t itemIndex)
{
    switch (_gravity)
    {
    case Gravity::TOP:
        parameter->setGravity(LinearLayoutParameter::LinearGravity::TOP);
        break;
    case Gravity::BOTTOM:
        parameter->setGravity(LinearLayoutParameter::LinearGravity::BOTTOM);
        break;
    case Gravity::CENTER_VERTICAL:
        parameter->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
        break;
    default:
        break;
    }
    // The same scheme runs along x: left padding before the first item, the items margin before
    // each later item, and right padding after the last.
    if (itemIndex == 0)
        parameter->setMargin(Margin(_leftPadding, _topPadding, 0.0f, _bottomPadding));
    else if (itemIndex == _items.size() - 1)
        parameter->setMargin(Margin(_itemsMargin, _topPadding, _rightPadding, _bottomPadding));
    else
        parameter->setMargin(Margin(_itemsMargin, _topPadding, 0.0f, _bottomPadding));
}

void ListView::remedyLayoutParameter(Widget* item)
{
    if (!item)
        return;
    // An existing linear parameter is changed in place; a missing one, or one of another kind, is
    // replaced by a new linear parameter.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool existed = parameter != nullptr;
    if (!parameter)
        parameter = LinearLayoutParameter::create();
    if (!parameter)
        return;
    const ssize_t index = getIndex(item);
    switch (_direction)
    {
    case Direction::VERTICAL:
        remedyVerticalLayoutParameter(parameter, index);
        break;
    case Direction::HORIZONTAL:
        remedyHorizontalLayoutParameter(parameter, index);
        break;
    default:
        break;
    }
    if (!existed)
        item->setLayoutParameter(parameter);
}

void ListView::updateInnerContainerSize()
{
    const ssize_t count = _items.size();
    switch (_direction)
    {
    case Direction::VERTICAL:
    {
        float height = 0.0f;
        if (count > 0)
        {
            // Three items 40 high with margin 5 and paddings of 10 give 2 * 5 + 10 + 10 + 120 =
            // 150. An empty list gives 0.
            height = (count - 1) * _itemsMargin + _topPadding + _bottomPadding;
            for (Widget* item : _items)
                height += item->getContentSize().height;
        }
        setInnerContainerSize(Size(_contentSize.width, height));
        break;
    }
    case Direction::HORIZONTAL:
    {
        float width = 0.0f;
        if (count > 0)
        {
            width = (count - 1) * _itemsMargin + _leftPadding + _rightPadding;
            for (Widget* item : _items)
                width += item->getContentSize().width;
        }
        setInnerContainerSize(Size(width, _contentSize.height));
        break;
    }
    default:
        break;
    }
}

void ListView::doLayout()
{
    if (!_innerContainerDoLayoutDirty)
        return;
    Hold hold(this);

    // The remembered centre item keeps its distance from the position that centres it.
    bool tracking = false;
    Vec2 offset;
    // When the item at the remembered index is no longer the remembered item, the list has
    // shifted. Its new index is found, and its offset from the container position that centres it
    // is measured on the old layout.
    if (_centerIndex != -1)
    {
        Widget* atIndex = getItem(_centerIndex);
        if (atIndex != _centerItem)
        {
            const ssize_t found = _centerItem ? getIndex(_centerItem) : -1;
            if (found < 0)
            {
                forgetCenterItem();
            }
            else
            {
                _centerIndex = found;
                offset = getInnerContainerPosition() - clampedItemDestination(_centerItem);
                tracking = true;
            }
        }
    }

    for (ssize_t i = 0; i < _items.size(); ++i)
    {
        Widget* item = _items.at(i);
        // The z order follows the list order, so items draw in list order after a swap or an
        // insert.
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
    }
    updateInnerContainerSize();
    // The inner container's layout manager places the items with the parameters just remedied, and
    // the culling then has to be redone for the new bounds.
    _innerContainer->forceDoLayout();
    _innerContainerDoLayoutDirty = false;
    _cullingDirty = true;

    if (tracking && _centerItem)
    {
        // The same offset from the centring position is restored after the layout, so the
        // remembered item stays where it was on screen.
        const Vec2 delta = offset + clampedItemDestination(_centerItem) - getInnerContainerPosition();
        moveInnerContainer(delta, false);
        if (_autoScrolling)
        {
            // A running auto-scroll has its start shifted by the same delta, so it carries on
            // relative to the moved content.
            _autoScrollStartPosition += delta;
            processAutoScrolling(0.0f);
        }
    }
    Director::getInstance()->setDirtyDraw();
}

// --- positioning by item -------------------------------------------------------------

Vec2 ListView::calculateItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint) const
{
    // The position is the item's point at the anchor in inner container space. An item with left
    // 0, bottom 100 and size 200 by 50, anchored at the middle, gives (100, 125).
    const Size& size = item->getContentSize();
    return Vec2(item->getLeftBoundary() + size.width * itemAnchorPoint.x,
                item->getBottomBoundary() + size.height * itemAnchorPoint.y);
}

Vec2 ListView::calculateItemDestination(const Vec2& positionRatioInView, Widget* item, const Vec2& itemAnchorPoint)
{
    // The result is the container position that brings the item's point to the given ratio of the
    // view. A 300 by 400 view at the middle gives (150, 200), and with the item above the
    // destination is (50, 75).
    const Vec2 inView(_contentSize.width * positionRatioInView.x, _contentSize.height * positionRatioInView.y);
    return -(calculateItemPositionWithAnchor(item, itemAnchorPoint) - inView);
}

Vec2 ListView::clampedItemDestination(Widget* item)
{
    Vec2 destination = calculateItemDestination(kMiddle, item, kMiddle);
    // Without bounce, the destination is pulled back inside the boundaries.
    if (!_bounceEnabled)
        destination += getHowMuchOutOfBoundary(destination - getInnerContainerPosition());
    return destination;
}

void ListView::jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    Widget* item = getItem(itemIndex);
    if (!item)
        return;
    Hold hold(this);
    // The centre item is forgotten and the layout run first, so the destination is measured on
    // current positions.
    forgetCenterItem();
    doLayout();
    Vec2 destination = calculateItemDestination(positionRatioInView, item, itemAnchorPoint);
    if (!_bounceEnabled)
        destination += getHowMuchOutOfBoundary(destination - getInnerContainerPosition());
    jumpToDestination(destination);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    scrollToItem(itemIndex, positionRatioInView, itemAnchorPoint, _scrollTime);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec)
{
    Widget* item = getItem(itemIndex);
    if (!item)
        return;
    // Unlike jumpToItem, this neither runs the layout nor clamps the destination.
    startAutoScrollToDestination(calculateItemDestination(positionRatioInView, item, itemAnchorPoint), timeInSec, true);
}

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const
{
    if (_items.empty())
        return nullptr;
    // The search halves the index range and assumes the distance falls and then rises along the
    // list. The end that is closer, or the first end on a tie, is kept, and the other end moves to
    // the middle, so about log2 of the item count distances are computed.
    auto distanceOf = [&](ssize_t index) {
        return targetPosition.distance(calculateItemPositionWithAnchor(_items.at(index), itemAnchorPoint));
    };
    ssize_t first = 0;
    ssize_t last = _items.size() - 1;
    float firstDistance = distanceOf(first);
    float lastDistance = distanceOf(last);
    while (true)
    {
        if (first == last)
            return _items.at(first);
        if (last - first == 1)
            return _items.at(firstDistance <= lastDistance ? first : last);
        const ssize_t middle = (first + last) / 2;
        const float middleDistance = distanceOf(middle);
        if (firstDistance <= lastDistance)
        {
            last = middle;
            lastDistance = middleDistance;
        }
        else
        {
            first = middle;
            firstDistance = middleDistance;
        }
    }
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const
{
    const Vec2 inView(_contentSize.width * positionRatioInView.x, _contentSize.height * positionRatioInView.y);
    // Negating the container position turns a point in the view into a point in the container.
    return getClosestItemToPosition(-getInnerContainerPosition() + inView, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const { return getClosestItemToPositionInCurrentView(kMiddle, kMiddle); }

Widget* ListView::getLeftmostItemInCurrentView() const
{
    // Each edge query answers only in the direction where that edge is meaningful, and returns
    // null otherwise.
    if (_direction != Direction::HORIZONTAL)
        return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(0.0f, 0.5f), kMiddle);
}

Widget* ListView::getRightmostItemInCurrentView() const
{
    if (_direction != Direction::HORIZONTAL)
        return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(1.0f, 0.5f), kMiddle);
}

Widget* ListView::getTopmostItemInCurrentView() const
{
    if (_direction != Direction::VERTICAL)
        return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 1.0f), kMiddle);
}

Widget* ListView::getBottommostItemInCurrentView() const
{
    if (_direction != Direction::VERTICAL)
        return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.0f), kMiddle);
}

void ListView::forgetCenterItem()
{
    _centerIndex = -1;
    _centerItem = nullptr;
}

void ListView::jumpToBottom()
{
    // Each jump forgets the centre item and runs the layout first, so the base class jumps over
    // the current inner container size.
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToBottom();
}

void ListView::jumpToTop()
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToTop();
}

void ListView::jumpToLeft()
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToLeft();
}

void ListView::jumpToRight()
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToRight();
}

void ListView::jumpToTopLeft()
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToTopLeft();
}

void ListView::jumpToTopRight()
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToTopRight();
}

void ListView::jumpToBottomLeft()
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToBottomLeft();
}

void ListView::jumpToBottomRight()
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToBottomRight();
}

void ListView::jumpToPercentVertical(float percent)
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}

void ListView::jumpToPercentHorizontal(float percent)
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}

void ListView::jumpToPercentBothDirection(const Vec2& percent)
{
    forgetCenterItem();
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

void ListView::setShowCenterIndex(int index)
{
    Widget* item = getItem(index);
    if (!item)
    {
        forgetCenterItem();
        return;
    }
    // jumpToItem forgets the centre item, so the index and item are stored only afterwards.
    jumpToItem(index, kMiddle, kMiddle);
    _centerIndex = index;
    _centerItem = item;
}

// --- magnetic scrolling --------------------------------------------------------------

Vec2 ListView::getAnchorPointByMagneticType(MagneticType magneticType) const
{
    switch (magneticType)
    {
    case MagneticType::CENTER:
        return Vec2(0.5f, 0.5f);
    case MagneticType::BOTH_END:
        // BOTH_END gives the top-left point; startAttenuatingAutoScroll resolves it into one side
        // by the direction of movement.
        return Vec2(0.0f, 1.0f);
    case MagneticType::LEFT:
        return Vec2(0.0f, 0.5f);
    case MagneticType::RIGHT:
        return Vec2(1.0f, 0.5f);
    case MagneticType::TOP:
        return Vec2(0.5f, 1.0f);
    case MagneticType::BOTTOM:
        return Vec2(0.5f, 0.0f);
    default:
        return Vec2::ZERO;
    }
}

void ListView::startMagneticScroll()
{
    if (_items.empty() || _magneticType == MagneticType::NONE)
        return;
    const Vec2 anchor = getAnchorPointByMagneticType(_magneticType);
    const Vec2 position =
        -getInnerContainerPosition() + Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
    // The item nearest the anchor point in the view is scrolled so that its own anchor point lands
    // there.
    Widget* item = getClosestItemToPosition(position, anchor);
    scrollToItem(getIndex(item), anchor, anchor, _scrollTime);
}

void ListView::handleReleaseLogic(Touch* touch)
{
    Hold hold(this);
    ScrollView::handleReleaseLogic(touch);
    // A release that starts a coast is snapped in startAttenuatingAutoScroll instead.
    if (!_autoScrolling)
        startMagneticScroll();
}

void ListView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    Vec2 adjusted = deltaMove;
    if (!_items.empty() && _magneticType != MagneticType::NONE)
    {
        // The coast is flattened to the scroll direction, and its end point is predicted as now -
        // adjusted. The item nearest that end is chosen, and the coast is replaced by the move
        // that brings that item's anchor point to the view anchor.
        adjusted = flattenVectorByDirection(adjusted);
        // A coast that ends inside the boundaries is stretched to rest an item on the anchor.
        if (getHowMuchOutOfBoundary(adjusted) == Vec2::ZERO)
        {
            MagneticType type = _magneticType;
            if (type == MagneticType::BOTH_END)
            {
                if (_direction == Direction::VERTICAL)
                    type = adjusted.y > 0.0f ? MagneticType::BOTTOM : MagneticType::TOP;
                else if (_direction == Direction::HORIZONTAL)
                    type = adjusted.x > 0.0f ? MagneticType::LEFT : MagneticType::RIGHT;
            }
            const Vec2 anchor = getAnchorPointByMagneticType(type);
            const Vec2 now =
                -getInnerContainerPosition() + Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
            Widget* item = getClosestItemToPosition(now - adjusted, anchor);
            adjusted = now - calculateItemPositionWithAnchor(item, anchor);
        }
    }
    ScrollView::startAttenuatingAutoScroll(adjusted, initialVelocity);
}

Vec2 ListView::getHowMuchOutOfBoundary(const Vec2& addition)
{
    // Only the magnetic modes with a single anchor, with out-of-boundary allowed, widen the
    // boundaries; all other cases use the plain scroll view boundaries.
    if (!_magneticAllowedOutOfBoundary || _items.empty() || _magneticType == MagneticType::NONE ||
        _magneticType == MagneticType::BOTH_END)
        return ScrollView::getHowMuchOutOfBoundary(addition);
    const bool plain = addition.x == 0.0f && addition.y == 0.0f;
    // A zero addition reuses the last zero-addition result until onItemListChanged marks it dirty.
    if (plain && !_outOfBoundaryAmountDirty)
        return _outOfBoundaryAmount;

    // Widened so that the first and the last item can reach the snapping point.
    const Size& view = _contentSize;
    const Size& first = _items.front()->getContentSize();
    const Size& last = _items.back()->getContentSize();
    Vec2 firstAdjustment;
    Vec2 lastAdjustment;
    switch (_magneticType)
    {
    case MagneticType::CENTER:
        // With CENTER, a 400-high view and a 100-high first item give an adjustment of 150, so the
        // top boundary drops by 150 and the first item can rest at the centre.
        firstAdjustment = Vec2((view.width - first.width) / 2.0f, (view.height - first.height) / 2.0f);
        lastAdjustment = Vec2((view.width - last.width) / 2.0f, (view.height - last.height) / 2.0f);
        break;
    case MagneticType::LEFT:
    case MagneticType::TOP:
        lastAdjustment = Vec2(view.width - last.width, view.height - last.height);
        break;
    case MagneticType::RIGHT:
    case MagneticType::BOTTOM:
        firstAdjustment = Vec2(view.width - first.width, view.height - first.height);
        break;
    default:
        break;
    }
    const float leftBoundary = _leftBoundary + firstAdjustment.x;
    const float rightBoundary = _rightBoundary - lastAdjustment.x;
    const float topBoundary = _topBoundary - firstAdjustment.y;
    const float bottomBoundary = _bottomBoundary + lastAdjustment.y;

    Vec2 result;
    const float left = _innerContainer->getLeftBoundary() + addition.x;
    const float right = _innerContainer->getRightBoundary() + addition.x;
    // The result is the move that brings the content back inside the widened boundaries; a left
    // overshoot is checked before a right one, and a top overshoot before a bottom one.
    if (left > leftBoundary)
        result.x = leftBoundary - left;
    else if (right < rightBoundary)
        result.x = rightBoundary - right;
    const float top = _innerContainer->getTopBoundary() + addition.y;
    const float bottom = _innerContainer->getBottomBoundary() + addition.y;
    if (top < topBoundary)
        result.y = topBoundary - top;
    else if (bottom > bottomBoundary)
        result.y = bottomBoundary - bottom;
    if (plain)
    {
        _outOfBoundaryAmount = result;
        _outOfBoundaryAmountDirty = false;
    }
    return result;
}

// --- touches -------------------------------------------------------------------------

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    Hold hold(this);
    ScrollView::interceptTouchEvent(event, sender, touch);
    // Moves don't change the selection; other events select the item that contains the sender.
    if (!_touchEnabled || event == TouchEventType::MOVED)
        return;
    // The walk goes up from the sender to the ancestor that is a direct child of the inner
    // container, and it stops at the first parent that isn't a widget.
    for (Widget* widget = sender; widget;)
    {
        Node* parent = widget->getParent();
        if (parent == _innerContainer)
        {
            _curSelectedIndex = getIndex(widget);
            break;
        }
        widget = dynamic_cast<Widget*>(parent);
    }
    if (sender->isHighlighted())
        selectedItemEvent(event);
}

void ListView::selectedItemEvent(TouchEventType event)
{
    Hold hold(this);
    const EventType type =
        event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END;
    callCopy(_eventCallback, this, type);
    callCopy(_ccEventCallback, this, static_cast<int>(type));
}

// --- culling and the hierarchy draw --------------------------------------------------

void ListView::setRenderHint(LuaListRenderHintType hint)
{
    _renderHint = hint;
    // A new hint restarts the hierarchy draw on the next visit.
    _hierarchyEnded = false;
}

void ListView::onMoved() { _cullingDirty = true; }

void ListView::clearCulling()
{
    // _cullingApplied records whether anything was hidden, so clearing walks the items only when
    // needed.
    if (!_cullingApplied)
        return;
    _cullingApplied = false;
    for (Widget* item : _items)
        item->setCullingHide(false);
    Director::getInstance()->setDirtyDraw();
}

void ListView::checkCulling()
{
    const bool scissor = _clippingEnabled && _clippingType == ClippingType::SCISSOR;
    // With no hint, or with scissor clipping, no item stays hidden by culling.
    if (_renderHint == 0 || scissor)
        clearCulling();
    if (!_cullingDirty || _renderHint == 0)
        return;
    _cullingDirty = false;
    Director::getInstance()->setDirtyDraw();
    if (scissor)
        return;
    _visibleItems.clear();
    if (_clippingEnabled)
    {
        // The visible area in the inner container's space, with a margin all round.
        const Vec2& position = getInnerContainerPosition();
        // A container at (0, -600) in a 300 by 400 view gives a rect at (-30, 570) of size 360 by
        // 460.
        const Rect visible(-kCullingMargin - position.x, -kCullingMargin - position.y,
                           _contentSize.width + 2 * kCullingMargin, _contentSize.height + 2 * kCullingMargin);
        for (Widget* item : _items)
        {
            const bool shown = visible.intersectsRect(item->getBoundingBox());
            item->setCullingHide(!shown);
            if (shown)
                _visibleItems.pushBack(item);
            else
                _cullingApplied = true;
        }
    }
    else
    {
        // Without clipping, every item counts as visible.
        for (Widget* item : _items)
        {
            item->setCullingHide(false);
            _visibleItems.pushBack(item);
        }
    }
    _hierarchyEnded = false;
}

void ListView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    adaptRenderers();
    // The layout runs before the culling check, so culling measures fresh bounds; a list hidden by
    // culling still lays out.
    doLayout();
    if (_cullingHide)
        return;
    checkCulling();
    const bool scissor = _clippingEnabled && _clippingType == ClippingType::SCISSOR;
    // The hierarchy draw runs only with a hint, at least two items and no scissor clipping, and
    // only until a run reports its end.
    if (_hierarchyEnded || _renderHint == 0 || _items.size() < 2 || scissor)
    {
        Layout::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The visible items are copied into a plain vector for the hierarchy draw manager.
    std::vector<Node*> items(_visibleItems.begin(), _visibleItems.end());
    HierarchyDrawManager::getInstance()->runHierarchyWith(renderer, _renderHint, _innerContainer, items,
                                                          [this](bool ended) { onHierarchyEnd(ended); });
    Layout::visit(renderer, parentTransform, parentFlags);
}

// --- cloning -------------------------------------------------------------------------

void ListView::copyClonedWidgetChildren(Widget* model)
{
    auto* list = dynamic_cast<ListView*>(model);
    if (!list)
        return;
    for (Widget* item : list->getItems())
    {
        // The model's items are cloned one by one, and a failed clone is skipped.
        Widget* copy = item->clone();
        if (!copy)
            continue;
        remedyLayoutParameter(copy);
        addChild(copy);
        requestDoLayout();
    }
}

void ListView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model)
        return;
    ScrollView::copySpecialProperties(model);
    // The item model is shared with the source, not cloned, and is retained once more by
    // setItemModel.
    setItemModel(model->_model);
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    _eventCallback = model->_eventCallback;
}

} // namespace ui
} // namespace tessera
