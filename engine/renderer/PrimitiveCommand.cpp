/*
 * The command stores the texture, blend pair, program state, primitive and model-view matrix again
 * on each init. Execute binds the texture and sets the blend function through the state cache. It
 * then applies the program state, draws the primitive and adds one batch and the primitive's count
 * to the renderer's statistics.
 */
#include "renderer/PrimitiveCommand.h"

#include "core/Director.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"

namespace tessera {

PrimitiveCommand::PrimitiveCommand() { _type = Type::PRIMITIVE; }

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
                            Primitive* primitive, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, flags);
    // The primitive is stored without being retained, so the caller must keep it alive until
    // execute has run.
    _primitive = primitive;
    _mv = mv;
    // No material id: primitive commands are never merged.
    _textureID = textureID;
    _blendType = blendType;
    _glProgramState = glProgramState;
}

void PrimitiveCommand::execute() const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Without a program state, whichever program is already bound draws the primitive.
    if (_glProgramState)
        _glProgramState->apply(_mv);
    // The texture and blend function are set even when there is no primitive to draw.
    if (!_primitive)
        return;
    _primitive->draw();
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    // This adds the primitive's count, which for an indexed primitive is a number of indices, not
    // of distinct vertices.
    renderer->addDrawnVertices(_primitive->getCount());
}

} // namespace tessera
