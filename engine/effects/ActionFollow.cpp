/*
 * Keeps a target node placed so that a followed node appears at a fixed window point. Init retains
 * the followed node and records the window size and offset. For a non-zero world rectangle it also
 * derives position limits, once. Each step sets the target to that window point minus the followed
 * node's position, clamped to the limits. The destructor releases the retained node, and isDone
 * ends the action once that node is no longer running.
 */
#include "effects/ActionFollow.h"

#include <new>
#include <utility>

#include "core/Director.h"
#include "core/Log.h"
#include "effects/ActionRetain.h"
#include "scene/Node.h"

namespace tessera {

namespace {

// The limits may come in either order.
float clampBetween(float value, float a, float b)
{
    if (a > b)
        std::swap(a, b);
    // For example, limits 10 and 0 are swapped to 0 and 10; then 12 gives 10, -3 gives 0 and 5
    // stays 5.
    return value < a ? a : (value < b ? value : b);
}

} // namespace

Follow* Follow::create(Node* followedNode, const Rect& rect)
{
    return createWithOffset(followedNode, 0.0f, 0.0f, rect);
}

Follow* Follow::createWithOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect)
{
    return createWith(new (std::nothrow) Follow(), [&](Follow* follow) {
        return follow->initWithTargetAndOffset(followedNode, xOffset, yOffset, rect);
    });
}

Follow::~Follow()
{
    if (_followedNode)
        _followedNode->release();
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect)
{
    return initWithTargetAndOffset(followedNode, 0.0f, 0.0f, rect);
}

bool Follow::initWithTargetAndOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect)
{
    TS_RETURN_IF(!followedNode, false, "Follow::initWithTarget error: followedNode is nullptr!");

    action_detail::replaceRetained(_followedNode, followedNode);
    _worldRect = rect;
    _boundarySet = !rect.equals(Rect::ZERO);
    _boundaryFullyCovered = false;

    const Size winSize = Director::getInstance()->getWinSize();
    _fullScreenSize.set(winSize.width, winSize.height);
    _halfScreenSize = _fullScreenSize * 0.5f;
    _halfScreenSize.x += xOffset;
    _halfScreenSize.y += yOffset;
    _offsetX = xOffset;
    _offsetY = yOffset;

    if (_boundarySet)
    {
        // With a window 480 wide and a world at origin x 0 and width 1000, left is -(1000 - 480) =
        // -520 and right is 0, so the target's x stays within [-520, 0].
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);

        // A world narrower (or lower) than the window is held in the middle.
        if (_rightBoundary < _leftBoundary)
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2;
        if (_topBoundary < _bottomBoundary)
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2;

        // With both axes collapsed, step returns before moving the target, so the target keeps
        // whatever position it had.
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary)
            _boundaryFullyCovered = true;
    }
    return true;
}

Follow* Follow::clone() const
{
    // Null when no node is followed, as for a default-constructed Follow.
    return _followedNode ? Follow::createWithOffset(_followedNode, _offsetX, _offsetY, _worldRect) : nullptr;
}

Follow* Follow::reverse() const { return clone(); }

void Follow::step(float /*dt*/)
{
    if (!_target || !_followedNode)
        return;
    if (_boundarySet)
    {
        if (_boundaryFullyCovered)
            return;
        // For example, a half-screen x of 240 and a followed x of 300 give p.x = -60 before
        // clamping.
        const Vec2 p = _halfScreenSize - _followedNode->getPosition();
        _target->setPosition(
            Vec2(clampBetween(p.x, _leftBoundary, _rightBoundary), clampBetween(p.y, _bottomBoundary, _topBoundary)));
    }
    else
        _target->setPosition(_halfScreenSize - _followedNode->getPosition());
}

bool Follow::isDone() const { return !_followedNode || !_followedNode->isRunning(); }

} // namespace tessera
