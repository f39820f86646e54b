#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/linux/UIFont.h"
#include "platform/linux/UIView.h"

namespace tessera {

class CCEAGLView;

// A range of UTF-16 units, as the text delegates receive it.
struct NSRange
{
    size_t location = 0;
    size_t length = 0;
};

// Keys a text view handles itself while it is first responder.
enum class UITextKey
{
    BACKSPACE,
    DELETE_FORWARD,
    LEFT,
    RIGHT,
    HOME,
    END,
    RETURN,
    PASTE, // Ctrl+V: the pasteboard's text as one replacement
};

// Stand-in for the general pasteboard: the text a paste inserts. A window
// fills it from the desktop clipboard before a paste.
struct UIPasteboard
{
    static std::string& generalString();
};

// What UITextField and UITextView share: an editor of UTF-8 text kept in
// UTF-16 units (the delegates' ranges count those), a caret, marked text of
// an input method, the text traits, and drawing through the platform text
// renderer into the view's contents. As first responder it takes the
// keyboard; becoming it posts the keyboard's will/did-show notifications and
// resigning posts will/did-hide, with the keyboard's frame at the bottom of
// the GL view, as high as the device's keyboard setting.
class UITextEditingView : public UIView
{
public:
    explicit UITextEditingView(const Rect& frame);
    ~UITextEditingView() override;

    // The text, marked text included.
    std::string getText() const;
    const std::u16string& getText16() const { return _text; }
    // Replaces the whole text without asking or telling the delegate; the caret goes to the end.
    virtual void setText(const std::string& text);

    const std::optional<UIColor>& getTextColor() const { return _textColor; }
    void setTextColor(const std::optional<UIColor>& color);
    const UIFontPtr& getFont() const { return _font; }
    void setFont(const UIFontPtr& font);
    // 0 left, 1 centre, 2 right.
    int getTextAlignment() const { return _textAlignment; }
    void setTextAlignment(int alignment);
    bool isSecureTextEntry() const { return _secureTextEntry; }
    void setSecureTextEntry(bool secure);

    // Traits kept for the on-screen keyboard; a hardware keyboard ignores them.
    int getKeyboardType() const { return _keyboardType; }
    void setKeyboardType(int type) { _keyboardType = type; }
    int getReturnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int getAutocorrectionType() const { return _autocorrectionType; }
    void setAutocorrectionType(int type) { _autocorrectionType = type; }
    int getAutocapitalizationType() const { return _autocapitalizationType; }
    void setAutocapitalizationType(int type) { _autocapitalizationType = type; }

    // The caret as a UTF-16 offset; the marked range while an input method composes.
    size_t getCaret() const { return _caret; }
    bool hasMarkedText() const { return _marked.has_value(); }
    const std::optional<NSRange>& markedTextRange() const { return _marked; }

    // What the keyboard sends (CCEAGLView passes it on to the first responder).
    void insertText(const std::string& text);
    void deleteBackward();
    // Null or empty ends the composition and removes the marked text.
    void setMarkedText(const std::string* text);
    void unmarkText();
    void handleKey(UITextKey key);

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // A tap on a field that is not editing starts its editing.
    void touchesEnded(const std::vector<UITouch>& touches) override;

    // The frame of the system keyboard (GL view points, origin top left)
    // that editing in `view` brings up.
    static Rect keyboardFrame(const CCEAGLView* view);
    // Posts the keyboard's will- and did-show (or hide) notifications for `view`.
    static void postKeyboard(CCEAGLView* view, bool show);

protected:
    virtual bool shouldBeginEditing() { return true; }
    virtual bool shouldEndEditing() { return true; }
    virtual void didBeginEditing() {}
    virtual void didEndEditing() {}
    virtual bool shouldChangeText(const NSRange& /*range*/, const std::string& /*replacement*/) { return true; }
    virtual void didChangeText() {}
    // Return: a field asks its delegate, a text view starts a new line.
    virtual void insertReturn() = 0;
    // Newlines a one-line field turns into spaces.
    virtual bool isSingleLine() const = 0;

    // The rectangle the text is laid out in (points, in the bounds).
    virtual Rect textRectForBounds(const Rect& bounds) const { return bounds; }
    // Draws the placeholder while the text is empty; nothing by default.
    virtual void drawPlaceholder(platform::TextRenderer::Canvas& /*canvas*/, float /*scale*/) {}
    // Draws what lies under the text (the multi-line placeholder label).
    virtual void drawUnderText(platform::TextRenderer::Canvas& /*canvas*/, float /*scale*/) {}

    void drawRect(platform::TextRenderer::Canvas& canvas, float scale) override;

    // Replaces a range, asking the delegate first when `ask`; whether it was done.
    bool replace(const NSRange& range, const std::u16string& replacement, bool ask);

    // The default font of a view that was given none.
    static UIFontPtr defaultFont();

private:
    std::u16string displayedText() const;

    std::u16string _text;
    size_t _caret = 0;
    std::optional<NSRange> _marked;
    std::optional<UIColor> _textColor;
    UIFontPtr _font;
    int _textAlignment = 0;
    bool _secureTextEntry = false;
    int _keyboardType = 0;
    int _returnKeyType = 0;
    int _autocorrectionType = 0;
    int _autocapitalizationType = 0;
    // The GL view whose keyboard this view brought up.
    CCEAGLView* _keyboardView = nullptr;
    bool _resigning = false;
};

namespace platform {

// UTF-8 <-> UTF-16 for the text views; invalid UTF-8 gives an empty string.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);
// Half a surrogate pair becomes U+FFFD.
std::u32string utf16ToUtf32(const std::u16string& text);
// Draws text into a canvas clipped to `clip` (pixels); `origin` is where the
// layout's box starts. Returns the layout's size.
struct TextDrawing
{
    UIFontPtr font;
    float fontSize = 0.0f; // pixels
    UIColor color;
    int alignment = 0;
    bool wrap = false;
};
Size drawTextClipped(const std::u16string& text, const TextDrawing& how, const Rect& box, const Rect& clip,
                     TextRenderer::Canvas& canvas);
// Width and height of a text laid out on one line (pixels).
Size measureText(const std::u16string& text, const UIFontPtr& font, float fontSize);

} // namespace platform
} // namespace tessera
