#pragma once

// The three arenas behind the ccMalloc family. Only the allocator itself, the
// statistics and the tests need this header; everyone else includes QWAllocator.h.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tessera {
namespace allocator {

// Byte counters of the three arenas; atomic adds and subtracts only.
extern std::atomic<int32_t> usedSmallSize;
extern std::atomic<int32_t> usedBuddySize;
extern std::atomic<int32_t> usedFixedSize;

// log2 of a power of two (1 .. 2^31), -1 for any other value.
int get_bit_idx(uint32_t value);
// Lowest bit at which n consecutive set bits of mask begin (as a one-bit mask), 0 when
// there is none; for n outside 2..32 simply the lowest set bit.
uint32_t get_continuous_lowbit(uint32_t mask, int n);

// Five lock-free size classes of 16 to 256 bytes in one 15 MiB block. Every class is a
// stack of free blocks linked by index; the head carries a tag that changes on every
// push, so a pop holding a stale head cannot win its compare-and-swap.
//
// With the thread cache on (the global arena), allocate and release first use a
// small per-thread stock of blocks for each class, refilled from and returned to
// the shared stacks in batches: a shared stack touched by every operation of every
// thread would make small blocks slower than the system heap. usedSmallSize then
// counts the blocks that are off the shared stacks, those parked in thread caches
// included (at most a few KiB per thread).
class SmallAllocator
{
public:
    static constexpr int kMinClass = 4;
    static constexpr int kMaxClass = 8;
    static constexpr size_t kMaxSize = size_t(1) << kMaxClass;
    static constexpr size_t kArenaBytes = size_t(15) << 20;
    static constexpr uint32_t kSmallPoolSize[9] = {0, 0, 0, 0, 131072, 65536, 49152, 32768, 16384};
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    static constexpr uint8_t kClassOfMiB[15] = {4, 4, 5, 5, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8};

    constexpr SmallAllocator() = default;
    SmallAllocator(const SmallAllocator&) = delete;
    SmallAllocator& operator=(const SmallAllocator&) = delete;

    // Carves the arena from the system heap and chains every block; false when the
    // system heap refuses, in which case the arena stays empty and serves nothing.
    bool init(bool threadCache = false);
    // Returns the arena to the system heap. Only for arenas that nobody uses any more.
    void destroy();

    bool contains(const void* ptr) const { return ptr >= _base && ptr < _end; }

    // A block of the request's class, borrowing once from the next class up for
    // classes of 128 bytes or less; null when none is free. size must be <= 256.
    void* allocate(size_t size);
    // Gives a block back to its class (through the thread cache when on).
    void release(void* ptr);
    void* reallocate(void* ptr, size_t size, bool fallback);

    // The shared stacks themselves.
    void* pop(int sizeClass);
    void push(void* ptr);
    size_t popBatch(int sizeClass, void** out, size_t max);
    void pushBatch(int sizeClass, void* const* blocks, size_t count);

    // Class size of the region ptr lies in. Inline: every release asks it.
    size_t blockSize(const void* ptr) const { return size_t(1) << classOf(ptr); }
    // Every region is a whole number of MiB, so the MiB a block lies in names its
    // class: a table look-up rather than comparisons the branch predictor cannot
    // learn when sizes are mixed.
    int classOf(const void* ptr) const { return kClassOfMiB[size_t(static_cast<const char*>(ptr) - _base) >> 20]; }
    static int classForSize(size_t size) { return size <= 16 ? kMinClass : 64 - __builtin_clzll(uint64_t(size - 1)); }

    // Introspection for statistics and tests.
    uint64_t headWord(int sizeClass) const;
    size_t freeCount(int sizeClass) const; // walks the list; only while no other thread uses the arena

private:
    struct alignas(64) SizeClass
    {
        std::atomic<uint64_t> head{kEmpty};
        std::atomic<uint64_t> tag{1};
        uint32_t count = 0;
        uint32_t shift = 0;
        char* region = nullptr;
    };

    char* _base = nullptr;
    char* _end = nullptr;
    bool _threadCache = false;
    SizeClass _classes[kMaxClass + 1];
};

// The buddy orders' lock. Its critical sections are a handful of index writes, so a
// waiter spins for a moment before giving up its time slice instead of sleeping in
// the kernel, which costs more than the work it waits for.
class OrderMutex
{
public:
    constexpr OrderMutex() = default;
    void lock()
    {
        for (int spins = 0; _locked.exchange(true, std::memory_order_acquire);)
            while (_locked.load(std::memory_order_relaxed))
                relax(++spins);
    }
    void unlock() { _locked.store(false, std::memory_order_release); }

private:
    static void relax(int spins);
    std::atomic<bool> _locked{false};
};

// 64 MiB of power-of-two blocks (orders 6 to 26), one mutex per order. Every block
// starts with a 16-byte header holding its order, so handed-out addresses are
// 16-byte aligned; free blocks are doubly linked by index within their order.
class BuddyAllocator
{
public:
    static constexpr int kMinOrder = 6;
    static constexpr int kMaxOrder = 26;
    static constexpr size_t kArenaBytes = size_t(1) << kMaxOrder;
    static constexpr size_t kHeaderBytes = 16;
    static constexpr size_t kMaxRequest = kArenaBytes - kHeaderBytes;

    constexpr BuddyAllocator() = default;
    BuddyAllocator(const BuddyAllocator&) = delete;
    BuddyAllocator& operator=(const BuddyAllocator&) = delete;

    bool init();
    void destroy();

    bool contains(const void* ptr) const { return ptr >= _base && ptr < _end; }

    // A block of at least size bytes; when the arena cannot serve, a system-heap
    // block with fallback, else null.
    void* allocate(size_t size, bool fallback);
    // Pointers outside the arena go to the system heap.
    void deallocate(void* ptr);

    int orderOf(const void* ptr) const { return static_cast<const Header*>(ptr)[-1].order; }
    size_t capacity(const void* ptr) const { return (size_t(1) << orderOf(ptr)) - kHeaderBytes; }
    // -1 when larger than the arena.
    static int orderForSize(size_t size)
    {
        if (size > kMaxRequest)
            return -1;
        const size_t needed = size + kHeaderBytes;
        return needed <= (size_t(1) << kMinOrder) ? kMinOrder : 64 - __builtin_clzll(uint64_t(needed - 1));
    }

    // Introspection for statistics and tests.
    int32_t freeBlocks(int order) const;
    bool pairBit(int order, uint32_t pair) const;

private:
    struct Header
    {
        int32_t order;
        int32_t next;
        int32_t prev;
        int32_t unused;
    };
    struct OrderList
    {
        int32_t head = -1;
        mutable OrderMutex mutex;
        int32_t freeCount = 0;
        uint8_t* pairBits = nullptr;
    };

    Header* header(int order, int32_t index) const
    {
        return reinterpret_cast<Header*>(_base + (size_t(index) << order));
    }
    int32_t indexOf(const void* block, int order) const
    {
        return int32_t((static_cast<const char*>(block) - _base) >> order);
    }
    // The caller holds the order's mutex.
    int32_t takeHead(int order);
    void pushFree(int order, int32_t index);
    void unlink(int order, int32_t index);

    char* _base = nullptr;
    char* _end = nullptr;
    OrderList _orders[kMaxOrder + 1];
};

// 4 MiB as 32 chunks of 128 KiB; runs of consecutive chunks are claimed lock-free
// from one free mask.
class ChunkAllocator
{
public:
    static constexpr int kChunkCount = 32;
    static constexpr int kChunkShift = 17;
    static constexpr size_t kChunkBytes = size_t(1) << kChunkShift;
    static constexpr size_t kArenaBytes = kChunkBytes * kChunkCount;

    constexpr ChunkAllocator() = default;
    ChunkAllocator(const ChunkAllocator&) = delete;
    ChunkAllocator& operator=(const ChunkAllocator&) = delete;

    bool init();
    void destroy();

    bool contains(const void* ptr) const { return ptr >= _base && ptr < _end; }

    // A run of chunks, or a system-heap block when no run of that length is free.
    void* allocate(size_t size);
    void release(void* ptr);
    size_t capacity(const void* ptr) const;

    uint32_t freeMask() const { return _freeMask.load(std::memory_order_acquire); }

private:
    int chunkIndex(const void* ptr) const { return int((static_cast<const char*>(ptr) - _base) >> kChunkShift); }

    char* _base = nullptr;
    char* _end = nullptr;
    char* _chunks[kChunkCount] = {};
    int8_t _runLength[kChunkCount] = {};
    std::atomic<uint32_t> _freeMask{0};
};

// Returns the calling thread's cached small blocks to the shared stacks (done by
// itself when a thread ends).
void flushThreadCache();

extern SmallAllocator qwSmallAllocatorGlobal;
extern BuddyAllocator qwBuddyAllocatorGlobal;
extern ChunkAllocator qwAllocatorGlobal;

} // namespace allocator
} // namespace tessera
