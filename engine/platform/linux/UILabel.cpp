/*
 * Keeps a label's text, font and colour, and draws the label into its container's canvas. Each
 * setter stores its value and calls changed, which asks the container to redraw and marks frames
 * dirty. sizeToFit sets the height from a wrapped layout at the current width. Drawing scales to
 * pixels and uses the 17-point system font when no font is set.
 */
#include "platform/linux/UILabel.h"

#include "platform/linux/TextRenderer.h"

namespace tessera {

namespace {

UIFontPtr fontOrSystem(const UIFontPtr& font) { return font ? font : UIFont::systemFontOfSize(17.0f); }

} // namespace

void UILabel::changed()
{
    if (_container)
        _container->setNeedsDisplay();
    markFrameDirty();
}

void UILabel::presentationChanged() { changed(); }

void UILabel::setText(const std::optional<std::string>& text)
{
    _text = text;
    changed();
}

void UILabel::setFont(const UIFontPtr& font)
{
    _font = font;
    changed();
}

void UILabel::setTextColor(const std::optional<UIColor>& color)
{
    _textColor = color;
    changed();
}

void UILabel::sizeToFit()
{
    const UIFontPtr font = fontOrSystem(_font);
    Rect frame = getFrame();
    // Absent or empty text sizes the label to height 0; the width is kept, and a width of 0 or
    // less leaves the lines unbroken.
    float height = 0.0f;
    if (_text && !_text->empty())
    {
        platform::TextRenderer* renderer = platform::TextRenderer::getInstance();
        auto shaped = renderer->shape(font->handle(), platform::utf16ToUtf32(platform::utf8ToUtf16(*_text)));
        if (shaped)
            height = renderer->layout(*shaped, font->pointSize(), frame.size.width, 0, 0).size.height;
    }
    frame.size.height = height;
    setFrame(frame);
    changed();
}

void UILabel::drawInContainer(platform::TextRenderer::Canvas& canvas, float scale) const
{
    const float alpha = getPresentationAlpha();
    if (isHidden() || alpha <= 0.0f || !_text || _text->empty())
        return;
    platform::TextDrawing how;
    how.font = fontOrSystem(_font);
    how.fontSize = how.font->pointSize() * scale;
    how.color = _textColor ? *_textColor : UIColor::blackColor();
    how.color.a *= alpha;
    // Any line count other than 1 enables wrapping.
    how.wrap = _numberOfLines != 1;
    const Rect& f = getFrame();
    const Rect box(f.origin.x * scale, f.origin.y * scale, f.size.width * scale, f.size.height * scale);
    // A label sized to no height still shows its first lines, as a label without clipping does.
    const Rect clip(box.origin.x, box.origin.y, box.size.width, float(canvas.height) - box.origin.y);
    platform::drawTextClipped(platform::utf8ToUtf16(*_text), how, box, clip, canvas);
}

} // namespace tessera
