#pragma once

#include <functional>

#include "ui/ScrollView.h"

namespace tessera {
namespace ui {

// 0: no culling and no hierarchy draw; other values go to the hierarchy draw manager.
typedef int LuaListRenderHintType;

// A scroll view whose content is a row or column of items laid out one after
// another, with margins from its paddings and item spacing, snapping
// ("magnetic" scrolling), selection, a remembered centre item, culling of the
// items out of view and the hierarchy draw of the visible ones.
class ListView : public ScrollView
{
public:
    enum class Gravity
    {
        LEFT,
        RIGHT,
        CENTER_HORIZONTAL,
        TOP,
        BOTTOM,
        CENTER_VERTICAL
    };
    enum class MagneticType
    {
        NONE,
        CENTER,
        BOTH_END,
        LEFT,
        RIGHT,
        TOP,
        BOTTOM
    };
    enum class EventType
    {
        ON_SELECTED_ITEM_START,
        ON_SELECTED_ITEM_END
    };
    typedef std::function<void(Ref*, EventType)> ccListViewCallback;

    static ListView* create();
    static Ref* createInstance();

    ListView();
    ~ListView() override;
    std::string getDescription() const override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void requestDoLayout() override;
    void doLayout() override;
    void setDirection(Direction direction) override;
    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;
    using ScrollView::addEventListener;
    void addEventListener(const ccListViewCallback& callback);

    // Items.
    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(ssize_t index);
    void pushBackCustomItem(Widget* item);
    // Refuses a null item and an index outside [0, count].
    void insertCustomItem(Widget* item, ssize_t index);
    void removeLastItem();
    void removeItem(ssize_t index);
    void removeAllItems();
    void swapItem(int itemIndex, int otherIndex);
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    ssize_t getItemsCount() const { return _items.size(); }
    ssize_t getIndex(Widget* item) const;

    // Settings; a change asks for a layout pass.
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setMagneticType(MagneticType magneticType);
    MagneticType getMagneticType() const { return _magneticType; }
    void setMagneticAllowedOutOfBoundary(bool allowed) { _magneticAllowedOutOfBoundary = allowed; }
    bool getMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setPadding(float left, float top, float right, float bottom);
    void setLeftPadding(float padding);
    void setTopPadding(float padding);
    void setRightPadding(float padding);
    void setBottomPadding(float padding);
    float getLeftPadding() const { return _leftPadding; }
    float getTopPadding() const { return _topPadding; }
    float getRightPadding() const { return _rightPadding; }
    float getBottomPadding() const { return _bottomPadding; }
    // Time of animated scrolls to an item and of snapping; negative values are ignored.
    void setScrollDuration(float time);
    float getScrollDuration() const { return _scrollTime; }

    // Selection.
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }
    void setCurSelectedIndex(int itemIndex);

    // Positioning by item: ratios are fractions of the view's size, anchors of the item's.
    void jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint, float timeInSec);
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;
    Widget* getLeftmostItemInCurrentView() const;
    Widget* getRightmostItemInCurrentView() const;
    Widget* getTopmostItemInCurrentView() const;
    Widget* getBottommostItemInCurrentView() const;

    // Culling and the hierarchy draw.
    void setRenderHint(LuaListRenderHintType hint);
    void onHierarchyEnd(bool ended) { _hierarchyEnded = ended; }
    // Centres the item and keeps it where it is on screen through later
    // insertions and removals before it; an invalid index forgets it.
    void setShowCenterIndex(int index);
    ssize_t getShowCenterIndex() const { return _centerIndex; }

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void onMoved() override;
    Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO) override;
    void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) override;
    void handleReleaseLogic(Touch* touch) override;

    virtual void onItemListChanged();
    virtual void remedyLayoutParameter(Widget* item);

    void updateInnerContainerSize();
    void remedyVerticalLayoutParameter(LinearLayoutParameter* parameter, ssize_t itemIndex);
    void remedyHorizontalLayoutParameter(LinearLayoutParameter* parameter, ssize_t itemIndex);
    void selectedItemEvent(TouchEventType event);
    Vec2 calculateItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint) const;
    Vec2 calculateItemDestination(const Vec2& positionRatioInView, Widget* item, const Vec2& itemAnchorPoint);
    // The destination, clamped to the boundaries unless bounce is on.
    Vec2 clampedItemDestination(Widget* item);
    Vec2 getAnchorPointByMagneticType(MagneticType magneticType) const;
    void startMagneticScroll();
    void forgetCenterItem();
    void checkCulling();
    // Shows every item again when culling stops running.
    void clearCulling();

    Widget* _model = nullptr;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    MagneticType _magneticType = MagneticType::NONE;
    bool _magneticAllowedOutOfBoundary = true;
    float _itemsMargin = 0.0f;
    float _leftPadding = 0.0f;
    float _topPadding = 0.0f;
    float _rightPadding = 0.0f;
    float _bottomPadding = 0.0f;
    float _scrollTime = 1.0f;
    ssize_t _curSelectedIndex = -1;
    bool _innerContainerDoLayoutDirty = true;
    ccListViewCallback _eventCallback;
    bool _hierarchyEnded = false;
    bool _cullingDirty = true;
    LuaListRenderHintType _renderHint = 0;
    Vector<Widget*> _visibleItems;
    ssize_t _centerIndex = -1;
    Widget* _centerItem = nullptr;
    // Some item's culling-hide flag was set by a culling run.
    bool _cullingApplied = false;
};

} // namespace ui
} // namespace tessera
