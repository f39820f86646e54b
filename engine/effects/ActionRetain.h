#pragma once

#include "core/Log.h"
#include "effects/Action.h"

namespace tessera {
namespace action_detail {

// A composite that held itself, directly or through the actions it holds,
// would recurse without end on its first step; scripts can ask for that, so
// it is refused with a log line.
inline bool holdsItself(const Action* self, const Action* part, const char* operation)
{
    // Only an action something else holds, or a script has, can be among the
    // parts of another: a fresh one (being made by create) is not walked for,
    // which keeps nesting in a loop linear.
    const bool shared = self->getReferenceCount() > 1 || self->_luaID != 0;
    if (self != part && !(shared && part && part->holdsAction(self)))
        return false;
    ::tessera::log("%s : %s", operation, "an action cannot hold itself");
    return true;
}

// Points a retained slot at another object: the new one is retained before
// the old one is released, so re-setting an object held only here is safe.
template <typename T> void replaceRetained(T*& slot, T* object)
{
    if (slot == object)
        return;
    if (object)
        object->retain();
    T* old = slot;
    slot = object;
    if (old)
        old->release();
}

template <typename T> void releaseRetained(T*& slot)
{
    T* old = slot;
    slot = nullptr;
    if (old)
        old->release();
}

} // namespace action_detail
} // namespace tessera
