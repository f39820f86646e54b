/*
 * Queues two-colour triangles for the skeleton batcher and keeps the material they are drawn with.
 * When the renderer runs a command, it passes it to SkeletonTwoColorBatch. The batcher can merge a
 * run of commands whose material ID or sharesMaterialWith test matches, and then binds that
 * material once through useMaterial. Each init copies the triangle description and recomputes the
 * material only when texture, alpha texture, blend or program state changed.
 */
#include "editor-support/skeleton/TwoColorTrianglesCommand.h"

#include <cstring>
#include <sys/types.h>
#include <xxhash.h>

#include "core/Log.h"
#include "editor-support/skeleton/SkeletonTwoColorBatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

using namespace tessera;

namespace skel {

TwoColorTrianglesCommand::TwoColorTrianglesCommand()
{
    // The lambda captures this, so the command must stay alive until the renderer has executed it.
    func = [this] { SkeletonTwoColorBatch::getInstance()->batch(this); };
}

void TwoColorTrianglesCommand::init(float globalOrder, GLuint textureName, GLProgramState* programState,
                                    BlendFunc blend, const TwoColorTriangles& triangles, const Mat4& modelView,
                                    uint32_t flags)
{
    // This passes the alpha texture name the command already holds, so re-initialising by name
    // keeps whatever alpha texture an earlier init set.
    initWithNames(globalOrder, textureName, _alphaTextureName, programState, blend, triangles, modelView, flags);
}

void TwoColorTrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgramState* programState,
                                    BlendFunc blend, const TwoColorTriangles& triangles, const Mat4& modelView,
                                    uint32_t flags)
{
    // The alpha texture is part of the material from this call on, not the next one.
    initWithNames(globalOrder, texture ? texture->getName() : 0, texture ? texture->getAlphaTextureName() : 0,
                  programState, blend, triangles, modelView, flags);
}

// Order matters: the base init comes first, then the triangle copy and index trim, and only then
// the material check, which may return early.
void TwoColorTrianglesCommand::initWithNames(float globalOrder, GLuint textureName, GLuint alphaTextureName,
                                             GLProgramState* programState, BlendFunc blend,
                                             const TwoColorTriangles& triangles, const Mat4& modelView, uint32_t flags)
{
    CustomCommand::init(globalOrder, modelView, flags);
    _triangles = triangles;
    // Only whole triangles are drawn; for example an index count of 10 becomes 9 and the log
    // reports 10 to 9.
    if (_triangles.indexCount % 3 != 0)
    {
        const ssize_t count = _triangles.indexCount;
        _triangles.indexCount -= _triangles.indexCount % 3;
        log("Resize indexCount from %zd to %zd, size must be multiple times of 3", count,
            static_cast<ssize_t>(_triangles.indexCount));
    }
    _modelView = modelView;

    GLProgram* program = programState ? programState->getGLProgram() : nullptr;
    // With an unchanged material, the skip-batching flag and material ID stay as the previous init
    // computed them.
    if (_textureName == textureName && _alphaTextureName == alphaTextureName && _blend.src == blend.src &&
        _blend.dst == blend.dst && _programState == programState && _program == program)
        return;
    _textureName = textureName;
    _alphaTextureName = alphaTextureName;
    _blend = blend;
    _programState = programState;
    _program = program;
    // A state with uniforms of its own cannot share a draw with another.
    const bool alone = programState && programState->getUniformCount() > 0;
    setSkipBatching(alone);
    if (alone)
    {
        _materialID = 0;
        return;
    }
    // Zeroing the whole struct first fixes any padding bytes, so two equal materials always hash
    // to the same ID.
    struct
    {
        const void* programState;
        uint32_t texture, alphaTexture, src, dst, program;
    } material;
    std::memset(&material, 0, sizeof material);
    material.programState = programState;
    material.texture = textureName;
    material.alphaTexture = alphaTextureName;
    material.src = blend.src;
    material.dst = blend.dst;
    material.program = program ? program->getProgram() : 0;
    // The hash is seeded with 0; because distinct materials can collide, sharesMaterialWith
    // compares the fields themselves.
    _materialID = XXH32(&material, sizeof material, 0);
}

bool TwoColorTrianglesCommand::sharesMaterialWith(const TwoColorTrianglesCommand& other) const
{
    // The result is false whenever either command is marked to skip batching, even if every field
    // matches.
    return !isSkipBatching() && !other.isSkipBatching() && _textureName == other._textureName &&
           _alphaTextureName == other._alphaTextureName && _blend.src == other._blend.src &&
           _blend.dst == other._blend.dst && _programState == other._programState && _program == other._program;
}

void TwoColorTrianglesCommand::useMaterial() const
{
    // The colour texture goes to the default unit and the alpha texture to unit 1, which is bound
    // only when its name is nonzero.
    GL::bindTexture2D(_textureName);
    if (_alphaTextureName != 0)
        GL::bindTexture2DN(1, _alphaTextureName);
    GL::blendFunc(_blend.src, _blend.dst);
    // With no program state, only textures and blend factors are set and the model-view matrix is
    // not applied.
    if (_programState)
        _programState->apply(_modelView);
}

} // namespace skel
