/*
 * Creates fixed-size GL vertex and index buffers and overwrites ranges of them. init reserves
 * storage without data, and each update binds the buffer, copies a clamped range and unbinds it
 * again, leaving the array or element binding at 0.
 */
#include "renderer/VertexIndexBuffer.h"

#include <new>

#include "core/Log.h"

namespace tessera {

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, GLenum usage)
{
    return createWith(new (std::nothrow) VertexBuffer(),
                      [&](VertexBuffer* result) { return result->init(sizePerVertex, vertexNumber, usage); });
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, GLenum usage)
{
    // Negative sizes would turn into a huge allocation request.
    if (sizePerVertex <= 0 || vertexNumber <= 0)
        return false;
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _usage = usage;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // The size is widened to GLsizeiptr before multiplying so the product is not computed in int;
    // the null data pointer only reserves storage, whose contents stay undefined until
    // updateVertices writes them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_sizePerVertex) * _vertexNumber, nullptr, _usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

VertexBuffer::~VertexBuffer()
{
    // A buffer whose init failed still has name 0, which glIsBuffer rejects, so nothing is
    // deleted.
    if (glIsBuffer(_vbo))
    {
        glDeleteBuffers(1, &_vbo);
        _vbo = 0;
    }
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin)
{
    if (!verts || count <= 0)
        return false;
    if (begin < 0)
    {
        tessera::log("Update vertices with begin = %d, will set begin to 0", begin);
        begin = 0;
    }
    // Clamping trims the tail: with 100 vertices, begin 90 and count 20 copy 10; begin 120 gives
    // count -20 and the next check returns false.
    if (count + begin > _vertexNumber)
    {
        tessera::log("updated vertices exceed the max size of vertex buffer, will set count to _vertexNumber-begin");
        count = _vertexNumber - begin;
    }
    // A begin at or past the end leaves nothing to copy.
    if (count <= 0)
        return false;
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Offsets and sizes are in bytes: begin 3 with 16-byte vertices starts at byte 48.
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(begin) * _sizePerVertex, GLsizeiptr(count) * _sizePerVertex, verts);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

IndexBuffer* IndexBuffer::create(IndexType type, int number, GLenum usage)
{
    return createWith(new (std::nothrow) IndexBuffer(),
                      [&](IndexBuffer* result) { return result->init(type, number, usage); });
}

bool IndexBuffer::init(IndexType type, int number, GLenum usage)
{
    if (number <= 0)
        return false;
    _type = type;
    _indexNumber = number;
    _usage = usage;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    // Bytes per index come from the type: 2 for 16-bit, 4 for 32-bit.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(getSizePerIndex()) * _indexNumber, nullptr, _usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

IndexBuffer::~IndexBuffer()
{
    if (glIsBuffer(_vbo))
    {
        glDeleteBuffers(1, &_vbo);
        _vbo = 0;
    }
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin)
{
    if (!indices || count <= 0)
        return false;
    if (begin < 0)
    {
        tessera::log("Update indices with begin = %d, will set begin to 0", begin);
        begin = 0;
    }
    if (count + begin > _indexNumber)
    {
        tessera::log("updated indices exceed the max size of vertex buffer, will set count to _indexNumber-begin");
        // Same clamping as updateVertices, counted in indices.
        count = _indexNumber - begin;
    }
    if (count <= 0)
        return false;
    const int size = getSizePerIndex();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(begin) * size, GLsizeiptr(count) * size, indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

} // namespace tessera
