#pragma once

#include <cstdint>

#include "platform/GLHeaders.h"

namespace tessera {

class Texture2D;

namespace GL {

// Vertex attribute flags (bit = attribute location).
enum
{
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_NORMAL = 1 << 6,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        (VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD),
};

constexpr int MAX_ACTIVE_TEXTURE = 16;

// Process-wide mirror of the GL state the renderer changes most (program,
// textures per unit, blend function, VAO, enabled attribute arrays): a call that
// would change nothing makes no GL call. Main (GL) thread only; it reflects one
// context and is emptied by invalidateStateCache.
void invalidateStateCache();
// Forgets everything, the active texture unit too: another context became
// current (the platform's context calls it).
void contextChanged();
void useProgram(GLuint program);
void deleteProgram(GLuint program);
void blendFunc(GLenum sfactor, GLenum dfactor);
void bindTexture2D(GLuint textureId);
// The texture's name on unit 0 and, when it has one, its ETC1 alpha texture on unit 1.
void bindTexture2D(Texture2D* texture);
// Keeps a literal name (bindTexture2D(0)) from being taken for a null texture.
inline void bindTexture2D(int textureId) { bindTexture2D(static_cast<GLuint>(textureId)); }
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
void bindTextureN(GLuint textureUnit, GLuint textureId, GLuint textureType = GL_TEXTURE_2D);
void deleteTexture(GLuint textureId);
void bindVAO(GLuint vaoId);
void enableVertexAttribs(uint32_t flags);
// The attribute arrays the cache has enabled (one bit a location).
uint32_t enabledVertexAttribs();
// Forgets the program, the textures, the active unit and the blend function,
// keeping the attribute arrays and the vertex array object: for code that
// changed those through GL directly (script GL calls).
void forgetBindings();
void setProjectionMatrixDirty();

} // namespace GL
} // namespace tessera
