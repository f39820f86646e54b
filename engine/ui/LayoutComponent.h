#pragma once

#include "core/math/Geometry.h"
#include "scene/Component.h"

namespace tessera {

class Node;

namespace ui {

// Holds its owner in place against the owner's parent: pinned to an edge with
// a margin, centred, stretched between the edges, or placed and sized as
// percents of the parent. A refresh also refreshes the components below.
class LayoutComponent : public Component
{
public:
    static constexpr const char* COMPONENT_NAME = "__ui_layout";

    enum class HorizontalEdge
    {
        None,
        Left,
        Right,
        Center
    };
    enum class VerticalEdge
    {
        None,
        Bottom,
        Top,
        Center
    };

    static LayoutComponent* create();
    // The node's component, made and attached when it has none.
    static LayoutComponent* bindLayoutComponent(Node* node);

    bool init() override;

    void setHorizontalEdge(HorizontalEdge edge);
    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    void setVerticalEdge(VerticalEdge edge);
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }

    float getLeftMargin() const { return _leftMargin; }
    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }

    // The owner's position and anchor point.
    const Vec2& getPosition() const;
    void setPosition(const Vec2& position);
    const Vec2& getAnchorPosition() const;
    // Changes the anchor point without moving the owner on screen.
    void setAnchorPosition(const Vec2& point);

    bool isPositionPercentXEnabled() const { return _positionPercentXEnabled; }
    void setPositionPercentXEnabled(bool enabled);
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentX(float percent);
    bool isPositionPercentYEnabled() const { return _positionPercentYEnabled; }
    void setPositionPercentYEnabled(bool enabled);
    float getPositionPercentY() const { return _positionPercentY; }
    void setPositionPercentY(float percent);

    // The owner's content size.
    const Size& getSize() const;
    void setSize(const Size& size);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getSizeHeight() const;
    void setSizeHeight(float height);

    bool isUsingPercentContentSize() const { return getUsingPercentContentSize(); }
    void setUsingPercentContentSize(bool enabled);
    bool getUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    void setPercentContentSize(const Vec2& percent);

    bool isPercentWidthEnabled() const { return _usingPercentWidth; }
    void setPercentWidthEnabled(bool enabled);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentWidth(float percent);
    bool isPercentHeightEnabled() const { return _usingPercentHeight; }
    void setPercentHeightEnabled(bool enabled);
    float getPercentHeight() const { return _percentHeight; }
    void setPercentHeight(float percent);

    bool isStretchWidthEnabled() const { return _isStretchWidthEnabled; }
    void setStretchWidthEnabled(bool enabled);
    bool isStretchHeightEnabled() const { return _isStretchHeightEnabled; }
    void setStretchHeightEnabled(bool enabled);

    void setPercentOnlyEnabled(bool enabled) { _isPercentOnly = enabled; }
    bool isPercentOnlyEnabled() const { return _isPercentOnly; }
    void setActiveEnabled(bool enabled) { _actived = enabled; }
    bool isActiveEnabled() const { return _actived; }

    // Places and sizes the owner from the edges, margins and percents, then
    // the components of its children.
    void refreshLayout();

    LayoutComponent();

protected:
    Node* getOwnerParent() const;
    void refreshHorizontalMargin();
    void refreshVerticalMargin();

    HorizontalEdge _horizontalEdge = HorizontalEdge::None;
    VerticalEdge _verticalEdge = VerticalEdge::None;
    float _leftMargin = 0.0f;
    float _rightMargin = 0.0f;
    float _bottomMargin = 0.0f;
    float _topMargin = 0.0f;
    bool _positionPercentXEnabled = false;
    float _positionPercentX = 0.0f;
    bool _positionPercentYEnabled = false;
    float _positionPercentY = 0.0f;
    bool _isStretchWidthEnabled = false;
    bool _isStretchHeightEnabled = false;
    float _percentWidth = 0.0f;
    bool _usingPercentWidth = false;
    float _percentHeight = 0.0f;
    bool _usingPercentHeight = false;
    bool _actived = true;
    bool _isPercentOnly = false;
};

} // namespace ui
} // namespace tessera
