#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/VertexTypes.h"
#include "editor-support/skeleton/TwoColorTrianglesCommand.h"
#include "renderer/TrianglesCommand.h"

struct spUnsignedShortArray;

namespace tessera {
class RenderCommand;
} // namespace tessera

namespace skel {

class SkeletonRenderer;

// Commands, vertices and indices one skeleton draw takes from, reused after each clearing. The
// main thread has one pool of its own; worker tasks take free pools from a shared list, and a
// pool's count keeps its commands intact until every frame that submitted them has been rendered.
class BatchThreadPool
{
public:
    // The main thread's pool; call on the main thread.
    static void init();
    // The main pool for the main thread's key; else a free pool of the list (or a new one) taken
    // for renderer with a count of 1.
    static BatchThreadPool* getPool(uint64_t key, SkeletonRenderer* renderer);
    static uint64_t currentThreadKey();
    static uint64_t getMainThreadKey() { return _mainThreadID; }
    static BatchThreadPool* getMainPool() { return _mainPool; }
    // Main thread: released once after the frame being drawn.
    static void autoreleaseAfterDraw(BatchThreadPool* pool);
    static void autoreleaseAll();
    static void resetMainFree();
    // Deletes idle pools from the end of the list while more than 10 remain, unless threaded
    // drawing is on again.
    static void onSwitchDisableThread();
    // A snapshot of the shared list, in creation order.
    static std::vector<BatchThreadPool*> getPools();

    explicit BatchThreadPool(uint64_t threadKey);
    ~BatchThreadPool();
    BatchThreadPool(const BatchThreadPool&) = delete;
    BatchThreadPool& operator=(const BatchThreadPool&) = delete;

    void retain();
    // The release that reaches 0 clears the pool, which makes it free.
    void release();
    int getReferenceCount() const { return _refCount.load(); }
    void clear();

    tessera::TrianglesCommand* nextFreeCommand();
    TwoColorTrianglesCommand* nextFreeTwoColorCommand();
    tessera::V3F_C4B_T2F* allocateVertices(uint32_t count);
    void deallocateVertices(uint32_t count);
    V3F_C4B_C4B_T2F* allocateTwoColorVertices(uint32_t count);
    void deallocateTwoColorVertices(uint32_t count);
    unsigned short* allocateIndices(uint32_t count);
    void addCommandForRenderer(tessera::RenderCommand* command);

    const std::vector<tessera::RenderCommand*>& getRecordedCommands() const { return _recordedCommands; }
    SkeletonRenderer* getOwner() const { return _owner; }
    uint64_t getThreadKey() const { return _threadKey; }
    uint32_t getUsedVertices() const { return _usedVertices; }
    size_t getVertexCapacity() const { return _vertexStore.size(); }
    uint32_t getUsedTwoColorVertices() const { return _usedTwoColorVertices; }
    size_t getTwoColorVertexCapacity() const { return _twoColorVertexStore.size(); }
    uint32_t getUsedCommands() const { return _usedTriangleCommands; }
    uint32_t getUsedTwoColorCommands() const { return _usedTwoColorCommands; }
    // The index-th command handed out since the last clearing.
    tessera::TrianglesCommand* getCommand(uint32_t index) const { return _triangleCommands[index]; }
    TwoColorTrianglesCommand* getTwoColorCommand(uint32_t index) const { return _twoColorCommands[index]; }
    int getUsedIndices() const;
    int getIndexCapacity() const;

private:
    // Lets the pool move a handed-out command's arrays when a store moves.
    class Command : public tessera::TrianglesCommand
    {
    public:
        Triangles& triangles() { return _triangles; }
    };

    void rebaseIndices(const unsigned short* oldBegin, const unsigned short* oldEnd, const unsigned short* newBegin);

    std::vector<Command*> _triangleCommands;
    uint32_t _usedTriangleCommands = 0;
    std::vector<tessera::V3F_C4B_T2F> _vertexStore;
    uint32_t _usedVertices = 0;
    std::vector<TwoColorTrianglesCommand*> _twoColorCommands;
    uint32_t _usedTwoColorCommands = 0;
    std::vector<V3F_C4B_C4B_T2F> _twoColorVertexStore;
    uint32_t _usedTwoColorVertices = 0;
    spUnsignedShortArray* _indexStore = nullptr;
    std::vector<tessera::RenderCommand*> _recordedCommands;

    std::atomic<int> _refCount{0};
    uint64_t _threadKey = 0;
    SkeletonRenderer* _owner = nullptr;

    static uint64_t _mainThreadID;
    static BatchThreadPool* _mainPool;
    static std::vector<BatchThreadPool*>* _pool; // never destroyed: the pools live to the end of the process
    static std::mutex _mutex;
    static std::vector<BatchThreadPool*> _autoreleaseVec;
};

} // namespace skel
