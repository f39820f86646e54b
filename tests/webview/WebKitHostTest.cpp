#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "platform/linux/WebKitHost.h"
#include "ui/WebView.h"

namespace {

using tessera::experimental::ui::WebView;

bool mapped(const char* library) { return dlopen(library, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

// WebKit and GTK stay out of a process until its first web view. 0 when so.
int webKitMappedOnlyWithAWebView()
{
    if (mapped("libwebkit2gtk-4.1.so.0") || mapped("libgtk-3.so.0"))
        return 1;
    WebView* view = WebView::create();
    view->loadHTMLString("<p>x</p>");
    if (!mapped("libwebkit2gtk-4.1.so.0") || !mapped("libgtk-3.so.0"))
        return 2;
    return tessera::WebKitHost::isOpen() ? 0 : 3;
}

// Without DISPLAY and without an X server to start, one log line, and every
// load fails with its own URL on a later poll. 0 when so.
int everyLoadFailsWithoutADisplay()
{
    unsetenv("DISPLAY");
    setenv("PATH", "/nonexistent", 1);
    testing::internal::CaptureStdout();
    std::vector<std::string> failed;
    for (const char* url : {"http://127.0.0.1:1/a", "http://127.0.0.1:1/b"})
    {
        WebView* view = WebView::create();
        view->retain();
        view->setOnDidFailLoading([&](WebView*, const std::string& failing) { failed.push_back(failing); });
        const size_t before = failed.size();
        view->loadURL(url);
        if (failed.size() != before)
            return 1; // not while loading
        tessera::WebKitHost::poll();
        view->release();
    }
    const std::string log = testing::internal::GetCapturedStdout();
    if (failed != std::vector<std::string>{"http://127.0.0.1:1/a", "http://127.0.0.1:1/b"})
        return 2;
    const size_t first = log.find("web views unavailable");
    if (first == std::string::npos || log.find("web views unavailable", first + 1) != std::string::npos)
        return 3;
    return 0;
}

// Each in a child process, which starts with nothing loaded.
TEST(WebKitHostDeathTest, WebKitIsMappedOnlyOnceAWebViewIsMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(webKitMappedOnlyWithAWebView()), ::testing::ExitedWithCode(0), "");
}

TEST(WebKitHostDeathTest, WithoutAnyDisplayEveryLoadFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(everyLoadFailsWithoutADisplay()), ::testing::ExitedWithCode(0), "");
}

} // namespace
