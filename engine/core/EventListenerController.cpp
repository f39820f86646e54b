/*
 * Defines only the listener id under which game-controller events are delivered.
 */
#include "core/EventListenerController.h"

namespace tessera {

const std::string EventListenerController::LISTENER_ID = "__cc_controller";

} // namespace tessera
