/*
 * Tests for the tessera allocator. The entry points ccMalloc, ccCalloc, ccRealloc and ccFree, and
 * their NoChunk variants, send each request to a small-class arena, a buddy arena, a chunk arena
 * or the system heap, and each arena is also tested on its own. Helpers find a pointer's arena by
 * asking each global arena whether it contains it, read its usable size, and compare MemoryUsage
 * counters taken after the thread cache is flushed. Tests that empty the global buddy arena give
 * its blocks back in descending order, so later tests find it whole again; tests on private arenas
 * wrap them in Fresh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/QWAllocator.h"
#include "core/QWAllocatorArenas.h"
#include "core/Sanitizers.h"

using namespace tessera::allocator;

namespace {

// The chunk arena's unit. Chunk capacities expected below are whole multiples of it.
constexpr size_t kChunk = ChunkAllocator::kChunkBytes;

// A private arena, fresh for each test and returned to the system heap after it.
template <class Arena> struct Fresh
{
    Arena arena;
    // EXPECT rather than ASSERT, so a failed init is reported but the test goes on and the
    // destructor still calls destroy.
    Fresh() { EXPECT_TRUE(arena.init()); }
    ~Fresh() { arena.destroy(); }
};

// Counter values with this thread's cached small blocks handed back first, so that
// they count only blocks in use.
MemoryUsage settledUsage()
{
    // Both readings in a before/after pair go through here, so the two are taken in the same
    // flushed state and their difference is only what the step between them holds.
    flushThreadCache();
    return getMemoryUsage();
}

// Where a pointer lies: one of the three global arenas, or System for anything none of them
// claims.
enum class Arena
{
    Small,
    Buddy,
    Chunk,
    System
};

// Only used to name the arena in failure messages.
const char* name(Arena arena)
{
    switch (arena)
    {
    case Arena::Small:
        return "small";
    case Arena::Buddy:
        return "buddy";
    case Arena::Chunk:
        return "chunk";
    default:
        return "system heap";
    }
}

// The arenas are asked in a fixed order, small, then buddy, then chunk, and the first that claims
// the pointer wins.
Arena arenaOf(const void* p)
{
    if (qwSmallAllocatorGlobal.contains(p))
        return Arena::Small;
    if (qwBuddyAllocatorGlobal.contains(p))
        return Arena::Buddy;
    if (qwAllocatorGlobal.contains(p))
        return Arena::Chunk;
    return Arena::System;
}

// Usable bytes of a block of the global arenas.
size_t usableSize(const void* p)
{
    // Each arena reports usable size its own way. A small block's size is its class size. A buddy
    // block's capacity excludes its 16-byte header, so a 512-byte block gives 496. A system-heap
    // block gives 0, which is what the case tables expect for System.
    switch (arenaOf(p))
    {
    case Arena::Small:
        return qwSmallAllocatorGlobal.blockSize(p);
    case Arena::Buddy:
        return qwBuddyAllocatorGlobal.capacity(p);
    case Arena::Chunk:
        return qwAllocatorGlobal.capacity(p);
    default:
        return 0;
    }
}

// Writes a byte pattern that depends on the seed and the byte's position. holds recomputes the
// same formula, so a block written by an owner with another seed fails the check.
void fill(void* p, size_t n, unsigned seed)
{
    auto* bytes = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(seed * 131 + i * 7);
}

// Returns true for n of zero, since there is no byte to compare.
bool holds(const void* p, size_t n, unsigned seed)
{
    auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed * 131 + i * 7))
            return false;
    return true;
}

// Pops until the class returns null, which leaves the class empty. Callers must hand the blocks
// back with giveBack, or the later free-count checks fail.
std::vector<void*> drainClass(SmallAllocator& arena, int sizeClass)
{
    std::vector<void*> blocks;
    while (void* p = arena.pop(sizeClass))
        blocks.push_back(p);
    return blocks;
}

// Clears the vector so the same blocks cannot be pushed a second time.
void giveBack(SmallAllocator& arena, std::vector<void*>& blocks)
{
    for (void* p : blocks)
        arena.push(p);
    blocks.clear();
}

// Takes every block the global buddy arena has left, largest first.
std::vector<void*> exhaustGlobalBuddy()
{
    // Each request is (1 << k) minus the header, which fills an order-k block exactly. Because the
    // larger orders are emptied first, an order-k request can only take a block already free at
    // order k. Fallback is false, so the inner loop ends at the first null rather than going to
    // the system heap.
    std::vector<void*> held;
    for (int k = BuddyAllocator::kMaxOrder; k >= BuddyAllocator::kMinOrder; --k)
        while (void* p = qwBuddyAllocatorGlobal.allocate((size_t(1) << k) - BuddyAllocator::kHeaderBytes, false))
            held.push_back(p);
    return held;
}

// Freeing from the highest address down lets every pair merge: the upper (odd)
// buddy is always free before the lower one comes back.
void releaseDescending(std::vector<void*> blocks)
{
    // Takes the vector by value and frees every block in it through ccFree. The caller's copy
    // still lists those pointers and must not free them again.
    std::sort(blocks.begin(), blocks.end(), std::greater<void*>());
    for (void* p : blocks)
        ccFree(p);
}

// Earlier tests may have left pairs of free buddies unmerged (freed lower first);
// taking every free block and giving all back from the top merges them again.
void defragmentGlobalBuddy() { releaseDescending(exhaustGlobalBuddy()); }

bool aligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

} // namespace

TEST(QWAllocatorBits, BitIndexAndContinuousLowBit)
{
    // get_bit_idx is expected to give the bit's index when exactly one bit is set, and -1 for zero
    // or for any value with several bits set.
    const struct
    {
        uint32_t value;
        int index;
    } bitCases[] = {{1, 0}, {2, 1}, {1u << 17, 17}, {0x80000000u, 31}, {0, -1}, {3, -1}, {6, -1}, {0xFFFFFFFFu, -1}};
    for (const auto& c : bitCases)
        EXPECT_EQ(get_bit_idx(c.value), c.index) << "value 0x" << std::hex << c.value;

    const struct
    {
        uint32_t mask;
        int n;
        uint32_t expected;
    } runCases[] = {
        {0xB, 2, 0x1},                // 1011: bits 0-1
        {0xD, 2, 0x4},                // 1101: bits 2-3
        {0xF0F0, 4, 0x10},            // two runs of four, the lower wins
        {0xF0F0, 5, 0},               // no run of five
        {0xFFFFFFFFu, 32, 0x1},       // the whole mask
        {0x7FFFFFFFu, 32, 0},         // one bit short
        {0xC0000000u, 2, 0x40000000}, // run at the top
        {0, 3, 0},
        {0x6, 1, 0x2}, // n outside 2..32: the lowest set bit
        {0x6, 0, 0x2},
        {0x6, 33, 0x2},
    };
    // get_continuous_lowbit is expected to return, as a one-bit mask, the lowest bit of the lowest
    // run of n set bits, or 0 when no such run exists.
    for (const auto& c : runCases)
        EXPECT_EQ(get_continuous_lowbit(c.mask, c.n), c.expected)
            << "mask 0x" << std::hex << c.mask << std::dec << " n " << c.n;
}

TEST(QWAllocator, RequestSizePicksArenaAndBlock)
{
    // Up to 256 bytes goes to a power-of-two small class, and 0 is served as 16. Above that, the
    // buddy arena picks the smallest power of two holding size + 16: 496 + 16 = 512 fits, but 497
    // + 16 = 513 needs 1024 and gives 1008 usable. A request of kChunk bytes does not fit a kChunk
    // block once the header is added, so it gets 2 * kChunk.
    const struct
    {
        size_t size;
        Arena arena;
        size_t usable;
    } cases[] = {
        {0, Arena::Small, 16},
        {1, Arena::Small, 16},
        {16, Arena::Small, 16},
        {17, Arena::Small, 32},
        {64, Arena::Small, 64},
        {129, Arena::Small, 256},
        {256, Arena::Small, 256},
        {257, Arena::Buddy, 512 - 16},
        {496, Arena::Buddy, 512 - 16},
        {497, Arena::Buddy, 1024 - 16},
        {kChunk, Arena::Buddy, 2 * kChunk - 16}, // the buddy arena is tried before the chunks
        {size_t(5) << 20, Arena::Buddy, (size_t(8) << 20) - 16},
        {size_t(70) << 20, Arena::System, 0}, // larger than the buddy arena and the chunks
    };
    // Merges free buddies left over from earlier tests, so the large orders, such as the 8 MiB
    // block for the 5 MiB case, are free as whole blocks.
    defragmentGlobalBuddy();
    // With room in the buddy arena, both entry points must place every size the same way.
    for (auto* entry : {&ccMalloc, &ccMallocNoChunk})
        for (const auto& c : cases)
        {
            const MemoryUsage before = settledUsage();
            void* p = entry(c.size);
            ASSERT_NE(p, nullptr) << c.size;
            EXPECT_EQ(arenaOf(p), c.arena) << c.size << " bytes went to the " << name(arenaOf(p)) << " arena";
            EXPECT_EQ(usableSize(p), c.usable) << c.size;
            EXPECT_TRUE(aligned16(p)) << c.size;
            if (c.arena != Arena::System)
                std::memset(p, 0x5A, c.size);
            const MemoryUsage during = settledUsage();
            if (c.arena == Arena::Buddy)
            {
                // The buddy counter includes the 16-byte header, so it grows by the whole block,
                // usable + 16.
                EXPECT_EQ(during.buddyBytes - before.buddyBytes, int32_t(c.usable + 16)) << c.size;
            }
            else if (c.arena == Arena::Small)
            {
                // The small counter grows by the class size, not by the bytes asked for.
                EXPECT_EQ(during.smallBytes - before.smallBytes, int32_t(c.usable)) << c.size;
            }
            else
            {
                // Compares the whole struct byte for byte, so no counter of any arena may change.
                EXPECT_EQ(std::memcmp(&during, &before, sizeof before), 0) << "system-heap blocks are not counted";
            }
            ccFree(p);
            // Every counter must come back once the block is freed.
            const MemoryUsage after = settledUsage();
            EXPECT_EQ(after.smallBytes, before.smallBytes) << c.size;
            EXPECT_EQ(after.buddyBytes, before.buddyBytes) << c.size;
        }
}

TEST(QWAllocator, EveryBlockIsSixteenByteAligned)
{
    // Every size from 0 to 600, plus sizes around each power of two from 1 KiB to 4 MiB. For p =
    // 1024, p - 16 plus the header fits a 1024 block exactly, while p - 15 needs the next order.
    // Both sides of each boundary are therefore tried.
    std::vector<size_t> sizes;
    for (size_t s = 0; s <= 600; ++s)
        sizes.push_back(s);
    for (size_t p = 1024; p <= (size_t(4) << 20); p *= 2)
        for (size_t s : {p - 17, p - 16, p - 15, p, p + 1})
            sizes.push_back(s);
    std::vector<void*> blocks;
    for (size_t s : sizes)
    {
        for (void* p : {ccMalloc(s), ccMallocNoChunk(s)})
        {
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(aligned16(p)) << s << " bytes from the " << name(arenaOf(p)) << " arena at " << p;
            std::memset(p, 1, s);
            blocks.push_back(p);
        }
    }
    for (void* p : blocks)
        ccFree(p);

    // Sizes up to 2100 in steps of 3 on a private buddy arena. Each block is freed before the next
    // request.
    Fresh<BuddyAllocator> buddy;
    for (size_t s = 0; s <= 2100; s += 3)
    {
        void* p = buddy.arena.allocate(s, false);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned16(p)) << s;
        buddy.arena.deallocate(p);
    }
}

TEST(QWAllocator, CallocZeroFillsAndRefusesOverflowingProducts)
{
    const struct
    {
        size_t count;
        size_t size;
        bool fits;
    } cases[] = {
        {10, 10, true},
        {3, 100, true},
        {1, 5000, true},
        {0, 7, true},
        {SIZE_MAX / 2 + 1, 2, false},
        {size_t(1) << 33, size_t(1) << 33, false},
        {SIZE_MAX, SIZE_MAX, false},
    };
    // In the overflowing cases the true product needs more than 64 bits. Wrapped, SIZE_MAX / 2 + 1
    // times 2 and 2^33 times 2^33 both give 0, which would otherwise pass as a valid request, so
    // null is the only accepted result.
    for (const auto& c : cases)
    {
        if (c.fits)
        {
            // Dirty a block of the same class first so that a reused block shows.
            void* dirty = ccMalloc(c.count * c.size);
            std::memset(dirty, 0xEE, c.count * c.size);
            ccFree(dirty);
        }
        void* p = ccCalloc(c.count, c.size);
        if (!c.fits)
        {
            EXPECT_EQ(p, nullptr) << c.count << " x " << c.size << " overflows";
            // ccFree of the null result is expected to be harmless, as
            // FreeTakesNullAndSystemHeapBlocks checks.
            ccFree(p);
            continue;
        }
        ASSERT_NE(p, nullptr);
        const size_t n = c.count * c.size;
        // Only the n requested bytes are checked for zero, not the slack of the block.
        EXPECT_EQ(std::count(static_cast<char*>(p), static_cast<char*>(p) + n, 0), std::ptrdiff_t(n));
        ccFree(p);
    }
}

TEST(QWAllocator, ReallocMovesOnlyWhenTheBlockIsTooSmall)
{
    using Realloc = void* (*)(void*, size_t);
    // Shrinking keeps the pointer even when a smaller class or order would fit: 100 to 10 stays in
    // the 128 class, and 1000 to 500 stays in the 1024 block. Growing keeps it while the new size
    // fits the usable bytes (1000 to 1008, exactly 1024 - 16). Growing past them moves the block:
    // 3000 + 16 needs a 4096 block.
    const struct
    {
        size_t from;
        size_t to;
        bool samePointer;
        Arena arena;
        size_t usable;
    } cases[] = {
        {100, 10, true, Arena::Small, 128},
        {100, 128, true, Arena::Small, 128},
        {32, 40, false, Arena::Small, 64},
        {200, 1000, false, Arena::Buddy, 1024 - 16},
        {1000, 500, true, Arena::Buddy, 1024 - 16},
        {1000, 1008, true, Arena::Buddy, 1024 - 16},
        {1000, 3000, false, Arena::Buddy, 4096 - 16},
    };
    for (Realloc resize : {Realloc(&ccRealloc), Realloc(&ccReallocNoChunk)})
        for (const auto& c : cases)
        {
            const MemoryUsage before = settledUsage();
            void* p = ccMalloc(c.from);
            fill(p, c.from, unsigned(c.from));
            void* q = resize(p, c.to);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q == p, c.samePointer) << c.from << " -> " << c.to;
            EXPECT_EQ(arenaOf(q), c.arena) << c.from << " -> " << c.to;
            EXPECT_EQ(usableSize(q), c.usable) << c.from << " -> " << c.to;
            // Only the bytes both sizes share must survive, which is the smaller of the two.
            EXPECT_TRUE(holds(q, std::min(c.from, c.to), unsigned(c.from))) << c.from << " -> " << c.to;
            std::memset(q, 0, c.to);
            ccFree(q);
            const MemoryUsage after = settledUsage();
            // On a move the old block must also have been released, or the counters would stay
            // raised.
            EXPECT_EQ(after.smallBytes, before.smallBytes) << "old block released, " << c.from << " -> " << c.to;
            EXPECT_EQ(after.buddyBytes, before.buddyBytes) << c.from << " -> " << c.to;
        }

    // Unlike ccMalloc(100), which the size table sends to the small arena, a realloc of null is
    // expected to land on the system heap. Growing it keeps it there.
    void* fromNull = ccRealloc(nullptr, 100);
    EXPECT_EQ(arenaOf(fromNull), Arena::System);
    void* grown = ccRealloc(fromNull, 100000);
    EXPECT_EQ(arenaOf(grown), Arena::System);
    ccFree(grown);
}

TEST(QWAllocator, FreeTakesNullAndSystemHeapBlocks)
{
    const MemoryUsage before = settledUsage();
    ccFree(nullptr);
    ccFree(std::malloc(40));
    ccFree(std::calloc(3, 1000));
    const MemoryUsage after = settledUsage();
    // Null and plain system-heap blocks must leave every counter unchanged.
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
}

TEST(QWAllocatorSmall, ClassesHoldTheirBlockCounts)
{
    Fresh<SmallAllocator> small;
    // Class c holds blocks of 1 << c bytes: class 4 is 16 bytes and class 8 is 256. A fresh arena
    // starts with kSmallPoolSize[c] free blocks in each class.
    for (int c = SmallAllocator::kMinClass; c <= SmallAllocator::kMaxClass; ++c)
    {
        EXPECT_EQ(small.arena.freeCount(c), SmallAllocator::kSmallPoolSize[c]) << "class " << c;
        std::vector<void*> blocks = drainClass(small.arena, c);
        EXPECT_EQ(blocks.size(), SmallAllocator::kSmallPoolSize[c]);
        // Duplicates in the drained list would mean one block sits twice on the free list.
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size()) << "a block handed out twice";
        for (void* p : blocks)
            ASSERT_EQ(small.arena.blockSize(p), size_t(1) << c);
        giveBack(small.arena, blocks);
    }
}

TEST(QWAllocatorSmall, EmptyClassBorrowsOnceFromTheNextClass)
{
    const struct
    {
        std::vector<int> emptyClasses;
        size_t request;
        size_t expectedBlock; // 0: no block
    } cases[] = {
        {{4}, 16, 32},   {{4}, 1, 32},    {{5}, 17, 64},
        {{7}, 100, 256}, {{4, 5}, 16, 0}, // borrowing goes one class up, not two
        {{8}, 200, 0},                    // the 256-byte class never borrows
        {{5}, 16, 16},                    // a full class does not borrow
    };
    Fresh<SmallAllocator> small;
    for (const auto& c : cases)
    {
        std::vector<std::vector<void*>> drained;
        for (int sizeClass : c.emptyClasses)
            drained.push_back(drainClass(small.arena, sizeClass));
        // The private arena still moves the global usedSmallSize counter, so deltas are measured
        // against this snapshot.
        const int32_t before = usedSmallSize.load();
        void* p = small.arena.allocate(c.request);
        if (c.expectedBlock == 0)
        {
            EXPECT_EQ(p, nullptr) << c.request;
        }
        else
        {
            ASSERT_NE(p, nullptr) << c.request;
            EXPECT_EQ(small.arena.blockSize(p), c.expectedBlock) << c.request;
            EXPECT_EQ(usedSmallSize.load() - before, int32_t(c.expectedBlock)) << "counted as the class it came from";
            // classOf of a borrowed block names the class it came from, class 5 for a 32-byte
            // block, so release returns it there and not to the empty class.
            const int sizeClass = small.arena.classOf(p);
            const size_t freeBefore = small.arena.freeCount(sizeClass);
            small.arena.release(p);
            EXPECT_EQ(small.arena.freeCount(sizeClass), freeBefore + 1) << "back to the class it came from";
            EXPECT_EQ(usedSmallSize.load(), before);
        }
        // The same arena serves every case, so each case's drained classes must be refilled before
        // the next one.
        for (auto& blocks : drained)
            giveBack(small.arena, blocks);
    }
}

TEST(QWAllocatorSmall, EntryPointsBorrowAndFallBack)
{
    // Called only for its flush, so this thread's cached small blocks are back in their classes
    // before class 4 is drained. A cached 16-byte block could otherwise serve the request below.
    settledUsage();
    // With the 16-byte class empty, a 16-byte request is served by the 32-byte class.
    std::vector<void*> sixteen = drainClass(qwSmallAllocatorGlobal, 4);
    const MemoryUsage before = getMemoryUsage();
    void* p = ccMalloc(16);
    EXPECT_EQ(arenaOf(p), Arena::Small);
    EXPECT_EQ(qwSmallAllocatorGlobal.blockSize(p), 32u);
    EXPECT_EQ(getMemoryUsage().smallBytes - before.smallBytes, 32);
    ccFree(p);
    EXPECT_EQ(settledUsage().smallBytes, before.smallBytes);
    // After the flush the borrowed block is expected at the top of class 5, so a single pop
    // returns it. It is pushed straight back.
    EXPECT_EQ(qwSmallAllocatorGlobal.pop(5), p) << "the borrowed block went back to the 32-byte class";
    qwSmallAllocatorGlobal.push(p);
    giveBack(qwSmallAllocatorGlobal, sixteen);

    // With the 256-byte class empty, a 200-byte request goes to the buddy arena.
    std::vector<void*> largest = drainClass(qwSmallAllocatorGlobal, 8);
    for (auto* entry : {&ccMalloc, &ccMallocNoChunk})
    {
        void* q = entry(200);
        EXPECT_EQ(arenaOf(q), Arena::Buddy);
        // 200 bytes plus the 16-byte header is 216, which fits an order-8 block of 256 bytes.
        EXPECT_EQ(qwBuddyAllocatorGlobal.orderOf(q), 8);
        ccFree(q);
    }
    giveBack(qwSmallAllocatorGlobal, largest);
}

// A pop that read the head before other threads popped and pushed the same block
// again must not succeed; that needs the head word to differ on every push.
TEST(QWAllocatorSmall, HeadWordNeverRepeats)
{
    Fresh<SmallAllocator> small;
    std::set<uint64_t> seen{small.arena.headWord(4)};
    for (int i = 0; i < 1000; ++i)
    {
        void* p = small.arena.pop(4);
        ASSERT_NE(p, nullptr);
        small.arena.push(p);
        EXPECT_TRUE(seen.insert(small.arena.headWord(4)).second) << "head word repeated after " << i + 1 << " pushes";
    }
    void* batch[5];
    for (int i = 0; i < 100; ++i)
    {
        // After a pushBatch, and after each single pop that follows, the head word must again be
        // unseen. Pops as well as pushes must never bring back an earlier word.
        ASSERT_EQ(small.arena.popBatch(4, batch, 5), 5u);
        small.arena.pushBatch(4, batch, 5);
        for (int j = 0; j < 5; ++j)
        {
            EXPECT_TRUE(seen.insert(small.arena.headWord(4)).second) << "head word repeated in a batch";
            batch[j] = small.arena.pop(4);
        }
        small.arena.pushBatch(4, batch, 5);
    }
}

TEST(QWAllocatorSmall, BatchesMoveBlocksInOrder)
{
    Fresh<SmallAllocator> small;
    const int32_t before = usedSmallSize.load();
    void* batch[16];
    // Class 6 is 64 bytes, so taking 16 blocks raises the counter by 16 * 64 = 1024.
    ASSERT_EQ(small.arena.popBatch(6, batch, 16), 16u);
    EXPECT_EQ(usedSmallSize.load() - before, 16 * 64);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(static_cast<char*>(batch[i]) - static_cast<char*>(batch[i - 1]), 64)
            << "fresh chains run in address order";
    small.arena.pushBatch(6, batch, 16);
    EXPECT_EQ(usedSmallSize.load(), before);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(small.arena.pop(6), batch[i]) << "a pushed batch pops in the order it was given";
    std::vector<void*> rest = drainClass(small.arena, 6);
    EXPECT_EQ(rest.size(), SmallAllocator::kSmallPoolSize[6] - 16);
    // With fewer than 16 blocks left the batch pop returns 0, not a partial batch.
    EXPECT_EQ(small.arena.popBatch(6, batch, 16), 0u);
    giveBack(small.arena, rest);
    // A batch of zero must add nothing, even though batch still holds stale pointers. The free
    // count below confirms it.
    small.arena.pushBatch(6, batch, 0);
    EXPECT_EQ(small.arena.freeCount(6), SmallAllocator::kSmallPoolSize[6] - 16);
}

TEST(QWAllocatorBuddy, RequestSizeGivesOrder)
{
    const struct
    {
        size_t size;
        int order;
    } cases[] = {
        {0, 6},
        {48, 6},
        {49, 7},
        {112, 7},
        {113, 8},
        {257, 9},
        {BuddyAllocator::kMaxRequest, 26},
        {BuddyAllocator::kMaxRequest + 1, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(BuddyAllocator::orderForSize(c.size), c.order) << c.size;
        // A fresh arena per case, so each starts as one free order-26 block. After the deallocate
        // it must be one such block again.
        Fresh<BuddyAllocator> buddy;
        const int32_t before = usedBuddySize.load();
        void* p = buddy.arena.allocate(c.size, false);
        if (c.order < 0)
        {
            EXPECT_EQ(p, nullptr) << "one byte more than the arena skips it";
            continue;
        }
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_TRUE(buddy.arena.contains(p));
        EXPECT_EQ(buddy.arena.orderOf(p), c.order);
        EXPECT_EQ(buddy.arena.capacity(p), (size_t(1) << c.order) - 16);
        EXPECT_EQ(usedBuddySize.load() - before, int32_t(1) << c.order) << "header included";
        buddy.arena.deallocate(p);
        EXPECT_EQ(usedBuddySize.load(), before);
        EXPECT_EQ(buddy.arena.freeBlocks(26), 1);
    }
}

TEST(QWAllocatorBuddy, SplitLeavesOneFreeHalfAtEachOrderAndMergesBack)
{
    Fresh<BuddyAllocator> buddy;
    void* p = buddy.arena.allocate(48, false);
    ASSERT_NE(p, nullptr);
    // Splitting the order-26 block down to order 6 leaves exactly one free half at each order from
    // 6 to 25.
    for (int k = 6; k < 26; ++k)
    {
        EXPECT_EQ(buddy.arena.freeBlocks(k), 1) << "order " << k;
        EXPECT_TRUE(buddy.arena.pairBit(k, 0)) << "order " << k << ": the odd half is free";
    }
    EXPECT_EQ(buddy.arena.freeBlocks(26), 0);
    buddy.arena.deallocate(p);
    for (int k = 6; k < 26; ++k)
    {
        EXPECT_EQ(buddy.arena.freeBlocks(k), 0) << "order " << k;
        EXPECT_FALSE(buddy.arena.pairBit(k, 0)) << "order " << k;
    }
    EXPECT_EQ(buddy.arena.freeBlocks(26), 1);
}

TEST(QWAllocatorBuddy, OnlyFreeingTheLowerBuddyMerges)
{
    Fresh<BuddyAllocator> buddy;
    char* lower = static_cast<char*>(buddy.arena.allocate(48, false));
    char* upper = static_cast<char*>(buddy.arena.allocate(48, false));
    // Two order-6 blocks split from the same parent, so they are buddies 64 bytes apart.
    ASSERT_EQ(upper, lower + 64);

    // Lower after upper: merges all the way up.
    buddy.arena.deallocate(upper);
    EXPECT_EQ(buddy.arena.freeBlocks(6), 1);
    buddy.arena.deallocate(lower);
    EXPECT_EQ(buddy.arena.freeBlocks(6), 0);
    EXPECT_EQ(buddy.arena.freeBlocks(26), 1);

    // Upper after lower: both stay free at their order.
    lower = static_cast<char*>(buddy.arena.allocate(48, false));
    upper = static_cast<char*>(buddy.arena.allocate(48, false));
    // The lower block is freed while its buddy is still in use, so it stays at order 6. Freeing
    // the upper block afterwards does not merge, so the order-7 sibling above them also stays
    // unmerged.
    buddy.arena.deallocate(lower);
    buddy.arena.deallocate(upper);
    EXPECT_EQ(buddy.arena.freeBlocks(6), 2);
    EXPECT_EQ(buddy.arena.freeBlocks(7), 1);
    EXPECT_EQ(buddy.arena.freeBlocks(26), 0);
    EXPECT_TRUE(buddy.arena.pairBit(6, 0));

    // Until the even one is taken and released again.
    void* a = buddy.arena.allocate(48, false);
    void* b = buddy.arena.allocate(48, false);
    EXPECT_EQ(std::set<void*>({a, b}), std::set<void*>({lower, upper}));
    buddy.arena.deallocate(upper);
    buddy.arena.deallocate(lower);
    EXPECT_EQ(buddy.arena.freeBlocks(6), 0);
    EXPECT_EQ(buddy.arena.freeBlocks(26), 1);
}

TEST(QWAllocatorBuddy, FullArenaFallsBackOnlyWhenAsked)
{
    Fresh<BuddyAllocator> buddy;
    void* whole = buddy.arena.allocate(BuddyAllocator::kMaxRequest, false);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(buddy.arena.freeBlocks(26), 0);
    EXPECT_EQ(buddy.arena.allocate(48, false), nullptr);
    const int32_t before = usedBuddySize.load();
    // Fallback is true here, so with the arena full the request is served by the system heap. That
    // block is neither contained nor counted.
    void* outside = buddy.arena.allocate(48, true);
    ASSERT_NE(outside, nullptr);
    EXPECT_FALSE(buddy.arena.contains(outside));
    EXPECT_EQ(usedBuddySize.load(), before) << "system-heap blocks are not counted";
    // deallocate must also accept the outside block.
    buddy.arena.deallocate(outside);
    buddy.arena.deallocate(whole);
    EXPECT_NE(buddy.arena.allocate(48, false), nullptr);
}

TEST(QWAllocatorChunk, RunsTakeTheLowestFreeChunks)
{
    Fresh<ChunkAllocator> chunks;
    ChunkAllocator& arena = chunks.arena;
    const int32_t before = usedFixedSize.load();

    // A set bit in freeMask marks a free chunk. One chunk is taken from bit 0.
    char* a = static_cast<char*>(arena.allocate(kChunk));
    EXPECT_EQ(arena.freeMask(), ~0x1u);
    EXPECT_EQ(arena.capacity(a), kChunk);
    // kChunk + 1 needs two chunks, so it takes chunks 1 and 2. Three chunks are now in use, which
    // is the counter delta below.
    char* b = static_cast<char*>(arena.allocate(kChunk + 1));
    EXPECT_EQ(b, a + kChunk);
    EXPECT_EQ(arena.capacity(b), 2 * kChunk);
    EXPECT_EQ(arena.freeMask(), ~0x7u);
    EXPECT_EQ(usedFixedSize.load() - before, int32_t(3 * kChunk));

    arena.release(a);
    EXPECT_EQ(arena.freeMask(), ~0x6u);
    // Only chunk 0 is free below chunk 3, so a run of three starts at chunk 3. With d in chunk 0,
    // chunks 0, 3, 4 and 5 are in use, mask 0x39.
    char* c = static_cast<char*>(arena.allocate(3 * kChunk));
    EXPECT_EQ(c, a + 3 * kChunk) << "a run of three skips the single free chunk 0";
    char* d = static_cast<char*>(arena.allocate(1));
    EXPECT_EQ(d, a) << "one chunk takes the lowest free one";

    arena.release(b);
    arena.release(b);
    EXPECT_EQ(arena.freeMask(), ~0x39u) << "a second release of a run changes nothing";
    arena.release(c);
    arena.release(d);
    EXPECT_EQ(arena.freeMask(), ~0u);
    EXPECT_EQ(usedFixedSize.load(), before);

    // The whole arena as one run empties the mask. The next request then comes from outside the
    // arena and is freed with std::free.
    void* all = arena.allocate(ChunkAllocator::kArenaBytes);
    EXPECT_TRUE(arena.contains(all));
    EXPECT_EQ(arena.freeMask(), 0u);
    void* none = arena.allocate(1);
    EXPECT_FALSE(arena.contains(none)) << "no free chunk: the system heap";
    std::free(none);
    arena.release(all);
    void* tooLarge = arena.allocate(ChunkAllocator::kArenaBytes + 1);
    EXPECT_FALSE(arena.contains(tooLarge));
    std::free(tooLarge);
    EXPECT_EQ(arena.freeMask(), ~0u);
    EXPECT_EQ(usedFixedSize.load(), before);
}

TEST(QWAllocator, ChunksServeOnlyWhenTheBuddyArenaIsFull)
{
    const MemoryUsage before = settledUsage();
    // Both blocks are taken before the buddy arena is emptied, so they are buddy blocks of order
    // 10 that must move when grown.
    void* buddyBlock = ccMalloc(1000);
    void* noChunkBlock = ccMallocNoChunk(1000);
    fill(buddyBlock, 1000, 1);
    fill(noChunkBlock, 1000, 2);
    std::vector<void*> held = exhaustGlobalBuddy();

    const struct
    {
        size_t size;
        bool noChunk;
        Arena arena;
        size_t usable;
    } cases[] = {
        {257, false, Arena::Chunk, kChunk},
        {kChunk, false, Arena::Chunk, kChunk},
        {kChunk + 1, false, Arena::Chunk, 2 * kChunk},
        {ChunkAllocator::kArenaBytes + 1, false, Arena::System, 0},
        {kChunk, true, Arena::System, 0},
    };
    for (const auto& c : cases)
    {
        void* p = c.noChunk ? ccMallocNoChunk(c.size) : ccMalloc(c.size);
        EXPECT_EQ(arenaOf(p), c.arena) << c.size << " bytes went to the " << name(arenaOf(p)) << " arena";
        EXPECT_EQ(usableSize(p), c.usable) << c.size;
        if (c.arena == Arena::Chunk)
        {
            // A smaller size keeps the chunk block as it is. One byte past its usable size moves
            // the data to a larger run of chunks.
            EXPECT_EQ(ccRealloc(p, 100), p) << "a chunk block is never shrunk";
            fill(p, c.size, 3);
            void* grown = ccRealloc(p, c.usable + 1);
            EXPECT_EQ(arenaOf(grown), Arena::Chunk);
            EXPECT_TRUE(holds(grown, c.size, 3));
            p = grown;
        }
        ccFree(p);
    }

    // Growing a buddy block with the buddy arena full: ccRealloc takes chunks,
    // ccReallocNoChunk the system heap.
    void* moved = ccRealloc(buddyBlock, 5000);
    EXPECT_EQ(arenaOf(moved), Arena::Chunk);
    EXPECT_TRUE(holds(moved, 1000, 1));
    void* movedNoChunk = ccReallocNoChunk(noChunkBlock, 5000);
    EXPECT_EQ(arenaOf(movedNoChunk), Arena::System);
    EXPECT_TRUE(holds(movedNoChunk, 1000, 2));

    // The held buddy blocks are released first, from the top, so the arena can merge back to whole
    // blocks.
    releaseDescending(held);
    ccFree(moved);
    ccFree(movedNoChunk);
    const MemoryUsage after = settledUsage();
    EXPECT_EQ(after.smallBytes, before.smallBytes);
    EXPECT_EQ(after.buddyBytes, before.buddyBytes);
    EXPECT_EQ(after.fixedBytes, before.fixedBytes);
}

// Threads hammer one arena; every block is filled with its owner's mark and checked
// before release, so a block handed to two owners at once, or a lost update of a
// free list, shows up as a broken mark or a counter that does not come back.
TEST(QWAllocator, ConcurrentUseNeverSharesABlock)
{
    Fresh<SmallAllocator> privateSmall;
    Fresh<BuddyAllocator> privateBuddy;
    struct Case
    {
        const char* name;
        size_t minSize;
        size_t maxSize;
        std::function<void*(size_t)> allocate;
        std::function<void(void*)> release;
    };
    // The private small arena is used directly, so no thread cache is involved. The buddy case
    // falls back to the system heap, so a full arena does not count as a failure.
    const Case cases[] = {
        {"small classes without thread cache", 1, 64, [&](size_t n) { return privateSmall.arena.allocate(n); },
         [&](void* p) { privateSmall.arena.release(p); }},
        {"buddy", 1, 20000, [&](size_t n) { return privateBuddy.arena.allocate(n, true); },
         [&](void* p) { privateBuddy.arena.deallocate(p); }},
        {"entry points", 1, 300000, [](size_t n) { return ccMalloc(n); }, [](void* p) { ccFree(p); }},
    };
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    for (const Case& c : cases)
    {
        const MemoryUsage before = settledUsage();
        std::atomic<int> broken{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                struct Live
                {
                    void* p;
                    size_t bytes;
                    unsigned mark;
                };
                std::mt19937 rng(unsigned(t) + 1);
                std::uniform_int_distribution<size_t> sizeOf(c.minSize, c.maxSize);
                std::vector<Live> live;
                // Each thread's marks start at t << 24 and rise by one per block. A thread makes
                // at most 300 * 32 = 9600 blocks, far fewer than 2^24, so no two threads ever use
                // the same mark.
                unsigned mark = unsigned(t) << 24;
                auto check = [&](const Live& e) {
                    if (!holds(e.p, e.bytes, e.mark))
                        broken.fetch_add(1);
                };
                for (int round = 0; round < kRounds; ++round)
                {
                    for (int i = 0; i < 32; ++i)
                    {
                        // The smaller of two uniform draws favours small sizes.
                        const size_t n = std::min(sizeOf(rng), sizeOf(rng)); // more small than large
                        void* p = c.allocate(n);
                        if (!p)
                        {
                            failed.fetch_add(1);
                            continue;
                        }
                        // Only the first 256 bytes are marked and checked, which keeps large
                        // blocks cheap to verify.
                        live.push_back({p, std::min<size_t>(n, 256), ++mark});
                        fill(p, live.back().bytes, mark);
                    }
                    std::this_thread::yield();
                    std::shuffle(live.begin(), live.end(), rng);
                    // Keep a few blocks across rounds so that frees interleave with others' allocations.
                    while (live.size() > 8)
                    {
                        check(live.back());
                        c.release(live.back().p);
                        live.pop_back();
                    }
                }
                for (const Live& e : live)
                {
                    check(e);
                    c.release(e.p);
                }
                // Each worker flushes its own cache before ending, so the counters read after the
                // join include nothing parked there.
                flushThreadCache();
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(broken.load(), 0) << c.name;
        EXPECT_EQ(failed.load(), 0) << c.name;
        const MemoryUsage after = settledUsage();
        EXPECT_EQ(after.smallBytes, before.smallBytes) << c.name;
        EXPECT_EQ(after.buddyBytes, before.buddyBytes) << c.name;
        EXPECT_EQ(after.fixedBytes, before.fixedBytes) << c.name;
    }
    // Every block of the private small arena must be back in its class once all threads are done.
    for (int c = SmallAllocator::kMinClass; c <= SmallAllocator::kMaxClass; ++c)
        EXPECT_EQ(privateSmall.arena.freeCount(c), SmallAllocator::kSmallPoolSize[c]) << "class " << c;
}

TEST(QWAllocator, ThreadCacheIsReturnedWhenTheThreadEnds)
{
    const MemoryUsage before = settledUsage();
    // The thread frees all its blocks but never flushes. The counters must still come back after
    // the join, which requires its cache to be returned when the thread ends.
    std::thread([] {
        std::vector<void*> blocks;
        for (size_t n = 1; n <= 256; ++n)
            blocks.push_back(ccMalloc(n));
        // Sizes grow by half each step from 1000 to 2 MiB, covering the buddy orders from 10
        // upwards.
        for (size_t n = 1000; n <= (size_t(2) << 20); n = n * 3 / 2)
            blocks.push_back(ccMalloc(n));
        for (void* p : blocks)
            ccFree(p);
    }).join();
    EXPECT_EQ(getMemoryUsage().smallBytes, before.smallBytes);
    EXPECT_EQ(getMemoryUsage().buddyBytes, before.buddyBytes);
}

// Released middle-sized blocks wait in the thread's cache for the next request of
// their order; when the arena has nothing left, the thread hands its cache back
// before looking elsewhere, so parked blocks never push a request out of the arena.
TEST(QWAllocator, BuddyThreadCacheServesItsOrderAndGoesBackWhenTheArenaRunsOut)
{
    const MemoryUsage before = settledUsage();
    // 5000 plus the header needs an 8192-byte block, order 13. After the free it is still counted
    // while it waits in the cache.
    void* first = ccMalloc(5000);
    ASSERT_EQ(arenaOf(first), Arena::Buddy);
    ccFree(first);
    EXPECT_EQ(getMemoryUsage().buddyBytes - before.buddyBytes, 8192) << "a cached block stays counted";
    // 6000 + 16 also fits 8192 bytes, so the same cached block must be handed out again.
    void* again = ccMalloc(6000);
    EXPECT_EQ(again, first) << "the cached block of the same order was not reused";
    ccFree(again);

    // exhaustGlobalBuddy calls the arena directly, so the block parked in the cache is left out of
    // what it takes.
    std::vector<void*> held = exhaustGlobalBuddy();
    void* smaller = ccMalloc(2000);
    EXPECT_EQ(arenaOf(smaller), Arena::Buddy) << "the cache was not handed back to the full arena";
    EXPECT_GE(smaller, first);
    // 2000 plus the header needs a 2048-byte block. Once the cached block is returned, the arena
    // has only it to split, so the result lies inside its 8192 bytes.
    EXPECT_LT(smaller, static_cast<char*>(first) + 8192) << "served from the returned block";
    ccFree(smaller);
    releaseDescending(held);
    const MemoryUsage after = settledUsage();
    EXPECT_EQ(after.buddyBytes, before.buddyBytes);
    EXPECT_EQ(after.fixedBytes, before.fixedBytes);
}

#if defined(TS_ADDRESS_SANITIZER)
TEST(QWAllocatorDeathTest, UseAfterFreeInsideTheArenasIsReported)
{
    // The threadsafe style runs the death statement in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        size_t size;
        size_t offset;
    } cases[] = {{64, 20}, {1000, 100}};
    for (const auto& c : cases)
        EXPECT_DEATH(
            {
                auto* p = static_cast<volatile char*>(ccMalloc(c.size));
                ccFree(const_cast<char*>(p));
                p[c.offset] = 1;
            },
            "use-after-poison")
            << c.size;
}
#endif
