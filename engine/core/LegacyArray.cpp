/*
 * Wraps a _ccArray of retained Ref pointers. The create functions build and initialise an array,
 * the init functions (re)allocate the storage, and the rest forward to the ccArray helpers on
 * data. The accessors dereference data without a null check, so an array must be initialised
 * before use, and indices must be in range.
 */
#include "core/LegacyArray.h"

#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>

#include "core/CArray.h"
#include "core/DataVisitor.h"
#include "core/LegacyString.h"
#include "core/Log.h"
#include "core/Value.h"
#include "platform/FileUtils.h"

namespace tessera {

__Array::__Array() : data(nullptr) {}

__Array::~__Array() { ccArrayFree(data); }

__Array* __Array::create() { return createWith(new (std::nothrow) __Array()); }

__Array* __Array::createWithObject(Ref* object)
{
    return createWith(new (std::nothrow) __Array(), [object](__Array* a) { return a->initWithObject(object); });
}

__Array* __Array::createWithCapacity(ssize_t capacity)
{
    return createWith(new (std::nothrow) __Array(), [capacity](__Array* a) { return a->initWithCapacity(capacity); });
}

// The result shares no objects with otherArray: each Clonable one is cloned.
__Array* __Array::createWithArray(__Array* otherArray) { return otherArray->clone(); }

// Every property-list value is turned into a __String through asString, whatever its type.
__Array* __Array::createWithContentsOfFileThreadSafe(const std::string& fileName)
{
    ValueVector values = FileUtils::getInstance()->getValueVectorFromFile(fileName);
    auto* array = new (std::nothrow) __Array();
    // On allocation or init failure, the partial array is deleted and null is returned.
    if (!array || !array->initWithCapacity(static_cast<ssize_t>(values.size())))
    {
        delete array;
        return nullptr;
    }
    for (const Value& value : values)
        array->addObject(__String::create(value.asString()));
    return array;
}

__Array* __Array::createWithContentsOfFile(const std::string& fileName)
{
    __Array* array = createWithContentsOfFileThreadSafe(fileName);
    if (array)
        array->autorelease();
    return array;
}

bool __Array::init() { return initWithCapacity(7); }

bool __Array::initWithObject(Ref* object)
{
    const bool ok = initWithCapacity(7);
    if (ok)
        addObject(object);
    return ok;
}

bool __Array::initWithCapacity(ssize_t capacity)
{
    if (capacity < 0)
        return false;
    // Any earlier storage is freed first, so calling an init twice does not leak the old slots.
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    // No slots (memory refused): no array.
    return data != nullptr;
}

bool __Array::initWithArray(__Array* otherArray)
{
    // Capacity is exactly the other array's count, then its objects are appended in order.
    if (!initWithCapacity(otherArray->data->num))
        return false;
    addObjectsFromArray(otherArray);
    return true;
}

ssize_t __Array::count() const { return data->num; }

ssize_t __Array::capacity() const { return data->max; }

ssize_t __Array::getIndexOfObject(Ref* object) const { return ccArrayGetIndexOfObject(data, object); }

Ref* __Array::getObjectAtIndex(ssize_t index) { return data->arr[index]; }

// Returns null on an empty array instead of reading arr[-1].
Ref* __Array::getLastObject() { return data->num > 0 ? data->arr[data->num - 1] : nullptr; }

Ref* __Array::getRandomObject()
{
    if (data->num == 0)
        return nullptr;
    // r lies in [0, 1) as rand() over 2^31; with 4 objects and r of 0.6, the index is int(2.4) =
    // 2.
    float r = static_cast<float>(std::rand()) / 2147483648.0f;
    if (r == 1.0f) // rounding of RAND_MAX / 2^31 in float
        r = 0.0f;
    return data->arr[static_cast<int>(static_cast<float>(data->num) * r)];
}

bool __Array::containsObject(Ref* object) const { return ccArrayContainsObject(data, object); }

bool __Array::isEqualToArray(__Array* otherArray)
{
    // Only this array's length is compared: [a, b] equals [a, b, c], but not the reverse.
    if (otherArray->count() < count())
        return false;
    for (ssize_t i = 0; i < count(); ++i)
        if (getObjectAtIndex(i) != otherArray->getObjectAtIndex(i))
            return false;
    return true;
}

void __Array::addObject(Ref* object) { ccArrayAppendObjectWithResize(data, object); }

void __Array::addObjectsFromArray(__Array* otherArray) { ccArrayAppendArrayWithResize(data, otherArray->data); }

void __Array::insertObject(Ref* object, ssize_t index) { ccArrayInsertObjectAtIndex(data, object, index); }

void __Array::removeLastObject(bool releaseObj)
{
    // An empty array is left as is.
    if (data->num > 0)
        ccArrayRemoveObjectAtIndex(data, data->num - 1, releaseObj);
}

void __Array::removeObject(Ref* object, bool releaseObj) { ccArrayRemoveObject(data, object, releaseObj); }

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObj)
{
    ccArrayRemoveObjectAtIndex(data, index, releaseObj);
}

void __Array::removeObjectsInArray(__Array* otherArray) { ccArrayRemoveArray(data, otherArray->data); }

void __Array::removeAllObjects() { ccArrayRemoveAllObjects(data); }

void __Array::fastRemoveObject(Ref* object) { ccArrayFastRemoveObject(data, object); }

void __Array::fastRemoveObjectAtIndex(ssize_t index) { ccArrayFastRemoveObjectAtIndex(data, index); }

void __Array::exchangeObject(Ref* object1, Ref* object2)
{
    const ssize_t index1 = ccArrayGetIndexOfObject(data, object1);
    // If either object is absent, nothing moves.
    if (index1 == -1)
        return;
    const ssize_t index2 = ccArrayGetIndexOfObject(data, object2);
    if (index2 == -1)
        return;
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2)
{
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject)
{
    // The new object goes in at index, pushing the old one to index + 1, where it is removed and
    // optionally released.
    ccArrayInsertObjectAtIndex(data, object, index);
    ccArrayRemoveObjectAtIndex(data, index + 1, releaseObject);
}

void __Array::reverseObjects()
{
    if (data->num > 1)
    {
        // With 5 objects half is 2: slots 0 and 4 swap, then 1 and 3, and the middle stays.
        const ssize_t half = static_cast<ssize_t>(data->num * 0.5f);
        const ssize_t last = data->num - 1;
        for (ssize_t i = 0; i < half; ++i)
            ccArraySwapObjectsAtIndexes(data, i, last - i);
    }
}

void __Array::reduceMemoryFootprint() { ccArrayShrink(data); }

void __Array::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__Array* __Array::clone() const
{
    return createWith(new (std::nothrow) __Array(), [this](__Array* ret) {
        // At least one slot is asked for, even when copying an empty array.
        if (!ret->initWithCapacity(data->num > 0 ? data->num : 1))
            return false;
        for (ssize_t i = 0; i < data->num; ++i)
        {
            Ref* obj = data->arr[i];
            if (const Clonable* clonable = dynamic_cast<const Clonable*>(obj))
            {
                // A clone that is not a Ref is dropped, so the copy can be shorter than the
                // source.
                if (Ref* copy = dynamic_cast<Ref*>(clonable->clone()))
                    ret->addObject(copy);
            }
            else
            {
                // Objects that are not Clonable are left out and named in the log; the clone still
                // succeeds.
                const std::string message = std::string(typeid(*obj).name()) + " isn't clonable.";
                log("%s : %s", "clone", message.c_str());
            }
        }
        return true;
    });
}

} // namespace tessera
