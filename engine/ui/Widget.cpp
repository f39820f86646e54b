/*
 * Implements the base UI widget, which covers bright and highlight states, one-by-one touch
 * handling, and focus with optional pad navigation. A touch listener exists only while touch is
 * enabled. A touch that lands on the widget inside every clipping ancestor highlights it and is
 * offered to ancestor widgets. It ends in a release or a cancel callback, depending on whether the
 * finger is still over the widget. Focus lives in two statics shared by all widgets: the focused
 * widget and the single navigation controller. The focused widget's destructor deletes that
 * controller.
 */
#include "ui/Widget.h"

#include <new>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouch.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "scene/Camera.h"
#include "ui/Layout.h"

namespace tessera {
namespace ui {

// Moves the focus with the direction keys of a pad; lives from
// enableDpadNavigation(true) until enableDpadNavigation(false) or until the
// focused widget goes.
class Widget::FocusNavigationController
{
public:
    // Destroying the controller unregisters its keyboard listener, so no key press reaches a
    // deleted object.
    ~FocusNavigationController() { enableFocusNavigation(false); }

    void enableFocusNavigation(bool enable)
    {
        if (_enableFocusNavigation == enable)
            return;
        _enableFocusNavigation = enable;
        if (enable)
            addKeyboardEventListener();
        else
            removeKeyboardEventListener();
    }
    void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }

private:
    void onKeypadKeyPressed(EventKeyboard::KeyCode keyCode, Event*)
    {
        if (!_enableFocusNavigation || !_firstFocusedWidget)
            return;
        const int code = static_cast<int>(keyCode);
        const int left = static_cast<int>(EventKeyboard::KeyCode::KEY_DPAD_LEFT);
        const int down = static_cast<int>(EventKeyboard::KeyCode::KEY_DPAD_DOWN);
        // Only the key codes from pad-left to pad-down are used. Their offset from pad-left
        // becomes the FocusDirection value, so pad-left gives 0. This relies on both enums listing
        // the directions in the same order.
        if (code < left || code > down)
            return;
        const auto direction = static_cast<FocusDirection>(code - left);
        Widget* next = _firstFocusedWidget->findNextFocusedWidget(direction, _firstFocusedWidget);
        // A focus callback may have ended navigation (and this controller) meanwhile.
        if (_focusNavigationController == this)
            _firstFocusedWidget = next;
    }
    void addKeyboardEventListener()
    {
        // The guard prevents a second listener from being registered.
        if (_keyboardListener)
            return;
        _keyboardListener = EventListenerKeyboard::create();
        _keyboardListener->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
            onKeypadKeyPressed(code, event);
        };
        // A fixed priority of 1 lets the listener hear keys whatever the scene graph looks like.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_keyboardListener,
                                                                                         _keyboardEventPriority);
    }
    void removeKeyboardEventListener()
    {
        if (!_keyboardListener)
            return;
        if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
            dispatcher->removeEventListener(_keyboardListener);
        _keyboardListener = nullptr;
    }

    EventListenerKeyboard* _keyboardListener = nullptr;
    // The controller starts from whichever widget is focused when it is created, which may be
    // null; key presses are ignored until a widget is set.
    Widget* _firstFocusedWidget = Widget::_focusedWidget;
    bool _enableFocusNavigation = false;
    int _keyboardEventPriority = 1;
};

// These two statics are shared by every widget, and at most one controller exists at a time.
Widget* Widget::_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::_focusNavigationController = nullptr;

Widget::Widget() = default;

Widget::~Widget()
{
    // The listener is unregistered before it is released; the dispatcher may be null.
    if (_touchListener)
    {
        if (_eventDispatcher)
            _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    // If this widget holds the focus, the controller, which points at it, is deleted along with
    // it, and the static focus is cleared.
    if (_focusedWidget == this)
    {
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
        _focusedWidget = nullptr;
    }
    // This releases the retain taken in setHitCamera.
    if (_hitCamera)
        _hitCamera->release();
}

Widget* Widget::create() { return createWith(new (std::nothrow) Widget()); }

bool Widget::init()
{
    if (!ProtectedNode::init())
        return false;
    initRenderer();
    _bright = true;
    _brightStyle = BrightStyle::NORMAL;
    onPressStateChangedToNormal();
    // The default focus handler routes to onFocusChange; callers may replace it.
    onFocusChanged = [this](Widget* losing, Widget* gaining) { onFocusChange(losing, gaining); };
    onNextFocusedWidget = nullptr;
    // The anchor is centred and the content size is left free to adapt to the renderers.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

std::string Widget::getDescription() const { return "Widget"; }

namespace {
// A widget's protected children cannot be removed through these four calls; each one only logs.
void refuseRendererRemoval(const char* where)
{
    log("%s : a widget's protected children are its renderers; the call is ignored", where);
}
} // namespace

void Widget::removeProtectedChild(Node*, bool) { refuseRendererRemoval("Widget::removeProtectedChild"); }

void Widget::removeProtectedChildByTag(int, bool) { refuseRendererRemoval("Widget::removeProtectedChildByTag"); }

void Widget::removeAllProtectedChildren() { refuseRendererRemoval("Widget::removeAllProtectedChildren"); }

void Widget::removeAllProtectedChildrenWithCleanup(bool)
{
    refuseRendererRemoval("Widget::removeAllProtectedChildrenWithCleanup");
}

void Widget::onEnter()
{
    // Size and position are recomputed before the children enter, unless a layout component
    // handles them.
    if (!_usingLayoutComponent)
        updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An invisible widget skips adaptRenderers entirely; a culled one adapts its renderers but
    // draws nothing.
    if (!_visible)
        return;
    adaptRenderers();
    if (_cullingHide)
        return;
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

void Widget::setEnabled(bool enabled)
{
    _enabled = enabled;
    // Enabling or disabling also sets the bright state, so a disabled widget shows its disabled
    // look.
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    if (_bright)
    {
        // Assigning NORMAL directly bypasses setBrightStyle's early return, so the normal look is
        // always reapplied. Turning bright off leaves _brightStyle unchanged.
        _brightStyle = BrightStyle::NORMAL;
        onPressStateChangedToNormal();
    }
    else
    {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style)
{
    // Setting the same style again does nothing. Styles other than NORMAL and HIGHLIGHT are only
    // stored.
    if (_brightStyle == style)
        return;
    _brightStyle = style;
    switch (_brightStyle)
    {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    default:
        break;
    }
}

void Widget::setHighlighted(bool highlight)
{
    if (highlight == _highlight)
        return;
    _highlight = highlight;
    // A disabled widget keeps its disabled look, whether or not it is highlighted.
    if (_bright)
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    else
        onPressStateChangedToDisabled();
}

void Widget::setTouchEnabled(bool enable)
{
    if (enable == _touchEnabled)
        return;
    _touchEnabled = enable;
    if (_touchEnabled)
    {
        // The listener is retained here and released on disable or in the destructor. Every enable
        // turns swallowing back on, so an earlier setSwallowTouches(false) is lost after touch is
        // disabled and enabled again.
        _touchListener = EventListenerTouchOneByOne::create();
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return this->onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { this->onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { this->onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { this->onTouchCancelled(touch, event); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    }
    else
    {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow)
{
    if (_touchListener)
        _touchListener->setSwallowTouches(swallow);
}

// This returns false whenever touch is disabled, because no listener exists then.
bool Widget::isSwallowTouches() const { return _touchListener && _touchListener->isSwallowTouches(); }

void Widget::addCCSEventListener(const ccWidgetEventCallback& callback) { _ccEventCallback = callback; }

void Widget::updateChildrenDisplayedRGBA()
{
    // The current colour and opacity are set again with unchanged values so that the setters run
    // once more.
    setColor(getColor());
    setOpacity(getOpacity());
}

Widget* Widget::getAncestorWidget(Node* node)
{
    // The search starts at the parent, so the node itself is never returned, and a null node gives
    // null.
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent())
    {
        if (auto* widget = dynamic_cast<Widget*>(parent))
            return widget;
    }
    return nullptr;
}

Vec2 Widget::getWorldPosition() const
{
    // Example: a 100x40 widget with anchor (0.5,0.5) converts the local point (50,20) to world
    // space.
    return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

float Widget::getLeftBoundary() const { return getBoundingBox().origin.x; }
float Widget::getBottomBoundary() const { return getBoundingBox().origin.y; }

float Widget::getRightBoundary() const
{
    const Rect box = getBoundingBox();
    // The boundaries are in parent space. Example: a box at origin (10,5) of size 100x40 gives
    // right 110 and top 45.
    return box.origin.x + box.size.width;
}

float Widget::getTopBoundary() const
{
    const Rect box = getBoundingBox();
    return box.origin.y + box.size.height;
}

GLProgramState* Widget::getNormalGLProgramState(Texture2D* texture) const
{
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture);
}

GLProgramState* Widget::getGrayGLProgramState(Texture2D* texture) const
{
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE, texture);
}

// Touches.

bool Widget::hitTest(const Vec2& point, const Camera* camera, Vec3* nodePoint) const
{
    // The point goes through the camera into node space and is tested against the content
    // rectangle starting at (0,0).
    const Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return isScreenPointInRect(point, camera, getWorldToNodeTransform(), rect, nodePoint);
}

bool Widget::isClippingParentContainsPoint(const Vec2& point)
{
    Widget* current = this;
    // The loop climbs from one clipping ancestor to the next and marks each level's
    // _affectByClipping. It fails at the first clipping ancestor that misses the point and
    // succeeds once no clipping ancestor remains. It uses the visiting camera, or else the current
    // level's hit camera.
    while (true)
    {
        current->_affectByClipping = false;
        Widget* clipping = nullptr;
        for (Node* parent = current->getParent(); parent; parent = parent->getParent())
        {
            auto* widget = dynamic_cast<Widget*>(parent);
            if (widget && widget->isClippingEnabled())
            {
                clipping = widget;
                break;
            }
        }
        if (!clipping)
            return true;
        current->_affectByClipping = true;
        const Camera* camera = Camera::getVisitingCamera();
        if (!camera)
            camera = current->_hitCamera;
        if (!clipping->hitTest(point, camera, nullptr))
            return false;
        current = clipping;
    }
}

void Widget::setHitCamera(const Camera* camera)
{
    auto* held = const_cast<Camera*>(camera);
    if (held == _hitCamera)
        return;
    // The new camera is retained before the old one is released. Passing the same camera does
    // nothing, and passing null clears it.
    if (held)
        held->retain();
    Camera* old = _hitCamera;
    _hitCamera = held;
    if (old)
        old->release();
}

static bool isAncestorsEnabledAndVisible(Widget* widget)
{
    // The enabled state is checked only on widget ancestors, but visibility is checked on every
    // node ancestor.
    for (Widget* ancestor = widget->getAncestorWidget(widget); ancestor;
         ancestor = ancestor->getAncestorWidget(ancestor))
    {
        if (!ancestor->isEnabled())
            return false;
    }
    for (Node* parent = widget->getParent(); parent; parent = parent->getParent())
    {
        if (!parent->isVisible())
            return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/)
{
    Hold hold(this);
    _hitted = false;
    if (isVisible() && isEnabled() && isAncestorsEnabledAndVisible(this))
    {
        _touchBeganPosition = touch->getLocation();
        const Camera* camera = Camera::getVisitingCamera();
        if (hitTest(_touchBeganPosition, camera, nullptr) && isClippingParentContainsPoint(_touchBeganPosition))
        {
            setHitCamera(camera);
            _hitted = true;
        }
    }
    // Returning false declines the touch, so the later moved, ended and cancelled handlers of this
    // widget do not run for it. The camera stored above is what onTouchMoved tests against.
    if (!_hitted)
        return false;
    // The order is highlight, then ancestor notification, then the widget's own BEGAN callback.
    setHighlighted(true);
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/)
{
    Hold hold(this);
    _touchMovePosition = touch->getLocation();
    // The highlight follows whether the finger is over the content rectangle. Clipping ancestors
    // are not tested here.
    setHighlighted(hitTest(_touchMovePosition, _hitCamera, nullptr));
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/)
{
    Hold hold(this);
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // The highlight is read before it is cleared. Example: a finger dragged off the widget and
    // lifted leaves highlight false, so the touch ends as a cancel with no click.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event* /*event*/)
{
    Hold hold(this);
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // Only a parent that is a widget is told. The default interceptTouchEvent passes the event on
    // to its own parent, so the event climbs until it meets a parent that is not a widget. The
    // parent borrows the hit camera only for the duration of the call.
    if (auto* parent = dynamic_cast<Widget*>(_parent))
    {
        Hold hold(parent);
        parent->setHitCamera(_hitCamera);
        parent->interceptTouchEvent(event, sender, touch);
        parent->setHitCamera(nullptr);
    }
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    propagateTouchEvent(event, sender, touch);
}

void Widget::pushDownEvent()
{
    Hold hold(this);
    callCopy(_touchEventCallback, this, TouchEventType::BEGAN);
}

void Widget::moveEvent()
{
    Hold hold(this);
    callCopy(_touchEventCallback, this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent()
{
    Hold hold(this);
    // Focus is taken before the callbacks run, so they already see this widget as focused. The
    // touch callback runs before the click listener.
    if (_focusEnabled)
        requestFocus();
    callCopy(_touchEventCallback, this, TouchEventType::ENDED);
    callCopy(_clickEventListener, this);
}

void Widget::cancelUpEvent()
{
    Hold hold(this);
    callCopy(_touchEventCallback, this, TouchEventType::CANCELED);
}

// Focus.

void Widget::setFocused(bool focus)
{
    _focused = focus;
    // Passing false only clears the flag and leaves the static focus as it was. Passing true
    // neither unfocuses the previous widget nor dispatches any event.
    if (focus)
    {
        _focusedWidget = this;
        if (_focusNavigationController)
            _focusNavigationController->setFirstFocusedWidget(this);
    }
}

void Widget::requestFocus()
{
    if (this == _focusedWidget)
        return;
    dispatchFocusEvent(_focusedWidget, this);
}

// Both widgets' handlers get the same arguments during a dispatch, so the default handler runs
// twice to the same effect.
void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus)
{
    if (widgetLostFocus)
        widgetLostFocus->_focused = false;
    if (widgetGetFocus)
    {
        widgetGetFocus->_focused = true;
        _focusedWidget = widgetGetFocus;
        if (_focusNavigationController)
            _focusNavigationController->setFirstFocusedWidget(widgetGetFocus);
    }
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    // The real previous focus stands in for a widget that did not hold it.
    if (widgetLoseFocus && !widgetLoseFocus->isFocused())
        widgetLoseFocus = _focusedWidget;
    // Example: A is focused and B calls requestFocus. B's handler runs with (A,B), then A's
    // handler runs with (A,B), and then an EventFocus is sent.
    if (widgetGetFocus == widgetLoseFocus)
        return;
    if (widgetGetFocus && widgetGetFocus->onFocusChanged)
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    if (widgetLoseFocus && widgetLoseFocus->onFocusChanged)
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(&event);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // If the callback returns null, the search falls through to the enclosing layout.
    if (onNextFocusedWidget)
    {
        if (Widget* next = onNextFocusedWidget(direction))
        {
            // The callback is asked twice; the second answer is the one used.
            next = onNextFocusedWidget(direction);
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    // A focused widget, or a layout the search leaves, asks the enclosing layout.
    if (_focused || dynamic_cast<Layout*>(current))
    {
        if (auto* parent = dynamic_cast<Layout*>(_parent))
            return parent->findNextFocusedWidget(direction, current);
        if (auto* layout = dynamic_cast<Layout*>(current))
            return layout->findNextFocusedWidget(direction, current);
    }
    // An unfocused widget that is not a layout, or one with no layout around it, leaves the focus
    // where it is.
    return current;
}

void Widget::enableDpadNavigation(bool enable)
{
    if (enable)
    {
        if (!_focusNavigationController)
            _focusNavigationController = new FocusNavigationController();
        _focusNavigationController->enableFocusNavigation(true);
    }
    else
    {
        // Deleting the controller also unregisters its keyboard listener, through the controller's
        // destructor.
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
    }
}

} // namespace ui
} // namespace tessera
