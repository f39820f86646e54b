#pragma once

#include <cstdint>

#include "core/BlendFunc.h"
#include "renderer/TrianglesCommand.h"

namespace tessera {
class GLProgramState;
class Renderer;
class Texture2D;
} // namespace tessera

namespace skel {

class BatchThreadPool;

// Hands one-colour skeleton triangles to the engine's triangles commands, taken from a pool.
class SkeletonBatch
{
public:
    static SkeletonBatch* getInstance();

    tessera::TrianglesCommand* addCommand(BatchThreadPool* pool, tessera::Renderer* renderer, float globalOrder,
                                          tessera::Texture2D* texture, tessera::GLProgramState* glProgramState,
                                          tessera::BlendFunc blendFunc,
                                          const tessera::TrianglesCommand::Triangles& triangles,
                                          const tessera::Mat4& mv, uint32_t flags);
    // Records the command in the pool; the renderer is not touched (worker threads).
    tessera::TrianglesCommand* addCommandInThread(BatchThreadPool* pool, tessera::Renderer* renderer, float globalOrder,
                                                  tessera::Texture2D* texture, tessera::GLProgramState* glProgramState,
                                                  tessera::BlendFunc blendFunc,
                                                  const tessera::TrianglesCommand::Triangles& triangles,
                                                  const tessera::Mat4& mv, uint32_t flags);

private:
    SkeletonBatch();
};

} // namespace skel
