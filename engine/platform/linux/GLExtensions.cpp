/*
 * Resolves the OpenGL ES extension functions the engine calls into the global pointers below.
 * load() checks each extension by name in the current context's GL_EXTENSIONS string and asks EGL
 * for a function only when its extension is listed, leaving the pointer null otherwise. The has*
 * queries read those pointers, so they mean something only after load().
 */
#include "platform/GLHeaders.h"

#include <EGL/egl.h>

#include <cstring>

namespace tessera {

// Null until load() runs; every load() sets each pointer again, to null when its extension is
// absent.
PFNGLBINDVERTEXARRAYOESPROC glBindVertexArrayOES = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC glDeleteVertexArraysOES = nullptr;
PFNGLGENVERTEXARRAYSOESPROC glGenVertexArraysOES = nullptr;
PFNGLISVERTEXARRAYOESPROC glIsVertexArrayOES = nullptr;
PFNGLMAPBUFFEROESPROC glMapBufferOES = nullptr;
PFNGLUNMAPBUFFEROESPROC glUnmapBufferOES = nullptr;
PFNGLGETBUFFERPOINTERVOESPROC glGetBufferPointervOES = nullptr;
PFNGLDISCARDFRAMEBUFFEREXTPROC glDiscardFramebufferEXT = nullptr;

namespace glext {

// Only whole space-separated names count: "GL_OES_mapbuffer" found inside "GL_OES_mapbuffer_range"
// ends at '_', so the search resumes one character later. Null or empty names give false.
bool isSupported(const char* name)
{
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name))
    {
        const bool startsWord = p == all || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

namespace {

template <typename T> void resolve(T& slot, const char* name, bool wanted)
{
    slot = wanted ? reinterpret_cast<T>(eglGetProcAddress(name)) : nullptr;
}

} // namespace

bool load()
{
    // With no answer to GL_VERSION nothing is resolved, and the pointers keep their earlier
    // values.
    if (!glGetString(GL_VERSION))
        return false;
    const bool vao = isSupported("GL_OES_vertex_array_object");
    resolve(glBindVertexArrayOES, "glBindVertexArrayOES", vao);
    resolve(glDeleteVertexArraysOES, "glDeleteVertexArraysOES", vao);
    resolve(glGenVertexArraysOES, "glGenVertexArraysOES", vao);
    resolve(glIsVertexArrayOES, "glIsVertexArrayOES", vao);
    const bool map = isSupported("GL_OES_mapbuffer");
    resolve(glMapBufferOES, "glMapBufferOES", map);
    resolve(glUnmapBufferOES, "glUnmapBufferOES", map);
    resolve(glGetBufferPointervOES, "glGetBufferPointervOES", map);
    resolve(glDiscardFramebufferEXT, "glDiscardFramebufferEXT", isSupported("GL_EXT_discard_framebuffer"));
    return true;
}

// glIsVertexArrayOES is not required; only the three calls that create, bind and delete arrays
// are.
bool hasVertexArrayObject() { return glBindVertexArrayOES && glGenVertexArraysOES && glDeleteVertexArraysOES; }

bool hasDiscardFramebuffer() { return glDiscardFramebufferEXT != nullptr; }

} // namespace glext
} // namespace tessera
