#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "ui/AbstractCheckButton.h"

namespace tessera {
namespace ui {

class RadioButtonGroup;

// A check button that a tap selects and never unselects; in a group,
// selecting it unselects the group's other button.
class RadioButton : public AbstractCheckButton
{
public:
    enum class EventType
    {
        SELECTED,
        UNSELECTED
    };
    typedef std::function<void(RadioButton*, EventType)> ccRadioButtonCallback;

    static RadioButton* create();
    // Null when the init fails.
    static RadioButton* create(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static RadioButton* create(const std::string& backGround, const std::string& cross,
                               TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    ~RadioButton() override;
    std::string getDescription() const override;

    void addEventListener(const ccRadioButtonCallback& callback) { _radioButtonEventCallback = callback; }
    // The group the button reports to; null once that group is gone.
    RadioButtonGroup* getGroup() const { return _group; }

    RadioButton();

protected:
    void releaseUpEvent() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void dispatchSelectChangedEvent(bool selected) override;

    ccRadioButtonCallback _radioButtonEventCallback;

private:
    friend class RadioButtonGroup;
    // Keeps the group's list of the buttons pointing at it current.
    void setGroup(RadioButtonGroup* group);

    RadioButtonGroup* _group = nullptr;
};

// Keeps at most one of its radio buttons selected and reports each change.
class RadioButtonGroup : public Widget
{
public:
    enum class EventType
    {
        SELECT_CHANGED
    };
    typedef std::function<void(RadioButton*, int, EventType)> ccRadioButtonGroupCallback;

    static RadioButtonGroup* create();

    ~RadioButtonGroup() override;
    std::string getDescription() const override;

    void addEventListener(const ccRadioButtonGroupCallback& callback) { _radioButtonGroupEventCallback = callback; }

    // -1 when none is selected.
    virtual int getSelectedButtonIndex() const;
    // Index forms: an index outside the list logs and changes nothing.
    virtual void setSelectedButton(int index);
    // Calls the group back even when nothing changed.
    virtual void setSelectedButton(RadioButton* radioButton);
    virtual void setSelectedButtonWithoutEvent(int index);
    virtual void setSelectedButtonWithoutEvent(RadioButton* radioButton);
    virtual void addRadioButton(RadioButton* radioButton);
    virtual void removeRadioButton(RadioButton* radioButton);
    virtual void removeAllRadioButtons();

    ssize_t getNumberOfRadioButtons() const { return _radioButtons.size(); }
    // Null, with a log line, for an index outside the list.
    RadioButton* getRadioButtonByIndex(int index) const;
    void setAllowedNoSelection(bool allowedNoSelection);
    bool isAllowedNoSelection() const { return _allowedNoSelection; }

    RadioButtonGroup();

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void onChangedRadioButtonSelect(RadioButton* radioButton);
    void deselect();

    Vector<RadioButton*> _radioButtons;
    ccRadioButtonGroupCallback _radioButtonGroupEventCallback;
    RadioButton* _selectedRadioButton = nullptr;
    bool _allowedNoSelection = false;

private:
    friend class RadioButton;
    // Every button whose group is this one, in the list or not (clones).
    std::vector<RadioButton*> _pointingButtons;
};

} // namespace ui
} // namespace tessera
