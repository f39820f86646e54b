#pragma once

#include <sys/types.h>
#include <vector>

#include "renderer/TrianglesCommand.h"

namespace tessera {

struct V3F_C4B_T2F_Quad;

// Quads drawn as triangles commands over one index array shared by every quad
// command of the process, so that per-frame initialisation allocates nothing.
class QuadCommand : public TrianglesCommand
{
public:
    // The shared index array can address this many indices at most.
    static constexpr int MAX_SHARED_INDICES = 65536;

    QuadCommand();
    ~QuadCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* shader, BlendFunc blendType, V3F_C4B_T2F_Quad* quads,
              ssize_t quadCount, const Mat4& mv, uint32_t flags);
    void init(float globalOrder, Texture2D* texture, GLProgramState* shader, BlendFunc blendType,
              V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags);

    int getQuadCount() const { return _triangles.vertCount / 4; }

    static const unsigned short* getSharedIndices() { return __indices; }
    static int getSharedIndexCapacity() { return __indexCapacity; }

protected:
    void reIndex(int indices);
    Triangles prepareTriangles(V3F_C4B_T2F_Quad* quads, ssize_t quadCount);

    int _indexSize = -1;
    std::vector<unsigned short*> _ownedIndices;

    static int __indexCapacity;
    static unsigned short* __indices;
};

} // namespace tessera
