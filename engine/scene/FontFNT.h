#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "scene/Font.h"

namespace tessera {

// One character of a bitmap font: its rectangle on the page image (pixels),
// drawing offsets and advance.
struct _BMFontDef
{
    unsigned int charID = 0;
    Rect rect;
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};

struct _BMFontPadding
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The parsed form of a ".fnt" file, text or binary ("BMF"): one page image,
// per-character rectangles and kerning pairs. Every read is bounds-checked;
// a file that breaks the format logs "tessera: Error parsing FNTfile %s" and
// gives no configuration.
class BMFontConfiguration : public Ref
{
public:
    // Autoreleased; null when the file is missing, empty or malformed.
    static BMFontConfiguration* create(const std::string& FNTfile);

    // The character set the parse made (owned by the configuration), or null.
    std::set<unsigned int>* parseConfigFile(const std::string& controlFile);
    std::set<unsigned int>* parseBinaryConfigFile(const unsigned char* pData, unsigned long size,
                                                  const std::string& controlFile);

    const std::string& getAtlasName() const { return _atlasName; }
    std::set<unsigned int>* getCharacterSet() const { return _characterSet; }
    // Kerning key of a pair: first << 32 | second.
    static uint64_t kerningKey(uint32_t first, uint32_t second) { return uint64_t(first) << 32 | second; }

    std::unordered_map<int, _BMFontDef> _fontDefDictionary;
    int _commonHeight = 0;
    _BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<uint64_t, int> _kerningDictionary;
    std::set<unsigned int>* _characterSet = nullptr;
    int _fontSize = 0;

protected:
    BMFontConfiguration() = default;
    ~BMFontConfiguration() override;

    bool parseTextLine(const std::string& line, const std::string& fntFile);
    bool parseInfoArguments(const std::string& line);
    bool parseCommonArguments(const std::string& line);
    bool parseImageFileName(const std::string& line, const std::string& fntFile);
    bool parseCharacterDefinition(const std::string& line, unsigned int& charID);
    bool parseKerningEntry(const std::string& line);
};

// The cached configuration of a ".fnt" file name, parsed on first use; null
// when it cannot be parsed.
BMFontConfiguration* FNTConfigLoadFile(const std::string& file);

// The bitmap font that serves a configuration to labels: one fixed atlas over
// the page image, and kerning.
class FontFNT : public Font
{
public:
    // Null when the configuration or its page image cannot be loaded. The
    // offset (pixels) moves every glyph on the page.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Drops every cached configuration; the next use parses again.
    static void purgeCachedData();

    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    FontAtlas* createFontAtlas() override;

    // The size labels draw at; the atlas scales its line height by it.
    void setFontSize(float fontSize) { _fontSize = fontSize; }
    int getOriginalFontSize() const;
    const BMFontConfiguration* getConfiguration() const { return _configuration; }

protected:
    FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset);
    ~FontFNT() override;

    int getHorizontalKerningForChars(char32_t firstChar, char32_t secondChar) const;

    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
    float _fontSize = 0.0f;
};

} // namespace tessera
