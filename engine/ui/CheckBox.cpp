/*
 * A check box built on AbstractCheckButton. Its factories create and initialise it, and a touch
 * that ends while still highlighted toggles the selection. The new state then goes to two stored
 * callbacks: one with the enum, one with the same value as an int. Cloning copies both callbacks
 * together with the base's properties.
 */
#include "ui/CheckBox.h"

#include <new>

namespace tessera {
namespace ui {

CheckBox::CheckBox() = default;

CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create() { return createWith(new (std::nothrow) CheckBox()); }

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType)
{
    return createWith(new (std::nothrow) CheckBox(), [&](CheckBox* box) {
        return box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType)
{
    // Passing empty names leaves the selected background and both disabled images unloaded.
    return create(backGround, "", cross, "", "", texType);
}

Ref* CheckBox::createInstance() { return create(); }

Widget* CheckBox::createCloneInstance() { return create(); }

std::string CheckBox::getDescription() const { return "CheckBox"; }

void CheckBox::onTouchEnded(Touch* touch, Event* event)
{
    Hold hold(this);
    // The highlight is read before the base handler ends the touch. A touch that slid off the box
    // then neither toggles nor reports.
    const bool highlighted = _highlight;
    Widget::onTouchEnded(touch, event);
    if (!highlighted)
        return;
    // The new state is the opposite of the current one. It is set before the callbacks run, so
    // they read the updated box.
    const bool selected = !_isSelected;
    setSelected(selected);
    dispatchSelectChangedEvent(selected);
}

void CheckBox::dispatchSelectChangedEvent(bool selected)
{
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    Hold hold(this);
    callCopy(_checkBoxEventCallback, this, type);
    // The script-style callback gets the enum's integer value: 0 for SELECTED, 1 for UNSELECTED.
    callCopy(_ccEventCallback, this, static_cast<int>(type));
}

void CheckBox::copySpecialProperties(Widget* model)
{
    auto* box = dynamic_cast<CheckBox*>(model);
    // A model that is not a CheckBox is ignored entirely, including the base properties.
    if (!box)
        return;
    AbstractCheckButton::copySpecialProperties(model);
    _checkBoxEventCallback = box->_checkBoxEventCallback;
    _ccEventCallback = box->_ccEventCallback;
}

} // namespace ui
} // namespace tessera
