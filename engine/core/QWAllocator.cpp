// The engine allocator: three arenas carved from the system heap before main, and
// the six entry points over them.
//
// [SECTION] Shared helpers
// [SECTION] Small-block arena (lock-free size classes, per-thread caches)
// [SECTION] Buddy arena
// [SECTION] Chunk arena
// [SECTION] Global arenas and set-up
// [SECTION] Entry points

#include "core/QWAllocator.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/Log.h"
#include "core/QWAllocatorArenas.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tessera {
namespace allocator {

// [SECTION] Shared helpers

std::atomic<int32_t> usedSmallSize{0};
std::atomic<int32_t> usedBuddySize{0};
std::atomic<int32_t> usedFixedSize{0};

namespace {

// Arena memory is one system block to AddressSanitizer; marking the free parts
// lets it report use after ccFree inside the arenas too.
inline void poison(void* ptr, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(ptr, size);
#else
    (void)ptr;
    (void)size;
#endif
}

inline void unpoison(void* ptr, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(ptr, size);
#else
    (void)ptr;
    (void)size;
#endif
}

char* carve(size_t bytes, const char* arena)
{
    void* block = std::aligned_alloc(64, bytes);
    if (!block)
        log("QWAllocator: cannot reserve %zu bytes for the %s arena", bytes, arena);
    return static_cast<char*>(block);
}

// Smallest k with 2^k >= n, for n >= 2.
inline int ceilLog2(size_t n) { return 64 - __builtin_clzll(uint64_t(n - 1)); }

constexpr uint64_t kIndexMask = 0xFFFFFF;
constexpr int kTagShift = 24;
constexpr uint64_t kTagMask = (uint64_t(1) << (64 - kTagShift)) - 1;

inline uint64_t loadLink(const void* block)
{
    return __atomic_load_n(static_cast<const uint64_t*>(block), __ATOMIC_RELAXED);
}

inline void storeLink(void* block, uint64_t link)
{
    __atomic_store_n(static_cast<uint64_t*>(block), link, __ATOMIC_RELAXED);
}

} // namespace

int get_bit_idx(uint32_t value)
{
    if (value == 0 || (value & (value - 1)) != 0)
        return -1;
    return __builtin_ctz(value);
}

uint32_t get_continuous_lowbit(uint32_t mask, int n)
{
    if (n < 2 || n > 32)
        return mask & (0u - mask);
    uint32_t run = mask;
    for (int i = 1; i < n && run != 0; ++i)
        run &= mask >> i;
    return run & (0u - run);
}

// [SECTION] Small-block arena

bool SmallAllocator::init(bool threadCache)
{
    char* base = carve(kArenaBytes, "small-block");
    if (!base)
        return false;
    char* region = base;
    for (int c = kMinClass; c <= kMaxClass; ++c)
    {
        SizeClass& sc = _classes[c];
        const size_t blockBytes = size_t(1) << c;
        sc.count = kSmallPoolSize[c];
        sc.shift = uint32_t(c);
        sc.region = region;
        for (uint32_t i = 0; i < sc.count; ++i)
        {
            char* block = region + (size_t(i) << c);
            storeLink(block, i + 1 < sc.count ? uint64_t(i + 1) : kEmpty);
            poison(block + sizeof(uint64_t), blockBytes - sizeof(uint64_t));
        }
        sc.tag.store(1, std::memory_order_relaxed);
        sc.head.store(0, std::memory_order_release);
        region += size_t(sc.count) << c;
    }
    _base = base;
    _end = base + kArenaBytes;
    _threadCache = threadCache;
    return true;
}

void SmallAllocator::destroy()
{
    if (!_base)
        return;
    unpoison(_base, kArenaBytes);
    std::free(_base);
    _base = _end = nullptr;
    _threadCache = false;
    for (SizeClass& sc : _classes)
    {
        sc.head.store(kEmpty);
        sc.tag.store(1);
        sc.count = 0;
        sc.shift = 0;
        sc.region = nullptr;
    }
}

int SmallAllocator::classForSize(size_t size) { return size <= 16 ? kMinClass : ceilLog2(size); }

int SmallAllocator::classOf(const void* ptr) const
{
    const char* p = static_cast<const char*>(ptr);
    if (p < _classes[6].region)
        return p < _classes[5].region ? 4 : 5;
    if (p < _classes[7].region)
        return 6;
    return p < _classes[8].region ? 7 : 8;
}

void* SmallAllocator::pop(int sizeClass)
{
    SizeClass& sc = _classes[sizeClass];
    uint64_t head = sc.head.load(std::memory_order_acquire);
    while (head != kEmpty)
    {
        char* block = sc.region + ((head & kIndexMask) << sc.shift);
        // The block may already belong to another thread; then the head has changed
        // and the exchange below fails, so the value read here is never used.
        const uint64_t next = loadLink(block);
        if (sc.head.compare_exchange_weak(head, next, std::memory_order_acquire, std::memory_order_acquire))
        {
            usedSmallSize.fetch_add(int32_t(1) << sizeClass, std::memory_order_relaxed);
            unpoison(block, size_t(1) << sizeClass);
            return block;
        }
    }
    return nullptr;
}

size_t SmallAllocator::popBatch(int sizeClass, void** out, size_t max)
{
    SizeClass& sc = _classes[sizeClass];
    uint64_t head = sc.head.load(std::memory_order_acquire);
    while (head != kEmpty && max > 0)
    {
        // While the head still holds this exact word (tags never repeat), nothing
        // below it can have moved, so the chain read here is the one detached below.
        // A link read from a block that has meanwhile been handed out is garbage, but
        // then the head has changed too.
        size_t n = 0;
        uint64_t link = head;
        bool intact = true;
        while (n < max && link != kEmpty)
        {
            const uint64_t index = link & kIndexMask;
            if (index >= sc.count)
            {
                intact = false;
                break;
            }
            char* block = sc.region + (index << sc.shift);
            out[n++] = block;
            link = loadLink(block);
        }
        if (!intact)
        {
            head = sc.head.load(std::memory_order_acquire);
            continue;
        }
        if (sc.head.compare_exchange_weak(head, link, std::memory_order_acquire, std::memory_order_acquire))
        {
            usedSmallSize.fetch_add(int32_t(n << sizeClass), std::memory_order_relaxed);
            return n;
        }
    }
    return 0;
}

void SmallAllocator::pushBatch(int sizeClass, void* const* blocks, size_t count)
{
    if (count == 0)
        return;
    SizeClass& sc = _classes[sizeClass];
    // One fresh tag per block, so each head word this chain can ever produce is new.
    const uint64_t firstTag = sc.tag.fetch_add(count, std::memory_order_relaxed);
    auto word = [&](size_t i) {
        const uint64_t index = uint64_t(static_cast<char*>(blocks[i]) - sc.region) >> sc.shift;
        return (((firstTag + i) & kTagMask) << kTagShift) | (index & kIndexMask);
    };
    for (size_t i = 0; i + 1 < count; ++i)
        storeLink(blocks[i], word(i + 1));
    const uint64_t newHead = word(0);
    uint64_t head = sc.head.load(std::memory_order_relaxed);
    do
    {
        storeLink(blocks[count - 1], head);
    } while (!sc.head.compare_exchange_weak(head, newHead, std::memory_order_release, std::memory_order_relaxed));
    usedSmallSize.fetch_sub(int32_t(count << sizeClass), std::memory_order_relaxed);
}

namespace {

constexpr uint32_t kCacheDepth = 32;
constexpr uint32_t kCacheBatch = 16;
constexpr int kClassCount = SmallAllocator::kMaxClass - SmallAllocator::kMinClass + 1;

struct SmallThreadCache
{
    SmallAllocator* owner;
    bool closed;
    uint32_t count[kClassCount];
    void* blocks[kClassCount][kCacheDepth];
};

// Zero-initialised and trivially destructible, so it stays usable (as "closed")
// after the guard below has flushed it at thread exit. Initial-exec: the engine is
// always linked into the executable, and the general model costs a call per access.
__attribute__((tls_model("initial-exec"))) thread_local SmallThreadCache t_smallCache;

void flushSmallCache(SmallThreadCache& cache)
{
    if (!cache.owner)
        return;
    for (int i = 0; i < kClassCount; ++i)
    {
        cache.owner->pushBatch(SmallAllocator::kMinClass + i, cache.blocks[i], cache.count[i]);
        cache.count[i] = 0;
    }
}

struct SmallThreadCacheGuard
{
    bool armed = false;
    ~SmallThreadCacheGuard()
    {
        flushSmallCache(t_smallCache);
        t_smallCache.owner = nullptr;
        t_smallCache.closed = true;
    }
};

thread_local SmallThreadCacheGuard t_smallCacheGuard;

inline SmallThreadCache* threadCacheOf(SmallAllocator* arena, bool enabled)
{
    if (!enabled)
        return nullptr;
    SmallThreadCache& cache = t_smallCache;
    if (cache.owner == arena)
        return &cache;
    if (cache.owner || cache.closed)
        return nullptr;
    cache.owner = arena;
    t_smallCacheGuard.armed = true;
    return &cache;
}

// The common case of the global arena, kept small enough to inline into the entry
// points: a block of class c from this thread's stock, or null.
inline void* takeCached(const SmallAllocator* arena, int c)
{
    SmallThreadCache& cache = t_smallCache;
    if (cache.owner != arena || cache.count[c - SmallAllocator::kMinClass] == 0)
        return nullptr;
    void* block = cache.blocks[c - SmallAllocator::kMinClass][--cache.count[c - SmallAllocator::kMinClass]];
    unpoison(block, size_t(1) << c);
    return block;
}

inline bool putCached(const SmallAllocator* arena, void* ptr, int c)
{
    SmallThreadCache& cache = t_smallCache;
    uint32_t& n = cache.count[c - SmallAllocator::kMinClass];
    if (cache.owner != arena || n == kCacheDepth)
        return false;
    poison(static_cast<char*>(ptr) + sizeof(uint64_t), (size_t(1) << c) - sizeof(uint64_t));
    cache.blocks[c - SmallAllocator::kMinClass][n++] = ptr;
    return true;
}

} // namespace

void flushThreadCache() { flushSmallCache(t_smallCache); }

void* SmallAllocator::allocate(size_t size)
{
    const int c = classForSize(size);
    if (SmallThreadCache* cache = threadCacheOf(this, _threadCache))
    {
        uint32_t& n = cache->count[c - kMinClass];
        if (n == 0)
            n = uint32_t(popBatch(c, cache->blocks[c - kMinClass], kCacheBatch));
        if (n > 0)
        {
            void* block = cache->blocks[c - kMinClass][--n];
            unpoison(block, size_t(1) << c);
            return block;
        }
        if (c < kMaxClass && cache->count[c + 1 - kMinClass] > 0)
        {
            void* block = cache->blocks[c + 1 - kMinClass][--cache->count[c + 1 - kMinClass]];
            unpoison(block, size_t(2) << c);
            return block;
        }
    }
    else if (void* block = pop(c))
    {
        return block;
    }
    return c < kMaxClass ? pop(c + 1) : nullptr;
}

void SmallAllocator::release(void* ptr)
{
    SmallThreadCache* cache = threadCacheOf(this, _threadCache);
    if (!cache)
    {
        push(ptr);
        return;
    }
    const int c = classOf(ptr);
    uint32_t& n = cache->count[c - kMinClass];
    void** blocks = cache->blocks[c - kMinClass];
    if (n == kCacheDepth)
    {
        // Hand back the older half; the recently freed blocks are the warm ones.
        pushBatch(c, blocks, kCacheBatch);
        std::memmove(blocks, blocks + kCacheBatch, (kCacheDepth - kCacheBatch) * sizeof(void*));
        n -= kCacheBatch;
    }
    poison(static_cast<char*>(ptr) + sizeof(uint64_t), (size_t(1) << c) - sizeof(uint64_t));
    blocks[n++] = ptr;
}

void SmallAllocator::push(void* ptr)
{
    const int c = classOf(ptr);
    SizeClass& sc = _classes[c];
    const uint64_t tag = sc.tag.fetch_add(1, std::memory_order_relaxed) & kTagMask;
    const uint64_t index = uint64_t(static_cast<char*>(ptr) - sc.region) >> sc.shift;
    const uint64_t newHead = (tag << kTagShift) | (index & kIndexMask);
    poison(static_cast<char*>(ptr) + sizeof(uint64_t), (size_t(1) << c) - sizeof(uint64_t));
    uint64_t head = sc.head.load(std::memory_order_relaxed);
    do
    {
        storeLink(ptr, head);
    } while (!sc.head.compare_exchange_weak(head, newHead, std::memory_order_release, std::memory_order_relaxed));
    usedSmallSize.fetch_sub(int32_t(1) << c, std::memory_order_relaxed);
}

void* SmallAllocator::reallocate(void* ptr, size_t size, bool fallback)
{
    if (!contains(ptr))
        return fallback ? std::realloc(ptr, size) : nullptr;
    const size_t capacity = blockSize(ptr);
    if (capacity >= size)
        return ptr;
    void* block = size <= kMaxSize ? allocate(size) : nullptr;
    if (!block)
    {
        if (!fallback)
            return nullptr;
        block = std::malloc(size);
        if (!block)
            return nullptr;
    }
    std::memcpy(block, ptr, capacity);
    release(ptr);
    return block;
}

uint64_t SmallAllocator::headWord(int sizeClass) const
{
    return _classes[sizeClass].head.load(std::memory_order_acquire);
}

size_t SmallAllocator::freeCount(int sizeClass) const
{
    const SizeClass& sc = _classes[sizeClass];
    size_t count = 0;
    for (uint64_t link = sc.head.load(); link != kEmpty && count <= sc.count; ++count)
        link = loadLink(sc.region + ((link & kIndexMask) << sc.shift));
    return count;
}

// [SECTION] Buddy arena

void OrderMutex::relax(int spins)
{
    if (spins >= 100)
        std::this_thread::yield();
#if defined(__x86_64__) || defined(__i386__)
    else
        __builtin_ia32_pause();
#elif defined(__aarch64__)
    else
        asm volatile("yield");
#endif
}

bool BuddyAllocator::init()
{
    for (int k = kMinOrder; k <= kMaxOrder; ++k)
    {
        const size_t bytes = (size_t(4194304) >> k) + 1;
        _orders[k].pairBits = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (!_orders[k].pairBits)
        {
            log("QWAllocator: cannot reserve the buddy pair bitmaps");
            destroy();
            return false;
        }
    }
    char* base = carve(kArenaBytes, "buddy");
    if (!base)
    {
        destroy();
        return false;
    }
    poison(base + kHeaderBytes, kArenaBytes - kHeaderBytes);
    _base = base;
    _end = base + kArenaBytes;
    std::lock_guard<OrderMutex> lock(_orders[kMaxOrder].mutex);
    pushFree(kMaxOrder, 0);
    return true;
}

void BuddyAllocator::destroy()
{
    if (_base)
    {
        unpoison(_base, kArenaBytes);
        std::free(_base);
    }
    _base = _end = nullptr;
    for (OrderList& list : _orders)
    {
        std::free(list.pairBits);
        list.pairBits = nullptr;
        list.head = -1;
        list.freeCount = 0;
    }
}

int BuddyAllocator::orderForSize(size_t size)
{
    if (size > kMaxRequest)
        return -1;
    const size_t needed = size + kHeaderBytes;
    return needed < (size_t(1) << kMinOrder) ? kMinOrder : ceilLog2(needed);
}

int BuddyAllocator::orderOf(const void* ptr) const
{
    return reinterpret_cast<const Header*>(static_cast<const char*>(ptr) - kHeaderBytes)->order;
}

int32_t BuddyAllocator::takeHead(int order)
{
    OrderList& list = _orders[order];
    const int32_t index = list.head;
    if (index < 0)
        return -1;
    Header* block = header(order, index);
    if (block->next >= 0)
        header(order, block->next)->prev = -1;
    list.head = block->next;
    block->order = order;
    if (index & 1)
        list.pairBits[index >> 4] &= uint8_t(~(1u << ((index >> 1) & 7)));
    --list.freeCount;
    return index;
}

void BuddyAllocator::pushFree(int order, int32_t index)
{
    OrderList& list = _orders[order];
    Header* block = header(order, index);
    unpoison(block, sizeof(Header));
    block->order = order;
    block->next = list.head;
    block->prev = -1;
    if (list.head >= 0)
        header(order, list.head)->prev = index;
    if (index & 1)
        list.pairBits[index >> 4] |= uint8_t(1u << ((index >> 1) & 7));
    ++list.freeCount;
    list.head = index;
}

void BuddyAllocator::unlink(int order, int32_t index)
{
    OrderList& list = _orders[order];
    Header* block = header(order, index);
    if (block->prev >= 0)
        header(order, block->prev)->next = block->next;
    else
        list.head = block->next;
    if (block->next >= 0)
        header(order, block->next)->prev = block->prev;
    if (index & 1)
        list.pairBits[index >> 4] &= uint8_t(~(1u << ((index >> 1) & 7)));
    --list.freeCount;
    poison(block, sizeof(Header));
}

void* BuddyAllocator::allocate(size_t size, bool fallback)
{
    const int k = orderForSize(size);
    if (k >= 0 && _base)
    {
        int j = k;
        int32_t index = -1;
        for (; j <= kMaxOrder; ++j)
        {
            std::lock_guard<OrderMutex> lock(_orders[j].mutex);
            index = takeHead(j);
            if (index >= 0)
                break;
        }
        if (index >= 0)
        {
            bool split = true;
            // Halve down to order k; the even half goes back on top of each list and
            // is normally the one taken again one order lower.
            for (int level = j; level > k; --level)
            {
                if (level != j)
                {
                    std::lock_guard<OrderMutex> lock(_orders[level].mutex);
                    index = takeHead(level);
                    if (index < 0)
                    {
                        split = false;
                        break;
                    }
                }
                {
                    std::lock_guard<OrderMutex> lock(_orders[level - 1].mutex);
                    pushFree(level - 1, 2 * index + 1);
                }
                {
                    std::lock_guard<OrderMutex> lock(_orders[level - 1].mutex);
                    pushFree(level - 1, 2 * index);
                }
            }
            if (j != k || !split)
            {
                std::lock_guard<OrderMutex> lock(_orders[k].mutex);
                index = takeHead(k);
            }
            if (index >= 0)
            {
                usedBuddySize.fetch_add(int32_t(1) << k, std::memory_order_relaxed);
                Header* block = header(k, index);
                unpoison(block, size_t(1) << k);
                return reinterpret_cast<char*>(block) + kHeaderBytes;
            }
        }
    }
    return fallback ? std::malloc(size) : nullptr;
}

void BuddyAllocator::deallocate(void* ptr)
{
    if (!contains(ptr))
    {
        std::free(ptr);
        return;
    }
    char* start = static_cast<char*>(ptr) - kHeaderBytes;
    int k = reinterpret_cast<Header*>(start)->order;
    usedBuddySize.fetch_sub(int32_t(1) << k, std::memory_order_relaxed);
    poison(start + kHeaderBytes, (size_t(1) << k) - kHeaderBytes);
    for (;;)
    {
        const int32_t index = indexOf(start, k);
        std::lock_guard<OrderMutex> lock(_orders[k].mutex);
        if (k == kMaxOrder || (index & 1) || !pairBit(k, uint32_t(index >> 1)))
        {
            pushFree(k, index);
            return;
        }
        // The odd buddy is free: take it off its list and go on one order up with the
        // merged block, which starts at the same address.
        unlink(k, index + 1);
        ++k;
    }
}

bool BuddyAllocator::pairBit(int order, uint32_t pair) const
{
    return (_orders[order].pairBits[pair >> 3] >> (pair & 7)) & 1;
}

int32_t BuddyAllocator::freeBlocks(int order) const
{
    std::lock_guard<OrderMutex> lock(_orders[order].mutex);
    return _orders[order].freeCount;
}

// [SECTION] Chunk arena

bool ChunkAllocator::init()
{
    char* base = carve(kArenaBytes, "chunk");
    if (!base)
        return false;
    poison(base, kArenaBytes);
    for (int i = 0; i < kChunkCount; ++i)
    {
        _chunks[i] = base + size_t(i) * kChunkBytes;
        _runLength[i] = 0;
    }
    _base = base;
    _end = base + kArenaBytes;
    _freeMask.store(~0u, std::memory_order_release);
    return true;
}

void ChunkAllocator::destroy()
{
    _freeMask.store(0);
    if (_base)
    {
        unpoison(_base, kArenaBytes);
        std::free(_base);
    }
    _base = _end = nullptr;
    for (int i = 0; i < kChunkCount; ++i)
    {
        _chunks[i] = nullptr;
        _runLength[i] = 0;
    }
}

void* ChunkAllocator::allocate(size_t size)
{
    const size_t chunks = size / kChunkBytes + (size % kChunkBytes != 0 ? 1 : 0);
    if (chunks > size_t(kChunkCount))
        return std::malloc(size);
    const int n = chunks < 1 ? 1 : int(chunks);
    const uint32_t run = n == kChunkCount ? ~0u : (1u << n) - 1;
    uint32_t mask = _freeMask.load(std::memory_order_acquire);
    for (;;)
    {
        const uint32_t low = n == 1 ? (mask & (0u - mask)) : get_continuous_lowbit(mask, n);
        if (low == 0)
            return std::malloc(size);
        const int first = __builtin_ctz(low);
        if (_freeMask.compare_exchange_weak(mask, mask & ~(run << first), std::memory_order_acquire,
                                            std::memory_order_acquire))
        {
            _runLength[first] = int8_t(n);
            usedFixedSize.fetch_add(int32_t(n * kChunkBytes), std::memory_order_relaxed);
            unpoison(_chunks[first], size_t(n) * kChunkBytes);
            return _chunks[first];
        }
    }
}

void ChunkAllocator::release(void* ptr)
{
    const int first = chunkIndex(ptr);
    const int n = _runLength[first];
    // Not the start of a claimed run (a second release): nothing to give back.
    if (n <= 0)
        return;
    _runLength[first] = 0;
    poison(_chunks[first], size_t(n) * kChunkBytes);
    const uint32_t run = n == kChunkCount ? ~0u : ((1u << n) - 1) << first;
    _freeMask.fetch_or(run, std::memory_order_release);
    usedFixedSize.fetch_sub(int32_t(n * kChunkBytes), std::memory_order_relaxed);
}

size_t ChunkAllocator::capacity(const void* ptr) const { return size_t(_runLength[chunkIndex(ptr)]) * kChunkBytes; }

// [SECTION] Global arenas and set-up

// Constant-initialised: until the set-up below has run, every arena is empty and
// every request goes to the system heap.
SmallAllocator qwSmallAllocatorGlobal;
BuddyAllocator qwBuddyAllocatorGlobal;
ChunkAllocator qwAllocatorGlobal;

namespace {

struct ArenaSetup
{
    ArenaSetup()
    {
        qwAllocatorGlobal.init();
        qwBuddyAllocatorGlobal.init();
        qwSmallAllocatorGlobal.init(true);
    }
};

// Before every other static initialiser of the program, so that static objects
// elsewhere already allocate from the arenas. The arenas are never given back.
__attribute__((init_priority(101))) ArenaSetup s_arenaSetup;

} // namespace

MemoryUsage getMemoryUsage()
{
    return {usedSmallSize.load(std::memory_order_relaxed), usedBuddySize.load(std::memory_order_relaxed),
            usedFixedSize.load(std::memory_order_relaxed)};
}

} // namespace allocator
} // namespace tessera

// [SECTION] Entry points

using tessera::allocator::qwAllocatorGlobal;
using tessera::allocator::qwBuddyAllocatorGlobal;
using tessera::allocator::qwSmallAllocatorGlobal;
using tessera::allocator::SmallAllocator;

namespace {

// Moves a small block that has outgrown its class: another class when one fits,
// else the buddy arena or the system heap. The old block stays valid on failure.
void* growSmallBlock(void* ptr, size_t size)
{
    if (void* block = qwSmallAllocatorGlobal.reallocate(ptr, size, false))
        return block;
    void* block = qwBuddyAllocatorGlobal.allocate(size, true);
    if (!block)
        return nullptr;
    std::memcpy(block, ptr, qwSmallAllocatorGlobal.blockSize(ptr));
    qwSmallAllocatorGlobal.release(ptr);
    return block;
}

// Moves a buddy block that has outgrown its order to a bigger buddy block, else to
// the system heap (noChunk) or the chunk arena. The old block stays valid on failure.
void* growBuddyBlock(void* ptr, size_t size, bool noChunk)
{
    const size_t capacity = qwBuddyAllocatorGlobal.capacity(ptr);
    if (capacity >= size)
        return ptr;
    void* block = qwBuddyAllocatorGlobal.allocate(size, noChunk);
    if (!block && !noChunk)
        block = qwAllocatorGlobal.allocate(size);
    if (!block)
        return nullptr;
    std::memcpy(block, ptr, capacity);
    qwBuddyAllocatorGlobal.deallocate(ptr);
    return block;
}

// The small-class step of both allocating entry points: null when the size is
// above the classes or they cannot serve it.
inline void* allocateSmall(size_t size)
{
    if (size > SmallAllocator::kMaxSize)
        return nullptr;
    if (void* block = tessera::allocator::takeCached(&qwSmallAllocatorGlobal, SmallAllocator::classForSize(size)))
        return block;
    return qwSmallAllocatorGlobal.allocate(size);
}

} // namespace

void* ccMalloc(size_t size)
{
    if (void* block = allocateSmall(size))
        return block;
    if (void* block = qwBuddyAllocatorGlobal.allocate(size, false))
        return block;
    return qwAllocatorGlobal.allocate(size);
}

void* ccCalloc(size_t count, size_t size)
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
    {
        tessera::log("ccCalloc: %zu x %zu bytes does not fit in memory", count, size);
        return nullptr;
    }
    void* block = ccMalloc(total);
    if (block)
        std::memset(block, 0, total);
    return block;
}

void* ccRealloc(void* ptr, size_t size)
{
    if (qwSmallAllocatorGlobal.contains(ptr))
        return growSmallBlock(ptr, size);
    if (qwBuddyAllocatorGlobal.contains(ptr))
        return growBuddyBlock(ptr, size, false);
    if (qwAllocatorGlobal.contains(ptr))
    {
        const size_t capacity = qwAllocatorGlobal.capacity(ptr);
        if (capacity >= size)
            return ptr;
        void* block = qwAllocatorGlobal.allocate(size);
        if (!block)
            return nullptr;
        std::memcpy(block, ptr, capacity);
        qwAllocatorGlobal.release(ptr);
        return block;
    }
    return std::realloc(ptr, size);
}

void ccFree(void* ptr)
{
    if (qwSmallAllocatorGlobal.contains(ptr))
    {
        if (!tessera::allocator::putCached(&qwSmallAllocatorGlobal, ptr, qwSmallAllocatorGlobal.classOf(ptr)))
            qwSmallAllocatorGlobal.release(ptr);
    }
    else if (qwBuddyAllocatorGlobal.contains(ptr))
        qwBuddyAllocatorGlobal.deallocate(ptr);
    else if (qwAllocatorGlobal.contains(ptr))
        qwAllocatorGlobal.release(ptr);
    else
        std::free(ptr);
}

void* ccMallocNoChunk(size_t size)
{
    if (void* block = allocateSmall(size))
        return block;
    return qwBuddyAllocatorGlobal.allocate(size, true);
}

void* ccReallocNoChunk(void* ptr, size_t size)
{
    if (qwSmallAllocatorGlobal.contains(ptr))
        return growSmallBlock(ptr, size);
    if (qwBuddyAllocatorGlobal.contains(ptr))
        return growBuddyBlock(ptr, size, true);
    return std::realloc(ptr, size);
}
