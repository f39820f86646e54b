/*
 * Implements the growable arrays that SP_DECLARE_ARRAY declares, once as templates over the record
 * type and item type, then stamps out one set of named functions per array type with a macro. All
 * growth goes through reallocate, which checks the byte count for overflow. It stores the new
 * pointer and capacity only after the allocation succeeds, so a failed grow leaves size, capacity
 * and items as they were. add and setSize round the new capacity up through _spGrownCapacity,
 * while ensureCapacity grows to exactly the capacity asked for.
 */
#include "editor-support/skeleton/SkeletonArrays.h"

#include <cstring>

#include "editor-support/skeleton/AnimationState.h"
#include "editor-support/skeleton/SkeletonInternal.h"

namespace {

// Resizes the buffer to exactly capacity items; it does not look at size, so a caller shrinking
// below size would cut off live entries.
template <typename Array, typename Item> int reallocate(Array* self, int capacity)
{
    if (capacity < 0)
        return 0;
    size_t bytes = 0;
    // Multiplies in size_t with an overflow check, so an item count whose byte size would wrap
    // fails instead of allocating a short buffer.
    if (__builtin_mul_overflow(static_cast<size_t>(capacity), sizeof(Item), &bytes))
        return 0;
    void* items = _spRealloc(self->items, bytes);
    // A null result is accepted only for zero bytes: capacity 0 may legitimately give back no
    // buffer, and items then becomes null with capacity 0.
    if (!items && bytes)
        return 0;
    self->items = static_cast<Item*>(items);
    self->capacity = capacity;
    return 1;
}

template <typename Array, typename Item> Array* create(int initialCapacity)
{
    if (initialCapacity < 0)
        return nullptr;
    Array* self = SP_NEW(Array);
    if (!self)
        return nullptr;
    self->capacity = initialCapacity;
    // On failure the record is freed as well, so the caller gets null and there is nothing left to
    // dispose.
    self->items = SP_CALLOC(Item, initialCapacity);
    if (!self->items && initialCapacity)
    {
        SP_FREE(self);
        return nullptr;
    }
    return self;
}

// Null is accepted and ignored. Only the one buffer and the record are freed, so entries that are
// pointers keep their targets.
template <typename Array> void dispose(Array* self)
{
    if (!self)
        return;
    SP_FREE(self->items);
    SP_FREE(self);
}

template <typename Array, typename Item> Array* setSize(Array* self, int newSize)
{
    if (newSize < 0)
        return nullptr;
    if (self->capacity < newSize)
    {
        // Rounds up from newSize, not from the old capacity. By the growth rule, newSize 20 gives
        // capacity 35. A negative result from _spGrownCapacity is treated as a failure.
        const int capacity = _spGrownCapacity(newSize);
        if (capacity < 0 || !reallocate<Array, Item>(self, capacity))
            return nullptr;
    }
    // Shrinking only lowers size and keeps the capacity and the stale entries past it.
    self->size = newSize;
    return self;
}

template <typename Array, typename Item> int ensureCapacity(Array* self, int newCapacity)
{
    // Grows to exactly newCapacity with no rounding; a request at or below the current capacity
    // succeeds without touching anything.
    if (self->capacity >= newCapacity)
        return 1;
    return reallocate<Array, Item>(self, newCapacity);
}

template <typename Array, typename Item> int add(Array* self, Item value)
{
    if (self->size == self->capacity)
    {
        // Growth happens only when the array is full. A full array of 8 grows to 14 under the
        // declared rule, so repeated adds amortise their reallocations.
        const int capacity = _spGrownCapacity(self->size);
        if (capacity < 0 || !reallocate<Array, Item>(self, capacity))
            return 0;
    }
    self->items[self->size++] = value;
    return 1;
}

template <typename Array, typename Item> int addAllValues(Array* self, const Item* values, int offset, int count)
{
    // Adds values[offset] up to values[offset + count - 1] one at a time. On a failed add it
    // returns 0 and keeps the values already appended.
    for (int i = offset, n = offset + count; i < n; ++i)
        if (!add<Array, Item>(self, values[i]))
            return 0;
    return 1;
}

template <typename Array> void removeAt(Array* self, int index)
{
    if (index < 0 || index >= self->size)
        return;
    // Decrementing size first makes size - index the count of entries after the removed one.
    // Removing index 1 from 5 entries moves the 3 entries at 2 to 4 down to 1 to 3.
    --self->size;
    // memmove, not memcpy, because source and destination overlap.
    std::memmove(self->items + index, self->items + index + 1,
                 sizeof(self->items[0]) * static_cast<size_t>(self->size - index));
}

template <typename Array, typename Item> Item pop(Array* self)
{
    // Item() value-initialises, so an empty float or int array yields 0 and a pointer array yields
    // null.
    if (self->size <= 0)
        return Item();
    return self->items[--self->size];
}

} // namespace

// Each expansion defines the nine functions declared for NAME, all forwarding to the templates
// above; _clear only resets size and keeps the buffer and capacity.
#define SP_DEFINE_ARRAY(NAME, ITEM)                                                                                    \
    NAME* NAME##_create(int initialCapacity) { return create<NAME, ITEM>(initialCapacity); }                           \
    void NAME##_dispose(NAME* self) { dispose(self); }                                                                 \
    void NAME##_clear(NAME* self) { self->size = 0; }                                                                  \
    NAME* NAME##_setSize(NAME* self, int newSize) { return setSize<NAME, ITEM>(self, newSize); }                       \
    int NAME##_ensureCapacity(NAME* self, int newCapacity) { return ensureCapacity<NAME, ITEM>(self, newCapacity); }   \
    int NAME##_add(NAME* self, ITEM value) { return add<NAME, ITEM>(self, value); }                                    \
    int NAME##_addAllValues(NAME* self, ITEM const* values, int offset, int count)                                     \
    {                                                                                                                  \
        return addAllValues<NAME, ITEM>(self, values, offset, count);                                                  \
    }                                                                                                                  \
    void NAME##_removeAt(NAME* self, int index) { removeAt(self, index); }                                             \
    ITEM NAME##_pop(NAME* self) { return pop<NAME, ITEM>(self); }

SP_DEFINE_ARRAY(spFloatArray, float)
SP_DEFINE_ARRAY(spIntArray, int)
SP_DEFINE_ARRAY(spShortArray, short)
SP_DEFINE_ARRAY(spUnsignedShortArray, unsigned short)
SP_DEFINE_ARRAY(spArrayFloatArray, spFloatArray*)
SP_DEFINE_ARRAY(spArrayShortArray, spShortArray*)
// The animation state's list of entries grows by the same rule.
SP_DEFINE_ARRAY(spTrackEntryArray, spTrackEntry*)
