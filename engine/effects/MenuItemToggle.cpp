/*
 * A toggle item owns a list of sub-items and shows the one at _selectedIndex as its child.
 * _selectedItem holds a reference of its own, so the shown item survives leaving the list.
 * Activation advances the index cyclically before the base activate runs the callback. Selection,
 * unselection, enabling and cleanup are passed on to the sub-items. Every way of adding sub-items
 * refuses one that is or contains this toggle, so this passing-on does not loop.
 */
#include "effects/MenuItemToggle.h"

#include <cstdarg>
#include <new>

#include "core/Log.h"

namespace tessera {

MenuItemToggle* MenuItemToggle::create()
{
    // The toggle starts with no sub-items and nothing shown.
    return createWith(new (std::nothrow) MenuItemToggle(),
                      [](MenuItemToggle* toggle) { return toggle->initWithItem(nullptr); });
}

MenuItemToggle* MenuItemToggle::create(MenuItem* item)
{
    return createWith(new (std::nothrow) MenuItemToggle(),
                      [&](MenuItemToggle* toggle) { return toggle->initWithItem(item); });
}

MenuItemToggle* MenuItemToggle::createWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items)
{
    return createWith(new (std::nothrow) MenuItemToggle(),
                      [&](MenuItemToggle* toggle) { return toggle->initWithCallback(callback, items); });
}

MenuItemToggle* MenuItemToggle::createWithCallback(const ccMenuCallback& callback, MenuItem* item, ...)
{
    Vector<MenuItem*> items;
    va_list args;
    va_start(args, item);
    // Collection stops at the first null, so callers must end the list with nullptr; a null first
    // item gives an empty list.
    for (MenuItem* next = item; next; next = va_arg(args, MenuItem*))
        items.pushBack(next);
    va_end(args);
    return createWithCallback(callback, items);
}

MenuItemToggle::~MenuItemToggle()
{
    // Releases the reference taken in setSelectedIndex; the list's own references are separate.
    if (_selectedItem)
        _selectedItem->release();
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    // The cycle check runs before the base init, so a refused item fails the init outright.
    TS_RETURN_IF(item && wouldHoldItself(item), false, "MenuItemToggle::initWithItem : %s",
                 "a toggle cannot hold itself");
    if (!MenuItem::initWithCallback(nullptr))
        return false;
    if (item)
        _subItems.pushBack(item);
    // Resetting to NO_SELECTION makes index 0 differ from the current one, so the first sub-item
    // is really shown. With an empty list setSelectedIndex returns at once and the index stays
    // NO_SELECTION.
    _selectedIndex = NO_SELECTION;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool MenuItemToggle::initWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items)
{
    // Every item is checked before anything is stored, so one refused item rejects the whole list.
    if (refusesAny(items, "MenuItemToggle::initWithCallback"))
        return false;
    if (!MenuItem::initWithCallback(callback))
        return false;
    _subItems = items;
    _selectedIndex = NO_SELECTION;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item)
{
    TS_RETURN_VOID_IF(!item, "MenuItemToggle::addSubItem : item must not be null");
    TS_RETURN_VOID_IF(wouldHoldItself(item), "MenuItemToggle::addSubItem : %s", "a toggle cannot hold itself");
    // The item does not become a child here; setSelectedIndex adds it when its index is chosen.
    _subItems.pushBack(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items)
{
    // A refused list changes nothing. An accepted list leaves _selectedIndex as it is; if that
    // index now lies past the end, getSelectedItem returns null.
    if (!refusesAny(items, "MenuItemToggle::setSubItems"))
        _subItems = items;
}

bool MenuItemToggle::wouldHoldItself(const MenuItem* item) const
{
    if (item == this)
        return true;
    // Only toggles hold other items, so any other kind of item ends the walk.
    auto* toggle = dynamic_cast<const MenuItemToggle*>(item);
    if (!toggle)
        return false;
    // The lists themselves never hold a cycle (every way in is checked), so
    // this walk ends.
    for (const MenuItem* sub : toggle->_subItems)
        if (wouldHoldItself(sub))
            return true;
    return false;
}

bool MenuItemToggle::refusesAny(const Vector<MenuItem*>& items, const char* operation) const
{
    for (const MenuItem* item : items)
        TS_RETURN_IF(item && wouldHoldItself(item), true, "%s : a toggle cannot hold itself", operation);
    return false;
}

void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (_subItems.empty())
        return;
    // Example: with three sub-items, indices 0 to 2 are accepted and 3 is logged and refused.
    TS_RETURN_VOID_IF(index >= static_cast<unsigned int>(_subItems.size()),
                      "MenuItemToggle::setSelectedIndex : index %u outside the %d sub-items", index,
                      static_cast<int>(_subItems.size()));
    // Choosing the current index again leaves the shown child as it is.
    if (index == _selectedIndex)
        return;
    MenuItem* item = _subItems.at(static_cast<ssize_t>(index));
    // A sub-item under some other parent cannot be shown here as well.
    TS_RETURN_VOID_IF(item->getParent() && item->getParent() != this && item != _selectedItem,
                      "MenuItemToggle::setSelectedIndex : sub-item %u already has a parent", index);
    _selectedIndex = index;
    // The new item is retained before the old one is released, so the same node chosen under
    // another index is not freed in between.
    item->retain();
    if (_selectedItem)
    {
        // The old item is removed without cleanup, which keeps its actions for when it is shown
        // again.
        _selectedItem->removeFromParentAndCleanup(false);
        _selectedItem->release();
    }
    _selectedItem = item;
    // A sub-item already parented here is not added a second time.
    if (_selectedItem->getParent() != this)
        addChild(_selectedItem);
    const Size& size = _selectedItem->getContentSize();
    setContentSize(size);
    // The toggle takes the sub-item's size and centres it there. Example: a 60x30 item goes to
    // (30, 15), which with its centred anchor fills the toggle.
    _selectedItem->setPosition(Vec2(size.width / 2, size.height / 2));
}

MenuItem* MenuItemToggle::getSelectedItem() const
{
    // NO_SELECTION, or an index left past the end by setSubItems, gives null.
    if (_selectedIndex >= static_cast<unsigned int>(_subItems.size()))
        return nullptr;
    return _subItems.at(static_cast<ssize_t>(_selectedIndex));
}

void MenuItemToggle::selected()
{
    MenuItem::selected();
    if (_selectedItem)
        _selectedItem->selected();
}

void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    if (_selectedItem)
        _selectedItem->unselected();
}

void MenuItemToggle::activate()
{
    // An empty list returns before the modulo, which would divide by zero. Example: with three
    // sub-items, index 2 wraps to 0; from NO_SELECTION the unsigned sum wraps to 0, so the first
    // item is chosen.
    if (!_enabled || _subItems.empty())
        return;
    // The callback sees the new index.
    setSelectedIndex((_selectedIndex + 1) % static_cast<unsigned int>(_subItems.size()));
    MenuItem::activate();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    if (_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    // Every sub-item takes the flag, shown or not, so whichever is shown next already matches.
    for (MenuItem* item : _subItems)
        item->setEnabled(enabled);
}

void MenuItemToggle::cleanup()
{
    // Sub-items that are not shown are not children, so the base cleanup alone would not reach
    // them.
    for (MenuItem* item : _subItems)
        item->cleanup();
    MenuItem::cleanup();
}

} // namespace tessera
