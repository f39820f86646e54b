#pragma once

#include <climits>

#include "core/Vector.h"
#include "effects/MenuItem.h"

namespace tessera {

// An item that cycles through a list of items, showing the selected one as
// its child; each activation moves to the next before the callback runs.
class MenuItemToggle : public MenuItem
{
public:
    // The index before any sub-item was selected.
    static constexpr unsigned int NO_SELECTION = UINT_MAX;

    static MenuItemToggle* create();
    static MenuItemToggle* create(MenuItem* item);
    static MenuItemToggle* createWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items);
    // A null-terminated list.
    static MenuItemToggle* createWithCallback(const ccMenuCallback& callback, MenuItem* item, ...);

    bool initWithItem(MenuItem* item);
    bool initWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items);

    // A toggle without sub-items does nothing.
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    void cleanup() override;

    // Appended (retained); not shown until selected.
    void addSubItem(MenuItem* item);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    // Replaces the list (new items retained, old ones released); the index and
    // the item shown stay as they are.
    void setSubItems(const Vector<MenuItem*>& items);

    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // Shows sub-item `index` in place of the current one; an index outside
    // the list is refused.
    void setSelectedIndex(unsigned int index);
    // Null when the index names no sub-item.
    MenuItem* getSelectedItem() const;

    // Public for scripts' new: index 0, nothing shown, no sub-items.
    MenuItemToggle() = default;
    ~MenuItemToggle() override;

protected:
    // Whether `item` is this toggle or holds it among its sub-items at any
    // depth: such an item would make the forwarding calls run for ever.
    bool wouldHoldItself(const MenuItem* item) const;
    bool refusesAny(const Vector<MenuItem*>& items, const char* operation) const;

    Vector<MenuItem*> _subItems;
    unsigned int _selectedIndex = 0;
    // The sub-item shown as a child, retained: it may have left the list
    // (setSubItems) or the children while shown.
    MenuItem* _selectedItem = nullptr;
};

} // namespace tessera
