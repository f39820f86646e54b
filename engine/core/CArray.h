#pragma once

#include <sys/types.h>

namespace tessera {

class Ref;

// Plain growable arrays of the older engine interface, on the engine allocator.
// _ccArray retains what it holds; _ccCArray holds untyped values. Main thread only.
struct _ccArray
{
    ssize_t num;
    ssize_t max;
    Ref** arr;
};
typedef _ccArray ccArray;

struct _ccCArray
{
    ssize_t num;
    ssize_t max;
    void** arr;
};
typedef _ccCArray ccCArray;

// Capacity 0 means 7. nullptr when the engine allocator refuses.
ccArray* ccArrayNew(ssize_t capacity);
void ccArrayFree(ccArray*& arr);
void ccArrayDoubleCapacity(ccArray* arr);
void ccArrayEnsureExtraCapacity(ccArray* arr, ssize_t extra);
void ccArrayShrink(ccArray* arr);
ssize_t ccArrayGetIndexOfObject(ccArray* arr, Ref* object);
bool ccArrayContainsObject(ccArray* arr, Ref* object);
// Both append forms grow a full array first.
void ccArrayAppendObject(ccArray* arr, Ref* object);
void ccArrayAppendObjectWithResize(ccArray* arr, Ref* object);
void ccArrayAppendArray(ccArray* arr, ccArray* plusArr);
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr);
void ccArrayInsertObjectAtIndex(ccArray* arr, Ref* object, ssize_t index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, ssize_t index1, ssize_t index2);
void ccArrayRemoveAllObjects(ccArray* arr);
void ccArrayRemoveObjectAtIndex(ccArray* arr, ssize_t index, bool releaseObj = true);
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, ssize_t index);
void ccArrayFastRemoveObject(ccArray* arr, Ref* object);
void ccArrayRemoveObject(ccArray* arr, Ref* object, bool releaseObj = true);
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr);

ccCArray* ccCArrayNew(ssize_t capacity);
void ccCArrayFree(ccCArray* arr);
// Keeps one slot free: doubles the capacity when the array would become full.
void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, ssize_t index);
void ccCArrayRemoveValueAtIndex(ccCArray* arr, ssize_t index);

} // namespace tessera
