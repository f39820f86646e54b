#pragma once

#include <functional>
#include <string>

#include "ui/Widget.h"

namespace tessera {
namespace experimental {
namespace ui {

class WebViewImpl;

// A web page shown by the platform's web view, laid over the GL view at the
// widget's screen rectangle. The widget draws nothing itself; loads and
// scripts go down to the native view, navigation decisions and load results
// come back through the four callbacks, each given the widget and a URL.
class WebView : public tessera::ui::Widget
{
public:
    using ccWebViewCallback = std::function<void(WebView* sender, const std::string& url)>;
    using ShouldStartLoading = std::function<bool(WebView* sender, const std::string& url)>;

    static WebView* create();

    WebView();
    ~WebView() override;

    // The interface scheme's URLs go to the JavaScript callback instead of loading.
    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadHTMLString(const std::string& string, const std::string& baseURL = "");
    void loadURL(const std::string& url);
    void loadURL(const std::string& url, bool cleanCachedData);
    // Through FileUtils; a file not found loads nothing and fails with the name given.
    void loadFile(const std::string& fileName);
    void stopLoading();
    void reload();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);
    void setBounces(bool bounce);

    // Returning false cancels the navigation.
    void setOnShouldStartLoading(const ShouldStartLoading& callback) { _onShouldStartLoading = callback; }
    void setOnDidFinishLoading(const ccWebViewCallback& callback) { _onDidFinishLoading = callback; }
    void setOnDidFailLoading(const ccWebViewCallback& callback) { _onDidFailLoading = callback; }
    ShouldStartLoading getOnShouldStartLoading() const { return _onShouldStartLoading; }
    ccWebViewCallback getOnDidFinishLoading() const { return _onDidFinishLoading; }
    ccWebViewCallback getOnDidFailLoading() const { return _onDidFailLoading; }
    ccWebViewCallback getOnJSCallback() const { return _onJSCallback; }

    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    std::string getDescription() const override { return "WebView"; }
    // The platform part, for tests of the native view.
    WebViewImpl* getImpl() const { return _impl; }

protected:
    tessera::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(tessera::ui::Widget* model) override;

    friend class WebViewImpl;
    ShouldStartLoading _onShouldStartLoading;
    ccWebViewCallback _onDidFinishLoading;
    ccWebViewCallback _onDidFailLoading;
    ccWebViewCallback _onJSCallback;

private:
    WebViewImpl* _impl = nullptr;
};

} // namespace ui
} // namespace experimental
} // namespace tessera
