#pragma once

#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// The compact glyph store "ftf": TrueType fonts whose "head" glyph data format
// is 0x4654 keep their outlines in the "FTFH" (header, grid-fitting modes,
// per-glyph overrides) and "FTFG" (glyph records) tables, addressed by "loca".
//
// The stock TrueType driver cannot read these records, so outline fonts take
// this path for marked faces instead of FreeType's glyph loader: the tables
// are read through the public SFNT table call, each record is decoded,
// scaled and grid-fitted here into an FT_Outline, and the font renders and
// strokes that outline with FreeType's public outline calls. Unmarked faces
// never come here. Errors are FreeType error codes.
namespace tessera {

// "head" glyph data format of a marked font.
constexpr int FTF_GLYPH_DATA_FORMAT = 0x4654;
// Face flag bit set on faces that read their glyphs from the store.
constexpr FT_Long FTF_FACE_FLAG_STORE = static_cast<FT_Long>(1) << 31;

// References nest at most this deep; deeper (or circular) records fail.
constexpr int FTF_MAX_DEPTH = 16;
// Points and contours of one glyph stay below FreeType's outline limits.
constexpr int FTF_MAX_POINTS = 32000;
// Elements gathered for one glyph, references included.
constexpr int FTF_MAX_ELEMENTS = 4096;

// The per-face record, kept in the face's client slot (face->generic) and
// freed with the face by ftf_extra_finalizer.
struct FtfFaceRecord
{
    // "FTFH"
    uint32_t glyphCount = 0;
    uint32_t gridSize = 0;
    int shift = 0;
    int transformWidth = 2; // bytes of a, b, c, d and s
    int coordWidth = 2;     // bytes of coordinates, offsets, dx and dy
    int originX = 0;
    int originY = 0;
    int firstSize = 0;
    int lastSize = 0;
    std::vector<uint8_t> modes;
    uint32_t overrideCount = 0;
    uint32_t overrideFirst = 0;
    uint32_t overrideLast = 0;
    std::vector<uint8_t> overrides;

    // "FTFG", and the glyph locations in it ("loca", "head")
    std::vector<uint8_t> glyphTable;
    std::vector<uint8_t> locations;
    bool longLocations = false;

    // Advances ("hhea", "hmtx")
    std::vector<uint8_t> horizontalMetrics;
    uint32_t horizontalMetricCount = 0;
    int lineAdvance = 0; // ascender - descender + line gap, font units
    int unitsPerEm = 0;

    // Offset and length of glyph `index` inside "FTFG"; length 0 for an empty
    // glyph or a location that lies outside the table.
    void location(uint32_t index, uint32_t& offset, uint32_t& length) const;
    // Advance width in font units.
    int advance(uint32_t index) const;
};

// A glyph transform: x' = a x + c y + dx, y' = b x + d y + dy; a, b, c, d and s
// are 26.6-like fixed point (64 = 1.0), dx and dy grid units times 64.
struct FtfTransform
{
    int64_t a = 64;
    int64_t b = 0;
    int64_t c = 0;
    int64_t d = 64;
    int64_t dx = 0;
    int64_t dy = 0;
    int64_t s = 64;
};

struct FtfPoint
{
    int64_t x = 0;
    int64_t y = 0;
    uint8_t flag = 0;
    uint16_t anchor = 0; // outline points of anchored elements
};

// One outline element: its anchors first, then its outline points.
struct FtfElement
{
    FtfTransform transform;
    bool reverse = false;
    uint32_t anchorCount = 0;
    std::vector<FtfPoint> points;

    uint32_t outlineCount() const { return static_cast<uint32_t>(points.size()) - anchorCount; }
};

// `edited` applied first, then `current`, the way references and element
// edits combine (s is left alone).
FtfTransform ftf_compose(const FtfTransform& current, const FtfTransform& edited);

// Reads the store of a freshly opened face. 0 for a face without the mark
// (left untouched) or when the store was read; otherwise the error that
// fails the face.
FT_Error ftf_load_face(FT_Face face);
// The record of a marked face, or null.
const FtfFaceRecord* ftf_face_record(FT_Face face);
void ftf_extra_finalizer(void* face);

// The elements of glyph `index`, references resolved and edits applied, in
// grid units (decoding only: no scaling, fitting or emission).
FT_Error ftf_read_elements(const FtfFaceRecord& store, uint32_t index, std::vector<FtfElement>& elements);

// One glyph load on a marked face at its current size.
struct FtfLoader
{
    FT_Face face = nullptr;
    const FtfFaceRecord* store = nullptr;
    FT_Int32 loadFlags = 0;
    int64_t xPixels = 0;
    int64_t yPixels = 0;
    int64_t ascender = 0; // 26.6, whole pixels
};

// Prepares a load; faces without the mark leave the loader without a store
// and nothing else happens.
FT_Error ftf_loader_init(FtfLoader& loader, FT_Face face, FT_Int32 loadFlags);
// Decodes, scales, fits and emits glyph `index` into a new outline in 26.6
// pixels, y up (allocated on the face's library: free it with
// FT_Outline_Done), with its metrics. On error nothing stays allocated.
FT_Error ftf_read_glyph(const FtfLoader& loader, FT_UInt index, FT_Outline* outline, FT_Glyph_Metrics* metrics);

} // namespace tessera
