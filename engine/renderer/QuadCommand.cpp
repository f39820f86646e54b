/*
 * Every quad command draws through one static index array. Each init asks for six indices per
 * quad, and that array grows as needed up to MAX_SHARED_INDICES. When it grows, the old array goes
 * to the command that grew it and is freed in that command's destructor, because commands
 * initialised earlier may still point at it. Init builds the triangles over the shared array and
 * then flags the command when the array cannot cover it.
 */
#include "renderer/QuadCommand.h"

#include <algorithm>
#include <new>

#include "core/Log.h"
#include "core/VertexTypes.h"
#include "renderer/QuadBuffers.h"
#include "renderer/Texture2D.h"

namespace tessera {

int QuadCommand::__indexCapacity = -1;
unsigned short* QuadCommand::__indices = nullptr;

QuadCommand::QuadCommand() = default;

QuadCommand::~QuadCommand()
{
    // The first pointer pushed is null, from the first growth, and delete[] on null does nothing.
    for (unsigned short* indices : _ownedIndices)
        delete[] indices;
}

TrianglesCommand::Triangles QuadCommand::prepareTriangles(V3F_C4B_T2F_Quad* quads, ssize_t quadCount)
{
    const int indexCount = static_cast<int>(quadCount * 6);
    // _indexSize starts at -1, so a command's first init always reaches reIndex, even with zero
    // quads.
    if (indexCount > _indexSize)
        reIndex(indexCount);

    Triangles triangles;
    // Verts points at the first quad's top-left vertex, and the quads' vertices follow one another
    // in memory.
    triangles.verts = quads ? &quads->tl : nullptr;
    triangles.indices = __indices;
    triangles.vertCount = static_cast<int>(quadCount * 4);
    triangles.indexCount = indexCount;
    return triangles;
}

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* shader, BlendFunc blendType,
                       V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags)
{
    const Triangles triangles = prepareTriangles(quads, quadCount);
    TrianglesCommand::init(globalOrder, textureID, shader, blendType, triangles, mv, flags);
    // The flag is set when the shared array was never allocated, or when the request goes past its
    // ceiling; then the renderer writes the indices itself.
    _needsQuadIndices = !__indices || triangles.indexCount > __indexCapacity;
}

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgramState* shader, BlendFunc blendType,
                       V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags)
{
    const Triangles triangles = prepareTriangles(quads, quadCount);
    TrianglesCommand::init(globalOrder, texture, shader, blendType, triangles, mv, flags);
    _needsQuadIndices = !__indices || triangles.indexCount > __indexCapacity;
}

void QuadCommand::reIndex(int indices)
{
    const int requested = indices;
    // The first growth allocates at least 2048 indices.
    if (__indexCapacity == -1)
        indices = std::max(indices, 2048);

    // Once at the ceiling a larger request cannot be met by growing: the
    // renderer writes the indices of such a command itself.
    if (indices > __indexCapacity && __indexCapacity < MAX_SHARED_INDICES)
    {
        // The array grows with 25% headroom, capped at the ceiling. For example, a request for
        // 3000 gives 3750, while 60000 would give 75000 and is capped to 65536.
        const int capacity = std::min(static_cast<int>(indices * 1.25), MAX_SHARED_INDICES);
        auto* grown = new (std::nothrow) unsigned short[capacity];
        // On failure, the array and _indexSize are left as they were, so this command tries again
        // on its next init.
        TS_RETURN_VOID_IF(!grown, "tessera: QuadCommand: not enough memory for %d indices", capacity);
        log("tessera: QuadCommand: resizing index size from [%d] to [%d]", __indexCapacity, capacity);
        // Commands initialised earlier still point at the old array.
        _ownedIndices.push_back(__indices);
        __indices = grown;
        __indexCapacity = capacity;
        indices = capacity;
    }

    // The array is refilled on every call, whole quads only. For example, 3750 / 6 = 625 quads,
    // and 65536 / 6 = 10922 quads, which fills 65532 indices.
    fillQuadIndices(__indices, __indexCapacity / 6);

    // Keeping the larger of the two values stops this command from calling reIndex again for
    // requests of the same size, even past the ceiling.
    _indexSize = std::max(indices, requested);
}

} // namespace tessera
