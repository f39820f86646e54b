/*
 * A layer that scrolls, zooms and clips. Children go into a retained container node whose position
 * is the content offset and whose X scale is the zoom. One finger drags the container, damped
 * outside the limits. Once past a small threshold the drag glides on release with decaying speed,
 * then snaps back in bounds with an animation. Two fingers pinch-zoom about their midpoint.
 * setContentOffset and setZoomScale notify the delegate, animated moves run as actions on the
 * container with a per-frame report, and drawing is wrapped in render commands that set and
 * restore a scissor box on the view's world rectangle.
 */
#include "extension/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/LegacyDictionary.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerTouch.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionSequence.h"
#include "effects/ActionTransform.h"
#include "extension/ControlUtils.h"
#include "platform/Device.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

namespace tessera {
namespace extension {

// A dictionary has each held object visited, any other holder is visited itself, and a null holder
// visits nothing; elements are walked through the hash handle's next links.
void forEachHeld(Ref* holder, const std::function<void(Ref*)>& visit)
{
    auto* dictionary = dynamic_cast<__Dictionary*>(holder);
    if (!dictionary)
    {
        if (holder)
            visit(holder);
        return;
    }
    for (DictElement* element = dictionary->getElements(); element;
         element = static_cast<DictElement*>(element->hh.next))
        visit(element->getObject());
}

// --- creation -------------------------------------------------------------------------------------

ScrollView* ScrollView::create() { return createWith(new (std::nothrow) ScrollView()); }

ScrollView* ScrollView::create(const Size& size, Node* container)
{
    return createWith(new (std::nothrow) ScrollView(),
                      [&](ScrollView* view) { return view->initWithViewSize(size, container); });
}

// Each step undoes something the view holds: the move action, its scheduled callbacks, the
// registered listener and the container reference.
ScrollView::~ScrollView()
{
    // The container may live on elsewhere: its move must not call a dead view.
    if (_animatedScrollAction)
    {
        if (_container)
            _container->stopAction(_animatedScrollAction);
        _animatedScrollAction->release();
        _animatedScrollAction = nullptr;
    }
    // Also stops the per-frame scroll report and the glide, both of which call into this object.
    unscheduleAllCallbacks();
    if (_touchListenerOfView)
    {
        _eventDispatcher->removeEventListener(_touchListenerOfView);
        _touchListenerOfView->release();
        _touchListenerOfView = nullptr;
    }
    assignRetained(_container, nullptr);
}

bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

bool ScrollView::initWithViewSize(const Size& size, Node* container)
{
    // Walks from the view up through its parents; with a null container the loop does not run, and
    // a refused container returns before Layer::init.
    for (Node* node = this; node && container; node = node->getParent())
        TS_RETURN_IF(node == container, false, "tessera: ScrollView: a view or its ancestor cannot be its container");
    if (!Layer::init())
        return false;
    Node* inner = container;
    if (!inner)
    {
        Layer* layer = Layer::create();
        if (!layer)
            return false;
        layer->setIgnoreAnchorPointForPosition(false);
        layer->setAnchorPoint(Vec2::ZERO);
        inner = layer;
    }
    assignRetained(_container, inner);
    setViewSize(size);
    setTouchEnabled(true);
    _touches.reserve(15);
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2::ZERO);
    _touchLength = 0.0f;
    // _container is already set, so the addChild override passes it to Layer::addChild instead of
    // into itself.
    addChild(_container);
    // With both limits at 1, setZoomScale clamps every scale to 1 until setMinScale and
    // setMaxScale widen them.
    _minScale = _maxScale = 1.0f;
    return true;
}

// --- settings -------------------------------------------------------------------------------------

void ScrollView::setViewSize(const Size& size)
{
    _viewSize = size;
    // Calls Node's version, not this class's override, so the view's own size changes while the
    // container's does not.
    Node::setContentSize(size);
}

// The content size is the container's (the scrollable area); the insets are recomputed from it.
// Ignored without a container.
void ScrollView::setContentSize(const Size& size)
{
    if (!_container)
        return;
    _container->setContentSize(size);
    updateInset();
}

const Size& ScrollView::getContentSize() const
{
    return _container ? _container->getContentSize() : Node::getContentSize();
}

void ScrollView::setContainer(Node* container)
{
    if (!container)
        return;
    // The view (or an ancestor) inside itself would size and move itself without end.
    for (Node* node = this; node; node = node->getParent())
        TS_RETURN_VOID_IF(node == container, "tessera: ScrollView: a view or its ancestor cannot be its container");
    // Through the overrides this clears the old container's children and then the view's own, the
    // old container among them.
    removeAllChildrenWithCleanup(true);
    assignRetained(_container, container);
    container->setIgnoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2::ZERO);
    addChild(container);
    setViewSize(_viewSize);
}

void ScrollView::setMinScale(float minScale)
{
    // The negated test also refuses a scale that is not a number.
    TS_RETURN_VOID_IF(!(minScale > 0), "tessera: ScrollView: minimum scale %f refused, it must be above 0", minScale);
    _minScale = minScale;
}

void ScrollView::setMaxScale(float maxScale)
{
    TS_RETURN_VOID_IF(!(maxScale > 0), "tessera: ScrollView: maximum scale %f refused, it must be above 0", maxScale);
    _maxScale = maxScale;
}

void ScrollView::setTouchEnabled(bool enabled)
{
    // An existing listener is removed first, so calling this twice never registers two.
    if (_touchListenerOfView)
    {
        _eventDispatcher->removeEventListener(_touchListenerOfView);
        _touchListenerOfView->release();
        _touchListenerOfView = nullptr;
    }
    if (!enabled)
    {
        // Forgetting the touches keeps a drag in progress from resuming when touches come back.
        forgetTouches();
        return;
    }
    EventListenerTouchOneByOne* listener = ControlUtils::touchListenerFor(this);
    if (!listener)
        return;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    listener->retain();
    _touchListenerOfView = listener;
}

void ScrollView::setSwallowTouches(bool needSwallow)
{
    // Re-enabling touches builds a new listener that swallows again, dropping this setting.
    if (_touchListenerOfView)
        _touchListenerOfView->setSwallowTouches(needSwallow);
}

void ScrollView::forgetTouches()
{
    _dragging = false;
    _touchMoved = false;
    _touches.clear();
}

void ScrollView::setUserObject(Ref* userObject)
{
    // When the old user object is the delegate, or a dictionary holding it, _delegate is cleared
    // along with it.
    if (userObject != _userObject && _userObject)
    {
        // Kept while the view lets go of what it held.
        Ref* old = _userObject;
        old->retain();
        Node::setUserObject(userObject);
        forgetDelegatesOf(old);
        old->release();
        return;
    }
    Node::setUserObject(userObject);
}

void ScrollView::forgetDelegatesOf(Ref* holder)
{
    forEachHeld(holder, [this](Ref* held) {
        // Compared as a ScrollViewDelegate pointer, since the delegate and the held Ref may sit at
        // different addresses in one object.
        if (_delegate && dynamic_cast<ScrollViewDelegate*>(held) == _delegate)
            _delegate = nullptr;
    });
}

// --- offsets --------------------------------------------------------------------------------------

Vec2 ScrollView::getContentOffset() const { return _container ? _container->getPosition() : Vec2::ZERO; }

void ScrollView::setContentOffset(const Vec2& offset, bool animated)
{
    if (animated)
    {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    if (!_container)
        return;
    Vec2 position = offset;
    // Clamping applies only when not bounceable. View 100 high, content 300 high, anchor 0, scale
    // 1: min y is -200 and max is 0, so -250 becomes -200. Content smaller than the view makes min
    // exceed max, and both axes settle at min.
    if (!_bounceable)
    {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        position.x = std::max(minOffset.x, std::min(maxOffset.x, position.x));
        position.y = std::max(minOffset.y, std::min(maxOffset.y, position.y));
    }
    _container->setPosition(position);
    // The delegate hears every immediate set, including each drag step and glide frame.
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float duration)
{
    if (!_container)
        return;
    // Stopping the earlier move also sends one scroll report.
    if (_animatedScrollAction)
        stopAnimatedContentOffset();
    // The move goes straight to the container without clamping or going through setContentOffset.
    FiniteTimeAction* move = MoveTo::create(duration, offset);
    FiniteTimeAction* expire = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    Action* sequence = Sequence::createWithTwoActions(move, expire);
    TS_RETURN_VOID_IF(!sequence, "tessera: ScrollView: cannot make the move to (%f, %f)", offset.x, offset.y);
    // The action is retained so stopAnimatedContentOffset and the destructor can stop it later.
    _animatedScrollAction = _container->runAction(sequence);
    _animatedScrollAction->retain();
    // Reports each frame while the move runs; the CallFuncN at the end of the sequence ends these
    // reports.
    schedule(CC_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
}

void ScrollView::stopAnimatedContentOffset()
{
    if (_animatedScrollAction)
    {
        if (_container)
            _container->stopAction(_animatedScrollAction);
        _animatedScrollAction->release();
        _animatedScrollAction = nullptr;
    }
    unschedule(CC_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::performedAnimatedScroll(float)
{
    // A drag ends the per-frame reports; the move action on the container is left running.
    if (_dragging)
    {
        unschedule(CC_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
        return;
    }
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::stoppedAnimatedScroll(Node*)
{
    unschedule(CC_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

// The largest position, where the content's bottom-left corner sits at the view's origin once the
// anchor is accounted for; (0, 0) for a zero anchor.
Vec2 ScrollView::maxContainerOffset() const
{
    if (!_container)
        return Vec2::ZERO;
    const Vec2 anchor = _container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : _container->getAnchorPoint();
    const Size& size = _container->getContentSize();
    return Vec2(anchor.x * size.width * _container->getScaleX(), anchor.y * size.height * _container->getScaleY());
}

// The smallest position, where the content's top-right corner meets the view's top-right corner.
Vec2 ScrollView::minContainerOffset() const
{
    if (!_container)
        return Vec2::ZERO;
    const Vec2 anchor = _container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : _container->getAnchorPoint();
    const Size& size = _container->getContentSize();
    const float width = size.width * _container->getScaleX();
    const float height = size.height * _container->getScaleY();
    return Vec2(_viewSize.width - (1 - anchor.x) * width, _viewSize.height - (1 - anchor.y) * height);
}

void ScrollView::updateInset()
{
    if (!_container)
        return;
    // Each limit is widened by kInsetRatio of the view size; the glide stops on reaching these
    // insets.
    const Vec2 margin(_viewSize.width * kInsetRatio, _viewSize.height * kInsetRatio);
    _maxInset = maxContainerOffset() + margin;
    _minInset = minContainerOffset() - margin;
}

void ScrollView::relocateContainer(bool animated)
{
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 old = getContentOffset();
    Vec2 position = old;
    // Only scrolling axes are clamped. When the content is smaller than the view, min exceeds max:
    // view 100, content 50, anchor 0 gives min 50 and max 0, so y goes to 50 (content at the top)
    // and x to 0 (content at the left).
    if (_direction == Direction::BOTH || _direction == Direction::HORIZONTAL)
        position.x = std::min(maxOffset.x, std::max(minOffset.x, position.x));
    if (_direction == Direction::BOTH || _direction == Direction::VERTICAL)
        position.y = std::max(minOffset.y, std::min(maxOffset.y, position.y));
    // Nothing moves, and the delegate hears nothing, when the container is already in bounds.
    if (position.x != old.x || position.y != old.y)
        setContentOffset(position, animated);
}

bool ScrollView::isNodeVisible(Node* node) const
{
    const float scale = getZoomScale();
    if (!node || !(scale > 0))
        return false;
    const Vec2 offset = getContentOffset();
    // The visible window in the container's space: offset (-40, 0) at scale 2 with a 100 x 100
    // view gives (20, 0, 50, 50). The node's bounding box is in its parent's space, so it is
    // compared as a direct child of the container.
    const Rect viewRect(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
    return viewRect.intersectsRect(node->getBoundingBox());
}

// Only the container and its direct children are paused; deeper nodes are not.
void ScrollView::pause(Ref*)
{
    if (!_container)
        return;
    _container->pause();
    for (Node* child : _container->getChildren())
        child->pause();
}

void ScrollView::resume(Ref*)
{
    if (!_container)
        return;
    for (Node* child : _container->getChildren())
        child->resume();
    _container->resume();
}

// --- zoom -----------------------------------------------------------------------------------------

float ScrollView::getZoomScale() const { return _container ? _container->getScaleX() : 1.0f; }

void ScrollView::setZoomScale(float scale)
{
    // The scale that is compared is the unclamped request; a scale that is not a number is
    // ignored.
    if (!_container || _container->getScaleX() == scale || std::isnan(scale))
        return;
    // The pinch midpoint is kept in the view's space: the fixed point of the zoom is in world space.
    const Vec2 centre =
        convertToWorldSpace(_touchLength == 0.0f ? Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f) : _touchPoint);
    // The fixed point goes to container space before scaling and back to world space after, giving
    // how far it moved. View centre at world (50, 50), container at (0, 0) scale 1, new scale 2:
    // it lands at (100, 100), so the container shifts by (-50, -50).
    const Vec2 oldCentre = _container->convertToNodeSpace(centre);
    _container->setScale(std::max(_minScale, std::min(_maxScale, scale)));
    const Vec2 newCentre = _container->convertToWorldSpace(oldCentre);
    const Vec2 shift = centre - newCentre;
    if (_delegate)
        _delegate->scrollViewDidZoom(this);
    // The offset is applied after the zoom report, and goes through setContentOffset, which clamps
    // when not bounceable.
    setContentOffset(_container->getPosition() + shift);
}

void ScrollView::setZoomScale(float scale, bool animated)
{
    if (animated)
        setZoomScaleInDuration(scale, kAnimationDuration);
    else
        setZoomScale(scale);
}

void ScrollView::setZoomScaleInDuration(float scale, float duration)
{
    // A non-positive duration zooms at once.
    if (duration <= 0)
    {
        setZoomScale(scale);
        return;
    }
    if (_container && _container->getScaleX() != scale)
        runAction(ActionTween::create(duration, "zoomScale", _container->getScaleX(), scale));
}

void ScrollView::updateTweenAction(float value, const std::string&) { setZoomScale(value); }

// --- touches --------------------------------------------------------------------------------------

bool ScrollView::hasVisibleParents() const
{
    // Any hidden ancestor makes the view refuse new touches.
    for (const Node* parent = getParent(); parent; parent = parent->getParent())
        if (!parent->isVisible())
            return false;
    return true;
}

Rect ScrollView::getViewRect() const
{
    Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    // Only scales are multiplied along the chain; rotation is not considered.
    for (const Node* parent = getParent(); parent; parent = parent->getParent())
    {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    // A mirrored ancestor turns the rectangle the other way.
    if (scaleX < 0)
    {
        // convertToWorldSpace of the origin gives the mirrored edge: scale x -2 and width 100 move
        // origin.x by -200 and give width 200.
        origin.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0)
    {
        origin.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

bool ScrollView::onTouchBegan(Touch* touch, Event*)
{
    if (!isVisible() || !hasVisibleParents() || !_container)
        return false;
    // A view already holding three touches, or one whose drag has moved, takes no new finger; a
    // touch outside the view's world rectangle is not claimed either.
    if (_touches.size() > 2 || _touchMoved || !getViewRect().containsPoint(touch->getLocation()))
        return false;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
        _touches.push_back(touch);

    // One finger starts a drag from its point in view space. Two start a pinch: the midpoint in
    // view space becomes the zoom centre, and the distance in container space becomes the base
    // ratio. A third finger is tracked, but with three held, moves do nothing until one lifts.
    if (_touches.size() == 1)
    {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        _scrollDistance = Vec2::ZERO;
        _touchLength = 0.0f;
    }
    else if (_touches.size() == 2)
    {
        _touchPoint = convertTouchToNodeSpace(_touches[0]).getMidpoint(convertTouchToNodeSpace(_touches[1]));
        _touchLength =
            _container->convertTouchToNodeSpace(_touches[0]).distance(_container->convertTouchToNodeSpace(_touches[1]));
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*)
{
    if (!isVisible() || !_container)
        return;
    // Touches this view never claimed are ignored.
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
        return;

    if (_touches.size() == 1 && _dragging)
    {
        const Vec2 newPoint = convertTouchToNodeSpace(_touches[0]);
        Vec2 move = newPoint - _touchPoint;
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        const Vec2 position = _container->getPosition();
        // Outside the limits on an axis, the move along it is cut by kBounceFactor, so the content
        // drags slower past its edge.
        const bool outsideX = !(minOffset.x <= position.x && position.x <= maxOffset.x);
        const bool outsideY = !(minOffset.y <= position.y && position.y <= maxOffset.y);
        float distance = 0.0f;
        switch (_direction)
        {
        case Direction::VERTICAL:
            distance = move.y;
            if (outsideY)
                move.y *= kBounceFactor;
            break;
        case Direction::HORIZONTAL:
            distance = move.x;
            if (outsideX)
                move.x *= kBounceFactor;
            break;
        default:
            // With both axes free, the threshold uses the straight-line distance.
            distance = std::sqrt(move.x * move.x + move.y * move.y);
            if (outsideX)
                move.x *= kBounceFactor;
            if (outsideY)
                move.y *= kBounceFactor;
            break;
        }

        if (!_touchMoved)
        {
            // Below the threshold a finger only rests; the first move past it latches.
            const GLView* glview = _director->getOpenGLView();
            const float viewScale = glview ? (glview->getScaleX() + glview->getScaleY()) / 2 : 1.0f;
            const int dpi = Device::getDPI();
            // Points become inches through the view scale and the DPI: 10 points at scale 2 and
            // 320 dpi is 0.0625 inch. Without a DPI, the raw distance is used.
            const float inches = dpi > 0 ? distance * viewScale / static_cast<float>(dpi) : distance;
            // _touchPoint is not updated below the threshold, so the distance adds up from the
            // touch-down point.
            if (std::fabs(inches) < kMoveInch)
                return;
            // The latching move only resets the reference point; the content starts to follow with
            // the next event.
            move = Vec2::ZERO;
        }
        _touchPoint = newPoint;
        _touchMoved = true;

        if (_direction == Direction::VERTICAL)
            move.x = 0.0f;
        else if (_direction == Direction::HORIZONTAL)
            move.y = 0.0f;
        // The last step is kept as the glide's starting speed per frame.
        _scrollDistance = move;
        setContentOffset(_container->getPosition() + move);
    }
    else if (_touches.size() == 2 && !_dragging)
    {
        const float length =
            _container->convertTouchToNodeSpace(_touches[0]).distance(_container->convertTouchToNodeSpace(_touches[1]));
        // Fingers that started on one point give no ratio to zoom by.
        if (_touchLength > 0.0f)
            setZoomScale(getZoomScale() * length / _touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event*)
{
    // Even while hidden the touch is forgotten: only the glide is skipped.
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end())
    {
        // Only a single finger that actually dragged starts the glide; a pinch or a tap does not.
        if (isVisible() && _touches.size() == 1 && _touchMoved)
            schedule(CC_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        _touches.erase(it);
    }
    if (_touches.empty())
    {
        _dragging = false;
        _touchMoved = false;
    }
}

// A cancelled touch never glides; it is only forgotten.
void ScrollView::onTouchCancelled(Touch* touch, Event*)
{
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end())
        _touches.erase(it);
    if (_touches.empty())
    {
        _dragging = false;
        _touchMoved = false;
    }
}

void ScrollView::deaccelerateScrolling(float)
{
    // A new drag, or a missing container, ends the glide.
    if (_dragging || !_container)
    {
        unschedule(CC_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        return;
    }
    // The container is moved directly, then setContentOffset re-applies the position, which clamps
    // when not bounceable and always notifies the delegate.
    _container->setPosition(_container->getPosition() + _scrollDistance);
    const Vec2 maxInset = _bounceable ? _maxInset : maxContainerOffset();
    const Vec2 minInset = _bounceable ? _minInset : minContainerOffset();
    // The speed decays by kDeaccelerateRate each frame.
    _scrollDistance = _scrollDistance * kDeaccelerateRate;
    setContentOffset(_container->getPosition());

    const Vec2 position = _container->getPosition();
    const bool vertical = _direction == Direction::BOTH || _direction == Direction::VERTICAL;
    const bool horizontal = _direction == Direction::BOTH || _direction == Direction::HORIZONTAL;
    // The glide stops when both components are at or below kDeaccelerateDistance, or when a
    // scrolling axis reaches an inset, and the animated relocate then brings the content back in
    // bounds.
    if ((std::fabs(_scrollDistance.x) <= kDeaccelerateDistance &&
         std::fabs(_scrollDistance.y) <= kDeaccelerateDistance) ||
        (vertical && (position.y >= maxInset.y || position.y <= minInset.y)) ||
        (horizontal && (position.x >= maxInset.x || position.x <= minInset.x)))
    {
        unschedule(CC_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// --- children -------------------------------------------------------------------------------------

void ScrollView::addChild(Node* child, int zOrder, int tag)
{
    // Everything except the container itself goes inside the container, so it scrolls and zooms
    // with the content.
    if (_container && child != _container)
        _container->addChild(child, zOrder, tag);
    else
        Layer::addChild(child, zOrder, tag);
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name)
{
    if (_container && child != _container)
        _container->addChild(child, zOrder, name);
    else
        Layer::addChild(child, zOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    if (_container && child != _container)
        _container->removeChild(child, cleanup);
    else
        Layer::removeChild(child, cleanup);
}

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_container)
        _container->removeAllChildrenWithCleanup(cleanup);
    // Also detaches the container from the view, while _container keeps its reference.
    Layer::removeAllChildrenWithCleanup(cleanup);
}

// --- drawing --------------------------------------------------------------------------------------

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The modelview matrix is pushed so children are drawn under this view's transform and popped
    // after.
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    beforeDraw();
    // drawSelf only gates the view's own draw; children are visited either way.
    const bool drawSelf = isVisitableByVisitingCamera();
    // Children keep the order they have: the container is re-sorted by its own visit.
    const ssize_t count = _children.size();
    ssize_t i = 0;
    // Checking the live size as well as the starting count keeps a visit that removes children
    // from reading past the end.
    for (; i < count && i < _children.size(); ++i)
    {
        Node* child = _children.at(i);
        // Children with a negative z-order are drawn before the view itself, the rest after it,
        // all between the two scissor commands.
        if (child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (drawSelf)
        draw(renderer, _modelViewTransform, flags);
    for (; i < count && i < _children.size(); ++i)
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    afterDraw();

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ScrollView::beforeDraw()
{
    // The scissor work is queued as a render command, so it takes effect in render order, not
    // during the visit.
    _beforeDrawCommand.init(_globalZOrder);
    _beforeDrawCommand.func = [this] { onBeforeDraw(); };
    _director->getRenderer()->addCommand(&_beforeDrawCommand);
}

void ScrollView::onBeforeDraw()
{
    if (!_clippingToBounds)
        return;
    GLView* glview = _director->getOpenGLView();
    if (!glview)
        return;
    // When the parent has a scissor box, it is saved and intersected with the view; otherwise
    // scissoring is enabled with the view's own rectangle, and onAfterDraw undoes whichever was
    // done.
    _scissorRestored = false;
    const Rect frame = getViewRect();
    if (glview->isScissorEnabled())
    {
        _scissorRestored = true;
        _parentScissorRect = glview->getScissorRect();
        // Boxes that do not meet leave the parent's box as it is.
        if (frame.intersectsRect(_parentScissorRect))
        {
            const float x = std::max(frame.getMinX(), _parentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), _parentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), _parentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), _parentScissorRect.getMaxY());
            glview->setScissorInPoints(x, y, xx - x, yy - y);
        }
    }
    else
    {
        glEnable(GL_SCISSOR_TEST);
        glview->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void ScrollView::afterDraw()
{
    _afterDrawCommand.init(_globalZOrder);
    _afterDrawCommand.func = [this] { onAfterDraw(); };
    _director->getRenderer()->addCommand(&_afterDrawCommand);
}

void ScrollView::onAfterDraw()
{
    if (!_clippingToBounds)
        return;
    GLView* glview = _director->getOpenGLView();
    if (!glview)
        return;
    // The parent's saved box is restored, or scissoring is turned off when this view turned it on.
    if (_scissorRestored)
        glview->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                   _parentScissorRect.size.width, _parentScissorRect.size.height);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // namespace extension
} // namespace tessera
