/*
 * Two text views whose placeholders follow the engine's style, and an adapter that hides which one
 * an edit box holds. The one-line field insets its text rectangle and draws its own placeholder,
 * vertically centred, with an optional font and colour. The several-line view owns a lazily made
 * label that is drawn under the text. The label fades in while the text is empty and out while it
 * is not. It learns of typed text from a notification centre observer and of code-set text from
 * setText. CCUITextInput works through the view it was given, checking at run time which calls the
 * view supports.
 */
#include "ui/CCUITextInput.h"

#include <cmath>

#include "core/Director.h"
#include "platform/GLView.h"
#include "platform/linux/NotificationCenter.h"

namespace tessera {

namespace {

// Seconds the placeholder label takes to fade in or out.
constexpr float kPlaceholderFade = 0.25f;

} // namespace

float ccuiTextInputInset()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    // With no GL view, or a content scale factor of zero or less, the unscaled 5 is used, which
    // also avoids dividing by zero.
    if (!view || view->getContentScaleFactor() <= 0.0f)
        return 5.0f;
    // Example: scaleX 3 and content scale factor 2 give 5 × 3 / 2 = 7.5.
    return 5.0f * view->getScaleX() / view->getContentScaleFactor();
}

// ---- one line ------------------------------------------------------------------------------------

void CCUISingleLineTextField::setPlaceholderFont(const UIFontPtr& font)
{
    _placeholderFont = font;
    // The placeholder's look is only used while drawing, so the field is marked for a redraw.
    setNeedsDisplay();
}

void CCUISingleLineTextField::setPlaceholderTextColor(const std::optional<UIColor>& color)
{
    _placeholderTextColor = color;
    setNeedsDisplay();
}

// Example: bounds 100×20 with inset 5 give a rectangle at (+5, +5) sized 90×10. Bounds 8 high give
// height 0, not a negative one.
Rect CCUISingleLineTextField::textRectForBounds(const Rect& bounds) const
{
    const float inset = ccuiTextInputInset();
    return Rect(bounds.origin.x + inset, bounds.origin.y + inset, std::max(bounds.size.width - 2 * inset, 0.0f),
                std::max(bounds.size.height - 2 * inset, 0.0f));
}

void CCUISingleLineTextField::drawPlaceholderInRect(const Rect& rect, platform::TextRenderer::Canvas& canvas,
                                                    float scale)
{
    // A missing placeholder draws nothing; an empty one still goes through the drawing.
    if (!getPlaceholder())
        return;
    platform::TextDrawing how;
    // The font falls back from the placeholder font to the field's font to the default font, so
    // how.font is never taken from an empty pointer.
    how.font = _placeholderFont ? _placeholderFont : (getFont() ? getFont() : defaultFont());
    how.fontSize = how.font->pointSize() * scale;
    // Without a chosen colour the placeholder is black.
    how.color = _placeholderTextColor ? *_placeholderTextColor : UIColor::blackColor();
    how.alignment = getTextAlignment();
    const std::u16string text = platform::utf8ToUtf16(*getPlaceholder());
    // Centred vertically: moved down by half the room the text leaves.
    const float h = platform::measureText(text, how.font, how.fontSize).height;
    // The rectangle is in points; multiplied by scale it matches the scaled font size.
    const Rect area(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
    // Example: an area 40 high and text 15 high leave 25, so the text box starts ceil(12.5) = 13
    // lower. Text taller than the area gets offset 0.
    const Rect box(area.origin.x, area.origin.y + std::ceil(std::max(area.size.height - h, 0.0f) / 2.0f),
                   area.size.width, h);
    platform::drawTextClipped(text, how, box, area, canvas);
}

// ---- several lines -------------------------------------------------------------------------------

CCUIMultilineTextField::CCUIMultilineTextField(const Rect& frame) : UITextView(frame)
{
    // The same inset as the one-line field, so both kinds place their text alike.
    setTextContainerInset(ccuiTextInputInset());
    // The centre calls a copy of its observers: one that goes meanwhile must not be reached.
    _alive = std::make_shared<CCUIMultilineTextField*>(this);
    // The observer holds only a weak pointer. Once _alive is reset, lock() fails and the callback
    // does nothing.
    std::weak_ptr<CCUIMultilineTextField*> alive = _alive;
    // The notification comes for any text view's change. The sender is ignored because textChanged
    // looks only at this view's own text.
    _observer = platform::NotificationCenter::defaultCenter()->addObserver(UITextViewTextDidChangeNotification,
                                                                           [alive](const std::string&, void* sender) {
                                                                               if (auto self = alive.lock())
                                                                                   (*self)->textChanged(sender);
                                                                           });
}

CCUIMultilineTextField::~CCUIMultilineTextField()
{
    // The observer is removed before _alive is reset. A copy of the observer list already being
    // walked then finds the weak pointer expired instead of a destroyed view.
    platform::NotificationCenter::defaultCenter()->removeObserver(_observer);
    _alive.reset();
}

bool CCUIMultilineTextField::hasPlaceholder() const
{
    // True only when the label exists and holds non-empty text.
    return _placeHolderLabel && _placeHolderLabel->getText() && !_placeHolderLabel->getText()->empty();
}

UILabel* CCUIMultilineTextField::placeHolderLabel()
{
    if (!_placeHolderLabel)
    {
        const float inset = ccuiTextInputInset();
        // The label's frame is inset like the text and starts with height 0. setPlaceholder's
        // sizeToFit gives it its height.
        _placeHolderLabel.reset(new UILabel(Rect(inset, inset, getBounds().size.width - 2 * inset, 0.0f)));
        _placeHolderLabel->setLineBreakMode(0);
        _placeHolderLabel->setNumberOfLines(0);
        _placeHolderLabel->setFont(getFont());
        _placeHolderLabel->setBackgroundColor(UIColor::clearColor());
        _placeHolderLabel->setTextColor(UIColor::lightGrayColor());
        // The label starts hidden; textChanged or drawRect raise its alpha once there is
        // placeholder text and no typed text.
        _placeHolderLabel->setAlpha(0.0f);
        // With this view as container, drawUnderText draws the label beneath the text.
        _placeHolderLabel->setContainer(this);
    }
    return _placeHolderLabel.get();
}

std::optional<std::string> CCUIMultilineTextField::getPlaceholder() const
{
    // Reading does not make the label, so a view never given a placeholder reports none.
    return _placeHolderLabel ? _placeHolderLabel->getText() : std::nullopt;
}

// The label is made here if needed. Its alpha is left alone; drawRect shows it if the text is
// empty.
void CCUIMultilineTextField::setPlaceholder(const std::optional<std::string>& placeholder)
{
    UILabel* label = placeHolderLabel();
    label->setText(placeholder);
    label->sizeToFit();
}

void CCUIMultilineTextField::setText(const std::string& text)
{
    UITextView::setText(text);
    // Text set in code is not reported by the observer path, so the placeholder is updated here as
    // well.
    textChanged(nullptr);
}

void CCUIMultilineTextField::textChanged(void* /*sender*/)
{
    // Without placeholder text there is nothing to fade.
    if (!hasPlaceholder())
        return;
    const bool empty = getText16().empty();
    UILabel* label = _placeHolderLabel.get();
    // The raw label pointer stays valid because the unique_ptr keeps the label for this view's
    // life.
    UIView::animateWithDuration(kPlaceholderFade, [label, empty] { label->setAlpha(empty ? 1.0f : 0.0f); });
}

void CCUIMultilineTextField::layoutSubviews()
{
    // The label is always drawn behind the text: nothing to re-order.
}

void CCUIMultilineTextField::drawRect(platform::TextRenderer::Canvas& canvas, float scale)
{
    // This covers a placeholder set while the text was already empty, where no text change came to
    // fade it in. The alpha is set before the base draw so this frame already shows it.
    if (getText16().empty() && hasPlaceholder() && _placeHolderLabel->getAlpha() != 1.0f)
        _placeHolderLabel->setAlpha(1.0f);
    UITextView::drawRect(canvas, scale);
}

void CCUIMultilineTextField::drawUnderText(platform::TextRenderer::Canvas& canvas, float scale)
{
    // The label is drawn even at alpha 0 and only when it exists; its alpha decides what shows.
    if (_placeHolderLabel)
        _placeHolderLabel->drawInContainer(canvas, scale);
}

// ---- the accessors -------------------------------------------------------------------------------

CCUITextInput::CCUITextInput(UITextEditingView* view)
    : _view(view), _field(dynamic_cast<UITextField*>(view)), _textView(dynamic_cast<UITextView*>(view))
{}

// Each accessor checks the view first. Without one, getters give an empty string, none, a null
// font, 0 or false, and setters do nothing.
std::string CCUITextInput::ccui_text() const { return _view ? _view->getText() : std::string(); }

void CCUITextInput::ccui_setText(const std::string& text) const
{
    if (_view)
        _view->setText(text);
}

std::optional<std::string> CCUITextInput::ccui_placeholder() const
{
    // A one-line field is tried first. Among text views, only CCUIMultilineTextField has a
    // placeholder, so a plain UITextView reports none.
    if (_field)
        return _field->getPlaceholder();
    if (auto* multi = dynamic_cast<CCUIMultilineTextField*>(_textView))
        return multi->getPlaceholder();
    return std::nullopt;
}

void CCUITextInput::ccui_setPlaceholder(const std::optional<std::string>& placeholder) const
{
    if (_field)
        _field->setPlaceholder(placeholder);
    else if (auto* multi = dynamic_cast<CCUIMultilineTextField*>(_textView))
        multi->setPlaceholder(placeholder);
}

std::optional<UIColor> CCUITextInput::ccui_textColor() const { return _view ? _view->getTextColor() : std::nullopt; }

void CCUITextInput::ccui_setTextColor(const std::optional<UIColor>& color) const
{
    if (_view)
        _view->setTextColor(color);
}

UIFontPtr CCUITextInput::ccui_font() const { return _view ? _view->getFont() : nullptr; }

void CCUITextInput::ccui_setFont(const UIFontPtr& font) const
{
    if (_view)
        _view->setFont(font);
}

int CCUITextInput::ccui_alignment() const { return _view ? _view->getTextAlignment() : 0; }

void CCUITextInput::ccui_setTextHorizontalAlignment(int alignment) const
{
    if (_view)
        _view->setTextAlignment(alignment);
}

std::optional<UIColor> CCUITextInput::ccui_placeholderTextColor() const
{
    // Only CCUISingleLineTextField keeps a placeholder colour; a plain UITextField reports none.
    if (auto* single = dynamic_cast<CCUISingleLineTextField*>(_field))
        return single->getPlaceholderTextColor();
    // placeHolderLabel() makes the label when there is none, so this read can create a hidden
    // label.
    if (auto* multi = dynamic_cast<CCUIMultilineTextField*>(_textView))
        return multi->placeHolderLabel()->getTextColor();
    return std::nullopt;
}

void CCUITextInput::ccui_setPlaceholderTextColor(const std::optional<UIColor>& color) const
{
    if (auto* single = dynamic_cast<CCUISingleLineTextField*>(_field))
        single->setPlaceholderTextColor(color);
    else if (auto* multi = dynamic_cast<CCUIMultilineTextField*>(_textView))
        multi->placeHolderLabel()->setTextColor(color);
}

UIFontPtr CCUITextInput::ccui_placeholderFont() const
{
    if (auto* single = dynamic_cast<CCUISingleLineTextField*>(_field))
        return single->getPlaceholderFont();
    if (auto* multi = dynamic_cast<CCUIMultilineTextField*>(_textView))
        return multi->placeHolderLabel()->getFont();
    return nullptr;
}

void CCUITextInput::ccui_setPlaceholderFont(const UIFontPtr& font) const
{
    if (auto* single = dynamic_cast<CCUISingleLineTextField*>(_field))
        single->setPlaceholderFont(font);
    else if (auto* multi = dynamic_cast<CCUIMultilineTextField*>(_textView))
        multi->placeHolderLabel()->setFont(font);
}

bool CCUITextInput::ccui_secureTextEntry() const { return _view && _view->isSecureTextEntry(); }

void CCUITextInput::ccui_setSecureTextEntry(bool secure) const
{
    if (_view)
        _view->setSecureTextEntry(secure);
}

void CCUITextInput::ccui_setDelegate(UITextFieldDelegate* fieldDelegate, UITextViewDelegate* viewDelegate) const
{
    // A field takes only the field delegate. viewDelegate is used only when the view is a
    // UITextView.
    if (_field)
        _field->setDelegate(fieldDelegate);
    else if (_textView)
        _textView->setDelegate(viewDelegate);
}

} // namespace tessera
