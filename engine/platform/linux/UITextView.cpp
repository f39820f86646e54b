/*
 * Adds a multi-line text view to the editing base: Return inserts a newline, and a delegate can
 * veto beginning, ending or changing an edit (with no delegate, everything is allowed). Each
 * finished change tells the delegate and then posts a notification, and the inset pulls the text
 * rectangle in from every side.
 */
#include "platform/linux/UITextView.h"

#include <algorithm>

#include "platform/linux/NotificationCenter.h"

namespace tessera {

const char* const UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

void UITextView::setTextContainerInset(float inset)
{
    // A negative inset would make the text rectangle larger than the bounds, so it is held at
    // zero.
    _inset = std::max(inset, 0.0f);
    setNeedsDisplay();
}

void UITextView::setFrame(const Rect& frame)
{
    UITextEditingView::setFrame(frame);
    layoutSubviews();
}

bool UITextView::shouldBeginEditing() { return !_delegate || _delegate->textViewShouldBeginEditing(this); }

bool UITextView::shouldEndEditing() { return !_delegate || _delegate->textViewShouldEndEditing(this); }

bool UITextView::shouldChangeText(const NSRange& range, const std::string& replacement)
{
    return !_delegate || _delegate->textViewShouldChangeTextInRange(this, range, replacement);
}

void UITextView::didChangeText()
{
    if (_delegate)
        _delegate->textViewDidChange(this);
    platform::NotificationCenter::defaultCenter()->postNotification(UITextViewTextDidChangeNotification, this);
}

Rect UITextView::textRectForBounds(const Rect& bounds) const
{
    // With an inset of 8 and bounds of (0, 0, 100, 12), the result is (8, 8, 84, 0): the height 12
    // - 16 would be negative, so it is held at zero.
    return Rect(bounds.origin.x + _inset, bounds.origin.y + _inset, std::max(bounds.size.width - 2 * _inset, 0.0f),
                std::max(bounds.size.height - 2 * _inset, 0.0f));
}

} // namespace tessera
