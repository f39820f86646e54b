#pragma once

#include <string>
#include <sys/types.h>
#include <unordered_map>

#include "core/Ref.h"

namespace tessera {

class Font;
class FontFreeType;
class Texture2D;

// Where one character lies on which page of an atlas.
struct FontLetterDefinition
{
    // Top-left corner of the glyph on its page and the cell size, in points.
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // The cell's top-left corner against the pen and the line's top, pixels.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int textureID = 0;
    bool validDefinition = false;
    int xAdvance = 0;
};

// Texture pages and letter definitions that glyph labels draw from, made by a
// Font and shared through the FontAtlasCache. Bitmap and character-map fonts
// fill their atlas once; an outline font's atlas renders the characters texts
// bring into 512 x 512 pages as they come, uploading only the rows that
// changed.
class FontAtlas : public Ref
{
public:
    static const int CacheTextureWidth;
    static const int CacheTextureHeight;
    static const char* const CMD_PURGE_FONTATLAS;
    static const char* const CMD_RESET_FONTATLAS;

    // Retains the font.
    explicit FontAtlas(Font& theFont);
    ~FontAtlas() override;

    // Stores or replaces the definition.
    void addLetterDefinition(char32_t utf32Char, const FontLetterDefinition& letterDefinition);
    // Copies a known character's definition and returns its valid flag; false
    // (out untouched) for an unknown one.
    bool getLetterDefinitionForChar(char32_t utf32Char, FontLetterDefinition& letterDefinition) const;
    // Outline fonts only: renders the characters of the text that have no
    // definition yet; true when any were added.
    bool prepareLetterDefinitions(const std::u32string& utf32Text);

    // Retains the texture under the page slot (one already there is
    // overwritten without release).
    void addTexture(Texture2D* texture, int slot);
    // The page of a slot, or null (nothing is added for a missing slot).
    Texture2D* getTexture(int slot) const;
    const std::unordered_map<ssize_t, Texture2D*>& getTextures() const { return _atlasTextures; }

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float newHeight) { _lineHeight = newHeight; }
    Font* getFont() const { return _font; }
    // The outline font's file name without its folders; empty for other fonts.
    std::string getFontName() const;

    // Multiplies sizes, offsets and advances of every definition (the label's
    // shrink loop works on a copy).
    void scaleFontLetterDefinition(float scale);
    // The whole table, for the shrink loop to keep and put back.
    const std::unordered_map<char32_t, FontLetterDefinition>& getLetterDefinitions() const
    {
        return _letterDefinitions;
    }
    void setLetterDefinitions(const std::unordered_map<char32_t, FontLetterDefinition>& definitions)
    {
        _letterDefinitions = definitions;
    }
    // Nearest filtering on every page, now and for pages made later.
    void setAliasTexParameters();
    // Throws away pages and definitions and starts a fresh page 0.
    void reset();
    // Outline fonts: reset, then tells the labels through CMD_PURGE_FONTATLAS
    // and CMD_RESET_FONTATLAS (this atlas as user data).
    void purgeTexturesAtlas();
    // Releases every page and empties the page map.
    void releaseTextures();

protected:
    friend class FontAtlasCache;
    friend class FontFreeType;

    void reinit();
    // New characters of the text and their glyph codes in the font's encoding.
    void findNewCharacters(const std::u32string& u32Text, std::unordered_map<unsigned int, unsigned int>& charCodeMap);
    void conversionU32TOGB2312(const std::u32string& u32Text,
                               std::unordered_map<unsigned int, unsigned int>& charCodeMap);
    // Uploads the current page and starts an empty one.
    void closePage(int& startRow);
    void updateTextureContent(int startRow, int height);

    std::unordered_map<ssize_t, Texture2D*> _atlasTextures;
    std::unordered_map<char32_t, FontLetterDefinition> _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font = nullptr;
    FontFreeType* _fontFreeType = nullptr;
    void* _iconv = nullptr;

    int _currentPage = 0;
    unsigned char* _currentPageData = nullptr;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    int _currLineHeight = 0;
    int _letterPadding = 0;
    int _letterEdgeExtend = 0;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
};

} // namespace tessera
