#pragma once

#include "platform/GLContextAttrs.h"

struct GLFWwindow;

namespace tessera {

// Stand-in for the device's GL ES 2 context. Headless it is an EGL context on
// Mesa (surfaceless platform, or a 1x1 pbuffer where that is missing) that
// draws into frame buffer objects; windowed it is the context of a GLFW window
// and draws into the window. Exactly one context is current per thread.
class EAGLContext
{
public:
    // Opens a headless ES 2 context whose configuration has at least the given
    // bits; null (and one log line) when EGL cannot provide one.
    static EAGLContext* createHeadless(const GLContextAttrs& attrs, EAGLContext* sharegroup = nullptr);
    // Adopts the context of a window made by GLFWWindow; the window stays the
    // caller's.
    static EAGLContext* createForWindow(GLFWwindow* window);
    ~EAGLContext();

    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    static EAGLContext* currentContext();
    // Null releases the current context.
    static bool setCurrentContext(EAGLContext* context);

    // Shows the frame: a buffer swap for a window; a flush when headless,
    // where the frame stays in the frame buffer object for read-back.
    bool presentRenderbuffer();

    bool isHeadless() const { return _window == nullptr; }
    GLFWwindow* getWindow() const { return _window; }
    // The bit counts of the configuration the context was made with.
    const GLContextAttrs& getConfigAttrs() const { return _configAttrs; }

private:
    EAGLContext();

    void* _display = nullptr;
    void* _context = nullptr;
    void* _surface = nullptr;
    GLFWwindow* _window = nullptr;
    GLContextAttrs _configAttrs{};
};

} // namespace tessera
