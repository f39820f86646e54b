#pragma once

#include <cstdint>
#include <string>

#include <uthash.h>

#include "core/Clonable.h"
#include "core/Ref.h"

namespace tessera {

class DataVisitor;
class __Array;
class __Dictionary;

// One entry of a __Dictionary: a string or an integer key and its retained object.
class DictElement
{
public:
    const char* getStrKey() const { return _strKey.c_str(); }
    intptr_t getIntKey() const { return _intKey; }
    Ref* getObject() const { return _object; }

private:
    DictElement(const std::string& key, Ref* object);
    DictElement(intptr_t key, Ref* object);

    // The whole key, however long, so that every key stored can be found again.
    std::string _strKey;
    intptr_t _intKey;
    Ref* _object;

public:
    UT_hash_handle hh;

    friend class __Dictionary;
};

// The older interface's map from string (or integer) keys to retained objects,
// iterated in insertion order. The key kind is fixed by the first setObject.
class __Dictionary : public Ref, public Clonable
{
public:
    // Autoreleased and empty.
    static __Dictionary* create();
    // A deep copy: clone() of srcDict.
    static __Dictionary* createWithDictionary(__Dictionary* srcDict);

    __Dictionary();
    virtual ~__Dictionary();

    unsigned int count() const;
    // The keys in insertion order, as __String or __Integer boxes; null when empty.
    __Array* allKeys();

    // Null while no key was set or when the key is absent; not retained.
    Ref* objectForKey(const std::string& key);
    Ref* objectForKey(intptr_t key);

    // A new key goes to the end of the order; a key that holds another object is
    // removed and added again at the end; the same object again changes nothing.
    void setObject(Ref* pObject, const std::string& key);
    void setObject(Ref* pObject, intptr_t key);
    // Adds a new element without looking for the key (nor setting the key kind).
    void setObjectUnSafe(Ref* pObject, const std::string& key);
    void setObjectUnSafe(Ref* pObject, intptr_t key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeObjectForElememt(DictElement* pElement);
    void removeAllObjects();

    virtual void acceptVisitor(DataVisitor& visitor);
    // Autoreleased, same key kind; clones of the Clonable objects, others skipped
    // with a message.
    __Dictionary* clone() const override;

    DictElement* getElements() const { return _elements; }

    enum DictType
    {
        kDictUnknown = 0,
        kDictStr,
        kDictInt
    };

    // Head of the hash table, null when empty.
    DictElement* _elements;
    DictType _dictType;
};

} // namespace tessera
