#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/Ref.h"
#include "platform/GLHeaders.h"
#include "renderer/GLProgramState.h"

namespace tessera {

// The vertex attribute set-up a pass binds before drawing: a vertex array
// object, or else the attribute arrays to enable and the pointers to set.
class VertexAttribBinding : public Ref
{
public:
    // An empty binding (no vertex array object, no attributes); autoreleased.
    static VertexAttribBinding* create();

    void bind();
    void unbind();

    GLuint getVAO() const { return _handle; }
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }

protected:
    VertexAttribBinding() = default;
    ~VertexAttribBinding() override = default;

    GLuint _handle = 0;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags = 0;
};

} // namespace tessera
