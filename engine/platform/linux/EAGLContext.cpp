/*
 * Supplies the GL ES 2 contexts used by the engine: headless ones made with EGL on a process-wide
 * display, and windowed ones that wrap a GLFW window's context. createHeadless picks a display
 * once, chooses a configuration, creates the context and, if the display cannot go surfaceless, a
 * 1x1 pbuffer. setCurrentContext routes each switch to EGL or GLFW depending on the kind of
 * context and keeps a per-thread current pointer. Whenever that pointer changes, it reloads
 * extension entry points and tells the GL state cache. The destructor releases the context if it
 * is current on the calling thread, then frees the EGL objects.
 */
#include "platform/linux/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "core/Log.h"
#include "platform/GLHeaders.h"
#include "platform/linux/GLFWLibrary.h"
#include "renderer/GLStateCache.h"

namespace tessera {

namespace {

// The context made current on this thread through setCurrentContext; contexts made current by
// other means are not seen here.
thread_local EAGLContext* t_current = nullptr;

// Matches only whole space-separated names, so "EGL_X" is not found in a list that holds only
// "EGL_X_more". A null list counts as having no extensions.
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// One display for the process: EGL reference-counts nothing, and terminating
// it under a live context would pull the ground from under the engine.
EGLDisplay headlessDisplay(bool* surfaceless)
{
    // Initialisation is tried once per process; after a failure every later call returns
    // EGL_NO_DISPLAY without trying again.
    static EGLDisplay s_display = EGL_NO_DISPLAY;
    static bool s_surfaceless = false;
    static bool s_tried = false;
    if (!s_tried)
    {
        s_tried = true;
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        EGLDisplay display = EGL_NO_DISPLAY;
        // The Mesa surfaceless platform is preferred. When it is missing, or getting its display
        // fails, the default display is used.
        if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        {
            auto getPlatformDisplay =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay)
                display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        if (display == EGL_NO_DISPLAY)
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor))
        {
            s_display = display;
            // Surfaceless contexts are used only when the initialised display advertises
            // EGL_KHR_surfaceless_context; otherwise createHeadless needs a pbuffer.
            s_surfaceless = hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
        }
        else
        {
            tessera::log("tessera: EGL display unavailable (0x%04X)", eglGetError());
        }
    }
    if (surfaceless)
        *surfaceless = s_surfaceless;
    return s_display;
}

bool chooseConfig(EGLDisplay display, const GLContextAttrs& attrs, EGLConfig* config)
{
    // Colour, depth and stencil sizes act as minimums to eglChooseConfig. Multisampling is
    // excluded, and the configuration must render ES 2 and support pbuffers.
    const EGLint wanted[] = {EGL_RED_SIZE,
                             attrs.redBits,
                             EGL_GREEN_SIZE,
                             attrs.greenBits,
                             EGL_BLUE_SIZE,
                             attrs.blueBits,
                             EGL_ALPHA_SIZE,
                             attrs.alphaBits,
                             EGL_DEPTH_SIZE,
                             attrs.depthBits,
                             EGL_STENCIL_SIZE,
                             attrs.stencilBits,
                             EGL_SAMPLE_BUFFERS,
                             0,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES2_BIT,
                             EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    // At most 64 candidates are considered.
    if (!eglChooseConfig(display, wanted, configs, 64, &count) || count == 0)
        return false;
    // EGL sorts deeper colour first; prefer the configuration that matches exactly.
    *config = configs[0];
    // Falls back to the first candidate when none matches all six sizes exactly.
    for (EGLint i = 0; i < count; ++i)
    {
        EGLint r = 0, g = 0, b = 0, a = 0, d = 0, s = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &d);
        eglGetConfigAttrib(display, configs[i], EGL_STENCIL_SIZE, &s);
        if (r == attrs.redBits && g == attrs.greenBits && b == attrs.blueBits && a == attrs.alphaBits &&
            d == attrs.depthBits && s == attrs.stencilBits)
        {
            *config = configs[i];
            break;
        }
    }
    return true;
}

} // namespace

EAGLContext* EAGLContext::createHeadless(const GLContextAttrs& attrs, EAGLContext* sharegroup)
{
    bool surfaceless = false;
    EGLDisplay display = headlessDisplay(&surfaceless);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // Binds ES as the client API for this thread before creating the context.
    TS_RETURN_IF(!eglBindAPI(EGL_OPENGL_ES_API), nullptr, "tessera: EGL has no OpenGL ES API");
    EGLConfig config = nullptr;
    TS_RETURN_IF(!chooseConfig(display, attrs, &config), nullptr,
                 "tessera: no EGL configuration for RGBA %d%d%d%d depth %d stencil %d", attrs.redBits, attrs.greenBits,
                 attrs.blueBits, attrs.alphaBits, attrs.depthBits, attrs.stencilBits);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // Only a headless context can act as the share group; a windowed one, or one with no EGL
    // context, gives an unshared context.
    EGLContext share = (sharegroup && sharegroup->_context && !sharegroup->_window)
                           ? static_cast<EGLContext>(sharegroup->_context)
                           : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, share, contextAttribs);
    TS_RETURN_IF(context == EGL_NO_CONTEXT, nullptr, "tessera: eglCreateContext failed (0x%04X)", eglGetError());
    EGLSurface surface = EGL_NO_SURFACE;
    // A failed pbuffer destroys the context just made, so a null return leaves nothing allocated.
    if (!surfaceless)
    {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
        if (surface == EGL_NO_SURFACE)
        {
            tessera::log("tessera: eglCreatePbufferSurface failed (0x%04X)", eglGetError());
            eglDestroyContext(display, context);
            return nullptr;
        }
    }
    auto* result = new EAGLContext();
    result->_display = display;
    result->_context = context;
    result->_surface = surface;
    EGLint value = 0;
    // Records the configuration's actual sizes and sample count, which may exceed what was asked
    // for; an attribute that cannot be queried reads as 0. The new context is not made current.
    int* fields[] = {&result->_configAttrs.redBits,           &result->_configAttrs.greenBits,
                     &result->_configAttrs.blueBits,          &result->_configAttrs.alphaBits,
                     &result->_configAttrs.depthBits,         &result->_configAttrs.stencilBits,
                     &result->_configAttrs.multisamplingCount};
    const EGLint names[] = {EGL_RED_SIZE,   EGL_GREEN_SIZE,   EGL_BLUE_SIZE, EGL_ALPHA_SIZE,
                            EGL_DEPTH_SIZE, EGL_STENCIL_SIZE, EGL_SAMPLES};
    for (size_t i = 0; i < 7; ++i)
        *fields[i] = eglGetConfigAttrib(display, config, names[i], &value) ? value : 0;
    return result;
}

EAGLContext* EAGLContext::createForWindow(GLFWwindow* window)
{
    if (!window)
        return nullptr;
    // Returns null without allocating when GLFW is unavailable.
    const GLFWLibrary* glfw = GLFWLibrary::get();
    if (!glfw)
        return nullptr;
    auto* result = new EAGLContext();
    result->_window = window;
    GLFWwindow* previous = glfw->getCurrentContext();
    // The window's context is made current only long enough to read its bit counts, and GLFW's
    // previous context is then restored. t_current and the GL state cache are not touched.
    glfw->makeContextCurrent(window);
    GLint bits[6] = {};
    const GLenum names[] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        glGetIntegerv(names[i], &bits[i]);
    // Multisampling is not queried and is recorded as 0.
    result->_configAttrs = {bits[0], bits[1], bits[2], bits[3], bits[4], bits[5], 0};
    glfw->makeContextCurrent(previous);
    return result;
}

EAGLContext::~EAGLContext()
{
    // Releasing first keeps t_current from pointing at a deleted object; this only works on the
    // thread where the context is current.
    if (t_current == this)
        setCurrentContext(nullptr);
    // Windowed contexts have no EGL objects, so only headless ones free anything here. The
    // pbuffer, if any, is destroyed after the context.
    if (_context)
    {
        eglDestroyContext(static_cast<EGLDisplay>(_display), static_cast<EGLContext>(_context));
        if (_surface)
            eglDestroySurface(static_cast<EGLDisplay>(_display), static_cast<EGLSurface>(_surface));
    }
}

EAGLContext::EAGLContext() = default;

EAGLContext* EAGLContext::currentContext() { return t_current; }

bool EAGLContext::setCurrentContext(EAGLContext* context)
{
    if (!context)
    {
        // The release goes through the API that made the current context current: GLFW for a
        // window, EGL otherwise.
        if (t_current)
        {
            if (t_current->_window)
                GLFWLibrary::get()->makeContextCurrent(nullptr);
            else
                eglMakeCurrent(static_cast<EGLDisplay>(t_current->_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                               EGL_NO_CONTEXT);
        }
        t_current = nullptr;
        // The state cache is told on every release, even when nothing was current.
        GL::contextChanged();
        return true;
    }
    if (context->_window)
    {
        GLFWLibrary::get()->makeContextCurrent(context->_window);
    }
    else
    {
        // A surfaceless context passes EGL_NO_SURFACE for both draw and read.
        auto surface = static_cast<EGLSurface>(context->_surface);
        if (!eglMakeCurrent(static_cast<EGLDisplay>(context->_display), surface, surface,
                            static_cast<EGLContext>(context->_context)))
        {
            tessera::log("tessera: eglMakeCurrent failed (0x%04X)", eglGetError());
            // On failure t_current keeps its old value.
            return false;
        }
    }
    // Making the same context current again skips reloading extensions and clearing the state
    // cache.
    const bool changed = t_current != context;
    t_current = context;
    if (changed)
    {
        glext::load();
        GL::contextChanged();
    }
    return true;
}

bool EAGLContext::presentRenderbuffer()
{
    if (_window)
    {
        GLFWLibrary::get()->swapBuffers(_window);
        return true;
    }
    // Headless presenting never fails; the result is always true.
    glFlush();
    return true;
}

} // namespace tessera
