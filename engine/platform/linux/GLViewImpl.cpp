/*
 * Builds the engine's GLView on top of a CCEAGLView, either adopting one the caller made or
 * creating one from a rectangle with drawable formats taken from the GL context attributes. The
 * view is owned from init until end() or destruction. Context switches, buffer swaps, keyboard and
 * safe-area requests are passed to it while it exists.
 */
#include "platform/linux/GLViewImpl.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/EAGLContext.h"
#include "platform/linux/WebKitHost.h"

namespace tessera {

// Used when convertAttrs() meets attributes it does not recognise; since they are static, they
// also keep whatever an earlier call chose.
std::string GLViewImpl::_pixelFormat = kEAGLColorFormatRGB565;
GLenum GLViewImpl::_depthFormat = GL_DEPTH_COMPONENT16;
int GLViewImpl::_multisamplingCount = 0;

void GLViewImpl::convertAttrs()
{
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    // Only exact matches change the format: 8/8/8/8 selects RGBA8, 5/6/5/0 selects RGB565, and any
    // other mix keeps the previous value.
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8)
        _pixelFormat = kEAGLColorFormatRGBA8;
    else if (attrs.redBits == 5 && attrs.greenBits == 6 && attrs.blueBits == 5 && attrs.alphaBits == 0)
        _pixelFormat = kEAGLColorFormatRGB565;

    // 24 depth with 8 stencil selects the packed depth-stencil format and 0/0 gives 0; any other
    // combination keeps the previous value.
    if (attrs.depthBits == 24 && attrs.stencilBits == 8)
        _depthFormat = GL_DEPTH24_STENCIL8_OES;
    else if (attrs.depthBits == 0 && attrs.stencilBits == 0)
        _depthFormat = 0;

    _multisamplingCount = attrs.multisamplingCount;
}

GLViewImpl* GLViewImpl::createWithEAGLView(void* eaGLView)
{
    return createWith(new (std::nothrow) GLViewImpl(),
                      [&](GLViewImpl* result) { return result->initWithEAGLView(eaGLView); });
}

GLViewImpl* GLViewImpl::create(const std::string& viewName)
{
    return createWith(new (std::nothrow) GLViewImpl(),
                      [&](GLViewImpl* result) { return result->initWithFullScreen(viewName); });
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor)
{
    return createWith(new (std::nothrow) GLViewImpl(),
                      [&](GLViewImpl* result) { return result->initWithRect(viewName, rect, frameZoomFactor); });
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName) { return create(viewName); }

GLViewImpl::~GLViewImpl() { delete _eaglview; }

bool GLViewImpl::initWithEAGLView(void* eaGLView)
{
    if (!eaGLView)
        return false;
    // The view is adopted here, and ~GLViewImpl deletes it.
    _eaglview = static_cast<CCEAGLView*>(eaGLView);
    setFrameSize(float(_eaglview->getWidth()), float(_eaglview->getHeight()));
    _designResolutionSize = Size(float(_eaglview->getWidth()), float(_eaglview->getHeight()));
    _eaglview->didMoveToWindow();
    return true;
}

bool GLViewImpl::initWithRect(const std::string& /*viewName*/, Rect rect, float /*frameZoomFactor*/)
{
    // Runs first so the new view gets formats from the current attributes; the name and zoom
    // factor are not used.
    convertAttrs();
    CCEAGLView* view = CCEAGLView::viewWithFrame(rect, _pixelFormat, _depthFormat, false, nullptr, false, 0);
    if (!view)
        return false;
    view->setMultipleTouchEnabled(true);
    _eaglview = view;
    setFrameSize(float(view->getWidth()), float(view->getHeight()));
    _designResolutionSize = Size(float(view->getWidth()), float(view->getHeight()));
    view->didMoveToWindow();
    return true;
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName)
{
    return initWithRect(viewName, CCEAGLView::mainScreenBounds(), 1.0f);
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor)
{
    // Both axes take the same factor, the view is only asked to lay out again, and the call always
    // reports success.
    _scaleX = _scaleY = contentScaleFactor;
    if (_eaglview)
        _eaglview->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const { return _eaglview ? _eaglview->getContentScaleFactor() : 1.0f; }

void GLViewImpl::end()
{
    // The director caller is destroyed before the view it draws into.
    CCDirectorCaller::destroy();
    // Taking the view off screen destroys it.
    delete _eaglview;
    // Cleared so that ~GLViewImpl does not delete the view a second time.
    _eaglview = nullptr;
    release();
}

void GLViewImpl::makeContextCurrent()
{
    // Skips the switch when the view's context is already current.
    if (_eaglview && EAGLContext::currentContext() != _eaglview->getContext())
        EAGLContext::setCurrentContext(_eaglview->getContext());
}

void GLViewImpl::swapBuffers()
{
    if (_eaglview)
        _eaglview->swapBuffers();
}

void GLViewImpl::pollEvents() { WebKitHost::poll(); }

void GLViewImpl::setIMEKeyboardState(bool open)
{
    if (!_eaglview)
        return;
    if (open)
        _eaglview->showKeyboard();
    else
        _eaglview->hideKeyboard();
}

Rect GLViewImpl::getSafeAreaRect() const
{
    if (!_eaglview)
        return GLView::getSafeAreaRect();
    const UIEdgeInsets& insets = _eaglview->getSafeAreaInsets();
    const float scale = _eaglview->getContentScaleFactor();
    // Insets are scaled to pixels, shifted by the viewport origin, divided by the view scale into
    // design units and clamped to the design size. A top inset of 20 at scale 2 is 40 pixels, and
    // with vy 0 and _scaleY 2 this gives top 20.
    const float insetTop = insets.top * scale;
    const float insetLeft = insets.left * scale;
    const float insetBottom = insets.bottom * scale;
    const float insetRight = insets.right * scale;

    const float vx = _viewPortRect.origin.x;
    const float vy = _viewPortRect.origin.y;
    const float left = std::max((insetLeft - vx) / _scaleX, 0.0f);
    const float bottom = std::min((_screenSize.height - insetBottom - vy) / _scaleY, _designResolutionSize.height);
    const float right = std::min((_screenSize.width - insetRight - vx) / _scaleX, _designResolutionSize.width);
    const float top = std::max((insetTop - vy) / _scaleY, 0.0f);

    // Both corners go through Director::convertToGL, and the rectangle is spanned between the
    // converted points.
    Director* director = Director::getInstance();
    const Vec2 leftBottom = director->convertToGL(Vec2(left, bottom));
    const Vec2 rightTop = director->convertToGL(Vec2(right, top));
    return Rect(leftBottom.x, leftBottom.y, rightTop.x - leftBottom.x, rightTop.y - leftBottom.y);
}

} // namespace tessera
