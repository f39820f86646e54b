/*
 * Keyboard events carry one key code and whether it was pressed.
 */
#include "core/EventKeyboard.h"

namespace tessera {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed)
{}

} // namespace tessera
