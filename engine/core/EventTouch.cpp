/*
 * Starts as TOUCH with room for MAX_TOUCHES pointers reserved.
 */
#include "core/EventTouch.h"

namespace tessera {

EventTouch::EventTouch() : Event(Type::TOUCH) { _touches.reserve(MAX_TOUCHES); }

} // namespace tessera
