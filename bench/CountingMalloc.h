#pragma once

// Counts the heap allocations a bench program makes while s_countMalloc is
// set. Every heap allocation goes through malloc (operator new included);
// where no sanitizer owns malloc, the calls made while counting are counted,
// and COUNTING_MALLOC is defined. Include it in one file of a program only.
#include <atomic>
#include <cstddef>

#include "core/Sanitizers.h"

inline std::atomic<long> s_allocations{0};

#if !defined(TS_ADDRESS_SANITIZER)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
inline std::atomic<bool> s_countMalloc{false};
void* malloc(size_t size)
{
    if (s_countMalloc.load(std::memory_order_relaxed))
        s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    if (s_countMalloc.load(std::memory_order_relaxed))
        s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size)
{
    if (s_countMalloc.load(std::memory_order_relaxed))
        s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
}
#define COUNTING_MALLOC 1
#endif
