/*
 * Holds the buffer helpers that quad drawing shares. One helper writes the two-triangle index
 * pattern for consecutive quads. Another points the GL vertex attributes at interleaved position,
 * colour and texture coordinate records. The last tries to upload through a buffer mapping and
 * reports failure, so the caller can upload another way.
 */
#include "renderer/QuadBuffers.h"

#include <cstring>

#include "core/VertexTypes.h"

namespace tessera {

void fillQuadIndices(GLushort* indices, ssize_t quadCount)
{
    for (ssize_t i = 0; i < quadCount; ++i)
    {
        // Quad i uses vertices 4i to 4i+3. For example, quad 2 gives 8, 9, 10, 11, 10, 9. The
        // 16-bit cast wraps once 4i passes 65535, so at most 16384 quads get distinct indices.
        const auto first = static_cast<GLushort>(i * 4);
        GLushort* quad = indices + i * 6;
        quad[0] = first;
        quad[1] = static_cast<GLushort>(first + 1);
        quad[2] = static_cast<GLushort>(first + 2);
        quad[3] = static_cast<GLushort>(first + 3);
        quad[4] = static_cast<GLushort>(first + 2);
        quad[5] = static_cast<GLushort>(first + 1);
    }
}

namespace {

// Position (of `coordinates` floats), colour and texture coordinates of
// interleaved Vertex records at attribute locations 0, 1 and 2.
template <typename Vertex> void setAttribPointers(size_t base, GLint coordinates)
{
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    // The base is a byte offset into the bound array buffer, turned into a pointer because that is
    // the form glVertexAttribPointer takes.
    const auto at = [base](size_t offset) { return reinterpret_cast<GLvoid*>(base + offset); };
    glVertexAttribPointer(0, coordinates, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, vertices)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, texCoords)));
}

} // namespace

void setV3F_C4B_T2FAttribPointers(size_t base) { setAttribPointers<V3F_C4B_T2F>(base, 3); }

void setV2F_C4B_T2FAttribPointers(size_t base) { setAttribPointers<V2F_C4B_T2F>(base, 2); }

bool copyThroughMapping(GLenum target, const void* data, size_t bytes)
{
    if (bytes == 0)
        return true;
    // The mapping entry point can be null when the extension is missing, and then the caller falls
    // back to a plain upload.
    if (void* buffer = glMapBufferOES ? glMapBufferOES(target, GL_WRITE_ONLY_OES) : nullptr)
    {
        std::memcpy(buffer, data, bytes);
        // A GL_FALSE from unmap means the buffer's contents were lost, so the copy counts as
        // failed.
        if (glUnmapBufferOES(target) == GL_TRUE)
            return true;
    }
    // Every pending error is drained, so the caller's next glGetError does not report this
    // attempt.
    while (glGetError() != GL_NO_ERROR)
    {}
    return false;
}

} // namespace tessera
