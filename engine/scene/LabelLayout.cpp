// Label layout: line breaking, alignment offsets and shrinking. Positions are
// in the label's stored (rasterised) units; glyph metrics come in pixels and
// are divided by the content scale factor.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "scene/FontAtlas.h"
#include "scene/FontFNT.h"
#include "scene/Label.h"
#include "renderer/Texture2D.h"
#include "scene/SpriteBatchNode.h"

namespace tessera {

namespace {

// A word's running width in whole pixels; a width past the int range (huge
// glyphs, a long word) saturates instead of converting out of range.
int clampedWidth(float width)
{
    constexpr float kLimit = 1e9f;
    // NaN fails both comparisons and gives 0. Other values saturate at ±1e9: for example, -2e9
    // gives -1e9 and 3e9 gives 1e9.
    if (!(width > -kLimit))
        return width < 0.0f ? -static_cast<int>(kLimit) : 0;
    return width < kLimit ? static_cast<int>(width) : static_cast<int>(kLimit);
}

} // namespace

bool Label::alignText()
{
    // Nothing to lay out counts as success with a zero size.
    if (!_fontAtlas || _utf32Text.empty())
    {
        setContentSize(Size::ZERO);
        _lengthOfString = 0;
        _numberOfLines = 0;
        return true;
    }

    // Glyphs are rasterised into the atlas before any are measured.
    _fontAtlas->prepareLetterDefinitions(_utf32Text);
    // A no-break space is measured as a space, which the text may not hold.
    if (_utf32Text.find(char32_t(0x00A0)) != std::u32string::npos)
        _fontAtlas->prepareLetterDefinitions(U" ");
    const size_t pages = _fontAtlas->getTextures().size();
    // There is one batch node per atlas page. Pages are only ever added and existing nodes are
    // kept. A page whose node cannot be made ends the loop, and letters on later pages are then
    // skipped by `updateQuads`.
    for (size_t index = _batchNodes.size(); index < pages; ++index)
    {
        Texture2D* page = _fontAtlas->getTexture(static_cast<int>(index));
        SpriteBatchNode* batchNode = page ? SpriteBatchNode::createWithTexture(page, 29) : nullptr;
        if (!batchNode)
            break;
        // Each added page overwrites this flag, so the last page added decides it.
        _isOpacityModifyRGB = page->hasPremultipliedAlpha();
        // A blend function the caller chose survives the rebuild.
        if (!_blendFuncDirty)
            _blendFunc = batchNode->getBlendFunc();
        batchNode->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        batchNode->setPosition(Vec2::ZERO);
        // The label keeps the batch nodes in `_batchNodes`, not among its children, so it holds
        // its own reference.
        batchNode->retain();
        _batchNodes.push_back(batchNode);
    }
    // Without a batch node or a reusable letter sprite there is nothing to place, and the call
    // reports success.
    if (_batchNodes.empty() || !_reusedLetter)
        return true;
    if (_batchNodes.size() == 1)
        _batchNodes[0]->reserveCapacity(static_cast<ssize_t>(_utf32Text.size()));
    _reusedLetter->setBatchNode(_batchNodes[0]);

    _lengthOfString = 0;
    _textDesiredHeight = 0.0f;
    wrapText();
    computeAlignmentOffset();

    // A shrink that rebuilt the label at a smaller size did the whole layout
    // in that inner rebuild.
    if (_overflow == Overflow::SHRINK && getRenderingFontSize() > 0.0f && isVerticalClamp() &&
        shrinkLabelToContentSize(&Label::isVerticalClampPredicate))
        return !_contentDirty;

    // `updateQuads` fails only for SHRINK labels, when a letter sticks out horizontally.
    if (!updateQuads())
    {
        if (_overflow == Overflow::SHRINK && shrinkLabelToContentSize(&Label::isHorizontalClamp))
            return false;
        // Nothing smaller can be had (the smallest size, or no font at it):
        // the letters that do not fit are clamped so that the rest shows.
        _clampInsteadOfShrink = true;
        updateQuads();
        _clampInsteadOfShrink = false;
    }
    updateLabelLetters();
    updateColor();
    return true;
}

void Label::wrapText()
{
    // Cleared because the shrink loop lays the text out again several times.
    _linesWidth.clear();
    // Wrapping by word needs a width limit with breaking at spaces allowed; otherwise every letter
    // is its own token.
    if (_maxLineWidth > 0.0f && !_lineBreakWithoutSpaces)
        multilineTextWrapByWord();
    else
        multilineTextWrapByChar();
}

bool Label::letterDefinitionFor(char32_t utf32Char, FontLetterDefinition& definition) const
{
    if (utf32Char == 0x00A0)
        utf32Char = U' ';
    return _fontAtlas && _fontAtlas->getLetterDefinitionForChar(utf32Char, definition);
}

void Label::updateBMFontScale()
{
    _bmfontScale = 1.0f;
    if (_currentLabelType != LabelType::BMFONT || !_fontAtlas)
        return;
    // The scale maps the font file's size to the requested size in pixels. For example,
    // `_bmFontSize` 24 at content scale 2 with an original size of 48 gives 1.0, and with 32 gives
    // 1.5. Non-BMFont labels keep 1.
    auto* font = dynamic_cast<FontFNT*>(_fontAtlas->getFont());
    if (font && font->getOriginalFontSize() > 0)
        _bmfontScale =
            _bmFontSize * _director->getContentScaleFactor() / static_cast<float>(font->getOriginalFontSize());
}

bool Label::computeHorizontalKernings(const std::u32string& utf32Text)
{
    // The previous array is freed first. A font that returns no kernings leaves the count at 0,
    // and `multilineTextWrap` checks both the pointer and the count.
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    _horizontalKerningsCount = 0;
    Font* font = _fontAtlas ? _fontAtlas->getFont() : nullptr;
    if (!font)
        return false;
    int letters = 0;
    _horizontalKernings = font->getHorizontalKerningForTextUTF32(utf32Text, letters);
    if (_horizontalKernings)
        _horizontalKerningsCount = letters;
    return _horizontalKernings != nullptr;
}

int Label::getFirstWordLen(const std::u32string& utf32Text, int startIndex, int textLen)
{
    const float csf = _director->getContentScaleFactor();
    int len = 0;
    int width = 0;
    FontLetterDefinition letterDef;
    for (int index = startIndex; index < textLen; ++index)
    {
        const char32_t character = utf32Text[static_cast<size_t>(index)];
        // A word ends at a newline, at a breaking space, before a CJK character, at a letter with
        // no glyph, or where the next letter would pass `_maxLineWidth`.
        if (character == U'\n')
            break;
        if (!StringUtils::isUnicodeNonBreaking(character) &&
            (StringUtils::isUnicodeSpace(character) || StringUtils::isCJKUnicode(character)))
            break;
        if (!letterDefinitionFor(character, letterDef))
            break;
        if (_maxLineWidth > 0.0f)
        {
            // `width` runs in whole pixels, while the limit is in stored units. For example, at
            // content scale 2, width 100 with `offsetX` 2 gives x = 51.
            const float letterX = (static_cast<float>(width) + letterDef.offsetX * _bmfontScale) / csf;
            if (letterX + letterDef.width * _bmfontScale > _maxLineWidth)
                break;
        }
        // The running width is truncated to whole pixels after every letter.
        width = clampedWidth(static_cast<float>(letterDef.xAdvance) * _bmfontScale + _additionalKerning +
                             static_cast<float>(width));
        ++len;
    }
    // At least one letter is returned so the caller always advances. This is how a leading CJK
    // character or an over-wide first letter becomes a token of its own.
    if (len == 0 && textLen > 0)
        len = 1;
    return len;
}

bool Label::multilineTextWrap(int (Label::*nextTokenLen)(const std::u32string&, int, int))
{
    const int textLen = getStringLength();
    const float csf = _director->getContentScaleFactor();
    updateBMFontScale();
    // Pixels between baselines. For example, `_lineHeight` 30 at scale 1 with `_lineSpacing` 4 at
    // content scale 2 gives 38.
    const float lineStep = _lineHeight * _bmfontScale + _lineSpacing * csf;

    int lineIndex = 0;
    float penX = 0.0f;
    float penY = 0.0f;
    float letterRight = 0.0f;
    float trailingWhite = 0.0f;
    float highestY = 0.0f;
    float lowestY = 0.0f;
    bool nextAdvances = true;
    FontLetterDefinition letterDef;

    for (int index = 0; index < textLen;)
    {
        char32_t character = _utf32Text[static_cast<size_t>(index)];
        if (character == U'\n')
        {
            // The placeholder keeps `_lettersInfo` indexed by code point.
            _linesWidth.push_back(letterRight);
            recordPlaceholderInfo(index, character);
            ++lineIndex;
            penX = 0.0f;
            penY -= lineStep;
            letterRight = 0.0f;
            ++index;
            continue;
        }

        const int tokenLen = std::max(1, (this->*nextTokenLen)(_utf32Text, index, textLen));
        // State at the start of the token. When the token wraps, it is rolled back and the same
        // token is laid out again from the start of the next line.
        const float tokenPenX = penX;
        const float tokenRight = letterRight;
        const float tokenTrailing = trailingWhite;
        const bool tokenAdvances = nextAdvances;
        float tokenHighest = highestY;
        float tokenLowest = lowestY;
        bool wrapped = false;

        for (int offset = 0; offset < tokenLen && index + offset < textLen; ++offset)
        {
            const int letterIndex = index + offset;
            character = _utf32Text[static_cast<size_t>(letterIndex)];
            if (character == U'\b')
            {
                // The letter after a backspace is placed but takes no width. Such a zero-width
                // letter also never triggers a wrap.
                recordPlaceholderInfo(letterIndex, character);
                nextAdvances = false;
                continue;
            }
            if (character == U'\r')
            {
                recordPlaceholderInfo(letterIndex, character);
                continue;
            }
            if (!letterDefinitionFor(character, letterDef))
            {
                // Letters with no glyph are logged and skipped without taking any space.
                recordPlaceholderInfo(letterIndex, character);
                log("LabelTextFormatter error: can't find letter definition in font file for letter: 0x%x",
                    static_cast<unsigned>(character));
                continue;
            }

            const float letterX = (penX + letterDef.offsetX * _bmfontScale) / csf;
            // A token that already starts a line (`tokenPenX` is 0) is never wrapped again, so an
            // over-long word overflows instead of looping forever. Spaces never force a wrap; they
            // hang past the edge and are trimmed from the line width.
            if (_enableWrap && _maxLineWidth > 0.0f && tokenPenX > 0.0f &&
                letterX + letterDef.width * _bmfontScale > _maxLineWidth && !StringUtils::isUnicodeSpace(character) &&
                nextAdvances)
            {
                // The whole token moves to a new line.
                _linesWidth.push_back(tokenRight - tokenTrailing);
                ++lineIndex;
                penY -= lineStep;
                penX = 0.0f;
                letterRight = 0.0f;
                trailingWhite = 0.0f;
                nextAdvances = tokenAdvances;
                wrapped = true;
                break;
            }

            const float letterY = (penY - letterDef.offsetY * _bmfontScale) / csf;
            recordLetterInfo(Vec2(letterX, letterY), character, letterIndex, lineIndex);

            if (nextAdvances)
            {
                float advance = 0.0f;
                // The pair kerning stored at the next index is added in pixels and is not
                // multiplied by `_bmfontScale`.
                if (_horizontalKernings && letterIndex < textLen - 1 && letterIndex + 1 < _horizontalKerningsCount)
                    advance = static_cast<float>(_horizontalKernings[letterIndex + 1]);
                advance += static_cast<float>(letterDef.xAdvance) * _bmfontScale + _additionalKerning;
                penX += advance;
                letterRight = penX / csf;
                // Trailing white sums a run of spaces and resets on any other letter.
                trailingWhite = StringUtils::isUnicodeSpace(character) ? trailingWhite + advance / csf : 0.0f;
            }
            nextAdvances = true;
            // Vertical extents are gathered per token and kept only when the token is not wrapped.
            tokenHighest = std::max(tokenHighest, letterY);
            tokenLowest = std::min(tokenLowest, letterY - letterDef.height * _bmfontScale);
        }
        if (wrapped)
            continue;
        highestY = std::max(highestY, tokenHighest);
        lowestY = std::min(lowestY, tokenLowest);
        index += tokenLen;
    }

    float longestLine;
    // A single-line text keeps its trailing spaces; with several lines, the last one is trimmed.
    if (_linesWidth.empty())
    {
        _linesWidth.push_back(letterRight);
        longestLine = letterRight;
    }
    else
    {
        _linesWidth.push_back(letterRight - trailingWhite);
        longestLine = *std::max_element(_linesWidth.begin(), _linesWidth.end());
    }

    _numberOfLines = lineIndex + 1;
    // For example, 3 lines with a line height of 30 at scale 1 and content scale 2 give 45, and a
    // spacing of 4 adds 8, for 53.
    _textDesiredHeight = static_cast<float>(_numberOfLines) * _lineHeight * _bmfontScale / csf;
    if (_numberOfLines > 1)
        _textDesiredHeight += static_cast<float>(_numberOfLines - 1) * _lineSpacing;

    Size contentSize(_labelWidth, _labelHeight);
    // A width or height of 0 or less means that side follows the text.
    if (_labelWidth <= 0.0f)
        contentSize.width = longestLine;
    if (_labelHeight <= 0.0f)
        contentSize.height = _textDesiredHeight;
    setContentSize(contentSize);

    // Letters rising above the first line raise the clip top. Glyphs hanging below the last line
    // lower the clip bottom below 0. `updateQuads` uses both when the height is fixed.
    _tailoredTopY = contentSize.height;
    if (highestY > 0.0f)
        _tailoredTopY = contentSize.height + highestY;
    _tailoredBottomY = 0.0f;
    if (lowestY < -_textDesiredHeight)
        _tailoredBottomY = lowestY + _textDesiredHeight;
    return true;
}

void Label::recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    info.lineIndex = lineIndex;
    info.utf32Char = utf32Char;
    info.positionX = point.x;
    info.positionY = point.y;
    // The index stays -1 until `updateQuads` inserts a quad for this letter.
    info.atlasIndex = -1;
    FontLetterDefinition definition;
    info.valid = _fontAtlas && _fontAtlas->getLetterDefinitionForChar(utf32Char, definition);
}

void Label::recordPlaceholderInfo(int letterIndex, char32_t utf32Char)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    info.utf32Char = utf32Char;
    // Position and line are left as they were. `valid` being false keeps quads and letter sprites
    // from using them.
    info.valid = false;
    info.atlasIndex = -1;
}

void Label::computeAlignmentOffset()
{
    _linesOffsetX.clear();
    const size_t lines = static_cast<size_t>(std::max(_numberOfLines, 0));
    switch (_hAlignment)
    {
    case TextHAlignment::LEFT:
        // LEFT gives one zero per line. CENTER and RIGHT give one value per recorded line width.
        // For example, a content width of 100 and a line of 60 give 20 centred and 40
        // right-aligned.
        _linesOffsetX.assign(lines, 0.0f);
        break;
    case TextHAlignment::CENTER:
        for (float lineWidth : _linesWidth)
            _linesOffsetX.push_back((_contentSize.width - lineWidth) / 2.0f);
        break;
    case TextHAlignment::RIGHT:
        for (float lineWidth : _linesWidth)
            _linesOffsetX.push_back(_contentSize.width - lineWidth);
        break;
    }

    switch (_vAlignment)
    {
    case TextVAlignment::TOP:
        // Letter Y values run downward from 0, and this is added to them. For example, a height of
        // 100 with text 40 tall gives 100 for TOP, 70 for CENTER and 40 for BOTTOM.
        _letterOffsetY = _contentSize.height;
        break;
    case TextVAlignment::CENTER:
        _letterOffsetY = (_contentSize.height + _textDesiredHeight) / 2.0f;
        break;
    case TextVAlignment::BOTTOM:
        _letterOffsetY = _textDesiredHeight;
        break;
    }
}

bool Label::isVerticalClamp() const { return _textDesiredHeight > _contentSize.height; }

bool Label::isHorizontalClamped(float letterPositionX, int lineIndex) const
{
    const bool outside = letterPositionX > _contentSize.width || letterPositionX < 0.0f;
    // Without wrapping, any letter outside the box is clamped. With wrapping, only letters on a
    // line wider than the box are clamped.
    if (!_enableWrap)
        return outside;
    const float lineWidth =
        lineIndex >= 0 && static_cast<size_t>(lineIndex) < _linesWidth.size() ? _linesWidth[lineIndex] : 0.0f;
    return lineWidth > _contentSize.width && outside;
}

bool Label::isHorizontalClamp()
{
    // Only a fixed width can clamp, and the test uses each glyph's horizontal centre.
    if (_labelWidth <= 0.0f)
        return false;
    const int count = std::min(_lengthOfString, static_cast<int>(_lettersInfo.size()));
    FontLetterDefinition letterDef;
    for (int index = 0; index < count; ++index)
    {
        const LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        if (!info.valid || !_fontAtlas->getLetterDefinitionForChar(info.utf32Char, letterDef))
            continue;
        const float px = info.positionX + letterDef.width / 2.0f * _bmfontScale;
        if (!_enableWrap)
        {
            if (px > _contentSize.width)
                return true;
        }
        else
        {
            const float lineWidth = static_cast<size_t>(info.lineIndex) < _linesWidth.size()
                                        ? _linesWidth[static_cast<size_t>(info.lineIndex)]
                                        : 0.0f;
            if (lineWidth > _contentSize.width && px > _contentSize.width)
                return true;
        }
    }
    return false;
}

bool Label::shrinkLabelToContentSize(bool (Label::*isClamped)())
{
    const float fontSize = getRenderingFontSize();
    const auto definitions = _fontAtlas->getLetterDefinitions();
    const float originalLineHeight = _lineHeight;
    int step = 0;
    bool shrunk = false;
    // Measured on scaled copies of the current glyphs: only the final size is rasterised.
    while ((this->*isClamped)())
    {
        ++step;
        shrunk = true;
        const float newFontSize = fontSize - static_cast<float>(step);
        if (newFontSize <= 0.0f)
            break;
        const float scale = newFontSize / fontSize;
        _fontAtlas->setLetterDefinitions(definitions);
        _fontAtlas->scaleFontLetterDefinition(scale);
        _lineHeight = originalLineHeight * scale;
        wrapText();
        computeAlignmentOffset();
    }
    // The line height and glyph definitions are put back before any rebuild.
    _lineHeight = originalLineHeight;
    _fontAtlas->setLetterDefinitions(definitions);
    if (!shrunk)
        return false;
    // `scaleFontSizeDown` rebuilds the label at the final size; a true result means the layout was
    // done there.
    if (fontSize - static_cast<float>(step) >= 0.0f && scaleFontSizeDown(fontSize - static_cast<float>(step)))
        return true;
    // No rebuild: the layout goes back to the glyphs as they are.
    wrapText();
    computeAlignmentOffset();
    return false;
}

} // namespace tessera
