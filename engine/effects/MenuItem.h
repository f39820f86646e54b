#pragma once

#include <functional>

#include "scene/Node.h"

namespace tessera {

typedef std::function<void(Ref*)> ccMenuCallback;

// What a Menu selects and activates: enabled and selected state and a
// callback. Activation also raises the menu-clicked script event under Lua.
class MenuItem : public Node
{
public:
    static MenuItem* create();
    static MenuItem* create(const ccMenuCallback& callback);

    bool init() override;
    std::string getDescription() const override;

    // Calls the callback with the item, then tells the script engine; only
    // while enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const { return _selected; }

    bool initWithCallback(const ccMenuCallback& callback);
    void setCallback(const ccMenuCallback& callback) { _callback = callback; }

    // The item's rectangle in its parent's space, ignoring rotation and scale.
    Rect rect() const;

    // Public for scripts' new.
    MenuItem() = default;

protected:
    bool _selected = false;
    bool _enabled = false;
    ccMenuCallback _callback;
};

} // namespace tessera
