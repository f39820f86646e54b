/* The baseline of bench_startup: the least program that brings up headless
 * OpenGL ES 2 the way the engine does (surfaceless EGL display, an RGBA8888
 * depth-24 stencil-8 configuration, an ES 2 context, a frame buffer with a
 * colour and a depth-stencil render buffer of the view's size), then clears once
 * and presents (a flush, as the engine's headless view does). It links EGL and
 * GLES 2 only. Prints the steady-clock time, in nanoseconds, at which the frame
 * was finished.
 *
 *   startup_bare_egl WIDTH HEIGHT
 */

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Finds a whole, space-separated token rather than a substring. For example, searching
   "EGL_KHR_surfaceless" in "EGL_KHR_surfaceless_context" finds it at the start, but the next
   character is '_', so the match is rejected and the search goes on from p + 1. A null list gives
   0. */
static int hasExtension(const char* list, const char* name)
{
    size_t length = strlen(name);
    for (const char* p = list ? strstr(list, name) : NULL; p; p = strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return 1;
    return 0;
}

int main(int argc, char** argv)
{
    /* Both sizes are taken only when two arguments are given; otherwise 960 by 640 is used. atoi
       turns text that is not a number into 0. */
    const int width = argc > 2 ? atoi(argv[1]) : 960;
    const int height = argc > 2 ? atoi(argv[2]) : 640;

    EGLDisplay display = EGL_NO_DISPLAY;
    /* Tries the surfaceless platform first, through the client extension list queried with no
       display. If that list lacks the extension or the entry point is missing, the default display
       is used. */
    if (hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
    {
        PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
            (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
        if (getPlatformDisplay)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    }
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    /* Each failed step exits with its own code (2 to 6), so a run can tell which stage of bring-up
       failed. */
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_ES_API))
        return 2;
    const int surfaceless = hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");

    const EGLint wanted[] = {EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_ALPHA_SIZE,
                             8,
                             EGL_DEPTH_SIZE,
                             24,
                             EGL_STENCIL_SIZE,
                             8,
                             EGL_SAMPLE_BUFFERS,
                             0,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES2_BIT,
                             EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_NONE};
    EGLConfig config = NULL;
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count == 0)
        return 3;
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT)
        return 4;
    EGLSurface surface = EGL_NO_SURFACE;
    /* Without EGL_KHR_surfaceless_context, a context needs a drawable to become current, so a 1x1
       pbuffer is made. Drawing itself goes to the frame buffer created below, not to this surface. */
    if (!surfaceless)
    {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
    }
    /* With surfaceless contexts both surfaces stay EGL_NO_SURFACE. */
    if (!eglMakeCurrent(display, surface, surface, context))
        return 5;

    GLuint framebuffer = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    /* ES 2 has no combined depth-stencil attachment point, so the one packed render buffer is
       attached twice: once as depth and once as stencil. */
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return 6;

    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    /* The flush stands for the engine's headless present. The glFinish after it waits for the GPU,
       so the timestamp is taken only once the frame is actually done. */
    glFlush();
    glFinish();

    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* The output is "nanoseconds width height", the same line startup_engine_frame prints, so the
       two runs can be compared directly. */
    printf("%lld %d %d\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, width, height);
    fflush(stdout);
    return 0;
}
