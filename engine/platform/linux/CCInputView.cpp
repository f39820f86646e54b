/*
 * Implements the hidden keyboard-text view. Becoming or resigning first responder posts keyboard
 * show or hide through UITextEditingView for the GL view it is attached to. Committed text and
 * backspaces go straight to the shared IMEDispatcher, while marked (composing) text is held here
 * until unmarkText commits it or inserted text replaces it. Most of the remaining text-input
 * queries log their name and return empty answers. Removal, a touch and destruction all resign
 * first, so the keyboard is put away before the view detaches.
 */
#include "platform/linux/CCInputView.h"

#include <cmath>
#include <cstring>

#include "core/IMEDispatcher.h"
#include "core/Log.h"
#include "platform/linux/UITextEditing.h"

namespace tessera {

CCInputView::CCInputView(const Rect& frame) : _frame(frame) {}

CCInputView::~CCInputView() { removeFromSuperview(); }

bool CCInputView::becomeFirstResponder()
{
    // A repeat call posts nothing. The GL view is remembered so resign posts the hide to the same
    // view even if the superview changes in between.
    if (_firstResponder)
        return true;
    _firstResponder = true;
    _keyboardView = _superview;
    UITextEditingView::postKeyboard(_keyboardView, true);
    return true;
}

bool CCInputView::resignFirstResponder()
{
    if (!_firstResponder)
        return true;
    // State is cleared before posting, so a reentrant resign during the post returns early.
    _firstResponder = false;
    CCEAGLView* view = _keyboardView;
    _keyboardView = nullptr;
    UITextEditingView::postKeyboard(view, false);
    return true;
}

void CCInputView::removeFromSuperview()
{
    // Resigning first sends the hide to the view that showed the keyboard, before the superview
    // link is dropped.
    resignFirstResponder();
    _superview = nullptr;
}

void CCInputView::touchesBegan()
{
    resignFirstResponder();
    removeFromSuperview();
}

void CCInputView::dispatchText(const std::string& text)
{
    // The bytes up to the first NUL, as a C string carries them.
    const char* bytes = text.c_str();
    // A string with an embedded NUL, e.g. "ab\0c", dispatches only the 2 bytes "ab".
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(bytes, std::strlen(bytes));
}

void CCInputView::insertText(const std::string& text)
{
    // Inserting drops any composition without committing it.
    _markedText.reset();
    dispatchText(text);
}

void CCInputView::deleteBackward()
{
    _markedText.reset();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void CCInputView::setMarkedText(const std::string* markedText, int /*selectedLocation*/, int /*selectedLength*/)
{
    tessera::log("setMarkedText");
    // Passing the held string's own pointer (from getMarkedText) leaves it as it is.
    if (markedText && markedText == _markedText.get())
        return;
    if (markedText)
        _markedText.reset(new std::string(*markedText));
    else
        _markedText.reset();
}

void CCInputView::unmarkText()
{
    tessera::log("unmarkText");
    // Commits the composition as inserted text; with nothing marked, nothing is dispatched.
    if (_markedText)
        dispatchText(*_markedText);
    _markedText.reset();
}

std::unique_ptr<UITextRange> CCInputView::markedTextRange() const
{
    tessera::log("markedTextRange");
    // Non-null exactly while a composition is held; textInRange ignores its range and returns the
    // whole marked text.
    return _markedText ? std::unique_ptr<UITextRange>(new UITextRange()) : nullptr;
}

std::string CCInputView::textInRange(const UITextRange* /*range*/) const
{
    tessera::log("textInRange");
    return _markedText ? *_markedText : std::string();
}

std::unique_ptr<UITextRange> CCInputView::selectedTextRange() const
{
    // Always a fresh empty range, since no selection is tracked.
    return std::unique_ptr<UITextRange>(new UITextRange());
}

void CCInputView::setSelectedTextRange(const UITextRange* /*range*/)
{
    tessera::log("UITextRange:setSelectedTextRange");
}

int CCInputView::baseWritingDirectionForPosition(const UITextPosition* /*position*/, int /*direction*/) const
{
    tessera::log("baseWritingDirectionForPosition");
    return 0;
}

Rect CCInputView::caretRectForPosition(const UITextPosition* /*position*/) const
{
    tessera::log("caretRectForPosition");
    return Rect::ZERO;
}

Rect CCInputView::firstRectForRange(const UITextRange* /*range*/) const
{
    tessera::log("firstRectForRange");
    // The null rectangle: infinite origin, no size.
    return Rect(INFINITY, INFINITY, 0.0f, 0.0f);
}

UITextRange* CCInputView::characterRangeAtPoint(const Vec2& /*point*/) const
{
    tessera::log("characterRangeAtPoint");
    return nullptr;
}

UITextRange* CCInputView::characterRangeByExtendingPosition(const UITextPosition* /*position*/, int /*direction*/) const
{
    tessera::log("characterRangeByExtendingPosition");
    return nullptr;
}

UITextPosition* CCInputView::closestPositionToPoint(const Vec2& /*point*/) const
{
    tessera::log("closestPositionToPoint");
    return nullptr;
}

int CCInputView::comparePosition(const UITextPosition* /*position*/, const UITextPosition* /*other*/) const
{
    tessera::log("comparePosition");
    return 0;
}

int CCInputView::offsetFromPosition(const UITextPosition* /*from*/, const UITextPosition* /*to*/) const
{
    tessera::log("offsetFromPosition");
    return 0;
}

UITextPosition* CCInputView::positionFromPosition(const UITextPosition* /*position*/, int /*offset*/) const
{
    tessera::log("positionFromPosition");
    return nullptr;
}

UITextPosition* CCInputView::positionWithinRange(const UITextRange* /*range*/, int /*direction*/) const
{
    tessera::log("positionWithinRange");
    return nullptr;
}

void* CCInputView::selectionRectsForRange(const UITextRange* /*range*/) const
{
    tessera::log("selectionRectsForRange");
    return nullptr;
}

UITextRange* CCInputView::textRangeFromPosition(const UITextPosition* /*from*/, const UITextPosition* /*to*/) const
{
    tessera::log("textRangeFromPosition");
    return nullptr;
}

} // namespace tessera
