/*
 * Implements the older growable arrays on the engine allocator: ccArray retains each Ref it stores
 * and releases it on removal, while ccCArray stores raw pointers without owning them. Growth goes
 * through resizeSlots, which reallocates to an exact slot count, and ensureRoom, which doubles the
 * capacity until the extra objects fit; a failed reallocation leaves the array as it was. Index
 * arguments are checked, and out-of-range calls log and return without change. Removal shifts
 * later entries down to keep their order, except in the fast variants, which move the last entry
 * into the gap.
 */
#include "core/CArray.h"

#include <cstring>

#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/Ref.h"

namespace tessera {

namespace {

constexpr ssize_t kDefaultCapacity = 7;

// Reallocates the slots to capacity; false (array unchanged) when that fails.
template <class Array> bool resizeSlots(Array* arr, ssize_t capacity)
{
    size_t bytes = 0;
    // A capacity below 1, or a byte count that overflows size_t, is refused before ccRealloc is
    // called.
    if (capacity < 1 || __builtin_mul_overflow(size_t(capacity), sizeof(arr->arr[0]), &bytes))
        return false;
    void* slots = ccRealloc(arr->arr, bytes);
    TS_RETURN_IF(!slots, false, "ccArray: cannot grow to %zd slots", capacity);
    arr->arr = static_cast<decltype(arr->arr)>(slots);
    arr->max = capacity;
    return true;
}

// Room for extra more objects, doubling as often as needed.
bool ensureRoom(ccArray* arr, ssize_t extra)
{
    // Doubling starts from 1 when max is 0; with num 7, max 7 and extra 1 the loop stops at 14.
    ssize_t capacity = arr->max < 1 ? 1 : arr->max;
    while (capacity < arr->num + extra)
        capacity *= 2;
    return capacity == arr->max || resizeSlots(arr, capacity);
}

} // namespace

ccArray* ccArrayNew(ssize_t capacity)
{
    if (capacity <= 0)
        capacity = kDefaultCapacity;
    auto* arr = static_cast<ccArray*>(ccMalloc(sizeof(ccArray)));
    if (!arr)
        return nullptr;
    arr->num = 0;
    arr->max = capacity;
    // Calloc leaves every slot null.
    arr->arr = static_cast<Ref**>(ccCalloc(size_t(capacity), sizeof(Ref*)));
    if (!arr->arr)
    {
        log("ccArray: cannot allocate %zd slots", capacity);
        ccFree(arr);
        return nullptr;
    }
    return arr;
}

void ccArrayFree(ccArray*& arr)
{
    if (!arr)
        return;
    // Every held object is released before the slots and header are freed; the caller's pointer is
    // nulled through the reference.
    ccArrayRemoveAllObjects(arr);
    ccFree(arr->arr);
    ccFree(arr);
    arr = nullptr;
}

void ccArrayDoubleCapacity(ccArray* arr) { resizeSlots(arr, arr->max * 2); }

void ccArrayEnsureExtraCapacity(ccArray* arr, ssize_t extra) { ensureRoom(arr, extra); }

void ccArrayShrink(ccArray* arr)
{
    // Trims max down to num but never below one slot: num 3 with max 8 becomes 3, and an empty
    // array goes to 1 unless it is already there.
    if (arr->num < arr->max && !(arr->max == 1 && arr->num == 0))
        resizeSlots(arr, arr->num > 0 ? arr->num : 1);
}

ssize_t ccArrayGetIndexOfObject(ccArray* arr, Ref* object)
{
    for (ssize_t i = 0; i < arr->num; ++i)
        if (arr->arr[i] == object)
            return i;
    return -1;
}

bool ccArrayContainsObject(ccArray* arr, Ref* object) { return ccArrayGetIndexOfObject(arr, object) != -1; }

void ccArrayAppendObject(ccArray* arr, Ref* object)
{
    // Callers are meant to make room first; a full array grows rather than being
    // written past its end.
    if (arr->num >= arr->max && !ensureRoom(arr, 1))
        return;
    // The object is retained only after room is secured, so a failed growth leaves its count
    // untouched.
    object->retain();
    arr->arr[arr->num++] = object;
}

void ccArrayAppendObjectWithResize(ccArray* arr, Ref* object)
{
    ensureRoom(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, ccArray* plusArr)
{
    for (ssize_t i = 0; i < plusArr->num; ++i)
        ccArrayAppendObject(arr, plusArr->arr[i]);
}

void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr)
{
    ensureRoom(arr, plusArr->num);
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, Ref* object, ssize_t index)
{
    TS_RETURN_VOID_IF(index < 0 || index > arr->num, "ccArrayInsertObjectAtIndex: index %zd outside [0, %zd]", index,
                      arr->num);
    if (!ensureRoom(arr, 1))
        return;
    // Shifts the num - index entries from index up one slot; index == num moves nothing and
    // appends.
    std::memmove(arr->arr + index + 1, arr->arr + index, size_t(arr->num - index) * sizeof(Ref*));
    object->retain();
    arr->arr[index] = object;
    ++arr->num;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, ssize_t index1, ssize_t index2)
{
    TS_RETURN_VOID_IF(index1 < 0 || index1 >= arr->num || index2 < 0 || index2 >= arr->num,
                      "ccArraySwapObjectsAtIndexes: index %zd or %zd outside [0, %zd)", index1, index2, arr->num);
    Ref* object = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object;
}

void ccArrayRemoveAllObjects(ccArray* arr)
{
    // The count drops before each release, so a destructor that looks at the array
    // never sees a dying object.
    while (arr->num > 0)
        arr->arr[--arr->num]->release();
}

void ccArrayRemoveObjectAtIndex(ccArray* arr, ssize_t index, bool releaseObj)
{
    TS_RETURN_VOID_IF(index < 0 || index >= arr->num, "ccArrayRemoveObjectAtIndex: index %zd outside [0, %zd)", index,
                      arr->num);
    Ref* object = arr->arr[index];
    // Decrementing first makes num - index the count of entries after the removed one: num 5 and
    // index 1 move 3 slots.
    --arr->num;
    std::memmove(arr->arr + index, arr->arr + index + 1, size_t(arr->num - index) * sizeof(Ref*));
    // With releaseObj false, the reference the array held passes to the caller.
    if (releaseObj)
        object->release();
}

void ccArrayFastRemoveObjectAtIndex(ccArray* arr, ssize_t index)
{
    TS_RETURN_VOID_IF(index < 0 || index >= arr->num, "ccArrayFastRemoveObjectAtIndex: index %zd outside [0, %zd)",
                      index, arr->num);
    Ref* object = arr->arr[index];
    const ssize_t last = --arr->num;
    // The last entry fills the gap, so order changes: removing index 1 from A,B,C,D leaves A,D,C.
    arr->arr[index] = arr->arr[last];
    object->release();
}

void ccArrayFastRemoveObject(ccArray* arr, Ref* object)
{
    // Only the first occurrence is removed; a duplicate entry stays in the array.
    const ssize_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ccArrayFastRemoveObjectAtIndex(arr, index);
}

void ccArrayRemoveObject(ccArray* arr, Ref* object, bool releaseObj)
{
    const ssize_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ccArrayRemoveObjectAtIndex(arr, index, releaseObj);
}

void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr)
{
    // Each entry of minusArr removes and releases one occurrence in arr.
    for (ssize_t i = 0; i < minusArr->num; ++i)
        ccArrayRemoveObject(arr, minusArr->arr[i], true);
}

ccCArray* ccCArrayNew(ssize_t capacity)
{
    if (capacity <= 0)
        capacity = kDefaultCapacity;
    auto* arr = static_cast<ccCArray*>(ccMalloc(sizeof(ccCArray)));
    if (!arr)
        return nullptr;
    arr->num = 0;
    arr->max = capacity;
    size_t bytes = 0;
    // Slots come from ccMalloc, so unlike ccArrayNew they start uninitialised; only the first num
    // are meaningful.
    arr->arr = __builtin_mul_overflow(size_t(capacity), sizeof(void*), &bytes) ? nullptr
                                                                               : static_cast<void**>(ccMalloc(bytes));
    if (!arr->arr)
    {
        log("ccCArray: cannot allocate %zd slots", capacity);
        ccFree(arr);
        return nullptr;
    }
    return arr;
}

void ccCArrayFree(ccCArray* arr)
{
    if (!arr)
        return;
    // The stored values are not freed, and the caller's pointer is left as it was.
    arr->num = 0;
    ccFree(arr->arr);
    ccFree(arr);
}

void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, ssize_t index)
{
    TS_RETURN_VOID_IF(index < 0 || index > arr->num, "ccCArrayInsertValueAtIndex: index %zd outside [0, %zd]", index,
                      arr->num);
    // Grows one step early, when the insert would fill the array: num 6 with max 7 doubles to 14
    // before inserting.
    if (arr->num + 1 >= arr->max && !resizeSlots(arr, arr->max * 2))
    {
        // Without the spare slot, insert only while there is room at all.
        if (arr->num >= arr->max)
            return;
    }
    std::memmove(arr->arr + index + 1, arr->arr + index, size_t(arr->num - index) * sizeof(void*));
    arr->arr[index] = value;
    ++arr->num;
}

void ccCArrayRemoveValueAtIndex(ccCArray* arr, ssize_t index)
{
    TS_RETURN_VOID_IF(index < 0 || index >= arr->num, "ccCArrayRemoveValueAtIndex: index %zd outside [0, %zd)", index,
                      arr->num);
    --arr->num;
    // Nothing is released, since the array never owned the value.
    std::memmove(arr->arr + index, arr->arr + index + 1, size_t(arr->num - index) * sizeof(void*));
}

} // namespace tessera
