#pragma once

// Helpers of the skeleton runtime's own sources; not for its users.
#include <climits>
#include <cstring>

#include "editor-support/skeleton/SkeletonMemory.h"

#define SP_NEW(TYPE) static_cast<TYPE*>(_spCalloc(1, sizeof(TYPE), __FILE__, __LINE__))
#define SP_CALLOC(TYPE, COUNT)                                                                                         \
    static_cast<TYPE*>(_spCalloc(static_cast<size_t>(COUNT), sizeof(TYPE), __FILE__, __LINE__))
#define SP_MALLOC(TYPE, COUNT)                                                                                         \
    static_cast<TYPE*>(_spMallocArray(static_cast<size_t>(COUNT), sizeof(TYPE), __FILE__, __LINE__))
#define SP_FREE(POINTER) _spFree(const_cast<void*>(static_cast<const void*>(POINTER)))

// A block of count × size bytes, null when that overflows.
inline void* _spMallocArray(size_t count, size_t size, const char* file, int line)
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
        return nullptr;
    return _spMalloc(total, file, line);
}

// A zeroed scratch block of count items, freed at the end of the scope; items is null when it could
// not be allocated.
template <typename T> struct _spScratch
{
    T* items;
    explicit _spScratch(int count)
        : items(static_cast<T*>(_spCalloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(T), __FILE__, __LINE__)))
    {}
    ~_spScratch() { _spFree(items); }
    _spScratch(const _spScratch&) = delete;
    _spScratch& operator=(const _spScratch&) = delete;
};

// A copy of text (null stays null); null also when the copy cannot be made.
char* _spCopyString(const char* text);
// Frees *target and stores a copy of text; 0 when text was not null and could not be copied.
int _spReplaceString(char** target, const char* text);

// Growth of the runtime's arrays: max(8, size × 1.75 truncated), computed in single precision;
// -1 when the result does not fit a 32-bit count.
inline int _spGrownCapacity(int size)
{
    const float grown = static_cast<float>(size) * 1.75f;
    if (!(grown < 2147483520.0f))
        return -1;
    const int capacity = static_cast<int>(grown);
    return capacity > 8 ? capacity : 8;
}

constexpr float SP_PI = 3.1415926535897932385f;
constexpr float SP_PI2 = SP_PI * 2;
constexpr float SP_DEG_RAD = SP_PI / 180;
constexpr float SP_RAD_DEG = 180 / SP_PI;
