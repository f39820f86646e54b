#pragma once

#include <cstddef>

#include "core/IMEDelegate.h"

namespace tessera {

// Routes keyboard text to the one attached delegate and keyboard notifications
// to every registered delegate. Main thread only.
class IMEDispatcher
{
public:
    ~IMEDispatcher();

    static IMEDispatcher* sharedDispatcher();

    void dispatchInsertText(const char* text, size_t len);
    void dispatchDeleteBackward();
    void dispatchControlKey(EventKeyboard::KeyCode keyCode);
    const std::string& getContentText();

    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    // The delegate now receiving text, or null.
    IMEDelegate* getAttachedDelegate() const;

protected:
    friend class IMEDelegate;

    void addDelegate(IMEDelegate* delegate);
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);
    void removeDelegate(IMEDelegate* delegate);

private:
    IMEDispatcher();

    class Impl;
    Impl* _impl;
};

} // namespace tessera
