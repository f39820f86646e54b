// The engine allocator: three arenas reserved from the system before main, and
// the six entry points over them.
//
// [SECTION] Shared helpers
// [SECTION] Small-block arena (lock-free size classes, per-thread caches)
// [SECTION] Buddy arena
// [SECTION] Chunk arena
// [SECTION] Global arenas and set-up
// [SECTION] Per-thread buddy cache
// [SECTION] Entry points

#include "core/QWAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/Log.h"
#include "core/QWAllocatorArenas.h"
#include "core/Sanitizers.h"

#if defined(TS_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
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
#if defined(TS_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(ptr, size);
#else
    (void)ptr;
    (void)size;
#endif
}

inline void unpoison(void* ptr, size_t size)
{
#if defined(TS_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(ptr, size);
#else
    (void)ptr;
    (void)size;
#endif
}

// Anonymous pages: reserved now, zero-filled, and backed by memory only when
// first touched, so an arena costs nothing at start-up beyond what it hands out.
char* carve(size_t bytes, const char* arena)
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
    {
        log("QWAllocator: cannot reserve %zu bytes for the %s arena", bytes, arena);
        return nullptr;
    }
#if defined(TS_ADDRESS_SANITIZER)
    // Blocks in the arenas hold pointers to system-heap blocks; the leak checker
    // must look there as it looks at the heap.
    __lsan_register_root_region(block, bytes);
#endif
    return static_cast<char*>(block);
}

void uncarve(char* base, size_t bytes)
{
    if (!base)
        return;
#if defined(TS_ADDRESS_SANITIZER)
    __lsan_unregister_root_region(base, bytes);
#endif
    munmap(base, bytes);
}

constexpr uint64_t kIndexMask = 0xFFFFFF;
constexpr int kTagShift = 24;
constexpr uint64_t kTagMask = (uint64_t(1) << (64 - kTagShift)) - 1;

// A free small block's link word is stored relative to the chain the arena starts
// with (block i -> i + 1, the last -> empty): a word of zero bytes means "the next
// block up". The arena's untouched zero pages therefore already hold the starting
// chain, and no page is written before its blocks are handed out.
inline uint64_t startingLink(uint64_t index, uint32_t count) { return index + 1 < count ? index + 1 : ~uint64_t(0); }

inline uint64_t loadLink(const void* block, uint64_t index, uint32_t count)
{
    return __atomic_load_n(static_cast<const uint64_t*>(block), __ATOMIC_RELAXED) ^ startingLink(index, count);
}

inline void storeLink(void* block, uint64_t index, uint32_t count, uint64_t link)
{
    __atomic_store_n(static_cast<uint64_t*>(block), link ^ startingLink(index, count), __ATOMIC_RELAXED);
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

namespace {

constexpr bool classTableMatchesPools()
{
    size_t mib = 0;
    for (int c = SmallAllocator::kMinClass; c <= SmallAllocator::kMaxClass; ++c)
    {
        const size_t bytes = size_t(SmallAllocator::kSmallPoolSize[c]) << c;
        if (bytes % (size_t(1) << 20) != 0)
            return false;
        for (size_t end = mib + (bytes >> 20); mib < end; ++mib)
            if (SmallAllocator::kClassOfMiB[mib] != c)
                return false;
    }
    return (mib << 20) == SmallAllocator::kArenaBytes && mib == sizeof(SmallAllocator::kClassOfMiB);
}
static_assert(classTableMatchesPools(), "kClassOfMiB follows the regions of kSmallPoolSize");

} // namespace

bool SmallAllocator::init(bool threadCache)
{
    char* base = carve(kArenaBytes, "small-block");
    if (!base)
        return false;
    char* region = base;
    for (int c = kMinClass; c <= kMaxClass; ++c)
    {
        SizeClass& sc = _classes[c];
        sc.count = kSmallPoolSize[c];
        sc.shift = uint32_t(c);
        sc.region = region;
        // Every class starts as one chain in address order; the zero pages hold it.
#if defined(TS_ADDRESS_SANITIZER)
        for (uint32_t i = 0; i < sc.count; ++i)
            poison(region + (size_t(i) << c) + sizeof(uint64_t), (size_t(1) << c) - sizeof(uint64_t));
#endif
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
    uncarve(_base, kArenaBytes);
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

void* SmallAllocator::pop(int sizeClass)
{
    SizeClass& sc = _classes[sizeClass];
    uint64_t head = sc.head.load(std::memory_order_acquire);
    while (head != kEmpty)
    {
        const uint64_t index = head & kIndexMask;
        char* block = sc.region + (index << sc.shift);
        // The block may already belong to another thread; then the head has changed
        // and the exchange below fails, so the value read here is never used.
        const uint64_t next = loadLink(block, index, sc.count);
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
            link = loadLink(block, index, sc.count);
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
    auto indexOf = [&](size_t i) { return uint64_t(static_cast<char*>(blocks[i]) - sc.region) >> sc.shift; };
    auto word = [&](size_t i) { return (((firstTag + i) & kTagMask) << kTagShift) | (indexOf(i) & kIndexMask); };
    for (size_t i = 0; i + 1 < count; ++i)
        storeLink(blocks[i], indexOf(i), sc.count, word(i + 1));
    const uint64_t newHead = word(0);
    const uint64_t lastIndex = indexOf(count - 1);
    uint64_t head = sc.head.load(std::memory_order_relaxed);
    do
    {
        storeLink(blocks[count - 1], lastIndex, sc.count, head);
    } while (!sc.head.compare_exchange_weak(head, newHead, std::memory_order_release, std::memory_order_relaxed));
    usedSmallSize.fetch_sub(int32_t(count << sizeClass), std::memory_order_relaxed);
}

namespace {

constexpr uint32_t kCacheDepth = 32;
constexpr uint32_t kCacheBatch = 16;
constexpr int kClassCount = SmallAllocator::kMaxClass - SmallAllocator::kMinClass + 1;

// A thread's stock of small blocks: per class a list linked through the blocks'
// first words, newest first. Everything the fast paths touch shares one cache line.
struct alignas(64) SmallThreadCache
{
    SmallAllocator* owner;
    void* head[kClassCount];
    uint8_t count[kClassCount];
    bool closed;
};

// Zero-initialised and trivially destructible, so it stays usable (as "closed")
// after the guard below has flushed it at thread exit. Initial-exec: the engine is
// always linked into the executable, and the general model costs a call per access.
__attribute__((tls_model("initial-exec"))) thread_local SmallThreadCache t_smallCache;

inline void* nextCached(void* block) { return *static_cast<void**>(block); }

// Unlinks up to max blocks from the front of class slot i into out.
size_t detachCached(SmallThreadCache& cache, int i, void** out, size_t max)
{
    size_t n = 0;
    for (void* block = cache.head[i]; block && n < max; block = nextCached(block))
        out[n++] = block;
    cache.head[i] = n > 0 ? nextCached(out[n - 1]) : cache.head[i];
    cache.count[i] = uint8_t(cache.count[i] - n);
    return n;
}

// Links blocks[0..n) in front of class slot i, blocks[0] first.
void attachCached(SmallThreadCache& cache, int i, void* const* blocks, size_t n)
{
    for (size_t k = n; k-- > 0;)
    {
        *static_cast<void**>(blocks[k]) = cache.head[i];
        cache.head[i] = blocks[k];
    }
    cache.count[i] = uint8_t(cache.count[i] + n);
}

void flushSmallCache(SmallThreadCache& cache)
{
    if (!cache.owner)
        return;
    void* blocks[kCacheDepth];
    for (int i = 0; i < kClassCount; ++i)
        while (size_t n = detachCached(cache, i, blocks, kCacheDepth))
            cache.owner->pushBatch(SmallAllocator::kMinClass + i, blocks, n);
}

// Makes sure the thread's caches are handed back when it ends (defined with the
// buddy cache below).
void armThreadExitFlush();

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
    armThreadExitFlush();
    return &cache;
}

// The common case of the global arena, kept small enough to inline into the entry
// points: a block of class c from this thread's stock, or null.
inline void* takeCached(const SmallAllocator* arena, int c)
{
    SmallThreadCache& cache = t_smallCache;
    const int i = c - SmallAllocator::kMinClass;
    void* block = cache.head[i];
    if (!block || cache.owner != arena)
        return nullptr;
    cache.head[i] = nextCached(block);
    --cache.count[i];
    unpoison(block, size_t(1) << c);
    return block;
}

inline bool putCached(const SmallAllocator* arena, void* ptr, int c)
{
    SmallThreadCache& cache = t_smallCache;
    const int i = c - SmallAllocator::kMinClass;
    if (cache.owner != arena || cache.count[i] == kCacheDepth)
        return false;
    poison(static_cast<char*>(ptr) + sizeof(void*), (size_t(1) << c) - sizeof(void*));
    *static_cast<void**>(ptr) = cache.head[i];
    cache.head[i] = ptr;
    ++cache.count[i];
    return true;
}

} // namespace

void* SmallAllocator::allocate(size_t size)
{
    const int c = classForSize(size);
    if (SmallThreadCache* cache = threadCacheOf(this, _threadCache))
    {
        if (void* block = takeCached(this, c))
            return block;
        void* batch[kCacheBatch];
        if (const size_t n = popBatch(c, batch, kCacheBatch))
        {
            attachCached(*cache, c - kMinClass, batch + 1, n - 1);
            unpoison(batch[0], size_t(1) << c);
            return batch[0];
        }
        if (c < kMaxClass)
        {
            if (void* block = takeCached(this, c + 1))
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
    const int i = c - kMinClass;
    if (cache->count[i] == kCacheDepth)
    {
        // Hand back the older half; the recently freed blocks are the warm ones.
        void* recent[kCacheDepth - kCacheBatch];
        const size_t kept = detachCached(*cache, i, recent, kCacheDepth - kCacheBatch);
        void* older[kCacheBatch];
        pushBatch(c, older, detachCached(*cache, i, older, kCacheBatch));
        attachCached(*cache, i, recent, kept);
    }
    putCached(this, ptr, c);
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
        storeLink(ptr, index, sc.count, head);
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
        link = loadLink(sc.region + ((link & kIndexMask) << sc.shift), link & kIndexMask, sc.count);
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

namespace {

size_t pairBitmapBytes(int order) { return (size_t(4194304) >> order) + 1; }

size_t allPairBitmapBytes()
{
    size_t total = 0;
    for (int k = BuddyAllocator::kMinOrder; k <= BuddyAllocator::kMaxOrder; ++k)
        total += pairBitmapBytes(k);
    return total;
}

} // namespace

bool BuddyAllocator::init()
{
    // All the pair bitmaps in one zero-filled reservation, touched as pairs are used.
    char* bits = carve(allPairBitmapBytes(), "buddy pair bitmap");
    if (!bits)
        return false;
    for (int k = kMinOrder; k <= kMaxOrder; ++k)
    {
        _orders[k].pairBits = reinterpret_cast<uint8_t*>(bits);
        bits += pairBitmapBytes(k);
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
        uncarve(_base, kArenaBytes);
    }
    _base = _end = nullptr;
    uncarve(reinterpret_cast<char*>(_orders[kMinOrder].pairBits), allPairBitmapBytes());
    for (OrderList& list : _orders)
    {
        list.pairBits = nullptr;
        list.head = -1;
        list.freeCount = 0;
    }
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
        uncarve(_base, kArenaBytes);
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

// [SECTION] Per-thread buddy cache

namespace {

// Middle-sized blocks (1 KiB to 2 MiB: what loaders and scripts take and give back
// all the time) that a thread releases are kept for its next requests of the same
// order, up to a few per order and 2 MiB in all: the arena's order locks and the
// splits and merges behind them cost more than a whole system-heap call once
// several threads take turns at them. Cached blocks stay counted in
// usedBuddySize; a thread whose request the arena cannot serve hands its cache
// back and tries again, and a thread's cache goes back when it ends.
constexpr int kBuddyCacheMinOrder = 10;
constexpr int kBuddyCacheMaxOrder = 21;
constexpr int kBuddyCacheOrders = kBuddyCacheMaxOrder - kBuddyCacheMinOrder + 1;
constexpr uint32_t kBuddyCacheDepth = 8;
constexpr size_t kBuddyCacheBytes = size_t(2) << 20;

struct BuddyThreadCache
{
    size_t bytes;
    uint32_t count[kBuddyCacheOrders];
    void* blocks[kBuddyCacheOrders][kBuddyCacheDepth];
};

// Zero-initialised and trivially destructible, as the small cache.
__attribute__((tls_model("initial-exec"))) thread_local BuddyThreadCache t_buddyCache;

// 0 before the thread first caches a block, 1 while the exit guard is armed, 2 once
// the guard has run: then nothing is cached any more.
__attribute__((tls_model("initial-exec"))) thread_local uint8_t t_cacheState;

void flushBuddyCache()
{
    BuddyThreadCache& cache = t_buddyCache;
    if (cache.bytes == 0)
        return;
    // From the highest address down, so that each upper buddy is free before the
    // lower one comes back and the pair can merge.
    void* blocks[kBuddyCacheOrders * kBuddyCacheDepth];
    size_t n = 0;
    for (int i = 0; i < kBuddyCacheOrders; ++i)
    {
        for (uint32_t j = 0; j < cache.count[i]; ++j)
            blocks[n++] = cache.blocks[i][j];
        cache.count[i] = 0;
    }
    cache.bytes = 0;
    std::sort(blocks, blocks + n, [](void* a, void* b) { return a > b; });
    for (size_t i = 0; i < n; ++i)
        qwBuddyAllocatorGlobal.deallocate(blocks[i]);
}

struct ThreadExitFlush
{
    bool armed = false;
    ~ThreadExitFlush()
    {
        flushSmallCache(t_smallCache);
        t_smallCache.owner = nullptr;
        t_smallCache.closed = true;
        flushBuddyCache();
        t_cacheState = 2;
    }
};

thread_local ThreadExitFlush t_threadExitFlush;

void armThreadExitFlush()
{
    if (t_cacheState != 0)
        return;
    // The first use of the guard registers its destructor for this thread.
    t_threadExitFlush.armed = true;
    t_cacheState = 1;
}

inline void* takeBuddyCached(int order)
{
    if (order < kBuddyCacheMinOrder || order > kBuddyCacheMaxOrder)
        return nullptr;
    BuddyThreadCache& cache = t_buddyCache;
    uint32_t& n = cache.count[order - kBuddyCacheMinOrder];
    if (n == 0)
        return nullptr;
    void* block = cache.blocks[order - kBuddyCacheMinOrder][--n];
    cache.bytes -= size_t(1) << order;
    unpoison(block, (size_t(1) << order) - BuddyAllocator::kHeaderBytes);
    return block;
}

inline bool putBuddyCached(void* ptr, int order)
{
    if (order < kBuddyCacheMinOrder || order > kBuddyCacheMaxOrder)
        return false;
    BuddyThreadCache& cache = t_buddyCache;
    uint32_t& n = cache.count[order - kBuddyCacheMinOrder];
    const size_t bytes = size_t(1) << order;
    if (n == kBuddyCacheDepth || cache.bytes + bytes > kBuddyCacheBytes)
        return false;
    if (t_cacheState != 1)
    {
        if (t_cacheState == 2)
            return false;
        armThreadExitFlush();
    }
    poison(ptr, bytes - BuddyAllocator::kHeaderBytes);
    cache.blocks[order - kBuddyCacheMinOrder][n++] = ptr;
    cache.bytes += bytes;
    return true;
}

} // namespace

void flushThreadCache()
{
    flushSmallCache(t_smallCache);
    flushBuddyCache();
}

} // namespace allocator
} // namespace tessera

// [SECTION] Entry points

using tessera::allocator::BuddyAllocator;
using tessera::allocator::qwAllocatorGlobal;
using tessera::allocator::qwBuddyAllocatorGlobal;
using tessera::allocator::qwSmallAllocatorGlobal;
using tessera::allocator::SmallAllocator;

namespace {

// A buddy block for the entry points: this thread's cache first, then the arena
// (after handing the cache back when the arena has nothing), then, with fallback,
// the system heap.
void* allocateBuddy(size_t size, bool fallback)
{
    const int order = BuddyAllocator::orderForSize(size);
    if (order >= 0)
    {
        if (void* block = tessera::allocator::takeBuddyCached(order))
            return block;
        if (void* block = qwBuddyAllocatorGlobal.allocate(size, false))
            return block;
        if (tessera::allocator::t_buddyCache.bytes > 0)
        {
            tessera::allocator::flushBuddyCache();
            if (void* block = qwBuddyAllocatorGlobal.allocate(size, false))
                return block;
        }
    }
    return fallback ? std::malloc(size) : nullptr;
}

void releaseBuddy(void* ptr)
{
    if (!tessera::allocator::putBuddyCached(ptr, qwBuddyAllocatorGlobal.orderOf(ptr)))
        qwBuddyAllocatorGlobal.deallocate(ptr);
}

// Moves a small block that has outgrown its class: another class when one fits,
// else the buddy arena or the system heap. The old block stays valid on failure.
void* growSmallBlock(void* ptr, size_t size)
{
    if (void* block = qwSmallAllocatorGlobal.reallocate(ptr, size, false))
        return block;
    void* block = allocateBuddy(size, true);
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
    void* block = allocateBuddy(size, noChunk);
    if (!block && !noChunk)
        block = qwAllocatorGlobal.allocate(size);
    if (!block)
        return nullptr;
    std::memcpy(block, ptr, capacity);
    releaseBuddy(ptr);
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
    if (void* block = allocateBuddy(size, false))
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
        releaseBuddy(ptr);
    else if (qwAllocatorGlobal.contains(ptr))
        qwAllocatorGlobal.release(ptr);
    else
        std::free(ptr);
}

void* ccMallocNoChunk(size_t size)
{
    if (void* block = allocateSmall(size))
        return block;
    return allocateBuddy(size, true);
}

void* ccReallocNoChunk(void* ptr, size_t size)
{
    if (qwSmallAllocatorGlobal.contains(ptr))
        return growSmallBlock(ptr, size);
    if (qwBuddyAllocatorGlobal.contains(ptr))
        return growBuddyBlock(ptr, size, true);
    return std::realloc(ptr, size);
}
