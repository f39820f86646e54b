#pragma once

#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "effects/Action.h"

namespace tessera {

// Moves its target (typically a layer) so that the followed node stays at a
// fixed point of the window: the centre plus an offset. With a world
// rectangle the target's position is kept within limits computed once, from
// the window size at initialisation, so that the window never shows outside
// the world. Done when the followed node is no longer running.
class Follow : public Action
{
public:
    // Public for the script bindings' `new`; create() is the usual road.
    Follow() = default;

    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    static Follow* createWithOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect = Rect::ZERO);

    bool isBoundarySet() const { return _boundarySet; }
    // Does not recompute the limits.
    void setBoundarySet(bool value) { _boundarySet = value; }

    Follow* clone() const override;
    Follow* reverse() const override;
    void step(float dt) override;
    bool isDone() const override;

    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);
    bool initWithTargetAndOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect = Rect::ZERO);

protected:
    ~Follow() override;

    Node* _followedNode = nullptr;
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _offsetX = 0.0f;
    float _offsetY = 0.0f;
    Rect _worldRect;
};

} // namespace tessera
