#pragma once

#include <string>

namespace tessera {

enum class GlyphCollection
{
    DYNAMIC = 0,
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3,
};

// A glyph list that a configuration owns. It reads and assigns as a C string, so
// code treating the field as `const char*` keeps working, but assigning copies
// the text: a configuration never points into a buffer its filler may free (a
// script string, a temporary).
class GlyphText
{
public:
    GlyphText() = default;
    explicit GlyphText(const char* text) { *this = text; }
    GlyphText& operator=(const char* text)
    {
        _isNull = text == nullptr;
        _text = text ? text : "";
        return *this;
    }
    operator const char*() const { return _isNull ? nullptr : _text.c_str(); }

private:
    std::string _text;
    bool _isNull = true;
};

// What an outline-font label asks of its font: file, size and glyph set. It keys
// the font atlas cache.
typedef struct _ttfConfig
{
    std::string fontFilePath;
    // The size the glyphs are rasterised at.
    float fontSize;
    // The size the caller asked for; the auto scale-down halves only fontSize.
    float requestedFontSize;
    GlyphCollection glyphs;
    GlyphText customGlyphs;
    bool distanceFieldEnabled;
    int outlineSize;
    bool italics;
    bool bold;
    bool underline;
    bool strikethrough;

    _ttfConfig(const std::string& filePath = "", float size = 12,
               GlyphCollection glyphCollection = GlyphCollection::DYNAMIC, const char* customGlyphCollection = nullptr,
               bool useDistanceField = false, int outline = 0, bool useItalics = false, bool useBold = false,
               bool useUnderline = false, bool useStrikethrough = false)
        : fontFilePath(filePath), fontSize(size), requestedFontSize(size), glyphs(glyphCollection),
          customGlyphs(customGlyphCollection), distanceFieldEnabled(useDistanceField), outlineSize(outline),
          italics(useItalics), bold(useBold), underline(useUnderline), strikethrough(useStrikethrough)
    {}
} TTFConfig;

} // namespace tessera
