/*
 * Keeps a node's position and content size tied to its parent's content size. The setters store
 * what the caller gives. When the owner has a parent, they also record it as fractions of the
 * parent (percents) and as gaps to the parent's four sides (margins). refreshLayout later reads
 * those stored values back, choosing per axis by the edge setting and the percent and stretch
 * flags. It then writes a new position and size to the owner before its children are laid out. On
 * each axis, turning on an edge or a percent position clears the other, and turning on percent
 * width or stretch clears the other.
 */
#include "ui/LayoutComponent.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "scene/Node.h"
#include "ui/Helper.h"
#include "ui/PageView.h"

namespace tessera {
namespace ui {

// The name is the key bindLayoutComponent uses to find this component on a node.
LayoutComponent::LayoutComponent() { _name = COMPONENT_NAME; }

bool LayoutComponent::init() { return Component::init(); }

LayoutComponent* LayoutComponent::create() { return createWith(new (std::nothrow) LayoutComponent()); }

// Returns the node's existing component when one is registered under COMPONENT_NAME and is a
// LayoutComponent, otherwise a new one. Returns null for a null node, a failed create, or a node
// that refuses the component.
LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node)
{
    if (!node)
        return nullptr;
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(COMPONENT_NAME)))
        return existing;
    LayoutComponent* component = create();
    if (component && !node->addComponent(component))
        return nullptr;
    return component;
}

// Null when the component is unattached or the owner has no parent; most methods below then skip
// their parent-relative work.
Node* LayoutComponent::getOwnerParent() const { return _owner ? _owner->getParent() : nullptr; }

// Pinning to an edge turns off percent positioning on X; setPositionPercentXEnabled does the
// reverse.
void LayoutComponent::setHorizontalEdge(HorizontalEdge edge)
{
    _horizontalEdge = edge;
    if (_horizontalEdge != HorizontalEdge::None)
        _positionPercentXEnabled = false;
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge)
{
    _verticalEdge = edge;
    if (_verticalEdge != VerticalEdge::None)
        _positionPercentYEnabled = false;
}

const Vec2& LayoutComponent::getPosition() const { return _owner ? _owner->getPosition() : Vec2::ZERO; }

const Vec2& LayoutComponent::getAnchorPosition() const { return _owner ? _owner->getAnchorPoint() : Vec2::ZERO; }

// Moves the owner and records the point as fractions of the parent, e.g. x 50 in a parent 200 wide
// gives _positionPercentX 0.25. It then recomputes all four margins so refreshLayout can reproduce
// this place under any edge mode. Without a parent the point is applied as is and nothing is
// recorded.
void LayoutComponent::setPosition(const Vec2& position)
{
    if (!_owner)
        return;
    Node* parent = getOwnerParent();
    if (!parent)
    {
        _owner->setPosition(position);
        return;
    }
    Vec2 point = position;
    const Size& parentSize = parent->getContentSize();
    if (parentSize.width != 0.0f)
        _positionPercentX = point.x / parentSize.width;
    else
    {
        // A zero-width parent leaves no fraction to keep. The percent becomes 0, and where
        // refreshLayout would place x at width × percent, x is set to 0 to match.
        _positionPercentX = 0.0f;
        if (_positionPercentXEnabled || _horizontalEdge == HorizontalEdge::Center)
            point.x = 0.0f;
    }
    if (parentSize.height != 0.0f)
        _positionPercentY = point.y / parentSize.height;
    else
    {
        _positionPercentY = 0.0f;
        if (_positionPercentYEnabled || _verticalEdge == VerticalEdge::Center)
            point.y = 0.0f;
    }
    _owner->setPosition(point);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

void LayoutComponent::setAnchorPosition(const Vec2& point)
{
    if (!_owner)
        return;
    // The bounding boxes before and after the anchor change show how far the drawn box moved, and
    // adding that back to the position undoes it. E.g. if the origin shifts left by 50, the node
    // moves right by 50. Going through setPosition also refreshes percents and margins.
    const Rect before = _owner->getBoundingBox();
    _owner->setAnchorPoint(point);
    const Rect after = _owner->getBoundingBox();
    setPosition(_owner->getPosition() + (before.origin - after.origin));
}

void LayoutComponent::setPositionPercentXEnabled(bool enabled)
{
    _positionPercentXEnabled = enabled;
    if (enabled)
        _horizontalEdge = HorizontalEdge::None;
}

void LayoutComponent::setPositionPercentYEnabled(bool enabled)
{
    _positionPercentYEnabled = enabled;
    if (enabled)
        _verticalEdge = VerticalEdge::None;
}

// The fraction is always stored but applied now only when X is percent-positioned or centred, the
// two cases refreshLayout places by it. E.g. 0.25 of a parent 300 wide puts x at 75.
void LayoutComponent::setPositionPercentX(float percent)
{
    _positionPercentX = percent;
    if (!_positionPercentXEnabled && _horizontalEdge != HorizontalEdge::Center)
        return;
    if (Node* parent = getOwnerParent())
    {
        _owner->setPositionX(parent->getContentSize().width * percent);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPositionPercentY(float percent)
{
    _positionPercentY = percent;
    if (!_positionPercentYEnabled && _verticalEdge != VerticalEdge::Center)
        return;
    if (Node* parent = getOwnerParent())
    {
        _owner->setPositionY(parent->getContentSize().height * percent);
        refreshVerticalMargin();
    }
}

const Size& LayoutComponent::getSize() const { return _owner ? _owner->getContentSize() : Size::ZERO; }
float LayoutComponent::getSizeWidth() const { return getSize().width; }
float LayoutComponent::getSizeHeight() const { return getSize().height; }

// Stores width and height as fractions of the parent, applies the size and refreshes all margins,
// since a new size moves the far edges.
void LayoutComponent::setSize(const Size& size)
{
    if (!_owner)
        return;
    Node* parent = getOwnerParent();
    if (!parent)
    {
        _owner->setContentSize(size);
        return;
    }
    Size owner = size;
    const Size& parentSize = parent->getContentSize();
    if (parentSize.width != 0.0f)
        _percentWidth = owner.width / parentSize.width;
    else
    {
        _percentWidth = 0.0f;
        // With a zero-width parent, a width refreshLayout would take as parent width × percent
        // (percent width, or stretch outside Center) is forced to 0.
        if (_usingPercentWidth || (_horizontalEdge != HorizontalEdge::Center && _isStretchWidthEnabled))
            owner.width = 0.0f;
    }
    if (parentSize.height != 0.0f)
        _percentHeight = owner.height / parentSize.height;
    else
    {
        _percentHeight = 0.0f;
        if (_usingPercentHeight || (_verticalEdge != VerticalEdge::Center && _isStretchHeightEnabled))
            owner.height = 0.0f;
    }
    _owner->setContentSize(owner);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

// One-axis form of setSize. On a zero-width parent only percent width, not stretch, forces the
// width to 0, and only the horizontal margins are refreshed.
void LayoutComponent::setSizeWidth(float width)
{
    if (!_owner)
        return;
    Size owner = _owner->getContentSize();
    owner.width = width;
    Node* parent = getOwnerParent();
    if (!parent)
    {
        _owner->setContentSize(owner);
        return;
    }
    const float parentWidth = parent->getContentSize().width;
    if (parentWidth != 0.0f)
        _percentWidth = width / parentWidth;
    else
    {
        _percentWidth = 0.0f;
        if (_usingPercentWidth)
            owner.width = 0.0f;
    }
    _owner->setContentSize(owner);
    refreshHorizontalMargin();
}

void LayoutComponent::setSizeHeight(float height)
{
    if (!_owner)
        return;
    Size owner = _owner->getContentSize();
    owner.height = height;
    Node* parent = getOwnerParent();
    if (!parent)
    {
        _owner->setContentSize(owner);
        return;
    }
    const float parentHeight = parent->getContentSize().height;
    if (parentHeight != 0.0f)
        _percentHeight = height / parentHeight;
    else
    {
        _percentHeight = 0.0f;
        if (_usingPercentHeight)
            owner.height = 0.0f;
    }
    _owner->setContentSize(owner);
    refreshVerticalMargin();
}

// Sets both percent flags at once; unlike setPercentWidthEnabled it leaves the stretch flags as
// they are.
void LayoutComponent::setUsingPercentContentSize(bool enabled)
{
    _usingPercentWidth = enabled;
    _usingPercentHeight = enabled;
}

// Each axis is resized now only if its percent flag is on; otherwise the fraction is just stored.
void LayoutComponent::setPercentContentSize(const Vec2& percent)
{
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

// Percent width and stretch width exclude each other: enabling one clears the other.
void LayoutComponent::setPercentWidthEnabled(bool enabled)
{
    _usingPercentWidth = enabled;
    if (enabled)
        _isStretchWidthEnabled = false;
}

void LayoutComponent::setPercentHeightEnabled(bool enabled)
{
    _usingPercentHeight = enabled;
    if (enabled)
        _isStretchHeightEnabled = false;
}

void LayoutComponent::setStretchWidthEnabled(bool enabled)
{
    _isStretchWidthEnabled = enabled;
    if (enabled)
        _usingPercentWidth = false;
}

void LayoutComponent::setStretchHeightEnabled(bool enabled)
{
    _isStretchHeightEnabled = enabled;
    if (enabled)
        _usingPercentHeight = false;
}

// Stores the fraction and, when percent width is on and a parent exists, resizes now. E.g. 0.5 of
// a parent 300 wide gives width 150, and the horizontal margins follow the new width.
void LayoutComponent::setPercentWidth(float percent)
{
    _percentWidth = percent;
    if (!_usingPercentWidth)
        return;
    if (Node* parent = getOwnerParent())
    {
        Size owner = _owner->getContentSize();
        owner.width = parent->getContentSize().width * _percentWidth;
        _owner->setContentSize(owner);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPercentHeight(float percent)
{
    _percentHeight = percent;
    if (!_usingPercentHeight)
        return;
    if (Node* parent = getOwnerParent())
    {
        Size owner = _owner->getContentSize();
        owner.height = parent->getContentSize().height * _percentHeight;
        _owner->setContentSize(owner);
        refreshVerticalMargin();
    }
}

// Measures the gaps between the owner's box and the parent's sides from position, anchor and size.
// E.g. x 100, anchor 0.5 and width 40 in a parent 200 wide give left 80 and right 200 − (100 + 20)
// = 80. These are the margins refreshLayout pins to.
void LayoutComponent::refreshHorizontalMargin()
{
    Node* parent = getOwnerParent();
    if (!parent)
        return;
    const Vec2& position = _owner->getPosition();
    const Vec2& anchor = _owner->getAnchorPoint();
    const Size& size = _owner->getContentSize();
    _leftMargin = position.x - anchor.x * size.width;
    _rightMargin = parent->getContentSize().width - (position.x + (1.0f - anchor.x) * size.width);
}

void LayoutComponent::refreshVerticalMargin()
{
    Node* parent = getOwnerParent();
    if (!parent)
        return;
    const Vec2& position = _owner->getPosition();
    const Vec2& anchor = _owner->getAnchorPoint();
    const Size& size = _owner->getContentSize();
    _bottomMargin = position.y - anchor.y * size.height;
    _topMargin = parent->getContentSize().height - (position.y + (1.0f - anchor.y) * size.height);
}

// Does nothing while deactivated or without a parent. Both axes start from the owner's current
// size and position, so a case that sets neither leaves that axis as it is.
void LayoutComponent::refreshLayout()
{
    if (!_actived)
        return;
    Node* parent = getOwnerParent();
    if (!parent)
        return;

    const Size& parentSize = parent->getContentSize();
    const Vec2& anchor = _owner->getAnchorPoint();
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();

    switch (_horizontalEdge)
    {
    // With no edge, stretch sizes by the stored fraction and keeps the left margin; otherwise the
    // position and size percents apply only where enabled. Percent-only skips the stretch branch
    // here.
    case HorizontalEdge::None:
        if (_isStretchWidthEnabled && !_isPercentOnly)
        {
            size.width = parentSize.width * _percentWidth;
            position.x = _leftMargin + anchor.x * size.width;
        }
        else
        {
            if (_positionPercentXEnabled)
                position.x = parentSize.width * _positionPercentX;
            if (_usingPercentWidth)
                size.width = parentSize.width * _percentWidth;
        }
        break;
    // Percent-only leaves an edge-pinned axis untouched.
    case HorizontalEdge::Left:
        if (_isPercentOnly)
            break;
        if (_usingPercentWidth || _isStretchWidthEnabled)
            size.width = parentSize.width * _percentWidth;
        position.x = _leftMargin + anchor.x * size.width;
        break;
    case HorizontalEdge::Right:
        if (_isPercentOnly)
            break;
        if (_usingPercentWidth || _isStretchWidthEnabled)
            size.width = parentSize.width * _percentWidth;
        // Keeps the right margin: parent 200, margin 30, anchor 0.5 and width 40 give x = 200 −
        // (30 + 20) = 150.
        position.x = parentSize.width - (_rightMargin + (1.0f - anchor.x) * size.width);
        break;
    case HorizontalEdge::Center:
        if (_isPercentOnly)
            break;
        if (_isStretchWidthEnabled)
        {
            // Centre stretch fills between both margins, never below 0. Parent 200 with margins 20
            // and 30 gives width 150 and, with anchor 0.5, x = 20 + 75 = 95.
            size.width = std::max(0.0f, parentSize.width - _leftMargin - _rightMargin);
            position.x = _leftMargin + anchor.x * size.width;
        }
        else
        {
            if (_usingPercentWidth)
                size.width = parentSize.width * _percentWidth;
            position.x = parentSize.width * _positionPercentX;
        }
        break;
    }

    switch (_verticalEdge)
    {
    // Same rules as the horizontal switch, with bottom in place of left and top in place of right.
    case VerticalEdge::None:
        if (_isStretchHeightEnabled && !_isPercentOnly)
        {
            size.height = parentSize.height * _percentHeight;
            position.y = _bottomMargin + anchor.y * size.height;
        }
        else
        {
            if (_positionPercentYEnabled)
                position.y = parentSize.height * _positionPercentY;
            if (_usingPercentHeight)
                size.height = parentSize.height * _percentHeight;
        }
        break;
    case VerticalEdge::Bottom:
        if (_isPercentOnly)
            break;
        if (_usingPercentHeight || _isStretchHeightEnabled)
            size.height = parentSize.height * _percentHeight;
        position.y = _bottomMargin + anchor.y * size.height;
        break;
    case VerticalEdge::Top:
        if (_isPercentOnly)
            break;
        if (_usingPercentHeight || _isStretchHeightEnabled)
            size.height = parentSize.height * _percentHeight;
        position.y = parentSize.height - (_topMargin + (1.0f - anchor.y) * size.height);
        break;
    case VerticalEdge::Center:
        if (_isPercentOnly)
            break;
        if (_isStretchHeightEnabled)
        {
            size.height = std::max(0.0f, parentSize.height - _topMargin - _bottomMargin);
            position.y = _bottomMargin + anchor.y * size.height;
        }
        else
        {
            if (_usingPercentHeight)
                size.height = parentSize.height * _percentHeight;
            position.y = parentSize.height * _positionPercentY;
        }
        break;
    }

    // The owner may run a callback that drops this component: held for the rest.
    retain();
    Node* owner = _owner;
    owner->retain();
    // Position and size are written before the child layout runs, so the children below see the
    // new size.
    owner->setPosition(position);
    owner->setContentSize(size);
    // A page view (and not a class made from it) lays its pages out now.
    if (typeid(*owner) == typeid(PageView))
    {
        auto* pageView = static_cast<PageView*>(owner);
        // The page view's own layout runs before each page's components are refreshed.
        pageView->forceDoLayout();
        for (Widget* page : pageView->getItems())
            Helper::doLayout(page);
    }
    else
    {
        Helper::doLayout(owner);
    }
    owner->release();
    release();
}

} // namespace ui
} // namespace tessera
