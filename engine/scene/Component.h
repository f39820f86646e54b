#pragma once

#include <string>

#include "core/Ref.h"

namespace tessera {

class Node;

// A named piece of behaviour attached to a node: told when it is added and
// removed, when its node enters and leaves the stage, and every frame.
class Component : public Ref
{
public:
    static Component* create();

    ~Component() override;
    virtual bool init();
    // Kept for derived classes; the container does not test it.
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual void setName(const std::string& name) { _name = name; }
    // Not retained.
    virtual void setOwner(Node* owner) { _owner = owner; }
    virtual void update(float delta);
    virtual bool serialize(void* data);
    virtual void onEnter();
    virtual void onExit();
    virtual void onAdd();
    virtual void onRemove();

    const std::string& getName() const { return _name; }
    Node* getOwner() const { return _owner; }
    bool isEnabled() const { return _enabled; }

protected:
    Component() = default;

    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
};

} // namespace tessera
