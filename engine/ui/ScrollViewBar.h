#pragma once

#include "scene/ProtectedNode.h"
#include "ui/ScrollView.h"

namespace tessera {

class Sprite;

namespace ui {

// The thin rounded bar a scroll view shows along its right (vertical) or
// bottom (horizontal) edge: its length shows how much of the content is in
// view, its position how far it is scrolled; it shrinks while the content is
// pulled past an edge and fades out shortly after scrolling stops.
class ScrollViewBar : public ProtectedNode
{
public:
    static const Color3B DEFAULT_COLOR;

    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);

    void onEnter() override;
    void update(float dt) override;
    // The opacity while shown; what is displayed follows at the next show.
    uint8_t getOpacity() const override { return _opacity; }
    void setOpacity(uint8_t opacity) override { _opacity = opacity; }
    bool init() override;
    // Places and sizes the bar for the parent's content, `outOfBoundary`
    // being how far the content lies past an edge.
    virtual void onScrolled(const Vec2& outOfBoundary);

    // (Distance from the side edge, distance from the end) in the view's x and y.
    void setPositionFromCorner(const Vec2& positionFromCorner);
    Vec2 getPositionFromCorner() const;
    void setWidth(float width);
    float getWidth() const;
    void setAutoHideEnabled(bool autoHideEnabled);
    bool isAutoHideEnabled() const { return _autoHideEnabled; }
    void onTouchBegan();
    void onTouchEnded();

protected:
    friend class ScrollView;

    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);
    ~ScrollViewBar() override = default;

    void updateLength(float length);
    void processAutoHide(float dt);
    float calculateLength(float innerContainerMeasure, float scrollViewMeasure, float outOfBoundaryValue) const;
    Vec2 calculatePosition(float innerContainerMeasure, float scrollViewMeasure, float innerContainerPosition,
                           float outOfBoundaryValue, float length) const;

    ScrollView* _parent;
    ScrollView::Direction _direction;
    Sprite* _upperHalfCircle = nullptr;
    Sprite* _lowerHalfCircle = nullptr;
    Sprite* _body = nullptr;
    uint8_t _opacity = 102;
    float _marginFromBoundary = 20.0f;
    float _marginForLength = 20.0f;
    bool _touching = false;
    bool _autoHideEnabled = true;
    float _autoHideTime = 0.2f;
    float _autoHideRemainingTime = 0.0f;
};

} // namespace ui
} // namespace tessera
