// Outline fonts: the shared file data, the library's life, kerning, encodings,
// plain, outlined and distance-field glyphs, glyph collections.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FontTestSupport.h"
#include "scene/FontAtlas.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFreeType.h"
#include "scene/TTFConfig.h"

using namespace tessera;
using namespace font_test;

namespace {

// Holds everything one getGlyphBitmap call reports for a character, so a test can compare two
// renders field by field.
struct Rendered
{
    unsigned char* bitmap = nullptr;
    long width = 0;
    long height = 0;
    Rect rect;
    int advance = 0;
};

// Renders c once and returns the bitmap pointer as it is; some tests hand it back afterwards with
// releaseGlyphBitmap.
Rendered glyphOf(FontFreeType* font, char32_t c)
{
    Rendered g;
    g.bitmap = font->getGlyphBitmap(c, g.width, g.height, g.rect, g.advance);
    return g;
}

// A font held by the test: created, retained, released at scope end.
struct Held
{
    // Adds a reference so the font outlives the clearing of the autorelease pool in TearDown and
    // in the tests. A null font from a failed create is tolerated, so the following ASSERT_NE can
    // report it.
    explicit Held(FontFreeType* f) : font(f)
    {
        if (font)
            font->retain();
    }
    ~Held()
    {
        if (font)
            font->release();
    }
    // Copying is deleted so each retain is matched by exactly one release.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    FontFreeType* operator->() const { return font; }
    // Public so a test can release the font early and set this to null; the destructor then skips
    // its release.
    FontFreeType* font;
};

struct FontFreeTypeTest : FontGLTest
{
    // After the base class has purged the font caches and cleared the pool, the FreeType library
    // is shut down. The next test therefore starts without a library, and its first create opens a
    // fresh one.
    void TearDown() override
    {
        FontGLTest::TearDown();
        FontFreeType::shutdownFreeType();
    }
};

} // namespace

// Two sizes and an outlined font share one cached copy of the file's bytes. That copy is counted
// per live font, not per size, and it disappears with the last font.
TEST_F(FontFreeTypeTest, OneFileReadPerNameWhateverTheSizes)
{
    const std::string path = writeFontFile("plain.ttf", plainSpec());
    {
        Held small(FontFreeType::create(path, 16, GlyphCollection::DYNAMIC, nullptr));
        Held big(FontFreeType::create(path, 24, GlyphCollection::DYNAMIC, nullptr, false, 2));
        ASSERT_NE(small.font, nullptr);
        ASSERT_NE(big.font, nullptr);
        EXPECT_EQ(FontFreeType::getFontDataReferenceCount(path), 2u);
        EXPECT_LT(small->getFontMaxHeight(), big->getFontMaxHeight());

        // The bytes are cached: a third font opens although the file is gone.
        std::remove(path.c_str());
        // The file is removed before this create, so its success shows the bytes come from the
        // cache kept under the path.
        Held third(FontFreeType::create(path, 32, GlyphCollection::DYNAMIC, nullptr));
        EXPECT_NE(third.font, nullptr);
        EXPECT_EQ(FontFreeType::getFontDataReferenceCount(path), 3u);
        // Clearing the pool drops create's autorelease references. The Held retains keep all three
        // fonts alive, so the count stays 3 until the block ends.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount(path), 0u) << "the last font takes the entry with it";
    EXPECT_EQ(FontFreeType::create(path, 16, GlyphCollection::DYNAMIC, nullptr), nullptr) << "read again: gone";
    // The failed create leaves no zero-count entry behind.
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount(path), 0u);
}

// Each case must fail in create and also leave no cached data entry counted against its path.
TEST_F(FontFreeTypeTest, FontsThatCannotBeMade)
{
    FontSpec noMap = plainSpec();
    noMap.charMap = CharMap::None;
    FontSpec badStore = markedTwin(plainSpec());
    // markedTwin yields a font with a compact glyph store. With the store's version byte set to 2,
    // the whole font is refused, not just the store.
    badStore.storeHeader[0] = 2; // version
    // The entries are initialised in order, so "negative size" reuses the valid plain.ttf written
    // by the "size 0" entry. The size alone is then the cause of the failure.
    const struct
    {
        const char* name;
        std::string path;
        float size;
    } cases[] = {
        {"missing file", bundle.file("missing.ttf"), 16},
        {"not a font", writeFile("garbage.ttf", std::string(300, 'x')), 16},
        {"no character map", writeFontFile("nomap.ttf", noMap), 16},
        {"size 0", writeFontFile("plain.ttf", plainSpec()), 0},
        {"negative size", bundle.file("plain.ttf"), -4},
        {"store of a later version", writeFontFile("badstore.ttf", badStore), 16},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FontFreeType::create(c.path, c.size, GlyphCollection::DYNAMIC, nullptr), nullptr) << c.name;
        EXPECT_EQ(FontFreeType::getFontDataReferenceCount(c.path), 0u) << c.name;
    }
}

// shutdownFreeType runs while a font is still alive. The font object remains usable but answers
// with nothing, and the cached data entry for its path is dropped at once.
TEST_F(FontFreeTypeTest, ShutdownLeavesLiveFontsWithoutAFace)
{
    const std::string path = writeFontFile("plain.ttf", plainSpec());
    Held early(FontFreeType::create(path, 64, GlyphCollection::DYNAMIC, nullptr, false, 1));
    ASSERT_NE(early.font, nullptr);
    const Rendered before = glyphOf(early.font, 'I');
    EXPECT_NE(before.bitmap, nullptr);
    // The bitmap is handed back before shutdown, so nothing from the old library is still held by
    // the test.
    early->releaseGlyphBitmap(before.bitmap);

    FontFreeType::shutdownFreeType();
    EXPECT_FALSE(FontFreeType::isFreeTypeInitialized());
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount(path), 0u);
    // After shutdown, the same font gives a null bitmap and zero advance, no kerning and a zero
    // ascender.
    const Rendered none = glyphOf(early.font, 'I');
    EXPECT_EQ(none.bitmap, nullptr);
    EXPECT_EQ(none.advance, 0);
    int letters = -1;
    EXPECT_EQ(early->getHorizontalKerningForTextUTF32(U"AV", letters), nullptr);
    EXPECT_EQ(early->getFontAscender(), 0);

    // The next font opens a fresh library and reads the file again.
    FontSpec wider = boxSpec({{'I', 30, 40}});
    // The file is rewritten so that "I" is a box 30 pixels wide at size 64. A width of 30 below
    // can only come from reading the file again, not from the old bytes.
    writeFontFile("plain.ttf", wider);
    {
        Held fresh(FontFreeType::create(path, 64, GlyphCollection::DYNAMIC, nullptr));
        ASSERT_NE(fresh.font, nullptr);
        EXPECT_TRUE(FontFreeType::isFreeTypeInitialized());
        EXPECT_EQ(glyphOf(fresh.font, 'I').width, 30);
        EXPECT_EQ(FontFreeType::getFontDataReferenceCount(path), 1u);
        // A font of the old library going away leaves the new entry alone.
        early.font->release();
        // Set to null after the manual release, so Held's destructor does not release the font a
        // second time.
        early.font = nullptr;
        EXPECT_EQ(FontFreeType::getFontDataReferenceCount(path), 1u);
        // The fresh font still renders after the font from the old library is gone.
        EXPECT_EQ(glyphOf(fresh.font, 'I').width, 30);
    }
}

TEST_F(FontFreeTypeTest, KerningAndCharacterMaps)
{
    Held font(FontFreeType::create(writeFontFile("plain.ttf", plainSpec()), 64, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(font.font, nullptr);
    EXPECT_EQ(font->getEncoding(), static_cast<uint32_t>(FT_ENCODING_UNICODE));
    // plainSpec kerns glyph 2 ("A") before glyph 6 ("V") by -96 units of a 1024-unit em. At 64 px
    // that is -96 * 64 / 1024 = -6.
    EXPECT_EQ(font->getHorizontalKerningForChars('A', 'V'), -6);
    EXPECT_EQ(font->getHorizontalKerningForChars('A', 0x4E00), 0) << "no glyph, no kerning";
    int letters = 0;
    // The caller owns the returned array; unique_ptr<int[]> frees it with delete[].
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF32(U"AVAI", letters));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(letters, 4);
    // Entry k holds the kerning between letters k-1 and k, so the first entry is 0. "AV" gives -6,
    // and "VA" gives -64 * 64 / 1024 = -4; "AI" has no pair.
    EXPECT_EQ(std::vector<int>(kerning.get(), kerning.get() + 4), (std::vector<int>{0, -6, -4, 0}));
    // Empty text returns null and sets letters to 0.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"", letters), nullptr);
    EXPECT_EQ(letters, 0);

    Held plainBoxes(FontFreeType::create(writeFontFile("boxes.ttf", boxSpec({{'a', 4, 4}})), 16,
                                         GlyphCollection::DYNAMIC, nullptr));
    // A font without kerning data also returns null but still reports 3 letters. A null result
    // alone does not mean empty text; letters tells the two apart.
    EXPECT_EQ(plainBoxes->getHorizontalKerningForTextUTF32(U"aaa", letters), nullptr) << "no kerning data";
    EXPECT_EQ(letters, 3);

    // Only a GB2312 map: it is selected and reported.
    FontSpec gb = boxSpec({{0xB0A1, 10, 10}});
    gb.charMap = CharMap::GB2312;
    Held gbFont(FontFreeType::create(writeFontFile("gb.ttf", gb), 16, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(gbFont.font, nullptr);
    EXPECT_EQ(gbFont->getEncoding(), static_cast<uint32_t>(FT_ENCODING_GB2312));
}

TEST_F(FontFreeTypeTest, PlainGlyphs)
{
    Held font(FontFreeType::create(writeFontFile("plain.ttf", plainSpec()), 64, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(font.font, nullptr);
    // At size 64 one plainSpec unit is 1/16 pixel, so outlines on multiples of 16 units fall on
    // whole pixels.
    EXPECT_EQ(font->getFontAscender(), 48);
    EXPECT_EQ(font->getFontMaxHeight(), 64);

    // "I" is the rectangle 96..224 x 0..704: 8 x 44 whole pixels at 64.
    const Rendered i = glyphOf(font.font, 'I');
    ASSERT_NE(i.bitmap, nullptr);
    EXPECT_EQ(i.width, 8);
    EXPECT_EQ(i.height, 44);
    // Origin x is 96 / 16 = 6. Origin y is -44 because the rect starts at the glyph's top, 44
    // pixels above the baseline, with y growing downwards. The advance is 320 / 16 = 20.
    EXPECT_EQ(i.rect.origin, Vec2(6, -44));
    EXPECT_TRUE(i.rect.size.equals(Size(8, 44)));
    EXPECT_EQ(i.advance, 20);
    // With edges on whole pixels there is no antialiased border, so every byte of the one-channel
    // bitmap is fully covered.
    for (long k = 0; k < i.width * i.height; ++k)
        ASSERT_EQ(i.bitmap[k], 255) << k;

    // Space has no contours, so it has no pixels, but its advance of 256 / 16 = 16 still moves the
    // pen.
    const Rendered space = glyphOf(font.font, ' ');
    EXPECT_EQ(space.width * space.height, 0);
    EXPECT_EQ(space.advance, 16);
}

TEST_F(FontFreeTypeTest, OutlinedGlyphsHaveTwoChannels)
{
    Held font(
        FontFreeType::create(writeFontFile("plain.ttf", plainSpec()), 64, GlyphCollection::DYNAMIC, nullptr, false, 2));
    ASSERT_NE(font.font, nullptr);
    EXPECT_EQ(font->getOutlineSize(), 2.0f);

    // The outline reaches 2 pixels around the 8 x 44 rectangle at (6, 0)..(14, 44).
    Rendered i = glyphOf(font.font, 'I');
    ASSERT_NE(i.bitmap, nullptr);
    // The image grows by the 2-pixel outline on each side: 8 + 4 = 12 wide and 44 + 4 = 48 tall.
    EXPECT_EQ(i.width, 12);
    EXPECT_EQ(i.height, 48);
    // x is the plain origin 6 minus 2. y starts from -46, the top of the outline, and is moved by
    // +2, ending at -44 like the plain glyph.
    EXPECT_EQ(i.rect.origin, Vec2(4, -46 + 2)) << "raised by the outline size";
    EXPECT_TRUE(i.rect.size.equals(Size(12, 48)));
    // The outline does not change the advance.
    EXPECT_EQ(i.advance, 20);
    // Two bytes per pixel, row by row over a 12-wide image, with channel 0 the outline and channel
    // 1 the fill. For example, at(6, 20, 0) reads byte (20 * 12 + 6) * 2 = 492.
    auto at = [&](int x, int y, int channel) { return i.bitmap[(y * 12 + x) * 2 + channel]; };
    EXPECT_EQ(at(6, 20, 0), 255) << "outline covers the inside";
    EXPECT_EQ(at(6, 20, 1), 255) << "fill";
    EXPECT_EQ(at(1, 20, 0), 255) << "outline ring";
    EXPECT_EQ(at(1, 20, 1), 0) << "no fill on the ring";
    // (11, 1) lies in the corner of the widened box, outside the fill.
    EXPECT_EQ(at(11, 1, 1), 0);
    font->releaseGlyphBitmap(i.bitmap); // the caller's image

    // A space has no pixels: no outline step, no image.
    const Rendered space = glyphOf(font.font, ' ');
    // Unlike the plain font, an outlined font returns a null bitmap for a space.
    EXPECT_EQ(space.bitmap, nullptr);
    EXPECT_EQ(space.advance, 16);
}

TEST_F(FontFreeTypeTest, GlyphsFarLargerThanTheEmAreRefusedBeforeTheyAreDrawn)
{
    // Fonts a hot update could ship: one whose em is 16 units while its glyphs
    // keep the usual coordinates (an "I" 44 ems tall), and one with a 32000-unit "I".
    // At 40 px both are over a thousand pixels a side.
    FontSpec tinyEm = plainSpec();
    // The glyph coordinates stay those of a 1024-unit em while the em shrinks to 16 units. The
    // 704-unit "I" thus becomes 44 ems, or 1760 pixels tall at 40 px; the ascender and descender
    // are set inside the small em.
    tinyEm.unitsPerEm = 16;
    tinyEm.ascender = 12;
    tinyEm.descender = -4;
    FontSpec hugeGlyph = plainSpec();
    // glyphs[4] is "I" in plainSpec's glyph order. It becomes a square 32000 units a side, which
    // is 32000 * 40 / 1024 = 1250 pixels at 40 px.
    hugeGlyph.glyphs[4].contours = {rectangle(-16000, -16000, 16000, 16000)};
    // Each oversized font is also built through markedTwin, so both the outline path and the
    // compact store path must refuse the glyph.
    const struct
    {
        const char* what;
        std::string path;
        char32_t refused;
    } fonts[] = {
        {"em of 16 units", writeFontFile("tiny.ttf", tinyEm), 'I'},
        {"huge glyph", writeFontFile("huge.ttf", hugeGlyph), 'I'},
        {"em of 16 units, compact store", writeFontFile("tiny-twin.ttf", markedTwin(tinyEm)), 'I'},
        {"huge glyph, compact store", writeFontFile("huge-twin.ttf", markedTwin(hugeGlyph)), 'I'},
    };
    // Plain, outlined and distance-field renders are each tried, making 12 combinations with the
    // four fonts.
    const struct
    {
        const char* what;
        bool distanceField;
        int outline;
    } modes[] = {{"plain", false, 0}, {"outline", false, 2}, {"distance field", true, 0}};
    for (const auto& font : fonts)
        for (const auto& mode : modes)
        {
            Held held(FontFreeType::create(font.path, 40, GlyphCollection::DYNAMIC, nullptr, mode.distanceField,
                                           mode.outline));
            ASSERT_NE(held.font, nullptr) << font.what << ", " << mode.what;
            Rendered glyph;
            // captureLog collects stdout during the render so the refusal message can be matched.
            const std::string log = captureLog([&] { glyph = glyphOf(held.font, font.refused); });
            EXPECT_EQ(glyph.bitmap, nullptr) << font.what << ", " << mode.what;
            EXPECT_EQ(glyph.width * glyph.height, 0) << font.what << ", " << mode.what;
            EXPECT_GT(glyph.advance, 0) << "it still advances the pen: " << font.what << ", " << mode.what;
            // "I" is U+0049, so the message must name both the font's path and the code point.
            EXPECT_NE(log.find("tessera: FontFreeType: " + font.path + ": glyph U+0049 of "), std::string::npos)
                << font.what << ", " << mode.what << ": " << log;
            EXPECT_NE(log.find("refused (at most "), std::string::npos) << log;
        }

    // The other glyphs of the font with one huge glyph draw as ever, and through
    // an atlas the refused one is a letter without an image.
    Held held(FontFreeType::create(fonts[1].path, 64, GlyphCollection::DYNAMIC, nullptr, true));
    ASSERT_NE(held.font, nullptr);
    const Rendered a = glyphOf(held.font, 'A');
    EXPECT_NE(a.bitmap, nullptr);
    EXPECT_GT(a.width, 10);
    FontAtlas* atlas = held->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // The refusal is logged again here; the captured text is discarded.
    captureLog([&] { atlas->prepareLetterDefinitions(U"AI"); });
    FontLetterDefinition letter;
    // The refused letter still gets a definition, with zero width but a positive advance.
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(U'I', letter));
    EXPECT_EQ(letter.width, 0.0f);
    EXPECT_GT(letter.xAdvance, 0);
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(U'A', letter));
    EXPECT_GT(letter.width, 10.0f);
    atlas->release(); // the caller's
}

TEST_F(FontFreeTypeTest, GlyphCollectionsFillTheAtlasUpFront)
{
    const std::string path = writeFontFile("plain.ttf", plainSpec());
    struct Case
    {
        GlyphCollection glyphs;
        const char* custom;
        const char* letters;
        const char* textures;
    };
    // The expected counts are matched in getCachedTextureInfo's text with a trailing space, so
    // "letters=3 " cannot match inside a longer number. DYNAMIC prepares nothing up front, while
    // the other collections fill one texture when the atlas is made.
    const Case cases[] = {
        {GlyphCollection::DYNAMIC, nullptr, "letters=0 ", "textures=0 "},
        {GlyphCollection::NEHE, nullptr, "letters=95 ", "textures=1 "},
        {GlyphCollection::ASCII, nullptr, "letters=189 ", "textures=1 "},
        {GlyphCollection::CUSTOM, "AB\xe4\xb8\xad", "letters=3 ", "textures=1 "},
    };
    for (const Case& c : cases)
    {
        TTFConfig config(path, 16, c.glyphs, c.custom);
        // The cache creates the font and its atlas from the config; the collection decides what is
        // prepared at once.
        FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
        ASSERT_NE(atlas, nullptr);
        const std::string report = FontAtlasCache::getCachedTextureInfo();
        EXPECT_NE(report.find(c.letters), std::string::npos) << report;
        EXPECT_NE(report.find(c.textures), std::string::npos) << report;
        if (c.glyphs == GlyphCollection::ASCII)
        {
            FontLetterDefinition letter;
            // ASCII reaches past 0x7F: 0xFE is defined, while 0xA0 and 0xFF are not.
            EXPECT_TRUE(atlas->getLetterDefinitionForChar(0xFE, letter));
            EXPECT_FALSE(atlas->getLetterDefinitionForChar(0xA0, letter));
            EXPECT_FALSE(atlas->getLetterDefinitionForChar(0xFF, letter));
        }
        EXPECT_EQ(static_cast<FontFreeType*>(atlas->getFont())->createFontAtlas(), atlas) << "made once";
        // The cache is purged between cases, so each report counts only the current case's atlas.
        FontAtlasCache::purgeCachedData();
    }
}

TEST_F(FontFreeTypeTest, TheMarkedTwinRendersLikeThePlainFont)
{
    const std::string plainPath = writeFontFile("plain.ttf", plainSpec());
    const std::string twinPath = writeFontFile("twin.ttf", markedTwin(plainSpec()));
    // These are advances in units of a 1024-unit em, used to compute the twin's expected
    // whole-pixel advance.
    const std::map<char32_t, int> advanceUnits = {{'A', 640}, {'B', 600}, {'I', 320},    {'O', 640},
                                                  {'V', 600}, {' ', 256}, {0x4E2D, 1024}};
    for (float size : {16.0f, 24.0f, 32.0f})
    {
        for (int outline : {0, 1})
        {
            Held plain(FontFreeType::create(plainPath, size, GlyphCollection::DYNAMIC, nullptr, false, outline));
            Held twin(FontFreeType::create(twinPath, size, GlyphCollection::DYNAMIC, nullptr, false, outline));
            ASSERT_NE(twin.font, nullptr);
            // markedTwin's copy reports the compact glyph store, and the plain font does not.
            EXPECT_TRUE(twin->isCompactGlyphStore());
            EXPECT_FALSE(plain->isCompactGlyphStore());
            EXPECT_EQ(twin->getFontMaxHeight(), plain->getFontMaxHeight());
            for (char32_t c : std::u32string(U"ABIOV \x4E2D"))
            {
                const Rendered p = glyphOf(plain.font, c);
                // Outlined images carry two bytes per pixel, so the copy is twice as long. It is
                // taken before the plain bitmap is released.
                std::vector<unsigned char> expected(p.bitmap, p.bitmap + p.width * p.height * (outline ? 2 : 1));
                plain->releaseGlyphBitmap(p.bitmap);
                const Rendered t = glyphOf(twin.font, c);
                const std::string where = "size " + std::to_string(size) + " outline " + std::to_string(outline) +
                                          " char " + std::to_string(static_cast<int>(c));
                // FreeType rounds hinted advances; the store's come from "hmtx"
                // unrounded, in whole pixels.
                const int units = advanceUnits.at(c);
                // The integer division truncates. For example, at 24 px "B" gives 24 * 600 / 1024
                // = 14400 / 1024 = 14.
                EXPECT_EQ(t.advance, static_cast<int>(size) * units / 1024) << where;
                EXPECT_NEAR(p.advance, t.advance, 1) << where;
                EXPECT_EQ(t.rect.origin, p.rect.origin) << where;
                EXPECT_TRUE(t.rect.size.equals(p.rect.size)) << where;
                ASSERT_EQ(t.width, p.width) << where;
                ASSERT_EQ(t.height, p.height) << where;
                for (size_t k = 0; k < expected.size(); ++k)
                    ASSERT_NEAR(t.bitmap[k], expected[k], 24) << where << " byte " << k;
                twin->releaseGlyphBitmap(t.bitmap);
            }
        }
    }
}

TEST_F(FontFreeTypeTest, SystemFontAtSeveralSizes)
{
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!FileUtils::getInstance()->isFileExist(path))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    int lastHeight = 0;
    for (float size : {12.0f, 24.0f, 48.0f})
    {
        for (int style = 0; style < 3; ++style)
        {
            // style 0 is plain, 1 passes true as an outline of 1, and 2 is a distance field.
            Held font(FontFreeType::create(path, size, GlyphCollection::DYNAMIC, nullptr, style == 2, style == 1));
            ASSERT_NE(font.font, nullptr);
            FontAtlas* atlas = font->createFontAtlas();
            ASSERT_NE(atlas, nullptr);
            // The text includes U+00F6, outside ASCII, which the DYNAMIC atlas prepares on demand.
            EXPECT_TRUE(atlas->prepareLetterDefinitions(U"Hello, w\u00f6rld"));
            FontLetterDefinition h;
            ASSERT_TRUE(atlas->getLetterDefinitionForChar('H', h));
            EXPECT_GT(h.width, 0.0f);
            EXPECT_GT(h.xAdvance, 0);
            FontLetterDefinition space;
            EXPECT_TRUE(atlas->getLetterDefinitionForChar(' ', space));
            // A space is defined in the atlas but has zero width.
            EXPECT_EQ(space.width, 0.0f);
            if (style == 0)
            {
                // Only the plain fonts are compared, so the max height must grow across 12, 24 and
                // 48.
                EXPECT_GT(font->getFontMaxHeight(), lastHeight);
                lastHeight = font->getFontMaxHeight();
            }
            atlas->release();
        }
    }
}
