/*
 * Declares a reference-counted primitive, made of vertex data, an optional index buffer, a
 * primitive type and a start and count range over them.
 */
#pragma once

#include "core/Ref.h"
#include "platform/GLHeaders.h"

namespace tessera {

class IndexBuffer;
class VertexData;

// Vertex data with an optional index buffer and a primitive type; drawn by
// primitive commands.
class Primitive : public Ref
{
public:
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);

    VertexData* getVertexData() const { return _verts; }
    IndexBuffer* getIndexData() const { return _indices; }
    int getType() const { return _type; }
    // With an index buffer, the start and the count are counted in indices; without one, they are
    // counted in vertices.
    void setStart(int start) { _start = start; }
    // The count starts at 0, so draw issues an empty draw until a count is set.
    void setCount(int count) { _count = count; }
    int getStart() const { return _start; }
    int getCount() const { return _count; }

    void draw();

protected:
    Primitive() = default;
    ~Primitive() override;
    // Fails only when the vertex data is null.
    bool init(VertexData* verts, IndexBuffer* indices, int type);

    VertexData* _verts = nullptr;
    IndexBuffer* _indices = nullptr;
    int _start = 0;
    int _count = 0;
    // Passed to the GL as a GLenum, for example GL_TRIANGLES.
    int _type = 0;
};

} // namespace tessera
