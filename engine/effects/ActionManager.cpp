#include "effects/ActionManager.h"

#include <uthash.h>
#include <vector>

#include "core/CArray.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "effects/Action.h"
#include "scene/Node.h"

namespace tessera {

// One per target node; zero-filled from the engine allocator.
struct _hashElement
{
    _ccArray* actions;
    Node* target;
    ssize_t actionIndex;
    Action* currentAction;
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

Action* actionAt(const _hashElement* element, ssize_t index)
{
    return static_cast<Action*>(element->actions->arr[index]);
}

ssize_t actionCount(const _hashElement* element) { return element->actions ? element->actions->num : 0; }

_hashElement* nextElement(const _hashElement* element) { return static_cast<_hashElement*>(element->hh.next); }

// The walk follows a chain of blocks per entry (entry, action list, slots,
// actions, node), and the actions of a game are scattered over the heap:
// while this entry's actions run, ask for the next entry's actions and the
// slots and node of the one after, whose blocks were asked for a step
// earlier. Only reads the live table; a prefetch never faults.
// Inlined early: on its own a call to it would count as free of effects and
// be dropped.
inline __attribute__((always_inline)) void prefetchAhead(const _hashElement* element)
{
    const _hashElement* p1 = nextElement(element);
    if (!p1)
        return;
    if (const _ccArray* actions = p1->actions)
        for (ssize_t i = 0; i < actions->num; ++i)
        {
            // An interval action's timing fields sit past its first 64 bytes.
            __builtin_prefetch(actions->arr[i]);
            __builtin_prefetch(reinterpret_cast<const char*>(actions->arr[i]) + 64);
        }
    const _hashElement* p2 = nextElement(p1);
    if (!p2)
        return;
    if (p2->actions)
        __builtin_prefetch(p2->actions->arr);
    __builtin_prefetch(p2->target);
    __builtin_prefetch(p2->hh.next);
}

} // namespace

ActionManager::~ActionManager() { removeAllActions(); }

_hashElement* ActionManager::findElement(const Node* target) const
{
    _hashElement* element = nullptr;
    _hashElement* head = _targets;
    const void* key = target;
    HASH_FIND_PTR(head, &key, element);
    return element;
}

bool ActionManager::actionAllocWithHashElement(_hashElement* element)
{
    if (!element->actions)
    {
        element->actions = ccArrayNew(4);
        return element->actions != nullptr;
    }
    if (element->actions->num == element->actions->max)
    {
        const ssize_t before = element->actions->max;
        ccArrayDoubleCapacity(element->actions);
        return element->actions->max > before;
    }
    return true;
}

// Everything that can run outside code (releasing actions, which may destroy
// them, and releasing the node) happens after the entry has left the table
// and been freed, so that code finds a consistent manager.
void ActionManager::deleteHashElement(_hashElement* element)
{
    if (element == _nextTarget)
        _nextTarget = static_cast<_hashElement*>(element->hh.next);
    if (element == _currentTarget)
        _currentTarget = nullptr;
    HASH_DEL(_targets, element);
    _ccArray* actions = element->actions;
    Node* target = element->target;
    ccFree(element);
    ccArrayFree(actions);
    target->release();
}

void ActionManager::removeActionAtIndex(ssize_t index, _hashElement* element)
{
    Action* action = actionAt(element, index);
    if (action == element->currentAction && !element->currentActionSalvaged)
    {
        // Removed during its own step: kept alive until the step returns.
        action->retain();
        element->currentActionSalvaged = true;
    }
    ccArrayRemoveObjectAtIndex(element->actions, index, false);
    if (element->actionIndex >= index)
        element->actionIndex--;
    if (element->actions->num == 0)
    {
        if (_currentTarget == element)
            _currentTargetSalvaged = true;
        else
            deleteHashElement(element);
    }
    action->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;

    _hashElement* element = findElement(target);
    if (!element)
    {
        element = static_cast<_hashElement*>(ccCalloc(1, sizeof(_hashElement)));
        TS_RETURN_VOID_IF(!element, "ActionManager::addAction : %s", "no memory for a new target");
        element->paused = paused;
        target->retain();
        element->target = target;
        HASH_ADD_PTR(_targets, target, element);
    }

    if (!actionAllocWithHashElement(element))
    {
        if (actionCount(element) == 0 && element != _currentTarget)
            deleteHashElement(element);
        log("ActionManager::addAction : %s", "no memory for the action list");
        return;
    }
    ccArrayAppendObject(element->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions()
{
    // Removing may run outside code that changes the table: work on a list
    // of the targets, kept alive until the end.
    std::vector<Node*> targets;
    for (_hashElement* element = _targets; element; element = static_cast<_hashElement*>(element->hh.next))
    {
        element->target->retain();
        targets.push_back(element->target);
    }
    for (Node* target : targets)
        removeAllActionsFromTarget(target);
    for (Node* target : targets)
        target->release();
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    if (!target)
        return;
    _hashElement* element = findElement(target);
    if (!element)
        return;

    _ccArray* actions = element->actions;
    if (element->currentAction && !element->currentActionSalvaged && actions &&
        ccArrayContainsObject(actions, element->currentAction))
    {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }

    if (element != _currentTarget)
    {
        deleteHashElement(element);
        return;
    }

    // The entry being stepped stays until its pass ends. Its list is taken
    // away while the actions are released: a destructor that runs or stops
    // actions of the node works on a list of its own.
    _currentTargetSalvaged = true;
    if (!actions)
        return;
    element->actions = nullptr;
    ccArrayRemoveAllObjects(actions);
    if (!element->actions)
        element->actions = actions;
    else
        ccArrayFree(actions);
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    _hashElement* element = findElement(action->getOriginalTarget());
    if (!element || !element->actions)
        return;
    const ssize_t index = ccArrayGetIndexOfObject(element->actions, action);
    if (index != -1)
        removeActionAtIndex(index, element);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    if (!target)
        return;
    _hashElement* element = findElement(target);
    if (!element)
        return;
    for (ssize_t i = 0; i < actionCount(element); ++i)
    {
        Action* action = actionAt(element, i);
        if (action->getTag() == tag && action->getOriginalTarget() == target)
        {
            removeActionAtIndex(i, element);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    if (!target || !findElement(target))
        return;
    // Each removal may release outside code: look the entry up afresh, with
    // the node kept alive so its address stays its own.
    target->retain();
    for (;;)
    {
        _hashElement* element = findElement(target);
        if (!element)
            break;
        ssize_t found = -1;
        for (ssize_t i = 0; i < actionCount(element) && found == -1; ++i)
        {
            Action* action = actionAt(element, i);
            if (action->getTag() == tag && action->getOriginalTarget() == target)
                found = i;
        }
        if (found == -1)
            break;
        removeActionAtIndex(found, element);
    }
    target->release();
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target)
{
    if (flags == 0 || !target || !findElement(target))
        return;
    target->retain();
    for (;;)
    {
        _hashElement* element = findElement(target);
        if (!element)
            break;
        ssize_t found = -1;
        for (ssize_t i = 0; i < actionCount(element) && found == -1; ++i)
        {
            Action* action = actionAt(element, i);
            if ((action->getFlags() & flags) != 0 && action->getOriginalTarget() == target)
                found = i;
        }
        if (found == -1)
            break;
        removeActionAtIndex(found, element);
    }
    target->release();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    if (!target)
        return nullptr;
    const _hashElement* element = findElement(target);
    if (!element)
        return nullptr;
    for (ssize_t i = 0; i < actionCount(element); ++i)
        if (actionAt(element, i)->getTag() == tag)
            return actionAt(element, i);
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    const _hashElement* element = target ? findElement(target) : nullptr;
    return element ? actionCount(element) : 0;
}

ssize_t ActionManager::getNumberOfRunningActions() const
{
    ssize_t count = 0;
    for (const _hashElement* element = _targets; element; element = static_cast<_hashElement*>(element->hh.next))
        count += actionCount(element);
    return count;
}

size_t ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag)
{
    const _hashElement* element = target ? findElement(target) : nullptr;
    if (!element)
        return 0;
    size_t count = 0;
    for (ssize_t i = 0; i < actionCount(element); ++i)
        if (actionAt(element, i)->getTag() == tag)
            ++count;
    return count;
}

void ActionManager::pauseTarget(Node* target)
{
    if (_hashElement* element = target ? findElement(target) : nullptr)
        element->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (_hashElement* element = target ? findElement(target) : nullptr)
        element->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (_hashElement* element = _targets; element; element = static_cast<_hashElement*>(element->hh.next))
    {
        if (!element->paused)
        {
            element->paused = true;
            paused.pushBack(element->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targetsToResume)
{
    for (Node* target : targetsToResume)
        resumeTarget(target);
}

void ActionManager::update(float dt)
{
    // The walk's bookkeeping (current entry, salvage marks) allows one walk
    // at a time; scripts can reach this call from inside an action.
    TS_RETURN_VOID_IF(_updating, "ActionManager::update : %s", "called during an update, ignored");
    ++_updateCount;
    _updating = true;
    retain(); // an action may drop the last other reference to this manager

    for (_hashElement* element = _targets; element; element = _nextTarget)
    {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        prefetchAhead(element);
        if (!element->paused && actionCount(element) > 0)
        {
            // The count is read again each time: actions added during a step
            // are stepped in this pass.
            for (element->actionIndex = 0; element->actionIndex < actionCount(element); ++element->actionIndex)
            {
                Action* action = actionAt(element, element->actionIndex);
                element->currentAction = action;
                if (!action)
                    continue;
                element->currentActionSalvaged = false;
                action->step(dt);
                if (!element->currentActionSalvaged && action->isDone())
                {
                    action->stop();
                    if (!element->currentActionSalvaged)
                    {
                        // Found by index in this entry: stop may have moved it.
                        element->currentAction = nullptr;
                        const ssize_t index = element->actions ? ccArrayGetIndexOfObject(element->actions, action) : -1;
                        if (index != -1)
                            removeActionAtIndex(index, element);
                    }
                }
                element->currentAction = nullptr;
                if (element->currentActionSalvaged)
                {
                    element->currentActionSalvaged = false;
                    action->release();
                }
            }
        }

        _nextTarget = static_cast<_hashElement*>(element->hh.next);
        // Emptied during its own pass, or held by nothing but this entry.
        if ((_currentTargetSalvaged && actionCount(element) == 0) || element->target->getReferenceCount() == 1)
            deleteHashElement(element);
        _currentTarget = nullptr;
    }

    _currentTarget = nullptr;
    _nextTarget = nullptr;
    _updating = false;
    release();
}

} // namespace tessera
