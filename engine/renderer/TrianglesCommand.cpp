/*
 * Fills a triangles render command from a texture, program state, blend function, index data and
 * model-view matrix, and binds that material at draw time. Both init overloads and initReferencing
 * trim the index count to whole triangles and rehash the material id only when the texture, blend
 * or program state changed. useMaterial reads the matrix through getModelView, so a referenced
 * matrix must still be valid when the command is drawn.
 */
#include "renderer/TrianglesCommand.h"

#include <cstring>
#include <xxhash.h>

#include "core/Log.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace tessera {

TrianglesCommand::TrianglesCommand() { _type = Type::TRIANGLES; }

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
                            const Triangles& triangles, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, flags);

    _triangles = triangles;
    // Only whole triangles are kept: an index count of 8 leaves remainder 2 and becomes 6, and the
    // trimmed indices are never drawn.
    const int remainder = _triangles.indexCount % 3;
    if (remainder != 0)
    {
        const int count = _triangles.indexCount;
        _triangles.indexCount = count - remainder;
        log("Resize indexCount from %d to %d, size must be multiple times of 3", count, _triangles.indexCount);
    }
    _mv = mv;
    // Clearing the reference makes getModelView return the copy just stored, even if this command
    // was last set up by initReferencing.
    _mvReference = nullptr;

    // Hashing is skipped when nothing that feeds the id changed, so a command reused each frame
    // with the same material keeps its id.
    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState)
    {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void TrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, BlendFunc blendType,
                            const Triangles& triangles, const Mat4& mv, uint32_t flags)
{
    init(globalOrder, texture ? texture->getName() : 0, glProgramState, blendType, triangles, mv, flags);
    // Set after the delegated init, which leaves the alpha texture untouched; a null texture gives
    // name 0 and no alpha texture.
    _alphaTextureID = texture ? texture->getAlphaTextureName() : 0;
}

void TrianglesCommand::initReferencing(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                                       BlendFunc blendType, const Triangles& triangles, const Mat4* mv, uint32_t flags)
{
    // mv is dereferenced here, so it must not be null; only the pointer is kept and _mv is left as
    // it was.
    RenderCommand::init(globalOrder, *mv, flags);
    _triangles = triangles;
    const int remainder = _triangles.indexCount % 3;
    if (remainder != 0)
    {
        const int count = _triangles.indexCount;
        _triangles.indexCount = count - remainder;
        log("Resize indexCount from %d to %d, size must be multiple times of 3", count, _triangles.indexCount);
    }
    _mvReference = mv;
    const GLuint textureID = texture ? texture->getName() : 0;
    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState)
    {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
    _alphaTextureID = texture ? texture->getAlphaTextureName() : 0;
}

void TrianglesCommand::generateMaterialID()
{
    // Hashed as laid out in memory on the device: pointer, texture, blend, padding.
    struct
    {
        void* glProgramState;
        uint32_t textureId;
        uint32_t src;
        uint32_t dst;
        uint32_t padding;
    } hashMe;
    static_assert(sizeof(hashMe) == 24, "material record layout");
    // Zeroing first gives the padding a defined value, so equal program state, texture and blend
    // fields always hash to equal ids.
    std::memset(&hashMe, 0, sizeof(hashMe));
    hashMe.glProgramState = _glProgramState;
    hashMe.textureId = _textureID;
    hashMe.src = _blendType.src;
    hashMe.dst = _blendType.dst;
    _materialID = XXH32(&hashMe, sizeof(hashMe), 0);
}

void TrianglesCommand::useMaterial() const
{
    GL::bindTexture2D(_textureID);
    // Unit 1 is touched only when the texture had an alpha texture; name 0 means none.
    if (_alphaTextureID > 0)
        GL::bindTexture2DN(1, _alphaTextureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState)
        _glProgramState->apply(getModelView());
}

} // namespace tessera
