#pragma once

#include <cstddef>

// The engine's allocation entry points. Any block they return, and any block of
// the plain system heap, may be released with ccFree.
void* ccMalloc(size_t size);
void* ccCalloc(size_t count, size_t size);
void* ccRealloc(void* ptr, size_t size);
void ccFree(void* ptr);
void* ccMallocNoChunk(size_t size);
void* ccReallocNoChunk(void* ptr, size_t size);
