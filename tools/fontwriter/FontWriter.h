#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small TrueType writer for the font tests and benchmarks: plain outline
// fonts, fonts whose glyphs live in the compact glyph store ("FTFH"/"FTFG",
// marked in "head"), and fonts with only a GB2312 character map. Every font
// the tests use is made here, so no font file of anyone else's is needed.
namespace fontwriter {

struct Point
{
    int x = 0;
    int y = 0;
    bool onCurve = true;
};

using Contour = std::vector<Point>;

struct Glyph
{
    std::vector<Contour> contours; // "glyf" outline, font units, y up
    uint16_t advance = 0;
    // The glyph's record in "FTFG" (marked fonts only; empty = empty glyph).
    std::string storeRecord;
};

struct KernPair
{
    uint16_t left = 0;
    uint16_t right = 0;
    int16_t value = 0;
};

enum class CharMap
{
    Unicode,  // platform 3, encoding 1
    GB2312,   // platform 3, encoding 3 (PRC); codes are GB2312 double bytes
    ShiftJIS, // platform 3, encoding 2
    None,
};

struct FontSpec
{
    std::string family = "TesseraTest";
    uint16_t unitsPerEm = 1024;
    int16_t ascender = 768;
    int16_t descender = -256;
    int16_t lineGap = 0;
    std::vector<Glyph> glyphs; // glyph 0 is .notdef
    CharMap charMap = CharMap::Unicode;
    std::vector<std::pair<uint32_t, uint16_t>> codes; // character code -> glyph
    std::vector<KernPair> kerning;

    // Compact glyph store: when set, "head" carries the mark, "loca" addresses
    // the records in "FTFG", and "FTFH" holds these bytes as given.
    bool marked = false;
    std::string storeHeader;
    // Leaves "FTFG" out (a broken marked font); "FTFH" is left out when
    // storeHeader is empty.
    bool omitGlyphStore = false;
    // A marked font may keep a (dummy) "glyf" table as well.
    bool keepGlyfTable = false;
};

// The whole font file.
std::string writeFont(const FontSpec& spec);

// Big-endian helpers for hand-made tables and records.
std::string be16(int value);
std::string be32(uint32_t value);
std::string byte(int value);

// "FTFH" of the compact glyph store.
struct StoreHeader
{
    uint32_t version = 0x10000;
    uint32_t glyphCount = 0;
    int shift = 10;
    int gridSize = -1; // 1 << shift when negative
    int transformWidth = 2;
    int coordWidth = 2;
    int originX = 0;
    int originY = 0;
    int firstSize = 8;
    std::vector<uint8_t> modes = {0}; // one per pixel size from firstSize
    uint32_t overrideFirst = 0;
    std::vector<uint8_t> overrides;
};
std::string storeHeader(const StoreHeader& header);

// A signed value of a store width (1 byte, else 2).
std::string storeValue(int value, int width);
// One store outline element without anchors holding the glyph's contours, y
// measured down from `top` (font units); M bit 6 set when `more` parts follow.
std::string storeElement(const Glyph& glyph, int top, int coordWidth = 2, bool more = false);
// The same font with its outlines in the store instead of "glyf" (grid of
// units-per-em, no grid fitting).
FontSpec markedTwin(const FontSpec& plain);

// A closed polygon of on-curve points.
Contour polygon(std::initializer_list<std::pair<int, int>> points);
// An axis-aligned rectangle, clockwise (TrueType's fill direction).
Contour rectangle(int x0, int y0, int x1, int y1);

} // namespace fontwriter
