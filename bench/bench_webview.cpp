// Cost of showing a web page: an 800 x 600 page whose whole background is
// animated by CSS, in a web view covering a headless 800 x 600 GL view. A
// damaged frame copies the page from the WebKit host into the view's texture;
// the baseline, in the same run and frame, is a bare glTexSubImage2D of the
// page's same bytes into a texture of the same size. Both end with glFinish.
// Prints the median ms per damaged frame, the baseline's and their ratio (target
// 1.3 or less); then, with the animation stopped, counts the copies and uploads
// of undamaged frames, which must be none (exits 1 otherwise).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/GLHeaders.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/WKWebView.h"
#include "platform/linux/WebKitHost.h"
#include "scene/Scene.h"
#include "ui/UIWebViewWrapper.h"
#include "ui/WebView.h"
#include "ui/WebViewImpl.h"

using namespace tessera;
using experimental::ui::WebView;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kDamagedFrames = 120;
constexpr int kQuietFrames = 120;

const char* const kPage = "<html><head><style>"
                          "@keyframes shade { from { background: #204080; } to { background: #c08020; } }"
                          "body { margin: 0; width: 800px; height: 600px; animation: shade 0.5s infinite alternate; }"
                          "</style></head><body></body></html>";

double msSince(long long start) { return double(nowNs() - start) / 1e6; }

// Runs the host and the frame until `done` or `seconds` pass.
template <typename Done> bool pumpUntil(CCEAGLView* eagl, Done done, double seconds)
{
    const long long end = nowNs() + static_cast<long long>(seconds * 1e9);
    while (nowNs() < end)
    {
        WebKitHost::poll();
        eagl->drawSubviews();
        if (done())
            return true;
        usleep(1000);
    }
    return false;
}

} // namespace

int main()
{
    setenv("EGL_PLATFORM", "surfaceless", 0);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* glView = GLViewImpl::createWithRect("bench_webview", Rect(0, 0, kWidth, kHeight));
    if (!glView)
    {
        std::printf("bench_webview: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(glView);
    auto* eagl = static_cast<CCEAGLView*>(glView->getEAGLView());
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->setNextScene();

    WebView* view = WebView::create();
    view->setAnchorPoint(Vec2::ZERO);
    view->setContentSize(Size(kWidth, kHeight));
    bool finished = false;
    view->setOnDidFinishLoading([&](WebView*, const std::string&) { finished = true; });
    scene->addChild(view);
    view->loadHTMLString(kPage, "");
    director->mainLoop(1.0f / 60);
    WKWebView* page = view->getImpl()->getWrapper()->wkWebView();
    const TesseraWebKitHost* host = WebKitHost::get();
    if (!page || !page->hasPage() || !host ||
        !pumpUntil(
            eagl, [&] { return finished && page->getPageCopyCount() > 2; }, 20.0))
    {
        std::printf("bench_webview: the page did not load (WebKit or an X display missing?)\n");
        return 1;
    }

    // Damaged frames: the host runs first (untimed); then the copy into the view's texture, and
    // the baseline: a bare glTexSubImage2D of the page's same bytes into a texture of the same
    // size. The one that goes first reads the freshly drawn page from memory, the other finds it
    // in the cache: they take turns going first. A third figure uploads bytes of the program's own.
    std::vector<double> damaged;
    std::vector<double> baseline;
    std::vector<double> ownBytes;
    std::vector<unsigned char> bytes(size_t(kWidth) * kHeight * 4, 0x80);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    auto bareUpload = [&](const unsigned char* data) {
        const long long start = nowNs();
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, data);
        glFinish();
        return msSince(start);
    };
    const long long end = nowNs() + 30000000000LL;
    while (int(damaged.size()) < kDamagedFrames && nowNs() < end)
    {
        {
            WebKitHost::KeepGLContext keep;
            host->iterate();
        }
        if (!page->isDamaged())
        {
            usleep(1000);
            continue;
        }
        TesseraWebKitPixels pixels{};
        const bool baselineFirst = damaged.size() % 2 == 1;
        double bareMs = 0;
        if (baselineFirst)
        {
            host->mapPixels(page->hostPage(), &pixels);
            bareMs = bareUpload(pixels.data);
            host->unmapPixels(page->hostPage());
        }
        const long long start = nowNs();
        const int copied = WKWebView::copyDamagedPages();
        glFinish();
        const double copyMs = msSince(start);
        if (!baselineFirst)
        {
            host->mapPixels(page->hostPage(), &pixels);
            bareMs = bareUpload(pixels.data);
            host->unmapPixels(page->hostPage());
        }
        // Drawn as a frame would, outside the timing: the draw is the same with or without a web view.
        eagl->drawSubviews();
        glFinish();
        if (copied != 1)
            continue;
        damaged.push_back(copyMs);
        baseline.push_back(bareMs);
        bytes[damaged.size()] ^= 1;
        ownBytes.push_back(bareUpload(bytes.data()));
    }
    glDeleteTextures(1, &texture);
    // Quiet frames: the animation stops and the page settles; then nothing is copied or uploaded.
    view->evaluateJS("document.body.style.animation = 'none'");
    pumpUntil(
        eagl, [] { return false; }, 1.0);
    const unsigned copiesBefore = page->getPageCopyCount();
    const unsigned uploadsBefore = page->getUploadCount();
    for (int i = 0; i < kQuietFrames; ++i)
    {
        WebKitHost::poll();
        eagl->drawSubviews();
        usleep(2000);
    }
    const unsigned quietCopies = page->getPageCopyCount() - copiesBefore;
    const unsigned quietUploads = page->getUploadCount() - uploadsBefore;

    char load[64] = "?";
    if (FILE* f = std::fopen("/proc/loadavg", "r"))
    {
        if (!std::fgets(load, sizeof load, f))
            load[0] = 0;
        std::fclose(f);
    }
    const double pageMs = averagedMedian(damaged);
    const double bareMs = averagedMedian(baseline);
    std::printf("bench_webview: %d x %d page animated by CSS, %zu damaged frames (load %.14s)\n", kWidth, kHeight,
                damaged.size(), load);
    std::printf("  damaged frame copied into the texture      %7.3f ms (median)\n", pageMs);
    std::printf("  bare glTexSubImage2D of the same bytes      %7.3f ms (median)\n", bareMs);
    std::printf("  ratio %.2f (target <= 1.3)\n", pageMs / bareMs);
    std::printf(
        "  (bare glTexSubImage2D of the program's own bytes %7.3f ms; slowest copy %.3f ms, waiting on the X server)\n",
        averagedMedian(ownBytes), damaged.empty() ? 0.0 : *std::max_element(damaged.begin(), damaged.end()));
    std::printf("  undamaged frames: %d, copies %u, uploads %u\n", kQuietFrames, quietCopies, quietUploads);

    scene->removeAllChildren();
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (quietCopies != 0 || quietUploads != 0)
    {
        std::printf("bench_webview: ERROR: undamaged frames copied the page\n");
        return 1;
    }
    return 0;
}
