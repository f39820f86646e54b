/*
 * Builds TrueType font files in memory as byte strings for tests. The big-endian helpers encode
 * every integer. Separate builders produce the glyph outlines and the "cmap", "kern" and "name"
 * tables. writeFont collects every table in a map keyed by tag, then emits the directory with
 * checksums and 4-byte-aligned offsets. For marked fonts, markedTwin first stores each glyph's
 * store record and a store header, and writeFont copies those records into "FTFG" in place of
 * "glyf". Glyph order in spec.glyphs fixes glyph ids across "loca", "hmtx" and the store.
 */
#include "fontwriter/FontWriter.h"

#include <algorithm>
#include <climits>
#include <map>

namespace fontwriter {

// Keeps only the low 16 bits, so negatives come out in two's complement (-100 gives FF 9C) and
// values above 65535 wrap silently.
std::string be16(int value)
{
    std::string out(2, '\0');
    out[0] = static_cast<char>((value >> 8) & 0xFF);
    out[1] = static_cast<char>(value & 0xFF);
    return out;
}

std::string be32(uint32_t value)
{
    std::string out(4, '\0');
    // Most significant byte first: i = 0 shifts by 24, so 0x00010000 becomes 00 01 00 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return out;
}

std::string byte(int value) { return std::string(1, static_cast<char>(value & 0xFF)); }

std::string storeHeader(const StoreHeader& h)
{
    // A negative gridSize means 1 << shift; with the default shift of 10 the grid is 1024.
    const int grid = h.gridSize < 0 ? (1 << h.shift) : h.gridSize;
    std::string out = be32(h.version) + be32(h.glyphCount) + be16(grid) + byte(h.shift);
    // transformWidth fills the high nibble and coordWidth the low one, so the defaults 2 and 2
    // give 0x22; both must stay below 16 to keep the nibbles apart.
    out += byte(h.transformWidth << 4 | h.coordWidth) + be16(h.originX) + be16(h.originY);
    // Writes the first and last pixel size covered by modes: firstSize 8 with one mode gives 8 and
    // 8.
    out += byte(h.firstSize) + byte(h.firstSize + static_cast<int>(h.modes.size()) - 1);
    for (uint8_t m : h.modes)
        out += byte(m);
    // The override count is always written; the first code and the override bytes follow only when
    // there are any.
    out += be32(static_cast<uint32_t>(h.overrides.size()));
    if (!h.overrides.empty())
    {
        out += be32(h.overrideFirst);
        for (uint8_t o : h.overrides)
            out += byte(o);
    }
    return out;
}

// Any width other than 1 writes two bytes.
std::string storeValue(int value, int width) { return width == 1 ? byte(value) : be16(value); }

std::string storeElement(const Glyph& glyph, int top, int coordWidth, bool more)
{
    std::string points, flags;
    int count = 0;
    for (const Contour& c : glyph.contours)
        for (size_t i = 0; i < c.size(); ++i)
        {
            // Stores y as top - y, so y runs downward from top: with top 768, a point at y 700 is
            // stored as 68.
            points += storeValue(c[i].x, coordWidth) + storeValue(top - c[i].y, coordWidth);
            // Bit 0 marks an on-curve point and bit 7 marks the last point of each contour, which
            // is how a reader splits the flat point list back into contours.
            flags += byte((c[i].onCurve ? 1 : 0) | (i + 1 == c.size() ? 0x80 : 0));
            ++count;
        }
    // The header byte is 0x80, plus 0x40 when more parts follow, then a zero byte and the point
    // count over all contours; all coordinates come before all flags.
    return byte(0x80 | (more ? 0x40 : 0)) + byte(0) + be16(count) + points + flags;
}

FontSpec markedTwin(const FontSpec& plain)
{
    FontSpec twin = plain;
    twin.marked = true;
    for (Glyph& g : twin.glyphs)
        g.storeRecord = g.contours.empty() ? std::string() : storeElement(g, plain.ascender);
    StoreHeader header;
    header.glyphCount = static_cast<uint32_t>(plain.glyphs.size());
    int shift = 0;
    // shift becomes the smallest with 1 << shift >= unitsPerEm: 1024 gives 10 and 1000 also gives
    // 10, so the grid is the power of two at or above units per em.
    while ((1 << shift) < plain.unitsPerEm)
        ++shift;
    header.shift = shift;
    twin.storeHeader = storeHeader(header);
    return twin;
}

Contour polygon(std::initializer_list<std::pair<int, int>> points)
{
    Contour contour;
    for (const auto& p : points)
        contour.push_back({p.first, p.second, true});
    return contour;
}

// Corners go (x0,y0), (x0,y1), (x1,y1), (x1,y0); with y up and x0 < x1, y0 < y1 that runs
// clockwise.
Contour rectangle(int x0, int y0, int x1, int y1) { return polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}); }

namespace {

struct Box
{
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // Tells "no point seen yet" apart from a real box at the origin.
    bool empty = true;
};

Box boxOf(const Glyph& glyph)
{
    Box box;
    for (const Contour& c : glyph.contours)
        for (const Point& p : c)
        {
            if (box.empty)
            {
                // The first point seeds all four edges so the zero defaults cannot pull the
                // minimum or maximum.
                box = {p.x, p.y, p.x, p.y, false};
                continue;
            }
            box.xMin = std::min(box.xMin, p.x);
            box.yMin = std::min(box.yMin, p.y);
            box.xMax = std::max(box.xMax, p.x);
            box.yMax = std::max(box.yMax, p.y);
        }
    return box;
}

std::string pad4(std::string data)
{
    // Appends zero bytes until the length is a multiple of 4: 13 bytes become 16.
    while (data.size() % 4)
        data += '\0';
    return data;
}

std::string glyfRecord(const Glyph& glyph)
{
    // An empty glyph gets a zero-length record, so its two "loca" offsets are equal.
    if (glyph.contours.empty())
        return std::string();
    const Box box = boxOf(glyph);
    std::string out = be16(static_cast<int>(glyph.contours.size()));
    out += be16(box.xMin) + be16(box.yMin) + be16(box.xMax) + be16(box.yMax);
    // Each end index is the running last point index: contours of 4 and 3 points give 3 and 6.
    int end = -1;
    for (const Contour& c : glyph.contours)
    {
        end += static_cast<int>(c.size());
        out += be16(end);
    }
    out += be16(0); // no instructions
    std::string xs, ys;
    // Deltas run from (0,0) through every point of every contour, each relative to the previous
    // point even across contour boundaries.
    int lastX = 0, lastY = 0;
    for (const Contour& c : glyph.contours)
        for (const Point& p : c)
        {
            out += byte(p.onCurve ? 1 : 0); // 16-bit signed deltas for both axes
            xs += be16(p.x - lastX);
            ys += be16(p.y - lastY);
            lastX = p.x;
            lastY = p.y;
        }
    return pad4(out + xs + ys);
}

// Format 4 with one segment per run of consecutive codes and glyphs.
std::string cmapFormat4(std::vector<std::pair<uint32_t, uint16_t>> codes)
{
    // Sorting by code, then glyph, makes consecutive codes adjacent so runs can be merged.
    std::sort(codes.begin(), codes.end());
    struct Segment
    {
        uint32_t start, end;
        int delta;
    };
    std::vector<Segment> segments;
    for (const auto& c : codes)
    {
        // Codes at or above 0xFFFF are dropped: they do not fit 16 bits, and 0xFFFF belongs to the
        // closing segment.
        if (c.first >= 0xFFFF)
            continue;
        const int delta = static_cast<int>(c.second) - static_cast<int>(c.first);
        // A code extends the current run only when it follows the previous end and keeps the same
        // delta: codes 65, 66, 67 mapped to glyphs 3, 4, 5 all have delta -62 and form one
        // segment.
        if (!segments.empty() && segments.back().end + 1 == c.first && segments.back().delta == delta)
            segments.back().end = c.first;
        else
            segments.push_back({c.first, c.first, delta});
    }
    // The closing segment's delta of 1 maps 0xFFFF to glyph 0, since 0xFFFF + 1 wraps to 0 in 16
    // bits.
    segments.push_back({0xFFFF, 0xFFFF, 1});
    const int segCount = static_cast<int>(segments.size());
    int searchRange = 2, entrySelector = 0;
    // Both sides are doubled, so searchRange ends as twice the largest power of two not above
    // segCount: with 3 segments it becomes 4 and entrySelector 1.
    while (searchRange * 2 <= segCount * 2)
    {
        searchRange *= 2;
        ++entrySelector;
    }
    std::string ends, starts, deltas, offsets;
    for (const Segment& s : segments)
    {
        ends += be16(static_cast<int>(s.end));
        starts += be16(static_cast<int>(s.start));
        // Deltas are stored modulo 65536, so -62 is written as 0xFFC2.
        deltas += be16(s.delta);
        // With every range offset zero, the glyph id is always code + delta.
        offsets += be16(0);
    }
    std::string body = be16(segCount * 2) + be16(searchRange) + be16(entrySelector) + be16(segCount * 2 - searchRange) +
                       ends + be16(0) + starts + deltas + offsets;
    // The length includes the 6 bytes of format, length and language that precede the body.
    return be16(4) + be16(static_cast<int>(body.size()) + 6) + be16(0) + body;
}

std::string cmapTable(const FontSpec& spec)
{
    if (spec.charMap == CharMap::None)
        return be16(0) + be16(0);
    // Unicode maps to encoding 1, GB2312 to 3, and everything else (ShiftJIS) to 2; the codes
    // themselves are written exactly as given.
    const int encoding = spec.charMap == CharMap::Unicode ? 1 : spec.charMap == CharMap::GB2312 ? 3 : 2;
    // The single record's offset of 12 is the 4-byte header plus one 8-byte record, so the
    // subtable follows immediately.
    return be16(0) + be16(1) + be16(3) + be16(encoding) + be32(12) + cmapFormat4(spec.codes);
}

std::string kernTable(const FontSpec& spec)
{
    std::vector<KernPair> pairs = spec.kerning;
    std::sort(pairs.begin(), pairs.end(), [](const KernPair& a, const KernPair& b) {
        // Orders pairs by a combined key with left in the high 16 bits and right in the low 16
        // bits.
        return (uint32_t(a.left) << 16 | a.right) < (uint32_t(b.left) << 16 | b.right);
    });
    const int n = static_cast<int>(pairs.size());
    int searchRange = 1, entrySelector = 0;
    // searchRange becomes the largest power of two not above n: with n = 5 it is 4, entrySelector
    // 2 and rangeShift (5 - 4) * 6 = 6.
    while (searchRange * 2 <= n)
    {
        searchRange *= 2;
        ++entrySelector;
    }
    std::string sub = be16(n) + be16(searchRange * 6) + be16(entrySelector) + be16((n - searchRange) * 6);
    for (const KernPair& p : pairs)
        sub += be16(p.left) + be16(p.right) + be16(p.value);
    // The subtable header holds version 0, a length that includes these 6 bytes, and coverage 1.
    sub = be16(0) + be16(static_cast<int>(sub.size()) + 6) + be16(0x0001) + sub;
    return be16(0) + be16(1) + sub;
}

std::string nameTable(const FontSpec& spec)
{
    auto utf16 = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii)
            out += be16(static_cast<unsigned char>(c));
        return out;
    };
    const std::string family = utf16(spec.family);
    const std::string style = utf16("Regular");
    // Format 0 with 2 records; string storage starts at 6 + 12 * 2 = 30, right after the records.
    std::string out = be16(0) + be16(2) + be16(6 + 12 * 2);
    out += be16(3) + be16(1) + be16(0x409) + be16(1) + be16(static_cast<int>(family.size())) + be16(0);
    // The style string is stored directly after the family string, so its offset is the family's
    // byte length.
    out += be16(3) + be16(1) + be16(0x409) + be16(2) + be16(static_cast<int>(style.size())) +
           be16(static_cast<int>(family.size()));
    return out + family + style;
}

} // namespace

std::string writeFont(const FontSpec& spec)
{
    const int numGlyphs = static_cast<int>(spec.glyphs.size());
    // A std::map keyed by tag makes the directory and the table data come out in ascending tag
    // order.
    std::map<std::string, std::string> tables;

    // Glyph data and its locations ("loca" long format).
    std::string glyphData;
    std::string loca;
    Box fontBox;
    int maxPoints = 0, maxContours = 0, maxAdvance = 0, minLsb = INT_MAX;
    std::string hmtx;
    for (const Glyph& g : spec.glyphs)
    {
        // Uses long "loca": each glyph's start offset is recorded before its data, and one final
        // end offset after the loop gives numGlyphs + 1 entries; glyph i spans loca[i] to
        // loca[i+1].
        loca += be32(static_cast<uint32_t>(glyphData.size()));
        glyphData += spec.marked ? g.storeRecord : glyfRecord(g);
        // The box always comes from the contours, even when the written record is a store record.
        const Box b = boxOf(g);
        if (!b.empty)
        {
            // The first non-empty box seeds fontBox so its zero defaults do not widen the bounds.
            if (fontBox.empty)
                fontBox = b;
            fontBox.xMin = std::min(fontBox.xMin, b.xMin);
            fontBox.yMin = std::min(fontBox.yMin, b.yMin);
            fontBox.xMax = std::max(fontBox.xMax, b.xMax);
            fontBox.yMax = std::max(fontBox.yMax, b.yMax);
            fontBox.empty = false;
        }
        int points = 0;
        for (const Contour& c : g.contours)
            points += static_cast<int>(c.size());
        maxPoints = std::max(maxPoints, points);
        maxContours = std::max(maxContours, static_cast<int>(g.contours.size()));
        maxAdvance = std::max(maxAdvance, static_cast<int>(g.advance));
        // An empty glyph's box is all zeros, so it contributes a left side bearing of 0 to both
        // hmtx and minLsb.
        minLsb = std::min(minLsb, b.xMin);
        hmtx += be16(g.advance) + be16(b.xMin);
    }
    loca += be32(static_cast<uint32_t>(glyphData.size()));
    // A font with no glyphs leaves minLsb at INT_MAX, so it is reset to 0.
    if (minLsb == INT_MAX)
        minLsb = 0;

    if (spec.marked)
    {
        // "FTFG" holds the concatenated store records that "loca" addresses.
        if (!spec.omitGlyphStore)
            tables["FTFG"] = glyphData;
        if (!spec.storeHeader.empty())
            tables["FTFH"] = spec.storeHeader;
        if (spec.keepGlyfTable)
            tables["glyf"] = std::string(4, '\0');
    }
    else
    {
        tables["glyf"] = glyphData;
    }
    tables["loca"] = loca;
    tables["hmtx"] = hmtx;

    std::string head = be32(0x00010000) + be32(0x00010000) + be32(0) + be32(0x5F0F3CF5);
    head += be16(0x000B) + be16(spec.unitsPerEm);
    head += be32(0) + be32(0) + be32(0) + be32(0); // created, modified
    head += be16(fontBox.xMin) + be16(fontBox.yMin) + be16(fontBox.xMax) + be16(fontBox.yMax);
    head += be16(0) + be16(8) + be16(2) + be16(1); // macStyle, lowestRecPPEM, direction hint, long loca
    // The last head field carries the mark for marked fonts and 0 for plain ones.
    head += be16(spec.marked ? 0x4654 : 0);
    tables["head"] = head;

    std::string hhea = be32(0x00010000) + be16(spec.ascender) + be16(spec.descender) + be16(spec.lineGap);
    // Writes advanceWidthMax, minLeftSideBearing, a minRightSideBearing of 0, and the font box's
    // xMax as xMaxExtent.
    hhea += be16(maxAdvance) + be16(minLsb) + be16(0) + be16(fontBox.xMax);
    hhea += be16(1) + be16(0) + be16(0) + be16(0) + be16(0) + be16(0) + be16(0) + be16(0);
    // numberOfHMetrics equals the glyph count, matching the one advance/lsb pair per glyph in
    // hmtx.
    hhea += be16(numGlyphs);
    tables["hhea"] = hhea;

    std::string maxp = be32(0x00010000) + be16(numGlyphs) + be16(maxPoints) + be16(maxContours);
    // Composite point and contour maxima are 0 and maxZones is 2; the remaining eight maxima are
    // written as 0.
    maxp += be16(0) + be16(0) + be16(2);
    for (int i = 0; i < 8; ++i)
        maxp += be16(0);
    tables["maxp"] = maxp;

    tables["cmap"] = cmapTable(spec);
    tables["name"] = nameTable(spec);
    // Post format 3 carries no glyph names; the underline position is -100 and its thickness 50.
    tables["post"] =
        be32(0x00030000) + be32(0) + be16(-100) + be16(50) + be32(0) + be32(0) + be32(0) + be32(0) + be32(0);
    if (!spec.kerning.empty())
        tables["kern"] = kernTable(spec);

    // Directory, then the tables in tag order, each on a 4-byte boundary.
    const int count = static_cast<int>(tables.size());
    int searchRange = 1, entrySelector = 0;
    // searchRange becomes the largest power of two not above count: with 11 tables it is 8,
    // entrySelector 3 and rangeShift 176 - 128 = 48.
    while (searchRange * 2 <= count)
    {
        searchRange *= 2;
        ++entrySelector;
    }
    std::string out = be32(0x00010000) + be16(count) + be16(searchRange * 16) + be16(entrySelector) +
                      be16(count * 16 - searchRange * 16);
    // The first table starts after the 12-byte header and 16 bytes per directory entry.
    uint32_t offset = static_cast<uint32_t>(12 + 16 * count);
    std::string body;
    for (const auto& t : tables)
    {
        const std::string padded = pad4(t.second);
        uint32_t sum = 0;
        // The checksum sums the padded data as big-endian 32-bit words, wrapping modulo 2^32.
        for (size_t i = 0; i < padded.size(); i += 4)
            sum += uint32_t(static_cast<unsigned char>(padded[i])) << 24 |
                   uint32_t(static_cast<unsigned char>(padded[i + 1])) << 16 |
                   uint32_t(static_cast<unsigned char>(padded[i + 2])) << 8 |
                   uint32_t(static_cast<unsigned char>(padded[i + 3]));
        // The length is the unpadded size, while offset advances by the padded size, so every
        // table starts on a 4-byte boundary.
        out += t.first + be32(sum) + be32(offset) + be32(static_cast<uint32_t>(t.second.size()));
        body += padded;
        offset += static_cast<uint32_t>(padded.size());
    }
    return out + body;
}

} // namespace fontwriter
