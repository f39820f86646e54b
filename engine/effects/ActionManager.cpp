#include "effects/ActionManager.h"

namespace tessera {

void ActionManager::update(float /*dt*/) { ++_updateCount; }

void ActionManager::pauseTarget(Node* /*target*/) {}

void ActionManager::resumeTarget(Node* /*target*/) {}

void ActionManager::removeAllActionsFromTarget(Node* /*target*/) {}

} // namespace tessera
