#pragma once

#include "core/Event.h"

namespace tessera {

namespace ui {
class Widget;
}

class EventFocus : public Event
{
public:
    // Both widgets (either may be null) are held for the event's life: a script can make
    // an event and dispatch it after its widgets have gone elsewhere.
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    ~EventFocus() override;
    EventFocus(const EventFocus&) = delete;
    EventFocus& operator=(const EventFocus&) = delete;

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

} // namespace tessera
