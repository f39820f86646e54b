/*
 * Defines the constructor that tags the event CUSTOM and keeps its name.
 */
#include "core/EventCustom.h"

namespace tessera {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

} // namespace tessera
