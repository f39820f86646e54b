// Listener ordering: dirty marking and the lazy sorts run before a dispatch.
// The scene-graph sort keeps each node's draw index in the node's user-data
// word instead of a map, and walks only the paths that lead to listener nodes.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace tessera {

namespace {

// The id last marked dirty during one pass of updateDirtyFlagForSceneGraph.
std::string prevListenerID;

constexpr intptr_t MARK_LISTENER_NODE = 1;
constexpr intptr_t MARK_ON_PATH = 2;

intptr_t wordOf(Node* node) { return reinterpret_cast<intptr_t>(node->getUserData()); }

void setWord(Node* node, intptr_t value) { node->setUserData(reinterpret_cast<void*>(value)); }

} // namespace

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag)
{
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end())
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    else
        found->second = static_cast<DirtyFlag>(static_cast<int>(flag) | static_cast<int>(found->second));
}

void EventDispatcher::setDirtyForNode(Node* node)
{
    if (!node)
        return;
    Director::getInstance()->setDirtyDraw();
    node->setUserData(nullptr);
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end())
        _dirtyNodes.insert(node);

    // Read through the const list: the other marks the node as a parent until its next visit.
    const auto& children = std::as_const(*node).getChildren();
    for (ssize_t i = 0; i < children.size(); ++i)
    {
        if (Node* child = children[i])
            setDirtyForNode(child);
    }
}

void EventDispatcher::updateDirtyFlagForSceneGraph()
{
    if (_dirtyNodes.empty())
        return;

    prevListenerID.clear();
    for (Node* node : _dirtyNodes)
    {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end())
            continue;
        for (EventListener* listener : *found->second)
        {
            if (listener->getListenerID() != prevListenerID)
            {
                prevListenerID = listener->getListenerID();
                setDirty(prevListenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
            }
        }
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID)
{
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == DirtyFlag::NONE)
        return;

    const int dirtyFlag = static_cast<int>(found->second);
    found->second = DirtyFlag::NONE;

    if (dirtyFlag & static_cast<int>(DirtyFlag::FIXED_PRIORITY))
        sortEventListenersOfFixedPriority(listenerID);

    if (dirtyFlag & static_cast<int>(DirtyFlag::SCENE_GRAPH_PRIORITY))
    {
        Node* rootNode = Director::getInstance()->getRunningScene();
        if (rootNode)
        {
            sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
        }
        else
        {
            // Sorted at a later dispatch, once a scene runs.
            auto again = _priorityDirtyFlagMap.find(listenerID);
            if (again != _priorityDirtyFlagMap.end())
                again->second = DirtyFlag::SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (!listeners)
        return;
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    if (!fixedListeners)
        return;

    std::stable_sort(fixedListeners->begin(), fixedListeners->end(),
                     [](const EventListener* l1, const EventListener* l2) {
                         return l1->getFixedPriority() < l2->getFixedPriority();
                     });

    ssize_t index = 0;
    for (const EventListener* listener : *fixedListeners)
    {
        if (listener->getFixedPriority() >= 0)
            break;
        ++index;
    }
    listeners->setGt0Index(index);
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (!listeners)
        return;
    std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
    if (!sceneGraphListeners)
        return;

    _nodePriorityIndex = 0;
    _globalZOrderNodeMap.clear();
    _markedNodes.clear();

    for (EventListener* listener : *sceneGraphListeners)
    {
        Node* node = listener->getAssociatedNode();
        if (!node)
            continue;
        setWord(node, MARK_LISTENER_NODE);
        _markedNodes.push_back(node);
        for (Node* parent = node->getParent(); parent; parent = parent->getParent())
        {
            const intptr_t word = wordOf(parent);
            if ((word & MARK_ON_PATH) == 0)
                _markedNodes.push_back(parent);
            setWord(parent, word | MARK_ON_PATH);
        }
    }

    qwVisitFromRoot(rootNode);

    std::stable_sort(sceneGraphListeners->begin(), sceneGraphListeners->end(),
                     [](const EventListener* l1, const EventListener* l2) {
                         Node* n1 = l1->getAssociatedNode();
                         Node* n2 = l2->getAssociatedNode();
                         const int64_t k1 = n1 ? static_cast<int64_t>(wordOf(n1)) : 0;
                         const int64_t k2 = n2 ? static_cast<int64_t>(wordOf(n2)) : 0;
                         return k1 > k2;
                     });

    for (auto& entry : _globalZOrderNodeMap)
    {
        for (Node* node : entry.second)
            node->setUserData(nullptr);
    }
    _globalZOrderNodeMap.clear();
    _markedNodes.clear();
}

void EventDispatcher::qwVisitFromRoot(Node* root)
{
    qwVisitTree(root);

    // Every reached node had its word cleared by the walk; a marked node still
    // holding a mark was not reached (a detached subtree, a node of another
    // scene). Left in place, that mark would rank its listeners among the draw
    // indices and steer later walks; cleared, they sort after every drawn node.
    for (Node* node : _markedNodes)
        node->setUserData(nullptr);

    std::vector<float> globalZOrders;
    globalZOrders.reserve(_globalZOrderNodeMap.size());
    for (const auto& entry : _globalZOrderNodeMap)
        globalZOrders.push_back(entry.first);
    std::stable_sort(globalZOrders.begin(), globalZOrders.end());

    for (float globalZ : globalZOrders)
    {
        for (Node* node : _globalZOrderNodeMap[globalZ])
        {
            ++_nodePriorityIndex;
            setWord(node, _nodePriorityIndex);
        }
    }
}

void EventDispatcher::qwVisitTree(Node* node)
{
    // A re-sort here marks the node dirty, which clears the marks of its subtree.
    node->sortAllChildren();

    const intptr_t mark = wordOf(node);
    node->setUserData(nullptr);

    const auto& children = std::as_const(*node).getChildren();
    ssize_t i = 0;
    for (; i < children.size(); ++i)
    {
        Node* child = children[i];
        if (!child || child->getLocalZOrder() >= 0)
            break;
        if (child->getUserData())
            qwVisitTree(child);
    }

    if (mark & MARK_LISTENER_NODE)
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);

    for (; i < children.size(); ++i)
    {
        Node* child = children[i];
        if (child && child->getUserData())
            qwVisitTree(child);
    }
}

} // namespace tessera
