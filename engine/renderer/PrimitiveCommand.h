/*
 * Declares the command that draws one primitive with a texture, a blend pair, a program state and
 * a model-view matrix.
 */
#pragma once

#include "core/BlendFunc.h"
#include "core/math/Mat4.h"
#include "platform/GLHeaders.h"
#include "renderer/RenderCommand.h"

namespace tessera {

class GLProgramState;
class Primitive;

// Draws a primitive of vertex and index buffers; never merged with others.
class PrimitiveCommand : public RenderCommand
{
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              Primitive* primitive, const Mat4& mv, uint32_t flags);

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

    void execute() const;

protected:
    GLuint _textureID = 0;
    // This pointer is not owned; init only copies it.
    GLProgramState* _glProgramState = nullptr;
    // In GL, 1 is GL_ONE and 0 is GL_ZERO, so by default the source replaces the destination.
    BlendFunc _blendType{1u, 0u};
    // This pointer is not owned either; the primitive must outlive the frame it is drawn in.
    Primitive* _primitive = nullptr;
    Mat4 _mv;
};

} // namespace tessera
