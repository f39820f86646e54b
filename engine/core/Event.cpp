/*
 * Defines the Event constructor, which stores the event's kind, and its defaulted destructor.
 */
#include "core/Event.h"

namespace tessera {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

} // namespace tessera
