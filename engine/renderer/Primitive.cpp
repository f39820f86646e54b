/*
 * A primitive retains its vertex data and its optional index buffer, and draws a range of them.
 * Draw binds the vertex data, then draws _count elements from _start, using indices when there is
 * an index buffer and plain arrays when there is not. It unbinds both buffer targets afterwards.
 */
#include "renderer/Primitive.h"

#include <cstdint>
#include <new>

#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

namespace tessera {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type)
{
    return createWith(new (std::nothrow) Primitive(),
                      [&](Primitive* result) { return result->init(verts, indices, type); });
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type)
{
    // Vertex data is required, but the index buffer may be null.
    if (!verts)
        return false;
    if (verts != _verts)
    {
        // Each new buffer is retained before the old one is released.
        verts->retain();
        if (_verts)
            _verts->release();
        _verts = verts;
    }
    if (indices != _indices)
    {
        if (indices)
            indices->retain();
        if (_indices)
            _indices->release();
        _indices = indices;
    }
    _type = type;
    return true;
}

Primitive::~Primitive()
{
    if (_verts)
        _verts->release();
    if (_indices)
        _indices->release();
}

void Primitive::draw()
{
    if (!_verts)
        return;
    _verts->use();
    if (_indices)
    {
        const GLenum type =
            _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        // The start is an index count, and glDrawElements wants a byte offset into the bound index
        // buffer. For example, a start of 10 with 16-bit indices, at 2 bytes each, gives 20.
        const uintptr_t offset = uintptr_t(_start) * uintptr_t(_indices->getSizePerIndex());
        glDrawElements(GLenum(_type), _count, type, reinterpret_cast<const void*>(offset));
    }
    else
    {
        glDrawArrays(GLenum(_type), _start, _count);
    }
    // Both targets are cleared, so a later draw cannot pick up these buffers by accident.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace tessera
