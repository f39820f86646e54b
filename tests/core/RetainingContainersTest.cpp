/*
 * Checks that Vector and Map of Ref pointers retain each stored element once per entry and release
 * it on erase, replace, overwrite, clear, assignment and destruction. Counted and ListWatcher are
 * Ref subclasses whose destructors report to the test through a pointer to a local: Counted
 * increments a counter, and ListWatcher records its list's size. Each test creates its objects
 * with new, checks getReferenceCount after every container operation, and ends with the release
 * calls that drop the counts to zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Vector.h"

using namespace tessera;

namespace {

// Counts its own destruction.
struct Counted : Ref
{
    // The destructor is the only place the counter changes, so the counter equals the number of
    // Counted objects destroyed so far.
    explicit Counted(int* destroyed) : _destroyed(destroyed) {}
    ~Counted() override { ++*_destroyed; }
    int* _destroyed;
};

} // namespace

TEST(RetainingVector, HoldsOneReferencePerEntry)
{
    int destroyed = 0;
    auto* a = new Counted(&destroyed);
    auto* b = new Counted(&destroyed);
    {
        Vector<Counted*> list;
        list.pushBack(a);
        list.insert(0, b);
        list.pushBack(a);
        // The list is now [b, a, a]: the creator's reference plus the two entries gives 1 + 2 = 3.
        EXPECT_EQ(a->getReferenceCount(), 3u) << "each entry retains";
        EXPECT_EQ(list.at(0), b);
        // getIndex reports the first position holding the pointer, which is 1 and not 2.
        EXPECT_EQ(list.getIndex(a), 1);

        {
            Vector<Counted*> copy = list;
            // The copy retains both of its a entries, so the count goes from 3 to 5, and returns
            // to 3 when the copy goes out of scope.
            EXPECT_EQ(a->getReferenceCount(), 5u) << "a copy retains every element again";
        }
        EXPECT_EQ(a->getReferenceCount(), 3u);

        // The list goes from [b, a, a] to [b, a].
        list.eraseObject(a);
        EXPECT_EQ(a->getReferenceCount(), 2u) << "only the first occurrence";
        // The list is now [a], and b is left with only the creator's reference.
        list.erase(0);
        EXPECT_EQ(b->getReferenceCount(), 1u);
        // replace retains b and releases the a it overwrites, so the list becomes [b].
        list.replace(0, b);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(b->getReferenceCount(), 2u);

        // Assigning a list that shares the element keeps it alive throughout.
        Vector<Counted*> same{b};
        list = same;
        EXPECT_EQ(b->getReferenceCount(), 3u);
        // Index 5 is past the end of a one-element list, and neither this call nor
        // pushBack(nullptr) adds an entry, so the size stays at 1.
        list.insert(5, a); // out of range: ignored
        list.pushBack(nullptr);
        EXPECT_EQ(list.size(), 1);
    }
    // The counts are still above zero because each creator still holds its own reference.
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(b->getReferenceCount(), 1u) << "the destructor released what the lists held";
    // These releases drop each count from 1 to 0, which destroys both objects and brings the
    // counter to 2.
    a->release();
    b->release();
    EXPECT_EQ(destroyed, 2);
}

namespace {

// Reads the list it is in while it is destroyed.
struct ListWatcher : Ref
{
    // The list pointer must outlive the watcher, because the destructor dereferences it.
    ListWatcher(Vector<ListWatcher*>* list, ssize_t* seen) : _list(list), _seen(seen) {}
    ~ListWatcher() override { *_seen = _list->size(); }
    Vector<ListWatcher*>* _list;
    ssize_t* _seen;
};

} // namespace

TEST(RetainingVector, ClearEmptiesBeforeReleasing)
{
    ssize_t seen = -1;
    Vector<ListWatcher*> list;
    auto* watcher = new ListWatcher(&list, &seen);
    list.pushBack(watcher);
    // After this release the list's entry holds the only reference, so clear is what destroys the
    // watcher.
    watcher->release();
    list.clear();
    // seen starts at -1, so 0 shows that the destructor ran and that the list was already empty
    // when it did.
    EXPECT_EQ(seen, 0) << "an element destroyed by clear sees an empty list";
}

TEST(RetainingMap, InsertReplacesAndReleases)
{
    int destroyed = 0;
    auto* a = new Counted(&destroyed);
    auto* b = new Counted(&destroyed);
    {
        Map<std::string, Counted*> map;
        map.insert("x", a);
        map.insert("y", a);
        // a is retained once for x, once for y, and once by its creator: 3.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        map.insert("x", b);
        EXPECT_EQ(a->getReferenceCount(), 2u) << "the value the key held before is released";
        EXPECT_EQ(map.at("x"), b);
        // at on an absent key yields nullptr.
        EXPECT_EQ(map.at("missing"), nullptr);

        // Inserting the value a key already holds keeps it alive.
        b->release();
        // Before this call the map's entry is b's only reference. Re-inserting b under the key
        // that already holds it must leave b alive, which the zero destroyed count and the count
        // of 1 confirm.
        map.insert("x", b);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(b->getReferenceCount(), 1u);
        // This restores the creator's reference that was given up above, so the final release
        // balances.
        b->retain();

        Map<std::string, Counted*> copy = map;
        // The copy retains a for its y entry: 2 + 1 = 3. Clearing the copy releases that entry and
        // brings the count back to 2.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        copy.clear();
        EXPECT_EQ(a->getReferenceCount(), 2u);

        EXPECT_EQ(map.erase("y"), 1u);
        // erase returns the number of entries it removed, so a second erase of the same key
        // returns 0.
        EXPECT_EQ(map.erase("y"), 0u);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        // keys(b) lists every key whose value is b; only x holds it.
        EXPECT_EQ(map.keys(b), std::vector<std::string>{"x"});
    }
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
    EXPECT_EQ(destroyed, 2);
}
