/*
 * Implements the shared editor behind the one-line field and the multi-line view. Keyboard input
 * arrives through insertText, deleteBackward, setMarkedText and handleKey, and each of them
 * splices _text, which is counted in UTF-16 units, through replace. Unless told not to ask,
 * replace first asks shouldChangeText, then moves _caret to the end of the inserted text. An input
 * method's marked text is kept as a range that later input replaces until unmarkText commits it.
 * Becoming or resigning first responder posts keyboard notifications to the superview's GL view.
 * drawRect converts the text to code points for the platform renderer, draws it clipped to the
 * text rectangle in pixels, and places a caret bar by measuring glyph advances.
 */
#include "platform/linux/UITextEditing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/StringUtils.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/DeviceSettings.h"

namespace tessera {

namespace {

constexpr float kDefaultFontSize = 17.0f;
constexpr double kKeyboardAnimation = 0.25;
constexpr char16_t kBullet = u'\u2022';

// A character above U+FFFF takes two units: a high surrogate (D800–DBFF) followed by a low one
// (DC00–DFFF).
bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The start of the character before `at` / the end of the one at `at`.
size_t previousBoundary(const std::u16string& text, size_t at)
{
    if (at == 0)
        return 0;
    --at;
    // Steps back over both halves of a pair so the caret never lands between them; a lone low
    // surrogate counts as one character.
    if (at > 0 && isLowSurrogate(text[at]) && isHighSurrogate(text[at - 1]))
        --at;
    return at;
}

size_t nextBoundary(const std::u16string& text, size_t at)
{
    if (at >= text.size())
        return text.size();
    ++at;
    // Skips the low half when the unit just passed was its high half; e.g. units [D83D, DE00, 'a']
    // from 0 give 2.
    if (at < text.size() && isLowSurrogate(text[at]) && isHighSurrogate(text[at - 1]))
        ++at;
    return at;
}

// Source-over of a premultiplied canvas into another at (x, y), clipped to the destination.
void blendInto(const platform::TextRenderer::Canvas& source, int x, int y, platform::TextRenderer::Canvas& target)
{
    for (int row = 0; row < source.height; ++row)
    {
        const int ty = y + row;
        if (ty < 0 || ty >= target.height)
            continue;
        for (int col = 0; col < source.width; ++col)
        {
            const int tx = x + col;
            if (tx < 0 || tx >= target.width)
                continue;
            // Both canvases are read as 4 bytes per pixel with rows packed back to back.
            const unsigned char* s = source.pixels + (size_t(row) * size_t(source.width) + size_t(col)) * 4;
            if (s[3] == 0)
                continue;
            unsigned char* d = target.pixels + (size_t(ty) * size_t(target.width) + size_t(tx)) * 4;
            // Premultiplied source-over: each channel becomes s + d*(255-sa)/255, rounded by the
            // +127; e.g. source alpha 128 over a channel of 200 adds (25400+127)/255 = 100 to s,
            // and min caps any sum at 255.
            const unsigned inverse = 255u - s[3];
            for (int i = 0; i < 4; ++i)
                d[i] = (unsigned char)std::min(255u, unsigned(s[i]) + (unsigned(d[i]) * inverse + 127u) / 255u);
        }
    }
}

void fillRect(const Rect& rect, const UIColor& color, platform::TextRenderer::Canvas& canvas)
{
    // Covers every pixel the rectangle touches (floor of its minimum edges to ceil of its maximum
    // edges), limited to the canvas; pixels are overwritten, not blended.
    const int x0 = std::max(0, int(std::floor(rect.getMinX())));
    const int x1 = std::min(canvas.width, int(std::ceil(rect.getMaxX())));
    const int y0 = std::max(0, int(std::floor(rect.getMinY())));
    const int y1 = std::min(canvas.height, int(std::ceil(rect.getMaxY())));
    const float a = color.a;
    // Premultiplied to match the canvas; e.g. red 1 at alpha 0.5 gives {128, 0, 0, 128}.
    const unsigned char px[4] = {(unsigned char)std::lround(color.r * a * 255),
                                 (unsigned char)std::lround(color.g * a * 255),
                                 (unsigned char)std::lround(color.b * a * 255), (unsigned char)std::lround(a * 255)};
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            unsigned char* d = canvas.pixels + (size_t(y) * size_t(canvas.width) + size_t(x)) * 4;
            for (int i = 0; i < 4; ++i)
                d[i] = px[i];
        }
    }
}

// The text as the renderer lays it out: control characters other than line
// feeds become spaces, so that each character is one glyph.
std::u32string forLayout(const std::u16string& text)
{
    std::u32string out = platform::utf16ToUtf32(text);
    for (char32_t& ch : out)
    {
        // Each code point is replaced by exactly one, so code-point offsets from codePointsIn stay
        // valid indices into the result.
        if (ch != U'\n' && (ch < 0x20 || ch == 0x7F))
            ch = U' ';
    }
    return out;
}

// Code points in the first `units` UTF-16 units.
size_t codePointsIn(const std::u16string& text, size_t units)
{
    size_t count = 0;
    for (size_t i = 0; i < units && i < text.size(); ++i)
    {
        // A low surrogate after a high one completes a character already counted; lone halves
        // count one each, as utf16ToUtf32 turns each into one U+FFFD. E.g. [D83D, DE00, 'a'] gives
        // 2.
        if (!(isLowSurrogate(text[i]) && i > 0 && isHighSurrogate(text[i - 1])))
            ++count;
    }
    return count;
}

float lineHeightOf(const UIFontPtr& font, float fontSize)
{
    platform::TextRenderer* renderer = platform::TextRenderer::getInstance();
    // One bar glyph gives a full line height even for empty or short text; if shaping fails, the
    // font size is used instead.
    auto shaped = renderer->shape(font->handle(), U"|");
    if (!shaped)
        return fontSize;
    return renderer->layout(*shaped, fontSize, 0, 0, 0).size.height;
}

// Width of a piece of text on one line, trailing blanks included.
float advanceOf(const std::u32string& text, const UIFontPtr& font, float fontSize)
{
    if (text.empty())
        return 0.0f;
    platform::TextRenderer* renderer = platform::TextRenderer::getInstance();
    // Measuring the text with a bar appended and subtracting the bar alone keeps blanks at the end
    // counted as if a glyph followed them; a shaping failure gives 0.
    auto withBar = renderer->shape(font->handle(), text + U"|");
    auto bar = renderer->shape(font->handle(), U"|");
    if (!withBar || !bar)
        return 0.0f;
    return renderer->layout(*withBar, fontSize, 0, 0, 0).size.width -
           renderer->layout(*bar, fontSize, 0, 0, 0).size.width;
}

} // namespace

std::string& UIPasteboard::generalString()
{
    // One string for the whole process, created on first use.
    static std::string s_text;
    return s_text;
}

namespace platform {

std::u16string utf8ToUtf16(const std::string& text)
{
    std::u32string wide;
    // Invalid UTF-8 gives an empty result, not a partial one.
    if (!StringUtils::UTF8ToUTF32(text, wide))
        return std::u16string();
    std::u16string out;
    out.reserve(wide.size());
    for (char32_t ch : wide)
    {
        if (ch >= 0x10000)
        {
            // E.g. U+1F600 minus 0x10000 is 0xF600: its top ten bits 0x3D give D83D, its low ten
            // bits 0x200 give DE00.
            ch -= 0x10000;
            out.push_back(char16_t(0xD800 + (ch >> 10)));
            out.push_back(char16_t(0xDC00 + (ch & 0x3FF)));
        }
        else
            out.push_back(char16_t(ch));
    }
    return out;
}

std::u32string utf16ToUtf32(const std::u16string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
        {
            // The inverse of the split in utf8ToUtf16; the low unit is consumed with its high one.
            out.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        }
        else if (isHighSurrogate(c) || isLowSurrogate(c))
            out.push_back(0xFFFD); // half a pair: never valid on its own
        else
            out.push_back(c);
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    // A failed conversion gives an empty string.
    if (!StringUtils::UTF32ToUTF8(utf16ToUtf32(text), out))
        return std::string();
    return out;
}

Size measureText(const std::u16string& text, const UIFontPtr& font, float fontSize)
{
    // No font or a non-positive size measures as zero.
    if (!font || fontSize <= 0.0f)
        return Size::ZERO;
    TextRenderer* renderer = TextRenderer::getInstance();
    auto shaped = renderer->shape(font->handle(), forLayout(text));
    if (!shaped)
        return Size::ZERO;
    const Size size = renderer->layout(*shaped, fontSize, 0, 0, 0).size;
    // The height is at least one line, so empty text still measures a full line.
    return Size(size.width, std::max(size.height, lineHeightOf(font, fontSize)));
}

Size drawTextClipped(const std::u16string& text, const TextDrawing& how, const Rect& box, const Rect& clip,
                     TextRenderer::Canvas& canvas)
{
    // Empty text draws nothing and returns zero, unlike measureText, which reports a line height.
    if (!how.font || how.fontSize <= 0.0f || text.empty())
        return Size::ZERO;
    TextRenderer* renderer = TextRenderer::getInstance();
    auto shaped = renderer->shape(how.font->handle(), forLayout(text));
    if (!shaped)
        return Size::ZERO;
    const TextRenderer::Layout layout =
        renderer->layout(*shaped, how.fontSize, how.wrap ? box.size.width : 0.0f, 0.0f, 0.0f);
    const int clipX = int(std::floor(std::max(0.0f, clip.getMinX())));
    const int clipY = int(std::floor(std::max(0.0f, clip.getMinY())));
    // The clip is snapped outward to whole pixels and limited to the canvas; e.g. x from 10.5 to
    // 50.2 on a 40-pixel canvas gives clipX 10 and clipW 30.
    const int clipW = std::min(canvas.width, int(std::ceil(clip.getMaxX()))) - clipX;
    const int clipH = std::min(canvas.height, int(std::ceil(clip.getMaxY()))) - clipY;
    // An empty clip draws nothing but still reports the layout size.
    if (clipW <= 0 || clipH <= 0)
        return layout.size;
    // Drawn apart and blended in, so that nothing lands outside the clip.
    std::vector<unsigned char> pixels(size_t(clipW) * size_t(clipH) * 4, 0);
    TextRenderer::Canvas part;
    part.pixels = pixels.data();
    part.width = clipW;
    part.height = clipH;
    TextRenderer::Paint paint;
    paint.r = how.color.r;
    paint.g = how.color.g;
    paint.b = how.color.b;
    paint.a = how.color.a;
    // Shifts the box into the scratch canvas's coordinates, whose origin is at (clipX, clipY) in
    // the target.
    const Rect local(box.origin.x - clipX, box.origin.y - clipY, box.size.width, box.size.height);
    // Alignment is clamped to 0–2: e.g. 5 draws right-aligned and -1 left-aligned.
    renderer->draw(*shaped, layout, local, TextRenderer::Alignment(std::min(std::max(how.alignment, 0), 2)), paint,
                   0.0f, part);
    blendInto(part, clipX, clipY, canvas);
    return layout.size;
}

} // namespace platform

// A new view requests its first draw.
UITextEditingView::UITextEditingView(const Rect& frame) : UIView(frame) { setNeedsDisplay(); }

UITextEditingView::~UITextEditingView()
{
    // Calls UIView's resign directly, so no delegate hook is asked or told while the view is
    // destroyed; the keyboard is still hidden.
    if (isFirstResponder())
    {
        UIView::resignFirstResponder();
        postKeyboard(_keyboardView, false);
    }
}

UIFontPtr UITextEditingView::defaultFont() { return UIFont::systemFontOfSize(kDefaultFontSize); }

std::string UITextEditingView::getText() const { return platform::utf16ToUtf8(_text); }

void UITextEditingView::setText(const std::string& text)
{
    _text = platform::utf8ToUtf16(text);
    // The caret goes to the end and any composition is dropped; didChangeText is not called.
    _caret = _text.size();
    _marked.reset();
    setNeedsDisplay();
}

void UITextEditingView::setTextColor(const std::optional<UIColor>& color)
{
    _textColor = color;
    setNeedsDisplay();
}

void UITextEditingView::setFont(const UIFontPtr& font)
{
    _font = font;
    setNeedsDisplay();
}

void UITextEditingView::setTextAlignment(int alignment)
{
    _textAlignment = alignment;
    setNeedsDisplay();
}

void UITextEditingView::setSecureTextEntry(bool secure)
{
    _secureTextEntry = secure;
    setNeedsDisplay();
}

bool UITextEditingView::replace(const NSRange& range, const std::u16string& replacement, bool ask)
{
    std::u16string text = replacement;
    // Line breaks become spaces before the delegate sees the replacement, so it is asked about
    // exactly what would be inserted.
    if (isSingleLine())
        std::replace_if(
            text.begin(), text.end(), [](char16_t c) { return c == u'\n' || c == u'\r'; }, u' ');
    if (ask && !shouldChangeText(range, platform::utf16ToUtf8(text)))
        return false;
    // The delegate may have changed the text; a range outside it now is refused.
    if (range.location > _text.size() || range.length > _text.size() - range.location)
        return false;
    // Reached only when the range, checked after the delegate's answer, lies within the current
    // text.
    _text.replace(range.location, range.length, text);
    // E.g. replacing {2, 3} with two units puts the caret at 4.
    _caret = range.location + text.size();
    setNeedsDisplay();
    return true;
}

void UITextEditingView::insertText(const std::string& utf8)
{
    const std::u16string text = platform::utf8ToUtf16(utf8);
    // An open composition is what committed text replaces; otherwise the text is inserted at the
    // caret.
    const NSRange range = _marked ? *_marked : NSRange{_caret, 0};
    const bool wasMarked = _marked.has_value();
    // setMarkedText placed the marked text without asking, so when the delegate refuses the
    // commit, that text stays, becomes ordinary text and is still reported as a change.
    if (replace(range, text, true) || wasMarked)
    {
        _marked.reset();
        didChangeText();
    }
}

void UITextEditingView::deleteBackward()
{
    // Backspace during a composition removes the whole marked range.
    if (_marked)
    {
        setMarkedText(nullptr);
        return;
    }
    if (_caret == 0)
        return;
    // Removes one whole character, both halves of a pair included.
    const size_t start = previousBoundary(_text, _caret);
    if (replace(NSRange{start, _caret - start}, std::u16string(), true))
        didChangeText();
}

void UITextEditingView::setMarkedText(const std::string* markedText)
{
    const std::u16string text = markedText ? platform::utf8ToUtf16(*markedText) : std::u16string();
    const NSRange range = _marked ? *_marked : NSRange{_caret, 0};
    // Nothing is marked and nothing is to be marked: no change is made or reported.
    if (!_marked && text.empty())
        return;
    // Composition updates are not put to the delegate.
    replace(range, text, false);
    if (text.empty())
        _marked.reset();
    else
        _marked = NSRange{range.location, text.size()};
    didChangeText();
}

void UITextEditingView::unmarkText()
{
    if (!_marked)
        return;
    // Committing only drops the range; the text is unchanged, yet the change is still reported.
    _marked.reset();
    setNeedsDisplay();
    didChangeText();
}

void UITextEditingView::handleKey(UITextKey key)
{
    // These keys handle a composition themselves: backspace edits the marked text, while Return
    // and paste commit it first.
    switch (key)
    {
    case UITextKey::BACKSPACE:
        deleteBackward();
        return;
    case UITextKey::RETURN:
        unmarkText();
        insertReturn();
        return;
    case UITextKey::PASTE:
        unmarkText();
        // The pasteboard text goes in as one insertText, so the delegate sees one replacement.
        if (!UIPasteboard::generalString().empty())
            insertText(UIPasteboard::generalString());
        return;
    default:
        break;
    }
    // Moving the caret commits a composition first.
    unmarkText();
    switch (key)
    {
    case UITextKey::DELETE_FORWARD:
        // Deletes the character after the caret; the caret stays where it was.
        if (_caret < _text.size())
        {
            const size_t end = nextBoundary(_text, _caret);
            const size_t caret = _caret;
            if (replace(NSRange{caret, end - caret}, std::u16string(), true))
            {
                _caret = caret;
                didChangeText();
            }
        }
        return;
    case UITextKey::LEFT:
        // Moves by whole characters, as the boundary helpers step over surrogate pairs.
        _caret = previousBoundary(_text, _caret);
        break;
    case UITextKey::RIGHT:
        _caret = nextBoundary(_text, _caret);
        break;
    case UITextKey::HOME:
        _caret = 0;
        break;
    case UITextKey::END:
        _caret = _text.size();
        break;
    default:
        // Any other key changes nothing and asks for no redraw.
        return;
    }
    setNeedsDisplay();
}

Rect UITextEditingView::keyboardFrame(const CCEAGLView* view)
{
    // Without a view the screen is zero-sized, so the frame has width 0 and sits above the origin.
    const Size screen = view ? view->getOriginalRect().size : Size::ZERO;
    const float height = platform::deviceSettings().keyboardHeight;
    return Rect(0.0f, screen.height - height, screen.width, height);
}

void UITextEditingView::postKeyboard(CCEAGLView* view, bool show)
{
    if (!view)
        return;
    const Rect shown = keyboardFrame(view);
    // The hidden frame is the shown one moved down by its own height, just below the bottom edge.
    const Rect away(shown.origin.x, shown.origin.y + shown.size.height, shown.size.width, shown.size.height);
    UIKeyboardNotification note;
    // Showing goes from hidden to shown and hiding the other way; both notifications carry the
    // same frames.
    note.frameBegin = show ? away : shown;
    note.frameEnd = show ? shown : away;
    note.animationDuration = kKeyboardAnimation;
    note.name = show ? UIKeyboardNotification::Name::WillShow : UIKeyboardNotification::Name::WillHide;
    CCEAGLView::postKeyboardNotification(note);
    note.name = show ? UIKeyboardNotification::Name::DidShow : UIKeyboardNotification::Name::DidHide;
    // The did-notification follows the will-notification at once; nothing waits for the animation
    // duration.
    CCEAGLView::postKeyboardNotification(note);
}

bool UITextEditingView::becomeFirstResponder()
{
    // Already editing: succeeds without asking again or posting the keyboard a second time.
    if (isFirstResponder())
        return true;
    // The delegate is asked before the base class; a refusal from either leaves all state
    // untouched.
    if (!shouldBeginEditing())
        return false;
    if (!UIView::becomeFirstResponder())
        return false;
    // Remembers which view got the keyboard so hiding is posted to that same view later.
    _keyboardView = getSuperview();
    _caret = _text.size();
    setNeedsDisplay();
    postKeyboard(_keyboardView, true);
    didBeginEditing();
    return true;
}

bool UITextEditingView::resignFirstResponder()
{
    // A delegate that closes the keyboard while asked whether it may end asks nothing new.
    if (!isFirstResponder() || _resigning)
        return true;
    // The flag is set only around the question, so a resign called from inside shouldEndEditing
    // returns true at once.
    _resigning = true;
    const bool may = shouldEndEditing();
    _resigning = false;
    if (!may)
        return false;
    // A composition is committed before editing ends.
    unmarkText();
    UIView::resignFirstResponder();
    setNeedsDisplay();
    CCEAGLView* view = _keyboardView;
    // Cleared before posting, so the destructor will not hide the keyboard a second time.
    _keyboardView = nullptr;
    postKeyboard(view, false);
    didEndEditing();
    return true;
}

// A touch on a view already editing changes nothing, as becomeFirstResponder returns at once.
void UITextEditingView::touchesEnded(const std::vector<UITouch>& /*touches*/) { becomeFirstResponder(); }

std::u16string UITextEditingView::displayedText() const
{
    if (!_secureTextEntry)
        return _text;
    // One bullet per code point, so a surrogate pair shows as one bullet and code-point caret
    // offsets still match the bullets.
    return std::u16string(codePointsIn(_text, _text.size()), kBullet);
}

void UITextEditingView::drawRect(platform::TextRenderer::Canvas& canvas, float scale)
{
    // Drawn first so the text lies over it.
    drawUnderText(canvas, scale);
    const Rect area = textRectForBounds(getBounds());
    // Converts the text rectangle from points to pixels; all the drawing below is in pixels.
    const Rect clip(area.origin.x * scale, area.origin.y * scale, area.size.width * scale, area.size.height * scale);
    if (_text.empty())
        drawPlaceholder(canvas, scale);

    const UIFontPtr font = _font ? _font : defaultFont();
    platform::TextDrawing how;
    how.font = font;
    how.fontSize = font->pointSize() * scale;
    how.color = _textColor ? *_textColor : UIColor::blackColor();
    how.alignment = _textAlignment;
    how.wrap = !isSingleLine();

    const std::u16string shown = displayedText();
    const std::u32string laidOut = forLayout(shown);
    // Caret as a code-point index into laidOut, which holds one entry per code point of _text in
    // both modes.
    const size_t caretAt = _secureTextEntry ? codePointsIn(_text, _caret) : codePointsIn(_text, _caret);
    const float lineHeight = lineHeightOf(font, how.fontSize);
    Vec2 caret(clip.origin.x, clip.origin.y);
    if (isSingleLine())
    {
        const float width = platform::measureText(shown, font, how.fontSize).width;
        const float caretX = advanceOf(laidOut.substr(0, caretAt), font, how.fontSize);
        // One line tall, centred vertically in the clip.
        Rect box(clip.origin.x, clip.origin.y + (clip.size.height - lineHeight) / 2.0f, clip.size.width, lineHeight);
        if (width > clip.size.width)
        {
            // Too long: scrolled so that the caret stays in sight.
            const float offset = std::max(0.0f, caretX - clip.size.width + 2.0f * scale);
            // The box takes the whole text width, shifted left so the caret stays 2*scale pixels
            // inside the right edge; e.g. clip 100, caretX 150, scale 2 give offset 54 and a caret
            // at 96.
            box = Rect(clip.origin.x - offset, box.origin.y, width, lineHeight);
            // A scrolled box is exactly the text's width, so it is forced left-aligned.
            how.alignment = 0;
            caret = Vec2(box.origin.x + caretX, box.origin.y);
        }
        else
        {
            const float slack = clip.size.width - width;
            // Centring shifts by half the slack and right alignment by all of it; e.g. slack 40
            // centred shifts by 20.
            const float shift = how.alignment == 1 ? slack / 2.0f : how.alignment == 2 ? slack : 0.0f;
            caret = Vec2(box.origin.x + shift + caretX, box.origin.y);
        }
        platform::drawTextClipped(shown, how, box, clip, canvas);
    }
    else
    {
        // Wraps at the clip width; the relayout below uses the same width so its lines match what
        // was drawn.
        platform::drawTextClipped(shown, how, clip, clip, canvas);
        // The caret's line: the last one starting at or before it.
        platform::TextRenderer* renderer = platform::TextRenderer::getInstance();
        auto shaped = renderer->shape(font->handle(), laidOut);
        if (shaped)
        {
            const auto layout = renderer->layout(*shaped, how.fontSize, clip.size.width, 0, 0);
            size_t line = 0;
            for (size_t i = 0; i < layout.lines.size(); ++i)
            {
                if (layout.lines[i].begin <= caretAt)
                    line = i;
            }
            float x = 0.0f;
            float y = float(line) * lineHeight;
            // The caret right after a line feed, with no line starting at it, goes to the start of
            // the next line at x 0.
            if (caretAt > 0 && laidOut[caretAt - 1] == U'\n' &&
                (layout.lines.empty() || layout.lines[line].begin < caretAt))
            {
                y = float(line + (layout.lines.empty() ? 0 : 1)) * lineHeight;
            }
            else if (!layout.lines.empty())
            {
                const auto& l = layout.lines[line];
                // The x position is the line's alignment shift plus the advance from the line's
                // start to the caret.
                const float slack = clip.size.width - l.width;
                x = (how.alignment == 1   ? slack / 2.0f
                     : how.alignment == 2 ? slack
                                          : 0.0f) +
                    advanceOf(laidOut.substr(l.begin, caretAt - std::min(caretAt, l.begin)), font, how.fontSize);
            }
            caret = Vec2(clip.origin.x + x, clip.origin.y + y);
        }
    }
    if (isFirstResponder())
    {
        // At least one pixel wide, and as wide as the rounded scale.
        const Rect bar(caret.x, caret.y, std::max(1.0f, std::round(scale)), lineHeight);
        // Drawn only if its top lies within the text rectangle, so a caret scrolled or wrapped
        // outside it is skipped.
        if (clip.containsPoint(Vec2(bar.origin.x, bar.origin.y + 1)))
            fillRect(bar, how.color, canvas);
    }
}

} // namespace tessera
