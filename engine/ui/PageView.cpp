/*
 * Builds a paged list on top of ListView. Each page is resized to the view, and the magnetic
 * scroll centres one page. The current page index is recomputed from whatever item sits at the
 * view's centre after container moves and layouts. Touch release either snaps or turns exactly one
 * page, depending on how fast the flick is and which way it points relative to the current page.
 * An optional indicator is a protected child kept in step with the item count and the current
 * index. The turning event fires when an auto scroll ends on a page other than the one recorded at
 * touch press.
 */
#include "ui/PageView.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "scene/Sprite.h"
#include "ui/PageViewIndicator.h"

namespace tessera {
namespace ui {

namespace {

// Used as both the item anchor and the view anchor in every jump and scroll, so a page's centre
// lands on the view's centre.
const Vec2 kMiddle(0.5f, 0.5f);
// Flicks at least this fast (points per second) turn a page.
constexpr float kTurnVelocity = 500.0f;
// Applied when the indicator is created, and answered by the colour getter while the indicator is
// off.
const Color3B kMarkerColor(100, 100, 255);

} // namespace

PageView::PageView() = default;

PageView::~PageView() = default;

PageView* PageView::create() { return createWith(new (std::nothrow) PageView()); }

Ref* PageView::createInstance() { return create(); }

Widget* PageView::createCloneInstance() { return create(); }

std::string PageView::getDescription() const { return "PageView"; }

bool PageView::init()
{
    if (!ListView::init())
        return false;
    // This is the overriding setDirection, so it also sets the indicator anchor for horizontal
    // paging.
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

void PageView::setDirection(Direction direction)
{
    ListView::setDirection(direction);
    // Only the two plain directions move the anchor: (0.5, 0.1) sits near the bottom centre, (0.1,
    // 0.5) near the left middle. Any other direction keeps the previous anchor.
    if (direction == Direction::HORIZONTAL)
        _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    else if (direction == Direction::VERTICAL)
        _indicatorPositionAsAnchorPoint = Vec2(0.1f, 0.5f);
    if (_indicator)
    {
        _indicator->setDirection(direction);
        refreshIndicatorPosition();
    }
}

void PageView::onSizeChanged()
{
    ListView::onSizeChanged();
    // The indicator position is stored as a fraction of the content size, so it has to be
    // recomputed whenever the size changes.
    refreshIndicatorPosition();
}

// --- pages ---------------------------------------------------------------------------

void PageView::addPage(Widget* page) { pushBackCustomItem(page); }

void PageView::insertPage(Widget* page, int index) { insertCustomItem(page, index); }

void PageView::removePage(Widget* page) { removeItem(getIndex(page)); }

void PageView::removePageAtIndex(ssize_t index) { removeItem(index); }

void PageView::removeAllPages() { removeAllItems(); }

void PageView::remedyLayoutParameter(Widget* item)
{
    if (!item)
        return;
    // Every page takes the view's full content size before the list lays it out; this is what
    // makes one page fill the view.
    item->setContentSize(_contentSize);
    ListView::remedyLayoutParameter(item);
}

void PageView::onItemListChanged()
{
    ListView::onItemListChanged();
    // The dot count follows the item count on every add and remove.
    if (_indicator)
        _indicator->reset(_items.size());
}

// The page index is whichever item sits at the view's centre, not a counter that is stepped.
ssize_t PageView::centerPageIndex() const { return getIndex(getCenterItemInCurrentView()); }

void PageView::doLayout()
{
    // The whole layout is skipped unless marked dirty. The flag is cleared only after the index
    // has been refreshed from the new item positions.
    if (!_innerContainerDoLayoutDirty)
        return;
    ListView::doLayout();
    if (_indicator)
    {
        _currentPageIndex = centerPageIndex();
        _indicator->indicate(_currentPageIndex);
    }
    _innerContainerDoLayoutDirty = false;
    Director::getInstance()->setDirtyDraw();
}

void PageView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack)
{
    Hold hold(this);
    ListView::moveInnerContainer(deltaMove, canStartBounceBack);
    // Every drag or scroll step refreshes the index, so the marker follows the page at the centre
    // while the pages move.
    _currentPageIndex = centerPageIndex();
    if (_indicator)
        _indicator->indicate(_currentPageIndex);
}

// Jumps with no animation, centring the page.
void PageView::setCurrentPageIndex(ssize_t index) { jumpToItem(index, kMiddle, kMiddle); }

ssize_t PageView::getCurrentPageIndex()
{
    // While a layout is pending, the stored index may be stale, so it is recomputed. Otherwise the
    // value left by the last move or layout is returned.
    if (_innerContainerDoLayoutDirty)
        _currentPageIndex = centerPageIndex();
    return _currentPageIndex;
}

void PageView::scrollToItem(ssize_t itemIndex) { scrollToItem(itemIndex, _scrollTime); }

void PageView::scrollToItem(ssize_t itemIndex, float timeInSec)
{
    // The pending layout runs first, so the destination is computed from laid-out item positions.
    if (_innerContainerDoLayoutDirty)
        forceDoLayout();
    // Example: scrollToItem(2, -1) takes _scrollTime, while scrollToItem(2, 0.3f) takes 0.3
    // seconds.
    ListView::scrollToItem(itemIndex, kMiddle, kMiddle, timeInSec < 0.0f ? _scrollTime : timeInSec);
}

void PageView::scrollToPage(ssize_t index) { scrollToItem(index, _scrollTime); }

void PageView::scrollToPage(ssize_t index, float timeInSec) { scrollToItem(index, timeInSec); }

// --- touches and turning -------------------------------------------------------------

void PageView::handlePressLogic(Touch* touch)
{
    ListView::handlePressLogic(touch);
    // Only the first press of a sequence records the start page. _isTouchBegin stays set until
    // pageTurningEvent clears it, so presses before a turn keep the original start page.
    if (!_isTouchBegin)
    {
        _currentPageIndex = centerPageIndex();
        _previousPageIndex = _currentPageIndex;
        _isTouchBegin = true;
    }
}

void PageView::handleReleaseLogic(Touch* touch)
{
    Hold hold(this);
    // The qualified call runs ScrollView's release, bypassing any ListView override of it.
    ScrollView::handleReleaseLogic(touch);
    if (_items.empty())
        return;
    // After the base release, so the release's own step counts.
    const Vec2 velocity = flattenVectorByDirection(calculateTouchMoveVelocity());
    // The velocity is flattened to the scroll axis. Below 500 points per second the view just
    // snaps to the nearest centred page.
    if (velocity.length() < kTurnVelocity)
    {
        startMagneticScroll();
        return;
    }
    // Pages removed under the finger leave no current page: snap instead.
    Widget* page = getItem(_currentPageIndex);
    if (!page)
    {
        startMagneticScroll();
        return;
    }
    // toCurrent is how far the container must move to centre the current page. A flick in that
    // same direction heads back toward that page, so the view snaps to it instead of turning.
    const Vec2 toCurrent =
        flattenVectorByDirection(calculateItemDestination(kMiddle, page, kMiddle) - getInnerContainerPosition());
    if (velocity.x * toCurrent.x > 0.0f || velocity.y * toCurrent.y > 0.0f)
    {
        startMagneticScroll();
        return;
    }
    // With the velocity flattened, only one axis counts. A leftward flick (negative x) or an
    // upward one (positive y) goes forward. Example: page 2 of 5 flicked left gives 3; page 4
    // flicked left gives 5, which is clamped to 4.
    ssize_t index = _currentPageIndex + ((velocity.y > 0.0f || velocity.x < 0.0f) ? 1 : -1);
    index = std::max<ssize_t>(0, std::min<ssize_t>(index, _items.size() - 1));
    if (_innerContainerDoLayoutDirty)
        forceDoLayout();
    ListView::scrollToItem(index, kMiddle, kMiddle, _scrollTime);
}

void PageView::addEventListener(const ccPageViewCallback& callback)
{
    // One page callback is kept, and a later call replaces it.
    _eventCallback = callback;
    _forwardsScrollEvents = true;
    // The forwarder captures this, and raises TURNING only when an auto scroll ends away from the
    // start page recorded at press.
    ScrollView::addEventListener([this](Ref*, ScrollView::EventType type) {
        if (type == ScrollView::EventType::AUTOSCROLL_ENDED && _previousPageIndex != _currentPageIndex)
            pageTurningEvent();
    });
}

void PageView::pageTurningEvent()
{
    Hold hold(this);
    // Both the typed callback and the integer-typed one receive the event. Clearing the touch flag
    // afterwards makes the next press record a new start page.
    callCopy(_eventCallback, this, EventType::TURNING);
    callCopy(_ccEventCallback, this, static_cast<int>(EventType::TURNING));
    _isTouchBegin = false;
}

// --- indicator -----------------------------------------------------------------------

void PageView::setIndicatorEnabled(bool enabled)
{
    // Returns early when the state already matches, whether on with an indicator or off without
    // one.
    if (enabled == (_indicator != nullptr))
        return;
    if (!enabled)
    {
        ProtectedNode::removeProtectedChild(_indicator, true);
        _indicator = nullptr;
        return;
    }
    _indicator = PageViewIndicator::create();
    // If creation fails, the indicator stays off and getIndicatorEnabled answers false.
    if (!_indicator)
        return;
    _indicator->setDirection(_direction);
    addProtectedChild(_indicator, 10000);
    setIndicatorSelectedIndexColor(kMarkerColor);
    refreshIndicatorPosition();
    // Pages added before the indicator get their dots now, not at the next change.
    _indicator->reset(_items.size());
    _indicator->indicate(getCurrentPageIndex());
}

void PageView::refreshIndicatorPosition()
{
    if (_indicator)
        _indicator->setPosition(_contentSize.width * _indicatorPositionAsAnchorPoint.x,
                                _contentSize.height * _indicatorPositionAsAnchorPoint.y);
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint)
{
    _indicatorPositionAsAnchorPoint = positionAsAnchorPoint;
    refreshIndicatorPosition();
}

void PageView::setIndicatorPosition(const Vec2& position)
{
    if (!_indicator)
        return;
    // The position is stored back as a fraction so later size changes keep it in place; a zero
    // dimension yields 0. Example: (100, 20) in a 400 by 200 view gives (0.25, 0.1).
    _indicatorPositionAsAnchorPoint = Vec2(_contentSize.width != 0.0f ? position.x / _contentSize.width : 0.0f,
                                           _contentSize.height != 0.0f ? position.y / _contentSize.height : 0.0f);
    _indicator->setPosition(position);
}

Vec2 PageView::getIndicatorPosition() const { return _indicator ? _indicator->getPosition() : Vec2::ZERO; }

void PageView::setIndicatorSpaceBetweenIndexNodes(float space)
{
    if (_indicator)
        _indicator->setSpaceBetweenIndexNodes(space);
}

float PageView::getIndicatorSpaceBetweenIndexNodes() const
{
    // These fallbacks match the indicator's own field defaults: spacing 23, white dots, dot
    // opacity 76, scale 1.
    return _indicator ? _indicator->getSpaceBetweenIndexNodes() : 23.0f;
}

void PageView::setIndicatorSelectedIndexColor(const Color3B& color)
{
    if (_indicator)
        _indicator->setSelectedIndexColor(color);
}

Color3B PageView::getIndicatorSelectedIndexColor() const
{
    return _indicator ? _indicator->getSelectedIndexColor() : kMarkerColor;
}

void PageView::setIndicatorIndexNodesColor(const Color3B& color)
{
    if (_indicator)
        _indicator->setIndexNodesColor(color);
}

Color3B PageView::getIndicatorIndexNodesColor() const
{
    return _indicator ? _indicator->getIndexNodesColor() : Color3B::WHITE;
}

void PageView::setIndicatorSelectedIndexOpacity(uint8_t opacity)
{
    if (_indicator)
        _indicator->setSelectedIndexOpacity(opacity);
}

uint8_t PageView::getIndicatorSelectedIndexOpacity() const
{
    return _indicator ? _indicator->getSelectedIndexOpacity() : 255;
}

void PageView::setIndicatorIndexNodesOpacity(uint8_t opacity)
{
    if (_indicator)
        _indicator->setIndexNodesOpacity(opacity);
}

uint8_t PageView::getIndicatorIndexNodesOpacity() const { return _indicator ? _indicator->getIndexNodesOpacity() : 76; }

void PageView::setIndicatorIndexNodesScale(float indexNodesScale)
{
    if (!_indicator)
        return;
    _indicator->setIndexNodesScale(indexNodesScale);
    _indicator->indicate(_currentPageIndex);
}

float PageView::getIndicatorIndexNodesScale() const { return _indicator ? _indicator->getIndexNodesScale() : 1.0f; }

void PageView::setIndicatorIndexNodesTexture(const std::string& texName, TextureResType texType)
{
    // Only LOCAL and PLIST pass. Any other type logs and returns before the indicator is touched.
    TS_RETURN_VOID_IF(texType != TextureResType::LOCAL && texType != TextureResType::PLIST,
                      "PageView::setIndicatorIndexNodesTexture: texture type %d is neither 0 nor 1",
                      static_cast<int>(texType));
    if (!_indicator)
        return;
    _indicator->setIndexNodesTexture(texName, texType);
    _indicator->indicate(_currentPageIndex);
}

// --- cloning -------------------------------------------------------------------------

void PageView::copySpecialProperties(Widget* widget)
{
    // A model of another type is ignored, leaving every property of this view as it was.
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model)
        return;
    ListView::copySpecialProperties(model);
    _eventCallback = model->_eventCallback;
    // The copied scroll callback would forward the copy's scrolls to the
    // model: the copy forwards to itself instead.
    if (model->_forwardsScrollEvents)
        addEventListener(model->_eventCallback);
    _ccEventCallback = model->_ccEventCallback;
    // Index state is copied verbatim, including a start page set by a touch that is still in
    // progress on the model.
    _currentPageIndex = model->_currentPageIndex;
    _previousPageIndex = model->_previousPageIndex;
    _autoScrollStopEpsilon = model->_autoScrollStopEpsilon;
    _indicatorPositionAsAnchorPoint = model->_indicatorPositionAsAnchorPoint;
    _isTouchBegin = model->_isTouchBegin;
}

} // namespace ui
} // namespace tessera
