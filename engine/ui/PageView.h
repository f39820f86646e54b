#pragma once

#include <functional>

#include "ui/ListView.h"

namespace tessera {
namespace ui {

class PageViewIndicator;

// A list of pages as large as the view: scrolls horizontally by default,
// snaps a page to the centre, turns one page per fast flick, can show a row
// of dots with the current page marked, and reports a turn when a scroll
// comes to rest on a page other than the one the touches started from.
class PageView : public ListView
{
public:
    enum class EventType
    {
        TURNING
    };
    typedef std::function<void(Ref*, EventType)> ccPageViewCallback;

    static PageView* create();
    static Ref* createInstance();

    PageView();
    ~PageView() override;
    std::string getDescription() const override;
    bool init() override;
    void doLayout() override;
    void setDirection(Direction direction) override;
    float getAutoScrollStopEpsilon() const override { return _autoScrollStopEpsilon; }
    void setAutoScrollStopEpsilon(float epsilon) { _autoScrollStopEpsilon = epsilon; }
    using ListView::addEventListener;
    void addEventListener(const ccPageViewCallback& callback);

    void addPage(Widget* page);
    void insertPage(Widget* page, int index);
    void removePage(Widget* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();

    void setCurrentPageIndex(ssize_t index);
    ssize_t getCurrentPageIndex();
    using ListView::scrollToItem;
    void scrollToItem(ssize_t itemIndex);
    // A negative time takes the scroll duration.
    void scrollToItem(ssize_t itemIndex, float timeInSec);
    void scrollToPage(ssize_t index);
    void scrollToPage(ssize_t index, float timeInSec);

    // The indicator; its setters do nothing while it is off, its getters
    // then answer its defaults.
    void setIndicatorEnabled(bool enabled);
    bool getIndicatorEnabled() const { return _indicator != nullptr; }
    void setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorPositionAsAnchorPoint; }
    void setIndicatorPosition(const Vec2& position);
    Vec2 getIndicatorPosition() const;
    void setIndicatorSpaceBetweenIndexNodes(float space);
    float getIndicatorSpaceBetweenIndexNodes() const;
    void setIndicatorSelectedIndexColor(const Color3B& color);
    Color3B getIndicatorSelectedIndexColor() const;
    void setIndicatorIndexNodesColor(const Color3B& color);
    Color3B getIndicatorIndexNodesColor() const;
    void setIndicatorSelectedIndexOpacity(uint8_t opacity);
    uint8_t getIndicatorSelectedIndexOpacity() const;
    void setIndicatorIndexNodesOpacity(uint8_t opacity);
    uint8_t getIndicatorIndexNodesOpacity() const;
    void setIndicatorIndexNodesScale(float indexNodesScale);
    float getIndicatorIndexNodesScale() const;
    void setIndicatorIndexNodesTexture(const std::string& texName, TextureResType texType = TextureResType::LOCAL);
    PageViewIndicator* getIndicator() const { return _indicator; }

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) override;
    void handlePressLogic(Touch* touch) override;
    void handleReleaseLogic(Touch* touch) override;
    void onItemListChanged() override;
    void remedyLayoutParameter(Widget* item) override;

    void pageTurningEvent();
    void refreshIndicatorPosition();
    ssize_t centerPageIndex() const;

    PageViewIndicator* _indicator = nullptr;
    Vec2 _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    ssize_t _currentPageIndex = -1;
    ccPageViewCallback _eventCallback;
    float _autoScrollStopEpsilon = 0.001f;
    ssize_t _previousPageIndex = -1;
    bool _isTouchBegin = false;
    // The scroll view's callback is this view's own forwarder (installed by addEventListener).
    bool _forwardsScrollEvents = false;
};

} // namespace ui
} // namespace tessera
