#pragma once

#include <sys/types.h>
#include <unordered_map>

#include "core/Ref.h"

namespace tessera {

class Font;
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
// Font and shared through the FontAtlasCache. So far the fixed atlases that
// character-map fonts fill once; the pages outline fonts render on demand
// come with them.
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

    // Retains the texture under the page slot (one already there is
    // overwritten without release).
    void addTexture(Texture2D* texture, int slot);
    Texture2D* getTexture(int slot);
    const std::unordered_map<ssize_t, Texture2D*>& getTextures() const { return _atlasTextures; }

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float newHeight) { _lineHeight = newHeight; }
    Font* getFont() const { return _font; }

    // Nearest filtering on every page, once.
    void setAliasTexParameters();
    // Releases every page and empties the page map.
    void releaseTextures();

protected:
    friend class FontAtlasCache;

    std::unordered_map<ssize_t, Texture2D*> _atlasTextures;
    std::unordered_map<char32_t, FontLetterDefinition> _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font = nullptr;
    bool _antialiasEnabled = true;
};

} // namespace tessera
