#pragma once

#include <sys/types.h>

namespace tessera {

class Ref;

// Growable array of retained Ref pointers (scheduler timers, action lists,
// __Array storage). Record and items live on the engine allocator.
struct _ccArray
{
    ssize_t num;
    ssize_t max;
    Ref** arr;
};

// Capacity 0 means 7.
_ccArray* ccArrayNew(ssize_t capacity);
// Releases every object, frees the array and nulls the caller's pointer.
void ccArrayFree(_ccArray*& arr);
void ccArrayDoubleCapacity(_ccArray* arr);
void ccArrayEnsureExtraCapacity(_ccArray* arr, ssize_t extra);
// Capacity down to the count (at least 1).
void ccArrayShrink(_ccArray* arr);
// -1 when absent (identity search).
ssize_t ccArrayGetIndexOfObject(_ccArray* arr, Ref* object);
bool ccArrayContainsObject(_ccArray* arr, Ref* object);
// The caller must have ensured room.
void ccArrayAppendObject(_ccArray* arr, Ref* object);
void ccArrayAppendObjectWithResize(_ccArray* arr, Ref* object);
void ccArrayAppendArray(_ccArray* arr, _ccArray* plusArr);
void ccArrayAppendArrayWithResize(_ccArray* arr, _ccArray* plusArr);
void ccArrayInsertObjectAtIndex(_ccArray* arr, Ref* object, ssize_t index);
void ccArraySwapObjectsAtIndexes(_ccArray* arr, ssize_t index1, ssize_t index2);
// Releases from the last to the first; the capacity stays.
void ccArrayRemoveAllObjects(_ccArray* arr);
void ccArrayRemoveObjectAtIndex(_ccArray* arr, ssize_t index, bool releaseObj = true);
// The last object moves into the freed slot.
void ccArrayFastRemoveObjectAtIndex(_ccArray* arr, ssize_t index);
void ccArrayFastRemoveObject(_ccArray* arr, Ref* object);
void ccArrayRemoveObject(_ccArray* arr, Ref* object, bool releaseObj = true);
void ccArrayRemoveArray(_ccArray* arr, _ccArray* minusArr);

// Growable array of untyped pointer-sized values (not retained).
struct _ccCArray
{
    ssize_t num;
    ssize_t max;
    void** arr;
};

_ccCArray* ccCArrayNew(ssize_t capacity);
void ccCArrayFree(_ccCArray* arr);
// Doubles the capacity first when count + 1 equals it, so one slot stays free.
void ccCArrayInsertValueAtIndex(_ccCArray* arr, void* value, ssize_t index);
void ccCArrayRemoveValueAtIndex(_ccCArray* arr, ssize_t index);

} // namespace tessera
