#pragma once

#include "core/Ref.h"

namespace tessera {

class Node;

// The per-frame tick of the running actions. The Director creates the one
// manager and ticks it first among the per-frame callbacks; it holds no
// actions and counts the ticks it receives.
class ActionManager : public Ref
{
public:
    ActionManager() = default;
    ~ActionManager() override = default;

    // Steps every action of every target that is not paused and removes
    // finished actions.
    virtual void update(float dt);

    // What a node asks of the manager as it pauses, resumes and is cleaned up
    // or destroyed. It holds none, so there is nothing to change.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void removeAllActionsFromTarget(Node* target);

    // Ticks received since creation.
    unsigned int getUpdateCount() const { return _updateCount; }

protected:
    unsigned int _updateCount = 0;
};

} // namespace tessera
