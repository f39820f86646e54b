#pragma once

#include <cstdint>

// Growable arrays of the skeleton runtime: size entries in use out of capacity.
// Growth: when full, capacity = max(8, size × 1.75 truncated). Operations that grow
// return 0 (or null) and leave the array as it was when the new size cannot be
// allocated or does not fit a 32-bit count.
#define SP_DECLARE_ARRAY(NAME, ITEM)                                                                                   \
    struct NAME                                                                                                        \
    {                                                                                                                  \
        int size;                                                                                                      \
        int capacity;                                                                                                  \
        ITEM* items;                                                                                                   \
    };                                                                                                                 \
    /* Null when the capacity is negative or cannot be allocated. */                                                   \
    NAME* NAME##_create(int initialCapacity);                                                                          \
    /* Frees the items and the record; arrays an array of arrays points to are not disposed. */                        \
    void NAME##_dispose(NAME* self);                                                                                   \
    void NAME##_clear(NAME* self);                                                                                     \
    /* New entries are not initialised; null when the array cannot hold newSize entries. */                            \
    NAME* NAME##_setSize(NAME* self, int newSize);                                                                     \
    int NAME##_ensureCapacity(NAME* self, int newCapacity);                                                            \
    int NAME##_add(NAME* self, ITEM value);                                                                            \
    int NAME##_addAllValues(NAME* self, ITEM const* values, int offset, int count);                                    \
    /* An index outside [0, size) changes nothing. */                                                                  \
    void NAME##_removeAt(NAME* self, int index);                                                                       \
    /* The last entry, removed; a zero value (and size 0 kept) when the array is empty. */                             \
    ITEM NAME##_pop(NAME* self);

SP_DECLARE_ARRAY(spFloatArray, float)
SP_DECLARE_ARRAY(spIntArray, int)
SP_DECLARE_ARRAY(spShortArray, short)
SP_DECLARE_ARRAY(spUnsignedShortArray, unsigned short)
SP_DECLARE_ARRAY(spArrayFloatArray, spFloatArray*)
SP_DECLARE_ARRAY(spArrayShortArray, spShortArray*)
