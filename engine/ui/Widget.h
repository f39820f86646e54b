#pragma once

#include <functional>
#include <string>

#include "core/Map.h"
#include "scene/ProtectedNode.h"
#include "ui/LayoutParameter.h"

namespace tessera {

class Camera;
class Event;
class EventListenerTouchOneByOne;
class GLProgramState;
class Texture2D;

// What a widget reports about one of its images: how it was loaded (a
// Widget::TextureResType), the file or frame name and the frame list's name.
struct ResourceData
{
    int type = 0;
    std::string file;
    std::string plist;
};

namespace ui {

class LayoutComponent;

// The base of every widget. Its renderers (the nodes that draw it) are
// protected children; the ordinary children are what users add. Subclasses
// create their renderers in initRenderer, switch their look in the
// press-state hooks and refit dirty renderers in adaptRenderers.
class Widget : public ProtectedNode, public LayoutParameterProtocol
{
public:
    enum class FocusDirection
    {
        LEFT,
        RIGHT,
        UP,
        DOWN
    };
    enum class PositionType
    {
        ABSOLUTE,
        PERCENT
    };
    enum class SizeType
    {
        ABSOLUTE,
        PERCENT
    };
    enum class TouchEventType
    {
        BEGAN,
        MOVED,
        ENDED,
        CANCELED
    };
    enum class TextureResType
    {
        LOCAL = 0,
        PLIST = 1
    };
    enum class BrightStyle
    {
        NONE = -1,
        NORMAL,
        HIGHLIGHT
    };

    typedef std::function<void(Ref*, TouchEventType)> ccWidgetTouchCallback;
    typedef std::function<void(Ref*)> ccWidgetClickCallback;
    typedef std::function<void(Ref*, int)> ccWidgetEventCallback;

    // Calls a copy of a stored callback, when there is one: the callback may
    // replace or clear the stored one (or set another widget's) while it runs.
    template <class Callback, class... Args> static void callCopy(const Callback& callback, Args... args)
    {
        if (!callback)
            return;
        const Callback copy = callback;
        copy(args...);
    }

    // Keeps an object alive for a scope: callbacks run inside may remove a
    // widget and drop its last reference while its caller still goes on.
    class Hold
    {
    public:
        explicit Hold(Ref* object) : _object(object) { _object->retain(); }
        ~Hold() { _object->release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Ref* _object;
    };

    static Widget* create();

    // Node operations.
    ~Widget() override;
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    using ProtectedNode::setPosition;
    void setPosition(const Vec2& position) override;
    void setContentSize(const Size& contentSize) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;
    // A widget's protected children are its renderers, which it keeps pointers to:
    // only the widget takes them out (through ProtectedNode's own functions).
    void removeProtectedChild(Node* child, bool cleanup = true) override;
    void removeProtectedChildByTag(int tag, bool cleanup = true) override;
    void removeAllProtectedChildren() override;
    void removeAllProtectedChildrenWithCleanup(bool cleanup) override;

    // Widget operations.
    virtual void setEnabled(bool enabled);
    virtual void setTouchEnabled(bool enabled);
    virtual void addCCSEventListener(const ccWidgetEventCallback& callback);
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    virtual void setSize(const Size& size);
    virtual void setSizePercent(const Vec2& percent);
    virtual const Size& getLayoutSize() { return _contentSize; }
    // Whether the screen point lies on the widget's content rectangle as the
    // camera sees it; false without a camera. `nodePoint` receives the point
    // on the widget's plane in its own space.
    virtual bool hitTest(const Vec2& point, const Camera* camera, Vec3* nodePoint) const;
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    LayoutParameter* getLayoutParameter() const override;
    virtual void ignoreContentAdaptWithSize(bool ignore);
    virtual Node* getVirtualRenderer();
    virtual Size getVirtualRendererSize() const;
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // Whether this widget hides what its descendants draw outside it, so that
    // touches there miss them too. Layout answers its clipping flag.
    virtual bool isClippingEnabled() const { return false; }

    // States.
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    bool isHighlighted() const { return _highlight; }
    void setHighlighted(bool highlight);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCullingHide(bool hide) { _cullingHide = hide; }
    bool isCullingHide() const { return _cullingHide; }
    // Re-applies the widget's colour and opacity, so renderers made since take them.
    void updateChildrenDisplayedRGBA();

    // Touch positions in world (GL) coordinates.
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    bool isClippingParentContainsPoint(const Vec2& point);
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    // Callbacks; an empty one removes the stored one.
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }

    Widget* getAncestorWidget(Node* node);
    Vec2 getWorldPosition() const;
    // Of the bounding box in the parent's space.
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    GLProgramState* getNormalGLProgramState(Texture2D* texture) const;
    GLProgramState* getGrayGLProgramState(Texture2D* texture) const;

    // Geometry.
    const Size& getCustomSize() const { return _customSize; }
    const Vec2& getSizePercent();
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }
    void setLayoutParameter(LayoutParameter* parameter);
    void setLayoutComponentEnabled(bool enabled) { _usingLayoutComponent = enabled; }
    bool isLayoutComponentEnabled() const { return _usingLayoutComponent; }
    void setUnifySizeEnabled(bool enabled) { _unifySize = enabled; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    LayoutComponent* getOrCreateLayoutComponent();

    // Cloning: a copy of the widget and of its widget children.
    Widget* clone();
    void copyProperties(Widget* model);

    // Focus: one focused widget per process.
    bool isFocused() const { return _focused; }
    void setFocused(bool focus);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    void requestFocus();
    static Widget* getCurrentFocusedWidget() { return _focusedWidget; }
    // Makes (true) or destroys (false) the controller that moves the focus
    // with the direction keys of a pad.
    static void enableDpadNavigation(bool enable);
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);

    std::function<void(Widget*, Widget*)> onFocusChanged;
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    Widget();

protected:
    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* /*model*/) {}
    virtual void copyClonedWidgetChildren(Widget* model);

    void pushDownEvent();
    void moveEvent();
    void updateContentSizeWithTextureSize(const Size& size);
    // The hit camera is held: a touch's camera may leave the stage before the touch ends.
    void setHitCamera(const Camera* camera);
    const Camera* getHitCamera() const { return _hitCamera; }
    // The parent widget, or else the parent node; null without a parent.
    Node* getPercentParent() const;

    bool _usingLayoutComponent = false;
    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    Camera* _hitCamera = nullptr;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    Map<int, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventListener;
    ccWidgetEventCallback _ccEventCallback;
    bool _cullingHide = false;

    static Widget* _focusedWidget;

private:
    class FocusNavigationController;
    static FocusNavigationController* _focusNavigationController;
};

} // namespace ui
} // namespace tessera
