// The layout pass of RichText: elements into renderers, text runs broken
// into rows at the widget's width, rows positioned and aligned, links added.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "scene/FontAtlas.h"
#include "scene/Label.h"
#include "scene/Sprite.h"
#include "ui/ListenerComponent.h"
#include "ui/RichText.h"

namespace tessera {
namespace ui {

namespace {

// Sizes beyond these come only from broken or hostile mark-up; a label that
// large would only exhaust the glyph atlas.
constexpr float kMaxFontSize = 512.0f;
constexpr int kMaxOutlineSize = 64;

// NaN and negative sizes become 0, and anything above kMaxFontSize, infinity included, becomes
// 512; for example, 1000 gives 512 and -3 gives 0. The result is used for label sizes, for the row
// height of text breaks and for the default font size.
float safeFontSize(float size)
{
    if (std::isnan(size) || size < 0.0f)
        return 0.0f;
    return std::min(size, kMaxFontSize);
}

// Replaces NaN and both infinities with the fallback; every finite value passes through unchanged.
float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

using Chars = StringUtils::StringUTF8::CharUTF8Store;

// Concatenates the UTF-8 characters in [begin, end). An end past the store is clamped to its size,
// and begin >= end yields an empty string.
std::string joinChars(const Chars& chars, size_t begin, size_t end)
{
    std::string text;
    for (size_t i = begin; i < end && i < chars.size(); ++i)
        text += chars[i]._char;
    return text;
}

// Every character that is not an ASCII letter or digit may end a row.
bool isBreakCandidate(const std::string& ch)
{
    // An empty string or any multi-byte character counts as a candidate, so text such as CJK may
    // break between any two characters.
    if (ch.size() != 1)
        return true;
    const auto byte = static_cast<unsigned char>(ch[0]);
    // A lone byte with the high bit set is not ASCII and is also treated as a candidate.
    if (byte >= 0x80)
        return true;
    return !((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'));
}

// Returns the index of the first break candidate strictly after index, or n when there is none;
// for "ab cd" and index 0 it returns 2, the space. Callers use it as an exclusive end, so the
// candidate itself stays off the measured prefix.
int getNextWordPos(const Chars& chars, int index)
{
    const int n = static_cast<int>(chars.size());
    if (index + 1 >= n)
        return n;
    for (int i = std::max(index + 1, 0); i < n; ++i)
        if (isBreakCandidate(chars[static_cast<size_t>(i)]._char))
            return i;
    return n;
}

// The label of a run. Its measuring pass lays the text out as the full
// rebuild does, to the same width, but builds no glyph quads: the row search
// measures many candidate strings and shows only one of them.
class RunLabel : public Label
{
public:
    // The label is built with no fixed dimensions (Size::ZERO), so the width it measures is the
    // natural width of the text.
    static RunLabel* createWithTTF(const std::string& text, const std::string& font, float size)
    {
        return createWith(new (std::nothrow) RunLabel(), [&](RunLabel* label) {
            return label->initWithTTF(text, font, size, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
        });
    }

    // Unlike the TTF path, no init step runs here: the font name, size and text are set on the
    // bare label.
    static RunLabel* createWithSystemFont(const std::string& text, const std::string& font, float size)
    {
        RunLabel* label = createWith(new (std::nothrow) RunLabel());
        if (!label)
            return nullptr;
        label->setSystemFontName(font);
        label->setSystemFontSize(size);
        label->setString(text);
        return label;
    }

    // Lays text out in measuring mode and returns its content width. The label keeps text as its
    // string afterwards, so a caller that keeps the label must set the final string itself, as
    // handleTextRenderer does after a split.
    float measure(const std::string& text)
    {
        setString(text);
        // The flag is set only around this updateContent, so alignText takes the cheap path for
        // this call alone; any other relayout of the label does the full work.
        _measuring = true;
        updateContent();
        _measuring = false;
        const float width = getContentSize().width;
        // What a draw needs (quads, letters) is still to be built.
        _contentDirty = true;
        return width;
    }

    bool alignText() override
    {
        if (!_measuring)
            return Label::alignText();
        // No atlas or empty text measures as zero size with no lines, and the call still reports
        // success.
        if (!_fontAtlas || _utf32Text.empty())
        {
            setContentSize(Size::ZERO);
            _lengthOfString = 0;
            _numberOfLines = 0;
            return true;
        }
        _fontAtlas->prepareLetterDefinitions(_utf32Text);
        // Text containing a no-break space (U+00A0) also gets the plain space's letter definition
        // prepared.
        if (_utf32Text.find(char32_t(0x00A0)) != std::u32string::npos)
            _fontAtlas->prepareLetterDefinitions(U" ");
        // Without a page the full rebuild lays nothing out either.
        if (_fontAtlas->getTextures().empty() || !_reusedLetter)
            return true;
        // The counters are reset before wrapText so this measurement does not start from the
        // previous string's values.
        _lengthOfString = 0;
        _textDesiredHeight = 0.0f;
        wrapText();
        return true;
    }

private:
    RunLabel() : Label(TextHAlignment::LEFT, TextVAlignment::TOP) {}

    bool _measuring = false;
};

// Precondition: label was made by makeTextRenderer, which creates only RunLabel instances; every
// caller here passes such a label.
float widthOf(Label* label, const std::string& text) { return static_cast<RunLabel*>(label)->measure(text); }

// How many characters stay on the row, trying per character from the estimate.
int findSplitPositionForChar(Label* label, const Chars& chars, int estimate, float leftWidth, bool atLineStart)
{
    const int n = static_cast<int>(chars.size());
    // The estimate is clamped to 0..n before the first k characters are measured.
    int k = std::max(0, std::min(estimate, n));
    std::string text = joinChars(chars, 0, static_cast<size_t>(k));
    float width = widthOf(label, text);
    // Too wide: characters are dropped one at a time from the end until the prefix fits. With
    // 10-wide characters, leftWidth 50 and estimate 7, the widths 70, 60 and 50 give k = 5.
    if (width > leftWidth)
    {
        while (true)
        {
            --k;
            // k reaches -1 only when even the empty prefix is wider than leftWidth, that is, when
            // leftWidth is negative.
            if (k < 0)
                break;
            text.erase(text.size() - chars[static_cast<size_t>(k)]._char.size());
            width = widthOf(label, text);
            if (width <= leftWidth)
                break;
        }
    }
    else if (width < leftWidth)
    {
        // Too narrow: characters are appended while they fit, and a prefix that fills leftWidth
        // exactly is kept and ends the loop. With leftWidth 50 and estimate 3, the widths 30, 40
        // and 50 give k = 5.
        while (k < n)
        {
            text += chars[static_cast<size_t>(k)]._char;
            width = widthOf(label, text);
            if (width <= leftWidth)
                ++k;
            if (width >= leftWidth)
                break;
        }
    }
    // A row that starts empty always takes at least one character, even one wider than the row, so
    // the split always makes progress; otherwise 0 sends the text to the next row.
    if (k >= 1)
        return k;
    return atLineStart ? 1 : 0;
}

// How many characters stay on the row, cutting only before or after a break candidate.
int findSplitPositionForWord(Label* label, const Chars& chars, int estimate, float leftWidth, bool atLineStart)
{
    const int n = static_cast<int>(chars.size());
    // Text with no break candidate is a single word. It all goes on an empty row, overflowing if
    // need be, and none of it goes on a row that already holds something.
    if (std::none_of(chars.begin(), chars.end(),
                     [](const StringUtils::StringUTF8::CharUTF8& ch) { return isBreakCandidate(ch._char); }))
        return atLineStart ? n : 0;

    // The estimate is moved up to the next break candidate, and t is an exclusive end.
    int t = getNextWordPos(chars, std::max(0, std::min(estimate, n)));
    float width = widthOf(label, joinChars(chars, 0, static_cast<size_t>(t)));
    // Too wide: the search steps back to earlier candidates and cuts just after each, so the
    // candidate stays on this row. It starts at t - 2 because a candidate at t - 1 would give p =
    // t, the prefix just measured. For "ab cd ef" with 10-wide characters, leftWidth 45 and
    // estimate 4: t = 5, "ab cd" is 50 wide, the space at 2 gives p = 3, and "ab " (30) fits, so 3
    // is returned.
    if (width > leftWidth)
    {
        while (t > 0)
        {
            int candidate = -1;
            for (int i = t - 2; i >= 0; --i)
            {
                if (isBreakCandidate(chars[static_cast<size_t>(i)]._char))
                {
                    candidate = i;
                    break;
                }
            }
            if (candidate < 0)
                break;
            const int p = candidate + 1;
            if (widthOf(label, joinChars(chars, 0, static_cast<size_t>(p))) <= leftWidth)
                return p;
            t = p;
        }
        // When no earlier cut fits, an empty row keeps the shortest prefix tried and a partly
        // filled row takes nothing.
        return atLineStart ? t : 0;
    }
    // Too narrow: the search advances one candidate at a time while the prefix stays narrower. On
    // overshoot it returns the last fitting end t, so the cut falls before the next candidate; an
    // exact fit returns p. With the same text, leftWidth 45 and estimate 1: t = 2 ("ab", 20), then
    // p = 5 gives 50, so 2 is returned and the space starts the next part.
    if (width < leftWidth)
    {
        while (true)
        {
            const int p = getNextWordPos(chars, t);
            width = widthOf(label, joinChars(chars, 0, static_cast<size_t>(p)));
            if (width < leftWidth)
            {
                if (p >= n)
                    return n;
                t = p;
                continue;
            }
            return width > leftWidth ? t : p;
        }
    }
    return t;
}

// These are the six ASCII whitespace characters. Only these are trimmed off a row's last label, so
// multi-byte spaces stay.
bool isTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

// Layout runs when the widget adapts its renderers, and formatText returns at once unless
// something marked it dirty.
void RichText::adaptRenderers() { formatText(); }

// Removes only the components this RichText added, and only from the renderers currently listed as
// protected children.
void RichText::dropLinks()
{
    for (Node* renderer : _protectedChildren)
        ListenerComponent::removeFrom(renderer, this);
}

// When the component cannot be created, the renderer is left without a link and nothing is
// reported.
void RichText::addLink(Node* renderer, const std::string& url)
{
    if (ListenerComponent* component = ListenerComponent::create(this, renderer, url))
        renderer->addComponent(component);
}

void RichText::formatText()
{
    if (!_formatTextDirty)
        return;
    // The order matters: links are taken off while _protectedChildren still lists the previous
    // pass's renderers. Only then are those renderers removed and the rows restarted with one
    // empty row.
    dropLinks();
    ProtectedNode::removeAllProtectedChildrenWithCleanup(true);
    _elementRenders.clear();
    _lineHeights.clear();
    addNewLine();

    // With size ignored nothing wraps: each element becomes one renderer on the current row, and
    // only NEWLINE elements start new rows. Otherwise the handle methods fit the content into
    // _customSize.width.
    if (_ignoreSize)
    {
        for (RichElement* element : _richElements)
        {
            RichElement::Type kind;
            // Elements whose layoutKind reports false are skipped.
            if (!element->layoutKind(&kind))
                continue;
            switch (kind)
            {
            case RichElement::Type::TEXT:
            {
                auto* text = static_cast<RichElementText*>(element);
                // The font name is taken as a file path when such a file exists, and otherwise as
                // a system font name.
                const bool fontIsFile = FileUtils::getInstance()->isFileExist(text->_fontName);
                if (Label* label = makeTextRenderer(
                        text->_text, text->_fontName, text->_fontSize, fontIsFile, text->_color, text->_opacity,
                        text->_flags, text->_url, text->_outlineColor, text->_outlineSize, text->_shadowColor,
                        text->_shadowOffset, text->_shadowBlurRadius, text->_glowColor, text->_anchorPoint))
                    pushToContainer(label);
                break;
            }
            case RichElement::Type::IMAGE:
            {
                auto* image = static_cast<RichElementImage*>(element);
                Node* sprite = makeImageRenderer(image->_filePath, image->_textureType);
                if (!sprite)
                    break;
                if (image->_width == -1 && image->_height == -1)
                {
                    sprite->setOpacity(image->_opacity);
                    pushToContainer(sprite);
                    break;
                }
                // A -1 on one axis keeps the sprite's own size on that axis; for example, an own
                // size of 64x32 with width 100 and height -1 becomes 100x32.
                const Size own = sprite->getContentSize();
                sprite->setContentSize(Size(image->_width == -1 ? own.width : static_cast<float>(image->_width),
                                            image->_height == -1 ? own.height : static_cast<float>(image->_height)));
                if (!image->_url.empty())
                    addLink(sprite, image->_url);
                sprite->setColor(Color3B(image->_color));
                sprite->setAnchorPoint(image->_anchorPoint);
                sprite->setOpacity(image->_opacity);
                pushToContainer(sprite);
                break;
            }
            case RichElement::Type::CUSTOM:
            {
                auto* custom = static_cast<RichElementCustomNode*>(element);
                // The element's own node becomes the renderer, so it is added as a protected child
                // of this text and removed with cleanup at the next pass.
                Node* node = custom->_customNode;
                if (!node)
                    break;
                if (!custom->_url.empty())
                    addLink(node, custom->_url);
                node->setColor(Color3B(custom->_color));
                node->setAnchorPoint(custom->_anchorPoint);
                node->setOpacity(custom->_opacity);
                pushToContainer(node);
                break;
            }
            case RichElement::Type::NEWLINE:
                addNewLine();
                break;
            }
        }
    }
    else
    {
        for (RichElement* element : _richElements)
        {
            RichElement::Type kind;
            if (!element->layoutKind(&kind))
                continue;
            switch (kind)
            {
            case RichElement::Type::TEXT:
            {
                auto* text = static_cast<RichElementText*>(element);
                handleTextRenderer(text->_text, text->_fontName, text->_fontSize, text->_color, text->_opacity,
                                   text->_flags, text->_url, text->_outlineColor, text->_outlineSize,
                                   text->_shadowColor, text->_shadowOffset, text->_shadowBlurRadius, text->_glowColor,
                                   text->_anchorPoint);
                break;
            }
            case RichElement::Type::IMAGE:
            {
                auto* image = static_cast<RichElementImage*>(element);
                handleImageRenderer(image->_filePath, image->_textureType, image->_width, image->_height, image->_url,
                                    image->_anchorPoint);
                break;
            }
            case RichElement::Type::CUSTOM:
            {
                auto* custom = static_cast<RichElementCustomNode*>(element);
                if (custom->_customNode)
                    handleCustomRenderer(custom->_customNode, custom->_url, custom->_anchorPoint);
                break;
            }
            case RichElement::Type::NEWLINE:
                addNewLine();
                break;
            }
        }
    }
    formatRenderers();
    _formatTextDirty = false;
    _director->setDirtyDraw();
}

Label* RichText::makeTextRenderer(const std::string& text, const std::string& fontName, float fontSize, bool fontIsFile,
                                  const Color4B& textColor, uint8_t opacity, uint32_t flags, const std::string& url,
                                  const Color4B& outlineColor, int outlineSize, const Color4B& shadowColor,
                                  const Size& shadowOffset, int shadowBlurRadius, const Color4B& glowColor,
                                  const Vec2& anchorPoint)
{
    // The size is clamped here as well, so every label gets a size in 0..512 whatever the element
    // holds.
    const float size = safeFontSize(fontSize);
    Label* label = fontIsFile ? RunLabel::createWithTTF(text, fontName, size)
                              : RunLabel::createWithSystemFont(text, fontName, size);
    if (!label)
        return nullptr;
    if (flags & RichElementText::ITALICS_FLAG)
        label->enableItalics();
    if (flags & RichElementText::BOLD_FLAG)
        label->enableBold();
    if (flags & RichElementText::UNDERLINE_FLAG)
        label->enableUnderline();
    if (flags & RichElementText::STRIKETHROUGH_FLAG)
        label->enableStrikethrough();
    if (flags & RichElementText::URL_FLAG)
        addLink(label, url);
    // The outline size is capped at kMaxOutlineSize, and a shadow offset that is not finite
    // becomes 0 on that axis.
    if (flags & RichElementText::OUTLINE_FLAG)
        label->enableOutline(outlineColor, std::min(outlineSize, kMaxOutlineSize));
    if (flags & RichElementText::SHADOW_FLAG)
        label->enableShadow(shadowColor, Size(finiteOr(shadowOffset.width, 0.0f), finiteOr(shadowOffset.height, 0.0f)),
                            shadowBlurRadius);
    if (flags & RichElementText::GLOW_FLAG)
        label->enableGlow(glowColor);
    label->setTextColor(textColor);
    label->setOpacity(opacity);
    label->setAnchorPoint(anchorPoint);
    return label;
}

Node* RichText::makeImageRenderer(const std::string& filePath, Widget::TextureResType textureType)
{
    // An empty path gives no renderer. LOCAL loads a file and any other type looks the name up as
    // a sprite frame; every caller treats a null result as nothing to place.
    if (filePath.empty())
        return nullptr;
    if (textureType == Widget::TextureResType::LOCAL)
        return Sprite::create(filePath);
    return Sprite::createWithSpriteFrameName(filePath);
}

void RichText::handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                                  const Color4B& textColor, uint8_t opacity, uint32_t flags, const std::string& url,
                                  const Color4B& outlineColor, int outlineSize, const Color4B& shadowColor,
                                  const Size& shadowOffset, int shadowBlurRadius, const Color4B& glowColor,
                                  const Vec2& anchorPoint)
{
    const bool fontIsFile = FileUtils::getInstance()->isFileExist(fontName);
    // Wrap mode 0 selects the word search and any other value the character search; the value
    // comes from the defaults table, not from the element.
    const int wrapMode = _defaults[KEY_WRAP_MODE].asInt();
    // Rows opened by a newline or by a split inside this run record this height, which
    // formatRenderers uses only if the row stays empty. For "a\n\nb" at size 20, this leaves an
    // empty row 20 high between "a" and "b".
    const float rowHeight = safeFontSize(fontSize);
    const float customWidth = _customSize.width;

    // Source lines as a line-reading stream gives them: a trailing newline starts no line.
    size_t lineStart = 0;
    bool firstLine = true;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (!firstLine)
        {
            addNewLine();
            _lineHeights.back() = rowHeight;
        }
        firstLine = false;

        // chars holds the characters not yet placed and current holds their text. Each pass of the
        // inner loop places one row's worth and drops it from the front.
        StringUtils::StringUTF8 utf8(line);
        Chars chars = utf8.getString();
        std::string current = line;
        for (int part = 0; !current.empty(); ++part)
        {
            if (part > 0)
            {
                addNewLine();
                _lineHeights.back() = rowHeight;
            }
            // A fresh label is made for the remaining text on every part. It is measured whole
            // first and, when split, cut down to the kept prefix.
            Label* label =
                makeTextRenderer(current, fontName, fontSize, fontIsFile, textColor, opacity, flags, url, outlineColor,
                                 outlineSize, shadowColor, shadowOffset, shadowBlurRadius, glowColor, anchorPoint);
            if (!label)
                break;
            const float width = widthOf(label, current);
            const float leftWidth = _leftSpaceWidth;
            // When the text fits, it joins the current row and only the room left shrinks, so
            // later elements can still join this row.
            if (width > 0.0f && width <= leftWidth)
            {
                _leftSpaceWidth -= width;
                pushToContainer(label);
                break;
            }
            // A run that takes no room goes on the row whole.
            if (width <= 0.0f && rowHeight <= 0.0f)
            {
                pushToContainer(label);
                break;
            }
            const int n = static_cast<int>(chars.size());
            // Text that is not UTF-8 has no characters to share out: it ends here.
            if (n == 0)
                break;
            // The first guess assumes characters of even width: leftWidth 120, width 300 and 30
            // characters give 12. With a zero width it assumes each character is as wide as the
            // font size.
            const double estimate =
                width > 0.0f ? static_cast<double>(leftWidth) / width * n : static_cast<double>(leftWidth) / rowHeight;
            // A non-finite guess starts the search at 0, and any guess is clamped to 0..n.
            const int k = std::isfinite(estimate) ? static_cast<int>(std::max(0.0, std::min<double>(estimate, n))) : 0;
            // A row counts as empty when it still has its full width or holds no renderers. Only
            // then may a split overflow the row instead of taking nothing.
            const bool atLineStart = leftWidth == customWidth || _elementRenders.back().empty();
            int keep = wrapMode == 0 ? findSplitPositionForWord(label, chars, k, leftWidth, atLineStart)
                                     : findSplitPositionForChar(label, chars, k, leftWidth, atLineStart);
            keep = std::max(0, std::min(keep, n));
            if (keep == 0 && atLineStart)
                keep = 1; // every row that starts empty takes something
            // When nothing is kept, nothing is erased: the next part opens a new row and tries the
            // whole remainder there. _leftSpaceWidth is not reduced after a split, because any
            // remainder goes to a fresh row, which resets the room left.
            if (keep > 0)
            {
                // The label was measured on the whole remainder, so its string is cut back to the
                // kept characters before it joins the row.
                label->setString(joinChars(chars, 0, static_cast<size_t>(keep)));
                pushToContainer(label);
            }
            chars.erase(chars.begin(), chars.begin() + keep);
            current = joinChars(chars, 0, chars.size());
        }
    }
}

void RichText::handleImageRenderer(const std::string& filePath, Widget::TextureResType textureType, int width,
                                   int height, const std::string& url, const Vec2& anchorPoint)
{
    Node* sprite = makeImageRenderer(filePath, textureType);
    if (!sprite)
        return;
    // Requested sizes become scale factors on the sprite's own size, and a -1 or a zero own size
    // keeps that axis. For example, an own size of 64x32 with width 128 and height -1 gives
    // 128x32.
    const Size own = sprite->getContentSize();
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (width != -1 && own.width > 0.0f)
        scaleX = static_cast<float>(width) / own.width;
    if (height != -1 && own.height > 0.0f)
        scaleY = static_cast<float>(height) / own.height;
    sprite->setContentSize(Size(own.width * scaleX, own.height * scaleY));
    sprite->setScale(1.0f, 1.0f);
    handleCustomRenderer(sprite, url, anchorPoint);
}

void RichText::handleCustomRenderer(Node* renderer, const std::string& url, const Vec2& anchorPoint)
{
    // A non-finite width counts as 0, so the room left on the row stays finite.
    const float width = finiteOr(renderer->getContentSize().width, 0.0f);
    _leftSpaceWidth -= width;
    if (!url.empty())
        addLink(renderer, url);
    renderer->setAnchorPoint(anchorPoint);
    // Overflow starts a new row, which resets the room to the full width, and the width is taken
    // again there. A renderer wider than the whole row still goes on that row and leaves the room
    // negative, so the text that follows moves on to further rows.
    if (_leftSpaceWidth < 0.0f)
    {
        addNewLine();
        pushToContainer(renderer);
        _leftSpaceWidth -= width;
    }
    else
    {
        pushToContainer(renderer);
    }
}

void RichText::addNewLine()
{
    // Each new row starts with the full custom width free and a recorded height of 0. In the
    // fixed-width layout, formatRenderers reads that 0 as the default font size if the row stays
    // empty.
    _leftSpaceWidth = _customSize.width;
    _elementRenders.emplace_back();
    _lineHeights.push_back(0.0f);
}

void RichText::pushToContainer(Node* renderer)
{
    if (_elementRenders.empty())
        addNewLine();
    _elementRenders.back().pushBack(renderer);
}

void RichText::formatRenderers()
{
    // The vertical space is added above every row but the first, and a non-finite value counts as
    // 0.
    const float verticalSpace = finiteOr(_defaults[KEY_VERTICAL_SPACE].asFloat(), 0.0f);
    const float fontSize = safeFontSize(_defaults[KEY_FONT_SIZE].asFloat());
    const int verticalAlignment = _defaults[KEY_VERTICAL_ALIGNMENT].asInt();
    // Vertical alignment 0 lifts each renderer by its whole band, 1 by half, and 2 leaves it at
    // the band's bottom. Any other value gets factor 0 and so also stays at the bottom.
    const float factor = verticalAlignment == 0 ? 1.0f : verticalAlignment == 1 ? 0.5f : 0.0f;

    if (_ignoreSize)
    {
        // Rows grow downward from y = 0, each as tall as its tallest renderer, and empty rows take
        // no height here. The content width is the sum of all renderers' widths over every row,
        // and the height is the sum of the row heights.
        float y = 0.0f;
        float totalWidth = 0.0f;
        std::vector<std::pair<const Vector<Node*>*, float>> rowWidths;
        for (const Vector<Node*>& row : _elementRenders)
        {
            float x = 0.0f;
            float rowHeight = 0.0f;
            for (Node* renderer : row)
            {
                renderer->setPosition(x, y);
                addProtectedChild(renderer, 1);
                const Size size = renderer->getContentSize();
                totalWidth += size.width;
                x += size.width;
                rowHeight = std::max(rowHeight, size.height);
            }
            if (verticalAlignment != 2)
                for (Node* renderer : row)
                    renderer->setPositionY(y + rowHeight * factor);
            // These pointers into _elementRenders stay valid because the rows are not changed
            // until they are cleared after alignment.
            rowWidths.emplace_back(&row, x);
            y -= rowHeight;
        }
        setContentSize(Size(totalWidth, -y));
        // Alignment runs after setContentSize because doHorizontalAlignment measures against
        // _contentSize.width.
        for (const auto& row : rowWidths)
            doHorizontalAlignment(*row.first, row.second);
    }
    else
    {
        // With a fixed width, the height is derived from the rows and written into _customSize.
        // Rows 20 and 30 high with vertical space 4 give 20 + 34 = 54; with top alignment, row 0
        // sits at y = 54 and row 1 at y = 34.
        std::vector<float> heights;
        heights.reserve(_elementRenders.size());
        float totalHeight = 0.0f;
        for (size_t i = 0; i < _elementRenders.size(); ++i)
        {
            float rowHeight = 0.0f;
            for (Node* renderer : _elementRenders[i])
                rowHeight = std::max(rowHeight, renderer->getContentSize().height);
            // An empty row takes the height a text break recorded, or the default font size when
            // none was recorded.
            if (_elementRenders[i].empty())
                rowHeight = _lineHeights[i] != 0.0f ? _lineHeights[i] : fontSize;
            heights.push_back(rowHeight);
            totalHeight += i == 0 ? rowHeight : rowHeight + verticalSpace;
        }
        _customSize.height = totalHeight;

        float y = totalHeight;
        for (size_t i = 0; i < _elementRenders.size(); ++i)
        {
            const float band = i == 0 ? heights[i] : heights[i] + verticalSpace;
            y -= band;
            float x = 0.0f;
            for (Node* renderer : _elementRenders[i])
            {
                renderer->setPosition(x, y);
                if (verticalAlignment != 2)
                    renderer->setPositionY(y + band * factor);
                addProtectedChild(renderer, 1);
                x += renderer->getContentSize().width;
            }
            doHorizontalAlignment(_elementRenders[i], x);
        }
    }
    // The row lists are only working state; once placed, the renderers are held as protected
    // children.
    _elementRenders.clear();
    _lineHeights.clear();
    // With size ignored the computed content size is kept; otherwise the custom width and the new
    // total height are used.
    updateContentSizeWithTextureSize(_ignoreSize ? _contentSize : _customSize);
}

void RichText::doHorizontalAlignment(const Vector<Node*>& row, float rowWidth)
{
    // Alignment 0 leaves rows at the left, 1 centres them and 2 right-aligns them; any other value
    // shifts by 0.
    const int alignment = _defaults[KEY_HORIZONTAL_ALIGNMENT].asInt();
    if (alignment == 0)
        return;
    // Trailing whitespace is trimmed first so it does not count toward the row's width, and
    // trimmed holds the negative change. With width 200 and a 150-wide row ending in a 10-wide
    // space, leftOver is 60, so right alignment shifts by 60 and centring by 30.
    const float trimmed = stripTrailingWhitespace(row);
    if (row.empty())
        return;
    const float leftOver = _contentSize.width - (rowWidth + trimmed);
    const float shift = alignment == 2 ? leftOver : alignment == 1 ? leftOver / 2.0f : 0.0f;
    for (Node* renderer : row)
        renderer->setPositionX(renderer->getPositionX() + shift);
}

float RichText::stripTrailingWhitespace(const Vector<Node*>& row)
{
    if (row.empty())
        return 0.0f;
    // Only the row's last renderer is trimmed, and only when it is a Label; images and custom
    // nodes return 0.
    auto* label = dynamic_cast<Label*>(row.back());
    if (!label)
        return 0.0f;
    const float before = label->getContentSize().width;
    std::string text = label->getString();
    size_t end = text.size();
    // Only ASCII whitespace is cut, so a label made only of whitespace ends up empty.
    while (end > 0 && isTrailingSpace(text[end - 1]))
        --end;
    if (end == text.size())
        return 0.0f;
    text.resize(end);
    label->setString(text);
    // Returns the new content width minus the old one, and 0 when nothing was trimmed.
    return label->getContentSize().width - before;
}

} // namespace ui
} // namespace tessera
