/*
 * Declares a render command that keeps, from init, a shader, blend function, texture atlas,
 * texture id and model-view matrix for execute to draw with; the pointers start null and the blend
 * starts as {1, 0}.
 */
#pragma once

#include "core/BlendFunc.h"
#include "core/math/Mat4.h"
#include "platform/GLHeaders.h"
#include "renderer/RenderCommand.h"

namespace tessera {

class GLProgram;
class TextureAtlas;

// Draws every quad of a texture atlas in one call.
class BatchCommand : public RenderCommand
{
public:
    BatchCommand();
    ~BatchCommand() override;

    void init(float globalZOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);

    void execute();

protected:
    GLuint _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType{1u, 0u};
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

} // namespace tessera
