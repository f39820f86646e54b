/*
 * Implements the native web view wrapper. setupWebView creates the web view at first need and adds
 * it to the GL view; loading and styling calls run it first, while calls that need an existing
 * page do nothing without one. As delegate it routes each navigation through the JavaScript
 * interface scheme and then shouldStartLoading, reports finished and failed loads by URL, and
 * shows page alerts in a native alert controller. The destructor clears the callbacks and
 * delegates before dropping the view.
 */
#include "ui/UIWebViewWrapper.h"

#include <strings.h>

#include "core/Director.h"
#include "core/Log.h"
#include "platform/AppPaths.h"
#include "platform/GLView.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/UIAlertController.h"

namespace tessera {

// The timeout loadUrl passes when cached data is to be ignored.
double UIWebViewWrapper::cleanLoadTimeout = 60.0;

UIWebViewWrapper* UIWebViewWrapper::newWebViewWrapper() { return new UIWebViewWrapper(); }

// The destructor is private; this is how a wrapper is deleted.
void UIWebViewWrapper::release(UIWebViewWrapper* wrapper) { delete wrapper; }

UIWebViewWrapper::~UIWebViewWrapper()
{
    // Nothing may reach the widget once it is going.
    shouldStartLoading = nullptr;
    didFinishLoading = nullptr;
    didFailLoading = nullptr;
    onJsCallback = nullptr;
    if (_alert)
        _alert->dismissViewControllerAnimated(false);
    _alert.reset();
    if (_wkWebView)
    {
        // Delegates are cleared before the view is removed so that no late call reaches this
        // object.
        _wkWebView->setUIDelegate(nullptr);
        _wkWebView->setNavigationDelegate(nullptr);
        _wkWebView->removeFromSuperview();
        _wkWebView.reset();
    }
    _jsScheme.reset();
}

void UIWebViewWrapper::setupWebView()
{
    if (!_wkWebView)
    {
        _wkWebView = std::make_unique<WKWebView>();
        _wkWebView->setUIDelegate(this);
        _wkWebView->setNavigationDelegate(this);
    }
    // Also retried on later calls while no GL view exists yet.
    if (!_wkWebView->getSuperview())
    {
        GLView* glView = Director::getInstance()->getOpenGLView();
        auto* eaglView = glView ? static_cast<CCEAGLView*>(glView->getEAGLView()) : nullptr;
        if (eaglView)
            eaglView->addSubview(_wkWebView.get());
    }
}

void UIWebViewWrapper::setVisible(bool visible)
{
    setupWebView();
    _wkWebView->setHidden(!visible);
}

void UIWebViewWrapper::setBounces(bool bounces)
{
    if (_wkWebView)
        _wkWebView->scrollView()->setBounces(bounces);
}

void UIWebViewWrapper::setOpacityWebView(float opacity)
{
    setupWebView();
    _wkWebView->setAlpha(opacity);
    // Sets the view opaque, undoing the flag an earlier setBackgroundTransparent cleared.
    _wkWebView->setOpaque(true);
}

float UIWebViewWrapper::getOpacityWebView() const { return _wkWebView ? _wkWebView->getAlpha() : 0.0f; }

void UIWebViewWrapper::setBackgroundTransparent()
{
    setupWebView();
    _wkWebView->setOpaque(false);
    _wkWebView->setBackgroundColor(UIColor::clearColor());
}

void UIWebViewWrapper::setFrame(float x, float y, float width, float height)
{
    setupWebView();
    const Rect frame(x, y, width, height);
    // An unchanged frame is not set again.
    if (!frame.equals(_wkWebView->getFrame()))
        _wkWebView->setFrame(frame);
}

void UIWebViewWrapper::setJavascriptInterfaceScheme(const std::string& scheme)
{
    // Replaces any earlier scheme; an empty one matches no URL, since only non-empty schemes are
    // compared.
    _jsScheme = std::make_unique<std::string>(scheme);
}

void UIWebViewWrapper::loadHTMLString(const std::string& string, const std::string& baseURL)
{
    setupWebView();
    // Bundle path and baseURL are joined as plain strings, with no separator added.
    const NSURL base = NSURL::fileURLWithPath(platform::getBundlePath() + baseURL);
    _wkWebView->loadHTMLString(string, base);
}

void UIWebViewWrapper::loadUrl(const std::string& urlString, bool cleanCachedData)
{
    setupWebView();
    const NSURL url = NSURL::URLWithString(urlString);
    if (cleanCachedData)
        _wkWebView->loadRequest(
            NSURLRequest::requestWithURL(url, NSURLRequest::ReloadIgnoringLocalCacheData, cleanLoadTimeout));
    else
        _wkWebView->loadRequest(NSURLRequest::requestWithURL(url));
}

void UIWebViewWrapper::loadFile(const std::string& filePath)
{
    setupWebView();
    _wkWebView->loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath(filePath)));
}

void UIWebViewWrapper::failLoadingFile(const std::string& fileName)
{
    setupWebView();
    _wkWebView->failLoadLater(fileName);
}

void UIWebViewWrapper::stopLoading()
{
    if (_wkWebView)
        _wkWebView->stopLoading();
}

void UIWebViewWrapper::reload()
{
    if (_wkWebView)
        _wkWebView->reload();
}

bool UIWebViewWrapper::canGoBack() const { return _wkWebView && _wkWebView->canGoBack(); }
bool UIWebViewWrapper::canGoForward() const { return _wkWebView && _wkWebView->canGoForward(); }

void UIWebViewWrapper::goBack()
{
    if (_wkWebView)
        _wkWebView->goBack();
}

void UIWebViewWrapper::goForward()
{
    if (_wkWebView)
        _wkWebView->goForward();
}

void UIWebViewWrapper::evaluateJS(const std::string& js)
{
    setupWebView();
    _wkWebView->evaluateJavaScript(js);
}

void UIWebViewWrapper::setScalesPageToFit(bool /*scalesPageToFit*/)
{
    // Shared by all wrappers: the note is logged once per process.
    static bool s_logged = false;
    if (!s_logged)
    {
        s_logged = true;
        tessera::log("tessera: web view: setScalesPageToFit has no effect here");
    }
}

void UIWebViewWrapper::decidePolicyForNavigationAction(WKWebView* /*webView*/, const std::string& url,
                                                       const std::function<void(WKNavigationActionPolicy)>& decision)
{
    // Schemes are compared without regard to case, as URLs treat them.
    const std::string scheme = NSURL::URLWithString(url).scheme();
    if (_jsScheme && !scheme.empty() && strcasecmp(scheme.c_str(), _jsScheme->c_str()) == 0)
    {
        if (onJsCallback)
            onJsCallback(url);
        // Cancelled even when no onJsCallback is set.
        decision(WKNavigationActionPolicy::Cancel);
        return;
    }
    // An empty URL skips the callback and is allowed.
    if (shouldStartLoading && !url.empty())
    {
        decision(shouldStartLoading(url) ? WKNavigationActionPolicy::Allow : WKNavigationActionPolicy::Cancel);
        return;
    }
    decision(WKNavigationActionPolicy::Allow);
}

void UIWebViewWrapper::didFinishNavigation(WKWebView* webView)
{
    if (didFinishLoading)
        didFinishLoading(webView->URL());
}

void UIWebViewWrapper::didFailProvisionalNavigation(WKWebView* /*webView*/, const NSError& error)
{
    // A failure with no failing URL is not reported.
    if (didFailLoading && !error.failingURLString.empty())
        didFailLoading(error.failingURLString);
}

void UIWebViewWrapper::runJavaScriptAlertPanelWithMessage(WKWebView* /*webView*/, const std::string& message,
                                                          const std::function<void()>& completion)
{
    auto alert = UIAlertController::alertControllerWithTitle(message, "", UIAlertController::Style::Alert);
    // Weak references keep the action from owning its own alert and let it see whether the wrapper
    // still exists.
    std::weak_ptr<UIAlertController> weakAlert = alert;
    std::weak_ptr<bool> alive = _alive;
    alert->addAction(
        UIAlertAction::actionWithTitle("Ok", UIAlertAction::Style::Cancel, [this, alive, weakAlert, completion] {
            // Clears _alert only if it still holds this alert, not a newer one; completion runs
            // either way.
            if (!alive.expired() && _alert == weakAlert.lock())
                _alert.reset();
            completion();
        }));
    // A second alert replaces the pointer to the first.
    _alert = alert;
    UIViewController::rootViewController()->presentViewController(alert, true);
}

} // namespace tessera
