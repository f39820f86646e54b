#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/WKWebView.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"
#include "ui/UIWebViewWrapper.h"
#include "ui/WebView.h"
#include "ui/WebViewImpl.h"

#include "../ui/UITestSupport.h"

namespace webview_test {

using namespace tessera;
using experimental::ui::WebView;
using ui_test::Pixel;

// A page of one colour, filling the view.
inline std::string solidPage(const std::string& colour, const std::string& body = "")
{
    return "<html><body style=\"margin:0;background:" + colour + "\">" + body + "</body></html>";
}

// The pages of the tests, served on 127.0.0.1 for the whole binary.
class PageServer
{
public:
    PageServer()
    {
        _server.Get("/red", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(solidPage("#ff0000"), "text/html");
        });
        _server.Get("/green", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(solidPage("#00ff00"), "text/html");
        });
        _server.Get("/blue", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(solidPage("#0000ff"), "text/html");
        });
        _server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/green"); });
        // Answers only after the test let it go (or longer than any wait of the tests), noting how it
        // was asked.
        _server.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            int ticket = 0;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _slowCacheControl = req.get_header_value("Cache-Control");
                ticket = ++_slowRequests;
            }
            for (int i = 0; i < 6000 && !_release && _slowReleased < ticket; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(solidPage("#ffffff"), "text/html");
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Once bound, connections wait in the backlog; stop() needs the loop running.
        for (int i = 0; i < 5000 && !_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~PageServer()
    {
        _release = true;
        _server.stop();
        _thread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    std::string slowCacheControl()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _slowCacheControl;
    }
    int slowRequests()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _slowRequests;
    }
    // Lets the held answers go, so no server thread stays asleep after its test.
    void releaseSlow()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _slowReleased = _slowRequests;
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _release{false};
    std::atomic<int> _slowReleased{0};
    std::mutex _mutex;
    std::string _slowCacheControl;
    int _slowRequests = 0;
};

// What a web view's callbacks heard, in order.
struct Journal
{
    std::vector<std::string> asked; // should-start
    std::vector<std::string> finished;
    std::vector<std::string> failed;
    std::vector<std::string> js;
};

// A web view whose JavaScript callback a test can set (the widget has no setter).
class ScriptedWebView : public WebView
{
public:
    static ScriptedWebView* create() { return createWith(new (std::nothrow) ScriptedWebView()); }
    void setJSCallback(const ccWebViewCallback& callback) { _onJSCallback = callback; }
};

// The widget tests' fixture (a headless 480 x 320 view, one point per pixel,
// a running scene, fresh bundle and writable folders per test) and the page
// server. One X server and one set of WebKit processes serve the whole binary.
class WebViewTest : public ui_test::UITest
{
protected:
    static void SetUpTestSuite()
    {
        UITest::SetUpTestSuite();
        static PageServer s_pages;
        server = &s_pages;
    }

    static CCEAGLView* eagl() { return static_cast<CCEAGLView*>(s_view->getEAGLView()); }

    // A web view of `size` points with its lower left corner at `position` in
    // the scene, its callbacks noted in `journal`.
    template <typename View = WebView>
    View* addWebView(Journal& journal, const Size& size = Size(200, 150), const Vec2& position = Vec2(40, 30))
    {
        View* view = View::create();
        view->setAnchorPoint(Vec2::ZERO);
        view->setContentSize(size);
        view->setPosition(position);
        view->setOnDidFinishLoading([&journal](WebView*, const std::string& url) { journal.finished.push_back(url); });
        view->setOnDidFailLoading([&journal](WebView*, const std::string& url) { journal.failed.push_back(url); });
        scene->addChild(view);
        return view;
    }

    // One frame: pages run, the scene is drawn over black, the native views over it.
    void frame()
    {
        s_view->pollEvents();
        renderScene();
        eagl()->drawSubviews();
    }

    // Frames until `done` holds (true) or `ms` pass (false). WebKit starts its processes on first
    // use, which on a busy machine takes seconds: the default is a deadline, not an expectation.
    bool waitFor(const std::function<bool()>& done, int ms = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            frame();
            if (done())
                return true;
            usleep(2000);
        }
        return false;
    }

    // Frames for `ms`, for what must not happen.
    void settle(int ms)
    {
        waitFor([] { return false; }, ms);
    }

    // Surface pixel from the top left (the native views' origin).
    static Pixel pixelAt(int x, int yFromTop)
    {
        Pixel p{};
        glReadPixels(x, int(kHeight) - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // Pages are drawn with their own rounding: a little more room than the widgets' tests.
    static bool near(const Pixel& got, const Pixel& want) { return UITest::near(got, want, 8); }

    bool waitForPixel(int x, int yFromTop, const Pixel& want)
    {
        return waitFor([&] { return near(pixelAt(x, yFromTop), want); });
    }

    // A tap of the GL view at a point (points from the top left), as the platform delivers it.
    void tapView(float x, float y)
    {
        UITouch touch;
        touch.id = 77;
        touch.x = x;
        touch.y = y;
        eagl()->touchesBegan({touch});
        frame();
        eagl()->touchesEnded({touch});
    }

    static WKWebView* native(WebView* view) { return view->getImpl()->getWrapper()->wkWebView(); }

    static inline PageServer* server = nullptr;
};

} // namespace webview_test
