#pragma once

#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "core/EventListener.h"
#include "core/Ref.h"

namespace tessera {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

// The one registry of event listeners and the one place events are delivered.
// Listeners are filed by listener id; within an id fixed priorities below 0
// come first, then scene-graph listeners (topmost node first), then fixed
// priorities above 0. Removals, and additions made during a dispatch, are
// applied once per drawn frame by the frame-end listener. Main thread only.
class EventDispatcher : public Ref
{
public:
    EventDispatcher();
    ~EventDispatcher() override;

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    void setPriority(EventListener* listener, int fixedPriority);

    // Switches both flags; while disabled nothing at all is dispatched.
    void setEnabled(bool isEnabled);
    bool isEnabled() const { return _isEnabled; }
    // While off only custom events are dispatched.
    void setInputEnabled(bool isEnabled) { _isInputEnabled = isEnabled; }
    bool isInputEnabled() const { return _isInputEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

    // The node's children were re-sorted or its z order changed.
    void setDirtyForNode(Node* node);

protected:
    // The listeners of one id.
    class EventListenerVector
    {
    public:
        EventListenerVector() = default;
        ~EventListenerVector();
        EventListenerVector(const EventListenerVector&) = delete;
        EventListenerVector& operator=(const EventListenerVector&) = delete;

        size_t size() const;
        bool empty() const;
        void push_back(EventListener* item);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        ssize_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(ssize_t index) { _gt0Index = index; }

    private:
        std::vector<EventListener*>* _fixedListeners = nullptr;
        std::vector<EventListener*>* _sceneGraphListeners = nullptr;
        ssize_t _gt0Index = 0;
    };

    enum class DirtyFlag
    {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;
    void updateDirtyFlagForSceneGraph();
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    void removeListenersOfID(const EventListener::ListenerID& listenerID);
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void qwVisitFromRoot(Node* root);
    void qwVisitTree(Node* node);
    void updateListeners();
    void cleanToRemovedListeners();
    void dispatchTouchEvent(EventTouch* event);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    void dispatchEventToListeners(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent);
    // The fixed listeners from position i: those below 0 (belowZero), or the
    // rest. True when one stopped the event; i is left where the walk ended.
    bool dispatchToFixedListeners(EventListenerVector* listeners, size_t& i, bool belowZero,
                                  const std::function<bool(EventListener*)>& onEvent);
    void dispatchTouchEventToListeners(EventListenerVector* listeners,
                                       const std::function<bool(EventListener*)>& onEvent);
    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void registerFrameEndListener();
    void restoreFrameEndListener();

    std::unordered_map<EventListener::ListenerID, EventListenerVector*> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>*> _nodeListenersMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::vector<EventListener*> _toRemovedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _isEnabled = false;
    bool _isInputEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
    // Held with a reference of our own, so it is never used after its release.
    EventListenerCustom* _frameEndListener = nullptr;
    // Scratch of the scene-graph sort: every node it marked.
    std::vector<Node*> _markedNodes;
};

} // namespace tessera
