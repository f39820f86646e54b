/*
 * Keeps every live IMEDelegate in one list, with at most one of them attached. Each delegate joins
 * the singleton dispatcher in its constructor and leaves in its destructor, and attaching or
 * detaching goes through the dispatcher, which consults the delegates' can and did hooks. Text,
 * delete and control keys reach only the attached delegate, while keyboard show and hide notices
 * reach the whole list.
 */
#include "core/IMEDispatcher.h"

#include <algorithm>
#include <list>

#include "core/Types.h"

namespace tessera {

IMEDelegate::IMEDelegate() { IMEDispatcher::sharedDispatcher()->addDelegate(this); }

IMEDelegate::~IMEDelegate() { IMEDispatcher::sharedDispatcher()->removeDelegate(this); }

bool IMEDelegate::attachWithIME() { return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this); }

bool IMEDelegate::detachWithIME() { return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this); }

const std::string& IMEDelegate::getContentText() { return STD_STRING_EMPTY; }

class IMEDispatcher::Impl
{
public:
    typedef std::list<IMEDelegate*> DelegateList;

    DelegateList::iterator findDelegate(IMEDelegate* delegate)
    {
        return std::find(_delegateList.begin(), _delegateList.end(), delegate);
    }

    DelegateList _delegateList;
    IMEDelegate* _delegateWithIme = nullptr;
};

IMEDispatcher::IMEDispatcher() : _impl(new Impl()) {}

IMEDispatcher::~IMEDispatcher()
{
    // Clearing only drops the pointers; the delegates are not owned here.
    _impl->_delegateList.clear();
    delete _impl;
    _impl = nullptr;
}

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    // Lives to process exit; delegates with static lifetime may outlive other statics.
    static IMEDispatcher* s_instance = new IMEDispatcher();
    return s_instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (!delegate || !_impl)
        return;
    // A second registration of the same delegate is ignored.
    if (_impl->findDelegate(delegate) != _impl->_delegateList.end())
        return;
    // Front insertion puts the newest delegate first in notification order.
    _impl->_delegateList.push_front(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (!_impl || !delegate)
        return false;
    // A delegate that never registered, or has already left, cannot attach.
    if (_impl->findDelegate(delegate) == _impl->_delegateList.end())
        return false;

    if (_impl->_delegateWithIme)
    {
        // If the delegate is already attached, this succeeds and didAttachWithIME is not called
        // again.
        if (_impl->_delegateWithIme == delegate)
            return true;
        // Both sides must agree; if either refuses, the old delegate stays attached and no hook is
        // called.
        if (!_impl->_delegateWithIme->canDetachWithIME() || !delegate->canAttachWithIME())
            return false;

        // The old delegate is still the attached one while it hears of its detachment.
        IMEDelegate* oldDelegate = _impl->_delegateWithIme;
        oldDelegate->didDetachWithIME();
        _impl->_delegateWithIme = delegate;
        // The new delegate is already the attached one when its didAttachWithIME runs.
        delegate->didAttachWithIME();
        return true;
    }

    // With nothing attached, only the newcomer's consent is needed.
    if (!delegate->canAttachWithIME())
        return false;
    _impl->_delegateWithIme = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    // Only the currently attached delegate can detach.
    if (!_impl || !delegate || _impl->_delegateWithIme != delegate)
        return false;
    if (!delegate->canDetachWithIME())
        return false;
    _impl->_delegateWithIme = nullptr;
    // The slot is cleared first, so inside didDetachWithIME the delegate is no longer the attached
    // one.
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (!delegate || !_impl)
        return;
    auto it = _impl->findDelegate(delegate);
    if (it == _impl->_delegateList.end())
        return;
    // Leaving clears the attached slot directly; didDetachWithIME is not called.
    if (_impl->_delegateWithIme == delegate)
        _impl->_delegateWithIme = nullptr;
    _impl->_delegateList.erase(it);
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t len)
{
    // Null or empty text, or having no attached delegate, drops the input.
    if (!_impl || !text || len == 0 || !_impl->_delegateWithIme)
        return;
    _impl->_delegateWithIme->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (_impl && _impl->_delegateWithIme)
        _impl->_delegateWithIme->deleteBackward();
}

void IMEDispatcher::dispatchControlKey(EventKeyboard::KeyCode keyCode)
{
    if (_impl && _impl->_delegateWithIme)
        _impl->_delegateWithIme->controlKey(keyCode);
}

const std::string& IMEDispatcher::getContentText()
{
    if (_impl && _impl->_delegateWithIme)
        return _impl->_delegateWithIme->getContentText();
    // With nothing attached, the answer is the shared empty string.
    return STD_STRING_EMPTY;
}

IMEDelegate* IMEDispatcher::getAttachedDelegate() const { return _impl ? _impl->_delegateWithIme : nullptr; }

namespace {
// Notifications go to every registered delegate, the most recent first. A copy
// is walked so a delegate may register or leave from inside its handler.
template <typename Call> void forEachDelegate(const std::list<IMEDelegate*>& delegates, Call call)
{
    const std::list<IMEDelegate*> copy = delegates;
    for (IMEDelegate* delegate : copy)
    {
        // A delegate removed by an earlier handler is skipped; one added during the walk waits for
        // the next notification.
        if (delegate && std::find(delegates.begin(), delegates.end(), delegate) != delegates.end())
            call(delegate);
    }
}
} // namespace

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    if (_impl)
        forEachDelegate(_impl->_delegateList, [&info](IMEDelegate* d) { d->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    if (_impl)
        forEachDelegate(_impl->_delegateList, [&info](IMEDelegate* d) { d->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    if (_impl)
        forEachDelegate(_impl->_delegateList, [&info](IMEDelegate* d) { d->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    if (_impl)
        forEachDelegate(_impl->_delegateList, [&info](IMEDelegate* d) { d->keyboardDidHide(info); });
}

} // namespace tessera
