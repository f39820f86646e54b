/*
 * Focus events keep a reference on each non-null widget, taken on construction and dropped on
 * destruction.
 */
#include "core/EventFocus.h"

#include "ui/Widget.h"

namespace tessera {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus)
{
    if (_widgetGetFocus)
        _widgetGetFocus->retain();
    if (_widgetLoseFocus)
        _widgetLoseFocus->retain();
}

// Releases exactly the references the constructor took.
EventFocus::~EventFocus()
{
    if (_widgetGetFocus)
        _widgetGetFocus->release();
    if (_widgetLoseFocus)
        _widgetLoseFocus->release();
}

} // namespace tessera
