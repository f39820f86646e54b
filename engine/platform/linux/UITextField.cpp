/*
 * Connects the one-line editor to a delegate and to targets. Each should-hook asks the delegate
 * and allows everything when none is set. Each reported edit calls the targets registered for the
 * editing-changed event. Return asks textFieldShouldReturn and ignores the answer. The placeholder
 * is drawn in a fixed translucent dark colour, centred vertically in the text rectangle, while the
 * text is empty.
 */
#include "platform/linux/UITextField.h"

#include <cmath>

namespace tessera {

void UITextField::setPlaceholder(const std::optional<std::string>& placeholder)
{
    _placeholder = placeholder;
    setNeedsDisplay();
}

void UITextField::addTarget(const Action& action, unsigned long controlEvents)
{
    // An empty action is not stored.
    if (action)
        _targets.emplace_back(action, controlEvents);
}

bool UITextField::shouldBeginEditing() { return !_delegate || _delegate->textFieldShouldBeginEditing(this); }

bool UITextField::shouldEndEditing() { return !_delegate || _delegate->textFieldShouldEndEditing(this); }

bool UITextField::shouldChangeText(const NSRange& range, const std::string& replacement)
{
    return !_delegate || _delegate->textFieldShouldChangeCharactersInRange(this, range, replacement);
}

void UITextField::didChangeText()
{
    // A copy: an action may add targets.
    const auto targets = _targets;
    for (const auto& target : targets)
    {
        // Bitmask test: a target registered for several events fires whenever the editing-changed
        // bit is among them.
        if (target.second & UIControlEventEditingChanged)
            target.first(this);
    }
}

void UITextField::insertReturn()
{
    if (_delegate)
        _delegate->textFieldShouldReturn(this);
}

void UITextField::drawPlaceholder(platform::TextRenderer::Canvas& canvas, float scale)
{
    if (_placeholder && !_placeholder->empty())
        drawPlaceholderInRect(textRectForBounds(getBounds()), canvas, scale);
}

void UITextField::drawPlaceholderInRect(const Rect& rect, platform::TextRenderer::Canvas& canvas, float scale)
{
    if (!_placeholder)
        return;
    platform::TextDrawing how;
    how.font = getFont() ? getFont() : defaultFont();
    how.fontSize = how.font->pointSize() * scale;
    // Fixed colour, independent of the field's text colour.
    how.color = UIColor::colorWithRed(0.0f, 0.0f, 0.1f, 0.22f);
    how.alignment = getTextAlignment();
    const std::u16string text = platform::utf8ToUtf16(*_placeholder);
    const float h = platform::measureText(text, how.font, how.fontSize).height;
    const Rect clip(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
    // One measured line tall, with its top offset rounded up to a whole pixel; e.g. clip height 44
    // and text height 21 give ceil(11.5) = 12.
    const Rect box(clip.origin.x, clip.origin.y + std::ceil(std::max(clip.size.height - h, 0.0f) / 2.0f),
                   clip.size.width, h);
    platform::drawTextClipped(text, how, box, clip, canvas);
}

} // namespace tessera
