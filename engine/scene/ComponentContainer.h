#pragma once

#include <string>
#include <unordered_map>

namespace tessera {

class Component;
class Node;

// The components of one node by name, each retained. Owned by the node, which
// creates it on its first addComponent. Hooks that add or remove components
// while the container walks them do not disturb the walk.
class ComponentContainer
{
public:
    explicit ComponentContainer(Node* owner);
    // Releases nothing: the node removes its components first.
    ~ComponentContainer();

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // The component of that name, or null.
    Component* get(const std::string& name) const;
    // False, changing nothing, when the name is taken.
    bool add(Component* component);
    bool remove(const std::string& name);
    bool remove(Component* component);
    // Also unschedules the owner's update when there was anything to remove.
    void removeAll();
    // Each component's update, with the owner kept alive for the walk.
    void visit(float delta);
    void onEnter();
    void onExit();

    bool isEmpty() const { return _componentMap.empty(); }

private:
    std::unordered_map<std::string, Component*> _componentMap;
    Node* _owner = nullptr;
};

} // namespace tessera
