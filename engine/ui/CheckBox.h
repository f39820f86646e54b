#pragma once

#include <functional>
#include <string>

#include "ui/AbstractCheckButton.h"

namespace tessera {
namespace ui {

// A check box: a tap that stays on it toggles the selected state and reports
// the new state.
class CheckBox : public AbstractCheckButton
{
public:
    enum class EventType
    {
        SELECTED,
        UNSELECTED
    };
    typedef std::function<void(Ref*, CheckBox::EventType)> ccCheckBoxCallback;

    static CheckBox* create();
    // Null when the init fails.
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    ~CheckBox() override;
    std::string getDescription() const override;
    void onTouchEnded(Touch* touch, Event* event) override;

    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

    CheckBox();

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void dispatchSelectChangedEvent(bool selected) override;

    ccCheckBoxCallback _checkBoxEventCallback;
};

} // namespace ui
} // namespace tessera
