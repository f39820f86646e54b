#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/NSURL.h"
#include "platform/linux/UIView.h"
#include "platform/linux/WebKitHostApi.h"

namespace tessera {

// Whether a URL's text could name a page: not empty, no blanks, controls or
// non-ASCII bytes (the device refuses those). File URLs always can.
bool isLoadableURL(const NSURL& url);
// The text WebKit is given: file URLs as "file://" and the absolute path,
// percent-encoded (a relative path is taken from the working folder).
std::string webURLString(const NSURL& url);

// Stand-in for a URL request: the URL, whether to skip cached data, and the
// time after which a load that has not started is given up (0: none).
struct NSURLRequest
{
    enum CachePolicy
    {
        UseProtocolCachePolicy = 0,
        ReloadIgnoringLocalCacheData = 1,
    };
    NSURL url = NSURL::URLWithString("");
    CachePolicy cachePolicy = UseProtocolCachePolicy;
    double timeoutInterval = 0.0;

    static NSURLRequest requestWithURL(const NSURL& url) { return {url, UseProtocolCachePolicy, 0.0}; }
    static NSURLRequest requestWithURL(const NSURL& url, CachePolicy policy, double timeout)
    {
        return {url, policy, timeout};
    }
};

// The user information key naming the URL a load failed on.
extern const char* const NSURLErrorFailingURLStringErrorKey;

// A failed load as the navigation delegate hears of it.
struct NSError
{
    std::string domain;
    int code = 0;
    std::string failingURLString; // under NSURLErrorFailingURLStringErrorKey; empty: absent
};

class EAGLContext;
class WKWebView;

enum class WKNavigationActionPolicy
{
    Cancel,
    Allow,
};

class WKNavigationDelegate
{
public:
    virtual ~WKNavigationDelegate() = default;
    // `url` is the request's absolute string; the handler is called once, before this returns.
    virtual void decidePolicyForNavigationAction(WKWebView* webView, const std::string& url,
                                                 const std::function<void(WKNavigationActionPolicy)>& decision) = 0;
    virtual void didFinishNavigation(WKWebView* webView) = 0;
    virtual void didFailProvisionalNavigation(WKWebView* webView, const NSError& error) = 0;
};

class WKUIDelegate
{
public:
    virtual ~WKUIDelegate() = default;
    // The page waits until `completion` runs; later calls of it do nothing.
    virtual void runJavaScriptAlertPanelWithMessage(WKWebView* webView, const std::string& message,
                                                    const std::function<void()>& completion) = 0;
};

// The scroll view of a web view: nothing scrolls here but the page itself.
class UIScrollView
{
public:
    void setBounces(bool bounces);
    bool bounces() const { return _bounces; }

private:
    bool _bounces = true;
};

// Stand-in for the platform web view: a WebKitGTK page of the view's size in
// pixels, rendered off screen by the WebKit host module and copied into the
// view's contents whenever it changed. Taps on the view go to the page as
// pointer events; keys go to it while it was the last view tapped. Without an
// X display every load fails (the delegate hears of it on a later frame).
class WKWebView : public UIView
{
public:
    explicit WKWebView(const Rect& frame = Rect::ZERO);
    ~WKWebView() override;

    void setNavigationDelegate(WKNavigationDelegate* delegate) { _navigationDelegate = delegate; }
    WKNavigationDelegate* navigationDelegate() const { return _navigationDelegate; }
    void setUIDelegate(WKUIDelegate* delegate) { _uiDelegate = delegate; }
    WKUIDelegate* UIDelegate() const { return _uiDelegate; }

    void loadRequest(const NSURLRequest& request);
    void loadHTMLString(const std::string& html, const NSURL& baseURL);
    void stopLoading();
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    void evaluateJavaScript(const std::string& script);
    // The current page's URL; empty before any.
    std::string URL() const;
    UIScrollView* scrollView() { return &_scrollView; }

    void setFrame(const Rect& frame) override;
    void touchesBegan(const std::vector<UITouch>& touches) override;
    void touchesMoved(const std::vector<UITouch>& touches) override;
    void touchesEnded(const std::vector<UITouch>& touches) override;
    void touchesCancelled(const std::vector<UITouch>& touches) override;
    bool canBecomeFirstResponder() const override { return true; }

protected:
    GLuint ownContentsTexture() override;

public:
    // Stand-in only: the delegate hears that a load of `url` failed, on a later frame.
    void failLoadLater(const std::string& url);
    // Whether the page exists (the host module and a display were there).
    bool hasPage() const { return _page != nullptr; }
    // Whether the page changed since it was last copied, and the host's page (for measurements).
    bool isDamaged() const { return _damaged; }
    TesseraWebKitView* hostPage() const { return _page; }
    // How many times changed pixels were copied into the view's texture.
    unsigned getPageCopyCount() const { return _pageCopies; }
    // While this view is first responder (it was tapped last), keys and text go to the page:
    // a key as an X keysym, text one character at a time.
    void keyPressed(unsigned keysym);
    void insertText(char32_t character);
    // The web view that takes the window's keys now, or null.
    static WKWebView* keyTarget();

    // Copies the changed pages of the shown web views into their contents (the
    // host calls it each poll); how many were copied.
    static int copyDamagedPages();

private:
    static int onDecidePolicy(void* owner, const char* uri);
    static void onDidFinish(void* owner);
    static void onDidFailProvisional(void* owner, const char* failingUri);
    static void onAlert(void* owner, TesseraWebKitDialog* dialog, const char* message);
    static void onDamaged(void* owner);
    bool copyPage();
    static bool contextSwizzles();
    void syncPageSize();
    void syncBackground();
    void sendPointer(int type, const std::vector<UITouch>& touches);

    TesseraWebKitView* _page = nullptr;
    WKNavigationDelegate* _navigationDelegate = nullptr;
    WKUIDelegate* _uiDelegate = nullptr;
    UIScrollView _scrollView;
    // Alive while the view is: queued work checks it before running.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    int _pageWidth = 0;
    int _pageHeight = 0;
    int _pageTransparent = -1;
    bool _damaged = false;
    unsigned _pageCopies = 0;
    // The page's texture, in the context current when it was made.
    GLuint _texture = 0;
    EAGLContext* _textureContext = nullptr;
    int _textureWide = 0;
    int _textureHigh = 0;
    bool _swizzled = false;
    std::vector<unsigned char> _staging;
    intptr_t _pointerTouch = 0;
    bool _pointerDown = false;
};

} // namespace tessera
