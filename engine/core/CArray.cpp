#include "core/CArray.h"

#include <cstring>

#include "core/QWAllocator.h"
#include "core/Ref.h"

namespace tessera {

_ccArray* ccArrayNew(ssize_t capacity)
{
    if (capacity == 0)
        capacity = 7;
    _ccArray* arr = static_cast<_ccArray*>(ccMalloc(sizeof(_ccArray)));
    arr->num = 0;
    arr->arr = static_cast<Ref**>(ccCalloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    arr->max = capacity;
    return arr;
}

void ccArrayFree(_ccArray*& arr)
{
    if (arr == nullptr)
        return;
    ccArrayRemoveAllObjects(arr);
    ccFree(arr->arr);
    ccFree(arr);
    arr = nullptr;
}

void ccArrayDoubleCapacity(_ccArray* arr)
{
    arr->max *= 2;
    arr->arr = static_cast<Ref**>(ccRealloc(arr->arr, static_cast<size_t>(arr->max) * sizeof(Ref*)));
}

void ccArrayEnsureExtraCapacity(_ccArray* arr, ssize_t extra)
{
    while (arr->max < arr->num + extra)
        ccArrayDoubleCapacity(arr);
}

void ccArrayShrink(_ccArray* arr)
{
    if (arr->max > arr->num && !(arr->num == 0 && arr->max == 1))
    {
        arr->max = arr->num != 0 ? arr->num : 1;
        arr->arr = static_cast<Ref**>(ccRealloc(arr->arr, static_cast<size_t>(arr->max) * sizeof(Ref*)));
    }
}

ssize_t ccArrayGetIndexOfObject(_ccArray* arr, Ref* object)
{
    for (ssize_t i = 0; i < arr->num; ++i)
        if (arr->arr[i] == object)
            return i;
    return -1;
}

bool ccArrayContainsObject(_ccArray* arr, Ref* object) { return ccArrayGetIndexOfObject(arr, object) != -1; }

void ccArrayAppendObject(_ccArray* arr, Ref* object)
{
    object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void ccArrayAppendObjectWithResize(_ccArray* arr, Ref* object)
{
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(_ccArray* arr, _ccArray* plusArr)
{
    for (ssize_t i = 0; i < plusArr->num; ++i)
        ccArrayAppendObject(arr, plusArr->arr[i]);
}

void ccArrayAppendArrayWithResize(_ccArray* arr, _ccArray* plusArr)
{
    ccArrayEnsureExtraCapacity(arr, plusArr->num);
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(_ccArray* arr, Ref* object, ssize_t index)
{
    ccArrayEnsureExtraCapacity(arr, 1);
    const ssize_t remaining = arr->num - index;
    if (remaining > 0)
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(Ref*) * static_cast<size_t>(remaining));
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ccArraySwapObjectsAtIndexes(_ccArray* arr, ssize_t index1, ssize_t index2)
{
    Ref* object1 = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object1;
}

void ccArrayRemoveAllObjects(_ccArray* arr)
{
    while (arr->num > 0)
        arr->arr[--arr->num]->release();
}

void ccArrayRemoveObjectAtIndex(_ccArray* arr, ssize_t index, bool releaseObj)
{
    if (releaseObj)
        arr->arr[index]->release();
    arr->num--;
    const ssize_t remaining = arr->num - index;
    if (remaining > 0)
        std::memmove(&arr->arr[index], &arr->arr[index + 1], static_cast<size_t>(remaining) * sizeof(Ref*));
}

void ccArrayFastRemoveObjectAtIndex(_ccArray* arr, ssize_t index)
{
    arr->arr[index]->release();
    const ssize_t last = --arr->num;
    arr->arr[index] = arr->arr[last];
}

void ccArrayFastRemoveObject(_ccArray* arr, Ref* object)
{
    const ssize_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ccArrayFastRemoveObjectAtIndex(arr, index);
}

void ccArrayRemoveObject(_ccArray* arr, Ref* object, bool releaseObj)
{
    const ssize_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ccArrayRemoveObjectAtIndex(arr, index, releaseObj);
}

void ccArrayRemoveArray(_ccArray* arr, _ccArray* minusArr)
{
    for (ssize_t i = 0; i < minusArr->num; ++i)
        ccArrayRemoveObject(arr, minusArr->arr[i]);
}

_ccCArray* ccCArrayNew(ssize_t capacity)
{
    if (capacity == 0)
        capacity = 7;
    _ccCArray* arr = static_cast<_ccCArray*>(ccMalloc(sizeof(_ccCArray)));
    arr->num = 0;
    arr->arr = static_cast<void**>(ccMalloc(static_cast<size_t>(capacity) * sizeof(void*)));
    arr->max = capacity;
    return arr;
}

void ccCArrayFree(_ccCArray* arr)
{
    if (arr == nullptr)
        return;
    arr->num = 0;
    ccFree(arr->arr);
    ccFree(arr);
}

void ccCArrayInsertValueAtIndex(_ccCArray* arr, void* value, ssize_t index)
{
    if (arr->num + 1 == arr->max)
    {
        arr->max *= 2;
        arr->arr = static_cast<void**>(ccRealloc(arr->arr, static_cast<size_t>(arr->max) * sizeof(void*)));
    }
    const ssize_t remaining = arr->num - index;
    if (remaining > 0)
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * static_cast<size_t>(remaining));
    arr->num++;
    arr->arr[index] = value;
}

void ccCArrayRemoveValueAtIndex(_ccCArray* arr, ssize_t index)
{
    for (ssize_t last = --arr->num; index < last; ++index)
        arr->arr[index] = arr->arr[index + 1];
}

} // namespace tessera
