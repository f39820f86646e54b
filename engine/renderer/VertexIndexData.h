#pragma once

#include <cstddef>
#include <map>

#include "core/Ref.h"
#include "platform/GLHeaders.h"

namespace tessera {

class VertexBuffer;

// Where one attribute lies within a vertex of a stream.
struct VertexStreamAttribute
{
    VertexStreamAttribute() = default;
    VertexStreamAttribute(int offset, int semantic, int type, int size, bool normalize = false)
        : _normalize(normalize), _offset(offset), _semantic(semantic), _type(type), _size(size)
    {}

    bool _normalize = false;
    int _offset = 0;
    int _semantic = 0; // the attribute location
    int _type = 0;     // GL component type
    int _size = 0;     // component count
};

// Vertex streams over vertex buffers, one per attribute location.
class VertexData : public Ref
{
public:
    static VertexData* create();

    // Replaces the stream of the attribute's semantic; false for a null buffer.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    void removeStream(int semantic);
    const VertexStreamAttribute* getStreamAttribute(int semantic) const;
    VertexBuffer* getStreamBuffer(int semantic) const;
    size_t getVertexStreamCount() const { return _vertexStreams.size(); }

    // Enables the streams' attribute arrays and points them at their buffers.
    void use();

protected:
    VertexData() = default;
    ~VertexData() override;

    struct BufferAttribute
    {
        VertexBuffer* _buffer;
        VertexStreamAttribute _stream;
    };
    std::map<int, BufferAttribute> _vertexStreams;
};

} // namespace tessera
