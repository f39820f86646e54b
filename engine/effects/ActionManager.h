#pragma once

#include <sys/types.h>

#include "core/Ref.h"
#include "core/Vector.h"

namespace tessera {

class Action;
class Node;
struct _hashElement;

// Owns the running actions of the nodes that use it and steps them once per
// frame. The Director's manager is ticked first among the per-frame callbacks.
//
// One entry per target node, in a hash table keyed by the node's address and
// walked in the order the entries were made; each entry keeps the node
// retained and its actions, retained, in the order they were added.
//
// Actions may add, remove or stop actions (their own and their node's entry
// included) and release nodes while they are being stepped: an action removed
// during its own step lives until the step returns, removals keep the walk's
// index on the next action, and an entry that loses its actions during its
// own pass is deleted when the pass ends. A node that nothing but its entry
// holds is dropped, with its actions, at the end of its pass.
class ActionManager : public Ref
{
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Starts the action on the target at once. A node's first action makes
    // its entry, paused as asked; later additions keep the entry's state.
    virtual void addAction(Action* action, Node* target, bool paused);
    virtual void removeAllActions();
    virtual void removeAllActionsFromTarget(Node* target);
    // Through the action's original target.
    virtual void removeAction(Action* action);
    // The first action of the target with that tag.
    virtual void removeActionByTag(int tag, Node* target);
    virtual void removeAllActionsByTag(int tag, Node* target);
    // Actions whose flags share a bit with the mask; a mask of 0 does nothing.
    virtual void removeActionsByFlags(unsigned int flags, Node* target);
    virtual Action* getActionByTag(int tag, const Node* target) const;
    // Paused entries count as running.
    virtual ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    virtual ssize_t getNumberOfRunningActions() const;
    virtual size_t getNumberOfRunningActionsInTargetByTag(const Node* target, int tag);
    // Without an entry nothing happens (none is made).
    virtual void pauseTarget(Node* target);
    virtual void resumeTarget(Node* target);
    // Pauses the entries that were running and returns their nodes.
    virtual Vector<Node*> pauseAllRunningActions();
    virtual void resumeTargets(const Vector<Node*>& targetsToResume);
    // Steps every action of the entries that are not paused, in order, and
    // removes those that are done. A call made during an update is ignored.
    virtual void update(float dt);

    // Ticks received since creation.
    unsigned int getUpdateCount() const { return _updateCount; }

protected:
    void removeActionAtIndex(ssize_t index, _hashElement* element);
    void deleteHashElement(_hashElement* element);
    bool actionAllocWithHashElement(_hashElement* element);
    _hashElement* findElement(const Node* target) const;

    _hashElement* _targets = nullptr;
    _hashElement* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    // The entry the update walk goes on with; moved on when it is deleted
    // while the walk is between entries.
    _hashElement* _nextTarget = nullptr;
    bool _updating = false;
    unsigned int _updateCount = 0;
};

} // namespace tessera
