/*
 * Holds a node's components under unique names, retaining each one and setting its owner while it
 * is held. Add and remove call the hooks. Update, enter and exit walk a retained snapshot and skip
 * any component whose owner no longer matches, which is how the walk detects a component removed
 * while it runs.
 */
#include "scene/ComponentContainer.h"

#include "core/Vector.h"
#include "scene/Component.h"
#include "scene/Node.h"

namespace tessera {

namespace {

// A retained copy of the components: hooks may add or remove components (and
// so release them) while the walk runs.
Vector<Component*> snapshot(const std::unordered_map<std::string, Component*>& map)
{
    Vector<Component*> components(static_cast<ssize_t>(map.size()));
    for (const auto& entry : map)
        components.pushBack(entry.second);
    return components;
}

} // namespace

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) { _componentMap.max_load_factor(1.0f); }

ComponentContainer::~ComponentContainer() = default;

Component* ComponentContainer::get(const std::string& name) const
{
    auto it = _componentMap.find(name);
    return it == _componentMap.end() ? nullptr : it->second;
}

bool ComponentContainer::add(Component* component)
{
    // A duplicate name is refused, and the component already under it stays in place.
    if (!component || _componentMap.find(component->getName()) != _componentMap.end())
        return false;
    // It is inserted before onAdd, so the hook can already find it by name.
    _componentMap.emplace(component->getName(), component);
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name)
{
    auto it = _componentMap.find(name);
    if (it == _componentMap.end())
        return false;
    Component* component = it->second;
    // It is erased before onRemove, so the hook sees it gone, and it is released last because that
    // may destroy it.
    _componentMap.erase(it);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component)
{
    if (!component)
        return false;
    auto it = _componentMap.find(component->getName());
    // Only this very component, not another one under its name.
    if (it == _componentMap.end() || it->second != component)
        return false;
    return remove(component->getName());
}

void ComponentContainer::removeAll()
{
    if (_componentMap.empty())
        return;
    std::unordered_map<std::string, Component*> components;
    // Hooks called in the loop see an empty map. The owner is then unscheduled, which assumes a
    // non-null owner.
    components.swap(_componentMap);
    for (auto& entry : components)
    {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta)
{
    if (_componentMap.empty())
        return;
    Node* owner = _owner;
    // The owner is retained across the walk, so an update that drops its other references cannot
    // destroy it before the walk ends.
    owner->retain();
    const Vector<Component*> components = snapshot(_componentMap);
    for (Component* component : components)
    {
        // One removed by an earlier update in this walk is skipped.
        if (component->getOwner() == owner)
            component->update(delta);
    }
    owner->release();
}

void ComponentContainer::onEnter()
{
    const Vector<Component*> components = snapshot(_componentMap);
    for (Component* component : components)
        if (component->getOwner() == _owner)
            component->onEnter();
}

void ComponentContainer::onExit()
{
    const Vector<Component*> components = snapshot(_componentMap);
    for (Component* component : components)
        if (component->getOwner() == _owner)
            component->onExit();
}

} // namespace tessera
