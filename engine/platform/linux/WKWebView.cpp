/*
 * Drives WebKit pages through the host module's C interface and shows them as GL textures in the
 * view tree. Each view joins a list, creates its page at its size in pixels, and gets the host's
 * callbacks through static functions that cast the owner pointer back. Loads and navigation go to
 * the host when a page exists; otherwise a failure is queued for a later frame. onDamaged only
 * flags a view, and copyDamagedPages, run on each host poll, maps the changed pixels and uploads
 * them into a texture of the current context. Touches become a single mouse pointer, and keys go
 * to the first-responder view.
 */
#include "platform/linux/WKWebView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "core/Log.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/EAGLContext.h"
#include "platform/linux/WebKitHost.h"
#include "renderer/GLStateCache.h"

namespace tessera {

const char* const NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

namespace {

// Every live web view in creation order: the constructor adds to it, the destructor removes from
// it, and copyDamagedPages and keyTarget walk it.
std::vector<WKWebView*> s_webViews;

// OpenGL ES 3's texture swizzles, which the ES 2 headers lack.
constexpr GLenum kTextureSwizzleR = 0x8E42;
constexpr GLenum kTextureSwizzleB = 0x8E44;
constexpr GLint kRed = 0x1903;
constexpr GLint kBlue = 0x1905;

} // namespace

// File URLs skip the byte check, so a path with spaces still loads, because webURLString encodes
// it.
bool isLoadableURL(const NSURL& url)
{
    if (url.isFileURL())
        return true;
    if (url.absoluteString().empty())
        return false;
    // Read as unsigned char so that non-ASCII bytes compare as 0x80 to 0xFF rather than as
    // negatives; space (0x20) and DEL (0x7F) are refused as well.
    for (unsigned char c : url.absoluteString())
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

std::string webURLString(const NSURL& url)
{
    if (!url.isFileURL())
        return url.absoluteString();
    std::string absolute = url.absoluteString();
    // A relative path is joined to the working folder (an empty one becomes that folder followed
    // by '/'); if getcwd fails, the result starts with '/' alone.
    if (absolute.empty() || absolute[0] != '/')
    {
        char cwd[PATH_MAX];
        absolute = std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + absolute;
    }
    static const char* const kHex = "0123456789ABCDEF";
    std::string text = "file://";
    // Each byte other than letters, digits and the listed path characters becomes %XX in
    // upper-case hex: a space (0x20) becomes %20, and UTF-8 bytes 0xC3 0xA9 become %C3%A9.
    for (unsigned char c : absolute)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string("/-._~!$&'()*+,;=:@").find(char(c)) != std::string::npos;
        if (plain)
            text += char(c);
        else
        {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

void UIScrollView::setBounces(bool bounces)
{
    // The static is shared by every scroll view, so the notice appears once in the process, not
    // once per view.
    static bool s_logged = false;
    if (!s_logged)
    {
        s_logged = true;
        tessera::log("tessera: web view: pages here do not bounce; setBounces is kept but has no effect");
    }
    _bounces = bounces;
}

WKWebView::WKWebView(const Rect& frame) : UIView(frame)
{
    // As the platform's: opaque, the page's own background showing.
    setOpaque(true);
    // Registered and counted with the host before the page exists; viewCreated is paired with
    // viewDestroyed in the destructor, and syncPageSize sets the pixel size the page is created
    // with.
    s_webViews.push_back(this);
    WebKitHost::viewCreated();
    syncPageSize();
    // Without a host, _page stays null, and every load then reports failure through failLoadLater.
    if (const TesseraWebKitHost* host = WebKitHost::get())
    {
        // One static callback table serves every view; the `this` passed as owner is what the
        // callbacks cast back to tell views apart.
        static const TesseraWebKitEvents s_events = {onDecidePolicy, onDidFinish, onDidFailProvisional, onAlert,
                                                     onDamaged};
        WebKitHost::KeepGLContext keep;
        _page = host->createView(_pageWidth, _pageHeight, &s_events, this);
    }
}

WKWebView::~WKWebView()
{
    *_alive = false;
    // The texture is deleted only while the context that made it is current; otherwise its name
    // would refer to nothing here.
    if (_texture && _textureContext == EAGLContext::currentContext())
        glDeleteTextures(1, &_texture);
    if (_page)
    {
        WebKitHost::KeepGLContext keep;
        WebKitHost::get()->destroyView(_page);
    }
    // Removed from the list only after the page is destroyed, so copyDamagedPages and keyTarget
    // stop seeing this view.
    s_webViews.erase(std::remove(s_webViews.begin(), s_webViews.end(), this), s_webViews.end());
    WebKitHost::viewDestroyed();
}

void WKWebView::syncPageSize()
{
    // Example: a 320x200 frame under a superview with scale 2 gives a 640x400 page; a zero-sized
    // frame still gives 1x1.
    const float scale = getSuperview() ? getSuperview()->getContentScaleFactor() : 1.0f;
    const int width = std::max(1, int(std::lround(getFrame().size.width * scale)));
    const int height = std::max(1, int(std::lround(getFrame().size.height * scale)));
    // An unchanged size returns early, so a setFrame that keeps the size sends no setSize to the
    // host.
    if (width == _pageWidth && height == _pageHeight)
        return;
    _pageWidth = width;
    _pageHeight = height;
    if (_page)
        WebKitHost::get()->setSize(_page, width, height);
}

void WKWebView::syncBackground()
{
    // 1 only for a non-opaque view whose background alpha is below 1. Because _pageTransparent
    // starts at -1, the first call that has a page always sends the value.
    const int transparent = isOpaque() ? 0 : getBackgroundColor().a < 1.0f ? 1 : 0;
    if (!_page || transparent == _pageTransparent)
        return;
    _pageTransparent = transparent;
    WebKitHost::get()->setBackgroundTransparent(_page, transparent);
}

void WKWebView::setFrame(const Rect& frame)
{
    UIView::setFrame(frame);
    syncPageSize();
}

void WKWebView::loadRequest(const NSURLRequest& request)
{
    TS_RETURN_VOID_IF(!isLoadableURL(request.url), "tessera: web view: not a URL: %s",
                      request.url.absoluteString().c_str());
    syncBackground();
    const std::string url = webURLString(request.url);
    if (!_page)
        return failLoadLater(url);
    // Capped at one day and passed as whole milliseconds rounded up: 2.5 s gives 2500 and 0.0004 s
    // gives 1, while zero or a negative value gives 0, meaning no limit.
    const double timeout = std::min(request.timeoutInterval, 86400.0);
    WebKitHost::get()->loadUri(_page, url.c_str(), request.cachePolicy == NSURLRequest::ReloadIgnoringLocalCacheData,
                               timeout > 0.0 ? unsigned(std::ceil(timeout * 1000.0)) : 0u);
}

void WKWebView::loadHTMLString(const std::string& html, const NSURL& baseURL)
{
    syncBackground();
    // A base URL that cannot be loaded is passed as empty text; with no page, the queued failure
    // names about:blank instead.
    const std::string base = isLoadableURL(baseURL) ? webURLString(baseURL) : std::string();
    if (!_page)
        return failLoadLater(base.empty() ? "about:blank" : base);
    WebKitHost::get()->loadHtml(_page, html.c_str(), base.c_str());
}

void WKWebView::stopLoading()
{
    if (_page)
        WebKitHost::get()->stopLoading(_page);
}

void WKWebView::reload()
{
    if (_page)
        WebKitHost::get()->reload(_page);
}

bool WKWebView::canGoBack() const { return _page && WebKitHost::get()->canGoBack(_page); }
bool WKWebView::canGoForward() const { return _page && WebKitHost::get()->canGoForward(_page); }

void WKWebView::goBack()
{
    if (_page)
        WebKitHost::get()->goBack(_page);
}

void WKWebView::goForward()
{
    if (_page)
        WebKitHost::get()->goForward(_page);
}

void WKWebView::evaluateJavaScript(const std::string& script)
{
    if (_page)
        WebKitHost::get()->evaluateJavaScript(_page, script.c_str());
}

std::string WKWebView::URL() const { return _page ? WebKitHost::get()->uri(_page) : std::string(); }

void WKWebView::failLoadLater(const std::string& url)
{
    // The weak pointer lets the queued task see that the view was destroyed before it ran, since
    // `this` alone would dangle.
    std::weak_ptr<bool> alive = _alive;
    WebKitHost::post([this, alive, url] {
        if (alive.expired() || !_navigationDelegate)
            return;
        NSError error;
        error.domain = "NSURLErrorDomain";
        error.code = -1100;
        error.failingURLString = url;
        _navigationDelegate->didFailProvisionalNavigation(this, error);
    });
}

// Returns 1 to let the navigation proceed and 0 to cancel it; with no delegate, every navigation
// proceeds. Policy starts as Allow, so it only changes if the delegate's handler runs before the
// call returns.
int WKWebView::onDecidePolicy(void* owner, const char* uri)
{
    auto* view = static_cast<WKWebView*>(owner);
    if (!view->_navigationDelegate)
        return 1;
    WKNavigationActionPolicy policy = WKNavigationActionPolicy::Allow;
    view->_navigationDelegate->decidePolicyForNavigationAction(
        view, uri, [&policy](WKNavigationActionPolicy decided) { policy = decided; });
    return policy == WKNavigationActionPolicy::Allow ? 1 : 0;
}

void WKWebView::onDidFinish(void* owner)
{
    auto* view = static_cast<WKWebView*>(owner);
    if (view->_navigationDelegate)
        view->_navigationDelegate->didFinishNavigation(view);
}

void WKWebView::onDidFailProvisional(void* owner, const char* failingUri)
{
    auto* view = static_cast<WKWebView*>(owner);
    if (!view->_navigationDelegate)
        return;
    NSError error;
    error.domain = "NSURLErrorDomain";
    error.code = -1;
    error.failingURLString = failingUri;
    view->_navigationDelegate->didFailProvisionalNavigation(view, error);
}

void WKWebView::onAlert(void* owner, TesseraWebKitDialog* dialog, const char* message)
{
    auto* view = static_cast<WKWebView*>(owner);
    std::weak_ptr<bool> alive = view->_alive;
    auto done = std::make_shared<bool>(false);
    // A dead view's host closed the dialog already; each dialog is closed once.
    auto completion = [alive, dialog, done] {
        if (*done || alive.expired())
            return;
        *done = true;
        WebKitHost::get()->closeDialog(dialog);
    };
    // Without a UI delegate, the dialog is closed at once, so the page does not wait.
    if (view->_uiDelegate)
        view->_uiDelegate->runJavaScriptAlertPanelWithMessage(view, message, completion);
    else
        completion();
}

void WKWebView::onDamaged(void* owner)
{
    auto* view = static_cast<WKWebView*>(owner);
    // Only flags the view; the copy waits for copyDamagedPages, so several damages between polls
    // cost one upload.
    view->_damaged = true;
    markFrameDirty();
}

int WKWebView::copyDamagedPages()
{
    int copied = 0;
    // Hidden or detached views keep their damaged flag, so they are copied on the first poll after
    // they are shown again.
    for (WKWebView* view : s_webViews)
        if (view->_damaged && !view->isHidden() && view->getSuperview() && view->copyPage())
            ++copied;
    return copied;
}

bool WKWebView::copyPage()
{
    syncBackground();
    const TesseraWebKitHost* host = WebKitHost::get();
    TesseraWebKitPixels pixels{};
    // If mapping fails, _damaged stays set, so the copy is tried again on the next poll.
    if (!_page || !host->mapPixels(_page, &pixels))
        return false;
    _damaged = false;
    EAGLContext* context = EAGLContext::currentContext();
    if (!context)
    {
        host->unmapPixels(_page);
        return false;
    }
    // A new texture is made on the first copy or when another context is current; its recorded
    // size is reset to 0 so that the next upload allocates storage with glTexImage2D.
    if (_texture == 0 || _textureContext != context)
    {
        // A texture of a context that went with its view is not ours to delete.
        if (_texture && _textureContext == context)
            glDeleteTextures(1, &_texture);
        glGenTextures(1, &_texture);
        GL::bindTexture2D(_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        _textureContext = context;
        _textureWide = 0;
        _textureHigh = 0;
        // The host's B, G, R, A bytes are read as R, G, B, A by swapping red and blue in the
        // sampler where the context can; otherwise the bytes are swapped on the way.
        _swizzled = contextSwizzles();
        if (_swizzled)
        {
            glTexParameteri(GL_TEXTURE_2D, kTextureSwizzleR, kBlue);
            glTexParameteri(GL_TEXTURE_2D, kTextureSwizzleB, kRed);
        }
    }
    else
        GL::bindTexture2D(_texture);

    const unsigned char* data = pixels.data;
    // Packed means the rows carry no padding, so a swizzled texture can take the mapped pixels
    // directly.
    const bool packed = pixels.stride == pixels.width * 4;
    // Otherwise rows are gathered tightly into _staging, with red and blue exchanged per pixel
    // when the sampler cannot do it: host bytes 10,20,30,255 become 30,20,10,255.
    if (!_swizzled || !packed)
    {
        _staging.resize(size_t(pixels.width) * size_t(pixels.height) * 4);
        unsigned char* out = _staging.data();
        for (int y = 0; y < pixels.height; ++y)
        {
            const unsigned char* in = pixels.data + size_t(y) * size_t(pixels.stride);
            if (_swizzled)
            {
                std::memcpy(out, in, size_t(pixels.width) * 4);
                out += size_t(pixels.width) * 4;
                continue;
            }
            for (int x = 0; x < pixels.width; ++x, in += 4, out += 4)
            {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
        data = _staging.data();
    }
    // Rows are always width × 4 bytes here, so an alignment of 4 fits every width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Storage is reallocated only when the page size changed; at the same size the texture is
    // updated in place.
    if (pixels.width != _textureWide || pixels.height != _textureHigh)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.width, pixels.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        _textureWide = pixels.width;
        _textureHigh = pixels.height;
    }
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixels.width, pixels.height, GL_RGBA, GL_UNSIGNED_BYTE, data);
    // The host's pixels are released only after the upload has read them.
    host->unmapPixels(_page);
    ++_pageCopies;
    markFrameDirty();
    return true;
}

bool WKWebView::contextSwizzles()
{
    // Texture swizzles are OpenGL ES 3's.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // A version string such as "OpenGL ES 3.2" passes, while "OpenGL ES 2.0" or a string without
    // the ES prefix fails, and the bytes are then swapped on the CPU.
    return version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
}

GLuint WKWebView::ownContentsTexture()
{
    // Returns 0 while another context is current, because the texture name means nothing there.
    return _texture && _textureContext == EAGLContext::currentContext() ? _texture : 0;
}

void WKWebView::sendPointer(int type, const std::vector<UITouch>& touches)
{
    if (!_page || touches.empty())
        return;
    // A press takes the first touch; later events follow only the touch that pressed, and other
    // fingers are ignored.
    const UITouch* touch = &touches.front();
    if (type != TESSERA_WEBKIT_POINTER_PRESS)
    {
        auto it =
            std::find_if(touches.begin(), touches.end(), [this](const UITouch& t) { return t.id == _pointerTouch; });
        // Motion or release is dropped when no press is held or when the pressing touch is absent
        // from the list.
        if (!_pointerDown || it == touches.end())
            return;
        touch = &*it;
    }
    else if (_pointerDown)
        return; // one finger is the mouse
    const float scale = getSuperview() ? getSuperview()->getContentScaleFactor() : 1.0f;
    // Touch points are scaled into page pixels by the same factor that syncPageSize used.
    WebKitHost::get()->pointer(_page, type, touch->x * scale, touch->y * scale);
    _pointerTouch = touch->id;
    // A release, which also covers a cancel, frees the pointer for the next press.
    _pointerDown = type != TESSERA_WEBKIT_POINTER_RELEASE;
}

void WKWebView::touchesBegan(const std::vector<UITouch>& touches)
{
    // Becoming first responder is what makes this view the target of keyPressed and keyTarget.
    becomeFirstResponder();
    sendPointer(TESSERA_WEBKIT_POINTER_PRESS, touches);
}

void WKWebView::touchesMoved(const std::vector<UITouch>& touches)
{
    sendPointer(TESSERA_WEBKIT_POINTER_MOTION, touches);
}
void WKWebView::touchesEnded(const std::vector<UITouch>& touches)
{
    sendPointer(TESSERA_WEBKIT_POINTER_RELEASE, touches);
}
void WKWebView::touchesCancelled(const std::vector<UITouch>& touches)
{
    sendPointer(TESSERA_WEBKIT_POINTER_RELEASE, touches);
}

void WKWebView::keyPressed(unsigned keysym)
{
    if (_page && isFirstResponder())
        WebKitHost::get()->key(_page, keysym);
}

void WKWebView::insertText(char32_t character)
{
    // X names Latin-1 characters by their code and every other one by 0x1000000 plus it.
    if (character >= 0x20 && character != 0x7F)
        keyPressed(character <= 0xFF ? unsigned(character) : 0x1000000u | unsigned(character));
}

WKWebView* WKWebView::keyTarget()
{
    // Yields the first responder only when it is a registered web view that is not hidden.
    UIView* responder = UIView::firstResponder();
    for (WKWebView* view : s_webViews)
        if (view == responder && !view->isHidden())
            return view;
    return nullptr;
}

} // namespace tessera
