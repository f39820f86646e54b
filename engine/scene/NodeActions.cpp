// Node: running actions through the action manager.

#include "core/Log.h"
#include "effects/ActionManager.h"
#include "scene/Node.h"

namespace tessera {

Action* Node::runAction(Action* action)
{
    // The action family is not part of the engine yet: nothing can be run.
    if (action)
        log("Node::runAction : %s", "actions are not available in this build");
    return nullptr;
}

} // namespace tessera
