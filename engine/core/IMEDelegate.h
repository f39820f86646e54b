#pragma once

#include <string>

#include "core/EventKeyboard.h"
#include "core/math/Geometry.h"

namespace tessera {

// Keyboard frames before and after a show or hide, and the animation time.
struct IMEKeyboardNotificationInfo
{
    Rect begin;
    Rect end;
    float duration;
};

// A receiver of keyboard text. Registered with the dispatcher for its whole
// life; a subclass must answer true to canAttachWithIME / canDetachWithIME to
// be attachable and detachable.
class IMEDelegate
{
public:
    virtual ~IMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    virtual void insertText(const char* /*text*/, size_t /*len*/) {}
    virtual void deleteBackward() {}
    virtual void controlKey(EventKeyboard::KeyCode /*keyCode*/) {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/) {}

    IMEDelegate();
};

} // namespace tessera
