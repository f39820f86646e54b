/*
 * Routes every skeleton-runtime allocation to the engine allocator's no-chunk calls and counts
 * each allocating call in one relaxed atomic counter. The string helpers allocate through
 * _spMalloc, so their copies are counted too.
 */
#include "editor-support/skeleton/SkeletonMemory.h"

#include <atomic>
#include <cstring>

#include "core/QWAllocator.h"
#include "editor-support/skeleton/SkeletonInternal.h"

namespace {
std::atomic<long long> s_allocations{0};
} // namespace

void* _spMalloc(size_t size, const char*, int)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return ccMallocNoChunk(size);
}

void* _spCalloc(size_t count, size_t size, const char*, int)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    size_t total = 0;
    // The counter has already risen, even though an overflowing request returns null.
    if (__builtin_mul_overflow(count, size, &total))
        return nullptr;
    void* block = ccMallocNoChunk(total);
    if (block)
        std::memset(block, 0, total);
    return block;
}

void* _spRealloc(void* pointer, size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return ccReallocNoChunk(pointer, size);
}

void _spFree(void* pointer) { ccFree(pointer); }

long long _spAllocationCount() { return s_allocations.load(std::memory_order_relaxed); }

char* _spCopyString(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(_spMalloc(length + 1, __FILE__, __LINE__));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

int _spReplaceString(char** target, const char* text)
{
    // The copy is made before the old string is freed, so text may safely point into *target.
    char* copy = _spCopyString(text);
    _spFree(*target);
    *target = copy;
    // Returns 0 only when a non-null text could not be copied; *target is then null, and the old
    // string is gone.
    return copy || !text;
}
