/*
 * Implements the GL view that the Director draws into, backed by a desktop window or a headless
 * EGL surface chosen at setup. Views are built through viewWithFrame, which creates the renderer
 * and its context. Layout is deferred: a size or scale change sets _needsLayout, and
 * layoutIfNeeded, run from the frame loop or on moving to a window, resizes the renderer's
 * buffers. Touches go first to native subviews by hit test, and the remainder reach the Director's
 * GLView in pixels. Keyboard notifications pass through a shared observer list into the IME
 * dispatcher, and text input goes to a focused editing subview or to the hidden input view.
 */
#include "platform/linux/CCEAGLView.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventKeyboard.h"
#include "core/IMEDispatcher.h"
#include "core/Log.h"
#include "platform/GLView.h"
#include "platform/linux/CCES2Renderer.h"
#include "platform/linux/CCInputView.h"
#include "platform/linux/EAGLContext.h"
#include "platform/linux/GLFWWindow.h"
#include "platform/linux/UITextEditing.h"
#include "platform/linux/UIView.h"
#include "platform/linux/Unsupported.h"

namespace tessera {

// convertPixelFormat matches only the 565 string, giving GL_RGB565; any other string gives RGBA8.
const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";

namespace {

// The process's first thread, the one the run loop and the frames run on.
bool isMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// setupSurfaceWithSharegroup creates a desktop window only when this is true and a display is
// available.
bool s_windowRequested = false;
// The main screen's size in points until setMainScreen changes it; mainScreenBounds reports it
// with a zero origin.
Size s_mainScreenSize(960.0f, 640.0f);
float s_mainScreenScale = 1.0f;

// Views that have moved to a window observe the keyboard notifications. Never
// destroyed: a view still in the autorelease pool at exit leaves the list after
// the process's static objects are gone.
std::vector<CCEAGLView*>& keyboardObservers()
{
    static auto* s_observers = new std::vector<CCEAGLView*>();
    return *s_observers;
}

// Looked up on every call, so touches and keyboard frames go to whatever GL view the Director
// holds now, and are dropped while it has none.
GLView* directorView() { return Director::getInstance()->getOpenGLView(); }

} // namespace

void CCEAGLView::setWindowRequested(bool requested) { s_windowRequested = requested; }

bool CCEAGLView::isWindowRequested() { return s_windowRequested; }

Rect CCEAGLView::mainScreenBounds() { return Rect(0.0f, 0.0f, s_mainScreenSize.width, s_mainScreenSize.height); }

float CCEAGLView::mainScreenScale() { return s_mainScreenScale; }

void CCEAGLView::setMainScreen(const Size& points, float scale)
{
    s_mainScreenSize = points;
    // A zero or negative scale falls back to 1, so the multiplications and divisions by it later
    // stay meaningful.
    s_mainScreenScale = scale > 0.0f ? scale : 1.0f;
}

CCEAGLView* CCEAGLView::viewWithFrame(const Rect& frame)
{
    // The defaults are 16-bit colour, no depth buffer, no retained back buffer, no share group and
    // no multisampling.
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

CCEAGLView* CCEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat)
{
    return viewWithFrame(frame, pixelFormat, 0, false, nullptr, false, 0);
}

CCEAGLView* CCEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, GLenum depthFormat)
{
    return viewWithFrame(frame, pixelFormat, depthFormat, false, nullptr, false, 0);
}

CCEAGLView* CCEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, GLenum depthFormat,
                                      bool preserveBackbuffer, EAGLContext* sharegroup, bool multiSampling,
                                      unsigned int numberOfSamples)
{
    auto* view = new CCEAGLView();
    // If init fails, the half-built view is deleted, so callers get either null or a ready view.
    if (!view->initWithFrame(frame, pixelFormat, depthFormat, preserveBackbuffer, sharegroup, multiSampling,
                             numberOfSamples))
    {
        delete view;
        return nullptr;
    }
    return view;
}

bool CCEAGLView::initWithFrame(const Rect& frame, const std::string& pixelFormat, GLenum depthFormat,
                               bool preserveBackbuffer, EAGLContext* sharegroup, bool multiSampling,
                               unsigned int numberOfSamples)
{
    _frame = frame;
    // The hidden input view starts with the view's frame; showKeyboard later attaches it to this
    // view.
    _textInputView.reset(new CCInputView(frame));
    _pixelformat = pixelFormat;
    _depthFormat = depthFormat;
    _multiSampling = multiSampling;
    _requestedSamples = numberOfSamples;
    _preserveBackbuffer = preserveBackbuffer;
    if (!setupSurfaceWithSharegroup(sharegroup))
        return false;
    // Keyboard avoidance moves the frame relative to this rect, which is saved once setup has
    // succeeded.
    _originalRect = _frame;
    _keyboardShowNotification.reset();
    // A window's content scale wins when a window exists; a headless view takes the main screen
    // scale. The first layout then sizes the buffers in pixels from it.
    _contentScaleFactor = _window ? _window->getContentScale() : mainScreenScale();
    _needsLayout = true;
    return true;
}

GLenum CCEAGLView::convertPixelFormat(const std::string& pixelFormat)
{
    return pixelFormat == "EAGLColorFormat565" ? GL_RGB565 : GL_RGBA8_OES;
}

bool CCEAGLView::setupSurfaceWithSharegroup(EAGLContext* sharegroup)
{
    // The back ends in the order tried: a desktop window when one is asked
    // for and a display answers, else the headless EGL surface.
    if (s_windowRequested && GLFWWindow::isDisplayAvailable())
    {
        GLContextAttrs attrs = GLView::getGLContextAttrs();
        // The window's own attributes ask for no multisampling; the multisampling request reaches
        // the renderer through its own argument.
        attrs.multisamplingCount = 0;
        _window.reset(GLFWWindow::create("tessera", int(_frame.size.width), int(_frame.size.height), attrs));
        // If window creation fails, _window stays null and the renderer is given a null window, so
        // the headless surface is used.
        if (_window)
        {
            _window->setView(this);
            // A headless frame buffer keeps its content; a window's may not.
            if (_preserveBackbuffer)
                platform::logUnsupportedOnce("a retained back buffer in a window", "each frame must draw everything");
        }
    }
    // The renderer makes its buffers in the new context; a context current
    // before (the one the Director draws with) is current again after.
    EAGLContext* previous = EAGLContext::currentContext();
    _renderer = CCES2Renderer::create(_depthFormat, convertPixelFormat(_pixelformat), sharegroup, _multiSampling,
                                      _requestedSamples, _window.get());
    if (previous && previous != EAGLContext::currentContext())
        EAGLContext::setCurrentContext(previous);
    // With no renderer, setup fails and viewWithFrame deletes the view.
    TS_RETURN_IF(!_renderer, false, "OpenGL ES 2.O is required.");
    // Reads back whether multisampling was actually granted, replacing the requested value.
    _multiSampling = _renderer->isMultiSampling();
    _context = _renderer->context();
    // Set here in every case; swapBuffers still checks for the extension at run time before
    // discarding.
    _discardFramebufferSupported = true;
    checkGLError("setupSurfaceWithSharegroup", __LINE__);
    return true;
}

CCEAGLView::~CCEAGLView()
{
    // Leaves the keyboard observer list first, so no notification reaches a view that is being
    // destroyed.
    auto& observers = keyboardObservers();
    observers.erase(std::remove(observers.begin(), observers.end(), this), observers.end());
    // Subviews are detached from this view, not deleted here.
    for (UIView* subview : _subviews)
        subview->setSuperview(nullptr);
    _subviews.clear();
    _textInputView.reset();
    // The renderer is deleted before the window is released, and the window drops its back pointer
    // to this view first.
    delete _renderer;
    if (_window)
        _window->setView(nullptr);
    _window.reset();
}

void CCEAGLView::setFrame(const Rect& frame)
{
    // Only a change of size schedules a layout. Moving the origin, as keyboard avoidance does,
    // leaves the buffers alone.
    const bool resized = !frame.size.equals(_frame.size);
    _frame = frame;
    if (resized)
        _needsLayout = true;
}

void CCEAGLView::setContentScaleFactor(float scale)
{
    if (scale <= 0.0f)
        return;
    _contentScaleFactor = scale;
    _needsLayout = true;
}

// Backing width in pixels: the point width is truncated to an integer and then scaled. For
// example, 480.7 points at scale 2 gives 960.
int CCEAGLView::getWidth() const { return int(float(int(_frame.size.width)) * _contentScaleFactor); }

int CCEAGLView::getHeight() const { return int(float(int(_frame.size.height)) * _contentScaleFactor); }

Vec2 CCEAGLView::convertPointFromViewToSurface(const Vec2& point) const
{
    const Rect bounds = getBounds();
    // Maps view points to the renderer's backing size: with 480x320 bounds at origin 0 and _size
    // 960x640, the point (10,20) becomes (20,40).
    return Vec2(_size.width * (point.x - bounds.origin.x) / bounds.size.width,
                _size.height * (point.y - bounds.origin.y) / bounds.size.height);
}

Rect CCEAGLView::convertRectFromViewToSurface(const Rect& rect) const
{
    const Rect bounds = getBounds();
    return Rect(_size.width * (rect.origin.x - bounds.origin.x) / bounds.size.width,
                _size.height * (rect.origin.y - bounds.origin.y) / bounds.size.height,
                rect.size.width * _size.width / bounds.size.width,
                rect.size.height * _size.height / bounds.size.height);
}

void CCEAGLView::layoutIfNeeded()
{
    if (!_needsLayout)
        return;
    // The flag is cleared before laying out, so a size change made during layout schedules another
    // one for the next check.
    _needsLayout = false;
    layoutSubviews();
}

void CCEAGLView::layoutSubviews()
{
    Director* director = Director::getInstance();
    // While the Director is not valid nothing is resized. The flag is already cleared, so the next
    // layout waits for another size or scale change.
    if (!director->isValid())
        return;
    EAGLContext* previous = EAGLContext::currentContext();
    if (previous != _context)
        EAGLContext::setCurrentContext(_context);
    // Buffers are resized with this view's own context current.
    _renderer->resizeFromLayer(getWidth(), getHeight(), convertPixelFormat(_pixelformat));
    // _size takes the size the renderer reports back; the point-to-surface conversions and subview
    // drawing use it.
    _size = _renderer->backingSize();
    GLView* shown = director->getOpenGLView();
    const bool directorsView = shown && shown->getEAGLView() == this;
    // The resized surface shows a frame at once rather than at the next tick;
    // the Director draws only into its own view.
    if (directorsView && isMainThread())
        director->drawScene();
    // Any other view (one a script just made) leaves the current context as it was.
    else if (previous && previous != _context)
        EAGLContext::setCurrentContext(previous);
}

void CCEAGLView::swapBuffers()
{
    // Native subviews are drawn over the scene before the depth buffer is discarded and the frame
    // is presented.
    drawSubviews();
    // The depth contents are discarded only when a depth format was requested and the extension is
    // present.
    if (_discardFramebufferSupported && _depthFormat != 0 && glext::hasDiscardFramebuffer())
    {
        // A window's own frame buffer names its buffers differently.
        const GLenum attachment = _window ? GLenum(GL_DEPTH_EXT) : GLenum(GL_DEPTH_ATTACHMENT);
        glDiscardFramebufferEXT(GL_FRAMEBUFFER, 1, &attachment);
    }
    _context->presentRenderbuffer();
}

// Copies at most IOS_MAX_TOUCHES_COUNT touches into the caller's arrays and scales positions from
// points to pixels. Forces are written only when forces is non-null, and maxForces must then be
// non-null too. Returns the number written.
int CCEAGLView::collectTouches(const std::vector<UITouch>& touches, intptr_t* ids, float* xs, float* ys, float* forces,
                               float* maxForces, float scale)
{
    int count = 0;
    for (const UITouch& touch : touches)
    {
        if (count >= IOS_MAX_TOUCHES_COUNT)
        {
            tessera::log("warning: touches more than 10, should adjust IOS_MAX_TOUCHES_COUNT");
            break;
        }
        ids[count] = touch.id;
        xs[count] = touch.x * scale;
        ys[count] = touch.y * scale;
        if (forces)
        {
            forces[count] = touch.force;
            maxForces[count] = touch.maximumPossibleForce;
        }
        ++count;
    }
    return count;
}

// Splits touches between native subviews and the GL view, returning those no subview claimed. A
// touch that begins on a subview stays bound to it by id through its later phases, even if it
// moves off that view; the binding ends on Ended or Cancelled.
std::vector<UITouch> CCEAGLView::routeToSubviews(const std::vector<UITouch>& touches, TouchPhase phase)
{
    std::vector<UITouch> rest;
    // Each view gets its touches in one call, in its own points.
    std::vector<std::pair<UIView*, std::vector<UITouch>>> batches;
    for (const UITouch& touch : touches)
    {
        UIView* target = nullptr;
        bool claimed = false;
        if (phase == TouchPhase::Began)
        {
            target = hitTestSubviews(Vec2(touch.x, touch.y));
            claimed = target != nullptr;
            if (claimed)
                _subviewTouches[touch.id] = target;
        }
        else
        {
            auto found = _subviewTouches.find(touch.id);
            if (found != _subviewTouches.end())
            {
                claimed = true;
                target = found->second;
                if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
                    _subviewTouches.erase(found);
            }
        }
        if (!claimed)
        {
            rest.push_back(touch);
            continue;
        }
        // A binding whose view was removed mid-gesture has a null target, so its later phases are
        // swallowed rather than passed to the GL view.
        if (!target)
            continue;
        // Shifts the touch into the target's coordinates by its frame origin: a touch at (100,50)
        // on a view at (80,40) arrives as (20,10).
        UITouch local = touch;
        local.x -= target->getFrame().origin.x;
        local.y -= target->getFrame().origin.y;
        // Batches keep the order in which each target's first touch appeared.
        auto batch = std::find_if(batches.begin(), batches.end(), [&](const auto& b) { return b.first == target; });
        if (batch == batches.end())
            batches.push_back({target, {local}});
        else
            batch->second.push_back(local);
    }
    for (auto& batch : batches)
    {
        // A view that an earlier batch's handler removed hears nothing more.
        if (std::find(_subviews.begin(), _subviews.end(), batch.first) == _subviews.end())
            continue;
        switch (phase)
        {
        case TouchPhase::Began:
            batch.first->touchesBegan(batch.second);
            break;
        case TouchPhase::Moved:
            batch.first->touchesMoved(batch.second);
            break;
        case TouchPhase::Ended:
            batch.first->touchesEnded(batch.second);
            break;
        case TouchPhase::Cancelled:
            batch.first->touchesCancelled(batch.second);
            break;
        }
    }
    return rest;
}

void CCEAGLView::touchesBegan(const std::vector<UITouch>& allTouches)
{
    const std::vector<UITouch> touches = routeToSubviews(allTouches, TouchPhase::Began);
    // An empty set still reaches the GL view; one the subviews took all of does not.
    if (touches.empty() && !allTouches.empty())
        return;
    // A touch that reaches the GL view closes a keyboard opened by an edit box before the touches
    // are dispatched.
    if (_isKeyboardShown)
        closeKeyboardOpenedByEditBox();
    // The arrays are sized to the cap that collectTouches enforces.
    intptr_t ids[IOS_MAX_TOUCHES_COUNT] = {};
    float xs[IOS_MAX_TOUCHES_COUNT] = {};
    float ys[IOS_MAX_TOUCHES_COUNT] = {};
    const int count = collectTouches(touches, ids, xs, ys, nullptr, nullptr, _contentScaleFactor);
    if (GLView* glview = directorView())
        glview->handleTouchesBegin(count, ids, xs, ys);
}

void CCEAGLView::touchesMoved(const std::vector<UITouch>& allTouches)
{
    const std::vector<UITouch> touches = routeToSubviews(allTouches, TouchPhase::Moved);
    if (touches.empty() && !allTouches.empty())
        return;
    intptr_t ids[IOS_MAX_TOUCHES_COUNT] = {};
    float xs[IOS_MAX_TOUCHES_COUNT] = {};
    float ys[IOS_MAX_TOUCHES_COUNT] = {};
    float fs[IOS_MAX_TOUCHES_COUNT] = {};
    float ms[IOS_MAX_TOUCHES_COUNT] = {};
    const int count = collectTouches(touches, ids, xs, ys, fs, ms, _contentScaleFactor);
    if (GLView* glview = directorView())
        glview->handleTouchesMove(count, ids, xs, ys, fs, ms);
}

void CCEAGLView::touchesEnded(const std::vector<UITouch>& allTouches)
{
    const std::vector<UITouch> touches = routeToSubviews(allTouches, TouchPhase::Ended);
    if (touches.empty() && !allTouches.empty())
        return;
    intptr_t ids[IOS_MAX_TOUCHES_COUNT] = {};
    float xs[IOS_MAX_TOUCHES_COUNT] = {};
    float ys[IOS_MAX_TOUCHES_COUNT] = {};
    const int count = collectTouches(touches, ids, xs, ys, nullptr, nullptr, _contentScaleFactor);
    if (GLView* glview = directorView())
        glview->handleTouchesEnd(count, ids, xs, ys);
}

void CCEAGLView::touchesCancelled(const std::vector<UITouch>& allTouches)
{
    const std::vector<UITouch> touches = routeToSubviews(allTouches, TouchPhase::Cancelled);
    if (touches.empty() && !allTouches.empty())
        return;
    intptr_t ids[IOS_MAX_TOUCHES_COUNT] = {};
    float xs[IOS_MAX_TOUCHES_COUNT] = {};
    float ys[IOS_MAX_TOUCHES_COUNT] = {};
    const int count = collectTouches(touches, ids, xs, ys, nullptr, nullptr, _contentScaleFactor);
    if (GLView* glview = directorView())
        glview->handleTouchesCancel(count, ids, xs, ys);
}

void CCEAGLView::keyPressed(EventKeyboard::KeyCode keyCode)
{
    EventKeyboard event(keyCode, true);
    // Sent at once as a key-down event; dropped when the Director has no dispatcher.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(&event);
}

void CCEAGLView::keyReleased(EventKeyboard::KeyCode keyCode)
{
    EventKeyboard event(keyCode, false);
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(&event);
}

void CCEAGLView::showKeyboard()
{
    // The keyboard is shown by attaching the hidden input view and making it first responder;
    // hideKeyboard undoes these in reverse order.
    _textInputView->setSuperview(this);
    _textInputView->becomeFirstResponder();
}

void CCEAGLView::hideKeyboard()
{
    _textInputView->resignFirstResponder();
    _textInputView->removeFromSuperview();
}

void CCEAGLView::didMoveToWindow()
{
    auto& observers = keyboardObservers();
    // Registering twice adds nothing, so moving to a window again does not duplicate
    // notifications.
    if (std::find(observers.begin(), observers.end(), this) == observers.end())
        observers.push_back(this);
    // Moving to a window runs any layout still pending.
    layoutIfNeeded();
}

void CCEAGLView::postKeyboardNotification(const UIKeyboardNotification& notification)
{
    // A copy: an observer may go away while the notification is delivered.
    const std::vector<CCEAGLView*> observers = keyboardObservers();
    for (CCEAGLView* view : observers)
    {
        // Each view is checked against the live list, so a view removed by an earlier handler is
        // skipped.
        const auto& current = keyboardObservers();
        if (std::find(current.begin(), current.end(), view) != current.end())
            view->onUIKeyboardNotification(notification);
    }
}

void CCEAGLView::onUIKeyboardNotification(const UIKeyboardNotification& notification)
{
    Rect begin = notification.frameBegin;
    Rect end = notification.frameEnd;

    // Flip to a bottom-left origin (the view is always upright here).
    const Size viewSize = _frame.size;
    // Flips the y axis: with a view height of 640, a keyboard at y=400 with height 240 gets y =
    // 640 - 400 - 240 = 0.
    begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
    end.origin.y = viewSize.height - end.origin.y - end.size.height;

    const float scale = _contentScaleFactor;
    // Converts points to pixels with the content scale.
    begin = Rect(begin.origin.x * scale, begin.origin.y * scale, begin.size.width * scale, begin.size.height * scale);
    end = Rect(end.origin.x * scale, end.origin.y * scale, end.size.width * scale, end.size.height * scale);

    // Without a GL view the frames stay in pixels.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (GLView* glview = directorView())
    {
        const float offsetY = glview->getViewPortRect().origin.y;
        // With a negative viewport origin, for example -20, the begin frame moves 20 lower and
        // both heights grow by 20. The end frame's origin is left as it is.
        if (offsetY < 0.0f)
        {
            begin.origin.y += offsetY;
            begin.size.height -= offsetY;
            end.size.height -= offsetY;
        }
        // Pixels become design units by dividing by the GLView's scale factors.
        scaleX = 1.0f / glview->getScaleX();
        scaleY = 1.0f / glview->getScaleY();
    }
    begin =
        Rect(begin.origin.x * scaleX, begin.origin.y * scaleY, begin.size.width * scaleX, begin.size.height * scaleY);
    end = Rect(end.origin.x * scaleX, end.origin.y * scaleY, end.size.width * scaleX, end.size.height * scaleY);

    IMEKeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = float(notification.animationDuration);

    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    // Only the Did notifications change _isKeyboardShown, which touchesBegan reads to decide
    // whether to close an edit box's keyboard.
    switch (notification.name)
    {
    case UIKeyboardNotification::Name::WillShow:
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case UIKeyboardNotification::Name::DidShow:
        _isKeyboardShown = true;
        dispatcher->dispatchKeyboardDidShow(info);
        break;
    case UIKeyboardNotification::Name::WillHide:
        dispatcher->dispatchKeyboardWillHide(info);
        break;
    case UIKeyboardNotification::Name::DidHide:
        _isKeyboardShown = false;
        dispatcher->dispatchKeyboardDidHide(info);
        break;
    }
}

void CCEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    (void)duration;
    platform::logUnsupportedOnce("view animation", "the view's frame moves at once");
    // Negative distances clamp to 0, so the view only moves toward smaller y from its original
    // rect. For example, a distance of 100 with a GL scaleY of 0.5 and a content scale of 2 gives
    // 100 * 0.5 / 2 = 25 points. Because only the origin changes, no layout follows.
    float dis = std::max(distance, 0.0f);
    if (GLView* glview = directorView())
        dis *= glview->getScaleY();
    dis /= _contentScaleFactor;
    setFrame(Rect(_originalRect.origin.x, _originalRect.origin.y - dis, _originalRect.size.width,
                  _originalRect.size.height));
}

void CCEAGLView::doAnimationWhenAnotherEditBeClicked()
{
    // Replays the stored show notification so a newly focused edit box gets the same keyboard
    // frames. Nothing happens when none is stored.
    if (_keyboardShowNotification)
    {
        const UIKeyboardNotification notification = *_keyboardShowNotification;
        postKeyboardNotification(notification);
    }
}

void CCEAGLView::setKeyboardShowNotification(const UIKeyboardNotification* notification)
{
    // Keeps its own copy, so the caller's notification need not outlive the call; null clears the
    // stored one.
    if (notification)
        _keyboardShowNotification.reset(new UIKeyboardNotification(*notification));
    else
        _keyboardShowNotification.reset();
}

void CCEAGLView::closeKeyboardOpenedByEditBox()
{
    // Stops at the first subview that holds first-responder status.
    for (UIView* view : _subviews)
    {
        if (view->isFirstResponder())
        {
            view->resignFirstResponder();
            return;
        }
    }
}

namespace {

// The text view that takes this GL view's keyboard, if any.
UITextEditingView* editingSubview(const CCEAGLView* view)
{
    // Only an editing view whose superview is this GL view counts; any other first responder gets
    // nothing from here.
    auto* editing = dynamic_cast<UITextEditingView*>(UIView::firstResponder());
    return editing && editing->getSuperview() == view ? editing : nullptr;
}

} // namespace

void CCEAGLView::insertText(const std::string& text)
{
    // A focused editing subview comes first. Next is the hidden input view, but only while it is
    // attached and first responder. Otherwise the text is dropped.
    if (UITextEditingView* editing = editingSubview(this))
        editing->insertText(text);
    else if (_textInputView->getSuperview() && _textInputView->isFirstResponder())
        _textInputView->insertText(text);
}

void CCEAGLView::deleteBackward()
{
    if (UITextEditingView* editing = editingSubview(this))
        editing->deleteBackward();
    else if (_textInputView->getSuperview() && _textInputView->isFirstResponder())
        _textInputView->deleteBackward();
}

void CCEAGLView::setMarkedText(const std::string* text)
{
    if (UITextEditingView* editing = editingSubview(this))
        editing->setMarkedText(text);
    else if (_textInputView->getSuperview() && _textInputView->isFirstResponder())
        _textInputView->setMarkedText(text);
}

void CCEAGLView::unmarkText()
{
    if (UITextEditingView* editing = editingSubview(this))
        editing->unmarkText();
    else if (_textInputView->getSuperview() && _textInputView->isFirstResponder())
        _textInputView->unmarkText();
}

void CCEAGLView::textKey(UITextKey key)
{
    if (UITextEditingView* editing = editingSubview(this))
    {
        editing->handleKey(key);
        return;
    }
    if (!_textInputView->getSuperview() || !_textInputView->isFirstResponder())
        return;
    // The hidden input view keeps no text: only these reach its text field.
    if (key == UITextKey::BACKSPACE)
        _textInputView->deleteBackward();
    else if (key == UITextKey::RETURN)
        _textInputView->insertText("\n");
    else if (key == UITextKey::PASTE && !UIPasteboard::generalString().empty())
        _textInputView->insertText(UIPasteboard::generalString());
}

void CCEAGLView::addSubview(UIView* view)
{
    if (!view)
        return;
    // A view held by another superview is detached from it first. Re-adding a current subview
    // moves it to the top, since it is erased and then appended.
    if (view->getSuperview() && view->getSuperview() != this)
        view->removeFromSuperview();
    _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), view), _subviews.end());
    _subviews.push_back(view);
    view->setSuperview(this);
    UIView::markFrameDirty();
}

void CCEAGLView::removeSubview(UIView* view)
{
    auto found = std::find(_subviews.begin(), _subviews.end(), view);
    if (found == _subviews.end())
        return;
    _subviews.erase(found);
    // Bindings to the removed view are set to null rather than erased, so routeToSubviews swallows
    // their later phases.
    for (auto& touch : _subviewTouches)
    {
        if (touch.second == view)
            touch.second = nullptr;
    }
    view->setSuperview(nullptr);
    UIView::markFrameDirty();
}

void CCEAGLView::bringSubviewToFront(UIView* view)
{
    auto found = std::find(_subviews.begin(), _subviews.end(), view);
    // Moves the view to the end of the list, the top of drawing and hit-test order, keeping the
    // others in their order.
    if (found != _subviews.end())
        std::rotate(found, found + 1, _subviews.end());
    // Marked dirty even when the view is not a subview.
    UIView::markFrameDirty();
}

void CCEAGLView::sendSubviewToBack(UIView* view)
{
    auto found = std::find(_subviews.begin(), _subviews.end(), view);
    // Moves the view to the front of the list, so it is drawn first and hit-tested last.
    if (found != _subviews.end())
        std::rotate(_subviews.begin(), found, found + 1);
    UIView::markFrameDirty();
}

UIView* CCEAGLView::hitTestSubviews(const Vec2& point) const
{
    // Searches from the top of the z-order, so the frontmost view that contains the point wins.
    for (auto it = _subviews.rbegin(); it != _subviews.rend(); ++it)
    {
        if ((*it)->hitTest(point))
            return *it;
    }
    return nullptr;
}

void CCEAGLView::drawSubviews()
{
    if (_subviews.empty())
        return;
    // A view's drawRect may not change the list; draw from a copy all the same.
    _drawList.assign(_subviews.begin(), _subviews.end());
    // _drawList is a member, so the copy reuses its storage each frame. A view removed during the
    // loop is skipped by the check against the live list.
    for (UIView* view : _drawList)
    {
        if (std::find(_subviews.begin(), _subviews.end(), view) != _subviews.end())
            view->drawInSurface(_size, _contentScaleFactor);
    }
}

} // namespace tessera
