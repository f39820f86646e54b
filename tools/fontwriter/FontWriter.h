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
    Unicode, // platform 3, encoding 1
    GB2312,  // platform 3, encoding 3 (PRC); codes are GB2312 double bytes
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
    // Marked fonts keep a small "glyf" table so FreeType treats them as
    // scalable outline fonts.
    bool keepGlyfTable = true;
};

// The whole font file.
std::string writeFont(const FontSpec& spec);

// Big-endian helpers for hand-made tables and records.
std::string be16(int value);
std::string be32(uint32_t value);
std::string byte(int value);

// A closed polygon of on-curve points.
Contour polygon(std::initializer_list<std::pair<int, int>> points);
// An axis-aligned rectangle, clockwise (TrueType's fill direction).
Contour rectangle(int x0, int y0, int x1, int y1);

} // namespace fontwriter
