#pragma once

#include <memory>
#include <string>

#include "core/math/Geometry.h"

namespace tessera {

class CCEAGLView;

// Stand-in for the text range and position objects of the text-input protocol.
struct UITextRange
{};
struct UITextPosition
{};

// The hidden view that receives keyboard text while a text field is attached
// to the input method: committed text and backspaces go to the IMEDispatcher,
// composition (marked text) is held here until it is committed. It keeps no
// text of its own. While it is attached to the GL view it is first responder;
// becoming it brings up the keyboard (its notifications are posted) and
// resigning puts it away.
class CCInputView
{
public:
    explicit CCInputView(const Rect& frame);
    ~CCInputView();

    CCInputView(const CCInputView&) = delete;
    CCInputView& operator=(const CCInputView&) = delete;

    const Rect& getFrame() const { return _frame; }
    bool canBecomeFirstResponder() const { return true; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }
    CCEAGLView* getSuperview() const { return _superview; }
    void setSuperview(CCEAGLView* view) { _superview = view; }
    void removeFromSuperview();
    // A touch on the input view closes the keyboard.
    void touchesBegan();

    void insertText(const std::string& text);
    void deleteBackward();
    // Null clears the marked text; the selected range is not used.
    void setMarkedText(const std::string* markedText, int selectedLocation = 0, int selectedLength = 0);
    void unmarkText();
    const std::string* getMarkedText() const { return _markedText.get(); }
    bool hasText() const { return false; }
    int getAutocorrectionType() const { return _autocorrectionType; }

    // The rest of the text-input protocol: answers that say "no document here".
    std::unique_ptr<UITextRange> markedTextRange() const;
    std::string textInRange(const UITextRange* range) const;
    std::unique_ptr<UITextRange> selectedTextRange() const;
    void setSelectedTextRange(const UITextRange* range);
    int baseWritingDirectionForPosition(const UITextPosition* position, int direction) const;
    Rect caretRectForPosition(const UITextPosition* position) const;
    Rect firstRectForRange(const UITextRange* range) const;
    UITextRange* characterRangeAtPoint(const Vec2& point) const;
    UITextRange* characterRangeByExtendingPosition(const UITextPosition* position, int direction) const;
    UITextPosition* closestPositionToPoint(const Vec2& point) const;
    int comparePosition(const UITextPosition* position, const UITextPosition* other) const;
    int offsetFromPosition(const UITextPosition* from, const UITextPosition* to) const;
    UITextPosition* positionFromPosition(const UITextPosition* position, int offset) const;
    UITextPosition* positionWithinRange(const UITextRange* range, int direction) const;
    void* selectionRectsForRange(const UITextRange* range) const;
    UITextRange* textRangeFromPosition(const UITextPosition* from, const UITextPosition* to) const;

private:
    void dispatchText(const std::string& text);

    Rect _frame;
    std::unique_ptr<std::string> _markedText;
    int _autocorrectionType = 1;
    bool _firstResponder = false;
    CCEAGLView* _superview = nullptr;
    // The GL view whose keyboard this view brought up.
    CCEAGLView* _keyboardView = nullptr;
};

} // namespace tessera
