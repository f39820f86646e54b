#pragma once

#include <cstddef>
#include <cstdint>

// The engine's allocation entry points. Any block they return, and any block of
// the plain system heap, may be released with ccFree. Blocks are 16-byte aligned.
// A block from the NoChunk pair is resized only with ccReallocNoChunk or ccRealloc;
// a block from the other entries only with ccRealloc.
void* ccMalloc(size_t size);
void* ccCalloc(size_t count, size_t size);
void* ccRealloc(void* ptr, size_t size);
void ccFree(void* ptr);
void* ccMallocNoChunk(size_t size);
void* ccReallocNoChunk(void* ptr, size_t size);

namespace tessera {
namespace allocator {

// Bytes in use in each arena (small classes, buddy blocks with their headers,
// 128 KiB chunks); blocks served by the system heap are not counted.
struct MemoryUsage
{
    int32_t smallBytes;
    int32_t buddyBytes;
    int32_t fixedBytes;
};

MemoryUsage getMemoryUsage();

} // namespace allocator
} // namespace tessera
