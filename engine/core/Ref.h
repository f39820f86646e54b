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

} // namespace tessera
