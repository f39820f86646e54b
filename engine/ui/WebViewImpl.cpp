/*
 * Creates a native web view wrapper through its factory, releases it in the destructor, and passes
 * WebView commands to it. loadFile resolves the path before passing it on, and draw computes the
 * native frame; every other call goes through unchanged. The constructor binds the wrapper's four
 * hooks to lambdas that look up the owning widget's callback fields at every call. Because of
 * that, callbacks set later are used without any rebinding. draw converts the widget's world
 * rectangle into the native view's frame in points.
 */
#include "ui/WebViewImpl.h"

#include "core/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/linux/CCEAGLView.h"
#include "ui/UIWebViewWrapper.h"
#include "ui/WebView.h"

namespace tessera {
namespace experimental {
namespace ui {

// The lambdas capture this and reach the widget through _webView, which is valid only while the
// owning WebView lives. WebView deletes this impl in its own destructor.
WebViewImpl::WebViewImpl(WebView* webView) : _uiWebViewWrapper(UIWebViewWrapper::newWebViewWrapper()), _webView(webView)
{
    _uiWebViewWrapper->shouldStartLoading = [this](const std::string& url) {
        if (_webView->_onShouldStartLoading)
            return _webView->_onShouldStartLoading(_webView, url);
        // With no callback set, every navigation is allowed to proceed.
        return true;
    };
    _uiWebViewWrapper->didFinishLoading = [this](const std::string& url) {
        if (_webView->_onDidFinishLoading)
            _webView->_onDidFinishLoading(_webView, url);
    };
    _uiWebViewWrapper->didFailLoading = [this](const std::string& url) {
        if (_webView->_onDidFailLoading)
            _webView->_onDidFailLoading(_webView, url);
    };
    _uiWebViewWrapper->onJsCallback = [this](const std::string& url) {
        if (_webView->_onJSCallback)
            _webView->_onJSCallback(_webView, url);
    };
}

WebViewImpl::~WebViewImpl()
{
    // The wrapper is released through its own static release, matching its factory, and not
    // through delete.
    UIWebViewWrapper::release(_uiWebViewWrapper);
    _uiWebViewWrapper = nullptr;
}

void WebViewImpl::setJavascriptInterfaceScheme(const std::string& scheme)
{
    _uiWebViewWrapper->setJavascriptInterfaceScheme(scheme);
}

void WebViewImpl::loadHTMLString(const std::string& string, const std::string& baseURL)
{
    _uiWebViewWrapper->loadHTMLString(string, baseURL);
}

void WebViewImpl::loadURL(const std::string& url, bool cleanCachedData)
{
    _uiWebViewWrapper->loadUrl(url, cleanCachedData);
}

void WebViewImpl::loadFile(const std::string& fileName)
{
    // The file is resolved to a full path; if that fails, the wrapper is told the failure under
    // the name the caller gave, not the empty path.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    // Never the file URL of an empty path: that would list the machine's root folder.
    if (fullPath.empty())
        _uiWebViewWrapper->failLoadingFile(fileName);
    else
        _uiWebViewWrapper->loadFile(fullPath);
}

void WebViewImpl::stopLoading() { _uiWebViewWrapper->stopLoading(); }
void WebViewImpl::reload() { _uiWebViewWrapper->reload(); }
bool WebViewImpl::canGoBack() { return _uiWebViewWrapper->canGoBack(); }
bool WebViewImpl::canGoForward() { return _uiWebViewWrapper->canGoForward(); }
void WebViewImpl::goBack() { _uiWebViewWrapper->goBack(); }
void WebViewImpl::goForward() { _uiWebViewWrapper->goForward(); }
void WebViewImpl::evaluateJS(const std::string& js) { _uiWebViewWrapper->evaluateJS(js); }
void WebViewImpl::setScalesPageToFit(bool scalesPageToFit) { _uiWebViewWrapper->setScalesPageToFit(scalesPageToFit); }
void WebViewImpl::setBounces(bool bounces) { _uiWebViewWrapper->setBounces(bounces); }

void WebViewImpl::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t flags)
{
    // Only the lowest flag bit is tested; when it is clear, the native view keeps the frame from
    // its last update.
    if (!(flags & 1u))
        return;
    Director* director = Director::getInstance();
    GLView* glView = director->getOpenGLView();
    if (!glView)
        return;
    auto* eaglView = static_cast<CCEAGLView*>(glView->getEAGLView());
    const Size frameSize = glView->getFrameSize();
    // Without a native EAGL view, the scale factor falls back to 1 so the divisions below stay
    // defined.
    const float scaleFactor = eaglView ? eaglView->getContentScaleFactor() : 1.0f;
    const Size winSize = director->getWinSize();
    const Vec2 leftBottom = _webView->convertToWorldSpace(Vec2::ZERO);
    const Vec2 rightTop =
        _webView->convertToWorldSpace(Vec2(_webView->getContentSize().width, _webView->getContentSize().height));
    const float scaleX = glView->getScaleX();
    const float scaleY = glView->getScaleY();
    // The formula is the same as VideoPlayer's, but the results stay float. Example: a win size of
    // 960x640, a frame of 1920x1280, scales of 2, a content scale factor of 2 and world corners
    // (100,100) and (300,250) give x 100, y 390, width 200 and height 150. y is measured from the
    // top of the frame.
    const float x = (frameSize.width / 2 + (leftBottom.x - winSize.width / 2) * scaleX) / scaleFactor;
    const float y = (frameSize.height / 2 - (rightTop.y - winSize.height / 2) * scaleY) / scaleFactor;
    const float width = (rightTop.x - leftBottom.x) * scaleX / scaleFactor;
    const float height = (rightTop.y - leftBottom.y) * scaleY / scaleFactor;
    _uiWebViewWrapper->setFrame(x, y, width, height);
}

void WebViewImpl::setVisible(bool visible) { _uiWebViewWrapper->setVisible(visible); }
void WebViewImpl::setOpacityWebView(float opacity) { _uiWebViewWrapper->setOpacityWebView(opacity); }
float WebViewImpl::getOpacityWebView() const { return _uiWebViewWrapper->getOpacityWebView(); }
void WebViewImpl::setBackgroundTransparent() { _uiWebViewWrapper->setBackgroundTransparent(); }

} // namespace ui
} // namespace experimental
} // namespace tessera
