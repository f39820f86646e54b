#pragma once

#include <cstdint>

namespace tessera {

// Base of every engine object shared by pointer: a manual reference count plus
// the two identity fields the script host uses. Main thread only.
class Ref
{
public:
    void retain();
    void release();
    Ref* autorelease();
    uint32_t getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

protected:
    Ref();

public:
    uint32_t _referenceCount;
    uint32_t _objectID;
    int32_t _luaID;
};

// The create pattern: `object` comes from `new (std::nothrow) T`; it is
// initialised by `init(object)` (by default `object->init()`) and returned
// autoreleased, or deleted when allocation or initialisation failed.
template <typename T, typename Init> T* createWith(T* object, Init&& init)
{
    if (object && init(object))
    {
        object->autorelease();
        return object;
    }
    delete static_cast<Ref*>(object); // destructors of derived classes are often protected
    return nullptr;
}

template <typename T> T* createWith(T* object)
{
    return createWith(object, [](T* created) { return created->init(); });
}

} // namespace tessera
