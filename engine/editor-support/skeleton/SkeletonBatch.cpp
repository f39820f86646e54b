/*
 * Turns one-colour skeleton triangles into engine triangles commands borrowed from a
 * BatchThreadPool. The singleton keeps no state of its own. Each call takes the next free command
 * from the given pool and initialises it with the same arguments. It then either queues the
 * command on the renderer at once or records it in the pool, depending on which of the two methods
 * is called.
 */
#include "editor-support/skeleton/SkeletonBatch.h"

#include "editor-support/skeleton/BatchThreadPool.h"
#include "renderer/Renderer.h"

using namespace tessera;

namespace skel {

SkeletonBatch* SkeletonBatch::getInstance()
{
    // A function-local static is created once even when the first calls race (C++11), and it is
    // never deleted.
    static SkeletonBatch* instance = new SkeletonBatch();
    return instance;
}

// Stateless: one-colour commands belong to the pools, which the renderer's listener clears.
SkeletonBatch::SkeletonBatch() = default;

TrianglesCommand* SkeletonBatch::addCommand(BatchThreadPool* pool, Renderer* renderer, float globalOrder,
                                            Texture2D* texture, GLProgramState* glProgramState, BlendFunc blendFunc,
                                            const TrianglesCommand::Triangles& triangles, const Mat4& mv,
                                            uint32_t flags)
{
    TrianglesCommand* command = pool->nextFreeCommand();
    command->init(globalOrder, texture, glProgramState, blendFunc, triangles, mv, flags);
    // Queued on the renderer immediately, so this form belongs on the thread that owns the
    // renderer.
    renderer->addCommand(command);
    return command;
}

// Differs from addCommand only in its last step; the renderer argument is unnamed and ignored.
TrianglesCommand* SkeletonBatch::addCommandInThread(BatchThreadPool* pool, Renderer*, float globalOrder,
                                                    Texture2D* texture, GLProgramState* glProgramState,
                                                    BlendFunc blendFunc, const TrianglesCommand::Triangles& triangles,
                                                    const Mat4& mv, uint32_t flags)
{
    TrianglesCommand* command = pool->nextFreeCommand();
    command->init(globalOrder, texture, glProgramState, blendFunc, triangles, mv, flags);
    pool->addCommandForRenderer(command);
    return command;
}

} // namespace skel
