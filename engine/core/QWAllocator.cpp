#include "core/QWAllocator.h"

#include <cstdlib>

// System-heap forms; the arenas replace these.
void* ccMalloc(size_t size) { return std::malloc(size); }
void* ccCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* ccRealloc(void* ptr, size_t size) { return std::realloc(ptr, size); }
void ccFree(void* ptr) { std::free(ptr); }
void* ccMallocNoChunk(size_t size) { return std::malloc(size); }
void* ccReallocNoChunk(void* ptr, size_t size) { return std::realloc(ptr, size); }
