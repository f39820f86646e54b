#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/WKWebView.h"

namespace tessera {

class UIAlertController;

// The native object behind a web view widget: owns the platform web view
// (made at first need and added to the GL view), is its navigation and UI
// delegate, and reports back through four callbacks of a URL.
class UIWebViewWrapper : public WKNavigationDelegate, public WKUIDelegate
{
public:
    // How long a load that ignores cached data may take to start, in seconds.
    static double cleanLoadTimeout;

    static UIWebViewWrapper* newWebViewWrapper();
    static void release(UIWebViewWrapper* wrapper);

    std::function<bool(const std::string& url)> shouldStartLoading;
    std::function<void(const std::string& url)> didFinishLoading;
    std::function<void(const std::string& url)> didFailLoading;
    std::function<void(const std::string& url)> onJsCallback;

    WKWebView* wkWebView() const { return _wkWebView.get(); }
    const std::string* jsScheme() const { return _jsScheme.get(); }

    void setVisible(bool visible);
    void setBounces(bool bounces);
    void setOpacityWebView(float opacity);
    float getOpacityWebView() const;
    void setBackgroundTransparent();
    void setFrame(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadHTMLString(const std::string& string, const std::string& baseURL);
    void loadUrl(const std::string& urlString, bool cleanCachedData);
    void loadFile(const std::string& filePath);
    // A file that could not be found: nothing loads, the failure names it.
    void failLoadingFile(const std::string& fileName);
    void stopLoading();
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);

    // The open alert of this view's page, if any.
    UIAlertController* presentedAlert() const { return _alert.get(); }

    void decidePolicyForNavigationAction(WKWebView* webView, const std::string& url,
                                         const std::function<void(WKNavigationActionPolicy)>& decision) override;
    void didFinishNavigation(WKWebView* webView) override;
    void didFailProvisionalNavigation(WKWebView* webView, const NSError& error) override;
    void runJavaScriptAlertPanelWithMessage(WKWebView* webView, const std::string& message,
                                            const std::function<void()>& completion) override;

private:
    UIWebViewWrapper() = default;
    ~UIWebViewWrapper() override;
    void setupWebView();

    std::unique_ptr<WKWebView> _wkWebView;
    std::unique_ptr<std::string> _jsScheme;
    std::shared_ptr<UIAlertController> _alert;
    // Alive while the wrapper is: an alert's button checks it.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace tessera
