/*
 * Scrolls an inner Layout container inside a clipped view, driven by touches, inertia and timed
 * auto scrolls. Children added to the view go to the container, and the container's position is
 * the scroll state. Every move ends in setInnerContainerPosition, which marks the cached
 * out-of-boundary amount dirty and dispatches events. Touches pass through press, move and release
 * steps that sample recent moves to get a release velocity. Release then starts either a bounce
 * back or an attenuated auto scroll, which update advances each frame once onEnter has scheduled
 * it. Scroll bars are protected children, rebuilt when the direction changes and told of every
 * move.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "core/Utils.h"
#include "effects/TweenFunction.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "ui/ScrollViewBar.h"

namespace tessera {
namespace ui {

namespace {

// A move whose components are all at most this size counts as none in moves(), and this is also
// the slack in the edge tests of scrollChildren.
constexpr float kMovementEpsilon = 0.0001f;
// Only the newest five move samples feed the release velocity.
constexpr size_t kTouchMoveSamples = 5;
// Inertia's distance is the release velocity scaled by 0.7: (0, 405) points per second gives a
// move of (0, 283.5).
constexpr float kInertiaFactor = 0.7f;
constexpr float kBounceBackDuration = 1.0f;
// While braking, auto-scroll time runs 1 / 0.05 = 20 times faster, and the position covers only
// 0.05 of the remaining path from the braking start.
constexpr float kBrakingFactor = 0.05f;

// Null means the utility clock; it is set only through setTimeSource.
int64_t (*s_clock)() = nullptr;

bool moves(const Vec2& v) { return std::fabs(v.x) > kMovementEpsilon || std::fabs(v.y) > kMovementEpsilon; }

} // namespace

void ScrollView::setTimeSource(int64_t (*clock)()) { s_clock = clock; }

// Returns milliseconds; gatherTouchMove divides the differences by 1000 to get seconds.
int64_t ScrollView::now() { return s_clock ? s_clock() : utils::getTimeInMilliseconds(); }

ScrollView::ScrollView()
{
    setTouchEnabled(true);
    setPropagateTouchEvents(false);
    // Made here, not in init: every member works on the container, also on a
    // view a script made with new alone.
    _innerContainer = Layout::create();
    if (!_innerContainer)
        return;
    // Cascading lets the container pass its colour and opacity on to the scrolled children.
    _innerContainer->setColor(Color3B::WHITE);
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    addProtectedChild(_innerContainer, 1, 1);
}

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create() { return createWith(new (std::nothrow) ScrollView()); }

Ref* ScrollView::createInstance() { return create(); }

Widget* ScrollView::createCloneInstance() { return create(); }

std::string ScrollView::getDescription() const { return "ScrollView"; }

bool ScrollView::init()
{
    if (!Layout::init())
        return false;
    setClippingEnabled(true);
    // The container takes no touches itself, so presses over the content are handled by the view.
    _innerContainer->setTouchEnabled(false);
    // Bars are created here or through setScrollBarEnabled and setDirection, so a view whose bars
    // are enabled before init gets them now.
    if (_scrollBarEnabled)
        initScrollBar();
    return true;
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // The per-frame update drives processAutoScrolling; until the view enters the scene, no auto
    // scroll advances.
    scheduleUpdate();
}

void ScrollView::onExit()
{
    Hold hold(this);
    Layout::onExit();
    // Stops both the drag and the auto scroll. stopScroll may start a bounce back, which is itself
    // an auto scroll, and stopAutoScroll then ends it.
    stopOverallScroll();
}

void ScrollView::update(float dt)
{
    if (_autoScrolling)
        processAutoScrolling(dt);
}

// --- children, redirected to the inner container -------------------------------------

void ScrollView::addChild(Node* child)
{
    TS_RETURN_VOID_IF(!child, "ScrollView::addChild: the child must not be null");
    ScrollView::addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    TS_RETURN_VOID_IF(!child, "ScrollView::addChild: the child must not be null");
    ScrollView::addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    TS_RETURN_VOID_IF(!child, "ScrollView::addChild: the child must not be null");
    // The child's global z order follows the view's before it goes into the container.
    child->setGlobalZOrder(_globalZOrder);
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    TS_RETURN_VOID_IF(!child, "ScrollView::addChild: the child must not be null");
    child->setGlobalZOrder(_globalZOrder);
    _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup) { _innerContainer->removeChild(child, cleanup); }

void ScrollView::removeAllChildren() { ScrollView::removeAllChildrenWithCleanup(true); }

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _innerContainer->removeAllChildrenWithCleanup(cleanup); }

// Falls back to the view's own list only when the container could not be made.
Vector<Node*>& ScrollView::getChildren() { return _innerContainer ? _innerContainer->getChildren() : _children; }

const Vector<Node*>& ScrollView::getChildren() const
{
    return _innerContainer ? static_cast<const Layout*>(_innerContainer)->getChildren() : _children;
}

ssize_t ScrollView::getChildrenCount() const { return _innerContainer ? _innerContainer->getChildrenCount() : 0; }

Node* ScrollView::getChildByTag(int tag) const { return _innerContainer->getChildByTag(tag); }

Node* ScrollView::getChildByName(const std::string& name) const { return _innerContainer->getChildByName(name); }

void ScrollView::setLayoutType(Type type)
{
    if (_innerContainer)
        _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const
{
    return _innerContainer ? _innerContainer->getLayoutType() : Type::ABSOLUTE;
}

void ScrollView::doLayout()
{
    // The inner container lays the content out; this view only owes the frame its mark.
    if (!_doLayoutDirty)
        return;
    _doLayoutDirty = false;
    Director::getInstance()->setDirtyDraw();
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    const Type type = getLayoutType();
    // Linear layouts let the container step through its children; other types use Widget's default
    // search.
    if (type == Type::VERTICAL || type == Type::HORIZONTAL)
        return _innerContainer->findNextFocusedWidget(direction, current);
    return Widget::findNextFocusedWidget(direction, current);
}

// --- content geometry ----------------------------------------------------------------

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    // The top and right edges follow the view's size. The content must cover at least the view and
    // is placed with its top at the view's top. Example: view height 200 and container 500 give
    // position y = 200 − 500 = −300.
    _topBoundary = _contentSize.height;
    _rightBoundary = _contentSize.width;
    const Size inner = _innerContainer->getContentSize();
    _innerContainer->setContentSize(
        Size(std::max(inner.width, _contentSize.width), std::max(inner.height, _contentSize.height)));
    setInnerContainerPosition(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
    if (_verticalScrollBar)
        _verticalScrollBar->onScrolled(getHowMuchOutOfBoundary());
    if (_horizontalScrollBar)
        _horizontalScrollBar->onScrolled(getHowMuchOutOfBoundary());
}

void ScrollView::setInnerContainerSize(const Size& size)
{
    Hold hold(this);
    const Size old = _innerContainer->getContentSize();
    _innerContainer->setContentSize(
        Size(std::max(size.width, _contentSize.width), std::max(size.height, _contentSize.height)));
    const Size& now = _innerContainer->getContentSize();
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    Vec2 shift;
    // When the container's left edge is off the view's, x shifts by anchor × growth to keep that
    // edge fixed. Example: anchor 0.5 and width 400 → 600 give shift.x = 100.
    if (_innerContainer->getLeftBoundary() != 0.0f)
        shift.x = anchor.x * (now.width - old.width);
    // Likewise, unless the top sits at the view's top, y moves by −(1 − anchor.y) × growth so the
    // top edge stays put. Example: anchor 0 and height 500 → 700 give shift.y = −200.
    if (_innerContainer->getTopBoundary() != _contentSize.height)
    {
        shift.y = (_contentSize.height - (1.0f - anchor.y) * now.height) -
                  (_contentSize.height - (1.0f - anchor.y) * old.height);
    }
    moveInnerContainer(shift, false);
    // A running auto scroll is rebased by the same shift and replayed at zero time, so it keeps
    // its course relative to the content.
    if (_autoScrolling)
    {
        _autoScrollStartPosition += shift;
        processAutoScrolling(0.0f);
    }
}

const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }

const Vec2& ScrollView::getInnerContainerPosition() const { return _innerContainer->getPosition(); }

void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    // At the same position nothing happens: no dirty mark and no events.
    if (position == _innerContainer->getPosition())
        return;
    Hold hold(this);
    _innerContainer->setPosition(position);
    _outOfBoundaryAmountDirty = true;
    // Each side that is out of bounds raises its bounce event on every position change while it
    // stays out, not only on entry.
    if (_bounceEnabled)
    {
        static const std::pair<MoveDirection, EventType> sides[] = {
            {MoveDirection::TOP, EventType::BOUNCE_TOP},
            {MoveDirection::BOTTOM, EventType::BOUNCE_BOTTOM},
            {MoveDirection::LEFT, EventType::BOUNCE_LEFT},
            {MoveDirection::RIGHT, EventType::BOUNCE_RIGHT},
        };
        for (const auto& side : sides)
        {
            if (isOutOfBoundary(side.first))
                dispatchEvent(side.second);
        }
    }
    onMoved();
    dispatchEvent(EventType::CONTAINER_MOVED);
}

Vec2 ScrollView::flattenVectorByDirection(const Vec2& vector) const
{
    // NONE and BOTH keep both components; VERTICAL drops x and HORIZONTAL drops y.
    Vec2 result = vector;
    if (_direction == Direction::VERTICAL)
        result.x = 0.0f;
    else if (_direction == Direction::HORIZONTAL)
        result.y = 0.0f;
    return result;
}

// Returns the move that would bring the container back inside, for its current position plus
// `addition`. Positive x means a gap on the right and negative x a gap on the left; y works the
// same for top (positive) and bottom (negative).
Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition)
{
    const bool plain = addition.x == 0.0f && addition.y == 0.0f;
    // Only the plain query is cached. Calls with an addition are computed each time and never
    // stored.
    if (plain && !_outOfBoundaryAmountDirty)
        return _outOfBoundaryAmount;
    const Rect box = _innerContainer->getBoundingBox();
    Vec2 result;
    const float left = box.origin.x + addition.x;
    const float right = box.origin.x + box.size.width + addition.x;
    // Example: left boundary 0 with the box's left edge at 20 gives x = −20, the move back to the
    // edge.
    if (left > _leftBoundary)
        result.x = _leftBoundary - left;
    else if (right < _rightBoundary)
        result.x = _rightBoundary - right;
    const float top = box.origin.y + box.size.height + addition.y;
    const float bottom = box.origin.y + addition.y;
    if (top < _topBoundary)
        result.y = _topBoundary - top;
    else if (bottom > _bottomBoundary)
        result.y = _bottomBoundary - bottom;
    if (plain)
    {
        _outOfBoundaryAmount = result;
        _outOfBoundaryAmountDirty = false;
    }
    return result;
}

bool ScrollView::isOutOfBoundary(MoveDirection dir)
{
    const Vec2 out = getHowMuchOutOfBoundary();
    switch (dir)
    {
    case MoveDirection::TOP:
        return out.y > 0.0f;
    case MoveDirection::BOTTOM:
        return out.y < 0.0f;
    case MoveDirection::LEFT:
        return out.x < 0.0f;
    case MoveDirection::RIGHT:
        return out.x > 0.0f;
    }
    return false;
}

bool ScrollView::isOutOfBoundary() { return getHowMuchOutOfBoundary() != Vec2::ZERO; }

void ScrollView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack)
{
    Hold hold(this);
    // Every move is flattened to the scroll direction first. The bars then get an amount
    // recomputed after the position set has marked the cache dirty.
    setInnerContainerPosition(getInnerContainerPosition() + flattenVectorByDirection(deltaMove));
    const Vec2 out = getHowMuchOutOfBoundary();
    if (_verticalScrollBar)
        _verticalScrollBar->onScrolled(out);
    if (_horizontalScrollBar)
        _horizontalScrollBar->onScrolled(out);
    if (_bounceEnabled && canStartBounceBack)
        startBounceBackIfNeeded();
}

float ScrollView::getScrolledPercentVertical() const
{
    // Example: view 200 high and container 500 give span −300. Then y −300 (top shown) is 0 %, y
    // −150 is 50 % and y 0 is 100 %; a zero span gives 0.
    const float span = _contentSize.height - getInnerContainerSize().height;
    if (span == 0.0f)
        return 0.0f;
    return (1.0f - getInnerContainerPosition().y / span) * 100.0f;
}

float ScrollView::getScrolledPercentHorizontal() const
{
    const float span = _contentSize.width - getInnerContainerSize().width;
    if (span == 0.0f)
        return 0.0f;
    // Example: a container 500 wide in a 200 view gives span −300, so x −150 is 50 %.
    return getInnerContainerPosition().x / span * 100.0f;
}

Vec2 ScrollView::getScrolledPercentBothDirection() const
{
    return Vec2(getScrolledPercentHorizontal(), getScrolledPercentVertical());
}

// --- auto scroll ---------------------------------------------------------------------

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated)
{
    // The destination is turned into a delta from the current position.
    startAutoScroll(destination - getInnerContainerPosition(), timeInSec, attenuated);
}

void ScrollView::startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated)
{
    // A run is defined by its start position, flattened delta and total time; processAutoScrolling
    // interpolates between them from elapsed time.
    const Vec2 delta = flattenVectorByDirection(deltaMove);
    _autoScrolling = true;
    _autoScrollTargetDelta = delta;
    _autoScrollAttenuate = attenuated;
    _autoScrollStartPosition = getInnerContainerPosition();
    _autoScrollTotalTime = timeInSec;
    _autoScrollAccumulatedTime = 0.0f;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2::ZERO;

    const Vec2 current = getHowMuchOutOfBoundary();
    if (moves(current))
    {
        // Remembered so that isNecessaryAutoScrollBrake does not start braking for the overflow
        // the run began with.
        _autoScrollCurrentlyOutOfBoundary = true;
        const Vec2 after = getHowMuchOutOfBoundary(delta);
        // The destination lies past the same edge: brake from the start.
        if (current.x * after.x > 0.0f || current.y * after.y > 0.0f)
        {
            _autoScrollBraking = true;
            _autoScrollBrakingStartPosition = _autoScrollStartPosition;
        }
    }
    dispatchEvent(EventType::AUTOSCROLL_STARTED);
}

void ScrollView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    // The duration is the fourth root of |v| / 5 seconds. Example: |v| = 405 gives 81, then 9,
    // then 3 s.
    const float time = std::sqrt(std::sqrt(initialVelocity.length() / 5.0f));
    startAutoScroll(deltaMove, time, true);
}

bool ScrollView::isNecessaryAutoScrollBrake()
{
    // Braking starts once, on the first check that finds the container out of bounds, and lasts
    // until the next run. Being inside resets the out-of-bounds mark, while a run that began out
    // of bounds does not brake for that overflow.
    if (_autoScrollBraking)
        return true;
    if (!moves(getHowMuchOutOfBoundary()))
    {
        _autoScrollCurrentlyOutOfBoundary = false;
        return false;
    }
    if (_autoScrollCurrentlyOutOfBoundary)
        return false;
    _autoScrollCurrentlyOutOfBoundary = true;
    _autoScrollBraking = true;
    _autoScrollBrakingStartPosition = getInnerContainerPosition();
    return true;
}

// Tolerance for treating the eased percentage as 1.
float ScrollView::getAutoScrollStopEpsilon() const { return 1.1920929e-7f; }

void ScrollView::processAutoScrolling(float deltaTime)
{
    Hold hold(this);
    // Example with braking: a 0.016 s frame adds 0.32 s of scroll time.
    const float brakingFactor = isNecessaryAutoScrollBrake() ? kBrakingFactor : 1.0f;
    _autoScrollAccumulatedTime += deltaTime / brakingFactor;

    // A zero or negative total time finishes the run in one step.
    float percentage =
        _autoScrollTotalTime > 0.0f ? std::min(1.0f, _autoScrollAccumulatedTime / _autoScrollTotalTime) : 1.0f;
    if (_autoScrollAttenuate)
        percentage = tweenfunc::quintEaseOut(percentage);

    // On reaching the end, the position snaps to the exact target so float error cannot leave the
    // container short.
    bool reachedEnd = std::fabs(percentage - 1.0f) <= getAutoScrollStopEpsilon();
    Vec2 position = reachedEnd ? _autoScrollStartPosition + _autoScrollTargetDelta
                               : _autoScrollStartPosition + _autoScrollTargetDelta * percentage;
    if (_bounceEnabled)
    {
        // When not braking, the braking start is zero and the factor is 1, so the position is
        // unchanged.
        position = _autoScrollBrakingStartPosition + (position - _autoScrollBrakingStartPosition) * brakingFactor;
    }
    else
    {
        // Without bounce, an overshoot is cut off at the edge and the run ends there.
        const Vec2 out = getHowMuchOutOfBoundary(position - getInnerContainerPosition());
        if (moves(out))
        {
            position += out;
            reachedEnd = true;
        }
    }
    if (reachedEnd)
    {
        // This is cleared before the final move because that move may start a bounce back, which
        // sets auto scrolling again, and that must survive. Listeners receive AUTOSCROLL_ENDED
        // before the last step is applied.
        _autoScrolling = false;
        dispatchEvent(EventType::AUTOSCROLL_ENDED);
    }
    moveInnerContainer(position - getInnerContainerPosition(), reachedEnd);
}

bool ScrollView::startBounceBackIfNeeded()
{
    if (!_bounceEnabled)
        return false;
    const Vec2 out = getHowMuchOutOfBoundary();
    if (!moves(out))
        return false;
    // The bounce back is itself an attenuated auto scroll over the overflow, lasting one second.
    startAutoScroll(out, kBounceBackDuration, true);
    return true;
}

void ScrollView::jumpToDestination(const Vec2& destination)
{
    Hold hold(this);
    _autoScrolling = false;
    // Ends any auto scroll, and lets the jump start a bounce back if it lands out of bounds.
    moveInnerContainer(destination - getInnerContainerPosition(), true);
}

// --- stopping ------------------------------------------------------------------------

void ScrollView::stopScroll()
{
    // Does nothing unless a drag is scrolling; _scrolling is set by processScrollingEvent.
    if (!_scrolling)
        return;
    Hold hold(this);
    if (_verticalScrollBar)
        _verticalScrollBar->onTouchEnded();
    if (_horizontalScrollBar)
        _horizontalScrollBar->onTouchEnded();
    _scrolling = false;
    _isTouchPressed = false;
    // Releasing during an overscroll starts the bounce back before listeners hear SCROLLING_ENDED.
    startBounceBackIfNeeded();
    dispatchEvent(EventType::SCROLLING_ENDED);
}

void ScrollView::stopAutoScroll()
{
    if (!_autoScrolling)
        return;
    Hold hold(this);
    if (_verticalScrollBar)
        _verticalScrollBar->onTouchEnded();
    if (_horizontalScrollBar)
        _horizontalScrollBar->onTouchEnded();
    _autoScrolling = false;
    // The attenuation flag and both timers go back to a fresh state.
    _autoScrollAttenuate = true;
    _autoScrollTotalTime = 0.0f;
    _autoScrollAccumulatedTime = 0.0f;
    dispatchEvent(EventType::AUTOSCROLL_ENDED);
}

void ScrollView::stopOverallScroll()
{
    Hold hold(this);
    stopScroll();
    stopAutoScroll();
}

// --- programmatic scrolling ----------------------------------------------------------

void ScrollView::scrollToBottom(float timeInSec, bool attenuated)
{
    // Bottom is y 0, which puts the container's bottom at the view's bottom.
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, 0.0f), timeInSec, attenuated);
}

void ScrollView::scrollToTop(float timeInSec, bool attenuated)
{
    // Top is y = view height − container height, for example 200 − 500 = −300.
    startAutoScrollToDestination(
        Vec2(getInnerContainerPosition().x, _contentSize.height - getInnerContainerSize().height), timeInSec,
        attenuated);
}

void ScrollView::scrollToLeft(float timeInSec, bool attenuated)
{
    startAutoScrollToDestination(Vec2(0.0f, getInnerContainerPosition().y), timeInSec, attenuated);
}

void ScrollView::scrollToRight(float timeInSec, bool attenuated)
{
    startAutoScrollToDestination(
        Vec2(_contentSize.width - getInnerContainerSize().width, getInnerContainerPosition().y), timeInSec, attenuated);
}

void ScrollView::scrollToTopLeft(float timeInSec, bool attenuated)
{
    // Corner targets need both axes; in any other direction this logs and returns.
    TS_RETURN_VOID_IF(_direction != Direction::BOTH, "Scroll direction is not both!");
    startAutoScrollToDestination(Vec2(0.0f, _contentSize.height - getInnerContainerSize().height), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToTopRight(float timeInSec, bool attenuated)
{
    TS_RETURN_VOID_IF(_direction != Direction::BOTH, "Scroll direction is not both!");
    const Size& inner = getInnerContainerSize();
    startAutoScrollToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToBottomLeft(float timeInSec, bool attenuated)
{
    TS_RETURN_VOID_IF(_direction != Direction::BOTH, "Scroll direction is not both!");
    startAutoScrollToDestination(Vec2::ZERO, timeInSec, attenuated);
}

void ScrollView::scrollToBottomRight(float timeInSec, bool attenuated)
{
    TS_RETURN_VOID_IF(_direction != Direction::BOTH, "Scroll direction is not both!");
    startAutoScrollToDestination(Vec2(_contentSize.width - getInnerContainerSize().width, 0.0f), timeInSec, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float timeInSec, bool attenuated)
{
    const float minY = _contentSize.height - getInnerContainerSize().height;
    // Example: minY −300 and 50 % give −300 + 150 = −150. 0 % is the top and 100 % the bottom.
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, minY + minY * percent / -100.0f), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated)
{
    const float w = getInnerContainerSize().width - _contentSize.width;
    // Example: a container 500 wide in a 200 view gives w 300, so 50 % is x −150.
    startAutoScrollToDestination(Vec2(-(w * percent / 100.0f), getInnerContainerPosition().y), timeInSec, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated)
{
    // Ignored without a log outside BOTH, unlike the corner methods.
    if (_direction != Direction::BOTH)
        return;
    const float minY = _contentSize.height - getInnerContainerSize().height;
    const float w = getInnerContainerSize().width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(w * percent.x / 100.0f), minY + minY * percent.y / -100.0f), timeInSec,
                                 attenuated);
}

// Jumps keep the other axis and go through moveInnerContainer, so bar updates and bounce back
// still apply.
void ScrollView::jumpToBottom() { jumpToDestination(Vec2(getInnerContainerPosition().x, 0.0f)); }

void ScrollView::jumpToTop()
{
    jumpToDestination(Vec2(getInnerContainerPosition().x, _contentSize.height - getInnerContainerSize().height));
}

void ScrollView::jumpToLeft() { jumpToDestination(Vec2(0.0f, getInnerContainerPosition().y)); }

void ScrollView::jumpToRight()
{
    jumpToDestination(Vec2(_contentSize.width - getInnerContainerSize().width, getInnerContainerPosition().y));
}

void ScrollView::jumpToTopLeft()
{
    TS_RETURN_VOID_IF(_direction != Direction::BOTH, "Scroll direction is not both!");
    jumpToDestination(Vec2(0.0f, _contentSize.height - getInnerContainerSize().height));
}

void ScrollView::jumpToTopRight()
{
    TS_RETURN_VOID_IF(_direction != Direction::BOTH, "Scroll direction is not both!");
    const Size& inner = getInnerContainerSize();
    jumpToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height));
}

void ScrollView::jumpToBottomLeft()
{
    TS_RETURN_VOID_IF(_direction != Direction::BOTH, "Scroll direction is not both!");
    jumpToDestination(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight()
{
    TS_RETURN_VOID_IF(_direction != Direction::BOTH, "Scroll direction is not both!");
    jumpToDestination(Vec2(_contentSize.width - getInnerContainerSize().width, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent)
{
    const float minY = _contentSize.height - getInnerContainerSize().height;
    jumpToDestination(Vec2(getInnerContainerPosition().x, minY + minY * percent / -100.0f));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    const float w = getInnerContainerSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(w * percent / 100.0f), getInnerContainerPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    if (_direction != Direction::BOTH)
        return;
    const float minY = _contentSize.height - getInnerContainerSize().height;
    const float w = getInnerContainerSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(w * percent.x / 100.0f), minY + minY * percent.y / -100.0f));
}

// --- touches -------------------------------------------------------------------------

bool ScrollView::calculateCurrAndPrevTouchPoints(Touch* touch, Vec3* currPt, Vec3* prevPt)
{
    // Without a hit camera neither point is computed and the move is dropped.
    if (!_hitCamera)
        return false;
    if (!hitTest(touch->getLocation(), _hitCamera, currPt))
        return false;
    // Both points must pass the hit test; if either misses, the move is dropped.
    return hitTest(touch->getPreviousLocation(), _hitCamera, prevPt);
}

void ScrollView::gatherTouchMove(const Vec2& delta)
{
    // Keeps a window of the newest samples. Each displacement is dropped together with its time
    // delta, so the two lists stay aligned.
    while (_touchMoveDisplacements.size() >= kTouchMoveSamples)
    {
        _touchMoveDisplacements.erase(_touchMoveDisplacements.begin());
        _touchMoveTimeDeltas.erase(_touchMoveTimeDeltas.begin());
    }
    _touchMoveDisplacements.push_back(delta);
    const int64_t timestamp = now();
    // Time since the previous sample, in seconds. Example: samples 16 ms apart give 0.016.
    _touchMoveTimeDeltas.push_back(static_cast<float>(timestamp - _touchMovePreviousTimestamp) / 1000.0f);
    _touchMovePreviousTimestamp = timestamp;
}

Vec2 ScrollView::calculateTouchMoveVelocity() const
{
    float totalTime = 0.0f;
    for (float delta : _touchMoveTimeDeltas)
        totalTime += delta;
    // No elapsed time, or a window at or above the threshold (a slow drag), gives no velocity.
    // Example: (0, 40) over 0.08 s gives (0, 500).
    if (totalTime == 0.0f || totalTime >= _touchTotalTimeThreshold)
        return Vec2::ZERO;
    Vec2 totalMovement;
    for (const Vec2& displacement : _touchMoveDisplacements)
        totalMovement += displacement;
    return totalMovement / totalTime;
}

void ScrollView::handlePressLogic(Touch* /*touch*/)
{
    // A press cancels any auto scroll in progress and starts a fresh sample window timed from now.
    _isTouchPressed = true;
    _autoScrolling = false;
    _touchMovePreviousTimestamp = now();
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
    if (_verticalScrollBar)
        _verticalScrollBar->onTouchBegan();
    if (_horizontalScrollBar)
        _horizontalScrollBar->onTouchBegan();
}

void ScrollView::handleMoveLogic(Touch* touch)
{
    // Moves with no press behind them, such as after release, are ignored.
    if (!_isTouchPressed)
        return;
    Hold hold(this);
    Vec3 current;
    Vec3 previous;
    if (!calculateCurrAndPrevTouchPoints(touch, &current, &previous))
        return;
    // The delta is taken in hit-tested space between the touch's previous and current points.
    const Vec2 delta(current.x - previous.x, current.y - previous.y);
    scrollChildren(delta);
    gatherTouchMove(delta);
}

void ScrollView::handleReleaseLogic(Touch* touch)
{
    if (!_isTouchPressed)
        return;
    Hold hold(this);
    // From the moves, before the release's own step.
    const Vec2 velocity = calculateTouchMoveVelocity();
    Vec3 current;
    Vec3 previous;
    if (calculateCurrAndPrevTouchPoints(touch, &current, &previous))
        gatherTouchMove(Vec2(current.x - previous.x, current.y - previous.y));
    // A probe with the release velocity. It moves nothing, but if the velocity pushes into an edge
    // that blocks it, the edge event still fires.
    if (velocity != Vec2::ZERO)
        scrollChildren(flattenVectorByDirection(velocity), true);
    _isTouchPressed = false;
    // A needed bounce back takes precedence; otherwise inertia starts from the sampled velocity.
    if (!startBounceBackIfNeeded() && _inertiaScrollEnabled && velocity != Vec2::ZERO)
        startAttenuatingAutoScroll(velocity * kInertiaFactor, velocity);
    if (_verticalScrollBar)
        _verticalScrollBar->onTouchEnded();
    if (_horizontalScrollBar)
        _horizontalScrollBar->onTouchEnded();
    // SCROLLING_ENDED follows only a drag that actually scrolled.
    if (_scrolling)
    {
        _scrolling = false;
        dispatchEvent(EventType::SCROLLING_ENDED);
    }
}

bool ScrollView::scrollChildren(const Vec2& deltaMove, bool probe)
{
    Hold hold(this);
    Vec2 real = deltaMove;
    if (_bounceEnabled)
    {
        // Past an edge the content follows at half speed.
        const Vec2 out = getHowMuchOutOfBoundary();
        if (out.x != 0.0f)
            real.x *= 0.5f;
        if (out.y != 0.0f)
            real.y *= 0.5f;
    }
    else
    {
        // Without bounce the move is clamped at the edge. Example: left boundary 0, container left
        // at −10 and a move of +30 give an overshoot of −20, leaving a real move of +10.
        real = deltaMove + getHowMuchOutOfBoundary(deltaMove);
    }

    Vec2 probed;
    // In probe mode any real move returns false and changes nothing. Only a fully blocked move
    // goes on, and the probe's direction drives the edge tests below.
    if (probe)
    {
        if (moves(real))
            return false;
        probed = deltaMove;
    }
    // What is left of a move clamped at an edge is rounding (touch points come
    // through the camera's unprojection): no move, and the edge counts as reached.
    if (!moves(real))
        real = Vec2::ZERO;

    bool reachedTop = false;
    bool reachedBottom = false;
    bool reachedLeft = false;
    bool reachedRight = false;
    // The edge tests run per axis in the direction of travel. Example: bottom boundary 0,
    // container bottom −5 and real.y +5 give 0 ≥ −0.0001, so SCROLL_TO_BOTTOM fires.
    if (real.y > 0.0f || probed.y > 0.0f)
        reachedBottom = _innerContainer->getBottomBoundary() + real.y >= _bottomBoundary - kMovementEpsilon;
    else if (real.y < 0.0f || probed.y < 0.0f)
        reachedTop = _innerContainer->getTopBoundary() + real.y <= _topBoundary + kMovementEpsilon;
    if (real.x < 0.0f || probed.x < 0.0f)
        reachedRight = _innerContainer->getRightBoundary() + real.x <= _rightBoundary + kMovementEpsilon;
    else if (real.x > 0.0f || probed.x > 0.0f)
        reachedLeft = _innerContainer->getLeftBoundary() + real.x >= _leftBoundary - kMovementEpsilon;

    moveInnerContainer(real, false);
    // Scrolling events fire only for a real move, but edge events fire even for a blocked one.
    if (real != Vec2::ZERO)
        processScrollingEvent();
    if (reachedBottom)
        dispatchEvent(EventType::SCROLL_TO_BOTTOM);
    if (reachedTop)
        dispatchEvent(EventType::SCROLL_TO_TOP);
    if (reachedLeft)
        dispatchEvent(EventType::SCROLL_TO_LEFT);
    if (reachedRight)
        dispatchEvent(EventType::SCROLL_TO_RIGHT);
    // Returns true for every non-probe call and for a blocked probe.
    return true;
}

void ScrollView::processScrollingEvent()
{
    // SCROLLING_BEGAN fires once per drag and SCROLLING on each step; stopScroll or release clears
    // the flag.
    if (!_scrolling)
    {
        _scrolling = true;
        dispatchEvent(EventType::SCROLLING_BEGAN);
    }
    dispatchEvent(EventType::SCROLLING);
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    Hold hold(this);
    const bool pass = Layout::onTouchBegan(touch, event);
    // Press logic runs only when the view itself was hit and no child's press is being
    // intercepted; intercepted touches go through interceptTouchEvent instead.
    if (!_isInterceptTouch && _hitted)
        handlePressLogic(touch);
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Hold hold(this);
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch)
        handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Hold hold(this);
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
    // The intercept mark lasts one touch sequence.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Hold hold(this);
    Layout::onTouchCancelled(touch, event);
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

float ScrollView::convertDistanceFromPointToInch(const Vec2& distance) const
{
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (GLView* view = Director::getInstance()->getOpenGLView())
    {
        scaleX = view->getScaleX();
        scaleY = view->getScaleY();
    }
    // Converts points to inches: the distance is scaled by the GL view's scale, then divided by
    // the device DPI. Example: 160 points at scale 1 and 160 DPI is one inch.
    const float dpi = static_cast<float>(Device::getDPI());
    const float x = distance.x * scaleX / dpi;
    const float y = distance.y * scaleY / dpi;
    return std::sqrt(x * x + y * y);
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    Hold hold(this);
    // With touch off, the child's touch is passed on as Layout would pass it.
    if (!_touchEnabled)
    {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    // A view that cannot scroll leaves its children's touches alone.
    if (_direction == Direction::NONE)
        return;
    const Vec2 point = touch->getLocation();
    switch (event)
    {
    // The child's press also starts the view's press logic, so the sample window is ready if the
    // drag becomes a scroll.
    case TouchEventType::BEGAN:
        _isInterceptTouch = true;
        _touchBeganPosition = point;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED:
    {
        _touchMovePosition = point;
        // Travel is measured from where the child's press began, not from the last move, so the
        // threshold applies to the total distance.
        Vec2 travel = sender->getTouchBeganPosition() - point;
        if (_direction == Direction::VERTICAL)
            travel.x = 0.0f;
        else if (_direction == Direction::HORIZONTAL)
            travel.y = 0.0f;
        // Past the offset the drag is the view's: the child lets go of its press.
        if (convertDistanceFromPointToInch(travel) > _childFocusCancelOffsetInInch)
        {
            // The drag ends the child's highlight, and from here on moves scroll the view.
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = point;
        handleReleaseLogic(touch);
        // Cleared here only when the child swallows touches; otherwise onTouchEnded clears it.
        if (sender->isSwallowTouches())
            _isInterceptTouch = false;
        break;
    }
}

void ScrollView::dispatchEvent(EventType event)
{
    Hold hold(this);
    callCopy(_eventCallback, this, event);
    callCopy(_ccEventCallback, this, static_cast<int>(event));
}

void ScrollView::addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

// --- settings and scroll bars --------------------------------------------------------

void ScrollView::setDirection(Direction direction)
{
    // The bars are rebuilt so they match the new direction.
    _direction = direction;
    if (_scrollBarEnabled)
    {
        removeScrollBar();
        initScrollBar();
    }
}

void ScrollView::initScrollBar()
{
    // A vertical bar is made for every direction but HORIZONTAL and a horizontal one for every
    // direction but VERTICAL, so BOTH and NONE get both. Z order 2 keeps the bars above the
    // container at 1.
    if (_direction != Direction::HORIZONTAL && !_verticalScrollBar)
    {
        _verticalScrollBar = ScrollViewBar::create(this, Direction::VERTICAL);
        if (_verticalScrollBar)
            addProtectedChild(_verticalScrollBar, 2);
    }
    if (_direction != Direction::VERTICAL && !_horizontalScrollBar)
    {
        _horizontalScrollBar = ScrollViewBar::create(this, Direction::HORIZONTAL);
        if (_horizontalScrollBar)
            addProtectedChild(_horizontalScrollBar, 2);
    }
}

void ScrollView::removeScrollBar()
{
    if (_verticalScrollBar)
    {
        ProtectedNode::removeProtectedChild(_verticalScrollBar, true);
        _verticalScrollBar = nullptr;
    }
    if (_horizontalScrollBar)
    {
        ProtectedNode::removeProtectedChild(_horizontalScrollBar, true);
        _horizontalScrollBar = nullptr;
    }
}

void ScrollView::setScrollBarEnabled(bool enabled)
{
    if (_scrollBarEnabled == enabled)
        return;
    // Bars are removed before the flag changes and created after it.
    if (!enabled)
        removeScrollBar();
    _scrollBarEnabled = enabled;
    if (enabled)
        initScrollBar();
}

void ScrollView::setScrollBarPositionFromCorner(const Vec2& positionFromCorner)
{
    if (_direction != Direction::HORIZONTAL)
        setScrollBarPositionFromCornerForVertical(positionFromCorner);
    if (_direction != Direction::VERTICAL)
        setScrollBarPositionFromCornerForHorizontal(positionFromCorner);
}

void ScrollView::setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner)
{
    if (_verticalScrollBar)
        _verticalScrollBar->setPositionFromCorner(positionFromCorner);
}

Vec2 ScrollView::getScrollBarPositionFromCornerForVertical() const
{
    return _verticalScrollBar ? _verticalScrollBar->getPositionFromCorner() : Vec2::ZERO;
}

void ScrollView::setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner)
{
    if (_horizontalScrollBar)
        _horizontalScrollBar->setPositionFromCorner(positionFromCorner);
}

Vec2 ScrollView::getScrollBarPositionFromCornerForHorizontal() const
{
    return _horizontalScrollBar ? _horizontalScrollBar->getPositionFromCorner() : Vec2::ZERO;
}

void ScrollView::setScrollBarWidth(float width)
{
    if (_verticalScrollBar)
        _verticalScrollBar->setWidth(width);
    if (_horizontalScrollBar)
        _horizontalScrollBar->setWidth(width);
}

float ScrollView::getScrollBarWidth() const
{
    // The vertical bar answers when it exists; with no bars, these getters return fixed defaults.
    if (_verticalScrollBar)
        return _verticalScrollBar->getWidth();
    return _horizontalScrollBar ? _horizontalScrollBar->getWidth() : 0.0f;
}

void ScrollView::setScrollBarColor(const Color3B& color)
{
    if (_verticalScrollBar)
        _verticalScrollBar->setColor(color);
    if (_horizontalScrollBar)
        _horizontalScrollBar->setColor(color);
}

const Color3B& ScrollView::getScrollBarColor() const
{
    if (_verticalScrollBar)
        return _verticalScrollBar->getColor();
    return _horizontalScrollBar ? _horizontalScrollBar->getColor() : Color3B::WHITE;
}

void ScrollView::setScrollBarOpacity(uint8_t opacity)
{
    if (_verticalScrollBar)
        _verticalScrollBar->setOpacity(opacity);
    if (_horizontalScrollBar)
        _horizontalScrollBar->setOpacity(opacity);
}

uint8_t ScrollView::getScrollBarOpacity() const
{
    if (_verticalScrollBar)
        return _verticalScrollBar->getOpacity();
    return _horizontalScrollBar ? _horizontalScrollBar->getOpacity() : 255;
}

void ScrollView::setScrollBarAutoHideEnabled(bool enabled)
{
    if (_verticalScrollBar)
        _verticalScrollBar->setAutoHideEnabled(enabled);
    if (_horizontalScrollBar)
        _horizontalScrollBar->setAutoHideEnabled(enabled);
}

bool ScrollView::isScrollBarAutoHideEnabled() const
{
    if (_verticalScrollBar)
        return _verticalScrollBar->isAutoHideEnabled();
    return _horizontalScrollBar && _horizontalScrollBar->isAutoHideEnabled();
}

void ScrollView::setScrollBarAutoHideTime(float autoHideTime)
{
    if (_verticalScrollBar)
        _verticalScrollBar->_autoHideTime = autoHideTime;
    if (_horizontalScrollBar)
        _horizontalScrollBar->_autoHideTime = autoHideTime;
}

float ScrollView::getScrollBarAutoHideTime() const
{
    if (_verticalScrollBar)
        return _verticalScrollBar->_autoHideTime;
    return _horizontalScrollBar ? _horizontalScrollBar->_autoHideTime : 0.0f;
}

// --- cloning -------------------------------------------------------------------------

void ScrollView::copyClonedWidgetChildren(Widget* model) { Layout::copyClonedWidgetChildren(model); }

void ScrollView::copySpecialProperties(Widget* widget)
{
    // Properties are copied only from another ScrollView.
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model)
        return;
    Layout::copySpecialProperties(model);
    // Direction comes first because setDirection rebuilds the bars, whose settings are copied at
    // the end.
    setDirection(model->getDirection());
    // The size first: resizing keeps the top edge and would move a position set before it.
    setInnerContainerSize(model->getInnerContainerSize());
    setInnerContainerPosition(model->getInnerContainerPosition());
    _topBoundary = model->_topBoundary;
    _bottomBoundary = model->_bottomBoundary;
    _leftBoundary = model->_leftBoundary;
    _rightBoundary = model->_rightBoundary;
    _isTouchPressed = model->_isTouchPressed;
    _childFocusCancelOffsetInInch = model->_childFocusCancelOffsetInInch;
    // Drag samples and auto-scroll state are copied too, so a clone taken during a scroll carries
    // on from the same point.
    _touchMoveDisplacements = model->_touchMoveDisplacements;
    _touchMoveTimeDeltas = model->_touchMoveTimeDeltas;
    _touchMovePreviousTimestamp = model->_touchMovePreviousTimestamp;
    _scrolling = model->_scrolling;
    _autoScrolling = model->_autoScrolling;
    _autoScrollAttenuate = model->_autoScrollAttenuate;
    _autoScrollStartPosition = model->_autoScrollStartPosition;
    _autoScrollTargetDelta = model->_autoScrollTargetDelta;
    _autoScrollTotalTime = model->_autoScrollTotalTime;
    _autoScrollAccumulatedTime = model->_autoScrollAccumulatedTime;
    _autoScrollCurrentlyOutOfBoundary = model->_autoScrollCurrentlyOutOfBoundary;
    _autoScrollBraking = model->_autoScrollBraking;
    _autoScrollBrakingStartPosition = model->_autoScrollBrakingStartPosition;
    setInertiaScrollEnabled(model->isInertiaScrollEnabled());
    setBounceEnabled(model->isBounceEnabled());
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;

    setScrollBarEnabled(model->isScrollBarEnabled());
    if (isScrollBarEnabled())
    {
        if (_direction != Direction::HORIZONTAL)
            setScrollBarPositionFromCornerForVertical(model->getScrollBarPositionFromCornerForVertical());
        if (_direction != Direction::VERTICAL)
            setScrollBarPositionFromCornerForHorizontal(model->getScrollBarPositionFromCornerForHorizontal());
        setScrollBarWidth(model->getScrollBarWidth());
        setScrollBarColor(model->getScrollBarColor());
        setScrollBarAutoHideEnabled(model->isScrollBarAutoHideEnabled());
        setScrollBarAutoHideTime(model->getScrollBarAutoHideTime());
    }
}

} // namespace ui
} // namespace tessera
