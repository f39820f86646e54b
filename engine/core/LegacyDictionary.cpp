/*
 * Implements __Dictionary on a uthash table threaded through its DictElement entries. Each element
 * carries its own hash handle, and walking hh.next visits elements in insertion order. The first
 * setObject fixes whether keys are strings or integers, and every look-up, removal and clone then
 * uses that kind's key bytes. Each element holds one retained reference to its object, taken in
 * setObjectUnSafe and dropped only when the element is unlinked by removeObjectForElememt,
 * removeAllObjects or the destructor.
 */
#include "core/LegacyDictionary.h"

#include <new>
#include <typeinfo>

#include "core/DataVisitor.h"
#include "core/LegacyArray.h"
#include "core/LegacyBoxes.h"
#include "core/LegacyString.h"
#include "core/Log.h"

namespace tessera {

namespace {

// The replacing half of both setObject forms, given what the key look-up found.
template <typename Key> void storeObject(__Dictionary* dict, DictElement* element, Ref* object, const Key& key)
{
    // A missing key is simply appended, which also makes the new entry last in iteration order.
    if (element == nullptr)
    {
        dict->setObjectUnSafe(object, key);
        return;
    }
    // Storing the object already held keeps both its reference count and its place in the order.
    if (element->getObject() == object)
        return;
    // Keep the old object alive until the new one is stored: it may own object.
    Ref* old = element->getObject();
    old->retain();
    // Removing and re-adding moves the key to the end of the iteration order.
    dict->removeObjectForElememt(element);
    dict->setObjectUnSafe(object, key);
    old->release();
}

} // namespace

// Only the key of the chosen kind is meaningful; the other is left empty or zero.
DictElement::DictElement(const std::string& key, Ref* object) : _strKey(key), _intKey(0), _object(object), hh() {}

DictElement::DictElement(intptr_t key, Ref* object) : _intKey(key), _object(object), hh() {}

__Dictionary::__Dictionary() : _elements(nullptr), _dictType(kDictUnknown) {}

__Dictionary::~__Dictionary() { removeAllObjects(); }

__Dictionary* __Dictionary::create()
{
    __Dictionary* ret = new (std::nothrow) __Dictionary();
    if (ret)
        ret->autorelease();
    return ret;
}

// srcDict must not be null; it is dereferenced directly.
__Dictionary* __Dictionary::createWithDictionary(__Dictionary* srcDict) { return srcDict->clone(); }

unsigned int __Dictionary::count() const { return HASH_COUNT(_elements); }

__Array* __Dictionary::allKeys()
{
    const unsigned int n = count();
    if (n == 0)
        return nullptr;
    __Array* keys = __Array::createWithCapacity(n);
    // hh.next follows uthash's insertion-ordered list, not the bucket order.
    for (DictElement* e = _elements; e != nullptr; e = static_cast<DictElement*>(e->hh.next))
    {
        // Integer keys are boxed as int, so the intptr_t value is narrowed.
        if (_dictType == kDictInt)
            keys->addObject(__Integer::create(static_cast<int>(e->_intKey)));
        else
            keys->addObject(__String::create(e->_strKey));
    }
    return keys;
}

Ref* __Dictionary::objectForKey(const std::string& key)
{
    if (_dictType == kDictUnknown)
        return nullptr;
    DictElement* element = nullptr;
    HASH_FIND(hh, _elements, key.c_str(), static_cast<unsigned>(key.length()), element);
    return element ? element->_object : nullptr;
}

Ref* __Dictionary::objectForKey(intptr_t key)
{
    if (_dictType == kDictUnknown)
        return nullptr;
    DictElement* element = nullptr;
    // The key is hashed and compared as its raw sizeof(intptr_t) bytes, matching how
    // setObjectUnSafe adds _intKey.
    HASH_FIND(hh, _elements, &key, sizeof(key), element);
    return element ? element->_object : nullptr;
}

void __Dictionary::setObject(Ref* pObject, const std::string& key)
{
    if (_dictType == kDictUnknown)
        _dictType = kDictStr;

    DictElement* element = nullptr;
    HASH_FIND(hh, _elements, key.c_str(), static_cast<unsigned>(key.length()), element);
    storeObject(this, element, pObject, key);
}

void __Dictionary::setObject(Ref* pObject, intptr_t key)
{
    if (_dictType == kDictUnknown)
        _dictType = kDictInt;

    DictElement* element = nullptr;
    HASH_FIND(hh, _elements, &key, sizeof(key), element);
    storeObject(this, element, pObject, key);
}

void __Dictionary::setObjectUnSafe(Ref* pObject, const std::string& key)
{
    // pObject must not be null; the element's single reference is taken here.
    pObject->retain();
    DictElement* element = new DictElement(key, pObject);
    // uthash keeps a pointer to the key bytes rather than a copy, so the key points into the
    // element's own _strKey, which lives exactly as long as the element.
    HASH_ADD_KEYPTR(hh, _elements, element->_strKey.c_str(), static_cast<unsigned>(element->_strKey.length()), element);
}

void __Dictionary::setObjectUnSafe(Ref* pObject, intptr_t key)
{
    pObject->retain();
    DictElement* element = new DictElement(key, pObject);
    HASH_ADD(hh, _elements, _intKey, sizeof(element->_intKey), element);
}

void __Dictionary::removeObjectForKey(const std::string& key)
{
    if (_dictType == kDictUnknown)
        return;
    DictElement* element = nullptr;
    HASH_FIND(hh, _elements, key.c_str(), static_cast<unsigned>(key.length()), element);
    removeObjectForElememt(element);
}

void __Dictionary::removeObjectForKey(intptr_t key)
{
    if (_dictType == kDictUnknown)
        return;
    DictElement* element = nullptr;
    HASH_FIND(hh, _elements, &key, sizeof(key), element);
    removeObjectForElememt(element);
}

void __Dictionary::removeObjectForElememt(DictElement* pElement)
{
    if (pElement == nullptr)
        return;
    // Unlinking comes first so the table no longer reaches the element when release runs.
    HASH_DEL(_elements, pElement);
    pElement->_object->release();
    delete pElement;
}

void __Dictionary::removeAllObjects()
{
    DictElement* element = nullptr;
    DictElement* tmp = nullptr;
    // HASH_ITER keeps the next element in tmp, which lets the current one be deleted inside the
    // loop; _elements ends up null.
    HASH_ITER(hh, _elements, element, tmp)
    {
        HASH_DEL(_elements, element);
        element->_object->release();
        delete element;
    }
}

void __Dictionary::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__Dictionary* __Dictionary::clone() const
{
    __Dictionary* newDict = create();
    if (newDict == nullptr)
        return nullptr;
    // The key kind is copied even when the source is empty, so a copy of an empty but typed
    // dictionary keeps its kind.
    newDict->_dictType = _dictType;

    for (DictElement* e = _elements; e != nullptr; e = static_cast<DictElement*>(e->hh.next))
    {
        // Objects that are not Clonable are left out of the copy rather than shared with it.
        const Clonable* clonable = dynamic_cast<const Clonable*>(e->_object);
        if (clonable == nullptr)
        {
            const std::string message = std::string(typeid(Ref).name()) + " isn't clonable.";
            log("%s : %s", "clone", message.c_str());
            continue;
        }
        Ref* copy = dynamic_cast<Ref*>(clonable->clone());
        if (copy == nullptr)
            continue;
        // setObject retains the clone, so the new dictionary holds its own reference to each copy.
        if (_dictType == kDictInt)
            newDict->setObject(copy, e->_intKey);
        else if (_dictType == kDictStr)
            newDict->setObject(copy, e->_strKey);
    }
    return newDict;
}

} // namespace tessera
