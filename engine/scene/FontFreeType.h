#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Geometry.h"
#include "scene/Font.h"
#include "scene/TTFConfig.h"

struct FT_FaceRec_;
struct FT_StrokerRec_;
struct FT_BBox_;

namespace tessera {

// An outline font file (TrueType and the other formats FreeType reads,
// including the compact glyph store) at one pixel size and one style: plain
// anti-aliased glyphs, glyphs with an outline (two channels: outline, fill),
// or distance-field glyphs. The file's bytes are read once per name and
// shared; glyphs are rendered into the font's FontAtlas as texts need them.
//
// FreeType's library lives from the first font until shutdownFreeType. Fonts
// still alive then lose their face with it: they belong to the library's
// generation and answer no glyphs afterwards instead of touching a freed face.
class FontFreeType : public Font
{
public:
    // The margin a distance-field glyph gets on each side, pixels.
    static const int DistanceMapSpread;

    // Null when the file cannot be read or opened, no character map can be
    // selected or the size cannot be set. `customGlyphs` is used only with
    // GlyphCollection::CUSTOM.
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);

    // Opens the library when it is not open; false when FreeType fails.
    static bool initFreeType();
    // Closes the library with every face and stroker made from it and empties
    // the font-data cache; the next font opens a fresh library.
    static void shutdownFreeType();
    static bool isFreeTypeInitialized();
    // Fonts holding the cached bytes of a file name (0 when none are cached).
    static unsigned getFontDataReferenceCount(const std::string& fontName);

    // The font's atlas, created on the first call (the caller owns it); the
    // glyph collection, unless dynamic, is rendered into it then.
    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override { return _lineHeight; }

    // Kerning of a pair in whole pixels; 0 when either has no glyph.
    int getHorizontalKerningForChars(uint64_t firstChar, uint64_t secondChar) const;
    // The scaled ascender in whole pixels.
    int getFontAscender() const;
    // 8-bit coverage of a character, one byte per pixel, rows top first, with
    // its box (origin x = left bearing, origin y = minus the top bearing) and
    // advance, pixels. With an outline the image has two bytes per pixel
    // (outline, fill), is the caller's (renderCharAt frees it) and its box
    // covers both. Otherwise the bytes are the font's, valid until the next
    // glyph. Null, with a zero box and advance, when the glyph cannot be had.
    unsigned char* getGlyphBitmap(uint64_t theChar, long& outWidth, long& outHeight, Rect& outRect, int& xAdvance);
    // The stroked outline of a character rendered into a new 8-bit image
    // (new[]) of the box's size; null when the glyph has no outline.
    unsigned char* getGlyphBitmapWithOutline(uint64_t theChar, FT_BBox_& bbox);
    // Gives back an image getGlyphBitmap returned that is not handed to
    // renderCharAt (only outline images are the caller's).
    void releaseGlyphBitmap(unsigned char* bitmap) const;
    // Copies a glyph image into a 512-pixel-wide page at (posX, posY), in the
    // page's own format; nothing is written outside the 512 x 512 page.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);
    // The distance field of an 8-bit image: (width + 6) x (height + 6) bytes,
    // the image centred, from ccMalloc (free with ccFree).
    static unsigned char* makeDistanceMap(const unsigned char* img, long width, long height);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    float getOutlineSize() const { return _outlineSize; }
    // The FreeType encoding tag of the selected character map ("unic", "gb  ", ...).
    uint32_t getEncoding() const { return _encoding; }
    const std::string& getFontName() const { return _fontName; }
    // Whether the face keeps its glyphs in the compact glyph store.
    bool isCompactGlyphStore() const;

protected:
    friend class FontAtlas;

    FontFreeType(bool distanceFieldEnabled = false, int outline = 0);
    ~FontFreeType() override;
    bool createFontObject(const std::string& fontName, float fontSize);
    void setGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);

    // The face and stroker, or null once the library they came from is gone.
    FT_FaceRec_* face() const;
    FT_StrokerRec_* stroker() const;
    bool loadPlainGlyph(uint64_t theChar, int loadFlags, const unsigned char*& pixels, long& width, long& height,
                        Rect& rect, int& xAdvance);
    // Logs a glyph whose image would exceed _glyphLimit; false.
    bool refuseLargeGlyph(uint64_t theChar, long width, long rows) const;

    FT_FaceRec_* _fontRef = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    uint32_t _encoding;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;
    int _lineHeight = 0;
    // Widest and tallest glyph image drawn, from the requested size (createFontObject).
    long _glyphLimit = 0;
    FontAtlas* _fontAtlas = nullptr;
    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    std::string _customGlyphs;

    // The library generation the face, stroker and cached bytes belong to.
    unsigned _generation = 0;
    bool _holdsFontData = false;
    // Pixels of the last glyph when FreeType's own bitmap cannot be used as
    // it is (compact-store glyphs, other pixel modes, padded rows).
    std::vector<unsigned char> _glyphPixels;
};

} // namespace tessera
