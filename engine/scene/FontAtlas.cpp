/*
 * Packs glyph images of a FreeType font into 512 by 512 texture pages and keeps, per character, a
 * letter definition giving its page, place, size, offsets and advance. prepareLetterDefinitions
 * finds characters with no definition yet, maps them to the font's codes, fetches their bitmaps
 * and places them left to right in rows of a CPU copy of the current page, closing a page when it
 * fills, then uploads the rows it touched. reset drops pages and definitions and rebuilds the
 * first page; purgeTexturesAtlas also announces this through two custom events. Atlases of other
 * fonts only hold what is added through addLetterDefinition and addTexture.
 */
#include "scene/FontAtlas.h"

#include <algorithm>
#include <iconv.h>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/math/Geometry.h"
#include "renderer/Texture2D.h"
#include "scene/Font.h"
#include "scene/FontFreeType.h"

namespace tessera {

// Fixed page size; a page's buffer holds one byte per pixel, or two when the font has an outline.
const int FontAtlas::CacheTextureWidth = 512;
const int FontAtlas::CacheTextureHeight = 512;
// Dispatched as custom events with the atlas as their data.
const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__cc_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__cc_RESET_FONTATLAS";

namespace {

// The iconv handle is stored as a plain pointer and cast back here.
iconv_t toIconv(void* handle) { return static_cast<iconv_t>(handle); }

} // namespace

FontAtlas::FontAtlas(Font& theFont) : _font(&theFont)
{
    // The atlas holds one reference on the font, dropped in the destructor.
    _font->retain();
    // For other fonts the FreeType fields keep their defaults, and reinit,
    // prepareLetterDefinitions and purgeTexturesAtlas return at once.
    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    if (!_fontFreeType)
        return;
    _lineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    _letterEdgeExtend = 2;
    // Distance-field glyphs get room for the spread on both sides.
    _letterPadding = _fontFreeType->isDistanceFieldEnabled() ? 2 * FontFreeType::DistanceMapSpread : 0;
}

FontAtlas::~FontAtlas()
{
    // The font keeps a plain pointer to the atlas it made.
    if (_fontFreeType && _fontFreeType->_fontAtlas == this)
        _fontFreeType->_fontAtlas = nullptr;
    _font->release();
    releaseTextures();
    delete[] _currentPageData;
    if (_iconv)
        iconv_close(toIconv(_iconv));
}

// ---------------------------------------------------------------------------
// Definitions and pages

void FontAtlas::addLetterDefinition(char32_t utf32Char, const FontLetterDefinition& letterDefinition)
{
    // Replaces any definition already held for the character.
    _letterDefinitions[utf32Char] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char32_t utf32Char, FontLetterDefinition& letterDefinition) const
{
    auto it = _letterDefinitions.find(utf32Char);
    if (it == _letterDefinitions.end())
        return false;
    letterDefinition = it->second;
    // False both when the character is absent and when its definition is present but invalid; in
    // the second case the output is still filled.
    return letterDefinition.validDefinition;
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    // The atlas takes its own reference, which releaseTextures gives back.
    texture->retain();
    _atlasTextures[slot] = texture;
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    auto it = _atlasTextures.find(slot);
    return it == _atlasTextures.end() ? nullptr : it->second;
}

std::string FontAtlas::getFontName() const
{
    if (!_fontFreeType)
        return std::string();
    const std::string& name = _fontFreeType->getFontName();
    // The name after the last '/', or after the last '\\' when there is no '/': "fonts/a.ttf"
    // gives "a.ttf".
    size_t cut = name.find_last_of('/');
    if (cut == std::string::npos)
        cut = name.find_last_of('\\');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

void FontAtlas::scaleFontLetterDefinition(float scale)
{
    for (auto& entry : _letterDefinitions)
    {
        FontLetterDefinition& letter = entry.second;
        letter.width *= scale;
        letter.height *= scale;
        letter.offsetX *= scale;
        letter.offsetY *= scale;
        // The advance is truncated: 7 scaled by 1.5 gives 10.
        letter.xAdvance = static_cast<int>(letter.xAdvance * scale);
    }
}

void FontAtlas::setAliasTexParameters()
{
    // Only turns antialiasing off; pages made later by reinit or closePage are aliased too, since
    // both pass this flag to makePage.
    if (!_antialiasEnabled)
        return;
    _antialiasEnabled = false;
    for (const auto& page : _atlasTextures)
        if (page.second)
            page.second->setAliasTexParameters();
}

void FontAtlas::releaseTextures()
{
    for (const auto& page : _atlasTextures)
        if (page.second)
            page.second->release();
    _atlasTextures.clear();
}

void FontAtlas::reset()
{
    releaseTextures();
    // The packing cursor goes back to the top left of page 0.
    _currLineHeight = 0;
    _currentPage = 0;
    _currentPageOrigX = 0.0f;
    _currentPageOrigY = 0.0f;
    _letterDefinitions.clear();
    // Builds a fresh first page, for FreeType fonts only.
    reinit();
}

void FontAtlas::purgeTexturesAtlas()
{
    if (!_fontFreeType)
        return;
    // The atlas is emptied before listeners hear of it.
    reset();
    // A label may drop the last reference to this atlas while it handles the
    // first event: nothing of the object is touched after dispatching starts.
    FontAtlas* self = this;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!dispatcher)
        return;
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, self);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, self);
}

// ---------------------------------------------------------------------------
// Pages of outline fonts

namespace {

Texture2D* makePage(const unsigned char* data, int size, bool withOutline, bool antialias)
{
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return nullptr;
    // AI88 takes two bytes per pixel, matching the doubled buffer of outlined fonts.
    const auto format = withOutline ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    texture->initWithData(
        data, size, format, FontAtlas::CacheTextureWidth, FontAtlas::CacheTextureHeight,
        Size(static_cast<float>(FontAtlas::CacheTextureWidth), static_cast<float>(FontAtlas::CacheTextureHeight)));
    if (!antialias)
        texture->setAliasTexParameters();
    return texture;
}

} // namespace

void FontAtlas::reinit()
{
    if (!_fontFreeType)
        return;
    delete[] _currentPageData;
    _currentPageData = nullptr;

    // The line height is the font's, plus the outline on both sides; worked
    // out afresh so that repeated resets do not keep adding the outline.
    const float outline = _fontFreeType->getOutlineSize();
    // For a maximum height of 20 and an outline of 1, the line height is 22 and the buffer holds
    // 524288 bytes instead of 262144.
    _lineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _currentPageDataSize = CacheTextureWidth * CacheTextureHeight;
    if (outline > 0.0f)
    {
        _lineHeight += 2 * outline;
        _currentPageDataSize *= 2;
    }
    // Zeroed, so unused parts of a page are empty.
    _currentPageData = new (std::nothrow) unsigned char[static_cast<size_t>(_currentPageDataSize)]();
    if (!_currentPageData)
        return;
    Texture2D* texture = makePage(_currentPageData, _currentPageDataSize, outline > 0.0f, _antialiasEnabled);
    if (!texture)
        return;
    addTexture(texture, 0);
    // addTexture took the atlas's reference, so the creation reference is dropped.
    texture->release();
}

void FontAtlas::updateTextureContent(int startRow, int height)
{
    Texture2D* page = getTexture(_currentPage);
    // Clamped to the page: startRow 500 with height 30 uploads 12 rows.
    height = std::min(height, CacheTextureHeight - startRow);
    if (!page || height <= 0 || startRow < 0)
        return;
    // 1 or 2, recovered from the buffer size: 524288 / 262144 gives 2.
    const int bytesPerPixel = _currentPageDataSize / (CacheTextureWidth * CacheTextureHeight);
    // With 2 bytes per pixel, row 100 starts at byte 100 * 512 * 2 = 102400.
    page->updateWithData(_currentPageData + static_cast<size_t>(startRow) * CacheTextureWidth * bytesPerPixel, 0,
                         startRow, CacheTextureWidth, height);
}

void FontAtlas::closePage(int& startRow)
{
    // The rest of the closing page is uploaded from its last unsent row down.
    updateTextureContent(startRow, CacheTextureHeight - startRow);
    _currentPageOrigX = 0.0f;
    _currentPageOrigY = 0.0f;
    _currLineHeight = 0;
    // The same buffer is reused for the next page, cleared so old glyphs do not show.
    std::fill(_currentPageData, _currentPageData + _currentPageDataSize, 0);
    ++_currentPage;
    Texture2D* texture =
        makePage(_currentPageData, _currentPageDataSize, _fontFreeType->getOutlineSize() > 0.0f, _antialiasEnabled);
    if (texture)
    {
        addTexture(texture, _currentPage);
        texture->release();
    }
    // Rows of the new page are now counted from its top.
    startRow = 0;
}

void FontAtlas::conversionU32TOGB2312(const std::u32string& u32Text,
                                      std::unordered_map<unsigned int, unsigned int>& charCodeMap)
{
    const size_t count = u32Text.length();
    // Two bytes per character, zero-filled; when no conversion runs, every character at or above
    // 256 maps to code 0.
    std::string gb(count * 2, '\0');
    const uint32_t encoding = _fontFreeType->getEncoding();
    if (encoding == FT_ENCODING_GB2312)
    {
        if (!_iconv)
        {
            iconv_t handle = iconv_open("GBK//TRANSLIT", "UTF-32LE");
            // iconv_open reports failure as (iconv_t)-1; the handle is kept for later calls and
            // closed in the destructor.
            _iconv = handle == reinterpret_cast<iconv_t>(-1) ? nullptr : handle;
        }
        if (!_iconv)
        {
            log("conversion from utf32 to gb2312 not available");
        }
        else
        {
            std::u32string copy = u32Text; // iconv takes a non-const input
            char* in = reinterpret_cast<char*>(&copy[0]);
            // Four bytes per UTF-32 character.
            size_t inLeft = count * 4;
            char* out = &gb[0];
            size_t outLeft = gb.size();
            // Bytes iconv does not write stay zero.
            iconv(toIconv(_iconv), &in, &inLeft, &out, &outLeft);
        }
    }
    else
    {
        log("Unsupported encoding:%d", static_cast<int>(encoding));
    }

    // The walk assumes one output byte per character below 256 and two for others: for "A" then a
    // CJK character, the second code is gb[1] * 256 + gb[2].
    size_t index = 0;
    for (char32_t c : u32Text)
    {
        if (c < 256)
        {
            // Characters below 256 are used as their own code.
            charCodeMap[c] = c;
            index += 1;
        }
        else
        {
            charCodeMap[c] = static_cast<unsigned char>(gb[index]) * 256u + static_cast<unsigned char>(gb[index + 1]);
            index += 2;
        }
    }
}

void FontAtlas::findNewCharacters(const std::u32string& u32Text,
                                  std::unordered_map<unsigned int, unsigned int>& charCodeMap)
{
    std::u32string newChars;
    // With no definitions yet, every character is new.
    if (_letterDefinitions.empty())
    {
        newChars = u32Text;
    }
    else
    {
        for (char32_t c : u32Text)
            if (_letterDefinitions.find(c) == _letterDefinitions.end())
                newChars.push_back(c);
    }
    // Characters already defined, and duplicates, which collapse in the map, add nothing.
    if (newChars.empty())
        return;

    const uint32_t encoding = _fontFreeType->getEncoding();
    if (encoding == FT_ENCODING_UNICODE)
    {
        for (char32_t c : newChars)
            charCodeMap[c] = c;
    }
    else if (encoding == FT_ENCODING_GB2312)
    {
        conversionU32TOGB2312(newChars, charCodeMap);
    }
    else
    {
        log("FontAtlas::findNewCharacters: Unsupported encoding:%d", static_cast<int>(encoding));
    }
}

bool FontAtlas::prepareLetterDefinitions(const std::u32string& utf32Text)
{
    if (!_fontFreeType)
        return false;
    if (!_currentPageData)
        reinit();
    if (!_currentPageData)
        return false;

    std::unordered_map<unsigned int, unsigned int> codeMap;
    findNewCharacters(utf32Text, codeMap);
    if (codeMap.empty())
        return false;

    // The first row drawn into during this call; closePage moves it to 0 on a new page.
    int startRow = static_cast<int>(_currentPageOrigY);
    const int padding = _letterPadding, extend = _letterEdgeExtend;
    const int halfPadding = padding / 2, halfExtend = extend / 2;
    // Letter positions and sizes are stored in points, the page's pixels divided by this factor.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float pageWidth = static_cast<float>(CacheTextureWidth);
    const float pageHeight = static_cast<float>(CacheTextureHeight);

    for (const auto& entry : codeMap)
    {
        long bitmapWidth = 0, bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        // Fills the bitmap size, the glyph box and the advance for the font code.
        unsigned char* bitmap = _fontFreeType->getGlyphBitmap(entry.second, bitmapWidth, bitmapHeight, rect, xAdvance);

        FontLetterDefinition letter;
        bool placed = false;
        if (bitmap && bitmapWidth > 0 && bitmapHeight > 0)
        {
            // The letter's box grows by the padding and the edge extend.
            letter.width = rect.size.width + padding + extend;
            letter.height = rect.size.height + padding + extend;
            // The room the image takes on the page: its own size may exceed its box.
            const float cellWidth = std::max(letter.width, static_cast<float>(bitmapWidth + padding + extend));
            const float cellHeight = std::max(letter.height, static_cast<float>(bitmapHeight + padding + extend));
            // A glyph larger than a whole page is logged and stored like a glyph with no image.
            if (cellWidth > pageWidth || cellHeight > pageHeight)
            {
                log("FontAtlas: glyph %u of %ld x %ld pixels does not fit a page", entry.second, bitmapWidth,
                    bitmapHeight);
            }
            else
            {
                // The glyph does not fit the rest of the row: the next row starts below the
                // tallest glyph of this one.
                if (_currentPageOrigX + cellWidth > pageWidth)
                {
                    _currentPageOrigY += _currLineHeight;
                    _currLineHeight = 0;
                    _currentPageOrigX = 0.0f;
                    // The page closes when less than a full line is left: at row 490 with a line
                    // height of 22, padding 0 and extend 2, 514 reaches 512.
                    if (_currentPageOrigY + _lineHeight + padding + extend >= pageHeight)
                        closePage(startRow);
                }
                // Covers a glyph taller than a line at the bottom of the page.
                if (_currentPageOrigY + cellHeight > pageHeight)
                    closePage(startRow);
                _currLineHeight = std::max(_currLineHeight, static_cast<int>(bitmapHeight) + padding + extend);
                // The image is drawn half the extend in from the cell's corner.
                _fontFreeType->renderCharAt(_currentPageData, static_cast<int>(_currentPageOrigX + halfExtend),
                                            static_cast<int>(_currentPageOrigY + halfExtend), bitmap, bitmapWidth,
                                            bitmapHeight);
                bitmap = nullptr;

                letter.validDefinition = true;
                letter.offsetX = rect.origin.x - halfPadding - halfExtend;
                // Offsets are moved back by half the padding and half the extend, so the box stays
                // on the glyph; the y offset is measured from the ascender.
                letter.offsetY = _fontAscender + rect.origin.y - halfPadding - halfExtend;
                letter.U = _currentPageOrigX / scale;
                letter.V = _currentPageOrigY / scale;
                letter.width /= scale;
                letter.height /= scale;
                letter.textureID = _currentPage;
                // One pixel of gap is left before the next cell.
                _currentPageOrigX += cellWidth + 1;
                placed = true;
            }
        }
        if (!placed)
        {
            _fontFreeType->releaseGlyphBitmap(bitmap);
            letter = FontLetterDefinition();
            // A glyph with no image but a nonzero advance is still valid, so it moves the pen
            // without drawing.
            letter.validDefinition = xAdvance != 0;
            _currentPageOrigX += 1;
        }
        letter.xAdvance = xAdvance;
        // Stored under the character, not the font code it was looked up by.
        _letterDefinitions[entry.first] = letter;
    }

    // Uploads from startRow through the bottom of the current row.
    updateTextureContent(startRow, static_cast<int>(_currentPageOrigY - startRow + _currLineHeight));
    return true;
}

} // namespace tessera
