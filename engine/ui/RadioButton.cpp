/*
 * Links radio buttons and their group in both directions. The group holds the member list and the
 * selected button. Each button holds a pointer to one group, and that group records it in
 * _pointingButtons so the group's destructor can clear those pointers. A button released while
 * unselected selects itself and reports to its group; the group deselects the previous button,
 * stores the new one and fires its own callbacks. Several steps reread state after callbacks,
 * because those callbacks may change the group or its selection.
 */
#include "ui/RadioButton.h"

#include <algorithm>
#include <new>

#include "core/Log.h"

namespace tessera {
namespace ui {

namespace {

constexpr const char* kNotInGroup = "The radio button does not belong to this group!";

} // namespace

// --- RadioButton ----------------------------------------------------------------------------------

RadioButton::RadioButton() = default;

// Leaving the group on destruction erases this button from that group's pointing list.
RadioButton::~RadioButton() { setGroup(nullptr); }

RadioButton* RadioButton::create() { return createWith(new (std::nothrow) RadioButton()); }

RadioButton* RadioButton::create(const std::string& backGround, const std::string& backGroundSelected,
                                 const std::string& cross, const std::string& backGroundDisabled,
                                 const std::string& frontCrossDisabled, TextureResType texType)
{
    return createWith(new (std::nothrow) RadioButton(), [&](RadioButton* button) {
        return button->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& cross, TextureResType texType)
{
    return create(backGround, "", cross, "", "", texType);
}

Ref* RadioButton::createInstance() { return create(); }

Widget* RadioButton::createCloneInstance() { return create(); }

std::string RadioButton::getDescription() const { return "RadioButton"; }

void RadioButton::setGroup(RadioButtonGroup* group)
{
    // The early return on the same group keeps each button in at most one pointing list, and only
    // once in it.
    if (_group == group)
        return;
    if (_group)
    {
        auto& pointing = _group->_pointingButtons;
        pointing.erase(std::remove(pointing.begin(), pointing.end(), this), pointing.end());
    }
    _group = group;
    if (_group)
        _group->_pointingButtons.push_back(this);
}

void RadioButton::releaseUpEvent()
{
    Hold hold(this);
    Widget::releaseUpEvent();
    // Releasing an already selected button does not unselect it and fires nothing.
    if (_isSelected)
        return;
    setSelected(true);
    dispatchSelectChangedEvent(true);
}

void RadioButton::dispatchSelectChangedEvent(bool selected)
{
    Hold hold(this);
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    callCopy(_radioButtonEventCallback, this, type);
    callCopy(_ccEventCallback, this, static_cast<int>(type));
    // Read after the callbacks: a group destroyed by them has cleared it.
    if (selected && _group)
        _group->onChangedRadioButtonSelect(this);
}

void RadioButton::copySpecialProperties(Widget* model)
{
    auto* button = dynamic_cast<RadioButton*>(model);
    if (!button)
        return;
    AbstractCheckButton::copySpecialProperties(model);
    _radioButtonEventCallback = button->_radioButtonEventCallback;
    _ccEventCallback = button->_ccEventCallback;
    // Reports to the same group without being in its list.
    setGroup(button->_group);
}

// --- RadioButtonGroup -----------------------------------------------------------------------------

RadioButtonGroup::RadioButtonGroup() = default;

RadioButtonGroup::~RadioButtonGroup()
{
    _radioButtonGroupEventCallback = nullptr;
    _selectedRadioButton = nullptr;
    // No button may reach this group once it is gone.
    const std::vector<RadioButton*> pointing = _pointingButtons;
    for (RadioButton* button : pointing)
        button->setGroup(nullptr);
    _radioButtons.clear();
}

RadioButtonGroup* RadioButtonGroup::create() { return createWith(new (std::nothrow) RadioButtonGroup()); }

Widget* RadioButtonGroup::createCloneInstance() { return create(); }

std::string RadioButtonGroup::getDescription() const { return "RadioButtonGroup"; }

void RadioButtonGroup::addRadioButton(RadioButton* radioButton)
{
    // Twice in the list, one removal would leave it behind.
    if (!radioButton || _radioButtons.contains(radioButton))
        return;
    radioButton->setGroup(this);
    _radioButtons.pushBack(radioButton);
    // When an empty selection is disallowed, the first button added becomes selected quietly, with
    // no events.
    if (!_allowedNoSelection && !_selectedRadioButton)
        setSelectedButtonWithoutEvent(radioButton);
}

void RadioButtonGroup::removeRadioButton(RadioButton* radioButton)
{
    // A button that is not listed logs and returns.
    const ssize_t index = _radioButtons.getIndex(radioButton);
    TS_RETURN_VOID_IF(index < 0, "%s", kNotInGroup);
    Hold hold(this);
    Hold button(radioButton);
    // The button's group is cleared only if it points here, since a listed button may point at
    // another group.
    if (radioButton->_group == this)
        radioButton->setGroup(nullptr);
    if (radioButton == _selectedRadioButton)
        deselect();
    // The callbacks of deselect may have changed the list already.
    const ssize_t now = _radioButtons.getIndex(radioButton);
    if (now >= 0)
        _radioButtons.erase(now);
    // When an empty selection is disallowed, the first remaining button is selected quietly.
    if (!_allowedNoSelection && !_selectedRadioButton && !_radioButtons.empty())
        setSelectedButtonWithoutEvent(0);
}

void RadioButtonGroup::removeAllRadioButtons()
{
    Hold hold(this);
    // Always removes whatever is at index 0, until the list is empty.
    while (!_radioButtons.empty())
        removeRadioButton(_radioButtons.at(0));
}

RadioButton* RadioButtonGroup::getRadioButtonByIndex(int index) const
{
    TS_RETURN_IF(index < 0 || index >= _radioButtons.size(), nullptr,
                 "Out of array index! length=%d, requestedIndex=%d", static_cast<int>(_radioButtons.size()), index);
    return _radioButtons.at(index);
}

int RadioButtonGroup::getSelectedButtonIndex() const
{
    // Yields a negative index when nothing is selected.
    return static_cast<int>(_radioButtons.getIndex(_selectedRadioButton));
}

void RadioButtonGroup::setSelectedButton(int index)
{
    RadioButton* button = getRadioButtonByIndex(index);
    if (button)
        setSelectedButton(button);
}

void RadioButtonGroup::setSelectedButton(RadioButton* radioButton)
{
    Hold hold(this);
    setSelectedButtonWithoutEvent(radioButton);
    // Sets the selection quietly, then fires the group callbacks even if the selection did not
    // change.
    onChangedRadioButtonSelect(_selectedRadioButton);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(int index)
{
    RadioButton* button = getRadioButtonByIndex(index);
    if (button)
        setSelectedButtonWithoutEvent(button);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(RadioButton* radioButton)
{
    // Refuses a null selection when an empty one is disallowed, ignores re-selecting the current
    // button, and rejects buttons that are not listed.
    if ((!_allowedNoSelection && !radioButton) || radioButton == _selectedRadioButton)
        return;
    TS_RETURN_VOID_IF(radioButton && !_radioButtons.contains(radioButton), "%s", kNotInGroup);
    Hold hold(this);
    // The old button is turned off, with its UNSELECTED events, before the new one is stored. The
    // new button is marked selected without events of its own.
    deselect();
    _selectedRadioButton = radioButton;
    if (radioButton)
        radioButton->setSelected(true);
}

void RadioButtonGroup::onChangedRadioButtonSelect(RadioButton* radioButton)
{
    Hold hold(this);
    // A button reporting its own selection replaces the previous one here. When called from
    // setSelectedButton the two already match, so only the callbacks run.
    if (radioButton != _selectedRadioButton)
    {
        deselect();
        _selectedRadioButton = radioButton;
    }
    const int index = static_cast<int>(_radioButtons.getIndex(_selectedRadioButton));
    callCopy(_radioButtonGroupEventCallback, _selectedRadioButton, index, EventType::SELECT_CHANGED);
    callCopy(_ccEventCallback, this, static_cast<int>(EventType::SELECT_CHANGED));
}

void RadioButtonGroup::deselect()
{
    RadioButton* button = _selectedRadioButton;
    if (!button)
        return;
    Hold hold(button);
    button->setSelected(false);
    button->dispatchSelectChangedEvent(false);
    // Cleared only if the callbacks did not pick another button in the meantime.
    if (_selectedRadioButton == button)
        _selectedRadioButton = nullptr;
}

void RadioButtonGroup::setAllowedNoSelection(bool allowedNoSelection)
{
    _allowedNoSelection = allowedNoSelection;
    // Turning the rule back on selects the first button, with events.
    if (!_allowedNoSelection && !_selectedRadioButton && !_radioButtons.empty())
        setSelectedButton(_radioButtons.at(0));
}

void RadioButtonGroup::copySpecialProperties(Widget* model)
{
    auto* group = dynamic_cast<RadioButtonGroup*>(model);
    if (!group)
        return;
    _radioButtonGroupEventCallback = group->_radioButtonGroupEventCallback;
    _ccEventCallback = group->_ccEventCallback;
    // The selection is the model's own button, not a copy of it.
    _selectedRadioButton = group->_selectedRadioButton;
    _allowedNoSelection = group->_allowedNoSelection;
    // The buttons keep reporting to the group they point at.
    _radioButtons = group->_radioButtons;
}

} // namespace ui
} // namespace tessera
