#pragma once

#include <cstddef>

// Every block of the skeleton runtime goes through these four entry points, which
// forward to the engine allocator without its chunk arena. file and line name the
// caller and are ignored.
void* _spMalloc(size_t size, const char* file, int line);
// Null (nothing zeroed) when count × size overflows or the allocator fails.
void* _spCalloc(size_t count, size_t size, const char* file, int line);
void* _spRealloc(void* pointer, size_t size);
void _spFree(void* pointer);

// Calls of the three allocating entry points since the process started (all threads);
// what a steady-state frame must leave unchanged.
long long _spAllocationCount();
