/*
 * Keeps one retained vertex buffer and attribute layout per attribute location and points GL's
 * attribute arrays at them. setStream and removeStream manage the buffer references, and use walks
 * the map, ordered by location, to enable and describe each array before a draw.
 */
#include "renderer/VertexIndexData.h"

#include <cstdint>
#include <new>

#include "renderer/GLStateCache.h"
#include "renderer/VertexIndexBuffer.h"

namespace tessera {

VertexData* VertexData::create()
{
    auto* result = new (std::nothrow) VertexData();
    if (result)
        result->autorelease();
    return result;
}

VertexData::~VertexData()
{
    for (auto& entry : _vertexStreams)
        entry.second._buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream)
{
    if (!buffer)
        return false;
    auto found = _vertexStreams.find(stream._semantic);
    if (found != _vertexStreams.end())
    {
        // Retaining the new buffer before releasing the old one keeps a buffer that is set again
        // on the same semantic alive.
        buffer->retain();
        found->second._buffer->release();
        found->second._buffer = buffer;
        found->second._stream = stream;
    }
    else
    {
        buffer->retain();
        _vertexStreams[stream._semantic] = BufferAttribute{buffer, stream};
    }
    return true;
}

void VertexData::removeStream(int semantic)
{
    auto found = _vertexStreams.find(semantic);
    if (found == _vertexStreams.end())
        return;
    found->second._buffer->release();
    _vertexStreams.erase(found);
}

const VertexStreamAttribute* VertexData::getStreamAttribute(int semantic) const
{
    auto found = _vertexStreams.find(semantic);
    return found == _vertexStreams.end() ? nullptr : &found->second._stream;
}

VertexBuffer* VertexData::getStreamBuffer(int semantic) const
{
    auto found = _vertexStreams.find(semantic);
    return found == _vertexStreams.end() ? nullptr : found->second._buffer;
}

void VertexData::use()
{
    uint32_t flags = 0;
    for (const auto& entry : _vertexStreams)
        flags |= 1u << entry.second._stream._semantic;
    GL::enableVertexAttribs(flags);

    GLuint lastVBO = 0;
    bool first = true;
    for (const auto& entry : _vertexStreams)
    {
        const BufferAttribute& element = entry.second;
        const GLuint vbo = element._buffer->getVBO();
        // glVertexAttribPointer reads the buffer bound at call time, so the bind must come first;
        // it is skipped when consecutive streams share a buffer.
        if (first || vbo != lastVBO)
        {
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            lastVBO = vbo;
            first = false;
        }
        const VertexStreamAttribute& attrib = element._stream;
        // The stride is the whole vertex size of the stream's buffer, and the byte offset travels
        // in the pointer argument, as GL expects for buffer-backed arrays.
        glVertexAttribPointer(GLuint(attrib._semantic), attrib._size, GLenum(attrib._type), attrib._normalize,
                              element._buffer->getSizePerVertex(),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(attrib._offset)));
    }
}

} // namespace tessera
