/*
 * Declares a scrolling layout whose content sits in one inner container that touch drags, timed
 * auto-scrolls and instant jumps all move. Touches run through press, move and release handlers.
 * Each move is stored as a displacement and a time delta, timestamped by a replaceable millisecond
 * clock, and calculateTouchMoveVelocity reduces these samples to a velocity that
 * startAttenuatingAutoScroll can take. Auto-scroll progress, braking and bounce are kept in shared
 * fields that processAutoScrolling advances by a time step, against four boundary values and a
 * cached out-of-boundary amount. Events go out through dispatchEvent to one stored callback.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/Layout.h"

namespace tessera {
namespace ui {

// Only pointers to ScrollViewBar appear here, so a forward declaration is enough and this header
// need not include the bar's definition.
class ScrollViewBar;

// A window onto a larger content area: the content lives in one inner
// container that drags, inertia, bounce and timed or instant scrolls move,
// with up to two scroll bars in step. Clips to its own rectangle.
class ScrollView : public Layout
{
public:
    // Which axes may scroll; _direction starts as VERTICAL, and flattenVectorByDirection takes
    // this setting into account.
    enum class Direction
    {
        NONE,
        VERTICAL,
        HORIZONTAL,
        BOTH
    };
    // Names one edge for the single-edge overload of isOutOfBoundary.
    enum class MoveDirection
    {
        TOP,
        BOTTOM,
        LEFT,
        RIGHT
    };
    // Values that dispatchEvent hands, one at a time, to the callback stored by addEventListener.
    enum class EventType
    {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
        CONTAINER_MOVED,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        AUTOSCROLL_STARTED,
        AUTOSCROLL_ENDED
    };
    typedef std::function<void(Ref*, EventType)> ccScrollViewCallback;

    static ScrollView* create();
    static Ref* createInstance();
    // The clock of the touch samples, in milliseconds; null restores the
    // wall clock. Tests set one to make velocities exact.
    static void setTimeSource(int64_t (*clock)());

    ScrollView();
    ~ScrollView() override;
    std::string getDescription() const override;
    // The child add, remove, list and lookup overrides form one set, so changing one alone can
    // leave addChild and getChildren disagreeing about which nodes are children.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    bool init() override;
    // Returns whether this view takes the touch; the moved, ended and cancelled handlers follow
    // for that touch.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Receives touch events that child widgets pass upward, with the sending widget and touch, so
    // the view can react to touches that begin on its content.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;

    virtual void setDirection(Direction direction);
    virtual void stopScroll();
    virtual void stopAutoScroll();
    virtual void stopOverallScroll();
    // timeInSec sets the run's length; attenuated is kept in _autoScrollAttenuate for the whole
    // run.
    virtual void scrollToBottom(float timeInSec, bool attenuated);
    virtual void scrollToTop(float timeInSec, bool attenuated);
    virtual void scrollToLeft(float timeInSec, bool attenuated);
    virtual void scrollToRight(float timeInSec, bool attenuated);
    virtual void scrollToTopLeft(float timeInSec, bool attenuated);
    virtual void scrollToTopRight(float timeInSec, bool attenuated);
    virtual void scrollToBottomLeft(float timeInSec, bool attenuated);
    virtual void scrollToBottomRight(float timeInSec, bool attenuated);
    // percent uses the same 0 to 100 scale as getScrolledPercentVertical, 0 at the top and 100 at
    // the bottom.
    virtual void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);
    // The jump family moves the content at once through jumpToDestination, with no timed run.
    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);
    virtual void addEventListener(const ccScrollViewCallback& callback);

    Direction getDirection() const { return _direction; }
    Layout* getInnerContainer() const { return _innerContainer; }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;
    // 0 at the top (left), 100 at the bottom (right); 0 while the content
    // is no larger than the view on that axis.
    float getScrolledPercentVertical() const;
    float getScrolledPercentHorizontal() const;
    Vec2 getScrolledPercentBothDirection() const;

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    // Measured in seconds, while touch samples come from now() in milliseconds, so any comparison
    // between the two must convert units.
    void setTouchTotalTimeThreshold(float seconds) { _touchTotalTimeThreshold = seconds; }
    float getTouchTotalTimeThreshold() const { return _touchTotalTimeThreshold; }
    bool isScrolling() const { return _scrolling; }
    bool isAutoScrolling() const { return _autoScrolling; }

    // Scroll bars.
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarPositionFromCorner(const Vec2& positionFromCorner);
    void setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner);
    Vec2 getScrollBarPositionFromCornerForVertical() const;
    void setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner);
    Vec2 getScrollBarPositionFromCornerForHorizontal() const;
    void setScrollBarWidth(float width);
    float getScrollBarWidth() const;
    void setScrollBarColor(const Color3B& color);
    const Color3B& getScrollBarColor() const;
    void setScrollBarOpacity(uint8_t opacity);
    uint8_t getScrollBarOpacity() const;
    void setScrollBarAutoHideEnabled(bool enabled);
    bool isScrollBarAutoHideEnabled() const;
    void setScrollBarAutoHideTime(float autoHideTime);
    float getScrollBarAutoHideTime() const;
    // Moves the content by the amount (bounded to the view unless bouncing), as a drag does.
    virtual void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack);

protected:
    // The boundary fields depend on the view's size, so a size change must refresh them before any
    // further clamping or bounce checks.
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    virtual void onMoved() {}
    virtual void initScrollBar();
    virtual void removeScrollBar();
    // With the default zero addition this reports the current overshoot. A nonzero addition tests
    // a planned move. Default arguments on virtual functions bind to the static type, so an
    // override's different default is ignored when called through a ScrollView pointer.
    virtual Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO);
    virtual void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity);
    // probe defaults to false; the bool result tells the caller about the attempted move.
    virtual bool scrollChildren(const Vec2& deltaMove, bool probe = false);
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    // Virtual so that subclasses can change how close to the target counts as finished.
    virtual float getAutoScrollStopEpsilon() const;

    bool isOutOfBoundary(MoveDirection dir);
    bool isOutOfBoundary();
    Vec2 flattenVectorByDirection(const Vec2& vector) const;
    void startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated);
    void startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated);
    void jumpToDestination(const Vec2& destination);
    bool isNecessaryAutoScrollBrake();
    void processAutoScrolling(float deltaTime);
    bool startBounceBackIfNeeded();
    // Writes both points through the pointers and returns false when they could not be computed;
    // the outputs are meaningful only on true.
    bool calculateCurrAndPrevTouchPoints(Touch* touch, Vec3* currPt, Vec3* prevPt);
    void gatherTouchMove(const Vec2& delta);
    Vec2 calculateTouchMoveVelocity() const;
    void processScrollingEvent();
    void dispatchEvent(EventType event);
    float convertDistanceFromPointToInch(const Vec2& distance) const;
    // Reads the clock set by setTimeSource, or the wall clock when none is set.
    static int64_t now();

    // Holds all scrolled content; null until set up, so code that runs before setup must not
    // dereference it.
    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    // The four boundaries are the limits the inner container is checked against when clamping,
    // bouncing and computing overshoot.
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    bool _isTouchPressed = false;
    // Kept in inches and compared through convertDistanceFromPointToInch, so the threshold does
    // not depend on screen pixel density.
    float _childFocusCancelOffsetInInch = 0.04375f;
    // Parallel to _touchMoveTimeDeltas: entry i of each describes the same move sample, so both
    // must be appended and cleared together.
    std::vector<Vec2> _touchMoveDisplacements;
    std::vector<float> _touchMoveTimeDeltas;
    // Millisecond timestamp of the last sample, used to compute the next time delta.
    int64_t _touchMovePreviousTimestamp = 0;
    float _touchTotalTimeThreshold = 0.5f;
    bool _scrolling = false;
    bool _autoScrolling = false;
    bool _autoScrollAttenuate = true;
    // A timed run covers start position plus target delta, and its progress is accumulated time
    // over total time; a total of zero must be handled before dividing.
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime = 0.0f;
    float _autoScrollAccumulatedTime = 0.0f;
    bool _autoScrollCurrentlyOutOfBoundary = false;
    // Once braking starts, the run continues from _autoScrollBrakingStartPosition instead of the
    // original start.
    bool _autoScrollBraking = false;
    Vec2 _autoScrollBrakingStartPosition;
    bool _inertiaScrollEnabled = true;
    bool _bounceEnabled = false;
    Vec2 _outOfBoundaryAmount;
    // Marks _outOfBoundaryAmount stale; any move of the container must set it so the next query
    // recomputes it.
    bool _outOfBoundaryAmountDirty = true;
    bool _scrollBarEnabled = true;
    // One bar per axis.
    ScrollViewBar* _verticalScrollBar = nullptr;
    ScrollViewBar* _horizontalScrollBar = nullptr;
    ccScrollViewCallback _eventCallback;
};

} // namespace ui
} // namespace tessera
