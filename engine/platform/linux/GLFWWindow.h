#pragma once

#include <string>

#include "platform/GLContextAttrs.h"

struct GLFWwindow;

namespace tessera {

class CCEAGLView;

// The desktop window: stand-in for the device's screen, used when a window is
// asked for and a display exists. It turns GLFW input into what the device
// delivers to the GL view: the left mouse button is one finger, typed
// characters and editing keys go to the keyboard text view, every key also
// arrives as a key code; iconifying the window resigns the application.
class GLFWWindow
{
public:
    // Whether a display server is reachable (GLFW initialises).
    static bool isDisplayAvailable();

    // A window of the size in screen coordinates with an ES 2 context of the
    // given bits (made through EGL, so extension look-ups go through
    // eglGetProcAddress). Null with one log line on failure.
    static GLFWWindow* create(const std::string& title, int width, int height, const GLContextAttrs& attrs);
    ~GLFWWindow();

    GLFWWindow(const GLFWWindow&) = delete;
    GLFWWindow& operator=(const GLFWWindow&) = delete;

    GLFWwindow* getHandle() const { return _window; }
    // Input of this window goes to the view (null: dropped).
    void setView(CCEAGLView* view) { _view = view; }
    CCEAGLView* getView() const { return _view; }

    // Pixel size of the drawable and pixels per screen coordinate.
    void getFramebufferSize(int* width, int* height) const;
    float getContentScale() const;
    bool shouldClose() const;

    // Delivers pending window events to the view.
    static void pollEvents();

private:
    GLFWWindow() = default;
    static void onMouseButton(GLFWwindow* window, int button, int action, int mods);
    static void onCursorPos(GLFWwindow* window, double x, double y);
    static void onChar(GLFWwindow* window, unsigned int codepoint);
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void onIconify(GLFWwindow* window, int iconified);

    GLFWwindow* _window = nullptr;
    CCEAGLView* _view = nullptr;
    bool _fingerDown = false;
};

} // namespace tessera
