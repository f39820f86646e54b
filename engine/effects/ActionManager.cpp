#include "effects/ActionManager.h"

namespace tessera {

void ActionManager::update(float /*dt*/) { ++_updateCount; }

} // namespace tessera
