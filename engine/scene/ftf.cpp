// The compact glyph store on a face: reading its tables, and turning a glyph's
// elements into a scaled, grid-fitted FreeType outline.
#include "scene/ftf.h"

#include <new>

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace tessera {

namespace {

// Big-endian reads with no bounds check, so callers compare table sizes first. The bytes 01 02
// read as 258.
uint32_t readU16(const std::vector<uint8_t>& t, size_t at) { return uint32_t(t[at]) << 8 | t[at + 1]; }

uint32_t readU32(const std::vector<uint8_t>& t, size_t at)
{
    return uint32_t(t[at]) << 24 | uint32_t(t[at + 1]) << 16 | uint32_t(t[at + 2]) << 8 | t[at + 3];
}

// FT_Load_Sfnt_Table with a null buffer only reports the length, and the second call fills the
// vector. A zero-length table gives an empty vector and success; a missing table gives FreeType's
// error.
FT_Error loadTable(FT_Face face, FT_ULong tag, std::vector<uint8_t>& out)
{
    FT_ULong length = 0;
    if (const FT_Error error = FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length))
        return error;
    out.assign(length, 0);
    if (length == 0)
        return FT_Err_Ok;
    return FT_Load_Sfnt_Table(face, tag, 0, out.data(), &length);
}

// "FTFH": version, glyph count, grid, widths, origin, mode table, overrides.
FT_Error parseHeader(const std::vector<uint8_t>& t, FtfFaceRecord& r)
{
    // The fixed part is 18 bytes: version (0-3), glyph count (4-7), grid size (8-9), shift (10),
    // two width nibbles (11), origin x and y (12-15), and first and last size (16-17).
    if (t.size() < 18)
        return FT_Err_Invalid_Stream_Operation;
    const uint32_t version = readU32(t, 0);
    r.glyphCount = readU32(t, 4);
    r.gridSize = readU16(t, 8);
    r.shift = t[10];
    // The grid must be the power of two that shift names, e.g. shift 10 with grid size 1024;
    // capping shift at 15 keeps 1 << shift within 16 bits.
    if (r.shift > 15 || r.gridSize != (1u << r.shift))
        return FT_Err_Invalid_PPem;
    if (version != 0x10000)
        return FT_Err_Invalid_Version;
    r.transformWidth = t[11] >> 4;
    r.coordWidth = t[11] & 0x0F;
    r.originX = static_cast<int16_t>(readU16(t, 12));
    r.originY = static_cast<int16_t>(readU16(t, 14));
    r.firstSize = t[16];
    r.lastSize = t[17];
    if (r.lastSize < r.firstSize)
        return FT_Err_Invalid_Table;
    size_t at = 18;
    // There is one mode byte per pixel size from firstSize to lastSize, then a 4-byte override
    // count. Sizes 8 to 20 need 13 mode bytes and a table of at least 35 bytes.
    const size_t modeCount = static_cast<size_t>(r.lastSize - r.firstSize + 1);
    if (t.size() < at + modeCount + 4)
        return FT_Err_Invalid_Stream_Operation;
    r.modes.assign(t.begin() + static_cast<long>(at), t.begin() + static_cast<long>(at + modeCount));
    at += modeCount;
    r.overrideCount = readU32(t, at);
    at += 4;
    if (r.overrideCount > 0)
    {
        if (t.size() < at + 4)
            return FT_Err_Invalid_Stream_Operation;
        r.overrideFirst = readU32(t, at);
        at += 4;
        // Written as a subtraction so that at + overrideCount cannot wrap.
        if (t.size() - at < r.overrideCount)
            return FT_Err_Invalid_Stream_Operation;
        // overrideLast must not wrap past 0xFFFFFFFF. With first 100 and count 5 it is 104,
        // followed by one override byte per glyph in that range.
        if (r.overrideCount - 1 > 0xFFFFFFFFu - r.overrideFirst)
            return FT_Err_Invalid_Table;
        r.overrideLast = r.overrideFirst + (r.overrideCount - 1);
        r.overrides.assign(t.begin() + static_cast<long>(at), t.begin() + static_cast<long>(at + r.overrideCount));
    }
    return FT_Err_Ok;
}

FT_Error loadStore(FT_Face face, FtfFaceRecord& r)
{
    std::vector<uint8_t> table;
    if (FT_Error error = loadTable(face, FT_MAKE_TAG('F', 'T', 'F', 'H'), table))
        return error;
    if (FT_Error error = parseHeader(table, r))
        return error;

    // The same vector is reused for head and hhea, whose values are copied out; hmtx, loca and the
    // glyph table load straight into the record.
    if (FT_Error error = loadTable(face, TTAG_head, table))
        return error;
    if (table.size() < 54)
        return FT_Err_Invalid_Table;
    // head holds unitsPerEm at byte 18 and indexToLocFormat at byte 50, where a nonzero value
    // means 4-byte loca entries.
    r.unitsPerEm = static_cast<int>(readU16(table, 18));
    r.longLocations = readU16(table, 50) != 0;

    if (FT_Error error = loadTable(face, TTAG_hhea, table))
        return error;
    if (table.size() < 36)
        return FT_Err_Invalid_Table;
    const int ascender = static_cast<int16_t>(readU16(table, 4));
    const int descender = static_cast<int16_t>(readU16(table, 6));
    const int lineGap = static_cast<int16_t>(readU16(table, 8));
    // An ascender of 800, a descender of -200 and a lineGap of 0 give a line advance of 1000 font
    // units; numberOfHMetrics is read from byte 34.
    r.lineAdvance = ascender - descender + lineGap;
    r.horizontalMetricCount = readU16(table, 34);

    if (FT_Error error = loadTable(face, TTAG_hmtx, r.horizontalMetrics))
        return error;
    if (FT_Error error = loadTable(face, TTAG_loca, r.locations))
        return error;
    return loadTable(face, FT_MAKE_TAG('F', 'T', 'F', 'G'), r.glyphTable);
}

// Snap level, rounding permission and rounding kind of one axis's mode.
struct AxisMode
{
    int snap = 0;
    bool rounding = false;
    int kind = 0;
};

// Both axes take snap from bits 6-7. x takes its rounding permission from bit 5 and its kind from
// bits 3-4; y takes them from bit 2 and bits 0-1. Mode 0x28 on x and mode 5 on y both give snap 0,
// rounding on, kind 1.
AxisMode xAxis(int mode) { return {(mode >> 6) & 3, (mode & 0x20) != 0, (mode >> 3) & 3}; }
AxisMode yAxis(int mode) { return {(mode >> 6) & 3, (mode & 0x04) != 0, mode & 3}; }

// v is in 26.6 fixed point. Snap 2 moves every point, and snap 1 only anchors, to its pixel centre
// regardless of permission: 100 becomes 96. Otherwise, if the point allows it and the axis rounds,
// kind 2 rounds to the nearest pixel edge (100 to 128) and kind 1 centres.
int64_t fit(int64_t v, const AxisMode& mode, bool anchor, bool allowed)
{
    if (mode.snap == 2 || (mode.snap == 1 && anchor))
        return (v & ~int64_t(63)) | 32;
    if (allowed && mode.rounding)
    {
        if (mode.kind == 2)
            return (v + 32) & ~int64_t(63);
        if (mode.kind == 1)
            return (v & ~int64_t(63)) | 32;
    }
    return v;
}

int modeFor(const FtfFaceRecord& r, int64_t pixels)
{
    if (r.modes.empty())
        return 0;
    // Sizes outside the table clamp to its ends. With firstSize 8 and 13 modes, 5 pixels use mode
    // 0 and 30 pixels use mode 12; with no modes at all the result is 0.
    int64_t i = pixels - r.firstSize;
    if (i < 0)
        i = 0;
    if (i >= static_cast<int64_t>(r.modes.size()))
        i = static_cast<int64_t>(r.modes.size()) - 1;
    return r.modes[static_cast<size_t>(i)];
}

} // namespace

void FtfFaceRecord::location(uint32_t index, uint32_t& offset, uint32_t& length) const
{
    offset = 0;
    length = 0;
    // Short entries store half the byte offset, hence the * 2. A glyph needs its own entry and the
    // next one, so index 3 in short form reads bytes 6 and 8.
    const size_t entry = longLocations ? 4 : 2;
    if ((static_cast<size_t>(index) + 2) * entry > locations.size())
        return;
    uint32_t from, to;
    if (longLocations)
    {
        from = readU32(locations, index * entry);
        to = readU32(locations, (index + 1) * entry);
    }
    else
    {
        from = readU16(locations, index * entry) * 2;
        to = readU16(locations, (index + 1) * entry) * 2;
    }
    // An empty or inverted range, or one past the glyph table, leaves offset and length at 0.
    if (to <= from || to > glyphTable.size())
        return;
    offset = from;
    length = to - from;
}

int FtfFaceRecord::advance(uint32_t index) const
{
    if (horizontalMetricCount == 0)
        return 0;
    // Glyphs past the last long metric reuse its advance: with 10 metrics, glyph 15 reads entry 9
    // at byte 36.
    const uint32_t entry = index < horizontalMetricCount ? index : horizontalMetricCount - 1;
    if ((static_cast<size_t>(entry) + 1) * 4 > horizontalMetrics.size())
        return 0;
    return static_cast<int>(readU16(horizontalMetrics, entry * 4));
}

void ftf_extra_finalizer(void* object)
{
    // Installed as the face's generic finalizer, so it receives the face. Clearing both fields
    // stops ftf_face_record from finding a freed record.
    auto* face = static_cast<FT_Face>(object);
    delete static_cast<FtfFaceRecord*>(face->generic.data);
    face->generic.data = nullptr;
    face->generic.finalizer = nullptr;
}

FT_Error ftf_load_face(FT_Face face)
{
    std::vector<uint8_t> head;
    // A face whose head glyph data format (byte 52) is not FTF_GLYPH_DATA_FORMAT is left
    // untouched, and the call still reports success.
    if (loadTable(face, TTAG_head, head) != FT_Err_Ok || head.size() < 54 ||
        static_cast<int>(readU16(head, 52)) != FTF_GLYPH_DATA_FORMAT)
        return FT_Err_Ok;
    // The generic slot has room for one user, so a slot that is already taken is refused rather
    // than overwritten.
    if (face->generic.data || face->generic.finalizer)
        return FT_Err_Too_Many_Extensions;

    auto* record = new (std::nothrow) FtfFaceRecord();
    if (!record)
        return FT_Err_Out_Of_Memory;
    face->generic.data = record;
    face->generic.finalizer = ftf_extra_finalizer;
    // On failure the finalizer frees the record and empties the slot; the store flag is set only
    // after a full load.
    if (FT_Error error = loadStore(face, *record))
    {
        ftf_extra_finalizer(face);
        return error;
    }
    face->face_flags |= FTF_FACE_FLAG_STORE;
    return FT_Err_Ok;
}

const FtfFaceRecord* ftf_face_record(FT_Face face)
{
    // Both the flag and the finalizer's identity must match, so data that other code places in
    // generic is never read as a record.
    if (!face || !(face->face_flags & FTF_FACE_FLAG_STORE) || face->generic.finalizer != ftf_extra_finalizer)
        return nullptr;
    return static_cast<const FtfFaceRecord*>(face->generic.data);
}

FT_Error ftf_loader_init(FtfLoader& loader, FT_Face face, FT_Int32 loadFlags)
{
    loader = FtfLoader();
    loader.face = face;
    loader.loadFlags = loadFlags;
    loader.store = ftf_face_record(face);
    // A face without a store gives a loader with a null store, which ftf_read_glyph refuses.
    if (!loader.store)
        return FT_Err_Ok;
    if (loadFlags & FT_LOAD_NO_SCALE)
    {
        // Unscaled loads use unitsPerEm / 64 as the pixel size: 2048 gives 32, so X = 64 * 32
        // equals unitsPerEm again.
        loader.xPixels = loader.yPixels = loader.store->unitsPerEm >> 6;
        loader.ascender = face->ascender;
        return FT_Err_Ok;
    }
    if (!face->size)
        return FT_Err_Invalid_Size_Handle;
    loader.xPixels = face->size->metrics.x_ppem;
    loader.yPixels = face->size->metrics.y_ppem;
    // Scaled loads take the size's ppem and its ascender floored to a whole pixel.
    loader.ascender = face->size->metrics.ascender & ~FT_Pos(63);
    return FT_Err_Ok;
}

FT_Error ftf_read_glyph(const FtfLoader& loader, FT_UInt index, FT_Outline* outline, FT_Glyph_Metrics* metrics)
{
    if (!loader.store || !outline || !metrics)
        return FT_Err_Invalid_Argument;
    const FtfFaceRecord& r = *loader.store;
    std::vector<FtfElement> elements;
    if (FT_Error error = ftf_read_elements(r, index, elements))
        return error;

    // Scale into 26.6 pixels, y up.
    const int S = r.shift;
    // Store coordinates are in grid units of 1 << S, so multiplying by 64 * ppem and shifting by S
    // gives 26.6 pixels. With S 10, 16 pixels, t.a 64, no other terms and x 512, x maps to 512,
    // i.e. 8 pixels. Y is negated, which flips the y axis.
    const int64_t X = 64 * loader.xPixels;
    const int64_t Y = -64 * loader.yPixels;
    struct Scaled
    {
        int64_t x, y;
    };
    std::vector<std::vector<Scaled>> scaled(elements.size());
    for (size_t e = 0; e < elements.size(); ++e)
    {
        const FtfElement& el = elements[e];
        const FtfTransform& t = el.transform;
        const int64_t a = (t.a * X) >> 6, c = (t.c * X) >> 6;
        const int64_t b = (t.b * Y) >> 6, d = (t.d * Y) >> 6;
        const int64_t dx = X * r.originX + ((t.dx * X) >> 6);
        // After the shift by S, the first term of dy contributes loader.ascender itself.
        const int64_t dy = loader.ascender * (int64_t(1) << S) + Y * r.originY + ((t.dy * Y) >> 6);
        scaled[e].resize(el.points.size());
        for (size_t i = 0; i < el.points.size(); ++i)
        {
            const FtfPoint& p = el.points[i];
            // Elements with no anchors transform every point. Otherwise the first anchorCount
            // points are anchors, and the rest are offsets scaled only by t.s and added to their
            // anchor when emitted.
            if (el.anchorCount == 0 || i < el.anchorCount)
            {
                scaled[e][i].x = (p.x * a + p.y * c + dx) >> S;
                scaled[e][i].y = (p.x * b + p.y * d + dy) >> S;
            }
            else
            {
                scaled[e][i].x = (t.s * loader.xPixels * p.x) >> S;
                scaled[e][i].y = (-t.s * loader.yPixels * p.y) >> S;
            }
        }
    }

    // Grid-fit anchored elements, by the size's modes and the glyph's override.
    if (!(loader.loadFlags & FT_LOAD_NO_SCALE))
    {
        int xMode = modeFor(r, loader.xPixels);
        int yMode = modeFor(r, loader.yPixels);
        // In an override byte, bits 0-5 hold a pixel limit. Bit 7 centres y (mode 5) at or below
        // that many y pixels. Failing that, bit 6 centres x (mode 0x28) at or below that many x
        // pixels.
        if (r.overrideCount > 0 && index >= r.overrideFirst && index <= r.overrideLast)
        {
            const int o = r.overrides[index - r.overrideFirst];
            const int limit = o & 0x3F;
            if (o & 0x80)
            {
                if (loader.yPixels <= limit)
                {
                    xMode = 0;
                    yMode = 5;
                }
            }
            else if ((o & 0x40) && loader.xPixels <= limit)
            {
                xMode = 0x28;
                yMode = 0;
            }
        }
        const AxisMode mx = xAxis(xMode), my = yAxis(yMode);
        for (size_t e = 0; e < elements.size(); ++e)
        {
            const FtfElement& el = elements[e];
            // Only elements with anchors are fitted. An offset point uses its anchor's flag bits,
            // where bit 0 allows x and bit 1 allows y.
            if (el.anchorCount == 0)
                continue;
            for (size_t i = 0; i < el.points.size(); ++i)
            {
                const bool anchor = i < el.anchorCount;
                const uint8_t flags = anchor ? el.points[i].flag : el.points[el.points[i].anchor].flag;
                scaled[e][i].x = fit(scaled[e][i].x, mx, anchor, (flags & 1) != 0);
                scaled[e][i].y = fit(scaled[e][i].y, my, anchor, (flags & 2) != 0);
            }
        }
    }

    // Emit the outline points of every visible element.
    size_t pointCount = 0, contourCount = 0;
    for (const FtfElement& el : elements)
    {
        if (el.transform.s == 0 || el.outlineCount() == 0)
            continue;
        pointCount += el.outlineCount();
        for (uint32_t i = el.anchorCount; i < el.points.size(); ++i)
            contourCount += (el.points[i].flag & 0x80) ? 1 : 0;
        ++contourCount; // the element's last point always ends one
    }
    // A last point that is also flagged is counted twice, so the count can exceed what is emitted.
    // It only sizes the allocation, and n_contours is counted up afresh below.
    if (pointCount > static_cast<size_t>(FTF_MAX_POINTS) || contourCount > static_cast<size_t>(FTF_MAX_POINTS))
        return FT_Err_Invalid_Composite;

    // The outline is allocated through the library of the face's glyph slot.
    FT_Library library = loader.face->glyph ? loader.face->glyph->library : nullptr;
    if (!library)
        return FT_Err_Invalid_Library_Handle;
    if (FT_Error error =
            FT_Outline_New(library, static_cast<FT_UInt>(pointCount), static_cast<FT_Int>(contourCount), outline))
        return error;
    outline->n_points = 0;
    outline->n_contours = 0;
    for (size_t e = 0; e < elements.size(); ++e)
    {
        const FtfElement& el = elements[e];
        const uint32_t count = el.outlineCount();
        if (el.transform.s == 0 || count == 0)
            continue;
        for (uint32_t k = 0; k < count; ++k)
        {
            // reverse emits the element's points last to first, reversing its contour direction.
            const uint32_t i = el.anchorCount + (el.reverse ? count - 1 - k : k);
            const FtfPoint& p = el.points[i];
            FT_Vector v = {static_cast<FT_Pos>(scaled[e][i].x), static_cast<FT_Pos>(scaled[e][i].y)};
            if (el.anchorCount > 0)
            {
                v.x += static_cast<FT_Pos>(scaled[e][p.anchor].x);
                v.y += static_cast<FT_Pos>(scaled[e][p.anchor].y);
            }
            const short at = outline->n_points++;
            outline->points[at] = v;
            // The low two flag bits become the FreeType curve tag; bit 7, or the element's last
            // point, closes a contour.
            outline->tags[at] = static_cast<char>(p.flag & 3);
            if ((p.flag & 0x80) || k == count - 1)
                outline->contours[outline->n_contours++] = at;
        }
    }

    // Metrics: the outline's box, pixel-fitted when hinting; the advance from "hmtx".
    FT_BBox box = {0, 0, 0, 0};
    if (outline->n_points > 0)
        FT_Outline_Get_CBox(outline, &box);
    // With hinting, the box grows to whole pixels: an xMin of 70 becomes 64 and an xMax of 130
    // becomes 192.
    if (!(loader.loadFlags & (FT_LOAD_NO_HINTING | FT_LOAD_NO_SCALE)))
    {
        box.xMin &= ~FT_Pos(63);
        box.yMin &= ~FT_Pos(63);
        box.xMax = (box.xMax + 63) & ~FT_Pos(63);
        box.yMax = (box.yMax + 63) & ~FT_Pos(63);
    }
    *metrics = FT_Glyph_Metrics();
    metrics->width = box.xMax - box.xMin;
    metrics->height = box.yMax - box.yMin;
    metrics->horiBearingX = box.xMin;
    metrics->horiBearingY = box.yMax;
    if (r.unitsPerEm > 0)
    {
        // Advances scale font units to 26.6 pixels: 16 pixels, advance 1024 and unitsPerEm 2048
        // give 512, i.e. 8 pixels. A zero unitsPerEm leaves both advances at 0.
        metrics->horiAdvance = static_cast<FT_Pos>((64 * loader.xPixels * r.advance(index)) / r.unitsPerEm);
        metrics->vertAdvance = static_cast<FT_Pos>((64 * loader.yPixels * r.lineAdvance) / r.unitsPerEm);
    }
    return FT_Err_Ok;
}

} // namespace tessera
