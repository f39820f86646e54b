#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/UILabel.h"
#include "platform/linux/UITextField.h"
#include "platform/linux/UITextView.h"

namespace tessera {

// Space between a text view's bounds and its text: 5 points of the design,
// as the GL view scales them.
float ccuiTextInputInset();

// A one-line field whose placeholder has its own font and colour, drawn
// centred vertically in the text rectangle.
class CCUISingleLineTextField : public UITextField
{
public:
    explicit CCUISingleLineTextField(const Rect& frame) : UITextField(frame) {}

    const UIFontPtr& getPlaceholderFont() const { return _placeholderFont; }
    void setPlaceholderFont(const UIFontPtr& font);
    const std::optional<UIColor>& getPlaceholderTextColor() const { return _placeholderTextColor; }
    void setPlaceholderTextColor(const std::optional<UIColor>& color);

    Rect textRectForBounds(const Rect& bounds) const override;
    Rect editingRectForBounds(const Rect& bounds) const override { return textRectForBounds(bounds); }
    void drawPlaceholderInRect(const Rect& rect, platform::TextRenderer::Canvas& canvas, float scale) override;

private:
    UIFontPtr _placeholderFont;
    std::optional<UIColor> _placeholderTextColor;
};

// A several-line text view with a placeholder label behind the text, which
// fades in while the text is empty and out while it is not.
class CCUIMultilineTextField : public UITextView
{
public:
    explicit CCUIMultilineTextField(const Rect& frame);
    ~CCUIMultilineTextField() override;

    std::optional<std::string> getPlaceholder() const;
    void setPlaceholder(const std::optional<std::string>& placeholder);
    void setText(const std::string& text) override;
    // Made on first use.
    UILabel* placeHolderLabel();
    void layoutSubviews() override;
    // After any text view's text changed (and after setText).
    void textChanged(void* sender);

protected:
    void drawRect(platform::TextRenderer::Canvas& canvas, float scale) override;
    void drawUnderText(platform::TextRenderer::Canvas& canvas, float scale) override;

private:
    bool hasPlaceholder() const;

    std::unique_ptr<UILabel> _placeHolderLabel;
    int _observer = -1;
    std::shared_ptr<CCUIMultilineTextField*> _alive;
};

// The accessors through which the edit box drives either kind of text view
// (a UITextField or a UITextView) without knowing which it holds. What a
// kind lacks reads as none and is not set.
class CCUITextInput
{
public:
    explicit CCUITextInput(UITextEditingView* view);

    std::string ccui_text() const;
    void ccui_setText(const std::string& text) const;
    std::optional<std::string> ccui_placeholder() const;
    void ccui_setPlaceholder(const std::optional<std::string>& placeholder) const;
    std::optional<UIColor> ccui_textColor() const;
    void ccui_setTextColor(const std::optional<UIColor>& color) const;
    UIFontPtr ccui_font() const;
    void ccui_setFont(const UIFontPtr& font) const;
    int ccui_alignment() const;
    // The engine's TextHAlignment value (left 0, centre 1, right 2), unchanged.
    void ccui_setTextHorizontalAlignment(int alignment) const;
    std::optional<UIColor> ccui_placeholderTextColor() const;
    void ccui_setPlaceholderTextColor(const std::optional<UIColor>& color) const;
    UIFontPtr ccui_placeholderFont() const;
    void ccui_setPlaceholderFont(const UIFontPtr& font) const;
    bool ccui_secureTextEntry() const;
    void ccui_setSecureTextEntry(bool secure) const;
    // Either delegate kind; the one that fits the view is set.
    void ccui_setDelegate(UITextFieldDelegate* fieldDelegate, UITextViewDelegate* viewDelegate) const;

private:
    UITextEditingView* _view;
    UITextField* _field;
    UITextView* _textView;
};

} // namespace tessera
