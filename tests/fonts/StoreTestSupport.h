#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "fontwriter/FontWriter.h"
#include "scene/ftf.h"

// Building compact-glyph-store records by hand and reading them back through
// a face of our own FreeType library.
namespace store_test {

using namespace fontwriter;

// Store fonts here use a 64-unit grid: at 64 pixels per em a grid unit is one
// pixel, the ascender (768 of 1024 font units) 48 pixels, and stored y grows
// downwards from it.
constexpr int kShift = 6;
constexpr int kPixels = 64;
constexpr int kAscender = 48;

struct StorePoint
{
    int x = 0;
    int y = 0;
    int flag = 1;
    int anchor = 0;
};

// An outline element; `anchorFlags` one per anchor.
inline std::string element(bool more, const std::vector<std::pair<int, int>>& anchors,
                           const std::vector<int>& anchorFlags, const std::vector<StorePoint>& outline, int width = 2)
{
    std::string out = byte(0x80 | (more ? 0x40 : 0)) + byte(static_cast<int>(anchors.size())) +
                      be16(static_cast<int>(outline.size()));
    for (const auto& a : anchors)
        out += storeValue(a.first, width) + storeValue(a.second, width);
    for (const auto& p : outline)
        out += storeValue(p.x, width) + storeValue(p.y, width);
    for (int f : anchorFlags)
        out += byte(f);
    for (const auto& p : outline)
        out += byte(p.flag);
    if (!anchors.empty())
        for (const auto& p : outline)
            out += byte(p.anchor);
    return out;
}

inline std::string plainElement(const std::vector<StorePoint>& outline, bool more = false, int width = 2)
{
    return element(more, {}, {}, outline, width);
}

// A glyph reference: index on `indexBytes` bytes, values by mask bit (0 a, 1 b,
// 2 c, 3 d, 4 dx, 5 dy, 6 s), then raw element edits (sets mask bit 7).
inline std::string reference(uint64_t index, const std::vector<std::pair<int, int>>& values = {},
                             const std::string& edits = std::string(), bool more = false, int indexBytes = 2,
                             int transformWidth = 2, int coordWidth = 2)
{
    std::string out = byte((more ? 0x40 : 0) | indexBytes);
    for (int i = indexBytes - 1; i >= 0; --i)
        out += byte(static_cast<int>((index >> (8 * i)) & 0xFF));
    int mask = edits.empty() ? 0 : 0x80;
    for (const auto& v : values)
        mask |= 1 << v.first;
    out += byte(mask);
    for (int bit = 0; bit < 7; ++bit)
        for (const auto& v : values)
            if (v.first == bit)
                out += storeValue(v.second, bit == 4 || bit == 5 ? coordWidth : transformWidth);
    return out + edits;
}

// The header of the store fonts here: 64-unit grid, no grid fitting.
inline StoreHeader gridHeader()
{
    StoreHeader h;
    h.shift = kShift;
    return h;
}

// A font of store records, glyph i mapped from U+E000 + i, advance 640 units.
inline FontSpec storeFont(const std::vector<std::string>& records, StoreHeader header = gridHeader())
{
    FontSpec spec;
    for (size_t i = 0; i < records.size(); ++i)
    {
        Glyph g;
        g.advance = 640;
        g.storeRecord = records[i];
        spec.glyphs.push_back(g);
        spec.codes.push_back({0xE000 + static_cast<uint32_t>(i), static_cast<uint16_t>(i)});
    }
    spec.marked = true;
    if (header.glyphCount == 0)
        header.glyphCount = static_cast<uint32_t>(records.size());
    spec.storeHeader = storeHeader(header);
    return spec;
}

struct Loaded
{
    FT_Error error = 0;
    std::vector<std::pair<long, long>> points; // 26.6
    std::vector<int> tags;
    std::vector<int> ends;
    FT_Glyph_Metrics metrics = FT_Glyph_Metrics();
};

// A face over font bytes in our own library, with the store attached.
class StoreFace
{
public:
    explicit StoreFace(const std::string& bytes) : _bytes(bytes)
    {
        FT_Init_FreeType(&_library);
        _openError = FT_New_Memory_Face(_library, reinterpret_cast<const FT_Byte*>(_bytes.data()),
                                        static_cast<FT_Long>(_bytes.size()), 0, &_face);
        if (_openError == 0)
            _storeError = tessera::ftf_load_face(_face);
    }
    ~StoreFace() { FT_Done_FreeType(_library); }
    StoreFace(const StoreFace&) = delete;
    StoreFace& operator=(const StoreFace&) = delete;

    FT_Face face() const { return _face; }
    FT_Error storeError() const { return _storeError; }
    FT_Error openError() const { return _openError; }

    Loaded load(FT_UInt glyph, int xPixels = kPixels, int yPixels = -1, FT_Int32 flags = FT_LOAD_DEFAULT) const
    {
        Loaded out;
        FT_Set_Pixel_Sizes(_face, static_cast<FT_UInt>(xPixels), static_cast<FT_UInt>(yPixels < 0 ? xPixels : yPixels));
        tessera::FtfLoader loader;
        out.error = tessera::ftf_loader_init(loader, _face, flags);
        if (out.error)
            return out;
        FT_Outline outline;
        out.error = tessera::ftf_read_glyph(loader, glyph, &outline, &out.metrics);
        if (out.error)
            return out;
        for (int i = 0; i < outline.n_points; ++i)
        {
            out.points.push_back({outline.points[i].x, outline.points[i].y});
            out.tags.push_back(outline.tags[i]);
        }
        for (int i = 0; i < outline.n_contours; ++i)
            out.ends.push_back(outline.contours[i]);
        FT_Outline_Done(_library, &outline);
        return out;
    }

    // Points in whole pixels of a 26.6 outline that lies on the pixel grid.
    static std::vector<std::pair<long, long>> pixels(const Loaded& l)
    {
        std::vector<std::pair<long, long>> out;
        for (const auto& p : l.points)
            out.push_back({p.first / 64, p.second / 64});
        return out;
    }

private:
    std::string _bytes;
    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
    FT_Error _openError = 0;
    FT_Error _storeError = 0;
};

// Grid position (x, y down from the ascender) to whole pixels at kPixels.
inline std::pair<long, long> px(int x, int y) { return {x, kAscender - y}; }

} // namespace store_test
