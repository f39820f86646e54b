// Decoding of compact glyph store records: outline elements, glyph references
// with their transforms, element edits and point edits.
#include <algorithm>

#include "scene/ftf.h"

namespace tessera {

namespace {

// Bounds keep the fixed-point products of scaling inside 64 bits whatever a
// record holds; real fonts stay far inside them.
constexpr int64_t kMaxFactor = int64_t(1) << 24;
// The offset bound applies to dx and dy, which are already in grid units times 64; the coordinate
// bound keeps points inside it after relative point edits add their deltas.
constexpr int64_t kMaxOffset = int64_t(1) << 30;
constexpr int64_t kMaxCoordinate = int64_t(1) << 20;
// Parts read for one glyph, references included: fan-out through nested
// references cannot make a load run for ever.
constexpr uint32_t kMaxParts = 65536;

// Limits v to [-limit, limit]; for example, clampTo(70000000, 1 << 24) gives 16777216.
int64_t clampTo(int64_t v, int64_t limit) { return std::min(std::max(v, -limit), limit); }

// Runs after every composition, so factors and offsets stay bounded however deeply references and
// edits multiply them.
void clampTransform(FtfTransform& t)
{
    t.a = clampTo(t.a, kMaxFactor);
    t.b = clampTo(t.b, kMaxFactor);
    t.c = clampTo(t.c, kMaxFactor);
    t.d = clampTo(t.d, kMaxFactor);
    t.s = clampTo(t.s, kMaxFactor);
    t.dx = clampTo(t.dx, kMaxOffset);
    t.dy = clampTo(t.dy, kMaxOffset);
}

// Reads one glyph record front to back within its byte range; a read that lacks bytes returns
// false and the callers turn that into FT_Err_Invalid_Composite.
class Cursor
{
public:
    Cursor(const uint8_t* data, size_t size) : _p(data), _left(size) {}

    bool empty() const { return _left == 0; }

    bool u8(uint32_t& out)
    {
        if (_left < 1)
            return false;
        out = *_p++;
        --_left;
        return true;
    }

    bool u16(uint32_t& out)
    {
        if (_left < 2)
            return false;
        // Big-endian: the bytes 0x01 0x02 give 258.
        out = uint32_t(_p[0]) << 8 | _p[1];
        _p += 2;
        _left -= 2;
        return true;
    }

    // Big-endian unsigned of n bytes (n up to 7).
    bool uN(int n, uint64_t& out)
    {
        // n comes from the low three bits of a reference's first byte; n == 0 reads nothing and
        // yields index 0.
        if (_left < static_cast<size_t>(n))
            return false;
        out = 0;
        for (int i = 0; i < n; ++i)
            out = out << 8 | *_p++;
        _left -= static_cast<size_t>(n);
        return true;
    }

    // A signed value of the given width: 1 is a byte, anything else 16 bits.
    bool value(int width, int64_t& out)
    {
        uint32_t raw = 0;
        // Sign-extends: the byte 0xFF gives -1, and 0xFF 0xFE read as 16 bits gives -2.
        if (width == 1)
        {
            if (!u8(raw))
                return false;
            out = static_cast<int8_t>(raw);
            return true;
        }
        if (!u16(raw))
            return false;
        out = static_cast<int16_t>(raw);
        return true;
    }

private:
    const uint8_t* _p;
    size_t _left;
};

// The high nibble of op picks the edit kind and the low nibble holds the low bits of index; x and
// y are deltas or new coordinates, depending on the kind.
struct PointEdit
{
    uint32_t index = 0;
    uint32_t op = 0; // the P byte
    int64_t x = 0;
    int64_t y = 0;
};

// element counts into the referenced glyph's flattened element list. In t, bits 5-7 choose the
// transform field, bit 4 toggles direction, bit 3 adds a high byte to each point index, and bits
// 0-2 give the number of point edits.
struct ElementEdit
{
    uint32_t element = 0;
    uint32_t t = 0; // the T byte
    FtfTransform transform;
    std::vector<PointEdit> points;
};

// One reader serves one top-level glyph; _points and _parts accumulate across every nested
// reference, so the caps bound the whole glyph.
class RecordReader
{
public:
    explicit RecordReader(const FtfFaceRecord& store) : _store(store) {}

    // A record is a run of parts. The first byte m of each part decides its kind: bit 7 marks an
    // outline element, otherwise it is a reference with m & 7 index bytes, and bit 6 says another
    // part follows.
    FT_Error readGlyph(uint64_t index, const FtfTransform& transform, std::vector<FtfElement>& out, int depth)
    {
        if (index >= _store.glyphCount)
            return FT_Err_Invalid_Glyph_Index;
        if (depth > FTF_MAX_DEPTH)
            return FT_Err_Invalid_Composite;
        uint32_t offset = 0, length = 0;
        _store.location(static_cast<uint32_t>(index), offset, length);
        // Empty glyphs and locations outside the table both add no elements and do not fail.
        if (length == 0)
            return FT_Err_Ok;

        Cursor cur(_store.glyphTable.data() + offset, length);
        while (!cur.empty())
        {
            uint32_t m = 0;
            // The loop condition guarantees one byte, so this read cannot fail.
            cur.u8(m);
            if (++_parts > kMaxParts)
                return FT_Err_Invalid_Composite;
            const FT_Error error =
                (m & 0x80) ? readElement(cur, transform, out) : readReference(cur, m, transform, out, depth);
            if (error)
                return error;
            // Bytes after the last part flagged without bit 6 are left unread.
            if (!(m & 0x40))
                break;
        }
        return FT_Err_Ok;
    }

private:
    // Layout: anchor count byte, outline count u16, every x,y pair, one flag byte per point, then
    // one anchor byte per outline point when both counts are nonzero. Two anchors and three
    // outline points give five pairs, five flags and three anchor bytes, each below 2.
    FT_Error readElement(Cursor& cur, const FtfTransform& transform, std::vector<FtfElement>& out)
    {
        uint32_t anchors = 0, outline = 0;
        if (!cur.u8(anchors) || !cur.u16(outline))
            return FT_Err_Invalid_Composite;
        const uint32_t total = anchors + outline;
        // Checked before resize, so a count of up to 255 + 65535 points cannot allocate past the
        // glyph cap.
        if (!reserve(total))
            return FT_Err_Invalid_Composite;

        FtfElement element;
        // Points stay in grid units; the element keeps the composed transform of its reference
        // path.
        element.transform = transform;
        element.anchorCount = anchors;
        element.points.resize(total);
        for (FtfPoint& p : element.points)
            if (!cur.value(_store.coordWidth, p.x) || !cur.value(_store.coordWidth, p.y))
                return FT_Err_Invalid_Composite;
        for (FtfPoint& p : element.points)
        {
            uint32_t flag = 0;
            if (!cur.u8(flag))
                return FT_Err_Invalid_Composite;
            p.flag = static_cast<uint8_t>(flag);
        }
        // Without anchors, outline points keep anchor 0.
        if (anchors > 0 && outline > 0)
            for (uint32_t i = anchors; i < total; ++i)
            {
                uint32_t anchor = 0;
                if (!cur.u8(anchor) || anchor >= anchors)
                    return FT_Err_Invalid_Composite;
                element.points[i].anchor = static_cast<uint16_t>(anchor);
            }
        out.push_back(std::move(element));
        return FT_Err_Ok;
    }

    // Values for the set bits 0-6 of a mask: a, b, c, d, dx, dy, s.
    bool readTransform(Cursor& cur, uint32_t mask, FtfTransform& t)
    {
        // Fields whose bit is clear keep their current value. dx and dy are stored times 64, so a
        // coordinate of 3 becomes 192.
        int64_t* const fields[7] = {&t.a, &t.b, &t.c, &t.d, &t.dx, &t.dy, &t.s};
        for (int bit = 0; bit < 7; ++bit)
        {
            if (!(mask & (1u << bit)))
                continue;
            const bool offset = bit == 4 || bit == 5;
            int64_t v = 0;
            if (!cur.value(offset ? _store.coordWidth : _store.transformWidth, v))
                return false;
            *fields[bit] = offset ? v * 64 : v;
        }
        return true;
    }

    // The low six bits of e give the element, bit 6 adds a following byte times 256, and bit 7
    // means another edit follows; e = 0x45 with high byte 2 names element 517.
    bool readEdit(Cursor& cur, ElementEdit& edit, bool& more)
    {
        uint32_t e = 0, t = 0;
        if (!cur.u8(e))
            return false;
        edit.element = e & 0x3F;
        if (e & 0x40)
        {
            uint32_t high = 0;
            if (!cur.u8(high))
                return false;
            edit.element += 256 * high;
        }
        more = (e & 0x80) != 0;
        if (!cur.u8(t))
            return false;
        edit.t = t;

        int64_t v = 0;
        // Kinds 0 and 1 read no transform value. All other fields stay at identity, so composing
        // changes only what was read.
        switch (t >> 5)
        {
        case 2:
            if (!cur.value(_store.transformWidth, edit.transform.a))
                return false;
            break;
        case 3:
            if (!cur.value(_store.transformWidth, edit.transform.d))
                return false;
            break;
        case 6:
            if (!cur.value(_store.transformWidth, edit.transform.s))
                return false;
            break;
        case 4:
            if (!cur.value(_store.coordWidth, v))
                return false;
            edit.transform.dx = v * 64;
            break;
        case 5:
            if (!cur.value(_store.coordWidth, v))
                return false;
            edit.transform.dy = v * 64;
            break;
        case 7:
        {
            uint32_t mask = 0;
            if (!cur.u8(mask) || !readTransform(cur, mask, edit.transform))
                return false;
            break;
        }
        default:
            break;
        }

        // Kinds 8 and C-F read x and y, 9 reads only x, A reads only y, and B reads one value used
        // for both; kinds below 8 read no coordinates.
        for (uint32_t i = 0; i < (t & 7); ++i)
        {
            PointEdit p;
            if (!cur.u8(p.op))
                return false;
            p.index = p.op & 0x0F;
            if (t & 0x08)
            {
                uint32_t high = 0;
                if (!cur.u8(high))
                    return false;
                p.index += 256 * high;
            }
            const uint32_t kind = p.op >> 4;
            const int w = _store.coordWidth;
            bool ok = true;
            if (kind == 0x8 || kind >= 0xC)
                ok = cur.value(w, p.x) && cur.value(w, p.y);
            else if (kind == 0x9)
                ok = cur.value(w, p.x);
            else if (kind == 0xA)
                ok = cur.value(w, p.y);
            else if (kind == 0xB)
            {
                ok = cur.value(w, p.x);
                p.y = p.x;
            }
            if (!ok)
                return false;
            edit.points.push_back(p);
        }
        return true;
    }

    // Layout after m: m & 7 index bytes, a mask byte, values for mask bits 0-6, and element edits
    // when mask bit 7 is set.
    FT_Error readReference(Cursor& cur, uint32_t m, const FtfTransform& current, std::vector<FtfElement>& out,
                           int depth)
    {
        uint64_t index = 0;
        uint32_t mask = 0;
        FtfTransform ref;
        if (!cur.uN(static_cast<int>(m & 7), index) || !cur.u8(mask) || !readTransform(cur, mask, ref))
            return FT_Err_Invalid_Composite;

        std::vector<ElementEdit> edits;
        if (mask & 0x80)
        {
            bool more = true;
            while (more)
            {
                ElementEdit edit;
                if (!readEdit(cur, edit, more))
                    return FT_Err_Invalid_Composite;
                edits.push_back(std::move(edit));
            }
        }

        // ftf_compose keeps current.s, so the scales are multiplied here: 128 (2.0) and 96 (1.5)
        // give 192 (3.0).
        FtfTransform composed = ftf_compose(current, ref);
        composed.s = (current.s * ref.s) >> 6;
        clampTransform(composed);

        // Reading into a separate list makes edit indices count from the referenced glyph's first
        // element, not from what out already holds.
        std::vector<FtfElement> fresh;
        if (const FT_Error error = readGlyph(index, composed, fresh, depth + 1))
            return error;
        for (const ElementEdit& edit : edits)
        {
            // Edits naming an element the glyph lacks are skipped.
            if (edit.element >= fresh.size())
                continue;
            if (const FT_Error error = applyEdit(edit, fresh[edit.element]))
                return error;
        }
        for (FtfElement& e : fresh)
            out.push_back(std::move(e));
        if (out.size() > static_cast<size_t>(FTF_MAX_ELEMENTS))
            return FT_Err_Invalid_Composite;
        return FT_Err_Ok;
    }

    // The order is direction toggle, then transform, then point edits in sequence; each point edit
    // sees indices shifted by earlier insertions.
    FT_Error applyEdit(const ElementEdit& edit, FtfElement& element)
    {
        if (edit.t & 0x10)
            element.reverse = !element.reverse;
        // Every kind from 2 to 7 carries a transform; kinds 0 and 1 do not.
        if (edit.t >= 0x40)
        {
            // Taken from the element's scale before compose, which keeps the old s.
            const int64_t s = (element.transform.s * edit.transform.s) >> 6;
            element.transform = ftf_compose(element.transform, edit.transform);
            element.transform.s = s;
            clampTransform(element.transform);
        }
        for (const PointEdit& p : edit.points)
        {
            const uint32_t count = static_cast<uint32_t>(element.points.size());
            const uint32_t anchors = element.anchorCount;
            const uint32_t i = p.index;
            if (i >= count)
                return FT_Err_Invalid_Composite;
            const uint32_t kind = p.op >> 4;
            // Kinds 0-3 collapse a point. Anchors are never collapsed; with two anchors, point 2
            // copies point 3 and point 4 copies point 3.
            if (kind < 0x4)
            {
                // Collapse onto a neighbour: the next point for the first
                // outline point, the previous one otherwise.
                if (i < anchors)
                    continue;
                const uint32_t neighbour = i == anchors ? i + 1 : i - 1;
                if (neighbour >= count)
                    continue;
                element.points[i] = element.points[neighbour];
            }
            else if (kind < 0x8)
            {
                // The new flag is the low bit of the kind: 5 and 7 set 1, while 4 and 6 set 0.
                element.points[i].flag = static_cast<uint8_t>((p.op >> 4) & 1);
            }
            else if (kind < 0xC)
            {
                // For kinds 8-B, kind 9 leaves the y delta at 0, kind A leaves the x delta at 0,
                // and kind B moves both axes by one delta.
                element.points[i].x = clampTo(element.points[i].x + p.x, kMaxCoordinate);
                element.points[i].y = clampTo(element.points[i].y + p.y, kMaxCoordinate);
            }
            else
            {
                // Kinds C-F insert a new point after point i, but never after an anchor.
                if (i < anchors)
                    continue;
                if (!reserve(1))
                    return FT_Err_Invalid_Composite;
                FtfPoint inserted;
                inserted.x = p.x;
                inserted.y = p.y;
                inserted.flag = static_cast<uint8_t>((p.op >> 4) & 1);
                if (anchors > 0)
                {
                    // With op bit 5 set, the inserted point copies point i's anchor; otherwise it
                    // takes the next point's anchor, and after the last point it takes the first
                    // outline point's anchor. For example, count 5 with two anchors and i = 4
                    // gives after = 2.
                    const uint32_t after = i + 1 < count ? i + 1 : anchors;
                    inserted.anchor = (p.op & 0x20) ? element.points[i].anchor : element.points[after].anchor;
                }
                element.points.insert(element.points.begin() + i + 1, inserted);
            }
        }
        return FT_Err_Ok;
    }

    // Counts points against the glyph's cap.
    bool reserve(uint32_t points)
    {
        // The total only grows, so earlier elements and insertions count against the cap for the
        // rest of the glyph.
        _points += points;
        return _points <= static_cast<uint64_t>(FTF_MAX_POINTS);
    }

    const FtfFaceRecord& _store;
    uint64_t _points = 0;
    uint32_t _parts = 0;
};

} // namespace

// The result applies t's linear part and then r's, with each product shifted back by 6 so that 64
// × 64 stays 64. t's offset is mapped through r and added to r's offset: r scaling by 2 (128) with
// t.dx 64 gives r.dx + 128.
FtfTransform ftf_compose(const FtfTransform& r, const FtfTransform& t)
{
    FtfTransform out;
    out.a = ((t.b * r.c) >> 6) + ((t.a * r.a) >> 6);
    out.b = ((t.b * r.d) >> 6) + ((t.a * r.b) >> 6);
    out.c = ((t.d * r.c) >> 6) + ((t.c * r.a) >> 6);
    out.d = ((t.d * r.d) >> 6) + ((t.c * r.b) >> 6);
    out.dx = r.dx + ((t.dx * r.a) >> 6) + ((t.dy * r.c) >> 6);
    out.dy = r.dy + ((t.dx * r.b) >> 6) + ((t.dy * r.d) >> 6);
    out.s = r.s;
    return out;
}

// Starts from the identity transform at depth 0 and clears the list on error, so callers never see
// a partial glyph.
FT_Error ftf_read_elements(const FtfFaceRecord& store, uint32_t index, std::vector<FtfElement>& elements)
{
    elements.clear();
    RecordReader reader(store);
    const FT_Error error = reader.readGlyph(index, FtfTransform(), elements, 0);
    if (error)
        elements.clear();
    return error;
}

} // namespace tessera
