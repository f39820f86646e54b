/*
 * Wraps one target, member handler and control event in an autoreleased object. invoke calls that
 * handler on the target with the sender and the stored event.
 */
#include "extension/Invocation.h"

#include <new>

namespace tessera {
namespace extension {

Invocation* Invocation::create(Ref* target, Control::Handler action, Control::EventType controlEvent)
{
    auto* invocation = new (std::nothrow) Invocation(target, action, controlEvent);
    if (invocation)
        invocation->autorelease();
    return invocation;
}

void Invocation::invoke(Ref* sender)
{
    if (_target && _action)
        (_target->*_action)(sender, _controlEvent);
}

} // namespace extension
} // namespace tessera
