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

// What an outline-font label asks of its font: file, size and glyph set. It keys
// the font atlas cache. customGlyphs is not owned: whoever fills it keeps the text
// alive as long as the configuration is used.
typedef struct _ttfConfig
{
    std::string fontFilePath;
    // The size the glyphs are rasterised at.
    float fontSize;
    // The size the caller asked for; the auto scale-down halves only fontSize.
    float requestedFontSize;
    GlyphCollection glyphs;
    const char* customGlyphs;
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
