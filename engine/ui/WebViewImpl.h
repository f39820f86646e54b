#pragma once

#include <cstdint>
#include <string>

#include "core/math/Mat4.h"

namespace tessera {

class Renderer;
class UIWebViewWrapper;

namespace experimental {
namespace ui {

class WebView;

// The platform part of a WebView: owns the native wrapper and forwards to it;
// the wrapper's callbacks reach the widget's through a plain pointer.
class WebViewImpl
{
public:
    explicit WebViewImpl(WebView* webView);
    virtual ~WebViewImpl();

    WebViewImpl(const WebViewImpl&) = delete;
    WebViewImpl& operator=(const WebViewImpl&) = delete;

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadHTMLString(const std::string& string, const std::string& baseURL);
    void loadURL(const std::string& url, bool cleanCachedData);
    void loadFile(const std::string& fileName);
    void stopLoading();
    void reload();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);
    void setBounces(bool bounces);

    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void setVisible(bool visible);
    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    UIWebViewWrapper* getWrapper() const { return _uiWebViewWrapper; }

private:
    UIWebViewWrapper* _uiWebViewWrapper = nullptr;
    WebView* _webView = nullptr;
};

} // namespace ui
} // namespace experimental
} // namespace tessera
