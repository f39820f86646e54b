/*
 * Hands each skeleton draw render commands, vertices and indices from growing stores, and recycles
 * them in bulk. Requests from the main thread always get its own pool, which starts larger. Other
 * threads take the first pool in a mutex-guarded list whose count is 0, and when release brings
 * the count back to 0 it clears the pool. When a store must grow, the commands already handed out
 * are pointed at the moved data, so a recorded command keeps drawing the same vertices and
 * indices.
 */
#include "editor-support/skeleton/BatchThreadPool.h"

#include <functional>
#include <thread>

#include "core/Director.h"
#include "core/VertexTypes.h"
#include "editor-support/skeleton/SkeletonArrays.h"
#include "editor-support/skeleton/TwoColorTrianglesCommand.h"

using namespace tessera;

namespace skel {

uint64_t BatchThreadPool::_mainThreadID = 0;
BatchThreadPool* BatchThreadPool::_mainPool = nullptr;
std::vector<BatchThreadPool*>* BatchThreadPool::_pool = new std::vector<BatchThreadPool*>();
std::mutex BatchThreadPool::_mutex;
std::vector<BatchThreadPool*> BatchThreadPool::_autoreleaseVec;

namespace {

// Pools over the main thread's start larger: it draws every skeleton when drawing is not threaded.
struct Sizes
{
    uint32_t commands, twoColorCommands, vertices, twoColorVertices, indices;
};
constexpr Sizes kMainSizes{1000, 1000, 10000, 10000, 6000};
constexpr Sizes kWorkerSizes{50, 50, 500, 500, 300};

// The same place in a store that moved from oldBase to newBase.
template <typename T> T* rebased(T* pointer, const void* oldBase, const void* newBase)
{
    // Works in bytes: a pointer 24 bytes into the old store comes back 24 bytes into the new one.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(oldBase);
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(newBase) + offset);
}

} // namespace

void BatchThreadPool::init()
{
    // Must run before any pool is built, because the constructor compares its key with this value
    // to choose kMainSizes.
    _mainThreadID = currentThreadKey();
    if (!_mainPool)
        _mainPool = new BatchThreadPool(_mainThreadID);
}

uint64_t BatchThreadPool::currentThreadKey() { return std::hash<std::thread::id>()(std::this_thread::get_id()); }

BatchThreadPool* BatchThreadPool::getPool(uint64_t key, SkeletonRenderer* renderer)
{
    // The main pool bypasses both the lock and the count; resetMainFree resets it instead.
    if (key == _mainThreadID)
        return _mainPool;
    std::lock_guard<std::mutex> lock(_mutex);
    BatchThreadPool* found = nullptr;
    // A count of 0 means free. A pool at -1 is still being cleared by release, so it is skipped.
    for (BatchThreadPool* pool : *_pool)
        if (pool->_refCount.load() == 0)
        {
            found = pool;
            break;
        }
    if (!found)
    {
        // Built after init, a key that is not the main thread's gets kWorkerSizes.
        found = new BatchThreadPool(key);
        _pool->push_back(found);
    }
    found->_threadKey = key;
    found->_owner = renderer;
    // The count goes from 0 to 1 under the lock, so two getPool calls cannot claim the same pool.
    found->_refCount.fetch_add(1);
    return found;
}

// Not locked, so it is meant for the main thread; a pool pushed twice is released twice.
void BatchThreadPool::autoreleaseAfterDraw(BatchThreadPool* pool) { _autoreleaseVec.push_back(pool); }

void BatchThreadPool::autoreleaseAll()
{
    for (BatchThreadPool* pool : _autoreleaseVec)
        pool->release();
    _autoreleaseVec.clear();
}

void BatchThreadPool::resetMainFree()
{
    if (_mainPool)
        _mainPool->clear();
}

void BatchThreadPool::onSwitchDisableThread()
{
    if (Director::getInstance()->isSkeletonThreadDrawEnabled())
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<BatchThreadPool*>& pools = *_pool;
    size_t remaining = pools.size();
    // Walking from the end, idle pools (count 0 or below) are deleted until 10 remain. With 14
    // pools and idle ones at 13, 12, 8 and 3, exactly those four are deleted.
    for (size_t i = pools.size(); i-- > 0;)
    {
        if (remaining <= 10)
            break;
        if (pools[i]->_refCount.load() <= 0)
        {
            delete pools[i];
            pools[i] = nullptr;
            --remaining;
        }
    }
    // Removes the nulled slots while keeping the remaining pools in their order.
    std::vector<BatchThreadPool*> kept;
    kept.reserve(remaining);
    for (BatchThreadPool* pool : pools)
        if (pool)
            kept.push_back(pool);
    pools.swap(kept);
}

std::vector<BatchThreadPool*> BatchThreadPool::getPools()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Returns a copy, so callers can iterate while other threads take or add pools.
    return *_pool;
}

BatchThreadPool::BatchThreadPool(uint64_t threadKey) : _threadKey(threadKey)
{
    const Sizes& sizes = threadKey == _mainThreadID ? kMainSizes : kWorkerSizes;
    _triangleCommands.reserve(sizes.commands);
    for (uint32_t i = 0; i < sizes.commands; ++i)
        _triangleCommands.push_back(new Command());
    _twoColorCommands.reserve(sizes.twoColorCommands);
    for (uint32_t i = 0; i < sizes.twoColorCommands; ++i)
        _twoColorCommands.push_back(new TwoColorTrianglesCommand());
    // The stores are sized up front, and every used count starts at 0.
    _vertexStore.resize(sizes.vertices);
    _twoColorVertexStore.resize(sizes.twoColorVertices);
    _indexStore = spUnsignedShortArray_create(static_cast<int>(sizes.indices));
}

BatchThreadPool::~BatchThreadPool()
{
    for (Command* command : _triangleCommands)
        delete command;
    for (TwoColorTrianglesCommand* command : _twoColorCommands)
        delete command;
    spUnsignedShortArray_dispose(_indexStore);
}

void BatchThreadPool::retain() { _refCount.fetch_add(1); }

void BatchThreadPool::release()
{
    // Done in two steps: only the caller that finds exactly 0 can swap it to -1. That one thread
    // clears the pool, and others see it as busy until clear stores 0.
    _refCount.fetch_sub(1);
    int expected = 0;
    if (_refCount.compare_exchange_strong(expected, -1))
        clear();
}

void BatchThreadPool::clear()
{
    // Storage and command objects stay allocated; only the used counts go back, so the next draw
    // reuses them.
    _usedTriangleCommands = 0;
    _usedTwoColorCommands = 0;
    _usedVertices = 0;
    _usedTwoColorVertices = 0;
    if (_indexStore)
        _indexStore->size = 0;
    _recordedCommands.clear();
    _threadKey = 0;
    _owner = nullptr;
    // Last: a count of 0 makes the pool free for getPool.
    _refCount.store(0);
}

TrianglesCommand* BatchThreadPool::nextFreeCommand()
{
    if (_usedTriangleCommands >= _triangleCommands.size())
    {
        // Grows to 2n + 1, so 50 commands become 101. Each command is a separate allocation, so
        // pointers already handed out stay valid.
        const size_t grown = _triangleCommands.size() * 2 + 1;
        while (_triangleCommands.size() < grown)
            _triangleCommands.push_back(new Command());
    }
    return _triangleCommands[_usedTriangleCommands++];
}

TwoColorTrianglesCommand* BatchThreadPool::nextFreeTwoColorCommand()
{
    if (_usedTwoColorCommands >= _twoColorCommands.size())
    {
        const size_t grown = _twoColorCommands.size() * 2 + 1;
        while (_twoColorCommands.size() < grown)
            _twoColorCommands.push_back(new TwoColorTrianglesCommand());
    }
    TwoColorTrianglesCommand* command = _twoColorCommands[_usedTwoColorCommands++];
    // A reused command may still carry the flag from its previous draw.
    command->setForceFlush(false);
    return command;
}

V3F_C4B_T2F* BatchThreadPool::allocateVertices(uint32_t count)
{
    if (_vertexStore.size() - _usedVertices < count)
    {
        const V3F_C4B_T2F* oldBase = _vertexStore.data();
        // The new size is 2 × (size + count) + 1: 500 slots with 480 used and a request of 30
        // become 1061.
        _vertexStore.resize(2 * (_vertexStore.size() + count) + 1);
        // Handed-out commands keep addressing the same vertices.
        for (uint32_t i = 0; i < _usedTriangleCommands; ++i)
        {
            TrianglesCommand::Triangles& triangles = _triangleCommands[i]->triangles();
            if (triangles.verts)
                triangles.verts = rebased(triangles.verts, oldBase, _vertexStore.data());
        }
    }
    // Only commands are rebased, so a vertex pointer from an earlier call that the caller still
    // holds may not be valid after a growth.
    V3F_C4B_T2F* vertices = _vertexStore.data() + _usedVertices;
    _usedVertices += count;
    return vertices;
}

void BatchThreadPool::deallocateVertices(uint32_t count)
{
    // Gives back the last count vertices, clamped at 0: 10 used and 15 returned leave 0.
    _usedVertices -= count < _usedVertices ? count : _usedVertices;
}

V3F_C4B_C4B_T2F* BatchThreadPool::allocateTwoColorVertices(uint32_t count)
{
    if (_twoColorVertexStore.size() - _usedTwoColorVertices < count)
    {
        const V3F_C4B_C4B_T2F* oldBase = _twoColorVertexStore.data();
        // Same growth rule and rebasing as allocateVertices, applied to the two-colour commands.
        _twoColorVertexStore.resize(2 * (_twoColorVertexStore.size() + count) + 1);
        for (uint32_t i = 0; i < _usedTwoColorCommands; ++i)
        {
            TwoColorTriangles& triangles = _twoColorCommands[i]->_triangles;
            if (triangles.verts)
                triangles.verts = rebased(triangles.verts, oldBase, _twoColorVertexStore.data());
        }
    }
    V3F_C4B_C4B_T2F* vertices = _twoColorVertexStore.data() + _usedTwoColorVertices;
    _usedTwoColorVertices += count;
    return vertices;
}

void BatchThreadPool::deallocateTwoColorVertices(uint32_t count)
{
    _usedTwoColorVertices -= count < _usedTwoColorVertices ? count : _usedTwoColorVertices;
}

unsigned short* BatchThreadPool::allocateIndices(uint32_t count)
{
    const int wanted = static_cast<int>(count);
    if (_indexStore->capacity - _indexStore->size < wanted)
    {
        const unsigned short* oldBegin = _indexStore->items;
        const unsigned short* oldEnd = oldBegin + _indexStore->size;
        // Capacity becomes at least size + count. If the items moved, commands whose indices lie
        // in the old used range are rebased.
        spUnsignedShortArray_ensureCapacity(_indexStore, _indexStore->size + wanted);
        if (_indexStore->items != oldBegin)
            rebaseIndices(oldBegin, oldEnd, _indexStore->items);
    }
    unsigned short* indices = _indexStore->items + _indexStore->size;
    _indexStore->size += wanted;
    return indices;
}

void BatchThreadPool::rebaseIndices(const unsigned short* oldBegin, const unsigned short* oldEnd,
                                    const unsigned short* newBegin)
{
    // Only indices taken from this store move; an attachment's own lists stay where they are.
    const auto inside = [&](const unsigned short* p) {
        // The range is half-open, so a list that starts exactly at oldEnd does not count as taken
        // from the store.
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        return at >= reinterpret_cast<uintptr_t>(oldBegin) && at < reinterpret_cast<uintptr_t>(oldEnd);
    };
    for (uint32_t i = 0; i < _usedTriangleCommands; ++i)
    {
        TrianglesCommand::Triangles& triangles = _triangleCommands[i]->triangles();
        if (inside(triangles.indices))
            triangles.indices = rebased(triangles.indices, oldBegin, newBegin);
    }
    for (uint32_t i = 0; i < _usedTwoColorCommands; ++i)
    {
        TwoColorTriangles& triangles = _twoColorCommands[i]->_triangles;
        if (inside(triangles.indices))
            triangles.indices = rebased(triangles.indices, oldBegin, newBegin);
    }
}

// These are kept only until clear, and the pool never deletes them.
void BatchThreadPool::addCommandForRenderer(RenderCommand* command) { _recordedCommands.push_back(command); }

// Returns 0 while no index store exists.
int BatchThreadPool::getUsedIndices() const { return _indexStore ? _indexStore->size : 0; }

int BatchThreadPool::getIndexCapacity() const { return _indexStore ? _indexStore->capacity : 0; }

} // namespace skel
