#pragma once

#include "renderer/TrianglesCommand.h"

namespace tessera {
class Texture2D;
}

namespace skel {

// The indices of every region attachment's quad.
extern unsigned short quadTriangles[6];

// What a region or mesh attachment draws with: its page texture (not retained; the atlas page
// holds it) and one-colour vertices that carry only the texture coordinates. The indices are
// borrowed from the attachment (or quadTriangles).
class AttachmentVertices
{
public:
    AttachmentVertices(tessera::Texture2D* texture, int vertexCount, unsigned short* indices, int indexCount);
    virtual ~AttachmentVertices();
    AttachmentVertices(const AttachmentVertices&) = delete;
    AttachmentVertices& operator=(const AttachmentVertices&) = delete;

    tessera::Texture2D* texture;
    tessera::TrianglesCommand::Triangles triangles;
};

} // namespace skel
