// The compact glyph store: records of every element and edit kind read back
// as outlines, grid fitting, the header checks and damaged records.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "StoreTestSupport.h"

using namespace store_test;
using tessera::FTF_FACE_FLAG_STORE;

namespace {

using Points = std::vector<std::pair<long, long>>;

// Glyph 0 of most stores below: one point at grid (4, 8) with flag 1, the target of the reference
// tests.
const std::string kPointGlyph = plainElement({{4, 8, 1}});

// A reference to glyph 0 (the point (4, 8)) with dx 10 and one element edit.
std::string editedReference(const std::string& edit) { return reference(0, {{4, 10}}, edit); }

} // namespace

// A font written without storeFont keeps FreeType's usual path: no record, no store flag and
// ordinary glyph loading. The marked font gets the flag and a record whose grid size is checked as
// 64.
TEST(CompactGlyphStore, FontsWithoutTheMarkAreLeftAlone)
{
    FontSpec plain;
    Glyph g;
    g.contours.push_back(rectangle(0, 0, 100, 100));
    g.advance = 200;
    plain.glyphs = {g, g};
    StoreFace face(writeFont(plain));
    ASSERT_EQ(face.openError(), 0);
    EXPECT_EQ(face.storeError(), 0);
    EXPECT_EQ(tessera::ftf_face_record(face.face()), nullptr);
    EXPECT_EQ(face.face()->face_flags & FTF_FACE_FLAG_STORE, 0);
    EXPECT_EQ(FT_Load_Glyph(face.face(), 1, FT_LOAD_NO_BITMAP), 0) << "FreeType's own loader still serves it";

    StoreFace marked(writeFont(storeFont({kPointGlyph})));
    EXPECT_EQ(marked.storeError(), 0);
    EXPECT_NE(marked.face()->face_flags & FTF_FACE_FLAG_STORE, 0);
    ASSERT_NE(tessera::ftf_face_record(marked.face()), nullptr);
    EXPECT_EQ(tessera::ftf_face_record(marked.face())->gridSize, 64u);
}

TEST(CompactGlyphStore, ElementsWithoutAnchorsArePositionsInTheGrid)
{
    // Two contours: the first ends at the flagged point, the second at the
    // element's last point; tags are the low two flag bits.
    const std::string record =
        plainElement({{2, 4, 1}, {10, 4, 1}, {10, 20, 0x81}, {0, 0, 1}, {5, 0, 0}, {5, 5, 2}, {6, 6, 2}, {0, 8, 1}});
    // Flag 0x81 ends the first contour at index 2, giving ends {2, 7}, while its low bits still
    // give tag 1.
    StoreFace face(writeFont(storeFont({record})));
    const Loaded l = face.load(0);
    ASSERT_EQ(l.error, 0);
    EXPECT_EQ(StoreFace::pixels(l),
              (Points{px(2, 4), px(10, 4), px(10, 20), px(0, 0), px(5, 0), px(5, 5), px(6, 6), px(0, 8)}));
    EXPECT_EQ(l.tags, (std::vector<int>{1, 1, 1, 1, 0, 2, 2, 1}));
    EXPECT_EQ(l.ends, (std::vector<int>{2, 7}));
    for (const auto& p : l.points)
        EXPECT_EQ(p.first % 64, 0) << "no grid fitting of elements without anchors";

    // The origin moves every glyph.
    StoreHeader moved = gridHeader();
    // Origin (2, 3) is added to every point, so (1, 1) becomes (3, 4).
    moved.originX = 2;
    moved.originY = 3;
    StoreFace shifted(writeFont(storeFont({plainElement({{1, 1, 1}})}, moved)));
    EXPECT_EQ(StoreFace::pixels(shifted.load(0)), (Points{px(3, 4)}));
}

TEST(CompactGlyphStore, OneByteValuesAreSigned)
{
    StoreHeader narrow = gridHeader();
    // Width 1 makes every transform value and every coordinate one signed byte.
    narrow.transformWidth = 1;
    narrow.coordWidth = 1;
    const std::string points = plainElement({{-5, -3, 1}, {100, 7, 1}}, false, 1);
    // Reference with a = 2.0 and dx = -2, both one byte.
    const std::string ref = reference(0, {{0, 128}, {4, -2}}, "", false, 1, 1, 1);
    StoreFace face(writeFont(storeFont({points, ref}, narrow)));
    // -5 and -3 come back negative, so the single bytes are read as signed values.
    EXPECT_EQ(StoreFace::pixels(face.load(0)), (Points{px(-5, -3), px(100, 7)}));
    // 128 does not fit a signed byte: it reads as -128 (a = -2.0).
    EXPECT_EQ(StoreFace::pixels(face.load(1)), (Points{px(10 - 2, -3), px(-200 - 2, 7)}));
}

TEST(CompactGlyphStore, AnchoredPointsHangOffTheirAnchors)
{
    // Anchors (10, 10) and (20, 30); each point is an offset, a flag and an anchor index: (1, 2)
    // on anchor 0 gives (11, 12), (-3, 4) on anchor 1 gives (17, 34).
    const std::string record =
        element(false, {{10, 10}, {20, 30}}, {0, 0}, {{1, 2, 1, 0}, {-3, 4, 1, 1}, {0, 0, 1, 1}});
    // The second record's only point names anchor 1 while only anchor 0 exists.
    StoreFace face(writeFont(storeFont({record, element(false, {{1, 1}}, {0}, {{0, 0, 1, 1}})})));
    const Loaded l = face.load(0);
    ASSERT_EQ(l.error, 0);
    EXPECT_EQ(StoreFace::pixels(l), (Points{px(11, 12), px(17, 34), px(20, 30)})) << "anchors themselves are not drawn";
    EXPECT_EQ(face.load(1).error, FT_Err_Invalid_Composite) << "anchor index past the anchors";
}

TEST(CompactGlyphStore, ReferenceTransformsApplyByMaskBit)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> values;
        std::pair<long, long> expected;
    };
    // Value indexes 0 to 6 are a, b, c, d, dx, dy and s, with 64 standing for 1.0. On (4, 8) the
    // results fit x' = a*x + c*y + dx and y' = b*x + d*y + dy: b = 1 gives y 8 + 4 = 12, c = 1
    // gives x 4 + 8 = 12. s leaves this point alone, as it hangs off no anchor.
    const Case cases[] = {
        {"none", {}, px(4, 8)},          {"a = 2", {{0, 128}}, px(8, 8)},  {"b = 1", {{1, 64}}, px(4, 12)},
        {"c = 1", {{2, 64}}, px(12, 8)}, {"d = 2", {{3, 128}}, px(4, 16)}, {"dx = 3", {{4, 3}}, px(7, 8)},
        {"dy = 5", {{5, 5}}, px(4, 13)}, {"s = 2", {{6, 128}}, px(4, 8)},  {"a, dx", {{0, 128}, {4, 1}}, px(9, 8)},
    };
    // Glyph i + 1 references glyph 0 with case i's values.
    std::vector<std::string> records = {kPointGlyph};
    for (const Case& c : cases)
        records.push_back(reference(0, c.values));
    StoreFace face(writeFont(storeFont(records)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Loaded l = face.load(static_cast<FT_UInt>(i + 1));
        ASSERT_EQ(l.error, 0) << cases[i].name;
        EXPECT_EQ(StoreFace::pixels(l), Points{cases[i].expected}) << cases[i].name;
    }
}

TEST(CompactGlyphStore, ScaleFactorScalesAnchorOffsetsOnly)
{
    // One anchor (10, 10) with a point offset (2, 2): plain it draws (12, 12), and s = 2 doubles
    // only the offset, giving (14, 14). Glyph 2 applies s = 0.5 over glyph 1's s = 2, a product of
    // 1, so back to (12, 12).
    const std::string anchored = element(false, {{10, 10}}, {0}, {{2, 2, 1, 0}});
    StoreFace face(writeFont(storeFont({anchored, reference(0, {{6, 128}}), reference(1, {{6, 32}})})));
    EXPECT_EQ(StoreFace::pixels(face.load(0)), (Points{px(12, 12)}));
    EXPECT_EQ(StoreFace::pixels(face.load(1)), (Points{px(14, 14)}));
    EXPECT_EQ(StoreFace::pixels(face.load(2)), (Points{px(12, 12)})) << "scale factors multiply down the references";
}

TEST(CompactGlyphStore, NestedReferencesApplyTheInnerTransformFirst)
{
    // 2 -> 1 (a = 2) -> 0: the outer dx is added after the inner doubling.
    StoreFace face(writeFont(storeFont({kPointGlyph, reference(0, {{0, 128}}), reference(1, {{4, 10}})})));
    EXPECT_EQ(StoreFace::pixels(face.load(2)), (Points{px(18, 8)}));
}

TEST(CompactGlyphStore, PartsChainUntilTheFirstWithoutMoreAndIndexesTakeTheirByteCount)
{
    // Three parts, the first two with the more bit: a plain element, a reference with no index
    // bytes (glyph 0), and a reference with a three-byte index to glyph 1 and dx 20. The four
    // bytes after the part without the more bit form no part.
    const std::string chained = plainElement({{1, 1, 1}}, true) + reference(0, {}, "", true, 0) +
                                reference(0x000001, {{4, 20}}, "", false, 3) + std::string("\x80\x00\x00\x01", 4);
    StoreFace face(writeFont(storeFont({kPointGlyph, plainElement({{2, 2, 1}}), chained})));
    const Loaded l = face.load(2);
    ASSERT_EQ(l.error, 0);
    // Glyph 1's point (2, 2) plus dx 20 gives (22, 2).
    EXPECT_EQ(StoreFace::pixels(l), (Points{px(1, 1), px(4, 8), px(22, 2)})) << "bytes after the last part are ignored";
    EXPECT_EQ(l.ends, (std::vector<int>{0, 1, 2})) << "each element ends a contour";
}

TEST(CompactGlyphStore, EmptyGlyphsAndBadReferences)
{
    const std::vector<std::string> records = {
        kPointGlyph,
        std::string(),             // 1: empty
        reference(1),              // 2: reference to the empty glyph
        reference(9),              // 3: past the store
        reference(4),              // 4: itself
        reference(6),              // 5: 5 -> 6 -> 5
        reference(5),              // 6
        plainElement({{1, 1, 1}}), // 7: cut short below
    };
    FontSpec spec = storeFont(records);
    // Glyph 7's location runs one byte short of its record; glyph count 8 < 9.
    spec.glyphs[7].storeRecord.pop_back();
    StoreFace face(writeFont(spec));
    struct Case
    {
        FT_UInt glyph;
        FT_Error error;
        size_t points;
    };
    // Empty glyphs and references to them load with no error and no points; self and mutual
    // references fail as composite errors, like the truncated record, while an index past the
    // glyph count fails as an invalid glyph index.
    const Case cases[] = {{1, 0, 0},
                          {2, 0, 0},
                          {3, FT_Err_Invalid_Glyph_Index, 0},
                          {4, FT_Err_Invalid_Composite, 0},
                          {5, FT_Err_Invalid_Composite, 0},
                          {7, FT_Err_Invalid_Composite, 0},
                          {8, FT_Err_Invalid_Glyph_Index, 0}};
    for (const Case& c : cases)
    {
        const Loaded l = face.load(c.glyph);
        EXPECT_EQ(l.error, c.error) << "glyph " << c.glyph;
        EXPECT_EQ(l.points.size(), c.points) << "glyph " << c.glyph;
    }
}

TEST(CompactGlyphStore, ElementEditsChangeTheTransform)
{
    // Each kind of transform change in the edit's T byte (bits 5-7).
    struct Case
    {
        const char* name;
        std::string edit;
        Points expected;
    };
    // Each record references glyph 0 with dx 10, so untouched (4, 8) gives (14, 8). An edit is a
    // leading byte with the element index, a T byte, then big-endian 16-bit values. a = 2 gives 4
    // * 2 + 10 = 18; mask 0x11 sets a and dx: 4 * 2 + 1 + 10 = 19. Leading byte 0x40 adds a high
    // index byte: 0 keeps element 0, 1 makes element 256, and that edit is ignored like the one
    // for element 5.
    const Case cases[] = {
        {"kind 0", byte(0) + byte(0x00), {px(14, 8)}},
        {"kind 1", byte(0) + byte(0x20), {px(14, 8)}},
        {"a = 2 before the reference's dx", byte(0) + byte(0x40) + be16(128), {px(18, 8)}},
        {"d = 2", byte(0) + byte(0x60) + be16(128), {px(14, 16)}},
        {"dx = 3", byte(0) + byte(0x80) + be16(3), {px(17, 8)}},
        {"dy = 5", byte(0) + byte(0xA0) + be16(5), {px(14, 13)}},
        {"s = 0 hides the element", byte(0) + byte(0xC0) + be16(0), {}},
        {"mask a, dx", byte(0) + byte(0xE0) + byte(0x11) + be16(128) + be16(1), {px(19, 8)}},
        {"high byte 0 is element 0", byte(0x40) + byte(0) + byte(0x40) + be16(128), {px(18, 8)}},
        {"element 256 does not exist", byte(0x40) + byte(1) + byte(0x40) + be16(128), {px(14, 8)}},
        {"element 5 does not exist", byte(0x05) + byte(0x40) + be16(128), {px(14, 8)}},
        // The second edit's dx comes before the first edit's doubling.
        {"two edits", byte(0x80) + byte(0x40) + be16(128) + byte(0) + byte(0x80) + be16(1), {px(20, 8)}},
    };
    // In "two edits" the first leading byte carries 0x80 and a second edit follows it: (4 + 1) * 2
    // + 10 = 20.
    std::vector<std::string> records = {kPointGlyph};
    for (const Case& c : cases)
        records.push_back(editedReference(c.edit));
    StoreFace face(writeFont(storeFont(records)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Loaded l = face.load(static_cast<FT_UInt>(i + 1));
        ASSERT_EQ(l.error, 0) << cases[i].name;
        EXPECT_EQ(StoreFace::pixels(l), cases[i].expected) << cases[i].name;
    }
}

TEST(CompactGlyphStore, ReverseFlagTogglesTheEmittedOrder)
{
    const std::string line = plainElement({{1, 1, 1}, {2, 1, 1}, {3, 1, 1}});
    // T bit 0x10 reverses the element's point order; a second reversal, in the same reference or
    // one level up, restores it.
    const std::string reverse = byte(0) + byte(0x10);
    StoreFace face(writeFont(storeFont({
        line, reference(0, {}, reverse),                                  // 1: reversed
        reference(0, {}, byte(0x80) + byte(0x10) + byte(0) + byte(0x10)), // 2: toggled twice
        reference(1, {}, reverse),                                        // 3: reversed again one level up
    })));
    const Points forward = {px(1, 1), px(2, 1), px(3, 1)};
    const Points backward = {px(3, 1), px(2, 1), px(1, 1)};
    EXPECT_EQ(StoreFace::pixels(face.load(0)), forward);
    const Loaded reversed = face.load(1);
    EXPECT_EQ(StoreFace::pixels(reversed), backward);
    // The reversed element is still one contour ending at its last index.
    EXPECT_EQ(reversed.ends, std::vector<int>{2});
    EXPECT_EQ(StoreFace::pixels(face.load(2)), forward);
    EXPECT_EQ(StoreFace::pixels(face.load(3)), forward);
}

TEST(CompactGlyphStore, PointEditsCollapseFlagMoveAndInsert)
{
    // Glyph 0: a square p0..p3; glyph 1: anchors a0 (0, 0), a1 (20, 20) with
    // outline points p0 (1, 1) on a0 and p1 (2, 2) on a1 (indexes 2 and 3).
    const std::string square = plainElement({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}});
    const std::string anchored = element(false, {{0, 0}, {20, 20}}, {0, 0}, {{1, 1, 1, 0}, {2, 2, 1, 1}});
    // Builds a reference whose T byte holds the number of point edits, plus 0x08 when indexes take
    // an extra high byte. In each point edit byte the high nibble is the operation and the low
    // nibble the point index, as the cases show: 0 collapse, 4 or 5 set flag 0 or 1, 8 to B move,
    // C or D insert with flag 0 or 1, E insert on this point's anchor.
    auto edit = [](int glyph, int count, const std::string& points, bool high = false) {
        return reference(static_cast<uint64_t>(glyph), {}, byte(0) + byte((high ? 0x08 : 0) | count) + points);
    };
    struct Case
    {
        const char* name;
        std::string record;
        Points expected;
        std::vector<int> tags;
    };
    // Moves add to the point: 0x81 moves p1 (10, 0) by (2, 3) to (12, 3), 0xB1 adds 5 to both.
    // Inserts place (5, 5) after the indexed point. In glyph 1 the anchors are indexes 0 and 1:
    // moving anchor 0 by x 4 carries p0 to (5, 1), and an insert on anchor (20, 20) lands at (25,
    // 25).
    const Case cases[] = {
        {"collapse onto the previous point", edit(0, 1, byte(0x01)), {px(0, 0), px(0, 0), px(10, 10), px(0, 10)}, {}},
        {"the first point collapses onto the next",
         edit(0, 1, byte(0x00)),
         {px(10, 0), px(10, 0), px(10, 10), px(0, 10)},
         {}},
        {"set flag 0 and 1",
         edit(0, 2, byte(0x42) + byte(0x53)),
         {px(0, 0), px(10, 0), px(10, 10), px(0, 10)},
         {1, 1, 0, 1}},
        {"move x and y", edit(0, 1, byte(0x81) + be16(2) + be16(3)), {px(0, 0), px(12, 3), px(10, 10), px(0, 10)}, {}},
        {"move x", edit(0, 1, byte(0x91) + be16(2)), {px(0, 0), px(12, 0), px(10, 10), px(0, 10)}, {}},
        {"move y", edit(0, 1, byte(0xA1) + be16(3)), {px(0, 0), px(10, 3), px(10, 10), px(0, 10)}, {}},
        {"move both by one value", edit(0, 1, byte(0xB1) + be16(5)), {px(0, 0), px(15, 5), px(10, 10), px(0, 10)}, {}},
        {"insert with flag 0",
         edit(0, 1, byte(0xC1) + be16(5) + be16(5)),
         {px(0, 0), px(10, 0), px(5, 5), px(10, 10), px(0, 10)},
         {1, 1, 0, 1, 1}},
        {"insert with flag 1 after the last",
         edit(0, 1, byte(0xD3) + be16(5) + be16(5)),
         {px(0, 0), px(10, 0), px(10, 10), px(0, 10), px(5, 5)},
         {1, 1, 1, 1, 1}},
        {"point index with a high byte",
         edit(0, 1, byte(0x81) + byte(0) + be16(2) + be16(3), true),
         {px(0, 0), px(12, 3), px(10, 10), px(0, 10)},
         {}},
        {"an anchor does not collapse", edit(1, 1, byte(0x00)), {px(1, 1), px(22, 22)}, {}},
        {"the first outline point collapses onto the next, anchor too",
         edit(1, 1, byte(0x02)),
         {px(22, 22), px(22, 22)},
         {}},
        {"moving an anchor moves its points", edit(1, 1, byte(0x90) + be16(4)), {px(5, 1), px(22, 22)}, {}},
        {"insert on the next point's anchor",
         edit(1, 1, byte(0xC2) + be16(5) + be16(5)),
         {px(1, 1), px(25, 25), px(22, 22)},
         {}},
        {"insert on this point's anchor",
         edit(1, 1, byte(0xE2) + be16(5) + be16(5)),
         {px(1, 1), px(5, 5), px(22, 22)},
         {}},
        {"insert after the last takes the first point's anchor",
         edit(1, 1, byte(0xC3) + be16(5) + be16(5)),
         {px(1, 1), px(22, 22), px(5, 5)},
         {}},
        {"no insert after an anchor", edit(1, 1, byte(0xC1) + be16(5) + be16(5)), {px(1, 1), px(22, 22)}, {}},
    };
    std::vector<std::string> records = {square, anchored};
    for (const Case& c : cases)
        records.push_back(c.record);
    StoreFace face(writeFont(storeFont(records)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // Case i is glyph i + 2, after the square and the anchored glyph.
        const Loaded l = face.load(static_cast<FT_UInt>(i + 2));
        ASSERT_EQ(l.error, 0) << cases[i].name;
        EXPECT_EQ(StoreFace::pixels(l), cases[i].expected) << cases[i].name;
        // Tags are only compared where a case lists them.
        if (!cases[i].tags.empty())
        {
            EXPECT_EQ(l.tags, cases[i].tags) << cases[i].name;
        }
    }
}

TEST(CompactGlyphStore, BadPointEditsFailTheGlyph)
{
    const std::string square = plainElement({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}});
    StoreFace face(writeFont(storeFont({
        square, reference(0, {}, byte(0) + byte(1) + byte(0x84) + be16(1) + be16(1)),      // index 4 of 4
        reference(0, {}, byte(0) + byte(0x09) + byte(0x81) + byte(1) + be16(1) + be16(1)), // index 257
        reference(0, {}, byte(0) + byte(1) + byte(0x81) + be16(1)),                        // data cut short
    })));
    // A bad point edit fails the whole glyph with a composite error, while an element edit naming
    // a missing element is only ignored.
    for (FT_UInt glyph : {1u, 2u, 3u})
        EXPECT_EQ(face.load(glyph).error, FT_Err_Invalid_Composite) << "glyph " << glyph;
}

TEST(CompactGlyphStore, GridFittingFollowsTheModeOfTheSize)
{
    // At 40 pixels a grid unit is 40/64 pixel: anchor (3, 3) lies at x 120,
    // y 1920 - 120 in 26.6 and its point's offset (1, 1) at (40, -40).
    const std::string anchored = element(false, {{3, 3}}, {3}, {{1, 1, 1, 0}});
    // The same anchor with rounding value 0 instead of 3, which the x edge case needs.
    const std::string anchoredNoRounding = element(false, {{3, 3}}, {0}, {{1, 1, 1, 0}});
    const std::string loose = plainElement({{3, 3, 1}});
    struct Case
    {
        const char* name;
        int mode;
        std::string record;
        std::pair<long, long> expected;
    };
    // Mode bits as these cases use them: 0x40, 0x80 and 0xC0 are snap levels; bits 5 to 3 choose x
    // (0x30 nearest edge, 0x28 centre, 0x10 nothing without bit 0x20); bits 2 to 0 choose y (0x06
    // edge, 0x05 centre). Unfitted the point is 120 + 40 = 160 and 1800 - 40 = 1760; level 2
    // centres 120 to 96 and 40 to 32, and 1800 to 1824 and -40 to -32.
    const Case cases[] = {
        {"mode 0: none", 0x00, anchored, {160, 1760}},
        {"snap level 2: every point to its centre", 0x80, anchored, {96 + 32, 1824 - 32}},
        {"snap level 1: anchors only", 0x40, anchored, {96 + 40, 1824 - 40}},
        {"snap level 3: none", 0xC0, anchored, {160, 1760}},
        {"x to the nearest edge", 0x30, anchored, {128 + 64, 1760}},
        {"x edge needs the anchor's permission", 0x30, anchoredNoRounding, {160, 1760}},
        {"x to the centre", 0x28, anchored, {96 + 32, 1760}},
        {"x kind without the rounding bit", 0x10, anchored, {160, 1760}},
        {"y to the nearest edge", 0x06, anchored, {160, 1792 - 64}},
        {"y to the centre", 0x05, anchored, {160, 1824 - 32}},
        {"elements without anchors are not fitted", 0x80, loose, {120, 1800}},
    };
    for (const Case& c : cases)
    {
        StoreHeader header = gridHeader();
        header.firstSize = 40;
        // A single mode byte starting at size 40, so the load at 40 pixels uses it.
        header.modes = {static_cast<uint8_t>(c.mode)};
        StoreFace face(writeFont(storeFont({c.record}, header)));
        const Loaded l = face.load(0, 40);
        ASSERT_EQ(l.error, 0) << c.name;
        ASSERT_EQ(l.points.size(), 1u) << c.name;
        EXPECT_EQ(l.points[0], c.expected) << c.name;
    }
}

TEST(CompactGlyphStore, SizesOutsideTheModeTableTakeItsEnds)
{
    StoreHeader header = gridHeader();
    header.firstSize = 41;
    header.modes = {0x80, 0x00}; // 41 snaps, 42 does not
    StoreFace face(writeFont(storeFont({element(false, {{3, 3}}, {3}, {{1, 1, 1, 0}})}, header)));
    // At 40, below the first size, the 0x80 snap gives 96 + 32; at 50 a grid unit is 50/64 pixel
    // and the unfitted x is 150 + 50.
    EXPECT_EQ(face.load(0, 40).points[0].first, 96 + 32) << "below the first size: the first mode";
    EXPECT_EQ(face.load(0, 50).points[0].first, 150 + 50) << "above the last size: the last mode";
}

TEST(CompactGlyphStore, OverrideBytesReplaceTheModesOfSmallSizes)
{
    // Table: snap every point at all sizes. At 8 pixels a grid unit is 8 (26.6).
    StoreHeader header = gridHeader();
    header.modes = {0x80};
    header.overrideFirst = 0;
    // overrideFirst 0 gives glyph 0 the byte 0xC8 and glyph 1 the byte 0x48; glyph 2 lies past
    // both bytes.
    header.overrides = {0xC8, 0x48};
    const std::string anchored = element(false, {{3, 3}}, {3}, {{1, 1, 1, 0}});
    StoreFace face(writeFont(storeFont({anchored, anchored, anchored}, header)));

    auto ascender = [&](int x, int y) {
        FT_Set_Pixel_Sizes(face.face(), static_cast<FT_UInt>(x), static_cast<FT_UInt>(y));
        // & ~63 floors the ascender to a whole pixel in 26.6.
        return static_cast<long>(face.face()->size->metrics.ascender & ~63);
    };
    // A pixel's centre: floor to a multiple of 64, then add 32.
    auto centre = [](long v) { return (v & ~63L) | 32; };

    // 0xC8 at 8 x 8: bit 7 applies (y <= 8): x untouched, y to the centre.
    long asc = ascender(8, 8);
    // Anchor (3, 3) with offset (1, 1) at 8 per grid unit gives x 24 + 8 and y asc - 24 and -8,
    // each y part centred on its own.
    EXPECT_EQ(face.load(0, 8, 8).points[0], std::make_pair(24L + 8, centre(asc - 24) + centre(-8)));
    // 0xC8 at 8 x 9: bit 7 decides alone and does not apply: the table snaps.
    asc = ascender(8, 9);
    // At 9 pixels high the y parts become 27 and 9; the table's snap centres x 24 and 8 to 32
    // each.
    EXPECT_EQ(face.load(0, 8, 9).points[0], std::make_pair(32L + 32, centre(asc - 27) + centre(-9)));
    // 0x48 at 8 x 9: bit 6 applies (x <= 8): x to the centre, y untouched.
    EXPECT_EQ(face.load(1, 8, 9).points[0], std::make_pair(32L + 32, asc - 27 - 9));
    // Glyph 2 has no override: the table.
    EXPECT_EQ(face.load(2, 8, 8).points[0].first, 32 + 32);
}

TEST(CompactGlyphStore, NoScaleLoadsGiveFontUnitsWithoutFitting)
{
    StoreHeader header = gridHeader();
    header.modes = {0x80};
    StoreFace face(writeFont(storeFont({element(false, {{3, 3}}, {3}, {{1, 1, 1, 0}})}, header)));
    // FT_LOAD_NO_SCALE gives font units and skips the 0x80 snap: x (3 + 1) * 16 = 64, y 3 * 16 =
    // 48 and 1 * 16 = 16 below the ascender.
    const Loaded l = face.load(0, kPixels, -1, FT_LOAD_NO_SCALE);
    ASSERT_EQ(l.error, 0);
    // 16 font units per grid unit; y down from the 768-unit ascender.
    EXPECT_EQ(l.points[0], std::make_pair(64L, 768L - 48 - 16));
}

TEST(CompactGlyphStore, MetricsComeFromTheOutlineAndHmtx)
{
    StoreFace face(writeFont(storeFont({plainElement({{2, 4, 1}, {10, 4, 1}, {10, 20, 1}})})));
    const Loaded l = face.load(0);
    ASSERT_EQ(l.error, 0);
    // The advance is hmtx's 640 scaled, not the outline's width; bearings and box come from the
    // outline's points, x from 2 to 10 and y from 4 to 20, with bearingY measured from kAscender
    // down to the top y of 4.
    EXPECT_EQ(l.metrics.horiAdvance, 64 * 64 * 640 / 1024);
    EXPECT_EQ(l.metrics.horiBearingX, 2 * 64);
    EXPECT_EQ(l.metrics.horiBearingY, (kAscender - 4) * 64);
    EXPECT_EQ(l.metrics.width, 8 * 64);
    EXPECT_EQ(l.metrics.height, 16 * 64);
}

TEST(CompactGlyphStore, HeaderProblemsFailTheFace)
{
    struct Case
    {
        const char* name;
        std::function<void(FontSpec&)> damage;
        FT_Error error;
    };
    // Each damage step starts from gridHeader with one glyph, lets the case change it and encodes
    // it as the store header.
    auto header = [](std::function<void(StoreHeader&)> change) {
        return [change](FontSpec& spec) {
            StoreHeader h = gridHeader();
            h.glyphCount = 1;
            change(h);
            spec.storeHeader = storeHeader(h);
        };
    };
    // The cases pin the order of the checks: a bad grid wins over a bad version, and a header cut
    // short or an override count past the data fails as a stream error.
    const Case cases[] = {
        {"version 2.0", header([](StoreHeader& h) { h.version = 0x20000; }), FT_Err_Invalid_Version},
        {"grid not 1 << shift", header([](StoreHeader& h) { h.gridSize = 63; }), FT_Err_Invalid_PPem},
        {"grid checked before version", header([](StoreHeader& h) {
             h.gridSize = 63;
             h.version = 0;
         }),
         FT_Err_Invalid_PPem},
        {"shift past 15", header([](StoreHeader& h) { h.shift = 20; }), FT_Err_Invalid_PPem},
        {"no mode table (last < first)", header([](StoreHeader& h) { h.modes.clear(); }), FT_Err_Invalid_Table},
        {"override range past 2^32", header([](StoreHeader& h) {
             h.overrideFirst = 0xFFFFFFFF;
             h.overrides = {1, 2};
         }),
         FT_Err_Invalid_Table},
        {"header cut short", [](FontSpec& spec) { spec.storeHeader.resize(12); }, FT_Err_Invalid_Stream_Operation},
        {"override count past the table",
         [](FontSpec& spec) {
             StoreHeader h = gridHeader();
             h.overrides = {1};
             spec.storeHeader = storeHeader(h);
             spec.storeHeader[22] = 100; // n = 100 with one byte present
         },
         FT_Err_Invalid_Stream_Operation},
        {"no FTFH", [](FontSpec& spec) { spec.storeHeader.clear(); }, FT_Err_Table_Missing},
        {"no FTFG", [](FontSpec& spec) { spec.omitGlyphStore = true; }, FT_Err_Table_Missing},
    };
    for (const Case& c : cases)
    {
        FontSpec spec = storeFont({kPointGlyph});
        c.damage(spec);
        StoreFace face(writeFont(spec));
        // The face itself opens; only the store is refused, and no record is attached.
        ASSERT_EQ(face.openError(), 0) << c.name;
        EXPECT_EQ(face.storeError(), c.error) << c.name;
        EXPECT_EQ(tessera::ftf_face_record(face.face()), nullptr) << c.name;
    }
}

TEST(CompactGlyphStore, AFaceWithItsClientSlotTakenIsRefused)
{
    const std::string bytes = writeFont(storeFont({kPointGlyph}));
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                 static_cast<FT_Long>(bytes.size()), 0, &face),
              0);
    int mine = 0;
    face->generic.data = &mine;
    // The client slot is already taken, so ftf_load_face refuses and leaves the pointer as it was.
    EXPECT_EQ(tessera::ftf_load_face(face), FT_Err_Too_Many_Extensions);
    EXPECT_EQ(face->generic.data, &mine);
    // Cleared because it points at a local before the library releases the face.
    face->generic.data = nullptr;
    FT_Done_FreeType(library);
}

TEST(CompactGlyphStore, PointCountsStayBelowTheOutlineLimits)
{
    // 33000 points in one element are refused and 1000 are accepted; 40 references to the
    // 1000-point glyph, 40000 points in all, are refused as well, so the limit applies to the
    // assembled outline.
    std::vector<StorePoint> many(33000, StorePoint{1, 1, 1, 0});
    std::vector<StorePoint> thousand(1000, StorePoint{1, 1, 1, 0});
    std::string fanOut;
    for (int i = 0; i < 40; ++i)
        fanOut += reference(1, {}, "", i < 39);
    StoreFace face(writeFont(storeFont({plainElement(many), plainElement(thousand), fanOut})));
    EXPECT_EQ(face.load(0).error, FT_Err_Invalid_Composite);
    EXPECT_EQ(face.load(1).error, 0);
    EXPECT_EQ(face.load(2).error, FT_Err_Invalid_Composite) << "40 copies of 1000 points";
}

TEST(CompactGlyphStore, DamagedRecordsNeverReadOutOfBounds)
{
    // A record with every kind of part, cut at every length and mutated: an
    // anchored element, a reference to a square with two element edits (the
    // first for an element that does not exist), a plain element.
    const std::string square = plainElement({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}});
    // Two anchors with rounding values 3 and 1; the second point, with flag 0x81, hangs off anchor
    // 1.
    const std::string anchored = element(true, {{0, 0}, {20, 20}}, {3, 1}, {{1, 1, 1, 0}, {2, 2, 0x81, 1}});
    const std::string edits = byte(0xC0) + byte(1) + byte(0xE9) + byte(0x1F) + be16(64) + be16(1) + be16(2) + be16(3) +
                              be16(4) + byte(0x81) + byte(0) + be16(1) + be16(1) + byte(0x00) + byte(0x53) + be16(70) +
                              byte(0x02) + byte(0x52) + byte(0xC3) + be16(5) + be16(5);
    const std::string full = anchored + reference(2, {{0, 70}, {1, 3}, {4, 2}, {6, 60}}, edits, true) +
                             plainElement({{3, 3, 1}, {4, 4, 2}, {5, 5, 2}, {6, 6, 1}});
    // A damaged record may load or fail with one of these two errors, and nothing else.
    const std::set<FT_Error> allowed = {0, FT_Err_Invalid_Composite, FT_Err_Invalid_Glyph_Index};

    FontSpec spec = storeFont({kPointGlyph, full, square});
    {
        StoreFace whole(writeFont(spec));
        const Loaded l = whole.load(1);
        ASSERT_EQ(l.error, 0);
        // The intact record gives 2 anchored points, the four square points plus one inserted
        // point, and 4 plain points.
        EXPECT_EQ(l.points.size(), 2u + 5 + 4);
    }
    // Every prefix of the record is tried, so each field is cut off at every byte.
    for (size_t length = 1; length < full.size(); ++length)
    {
        spec.glyphs[1].storeRecord = full.substr(0, length);
        StoreFace face(writeFont(spec));
        EXPECT_EQ(allowed.count(face.load(1).error), 1u) << "cut at " << length;
    }
    // A fixed seed keeps the 600 rounds the same on every run; each round overwrites three bytes
    // at chosen positions.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 600; ++round)
    {
        std::string mutated = full;
        for (int k = 0; k < 3; ++k)
            mutated[next() % mutated.size()] = static_cast<char>(next() & 0xFF);
        spec.glyphs[1].storeRecord = mutated;
        StoreFace face(writeFont(spec));
        // Each mutated record is loaded at two sizes.
        for (int size : {8, 24})
            EXPECT_EQ(allowed.count(face.load(1, size).error), 1u) << "round " << round;
    }
}

TEST(CompactGlyphStore, TheMarkedTwinDrawsTheSameOutlines)
{
    // The plain test font and its twin with the same outlines in the store.
    FontSpec plain;
    Glyph a;
    a.contours = {polygon({{0, 0}, {300, 700}, {600, 0}}), polygon({{200, 100}, {400, 100}, {300, 400}})};
    a.advance = 640;
    Glyph o;
    // Glyph o mixes on- and off-curve points, so curved contours are compared too.
    o.contours = {{{320, 0, true},
                   {32, 0, false},
                   {32, 352, true},
                   {32, 704, false},
                   {320, 704, true},
                   {608, 704, false},
                   {608, 352, true},
                   {608, 0, false}}};
    o.advance = 640;
    plain.glyphs = {a, a, o};
    const std::string plainBytes = writeFont(plain);
    // markedTwin writes the same glyphs with the store added, so both faces should draw the same
    // outlines.
    const std::string twinBytes = writeFont(markedTwin(plain));

    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face stock;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(plainBytes.data()),
                                 static_cast<FT_Long>(plainBytes.size()), 0, &stock),
              0);
    StoreFace twin(twinBytes);
    ASSERT_EQ(twin.storeError(), 0);
    for (int size : {16, 24, 32, 48})
    {
        FT_Set_Pixel_Sizes(stock, 0, static_cast<FT_UInt>(size));
        for (FT_UInt glyph : {1u, 2u})
        {
            // The stock face loads without hinting, matching the unhinted outlines expected from
            // the store.
            ASSERT_EQ(FT_Load_Glyph(stock, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            const FT_Outline& expected = stock->glyph->outline;
            const Loaded l = twin.load(glyph, size);
            ASSERT_EQ(l.error, 0);
            ASSERT_EQ(l.points.size(), static_cast<size_t>(expected.n_points)) << size;
            for (int i = 0; i < expected.n_points; ++i)
            {
                // Coordinates may differ by one 26.6 unit, 1/64 pixel.
                EXPECT_NEAR(l.points[i].first, expected.points[i].x, 1) << "size " << size << " point " << i;
                EXPECT_NEAR(l.points[i].second, expected.points[i].y, 1) << "size " << size << " point " << i;
                // Only the low two tag bits are compared.
                EXPECT_EQ(l.tags[i], expected.tags[i] & 3);
            }
            ASSERT_EQ(l.ends.size(), static_cast<size_t>(expected.n_contours));
            for (int i = 0; i < expected.n_contours; ++i)
                EXPECT_EQ(l.ends[i], expected.contours[i]);
        }
    }
    FT_Done_FreeType(library);
}
