/*
 * Declares the game-controller event. It carries the kind of change (connection, button or axis),
 * the controller it concerns, a key code and a connection flag, and the last two can be set after
 * construction. Its two constructors differ only in taking a key code or a connection flag.
 */
#pragma once

#include "core/Event.h"

namespace tessera {

// Only pointers to Controller are used here, so a forward declaration is enough.
class Controller;

// Game-controller event; the engine only carries it from its producer to the listeners.
class EventController : public Event
{
public:
    enum class ControllerEventType
    {
        CONNECTION,
        BUTTON_STATUS_CHANGED,
        AXIS_STATUS_CHANGED,
    };

    EventController(ControllerEventType type, Controller* controller, int keyCode);
    EventController(ControllerEventType type, Controller* controller, bool isConnected);

    ControllerEventType getControllerEventType() const { return _controllerEventType; }
    Controller* getController() const { return _controller; }
    int getKeyCode() const { return _keyCode; }
    void setKeyCode(int keyCode) { _keyCode = keyCode; }
    void setConnectStatus(bool isConnected) { _isConnected = isConnected; }
    bool isConnected() const { return _isConnected; }

private:
    ControllerEventType _controllerEventType;
    Controller* _controller;
    int _keyCode;
    bool _isConnected;
};

} // namespace tessera
