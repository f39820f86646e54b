#pragma once

// OpenGL ES 2.0 with the extension entry points the engine uses. The core calls
// link directly; the extension functions are pointers filled when a context is
// made (platform/linux/GLExtensions.cpp) and stay null where the driver lacks them.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace tessera {

extern PFNGLBINDVERTEXARRAYOESPROC glBindVertexArrayOES;
extern PFNGLDELETEVERTEXARRAYSOESPROC glDeleteVertexArraysOES;
extern PFNGLGENVERTEXARRAYSOESPROC glGenVertexArraysOES;
extern PFNGLISVERTEXARRAYOESPROC glIsVertexArrayOES;
extern PFNGLMAPBUFFEROESPROC glMapBufferOES;
extern PFNGLUNMAPBUFFEROESPROC glUnmapBufferOES;
extern PFNGLGETBUFFERPOINTERVOESPROC glGetBufferPointervOES;
extern PFNGLDISCARDFRAMEBUFFEREXTPROC glDiscardFramebufferEXT;

namespace glext {

// Fills the pointers above for the current context; false without a context.
bool load();
bool hasVertexArrayObject();
bool hasDiscardFramebuffer();
// Whether the current context's extension string names the extension.
bool isSupported(const char* name);

} // namespace glext
} // namespace tessera
