/*
 * Applies a pass's vertex input either by binding its vertex array object or, when there is none,
 * by enabling the flagged attribute arrays and applying each stored attribute; unbind undoes the
 * matching half.
 */
#include "renderer/VertexAttribBinding.h"

#include <new>

#include "renderer/GLStateCache.h"

namespace tessera {

VertexAttribBinding* VertexAttribBinding::create()
{
    auto* binding = new (std::nothrow) VertexAttribBinding();
    if (binding)
        binding->autorelease();
    return binding;
}

void VertexAttribBinding::bind()
{
    if (_handle)
    {
        GL::bindVAO(_handle);
        return;
    }
    GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& attribute : _attributes)
        attribute.second.apply();
}

void VertexAttribBinding::unbind()
{
    if (_handle)
    {
        GL::bindVAO(0);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace tessera
