// Node: running actions through the action manager, with this node as target.

#include "effects/Action.h"
#include "effects/ActionManager.h"
#include "scene/Node.h"

namespace tessera {

Action* Node::runAction(Action* action)
{
    // Off stage, the action is started now but waits for resume to be stepped.
    if (_actionManager)
        _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAction(Action* action)
{
    if (_actionManager)
        _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    if (_actionManager)
        _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    if (_actionManager)
        _actionManager->removeAllActionsByTag(tag, this);
}

void Node::stopActionsByFlags(unsigned int flags)
{
    if (flags > 0 && _actionManager)
        _actionManager->removeActionsByFlags(flags, this);
}

Action* Node::getActionByTag(int tag) { return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr; }

ssize_t Node::getNumberOfRunningActions() const
{
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

ssize_t Node::getNumberOfRunningActionsByTag(int tag) const
{
    return _actionManager ? static_cast<ssize_t>(_actionManager->getNumberOfRunningActionsInTargetByTag(this, tag)) : 0;
}

} // namespace tessera
