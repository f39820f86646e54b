#pragma once

#include <string>

#include <sys/types.h>

#include "core/Clonable.h"
#include "core/Ref.h"

namespace tessera {

class DataVisitor;
struct _ccArray;

// The older interface's ordered list of retained objects (script class
// "CCArray"). Indices are not checked: callers keep them below count().
class __Array : public Ref, public Clonable
{
public:
    // Autoreleased, capacity 7.
    static __Array* create();
    static __Array* createWithObject(Ref* object);
    // Capacity 0 means 7.
    static __Array* createWithCapacity(ssize_t capacity);
    // A deep copy: clone() of otherArray.
    static __Array* createWithArray(__Array* otherArray);
    // One __String per element of a property-list array, in order. The thread-safe
    // form is not autoreleased: the caller owns it.
    static __Array* createWithContentsOfFile(const std::string& fileName);
    static __Array* createWithContentsOfFileThreadSafe(const std::string& fileName);

    __Array();
    virtual ~__Array();

    bool init();
    bool initWithObject(Ref* object);
    bool initWithCapacity(ssize_t capacity);
    bool initWithArray(__Array* otherArray);

    ssize_t count() const;
    ssize_t capacity() const;
    // First index by identity, -1 when absent.
    ssize_t getIndexOfObject(Ref* object) const;
    Ref* getObjectAtIndex(ssize_t index);
    Ref* getLastObject();
    // Null when empty.
    Ref* getRandomObject();
    bool containsObject(Ref* object) const;
    // Same objects (identity) at every index below this array's count.
    bool isEqualToArray(__Array* otherArray);

    void addObject(Ref* object);
    void addObjectsFromArray(__Array* otherArray);
    // Before index; later objects move up.
    void insertObject(Ref* object, ssize_t index);

    void removeLastObject(bool releaseObj = true);
    void removeObject(Ref* object, bool releaseObj = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObj = true);
    // Removes (and releases) the first occurrence of each of otherArray's objects.
    void removeObjectsInArray(__Array* otherArray);
    void removeAllObjects();
    // Order not kept: the last object moves into the freed slot.
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(ssize_t index);

    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(ssize_t index1, ssize_t index2);
    void replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    // Capacity down to the count.
    void reduceMemoryFootprint();

    virtual void acceptVisitor(DataVisitor& visitor);
    // Autoreleased; clones of the Clonable objects, others skipped with a message.
    __Array* clone() const override;

    _ccArray* data;
};

} // namespace tessera
