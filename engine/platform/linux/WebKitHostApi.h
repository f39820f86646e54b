#pragma once

// The plain-C boundary between the engine and its WebKit host module
// (libtessera_webkit.so), which the engine opens at the first web view so that a
// process without one never maps WebKitGTK or GTK. Both sides compile this file;
// nothing of GTK crosses it. Everything is main-thread only.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever a member is added or changes meaning.
#define TESSERA_WEBKIT_HOST_VERSION 1

typedef struct TesseraWebKitView TesseraWebKitView;
typedef struct TesseraWebKitDialog TesseraWebKitDialog;

// What a page reports back, each with the `owner` given to createView. No call
// arrives after destroyView.
typedef struct TesseraWebKitEvents
{
    // 1 allows the navigation to `uri`, 0 cancels it (silently).
    int (*decidePolicy)(void* owner, const char* uri);
    // The main frame finished loading.
    void (*didFinish)(void* owner);
    // The main frame failed before its load was committed (or timed out).
    void (*didFailProvisional)(void* owner, const char* failingUri);
    // An alert: the page waits until the host's closeDialog(dialog).
    void (*alert)(void* owner, TesseraWebKitDialog* dialog, const char* message);
    // The page drew something new.
    void (*damaged)(void* owner);
} TesseraWebKitEvents;

// The page's pixels: premultiplied B, G, R, A bytes, rows from the top.
typedef struct TesseraWebKitPixels
{
    const unsigned char* data;
    int width;
    int height;
    int stride;
} TesseraWebKitPixels;

enum
{
    TESSERA_WEBKIT_POINTER_PRESS = 0,
    TESSERA_WEBKIT_POINTER_MOTION = 1,
    TESSERA_WEBKIT_POINTER_RELEASE = 2,
};

typedef struct TesseraWebKitHost
{
    int version;
    // Opens GTK on the display named by DISPLAY or, without one, on a private
    // Xvfb. 0 with a reason in `error` when neither works.
    int (*start)(char* error, size_t errorSize);
    // Runs what is ready in the default GLib main context without waiting.
    void (*iterate)(void);
    // Ends the private X server, if one was started.
    void (*shutdown)(void);

    TesseraWebKitView* (*createView)(int width, int height, const TesseraWebKitEvents* events, void* owner);
    // Closes any alert left open and stops every callback.
    void (*destroyView)(TesseraWebKitView* view);
    void (*setSize)(TesseraWebKitView* view, int width, int height);

    // noCache sends "Cache-Control: no-cache"; timeoutMs > 0 fails a load still
    // uncommitted after that long.
    void (*loadUri)(TesseraWebKitView* view, const char* uri, int noCache, unsigned timeoutMs);
    void (*loadHtml)(TesseraWebKitView* view, const char* html, const char* baseUri);
    void (*stopLoading)(TesseraWebKitView* view);
    void (*reload)(TesseraWebKitView* view);
    int (*canGoBack)(TesseraWebKitView* view);
    int (*canGoForward)(TesseraWebKitView* view);
    void (*goBack)(TesseraWebKitView* view);
    void (*goForward)(TesseraWebKitView* view);
    void (*evaluateJavaScript)(TesseraWebKitView* view, const char* script);
    // The current URI, valid until the next call into the host; "" when none.
    const char* (*uri)(TesseraWebKitView* view);
    void (*setBackgroundTransparent)(TesseraWebKitView* view, int transparent);

    // Maps the page's pixels for reading until unmapPixels; 0 when there are none yet.
    int (*mapPixels)(TesseraWebKitView* view, TesseraWebKitPixels* pixels);
    void (*unmapPixels)(TesseraWebKitView* view);

    // A pointer event at (x, y) pixels in the page (button 1).
    void (*pointer)(TesseraWebKitView* view, int type, double x, double y);
    // A key press and release for the page: an X keysym.
    void (*key)(TesseraWebKitView* view, unsigned keysym);

    // Lets the page go on after an alert; each dialog once.
    void (*closeDialog)(TesseraWebKitDialog* dialog);
} TesseraWebKitHost;

// The module's one exported symbol.
typedef const TesseraWebKitHost* (*TesseraWebKitHostEntry)(void);
#define TESSERA_WEBKIT_HOST_ENTRY "tessera_webkit_host"

#ifdef __cplusplus
}
#endif
