/*
 * Exercises ccArray, which retains the objects it holds, and ccCArray, which holds plain pointers.
 * The tests cover their default capacity, growth, explicit capacity changes, insertion, swapping,
 * search, removals with and without release, and out-of-range indexes that are logged to stdout
 * and change nothing. Item appends its tag to a shared list when destroyed, so the tests see which
 * objects died and in what order. Items keeps one reference to each item for the whole test, so
 * every count starts at 1 and each array slot adds one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CArray.h"
#include "core/Ref.h"

using namespace tessera;

namespace {

struct Item : Ref
{
    Item(int tag, std::vector<int>* deaths) : tag(tag), deaths(deaths) {}
    // Destruction writes the tag into the shared list, and it happens only when the last reference
    // is released.
    ~Item() override { deaths->push_back(tag); }
    int tag;
    std::vector<int>* deaths;
};

// Items owned only by the test until an array retains them.
struct Items
{
    std::vector<int> deaths;
    std::vector<Item*> all;
    // Each new Item starts with the one reference this holder gives up in its destructor, so items
    // outlive every array in a test.
    explicit Items(int count)
    {
        for (int i = 0; i < count; ++i)
            all.push_back(new Item(i, &deaths));
    }
    ~Items()
    {
        for (Item* item : all)
            item->release();
    }
    Item* operator[](size_t i) const { return all[i]; }
};

// Reads only the first `num` slots and assumes each holds an Item.
std::vector<int> tagsOf(const ccArray* arr)
{
    std::vector<int> tags;
    for (ssize_t i = 0; i < arr->num; ++i)
        tags.push_back(static_cast<Item*>(arr->arr[i])->tag);
    return tags;
}

} // namespace

TEST(CArray, NewArrayDefaultsToSevenEmptySlots)
{
    // A requested capacity of 0 gives 7 slots, all null.
    ccArray* arr = ccArrayNew(0);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->num, 0);
    EXPECT_EQ(arr->max, 7);
    for (ssize_t i = 0; i < arr->max; ++i)
        EXPECT_EQ(arr->arr[i], nullptr);
    ccArrayFree(arr);
    // ccArrayFree takes the pointer by reference and nulls it, so the second call receives null
    // and does nothing.
    EXPECT_EQ(arr, nullptr);
    ccArrayFree(arr);

    ccCArray* values = ccCArrayNew(0);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->max, 7);
    ccCArrayFree(values);
    ccCArrayFree(nullptr);
}

TEST(CArray, AppendingToAFullArrayGrowsIt)
{
    Items items(6);
    ccArray* arr = ccArrayNew(2);
    for (int i = 0; i < 5; ++i)
    {
        ccArrayAppendObject(arr, items[size_t(i)]);
        // Starting at capacity 2, every append that finds the array full grows it first.
        EXPECT_LE(arr->num, arr->max) << "after " << i + 1 << " appends";
    }
    EXPECT_EQ(tagsOf(arr), (std::vector<int>{0, 1, 2, 3, 4}));
    // Two references: the one Items holds and the one the array took.
    EXPECT_EQ(items[0]->getReferenceCount(), 2u);

    ccArray* other = ccArrayNew(1);
    ccArrayAppendObject(other, items[5]);
    // Fills the array exactly so that appending a whole array must grow it too.
    while (arr->num < arr->max)
        ccArrayAppendObject(arr, items[0]);
    ccArrayAppendArray(arr, other);
    EXPECT_LE(arr->num, arr->max);
    EXPECT_EQ(arr->arr[arr->num - 1], items[5]);
    // Three references: Items, `other` and `arr`.
    EXPECT_EQ(items[5]->getReferenceCount(), 3u);

    ccArrayFree(arr);
    ccArrayFree(other);
    // items[0] was appended many times, and freeing drops one reference per slot, leaving only
    // Items' own.
    EXPECT_EQ(items[0]->getReferenceCount(), 1u) << "freeing releases every reference the array held";
    EXPECT_TRUE(items.deaths.empty());
}

TEST(CArray, CapacityChanges)
{
    const struct
    {
        const char* what;
        ssize_t capacity;
        int count;
        void (*change)(ccArray*);
        ssize_t expected;
    } cases[] = {
        {"double", 7, 0, [](ccArray* a) { ccArrayDoubleCapacity(a); }, 14},
        {"room for 20 more", 7, 0, [](ccArray* a) { ccArrayEnsureExtraCapacity(a, 20); }, 28},
        {"room that exists", 7, 3, [](ccArray* a) { ccArrayEnsureExtraCapacity(a, 4); }, 7},
        {"shrink empty", 7, 0, [](ccArray* a) { ccArrayShrink(a); }, 1},
        {"shrink empty of one", 1, 0, [](ccArray* a) { ccArrayShrink(a); }, 1},
        {"shrink to count", 8, 3, [](ccArray* a) { ccArrayShrink(a); }, 3},
        {"shrink full", 3, 3, [](ccArray* a) { ccArrayShrink(a); }, 3},
    };
    for (const auto& c : cases)
    {
        Items items(c.count);
        ccArray* arr = ccArrayNew(c.capacity);
        for (Item* item : items.all)
            ccArrayAppendObject(arr, item);
        c.change(arr);
        EXPECT_EQ(arr->max, c.expected) << c.what;
        EXPECT_EQ(arr->num, c.count) << c.what;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(arr->arr[i], items[size_t(i)]) << c.what;
        ccArrayFree(arr);
    }
}

TEST(CArray, InsertSwapAndSearch)
{
    Items items(4);
    ccArray* arr = ccArrayNew(2);
    ccArrayAppendObjectWithResize(arr, items[0]);
    ccArrayAppendObjectWithResize(arr, items[1]);
    ccArrayInsertObjectAtIndex(arr, items[2], 1);
    // Index 3 equals the count, so inserting there appends rather than being refused.
    ccArrayInsertObjectAtIndex(arr, items[3], 3);
    EXPECT_EQ(tagsOf(arr), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(items[2]->getReferenceCount(), 2u);
    ccArraySwapObjectsAtIndexes(arr, 0, 3);
    EXPECT_EQ(tagsOf(arr), (std::vector<int>{3, 2, 1, 0}));
    // After the swap the order is 3, 2, 1, 0, so item 1 is at index 2; an object the array never
    // held gives -1.
    EXPECT_EQ(ccArrayGetIndexOfObject(arr, items[1]), 2);
    EXPECT_TRUE(ccArrayContainsObject(arr, items[0]));

    Item* stranger = new Item(9, &items.deaths);
    EXPECT_EQ(ccArrayGetIndexOfObject(arr, stranger), -1);
    EXPECT_FALSE(ccArrayContainsObject(arr, stranger));
    stranger->release();
    ccArrayFree(arr);
}

TEST(CArray, Removals)
{
    const struct
    {
        const char* what;
        void (*remove)(ccArray*, Item**);
        std::vector<int> left;
        std::vector<int> released; // tags whose array reference was dropped
    } cases[] = {
        {"at index", [](ccArray* a, Item**) { ccArrayRemoveObjectAtIndex(a, 1); }, {0, 2, 3, 4}, {1}},
        {"at index, kept", [](ccArray* a, Item**) { ccArrayRemoveObjectAtIndex(a, 1, false); }, {0, 2, 3, 4}, {}},
        {"fast at index", [](ccArray* a, Item**) { ccArrayFastRemoveObjectAtIndex(a, 1); }, {0, 4, 2, 3}, {1}},
        {"fast by object", [](ccArray* a, Item** i) { ccArrayFastRemoveObject(a, i[0]); }, {4, 1, 2, 3}, {0}},
        {"by object", [](ccArray* a, Item** i) { ccArrayRemoveObject(a, i[3]); }, {0, 1, 2, 4}, {3}},
        {"by object, kept", [](ccArray* a, Item** i) { ccArrayRemoveObject(a, i[3], false); }, {0, 1, 2, 4}, {}},
        {"absent object", [](ccArray* a, Item** i) { ccArrayRemoveObject(a, i[5]); }, {0, 1, 2, 3, 4}, {}},
        {"array",
         [](ccArray* a, Item** i) {
             ccArray* minus = ccArrayNew(0);
             ccArrayAppendObject(minus, i[4]);
             ccArrayAppendObject(minus, i[5]);
             ccArrayAppendObject(minus, i[0]);
             ccArrayRemoveArray(a, minus);
             ccArrayFree(minus);
         },
         {1, 2, 3},
         {4, 0}},
    };
    for (const auto& c : cases)
    {
        Items items(6);
        ccArray* arr = ccArrayNew(0);
        for (int i = 0; i < 5; ++i)
            ccArrayAppendObject(arr, items[size_t(i)]);
        c.remove(arr, items.all.data());
        EXPECT_EQ(tagsOf(arr), c.left) << c.what;
        for (int i = 0; i < 5; ++i)
        {
            const bool released = std::find(c.released.begin(), c.released.end(), i) != c.released.end();
            const bool present = ccArrayContainsObject(arr, items[size_t(i)]);
            // Expects two references when the item is still in the array or was removed without
            // release, and one when the array released it.
            EXPECT_EQ(items[size_t(i)]->getReferenceCount(), 1u + (present || !released ? 1u : 0u))
                << c.what << ", item " << i;
            if (!present && !released)
                items[size_t(i)]->release(); // the caller took over the array's reference
        }
        ccArrayFree(arr);
    }
}

TEST(CArray, RemoveAllReleasesFromTheLastAndKeepsCapacity)
{
    std::vector<int> deaths;
    ccArray* arr = ccArrayNew(0);
    for (int i = 0; i < 3; ++i)
    {
        Item* item = new Item(i, &deaths);
        ccArrayAppendObject(arr, item);
        // The array holds the only reference, so clearing it destroys each item, the last slot
        // first.
        item->release();
    }
    ccArrayRemoveAllObjects(arr);
    EXPECT_EQ(deaths, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(arr->num, 0);
    EXPECT_EQ(arr->max, 7);
    ccArrayFree(arr);
}

TEST(CArray, ValueArrayKeepsOneSlotFree)
{
    ccCArray* values = ccCArrayNew(7);
    int cells[8] = {};
    for (int i = 0; i < 6; ++i)
        ccCArrayInsertValueAtIndex(values, &cells[i], values->num);
    EXPECT_EQ(values->max, 7);
    ccCArrayInsertValueAtIndex(values, &cells[6], 0);
    // Six values fit in capacity 7, but inserting a seventh doubles the capacity first, so one
    // slot is always free.
    EXPECT_EQ(values->max, 14) << "doubled before the seventh value";
    EXPECT_EQ(values->num, 7);
    EXPECT_EQ(values->arr[0], &cells[6]);
    EXPECT_EQ(values->arr[1], &cells[0]);
    EXPECT_EQ(values->arr[6], &cells[5]);

    ccCArrayRemoveValueAtIndex(values, 0);
    // After the first removal the array is 0..5, so index 2 now holds cells[2], and that is the
    // one removed.
    ccCArrayRemoveValueAtIndex(values, 2);
    ASSERT_EQ(values->num, 5);
    const void* expected[] = {&cells[0], &cells[1], &cells[3], &cells[4], &cells[5]};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(values->arr[i], expected[i]) << i;

    ccCArray* tiny = ccCArrayNew(1);
    ccCArrayInsertValueAtIndex(tiny, &cells[7], 0);
    // Capacity 1 has no free slot, so the first insert already grows it.
    EXPECT_LT(tiny->num, tiny->max);
    ccCArrayFree(tiny);
    ccCArrayFree(values);
}

TEST(CArray, IndexesOutsideTheArrayChangeNothingAndAreLogged)
{
    Items items(3);
    int cells[2] = {};
    const struct
    {
        const char* function;
        void (*call)(ccArray*, ccCArray*, Item*, int*);
    } cases[] = {
        {"ccArrayInsertObjectAtIndex",
         [](ccArray* a, ccCArray*, Item* i, int*) { ccArrayInsertObjectAtIndex(a, i, 3); }},
        {"ccArrayInsertObjectAtIndex",
         [](ccArray* a, ccCArray*, Item* i, int*) { ccArrayInsertObjectAtIndex(a, i, -1); }},
        {"ccArraySwapObjectsAtIndexes",
         [](ccArray* a, ccCArray*, Item*, int*) { ccArraySwapObjectsAtIndexes(a, 0, 2); }},
        {"ccArraySwapObjectsAtIndexes",
         [](ccArray* a, ccCArray*, Item*, int*) { ccArraySwapObjectsAtIndexes(a, -1, 0); }},
        {"ccArrayRemoveObjectAtIndex", [](ccArray* a, ccCArray*, Item*, int*) { ccArrayRemoveObjectAtIndex(a, 2); }},
        {"ccArrayFastRemoveObjectAtIndex",
         [](ccArray* a, ccCArray*, Item*, int*) { ccArrayFastRemoveObjectAtIndex(a, -1); }},
        {"ccCArrayInsertValueAtIndex",
         [](ccArray*, ccCArray* v, Item*, int* c) { ccCArrayInsertValueAtIndex(v, c, 2); }},
        {"ccCArrayRemoveValueAtIndex", [](ccArray*, ccCArray* v, Item*, int*) { ccCArrayRemoveValueAtIndex(v, 1); }},
    };
    for (const auto& c : cases)
    {
        ccArray* arr = ccArrayNew(0);
        ccArrayAppendObject(arr, items[0]);
        ccArrayAppendObject(arr, items[1]);
        ccCArray* values = ccCArrayNew(0);
        ccCArrayInsertValueAtIndex(values, &cells[0], 0);

        testing::internal::CaptureStdout();
        c.call(arr, values, items[2], &cells[1]);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind(std::string(c.function) + ": index ", 0), 0u) << out;
        EXPECT_EQ(tagsOf(arr), (std::vector<int>{0, 1})) << c.function;
        // items[2] keeps only Items' reference, so the refused insert never retained it.
        EXPECT_EQ(items[2]->getReferenceCount(), 1u) << c.function;
        ASSERT_EQ(values->num, 1) << c.function;
        EXPECT_EQ(values->arr[0], &cells[0]) << c.function;
        ccCArrayFree(values);
        ccArrayFree(arr);
    }
}
