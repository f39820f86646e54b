/*
 * Loads the WebKit host module on demand and drives it from the engine's main loop. get opens the
 * module only on its first call, from a path fixed at build time or else from beside the
 * executable. It checks the module's version and starts it, saving the current EGL context before
 * the start and restoring it after. viewCreated and viewDestroyed keep a count of live views. poll
 * first runs the tasks queued by post; while the count is above zero, it also runs the host's GLib
 * iteration and copies damaged pages. All of this state is file-static.
 */
#include "platform/linux/WebKitHost.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Log.h"
#include "platform/linux/WKWebView.h"

namespace tessera {

namespace {

bool s_opened = false;
const TesseraWebKitHost* s_host = nullptr;
int s_views = 0;
std::vector<std::function<void()>> s_posted;

std::string besideExecutable(const char* name)
{
    char path[4096];
    // readlink does not end the string with a NUL, so one byte is held back and the returned
    // length n is used instead.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return name;
    std::string exe(path, size_t(n));
    // For "/opt/app/bin/game" this gives "/opt/app/bin/libtessera_webkit.so". With no slash, rfind
    // yields npos, and npos + 1 wraps to 0, which leaves the bare name.
    return exe.substr(0, exe.rfind('/') + 1) + name;
}

const TesseraWebKitHost* open()
{
    void* module = nullptr;
#ifdef TESSERA_WEBKIT_MODULE_PATH
    module = dlopen(TESSERA_WEBKIT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
#endif
    if (!module)
        module = dlopen(besideExecutable("libtessera_webkit.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    TS_RETURN_IF(!module, nullptr, "tessera: web views unavailable: %s", dlerror());
    auto entry = reinterpret_cast<TesseraWebKitHostEntry>(dlsym(module, TESSERA_WEBKIT_HOST_ENTRY));
    const TesseraWebKitHost* host = entry ? entry() : nullptr;
    TS_RETURN_IF(!host || host->version != TESSERA_WEBKIT_HOST_VERSION, nullptr,
                 "tessera: web views unavailable: the WebKit host module does not match the engine");
    char error[256] = "";
    TS_RETURN_IF(!host->start(error, sizeof error), nullptr, "tessera: web views unavailable: %s", error);
    // The module stays open: GTK cannot be unloaded.
    return host;
}

} // namespace

WebKitHost::KeepGLContext::KeepGLContext()
    : _api(eglQueryAPI()), _display(eglGetCurrentDisplay()), _draw(eglGetCurrentSurface(EGL_DRAW)),
      _read(eglGetCurrentSurface(EGL_READ)), _context(eglGetCurrentContext())
{}

WebKitHost::KeepGLContext::~KeepGLContext()
{
    if (_display == EGL_NO_DISPLAY || _context == EGL_NO_CONTEXT)
        return;
    if (eglQueryAPI() != _api)
        eglBindAPI(_api);
    if (eglGetCurrentContext() != _context || eglGetCurrentSurface(EGL_DRAW) != _draw)
        eglMakeCurrent(_display, _draw, _read, _context);
}

const TesseraWebKitHost* WebKitHost::get()
{
    if (!s_opened)
    {
        // Set before the attempt, so a failed open is never retried and every later call returns
        // the same null.
        s_opened = true;
        KeepGLContext keep;
        s_host = open();
    }
    return s_host;
}

bool WebKitHost::isOpen() { return s_host != nullptr; }

void WebKitHost::viewCreated() { ++s_views; }

void WebKitHost::viewDestroyed()
{
    if (s_views > 0)
        --s_views;
}

void WebKitHost::post(std::function<void()> task) { s_posted.push_back(std::move(task)); }

void WebKitHost::poll()
{
    if (!s_posted.empty())
    {
        // Tasks may post again: those wait for the next poll.
        std::vector<std::function<void()>> tasks;
        tasks.swap(s_posted);
        for (auto& task : tasks)
            task();
    }
    // The GLib context runs only while at least one view is alive; posted tasks above run whatever
    // the count.
    if (s_host && s_views > 0)
    {
        {
            KeepGLContext keep;
            s_host->iterate();
        }
        WKWebView::copyDamagedPages();
    }
}

} // namespace tessera
