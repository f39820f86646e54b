/*
 * Gives each attachment a zero-filled vertex array of its own size; the index list is stored as
 * given and is never freed here.
 */
#include "editor-support/skeleton/AttachmentVertices.h"

#include "core/VertexTypes.h"

namespace skel {

unsigned short quadTriangles[6] = {0, 1, 2, 2, 3, 0};

AttachmentVertices::AttachmentVertices(tessera::Texture2D* texture_, int vertexCount, unsigned short* indices,
                                       int indexCount)
    : texture(texture_)
{
    // A negative count gives an empty array, and vertCount records the size actually allocated.
    triangles.verts = new tessera::V3F_C4B_T2F[vertexCount > 0 ? vertexCount : 0]();
    triangles.vertCount = vertexCount > 0 ? vertexCount : 0;
    triangles.indices = indices;
    triangles.indexCount = indexCount;
}

AttachmentVertices::~AttachmentVertices() { delete[] triangles.verts; }

} // namespace skel
