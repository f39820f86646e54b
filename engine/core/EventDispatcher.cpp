/*
 * Routes events to listeners stored per listener id, where each id holds a scene-graph list
 * (priority 0, tied to a node) and a fixed-priority list. A single removal never edits the lists:
 * it clears the listener's registered flag and queues it. While any dispatch runs, additions wait
 * in _toAddedListeners. An internal fixed-priority listener on the after-draw custom event runs
 * updateListeners, which stores waiting additions and filters unregistered listeners out. A
 * listener held by the map or the pending-add list carries a retain for that hold, and the retain
 * is released when it leaves. A dispatch sorts the id's lists, then calls fixed listeners below
 * zero, then scene-graph ones, then the remaining fixed ones, stopping when a callback stops the
 * event.
 */
#include "core/EventDispatcher.h"

#include <algorithm>
#include <utility>

#include "core/Director.h"
#include "core/Log.h"
#include "core/EventAcceleration.h"
#include "core/EventController.h"
#include "core/EventCustom.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerController.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerFocus.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouch.h"
#include "core/EventMouse.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

// Sections: listener vector; construction; adding; removing; pausing and
// priorities; the frame-end update; dispatching. Ordering lives in
// EventDispatcherOrder.cpp.

namespace tessera {

namespace {

// Returned for a type value outside the switch's cases, such as one cast from an integer. A lookup
// with it finds no list unless some listener carries this same id.
const std::string invalidListenerID = "__invalid";

// Whether the event is of the class its type names. Listeners cast the event by
// its type, and a script can make a plain Event of any type.
bool isOfItsType(Event* event)
{
    switch (event->getType())
    {
    case Event::Type::TOUCH:
        return dynamic_cast<EventTouch*>(event) != nullptr;
    case Event::Type::KEYBOARD:
        return dynamic_cast<EventKeyboard*>(event) != nullptr;
    case Event::Type::ACCELERATION:
        return dynamic_cast<EventAcceleration*>(event) != nullptr;
    case Event::Type::MOUSE:
        return dynamic_cast<EventMouse*>(event) != nullptr;
    case Event::Type::FOCUS:
        return dynamic_cast<EventFocus*>(event) != nullptr;
    case Event::Type::GAME_CONTROLLER:
        return dynamic_cast<EventController*>(event) != nullptr;
    case Event::Type::CUSTOM:
        return dynamic_cast<EventCustom*>(event) != nullptr;
    }
    // Reached only for a type value outside the enumerators, and such an event is then rejected.
    return false;
}

// By reference: the ids are statics and the custom event's name outlives its dispatch.
const EventListener::ListenerID& getListenerID(Event* event)
{
    switch (event->getType())
    {
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::CUSTOM:
        // The static_cast holds because dispatchEvent has already checked the event with
        // isOfItsType.
        return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::MOUSE:
        return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS:
        return EventListenerFocus::LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return EventListenerController::LISTENER_ID;
    case Event::Type::TOUCH:
        // Touch events reach both touch ids; dispatchEvent handles them apart.
        return EventListenerTouchOneByOne::LISTENER_ID;
    default:
        return invalidListenerID;
    }
}

// Counts the nesting of dispatchEvent calls, whatever path a call leaves by.
class DispatchGuard
{
public:
    // Its counter is _inDispatch. Above zero, addEventListener defers, removeListenersOfID only
    // unregisters, and updateListeners acts only at depth 1.
    explicit DispatchGuard(int& count) : _count(count) { ++_count; }
    ~DispatchGuard() { --_count; }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    int& _count;
};

// The test every walk applies before a call. Disabled, paused or unregistered listeners are passed
// over but stay in their lists.
bool isCallable(const EventListener* listener)
{
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

} // namespace

// ---------------------------------------------------------------------------
// Listener vector

EventDispatcher::EventListenerVector::~EventListenerVector()
{
    // Only the two vectors are freed. The listeners' retains are released by whoever empties them:
    // cleanToRemovedListeners, removeListenersOfID or the dispatcher's destructor.
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

// Sums both lists, counting a list that was never allocated as zero.
size_t EventDispatcher::EventListenerVector::size() const
{
    size_t ret = 0;
    if (_sceneGraphListeners)
        ret += _sceneGraphListeners->size();
    if (_fixedListeners)
        ret += _fixedListeners->size();
    return ret;
}

// True when both lists are missing or hold nothing. updateListeners drops any id whose vector
// reports empty.
bool EventDispatcher::EventListenerVector::empty() const
{
    return (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty()) &&
           (_fixedListeners == nullptr || _fixedListeners->empty());
}

void EventDispatcher::EventListenerVector::push_back(EventListener* listener)
{
    // Priority 0 marks a scene-graph listener, so the list a listener lands in follows the
    // priority set before this call. Each list is allocated on first use with room for 100.
    if (listener->getFixedPriority() == 0)
    {
        if (_sceneGraphListeners == nullptr)
        {
            _sceneGraphListeners = new std::vector<EventListener*>();
            _sceneGraphListeners->reserve(100);
        }
        _sceneGraphListeners->push_back(listener);
    }
    else
    {
        if (_fixedListeners == nullptr)
        {
            _fixedListeners = new std::vector<EventListener*>();
            _fixedListeners->reserve(100);
        }
        _fixedListeners->push_back(listener);
    }
}

// The clear methods delete and null a list without releasing its listeners, so callers release
// them first.
void EventDispatcher::EventListenerVector::clearSceneGraphListeners()
{
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners()
{
    delete _fixedListeners;
    _fixedListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clear()
{
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---------------------------------------------------------------------------
// Construction

EventDispatcher::EventDispatcher()
{
    _toAddedListeners.reserve(50);
    _toRemovedListeners.reserve(50);

    // These custom ids survive removeAllEventListeners. The after-draw id that drives
    // updateListeners is not among them and is restored instead.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");

    // Runs with _inDispatch at 0, so the frame-end listener goes into the map at once.
    registerFrameEndListener();
}

EventDispatcher::~EventDispatcher()
{
    // The dispatcher's own hold on the frame-end listener is dropped first and the member nulled,
    // so the removeAllEventListeners call below finds no listener to restore.
    if (_frameEndListener)
    {
        EventListenerCustom* frameEnd = _frameEndListener;
        _frameEndListener = nullptr;
        removeEventListener(frameEnd);
        frameEnd->release();
    }
    // Emptied so that removeAllEventListeners removes the internal custom ids too.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();

    // Whatever still waits for a frame end that will not come.
    for (auto* listener : _toAddedListeners)
        listener->release();
    _toAddedListeners.clear();
    for (auto* listener : _toRemovedListeners)
        listener->release();
    _toRemovedListeners.clear();
    // Whatever removeAllEventListeners left in the map (it only unregisters while a dispatch runs)
    // is released here, once per stored listener, before each vector is freed.
    for (auto& entry : _listenerMap)
    {
        for (auto* list : {entry.second->getSceneGraphPriorityListeners(), entry.second->getFixedPriorityListeners()})
        {
            if (list)
                for (auto* listener : *list)
                    listener->release();
        }
        delete entry.second;
    }
    _listenerMap.clear();
    // The per-node vectors are owned by this map and freed here; the nodes themselves are not
    // touched.
    for (auto& entry : _nodeListenersMap)
        delete entry.second;
    _nodeListenersMap.clear();
}

void EventDispatcher::registerFrameEndListener()
{
    // addCustomEventListener registers at fixed priority 1 and retains for the list. The retain
    // below is the dispatcher's own hold, which restoreFrameEndListener and the destructor rely
    // on.
    _frameEndListener = addCustomEventListener(Director::EVENT_AFTER_DRAW, [this](EventCustom*) { updateListeners(); });
    if (_frameEndListener)
        _frameEndListener->retain();
}

// Removing every listener of "director_after_draw" (as the Director's reset
// does) would take the frame-end listener with it, and with it every later
// deferred addition and removal. A fresh one takes its place, stored at once:
// deferring it would wait for itself.
void EventDispatcher::restoreFrameEndListener()
{
    // Nothing to do while the current listener is still registered, or when there is none, as
    // after the destructor has dropped it.
    if (!_frameEndListener || _frameEndListener->isRegistered())
        return;
    EventListenerCustom* old = _frameEndListener;
    _frameEndListener =
        EventListenerCustom::create(Director::EVENT_AFTER_DRAW, [this](EventCustom*) { updateListeners(); });
    // Drops the dispatcher's own hold on the old, unregistered listener, the one taken when it was
    // stored in _frameEndListener.
    old->release();
    if (!_frameEndListener)
        return;
    // Two retains follow. This one is for _frameEndListener, and the second stands in for the one
    // addEventListener would take for the listener map.
    _frameEndListener->retain();
    // These settings repeat what addEventListenerWithFixedPriority does at priority 1, the
    // priority addCustomEventListener gave the first frame-end listener.
    _frameEndListener->setAssociatedNode(nullptr);
    _frameEndListener->setFixedPriority(1);
    _frameEndListener->setRegistered(true);
    _frameEndListener->setPaused(false);
    _frameEndListener->retain();
    forceAddEventListener(_frameEndListener);
}

// ---------------------------------------------------------------------------
// Adding

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener)
{
    // A node's listener vector is created on first association, and dissociation deletes it once
    // empty, so an entry present in the map always holds at least one listener.
    std::vector<EventListener*>* listeners = nullptr;
    auto found = _nodeListenersMap.find(node);
    if (found != _nodeListenersMap.end())
    {
        listeners = found->second;
    }
    else
    {
        listeners = new std::vector<EventListener*>();
        _nodeListenersMap.emplace(node, listeners);
    }
    listeners->push_back(listener);
}

// An unknown node or listener is ignored, so a repeated dissociation does nothing.
void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end())
        return;
    std::vector<EventListener*>* listeners = found->second;
    auto it = std::find(listeners->begin(), listeners->end(), listener);
    if (it != listeners->end())
        listeners->erase(it);
    if (listeners->empty())
    {
        _nodeListenersMap.erase(found);
        delete listeners;
    }
}

void EventDispatcher::addEventListener(EventListener* listener)
{
    // While any dispatch is running, the listener waits in _toAddedListeners until updateListeners
    // stores it; otherwise it is stored at once. Either way, the retain below is the hold of
    // whichever list now has it.
    if (_inDispatch == 0)
        forceAddEventListener(listener);
    else
        _toAddedListeners.push_back(listener);
    listener->retain();
}

void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    EventListenerVector* listeners = nullptr;
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end())
    {
        listeners = new EventListenerVector();
        _listenerMap.emplace(listenerID, listeners);
    }
    else
    {
        listeners = found->second;
    }

    listeners->push_back(listener);

    // Flags which of the id's two lists gained a listener; the flag is read when the id's lists
    // are next sorted.
    if (listener->getFixedPriority() == 0)
    {
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        // A scene-graph listener must carry its node here, because the node is dereferenced.
        // addEventListenerWithSceneGraphPriority only gets this far with a non-null node.
        Node* node = listener->getAssociatedNode();
        associateNodeAndEventListener(node, listener);
        node->setUserData(nullptr);
        // A listener for a node that is not yet running starts paused, and resuming the node's
        // listeners unpauses it.
        if (!node->isRunning())
            listener->setPaused(true);
    }
    else
    {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    // A scene-graph listener needs its node; a listener may be registered once.
    if (!listener || !node || listener->isRegistered())
        return;
    // Only the node's own dispatcher hears of its end (and drops the listener then).
    TS_RETURN_VOID_IF(node->getEventDispatcher() != this,
                      "EventDispatcher::addEventListenerWithSceneGraphPriority: the node has another dispatcher");
    // A listener whose checkAvailable fails is not added and stays unregistered.
    if (!listener->checkAvailable())
        return;
    // The paused flag is left as it is. forceAddEventListener pauses the listener if its node is
    // not running when the listener is stored.
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    // Priority 0 belongs to scene-graph listeners.
    if (!listener || fixedPriority == 0 || listener->isRegistered())
        return;
    if (!listener->checkAvailable())
        return;
    // Fixed listeners have no node, so the current target set for their calls is null.
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    // The listener gets fixed priority 1. If creation yields null, nothing is registered and null
    // is returned.
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const
{
    // Looks only at stored lists, so a listener still waiting in _toAddedListeners does not count.
    return getListeners(listenerID) != nullptr;
}

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(const EventListener::ListenerID& listenerID) const
{
    auto found = _listenerMap.find(listenerID);
    return found != _listenerMap.end() ? found->second : nullptr;
}

// ---------------------------------------------------------------------------
// Removing

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener)
        return;
    // Never removed at once: the frame-end update filters the lists.
    listener->retain();
    // Clearing the flag is what takes the listener out. Every walk skips it, the frame-end filter
    // drops it from its list, and if it still waits in _toAddedListeners, updateListeners releases
    // it instead of storing it.
    listener->setRegistered(false);
    if (Node* node = listener->getAssociatedNode())
    {
        dissociateNodeAndEventListener(node, listener);
        listener->setAssociatedNode(nullptr);
    }
    _toRemovedListeners.push_back(listener);
}

void EventDispatcher::removeListenersOfID(const EventListener::ListenerID& listenerID)
{
    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end())
    {
        EventListenerVector* listeners = found->second;
        // Each listener is unregistered and unlinked from its node. Only when no dispatch is
        // running is it also erased and released; otherwise it stays in place, unregistered, so
        // the running walks skip it while their lists keep their size.
        auto removeAllListenersInVector = [this](std::vector<EventListener*>* listenerVector) {
            if (!listenerVector)
                return;
            for (auto it = listenerVector->begin(); it != listenerVector->end();)
            {
                EventListener* l = *it;
                l->setRegistered(false);
                if (Node* node = l->getAssociatedNode())
                {
                    dissociateNodeAndEventListener(node, l);
                    l->setAssociatedNode(nullptr);
                }
                if (_inDispatch == 0)
                {
                    it = listenerVector->erase(it);
                    l->release();
                }
                else
                {
                    ++it;
                }
            }
        };

        removeAllListenersInVector(listeners->getSceneGraphPriorityListeners());
        removeAllListenersInVector(listeners->getFixedPriorityListeners());

        _priorityDirtyFlagMap.erase(listenerID);

        // Outside a dispatch, the id's vector, now empty, is freed and its map entry erased.
        if (_inDispatch == 0)
        {
            listeners->clear();
            delete listeners;
            _listenerMap.erase(listenerID);
        }
    }

    // Pending additions of this id are dropped at once and their add-time retain released. No
    // dispatch walks _toAddedListeners, so this runs even mid-dispatch.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();)
    {
        if ((*it)->getListenerID() == listenerID)
        {
            (*it)->setRegistered(false);
            (*it)->release();
            it = _toAddedListeners.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID)
{
    removeListenersOfID(listenerID);
    // Removing the after-draw id this way unregisters the frame-end listener, which the call below
    // replaces.
    restoreFrameEndListener();
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType)
{
    // Only these five listener types have a case; any other type removes nothing.
    switch (listenerType)
    {
    case EventListener::Type::TOUCH_ONE_BY_ONE:
        removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
        break;
    case EventListener::Type::TOUCH_ALL_AT_ONCE:
        removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
        break;
    case EventListener::Type::KEYBOARD:
        removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
        break;
    case EventListener::Type::MOUSE:
        removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
        break;
    case EventListener::Type::ACCELERATION:
        removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
        break;
    default:
        break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    // A custom event's name is its listener id, so this removes every listener whose id equals
    // that name.
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    if (!target)
        return;

    // Forgets any pending dirty mark for the node.
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end())
    {
        // Copied because each removeEventListener dissociates its listener, which erases it from
        // this very vector and deletes the vector once it empties.
        const std::vector<EventListener*> listenersCopy = *found->second;
        for (auto* listener : listenersCopy)
            removeEventListener(listener);
    }

    // Pending additions are not in _nodeListenersMap yet, so they are found here by their node and
    // dropped, with their add-time retain released.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();)
    {
        EventListener* listener = *it;
        if (listener->getAssociatedNode() == target)
        {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            listener->release();
            it = _toAddedListeners.erase(it);
        }
        else
        {
            ++it;
        }
    }

    if (recursive)
    {
        // Read through the const list: the other marks the node as a parent until its next visit.
        const auto& children = std::as_const(*target).getChildren();
        for (ssize_t i = 0; i < children.size(); ++i)
            removeEventListenersForTarget(children[i], true);
    }
}

void EventDispatcher::removeAllEventListeners()
{
    // Internal custom ids are kept, and finding any of them also stops the wholesale map clear
    // below.
    bool cleanMap = true;
    // Ids are collected first because removeListenersOfID erases map entries, which would break a
    // loop still iterating the map.
    std::vector<EventListener::ListenerID> types;
    types.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap)
    {
        if (_internalCustomListenerIDs.find(entry.first) != _internalCustomListenerIDs.end())
            cleanMap = false;
        else
            types.push_back(entry.first);
    }

    for (const auto& type : types)
        removeListenersOfID(type);

    if (_inDispatch == 0 && cleanMap)
        _listenerMap.clear();

    // The after-draw id is not internal, so its frame-end listener was just unregistered and is
    // replaced here.
    restoreFrameEndListener();
}

// ---------------------------------------------------------------------------
// Pausing and priorities

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    // Pauses both the node's stored listeners and those still waiting to be added, so a deferred
    // listener is already paused when it is stored.
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end())
    {
        for (auto* listener : *found->second)
            listener->setPaused(true);
    }
    for (auto* listener : _toAddedListeners)
    {
        if (listener->getAssociatedNode() == target)
            listener->setPaused(true);
    }
    if (recursive)
    {
        const auto& children = std::as_const(*target).getChildren();
        for (ssize_t i = 0; i < children.size(); ++i)
            pauseEventListenersForTarget(children[i], true);
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end())
    {
        for (auto* listener : *found->second)
            listener->setPaused(false);
    }
    for (auto* listener : _toAddedListeners)
    {
        if (listener->getAssociatedNode() == target)
            listener->setPaused(false);
    }
    // Unlike pausing, resuming also marks the node through setDirtyForNode.
    setDirtyForNode(target);
    if (recursive)
    {
        const auto& children = std::as_const(*target).getChildren();
        for (ssize_t i = 0; i < children.size(); ++i)
            resumeEventListenersForTarget(children[i], true);
    }
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    if (!listener)
        return;
    // Searches the fixed lists of every id for the listener. A listener still pending or in a
    // scene-graph list is left unchanged.
    for (auto& entry : _listenerMap)
    {
        std::vector<EventListener*>* fixedPriorityListeners = entry.second->getFixedPriorityListeners();
        if (!fixedPriorityListeners)
            continue;
        auto found = std::find(fixedPriorityListeners->begin(), fixedPriorityListeners->end(), listener);
        if (found != fixedPriorityListeners->end())
        {
            // An unchanged priority marks nothing dirty.
            if (listener->getFixedPriority() != fixedPriority)
            {
                listener->setFixedPriority(fixedPriority);
                setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
            }
            return;
        }
    }
}

void EventDispatcher::setEnabled(bool isEnabled)
{
    // Sets both switches together. With _isEnabled false, dispatchEvent ignores every event,
    // custom ones included.
    _isEnabled = isEnabled;
    _isInputEnabled = isEnabled;
}

// ---------------------------------------------------------------------------
// The frame-end update

void EventDispatcher::updateListeners()
{
    // Only from the outermost dispatch (the "director_after_draw" one).
    if (_inDispatch > 1)
        return;

    // Pending listeners are swapped out, so the queue is empty afterwards. Each one still
    // registered is stored and passes on its add-time retain; any unregistered since then is
    // released. Storing works mid-dispatch of the after-draw event because
    // dispatchToFixedListeners rereads its list after every call.
    if (!_toAddedListeners.empty())
    {
        std::vector<EventListener*> toAdd;
        toAdd.swap(_toAddedListeners);
        for (auto* listener : toAdd)
        {
            if (listener->isRegistered())
                forceAddEventListener(listener);
            else
                listener->release();
        }
    }

    // With nothing to remove, the empty-vector sweep below is skipped too.
    if (_toRemovedListeners.empty())
        return;

    cleanToRemovedListeners();

    // Drops each id whose vector has emptied, together with its dirty flag.
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();)
    {
        if (it->second->empty())
        {
            _priorityDirtyFlagMap.erase(it->first);
            delete it->second;
            it = _listenerMap.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void EventDispatcher::cleanToRemovedListeners()
{
    // Each filtered vector is taken out of the map and parked here, so a later removed listener of
    // the same id finds no entry and the id is filtered only once. All parked vectors are put back
    // at the end.
    std::unordered_map<EventListener::ListenerID, EventListenerVector*> setAside;

    for (auto* removed : _toRemovedListeners)
    {
        const EventListener::ListenerID listenerID = removed->getListenerID();
        auto found = _listenerMap.find(listenerID);
        if (found == _listenerMap.end())
            continue;

        EventListenerVector* listeners = found->second;

        // Keeps registered listeners at the front in their order, releases each unregistered one
        // (the list's own reference) and cuts them off, then returns whether anything was cut.
        // Example: [A, b, C] with b unregistered becomes [A, C], and b is released once.
        auto filter = [](std::vector<EventListener*>* list) -> bool {
            auto keep =
                std::stable_partition(list->begin(), list->end(), [](EventListener* l) { return l->isRegistered(); });
            for (auto it = keep; it != list->end(); ++it)
                (*it)->release();
            const bool shrank = keep != list->end();
            list->erase(keep, list->end());
            return shrank;
        };

        if (auto* sceneGraph = listeners->getSceneGraphPriorityListeners())
        {
            filter(sceneGraph);
            if (sceneGraph->empty())
                listeners->clearSceneGraphListeners();
        }
        if (auto* fixed = listeners->getFixedPriorityListeners())
        {
            // A shrunk fixed list is marked dirty so that the id's next sort runs over it again.
            const bool shrank = filter(fixed);
            if (fixed->empty())
                listeners->clearFixedListeners();
            else if (shrank)
                setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
        }

        // An emptied vector is freed outright, which leaves its id out of the map.
        if (!listeners->empty())
            setAside.emplace(listenerID, listeners);
        else
            delete listeners;
        _listenerMap.erase(found);
    }

    for (auto& entry : setAside)
        _listenerMap.emplace(entry.first, entry.second);

    std::vector<EventListener*> toRelease;
    // Each queued listener's extra retain from removeEventListener is released last, after the
    // lists have dropped theirs.
    toRelease.swap(_toRemovedListeners);
    for (auto* listener : toRelease)
        listener->release();
}

// ---------------------------------------------------------------------------
// Dispatching

bool EventDispatcher::dispatchToFixedListeners(EventListenerVector* listeners, size_t& i, bool belowZero,
                                               const std::function<bool(EventListener*)>& onEvent)
{
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    if (!fixed)
        return false;
    // Below 0 the bound is read again after every call; above it, the size taken before the walk.
    const size_t size = fixed->size();
    // i is shared by both passes. With getGt0Index() at 2 in a list of four, the below-zero pass
    // calls indices 0 and 1 and leaves i at 2, where the other pass resumes.
    for (; belowZero ? static_cast<ssize_t>(i) < listeners->getGt0Index() : i < size; ++i)
    {
        // Lists are read afresh after every call: a callback may change them.
        fixed = listeners->getFixedPriorityListeners();
        // A list that has vanished, or shrunk to i or fewer entries, ends the pass.
        if (!fixed || i >= fixed->size())
            break;
        EventListener* l = (*fixed)[i];
        // True means the callback stopped propagation, and i then stays on the listener that
        // stopped it.
        if (isCallable(l) && onEvent(l))
            return true;
    }
    return false;
}

void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners,
                                               const std::function<bool(EventListener*)>& onEvent)
{
    size_t i = 0;
    // The order is fixed listeners below zero, then scene-graph listeners, then the remaining
    // fixed ones; a stop at any point skips the rest.
    if (dispatchToFixedListeners(listeners, i, true, onEvent))
        return;

    if (listeners->getSceneGraphPriorityListeners())
    {
        // The bound is taken before the walk, so listeners stored by a callback are not called in
        // this walk. The list itself is read again at each step in case a callback freed it.
        const size_t end = listeners->getSceneGraphPriorityListeners()->size();
        for (size_t j = 0; j < end; ++j)
        {
            std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();
            if (!sceneGraph || j >= sceneGraph->size())
                break;
            EventListener* l = (*sceneGraph)[j];
            if (isCallable(l) && onEvent(l))
                return;
        }
    }

    dispatchToFixedListeners(listeners, i, false, onEvent);
}

void EventDispatcher::dispatchTouchEventToListeners(EventListenerVector* listeners,
                                                    const std::function<bool(EventListener*)>& onEvent)
{
    size_t i = 0;
    // A stop here is remembered rather than returned, so both the scene-graph walk and the upper
    // fixed pass below are skipped.
    bool shouldStopPropagation = dispatchToFixedListeners(listeners, i, true, onEvent);

    // Without a running scene, no scene-graph listener is called, but the fixed passes still run.
    Scene* scene = Director::getInstance()->getRunningScene();
    if (scene && listeners->getSceneGraphPriorityListeners())
    {
        if (!shouldStopPropagation)
        {
            // Callable listeners are picked once, before the camera walk, so a listener paused or
            // removed by a callback is not rechecked here for later cameras.
            std::vector<EventListener*> sceneListeners;
            for (auto* l : *listeners->getSceneGraphPriorityListeners())
            {
                if (isCallable(l))
                    sceneListeners.push_back(l);
            }

            // Held for the walk: a callback may take a camera off the stage.
            std::vector<Camera*> cameras = scene->getCameras();
            for (auto* camera : cameras)
                camera->retain();

            // Cameras are walked from the last listed by getCameras to the first, and a stop ends
            // the walk.
            for (auto rit = cameras.rbegin(); rit != cameras.rend() && !shouldStopPropagation; ++rit)
            {
                Camera* camera = *rit;
                if (!camera->isVisible())
                    continue;
                // Set for the callbacks during each camera's turn, and reset to null after the
                // walk.
                Camera::_visitingCamera = camera;
                const auto cameraFlag = static_cast<unsigned short>(camera->getCameraFlag());
                for (auto* l : sceneListeners)
                {
                    Node* node = l->getAssociatedNode();
                    // A listener is called once for each visible camera whose flag shares a bit
                    // with its node's mask. A mask of 5 meets flag 4 but not flag 2, and a node
                    // whose mask holds two cameras' flags is called twice. A listener whose node
                    // was cleared by a removal is skipped.
                    if (node == nullptr || (node->getCameraMask() & cameraFlag) == 0)
                        continue;
                    if (onEvent(l))
                    {
                        shouldStopPropagation = true;
                        break;
                    }
                }
            }
            Camera::_visitingCamera = nullptr;

            for (auto* camera : cameras)
                camera->release();
        }
    }

    if (!shouldStopPropagation)
        dispatchToFixedListeners(listeners, i, false, onEvent);
}

void EventDispatcher::dispatchEvent(Event* event)
{
    // A null event or a disabled dispatcher ends the call here, before the guard, so it never
    // counts as a dispatch.
    if (!_isEnabled || !event)
        return;
    // With input off, only custom events pass, among them the after-draw event whose frame-end
    // listener runs updateListeners.
    if (!_isInputEnabled && event->getType() != Event::Type::CUSTOM)
        return;
    TS_RETURN_VOID_IF(!isOfItsType(event), "EventDispatcher::dispatchEvent: the event is not of its type %d",
                      static_cast<int>(event->getType()));

    // From here until return, _inDispatch is raised, so listener additions are deferred.
    DispatchGuard guard(_inDispatch);

    // Touch events take their own path, which covers both touch listener ids, and the draw is
    // marked dirty after every touch dispatch.
    if (event->getType() == Event::Type::TOUCH)
    {
        updateDirtyFlagForSceneGraph();
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        Director::getInstance()->setDirtyDraw();
        return;
    }

    const EventListener::ListenerID& listenerID = getListenerID(event);
    EventListenerVector* listeners = getListeners(listenerID);
    if (!listeners)
        return;

    // The scene-graph refresh is skipped when the id has no scene-graph listeners.
    if (listeners->getSceneGraphPriorityListeners() && !listeners->getSceneGraphPriorityListeners()->empty())
        updateDirtyFlagForSceneGraph();

    sortEventListeners(listenerID);

    const bool custom = event->getType() == Event::Type::CUSTOM;
    auto onEvent = [event, custom](EventListener* listener) -> bool {
        // A custom event named like another kind's listener id (or a custom listener named like
        // such an id) would reach a callback that casts the event to the other kind.
        if ((listener->getType() == EventListener::Type::CUSTOM) != custom)
            return false;
        event->setCurrentTarget(listener->getAssociatedNode());
        // Touch listeners have no event callback.
        if (listener->_onEvent)
            listener->_onEvent(event);
        // The stop flag is read after each call, and true ends the walk.
        return event->isStopped();
    };

    // Mouse events take the camera-based walk used for touches, so a scene-graph mouse listener is
    // called for each visible camera that sees its node.
    if (event->getType() == Event::Type::MOUSE)
        dispatchTouchEventToListeners(listeners, onEvent);
    else
        dispatchEventToListeners(listeners, onEvent);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    // The event lives on the stack, so a listener may use the pointer it receives only during its
    // call. The user data is passed through as given.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    // Both touch ids are sorted before either list is read.
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    EventListenerVector* oneByOneListeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    EventListenerVector* allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (!oneByOneListeners && !allAtOnceListeners)
        return;

    // Touches need removing from the all-at-once set only when both kinds of listener exist.
    const bool isNeedsMutableSet = oneByOneListeners && allAtOnceListeners;

    const std::vector<Touch*>& originalTouches = event->getTouches();
    // mutableTouches starts as a copy of the touches and loses each one that a one-by-one listener
    // swallows; the all-at-once listeners get what remains.
    std::vector<Touch*> mutableTouches(originalTouches.size());
    std::copy(originalTouches.begin(), originalTouches.end(), mutableTouches.begin());

    if (oneByOneListeners)
    {
        // mutablePosition follows the current touch's index in mutableTouches. For touches A, B, C
        // with B swallowed: A is at 0 and the position becomes 1; B at 1 is erased, leaving A, C;
        // C is then found at 1.
        size_t mutablePosition = 0;
        // Taken by value, so the loop runs over a list no callback can change.
        const std::vector<Touch*> touches = originalTouches;

        for (Touch* touch : touches)
        {
            // Set when this touch was erased from mutableTouches, so the position does not advance
            // and already points at the next touch.
            bool isSwallowed = false;

            auto onTouchEvent = [&](EventListener* l) -> bool {
                // A custom listener may carry a touch listener's id as its name.
                if (l->getType() != EventListener::Type::TOUCH_ONE_BY_ONE)
                    return false;
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                // A listener removed earlier in this same dispatch is still in its list and in the
                // picked set, so the flag is checked here.
                if (!listener->isRegistered())
                    return false;

                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                const EventTouch::EventCode eventCode = event->getEventCode();

                // Only BEGAN can claim a touch: the listener claims it by returning true from
                // onTouchBegan, and the touch is recorded unless that callback removed the
                // listener.
                if (eventCode == EventTouch::EventCode::BEGAN)
                {
                    if (!listener->onTouchBegan)
                        return event->isStopped();
                    isClaimed = listener->onTouchBegan(touch, event);
                    if (!isClaimed)
                        return event->isStopped();
                    if (listener->isRegistered())
                        listener->_claimedTouches.push_back(touch);
                }
                else
                {
                    // Later phases reach only the listeners that claimed this touch at BEGAN.
                    auto& claimed = listener->_claimedTouches;
                    if (std::find(claimed.begin(), claimed.end(), touch) == claimed.end())
                        return event->isStopped();
                    isClaimed = true;

                    auto forget = [listener, touch]() {
                        auto& list = listener->_claimedTouches;
                        auto it = std::find(list.begin(), list.end(), touch);
                        if (it != list.end())
                            list.erase(it);
                    };

                    switch (eventCode)
                    {
                    case EventTouch::EventCode::MOVED:
                        if (listener->onTouchMoved)
                            listener->onTouchMoved(touch, event);
                        break;
                    case EventTouch::EventCode::ENDED:
                    case EventTouch::EventCode::CANCELLED:
                    {
                        // The touch leaves the claimed list, unless the callback removed the listener.
                        const auto& onTouchOver = eventCode == EventTouch::EventCode::ENDED
                                                      ? listener->onTouchEnded
                                                      : listener->onTouchCancelled;
                        if (!onTouchOver)
                        {
                            forget();
                            break;
                        }
                        onTouchOver(touch, event);
                        if (listener->isRegistered())
                            forget();
                        break;
                    }
                    default:
                        break;
                    }
                }

                // A stop ends this touch's walk. The check after the walk then leaves
                // dispatchTouchEvent, so the remaining touches and the all-at-once listeners get
                // nothing.
                if (event->isStopped())
                    return true;

                // In any phase, a swallowing listener that holds this touch ends the touch's walk.
                // Lower listeners do not see the phase, and with both kinds present, the
                // all-at-once listeners lose the touch too.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches())
                {
                    if (isNeedsMutableSet && mutablePosition < mutableTouches.size())
                    {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<std::ptrdiff_t>(mutablePosition));
                        isSwallowed = true;
                    }
                    return true;
                }

                return false;
            };

            dispatchTouchEventToListeners(oneByOneListeners, onTouchEvent);
            if (event->isStopped())
                return;

            if (!isSwallowed)
                ++mutablePosition;
        }
    }

    // Skipped when every touch was swallowed.
    if (allAtOnceListeners && !mutableTouches.empty())
    {
        // Each all-at-once listener receives the same remaining touches, and a stop ends the walk.
        auto onTouchesEvent = [&](EventListener* l) -> bool {
            if (l->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE)
                return false;
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered())
                return false;

            event->setCurrentTarget(listener->getAssociatedNode());

            switch (event->getEventCode())
            {
            case EventTouch::EventCode::BEGAN:
                if (listener->onTouchesBegan)
                    listener->onTouchesBegan(mutableTouches, event);
                break;
            case EventTouch::EventCode::MOVED:
                if (listener->onTouchesMoved)
                    listener->onTouchesMoved(mutableTouches, event);
                break;
            case EventTouch::EventCode::ENDED:
                if (listener->onTouchesEnded)
                    listener->onTouchesEnded(mutableTouches, event);
                break;
            case EventTouch::EventCode::CANCELLED:
                if (listener->onTouchesCancelled)
                    listener->onTouchesCancelled(mutableTouches, event);
                break;
            default:
                break;
            }

            return event->isStopped();
        };

        dispatchTouchEventToListeners(allAtOnceListeners, onTouchesEvent);
    }
}

} // namespace tessera
