#pragma once

#include <new>
#include <string>

#include "core/Clonable.h"
#include "core/Ref.h"

namespace tessera {

class Node;

// The create form of actions and transitions: a new T set up by its
// initWithDuration(args...), autoreleased, or null.
template <typename T, typename... Args> T* createWithDuration(const Args&... args)
{
    return createWith(new (std::nothrow) T(), [&](T* created) { return created->initWithDuration(args...); });
}

// Root of every action: changes one node, its target, over time. The target is
// not retained (the action manager keeps it alive while the action runs). The
// manager starts an action once, steps it every frame with the frame's delta
// time and stops and drops it after the step in which it reports done.
class Action : public Ref, public Clonable
{
public:
    static constexpr int INVALID_TAG = -1;

    // "<Action | Tag = %d" with the tag.
    virtual std::string description() const;
    // A deep copy, autoreleased; null for the abstract bases.
    Action* clone() const override { return nullptr; }
    // The action that undoes this one; null when there is none.
    virtual Action* reverse() const { return nullptr; }
    virtual bool isDone() const { return true; }
    // Sets the original target and the target.
    virtual void startWithTarget(Node* target);
    // Clears the target; the original target stays, so a stopped action can
    // still be found through its node.
    virtual void stop() { _target = nullptr; }
    // One frame of dt seconds.
    virtual void step(float dt);
    // A normalised time: 0 at the start, 1 at the end.
    virtual void update(float time);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    // Bits matched by ActionManager::removeActionsByFlags only.
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }
    // The script engine's type when the action was made (0 without an engine).
    int getScriptType() const { return _scriptType; }

    // Whether this action runs `action` as a part, at any depth (composites
    // and wrappers override it); lets a composite refuse to come to hold
    // itself through another action.
    virtual bool holdsAction(const Action* action) const
    {
        static_cast<void>(action);
        return false;
    }
    // Keeps `node` alive for as long as this action may work on it outside
    // an action manager's care (the manager holds the nodes it runs actions
    // on, a script that aims an action at a node itself does not); replaces
    // the node held before, null holds none.
    void holdTarget(Node* node);

    // Whether `part` is `action` or holds it.
    static bool holds(const Action* part, const Action* action)
    {
        return part && (part == action || part->holdsAction(action));
    }

protected:
    Action();
    ~Action() override;

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
    unsigned int _flags = 0;
    int _scriptType = 0;
    Ref* _heldTarget = nullptr;
};

// An action with a duration in seconds: the base of instant and interval actions.
class FiniteTimeAction : public Action
{
public:
    float getDuration() const { return _duration; }
    // A plain write: only the interval initialisation clamps.
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;
    ~FiniteTimeAction() override = default;

    float _duration = 0.0f;
};

} // namespace tessera
