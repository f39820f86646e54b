// The WebKit host module: WebKitGTK web views in GTK offscreen windows, behind
// the plain-C table of WebKitHostApi.h. Built as its own shared library, which
// the engine opens at its first web view.

#include <webkit2/webkit2.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/WebKitHostApi.h"

// An alert the page is waiting on. It holds a reference to the WebKit dialog and to the view whose
// list contains it, until hostCloseDialog closes and deletes it.
struct TesseraWebKitDialog
{
    WebKitScriptDialog* dialog = nullptr;
    TesseraWebKitView* view = nullptr;
};

// One web view: a GTK offscreen window holding the WebKitWebView, plus the engine's callbacks and
// owner, the load state, the mapped pixels and any open alerts. It is created by hostCreateView
// and freed by hostDestroyView.
struct TesseraWebKitView
{
    GtkWidget* window = nullptr;
    WebKitWebView* web = nullptr;
    TesseraWebKitEvents events{};
    void* owner = nullptr;

    // True once the current load has committed and reset when a load starts. It decides whether
    // didFinish or didFailProvisional is sent.
    bool committed = false;
    // Set once a timed-out load was reported: its cancellation is not reported again.
    bool failureReported = false;
    // GLib source id of the pending load timeout, or 0 when there is none.
    guint timeout = 0;
    // The URI given to hostLoadUri, which onTimeout reports.
    std::string pendingUri;

    // Both are set while hostMapPixels' image is mapped from the window surface, and null
    // otherwise.
    cairo_surface_t* mappedSurface = nullptr;
    cairo_surface_t* mappedImage = nullptr;

    std::vector<TesseraWebKitDialog*> dialogs;
    std::string uriCopy;
};

namespace {

// s_started makes hostStart's work run once; s_startResult and s_startError keep its outcome for
// every later call.
bool s_started = false;
bool s_startResult = false;
std::string s_startError;
pid_t s_xvfb = 0;

// Called through atexit and through hostShutdown; resetting s_xvfb turns the second call into a
// no-op.
void stopXvfb()
{
    if (s_xvfb <= 0)
        return;
    kill(s_xvfb, SIGTERM);
    int status = 0;
    waitpid(s_xvfb, &status, 0);
    s_xvfb = 0;
}

// Starts a private X server and returns its display name ("" on failure).
std::string startXvfb(std::string& error)
{
    // Xvfb writes its display number into the pipe named by -displayfd, so no display number needs
    // to be chosen here.
    int fds[2];
    if (pipe(fds) != 0)
    {
        error = std::string("pipe: ") + strerror(errno);
        return "";
    }
    const pid_t pid = fork();
    if (pid < 0)
    {
        error = std::string("fork: ") + strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return "";
    }
    // In the child, stdio goes to /dev/null and the process becomes Xvfb; 127 is the exit status
    // if exec fails.
    if (pid == 0)
    {
        // The server must not outlive the process that started it, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0)
        {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        char fd[16];
        snprintf(fd, sizeof fd, "%d", fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-nocursor",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its write end, so that read returns 0 instead of blocking if the child
    // exits.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The server writes its display number and a newline once it accepts clients.
    for (int waited = 0; waited < 100 && number.find('\n') == std::string::npos; ++waited)
    {
        // Up to 100 polls of 100 ms, about 10 seconds in all. A read of 0 or less stops the wait.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, size_t(n));
    }
    close(fds[0]);
    // The child is killed and reaped, so neither a server nor a zombie is left behind.
    if (number.empty() || number.find('\n') == std::string::npos)
    {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        error = "Xvfb did not start";
        return "";
    }
    s_xvfb = pid;
    atexit(stopXvfb);
    // "99\n" becomes ":99".
    number.resize(number.find('\n'));
    return ":" + number;
}

// Returns 1 once GTK has opened a display, either the one in DISPLAY or a private Xvfb started
// here. Later calls repeat the first result and copy the same error.
int hostStart(char* error, size_t errorSize)
{
    if (!s_started)
    {
        s_started = true;
        gdk_set_allowed_backends("x11");
        // Pages are drawn into shared memory, never through a GL context of WebKit's or GDK's own,
        // which would be left current in place of the engine's.
        setenv("GDK_GL", "disable", 0);
        // With an overwrite flag of 0, values already set in the environment are kept.
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        const char* display = getenv("DISPLAY");
        std::string name = display && *display ? display : "";
        if (name.empty())
            name = startXvfb(s_startError);
        if (!name.empty())
        {
            // The server's name goes to GTK and to the web processes it starts.
            setenv("DISPLAY", name.c_str(), 1);
            // gtk_init_check returns false, rather than exiting, when the display cannot be
            // opened.
            s_startResult = gtk_init_check(nullptr, nullptr);
            if (!s_startResult)
                s_startError = "cannot open display " + name;
        }
    }
    if (!s_startResult && error && errorSize)
        snprintf(error, errorSize, "%s", s_startError.c_str());
    return s_startResult ? 1 : 0;
}

// With FALSE, each iteration dispatches what is ready without blocking and reports whether
// anything ran. The loop stops at the first idle pass or after 100 passes.
void hostIterate()
{
    // Bounded: a page that keeps the context busy must not hold up the frame.
    for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i)
    {}
}

// Leaves timeout at 0, so a second call removes nothing.
void clearTimeout(TesseraWebKitView* view)
{
    if (view->timeout)
        g_source_remove(view->timeout);
    view->timeout = 0;
}

// timeout is cleared first because returning G_SOURCE_REMOVE already destroys the source.
gboolean onTimeout(gpointer data)
{
    auto* view = static_cast<TesseraWebKitView*>(data);
    view->timeout = 0;
    if (!view->committed)
    {
        view->failureReported = true;
        // Copied because the callback may start another load, which replaces pendingUri while its
        // c_str is still in use.
        const std::string uri = view->pendingUri;
        webkit_web_view_stop_loading(view->web);
        view->events.didFailProvisional(view->owner, uri.c_str());
    }
    return G_SOURCE_REMOVE;
}

// Response decisions return FALSE for WebKit's default handling. Navigation and new-window
// decisions are put to the engine, but only a navigation action is ever used, so a new window is
// ignored even when allowed. Returning TRUE tells WebKit the decision was made here.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* view = static_cast<TesseraWebKitView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    const bool allowed = view->events.decidePolicy(view->owner, uri ? uri : "") != 0;
    // A new window has nowhere to go: only navigations of this view are allowed.
    if (allowed && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    {
        view->failureReported = false;
        webkit_policy_decision_use(decision);
    }
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* view = static_cast<TesseraWebKitView*>(data);
    switch (event)
    {
    case WEBKIT_LOAD_STARTED:
        view->committed = false;
        break;
    case WEBKIT_LOAD_REDIRECTED:
        break;
    case WEBKIT_LOAD_COMMITTED:
        view->committed = true;
        clearTimeout(view);
        break;
    // FINISHED can also follow a load that never committed; didFinish is sent only for a committed
    // load.
    case WEBKIT_LOAD_FINISHED:
        clearTimeout(view);
        if (view->committed)
            view->events.didFinish(view->owner);
        break;
    }
}

// Every failure clears the timeout. Not reported: cancellations, policy errors, a load whose
// timeout was already reported, and a load that failed after commit.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer data)
{
    auto* view = static_cast<TesseraWebKitView*>(data);
    clearTimeout(view);
    const bool cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                           error->domain == WEBKIT_POLICY_ERROR;
    if (!view->committed && !cancelled && !view->failureReported)
        view->events.didFailProvisional(view->owner, failingUri ? failingUri : "");
    // No error page: the view shows what it showed before.
    return TRUE;
}

gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
{
    auto* view = static_cast<TesseraWebKitView*>(data);
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT)
    {
        // Confirmations and prompts are declined at once.
        webkit_script_dialog_close(dialog);
        return TRUE;
    }
    // The extra reference keeps the dialog alive past this handler. The view's list lets
    // hostDestroyView close any alert left open.
    auto* held = new TesseraWebKitDialog{webkit_script_dialog_ref(dialog), view};
    view->dialogs.push_back(held);
    view->events.alert(view->owner, held, webkit_script_dialog_get_message(dialog));
    return TRUE;
}

// FALSE lets GTK go on handling the damage event.
gboolean onDamage(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<TesseraWebKitView*>(data);
    view->events.damaged(view->owner);
    return FALSE;
}

// Returns null until hostStart has succeeded. The events table is copied, so the caller's struct
// need not outlive the call. Every signal carries the view as its data, which hostDestroyView uses
// to disconnect them all.
TesseraWebKitView* hostCreateView(int width, int height, const TesseraWebKitEvents* events, void* owner)
{
    if (!s_startResult)
        return nullptr;
    auto* view = new TesseraWebKitView;
    view->events = *events;
    view->owner = owner;
    view->window = gtk_offscreen_window_new();
    view->web = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // Pages are drawn by the CPU into shared memory: the engine's GL context is the only one here.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view->web),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(view->window), GTK_WIDGET(view->web));
    gtk_window_set_default_size(GTK_WINDOW(view->window), width, height);
    gtk_widget_set_size_request(GTK_WIDGET(view->web), width, height);
    g_signal_connect(view->web, "decide-policy", G_CALLBACK(onDecidePolicy), view);
    g_signal_connect(view->web, "load-changed", G_CALLBACK(onLoadChanged), view);
    g_signal_connect(view->web, "load-failed", G_CALLBACK(onLoadFailed), view);
    g_signal_connect(view->web, "script-dialog", G_CALLBACK(onScriptDialog), view);
    g_signal_connect(view->window, "damage-event", G_CALLBACK(onDamage), view);
    gtk_widget_show_all(view->window);
    return view;
}

// The dialog leaves its view's list before it is closed, so hostDestroyView's loop over back()
// ends. Closing lets the page continue, then the extra reference is dropped.
void hostCloseDialog(TesseraWebKitDialog* dialog)
{
    if (!dialog)
        return;
    auto& dialogs = dialog->view->dialogs;
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it)
        if (*it == dialog)
        {
            dialogs.erase(it);
            break;
        }
    webkit_script_dialog_close(dialog->dialog);
    webkit_script_dialog_unref(dialog->dialog);
    delete dialog;
}

void hostUnmapPixels(TesseraWebKitView* view)
{
    if (!view->mappedImage)
        return;
    cairo_surface_unmap_image(view->mappedSurface, view->mappedImage);
    view->mappedImage = nullptr;
    view->mappedSurface = nullptr;
}

// The image is unmapped while the window still exists. Handlers are disconnected before
// stop_loading and before the alerts close, so no callback reaches the engine once this starts.
// The window is destroyed last.
void hostDestroyView(TesseraWebKitView* view)
{
    if (!view)
        return;
    hostUnmapPixels(view);
    clearTimeout(view);
    g_signal_handlers_disconnect_by_data(view->web, view);
    g_signal_handlers_disconnect_by_data(view->window, view);
    while (!view->dialogs.empty())
        hostCloseDialog(view->dialogs.back());
    webkit_web_view_stop_loading(view->web);
    gtk_widget_destroy(view->window);
    delete view;
}

void hostSetSize(TesseraWebKitView* view, int width, int height)
{
    gtk_widget_set_size_request(GTK_WIDGET(view->web), width, height);
    gtk_window_resize(GTK_WINDOW(view->window), width, height);
}

// Resets the load state first. A positive timeoutMs arms onTimeout, which fires only if
// LOAD_COMMITTED has not cleared it. noCache replaces any Cache-Control header in the request.
void hostLoadUri(TesseraWebKitView* view, const char* uri, int noCache, unsigned timeoutMs)
{
    clearTimeout(view);
    view->failureReported = false;
    view->committed = false;
    view->pendingUri = uri;
    WebKitURIRequest* request = webkit_uri_request_new(uri);
    if (noCache)
    {
        SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
        if (headers)
            soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    }
    if (timeoutMs > 0)
        view->timeout = g_timeout_add(timeoutMs, onTimeout, view);
    webkit_web_view_load_request(view->web, request);
    // webkit_web_view_load_request does not take the caller's reference, so it is dropped here.
    g_object_unref(request);
}

// Arms no timeout and leaves committed to the load signals; an empty baseUri is passed as null.
void hostLoadHtml(TesseraWebKitView* view, const char* html, const char* baseUri)
{
    clearTimeout(view);
    view->failureReported = false;
    webkit_web_view_load_html(view->web, html, baseUri && *baseUri ? baseUri : nullptr);
}

void hostStopLoading(TesseraWebKitView* view) { webkit_web_view_stop_loading(view->web); }
void hostReload(TesseraWebKitView* view) { webkit_web_view_reload(view->web); }
int hostCanGoBack(TesseraWebKitView* view) { return webkit_web_view_can_go_back(view->web) ? 1 : 0; }
int hostCanGoForward(TesseraWebKitView* view) { return webkit_web_view_can_go_forward(view->web) ? 1 : 0; }
void hostGoBack(TesseraWebKitView* view) { webkit_web_view_go_back(view->web); }
void hostGoForward(TesseraWebKitView* view) { webkit_web_view_go_forward(view->web); }

void hostEvaluateJavaScript(TesseraWebKitView* view, const char* script)
{
    webkit_web_view_evaluate_javascript(view->web, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The copy lives in the view and is replaced by the next hostUri call on it.
const char* hostUri(TesseraWebKitView* view)
{
    const char* uri = webkit_web_view_get_uri(view->web);
    view->uriCopy = uri ? uri : "";
    return view->uriCopy.c_str();
}

void hostSetBackgroundTransparent(TesseraWebKitView* view, int transparent)
{
    // White in both cases; only the alpha changes, 0 for transparent and 1 otherwise.
    GdkRGBA colour = {1.0, 1.0, 1.0, transparent ? 0.0 : 1.0};
    webkit_web_view_set_background_color(view->web, &colour);
}

// Any earlier mapping is released first, so at most one image per view is mapped. Returns 0 when
// the window has no surface yet or the image is not ARGB32. Cairo's ARGB32 is premultiplied and
// native-endian, which on a little-endian machine is B, G, R, A in memory.
int hostMapPixels(TesseraWebKitView* view, TesseraWebKitPixels* pixels)
{
    hostUnmapPixels(view);
    cairo_surface_t* surface = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(view->window));
    if (!surface)
        return 0;
    cairo_surface_t* image = cairo_surface_map_to_image(surface, nullptr);
    if (!image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
    {
        if (image)
            cairo_surface_unmap_image(surface, image);
        return 0;
    }
    view->mappedSurface = surface;
    view->mappedImage = image;
    pixels->data = cairo_image_surface_get_data(image);
    pixels->width = cairo_image_surface_get_width(image);
    pixels->height = cairo_image_surface_get_height(image);
    pixels->stride = cairo_image_surface_get_stride(image);
    return pixels->data ? 1 : 0;
}

GdkDevice* pointerDevice(GdkWindow* window)
{
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
}

// Builds events for the web widget's window; root coordinates are set equal to the given x and y.
// Motion always carries the button-1 mask. A press carries no held buttons and a release carries
// button 1. Press and release also give the widget keyboard focus.
void hostPointer(TesseraWebKitView* view, int type, double x, double y)
{
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view->web));
    if (!window)
        return;
    GdkEvent* event = nullptr;
    if (type == TESSERA_WEBKIT_POINTER_MOTION)
    {
        event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.x = x;
        event->motion.y = y;
        event->motion.x_root = x;
        event->motion.y_root = y;
        event->motion.state = GDK_BUTTON1_MASK;
    }
    else
    {
        gtk_widget_grab_focus(GTK_WIDGET(view->web));
        const bool press = type == TESSERA_WEBKIT_POINTER_PRESS;
        event = gdk_event_new(press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
        event->button.x = x;
        event->button.y = y;
        event->button.x_root = x;
        event->button.y_root = y;
        event->button.button = 1;
        event->button.state = press ? 0 : GDK_BUTTON1_MASK;
    }
    // gdk_event_free drops a reference to the event's window, so one is taken here.
    event->any.window = GDK_WINDOW(g_object_ref(window));
    event->any.send_event = TRUE;
    gdk_event_set_device(event, pointerDevice(window));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// Sends a press and then a release to the offscreen toplevel's window. The hardware keycode comes
// from the first keymap entry for the keysym, or is 0 when the keymap has none.
void hostKey(TesseraWebKitView* view, unsigned keysym)
{
    GdkWindow* window = gtk_widget_get_window(view->window);
    if (!window)
        return;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 hardware = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)), keysym, &keys,
                                          &count) &&
        count > 0)
        hardware = guint16(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE})
    {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = TRUE;
        event->key.keyval = keysym;
        event->key.hardware_keycode = hardware;
        gdk_event_set_device(event,
                             gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(window))));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// Only ends a private Xvfb; GTK stays initialised.
void hostShutdown() { stopXvfb(); }

// A positional initializer: the entries must follow the member order of TesseraWebKitHost, with
// the version first.
const TesseraWebKitHost s_host = {
    TESSERA_WEBKIT_HOST_VERSION,
    hostStart,
    hostIterate,
    hostShutdown,
    hostCreateView,
    hostDestroyView,
    hostSetSize,
    hostLoadUri,
    hostLoadHtml,
    hostStopLoading,
    hostReload,
    hostCanGoBack,
    hostCanGoForward,
    hostGoBack,
    hostGoForward,
    hostEvaluateJavaScript,
    hostUri,
    hostSetBackgroundTransparent,
    hostMapPixels,
    hostUnmapPixels,
    hostPointer,
    hostKey,
    hostCloseDialog,
};

} // namespace

// Exported under the name that TESSERA_WEBKIT_HOST_ENTRY spells. The table is static, so the
// pointer stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const TesseraWebKitHost* tessera_webkit_host() { return &s_host; }
