/*
 * Forwards a web view widget's commands to a WebViewImpl that it allocates in the constructor and
 * deletes in the destructor. The widget keeps only the four callbacks itself. The impl reads those
 * fields directly each time a native loading event arrives, so a callback that is set or replaced
 * takes effect on the next event. draw and visibility changes are relayed to the impl so the
 * native view follows the widget's screen rectangle and whether it is on stage.
 */
#include "ui/WebView.h"

#include <new>

#include "ui/WebViewImpl.h"

namespace tessera {
namespace experimental {
namespace ui {

WebView::WebView() : _impl(new WebViewImpl(this)) {}

WebView::~WebView()
{
    delete _impl;
    _impl = nullptr;
}

WebView* WebView::create() { return createWith(new (std::nothrow) WebView()); }

void WebView::setJavascriptInterfaceScheme(const std::string& scheme) { _impl->setJavascriptInterfaceScheme(scheme); }

void WebView::loadHTMLString(const std::string& string, const std::string& baseURL)
{
    _impl->loadHTMLString(string, baseURL);
}

// The one-argument form passes false, so cached data is kept.
void WebView::loadURL(const std::string& url) { loadURL(url, false); }
void WebView::loadURL(const std::string& url, bool cleanCachedData) { _impl->loadURL(url, cleanCachedData); }
void WebView::loadFile(const std::string& fileName) { _impl->loadFile(fileName); }
void WebView::stopLoading() { _impl->stopLoading(); }
void WebView::reload() { _impl->reload(); }
bool WebView::canGoBack() { return _impl->canGoBack(); }
bool WebView::canGoForward() { return _impl->canGoForward(); }
void WebView::goBack() { _impl->goBack(); }
void WebView::goForward() { _impl->goForward(); }
void WebView::evaluateJS(const std::string& js) { _impl->evaluateJS(js); }
void WebView::setScalesPageToFit(bool scalesPageToFit) { _impl->setScalesPageToFit(scalesPageToFit); }
void WebView::setBounces(bool bounce) { _impl->setBounces(bounce); }
void WebView::setOpacityWebView(float opacity) { _impl->setOpacityWebView(opacity); }
float WebView::getOpacityWebView() const { return _impl->getOpacityWebView(); }
void WebView::setBackgroundTransparent() { _impl->setBackgroundTransparent(); }

void WebView::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    // The impl recomputes the native frame after the widget's own draw, using the same transform
    // flags.
    _impl->draw(renderer, transform, flags);
}

void WebView::setVisible(bool visible)
{
    Widget::setVisible(visible);
    // Showing waits until the widget is in a running scene.
    if (!visible || isRunning())
        _impl->setVisible(visible);
}

void WebView::onEnter()
{
    Widget::onEnter();
    if (isVisible())
        _impl->setVisible(true);
}

void WebView::onExit()
{
    Widget::onExit();
    // The widget's visible flag stays as it was, so onEnter shows the native view again if that
    // flag is still set.
    _impl->setVisible(false);
}

tessera::ui::Widget* WebView::createCloneInstance() { return create(); }

// The clone receives the model's four callbacks and nothing more. No page, scheme, opacity or
// scroll settings are copied, so the clone starts out empty.
void WebView::copySpecialProperties(tessera::ui::Widget* model)
{
    auto* webView = dynamic_cast<WebView*>(model);
    if (!webView)
        return;
    _onShouldStartLoading = webView->_onShouldStartLoading;
    _onDidFinishLoading = webView->_onDidFinishLoading;
    _onDidFailLoading = webView->_onDidFailLoading;
    _onJSCallback = webView->_onJSCallback;
}

} // namespace ui
} // namespace experimental
} // namespace tessera
