#pragma once

#include <string>

#include "ui/Widget.h"

namespace studio {

// A node class that supplies the functions the widgets of a loaded scene file are bound to by
// name (CSLoader::bindCallback). Each answer is empty for a name the class does not know.
class WidgetCallBackHandlerProtocol
{
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;

    virtual tessera::ui::Widget::ccWidgetTouchCallback findTouchCallback(const std::string& callBackName)
    {
        (void)callBackName;
        return nullptr;
    }
    virtual tessera::ui::Widget::ccWidgetClickCallback findClickCallback(const std::string& callBackName)
    {
        (void)callBackName;
        return nullptr;
    }
    virtual tessera::ui::Widget::ccWidgetEventCallback findEventCallback(const std::string& callBackName)
    {
        (void)callBackName;
        return nullptr;
    }
};

} // namespace studio
