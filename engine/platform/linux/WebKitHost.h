#pragma once

#include <functional>

#include "platform/linux/WebKitHostApi.h"

namespace tessera {

// The engine's side of the WebKit host module: opens it at the first web view,
// keeps count of the live views and, while there is one, runs the GLib main
// context from GLView::pollEvents. Main thread only.
class WebKitHost
{
public:
    // The started host; null when the module or an X display is missing (the
    // reason is logged once).
    static const TesseraWebKitHost* get();
    // Whether the module was opened (never before the first web view).
    static bool isOpen();

    static void viewCreated();
    static void viewDestroyed();
    // Runs `task` at the next poll (on a later frame).
    static void post(std::function<void()> task);
    // Posted tasks, then what GLib has ready, without waiting.
    static void poll();

    // GTK and WebKit may make a GL context of their own current: the engine's
    // is made current again when this goes out of scope.
    class KeepGLContext
    {
    public:
        KeepGLContext();
        ~KeepGLContext();
        KeepGLContext(const KeepGLContext&) = delete;
        KeepGLContext& operator=(const KeepGLContext&) = delete;

    private:
        unsigned _api;
        void* _display;
        void* _draw;
        void* _read;
        void* _context;
    };
};

} // namespace tessera
