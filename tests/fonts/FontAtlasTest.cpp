// Outline-font atlases: packing glyphs into rows and pages, the faults of the
// page arithmetic, empty and oversized glyphs, outline and distance-field
// pages, resets, encodings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FontTestSupport.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "renderer/Texture2D.h"
#include "scene/FontAtlas.h"
#include "scene/FontCharMap.h"
#include "scene/FontFreeType.h"

using namespace tessera;
using namespace font_test;

namespace {

// Fixture that tracks every atlas made through atlasOf in the atlases list, so TearDown can
// release them even when a test stops early on a failed ASSERT.
struct FontAtlasTest : FontGLTest
{
    // Atlases are released before the base fixture's teardown. The content scale goes back to 1
    // because PlacementsAreInPointsWithAContentScale sets it to 2 on the shared Director, and that
    // would otherwise reach later tests.
    void TearDown() override
    {
        for (FontAtlas* atlas : atlases)
            atlas->release();
        atlases.clear();
        Director::getInstance()->setContentScaleFactor(1.0f);
        FontGLTest::TearDown();
        FontFreeType::shutdownFreeType();
    }

    // A fresh atlas over a font made from `spec` at kBoxSize pixels (owned here).
    FontAtlas* atlasOf(const FontSpec& spec, int outline = 0, bool distanceField = false,
                       const std::string& name = "boxes.ttf")
    {
        // The font file is written from the spec under `name`, so two atlases in one test need
        // different names to get different fonts.
        const std::string path = writeFontFile(name, spec);
        FontFreeType* font =
            FontFreeType::create(path, kBoxSize, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; callers get nullptr and must check it themselves.
        EXPECT_NE(font, nullptr);
        if (!font)
            return nullptr;
        FontAtlas* atlas = font->createFontAtlas();
        // Stored so TearDown releases it; callers must not release it themselves.
        atlases.push_back(atlas);
        return atlas;
    }

    // Adds characters one call at a time, so their packing order is known.
    static void prepare(FontAtlas* atlas, const std::u32string& text)
    {
        // One prepareLetterDefinitions call per character, so each glyph is packed in string order
        // and the U/V positions the tests expect follow from it.
        for (char32_t c : text)
            atlas->prepareLetterDefinitions(std::u32string(1, c));
    }

    // Looks up `c` with xAdvance preset to -99 and ignores the boolean result, so a lookup that
    // leaves the definition untouched shows up as -99.
    static FontLetterDefinition letter(FontAtlas* atlas, char32_t c)
    {
        FontLetterDefinition out;
        out.xAdvance = -99;
        atlas->getLetterDefinitionForChar(c, out);
        return out;
    }

    std::vector<FontAtlas*> atlases;
};

} // namespace

// Worked example: a 200-pixel "a" takes a 202-pixel cell, then a 1-pixel gap, so "b" starts at U
// 203. Its 309-pixel cell ends exactly at 512, so it shares the row, and "c" wraps to V 12 (10 +
// 2).
TEST_F(FontAtlasTest, GlyphsFillRowsLeftToRight)
{
    // Cells are the glyph plus 2 pixels of edge extension, 1 pixel apart:
    // "a" takes 0..202, "b" 203..512 and still fits; "c" starts a new row.
    FontAtlas* atlas = atlasOf(boxSpec({{'a', 200, 10}, {'b', 307, 10}, {'c', 1, 10}, {'d', 308, 10}}));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 64.0f);
    EXPECT_TRUE(atlas->getTextures().empty()) << "no page before the first text";
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"a"));
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"aa")) << "nothing new";
    prepare(atlas, U"bc");

    const FontLetterDefinition a = letter(atlas, 'a');
    EXPECT_TRUE(a.validDefinition);
    EXPECT_EQ(a.U, 0.0f);
    EXPECT_EQ(a.V, 0.0f);
    EXPECT_EQ(a.width, 202.0f);
    EXPECT_EQ(a.height, 12.0f);
    // The 1-pixel edge extension moves the drawing origin left and up by one. 48 - 10 - 1 places
    // the top of a 10-pixel box one pixel above it, and these box glyphs advance one pixel past
    // their width (200 + 1 = 201).
    EXPECT_EQ(a.offsetX, -1.0f);
    EXPECT_EQ(a.offsetY, 48.0f - 10 - 1);
    EXPECT_EQ(a.xAdvance, 201);
    EXPECT_EQ(letter(atlas, 'b').U, 203.0f);
    EXPECT_EQ(letter(atlas, 'b').V, 0.0f);
    EXPECT_EQ(letter(atlas, 'c').U, 0.0f);
    EXPECT_EQ(letter(atlas, 'c').V, 12.0f);

    // One pixel more than the row holds starts a new row.
    FontAtlas* other = atlasOf(boxSpec({{'a', 200, 10}, {'d', 308, 10}}), 0, false, "other.ttf");
    prepare(other, U"ad");
    EXPECT_EQ(letter(other, 'd').U, 0.0f);
    EXPECT_EQ(letter(other, 'd').V, 12.0f);
    EXPECT_EQ(other->getTextures().size(), 1u);
    EXPECT_EQ(other->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::A8);
}

// Rows take the glyph height + 2: 198 gives a 200-pixel row and 243 gives 245, so "c" is at V 445.
// 445 + 64 + 2 = 511 is below 512, so page 0 stays open.
TEST_F(FontAtlasTest, APageClosesWhenTheNextRowWouldReachItsBottom)
{
    // Rows of 200 and 245 pixels end at 445: 445 + line height 64 + edge 2 is
    // 511, so the next row still goes on the page; one pixel lower it does not.
    FontAtlas* fits = atlasOf(boxSpec({{'a', 500, 198}, {'b', 500, 243}, {'c', 500, 10}}));
    prepare(fits, U"abc");
    EXPECT_EQ(letter(fits, 'b').V, 200.0f);
    EXPECT_EQ(letter(fits, 'c').V, 445.0f);
    EXPECT_EQ(letter(fits, 'c').textureID, 0);
    EXPECT_EQ(fits->getTextures().size(), 1u);

    // With a 244-pixel glyph the second row is 246 tall, "c" would start at 446, and 446 + 64 + 2
    // = 512 reaches the bottom, so "c" starts page 1 at U 0, V 0.
    FontAtlas* full = atlasOf(boxSpec({{'a', 500, 198}, {'b', 500, 244}, {'c', 500, 10}}), 0, false, "full.ttf");
    prepare(full, U"abc");
    EXPECT_EQ(letter(full, 'c').textureID, 1);
    EXPECT_EQ(letter(full, 'c').U, 0.0f);
    EXPECT_EQ(letter(full, 'c').V, 0.0f);
    ASSERT_EQ(full->getTextures().size(), 2u);
    EXPECT_NE(full->getTexture(1), nullptr);
    // A page opened later has the same 512-pixel width as the first one.
    EXPECT_EQ(full->getTexture(1)->getPixelsWide(), 512);
}

// 438 + 2 puts "b" at V 440, and 440 + 64 + 2 = 506 passes the line-height check. A 100-pixel "c"
// needs a 102-pixel cell, so 440 + 102 = 542 is past 512 and "c" goes to page 1. "d" then follows
// at 7 + 1 = 8.
TEST_F(FontAtlasTest, ATallGlyphOnALowRowGoesToANewPage)
{
    // The last row starts at 440 (room for the line height), but "c" is 100
    // pixels tall: drawn there it would run past the page's bottom.
    FontAtlas* atlas = atlasOf(boxSpec({{'a', 500, 438}, {'b', 500, 60}, {'c', 5, 100}, {'d', 5, 5}}));
    prepare(atlas, U"abcd");
    EXPECT_EQ(letter(atlas, 'b').V, 440.0f);
    EXPECT_EQ(letter(atlas, 'b').textureID, 0);
    EXPECT_EQ(letter(atlas, 'c').textureID, 1);
    EXPECT_EQ(letter(atlas, 'c').V, 0.0f);
    EXPECT_EQ(letter(atlas, 'c').U, 0.0f);
    EXPECT_EQ(letter(atlas, 'd').textureID, 1);
    EXPECT_EQ(letter(atlas, 'd').U, 8.0f);
}

// "w" is too wide and "t" too tall for a 512-pixel page. Each is logged and kept as a valid
// zero-size letter with an advance; "a" still packs on page 0 and no second page appears.
TEST_F(FontAtlasTest, GlyphsLargerThanAPageAreRefused)
{
    FontAtlas* atlas = atlasOf(boxSpec({{'w', 600, 10}, {'t', 10, 600}, {'a', 10, 10}}));
    const std::string log = captureLog([&] { prepare(atlas, U"wta"); });
    EXPECT_NE(log.find("does not fit a page"), std::string::npos) << log;
    for (char32_t c : {U'w', U't'})
    {
        const FontLetterDefinition refused = letter(atlas, c);
        EXPECT_TRUE(refused.validDefinition) << "it still advances the pen";
        EXPECT_EQ(refused.width, 0.0f);
        EXPECT_EQ(refused.height, 0.0f);
        EXPECT_GT(refused.xAdvance, 0);
    }
    EXPECT_TRUE(letter(atlas, 'a').validDefinition);
    EXPECT_EQ(letter(atlas, 'a').textureID, 0);
    EXPECT_EQ(atlas->getTextures().size(), 1u);
}

// " " has a zero-size box, while "z" is a default Glyph with neither pixels nor advance. The space
// still advances one pixel, like every box glyph here.
TEST_F(FontAtlasTest, EmptyGlyphs)
{
    FontSpec spec = boxSpec({{' ', 0, 0}, {'a', 10, 10}});
    Glyph nothing; // no pixels, no advance
    spec.codes.push_back({'z', static_cast<uint16_t>(spec.glyphs.size())});
    spec.glyphs.push_back(nothing);
    FontAtlas* atlas = atlasOf(spec);
    prepare(atlas, U" za");

    const FontLetterDefinition space = letter(atlas, ' ');
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(space.width, 0.0f);
    EXPECT_EQ(space.U, 0.0f);
    EXPECT_EQ(space.xAdvance, 1);

    // "z" is stored but invalid: the lookup returns false yet still copies its definition out,
    // which overwrites the -99 with 0.
    FontLetterDefinition z;
    z.xAdvance = -99;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('z', z));
    EXPECT_EQ(z.xAdvance, 0) << "known but invalid: copied";
    FontLetterDefinition unknown;
    unknown.xAdvance = -99;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('q', unknown));
    EXPECT_EQ(unknown.xAdvance, -99) << "unknown: left untouched";

    // The space and "z" are both packed before "a", and each takes one pixel, so "a" starts at U
    // 2.
    EXPECT_EQ(letter(atlas, 'a').U, 2.0f) << "each empty glyph moves the pen one pixel";
}

// Outline width 2: the atlas reports the plain 64-pixel line until the first page exists. After
// that, the line grows by the outline on both sides, 64 + 2 * 2.
TEST_F(FontAtlasTest, OutlinePagesHaveTwoChannelsAndATallerLine)
{
    FontAtlas* atlas = atlasOf(boxSpec({{'a', 10, 10}}), 2);
    EXPECT_EQ(atlas->getLineHeight(), 64.0f) << "before the first page";
    prepare(atlas, U"a");
    EXPECT_EQ(atlas->getLineHeight(), 64.0f + 2 * 2);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::AI88);
    // The 10 x 10 box with its 2-pixel outline, plus the edge extension.
    const FontLetterDefinition a = letter(atlas, 'a');
    EXPECT_EQ(a.width, 14.0f + 2);
    EXPECT_EQ(a.height, 14.0f + 2);
    EXPECT_EQ(a.offsetX, -2.0f - 1);

    // Every reset keeps the line height the font's plus the outline.
    atlas->purgeTexturesAtlas();
    atlas->purgeTexturesAtlas();
    EXPECT_EQ(atlas->getLineHeight(), 64.0f + 2 * 2);
}

// Distance-field glyphs get 3 pixels of padding per side on top of the edge extension: 10 + 6 + 2
// = 18. Offsets shift by -3 - 1, and "b" starts at 18 + 1 = 19. Pages stay single-channel A8.
TEST_F(FontAtlasTest, DistanceFieldLettersArePadded)
{
    FontAtlas* atlas = atlasOf(boxSpec({{'a', 10, 10}, {'b', 4, 4}}), 0, true);
    prepare(atlas, U"ab");
    const FontLetterDefinition a = letter(atlas, 'a');
    EXPECT_EQ(a.width, 10.0f + 6 + 2);
    EXPECT_EQ(a.height, 10.0f + 6 + 2);
    EXPECT_EQ(a.offsetX, 0.0f - 3 - 1);
    EXPECT_EQ(a.offsetY, 48.0f - 10 - 3 - 1);
    EXPECT_EQ(letter(atlas, 'b').U, 19.0f);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::A8);
}

// At content scale 2, atlas placements are halved into points. The 202-pixel cell of "a" becomes
// 101, and "b" at pixel 203 becomes U 101.5, while its advance of 10 + 1 stays 11 because advances
// stay in pixels.
TEST_F(FontAtlasTest, PlacementsAreInPointsWithAContentScale)
{
    Director::getInstance()->setContentScaleFactor(2.0f);
    // 32 points at scale 2 are the same 64 pixels.
    const std::string path = writeFontFile("boxes.ttf", boxSpec({{'a', 200, 10}, {'b', 10, 10}}));
    FontFreeType* font = FontFreeType::create(path, kBoxSize / 2, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    // This font is made directly rather than through atlasOf, so the atlas is added by hand for
    // TearDown to release.
    atlases.push_back(atlas);
    prepare(atlas, U"ab");
    EXPECT_EQ(letter(atlas, 'a').width, 101.0f);
    EXPECT_EQ(letter(atlas, 'b').U, 101.5f);
    EXPECT_EQ(letter(atlas, 'b').xAdvance, 11) << "advances stay in pixels";
}

TEST_F(FontAtlasTest, PurgeResetsAndTellsTheLabels)
{
    FontAtlas* atlas = atlasOf(boxSpec({{'a', 10, 10}, {'b', 10, 10}}));
    prepare(atlas, U"ab");
    std::vector<std::pair<std::string, void*>> heard;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Both listeners record the event name and the user data, so the test can check that the order
    // is purge then reset and that each carries the atlas itself.
    auto* purge = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* e) {
        heard.push_back({"purge", e->getUserData()});
    });
    auto* reset = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* e) {
        heard.push_back({"reset", e->getUserData()});
    });

    atlas->purgeTexturesAtlas();
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, void*>>{{"purge", atlas}, {"reset", atlas}}));
    // After the purge, "a" is unknown, so the lookup leaves the preset -99; a fresh page 0 exists,
    // and re-preparing "b" puts it back at U 0.
    EXPECT_EQ(letter(atlas, 'a').xAdvance, -99) << "letters are gone";
    EXPECT_EQ(atlas->getTextures().size(), 1u) << "a fresh page 0";
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"b"));
    EXPECT_EQ(letter(atlas, 'b').U, 0.0f);

    // Fixed atlases are never reset.
    auto* image = new Texture2D();
    std::vector<unsigned char> pixels(64 * 64, 255);
    ASSERT_TRUE(image->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::A8, 64,
                                    64, Size(64, 64)));
    FontAtlas* fixed = FontCharMap::create(image, 8, 8, 'A')->createFontAtlas();
    heard.clear();
    // Purging a fixed atlas sends neither event and keeps its letters.
    fixed->purgeTexturesAtlas();
    EXPECT_TRUE(heard.empty());
    FontLetterDefinition kept;
    EXPECT_TRUE(fixed->getLetterDefinitionForChar('A', kept));
    // This atlas is not in the atlases list, so it is released here.
    fixed->release();
    image->release();
    // The listeners capture the local `heard` by reference. They must be removed before the test
    // returns, because the dispatcher belongs to the shared Director and outlives this test.
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
}

TEST_F(FontAtlasTest, PagesNamesAndScaling)
{
    FontAtlas* atlas = atlasOf(boxSpec({{'a', 10, 10}}));
    prepare(atlas, U"a");
    // Asking for a page index that does not exist returns null without adding a page.
    EXPECT_EQ(atlas->getTexture(7), nullptr);
    EXPECT_EQ(atlas->getTextures().size(), 1u) << "asking for a missing page adds nothing";
    EXPECT_EQ(atlas->getFontName(), "boxes.ttf");

    // The name keeps only what follows the last slash, or else backslash.
    writeFontFile("dir\\win.ttf", boxSpec({{'a', 10, 10}}));
    FontFreeType* windows = FontFreeType::create("dir\\win.ttf", kBoxSize, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(windows, nullptr);
    atlases.push_back(windows->createFontAtlas());
    EXPECT_EQ(atlases.back()->getFontName(), "win.ttf");

    // Scaling multiplies placements and truncates advances. The 12-pixel cell becomes 6.6, offsetX
    // -1 becomes -0.55, and 11 * 0.55 = 6.05 becomes 6.
    atlas->scaleFontLetterDefinition(0.55f);
    const FontLetterDefinition a = letter(atlas, 'a');
    EXPECT_FLOAT_EQ(a.width, 12 * 0.55f);
    EXPECT_FLOAT_EQ(a.offsetX, -0.55f);
    EXPECT_EQ(a.xAdvance, 6) << "11 x 0.55 truncated";
}

TEST_F(FontAtlasTest, GB2312FontsGetTheirCodesThroughIconv)
{
    // A font whose character map is GB2312, holding a 10 x 12 glyph at code B0A1 and an 'A'. The
    // atlas converts each Unicode character to that encoding before looking up the glyph, so
    // U+554A finds the 10-wide box (12 with the edge).
    FontSpec gb = boxSpec({{0xB0A1, 10, 12}, {'A', 5, 5}});
    gb.charMap = CharMap::GB2312;
    FontAtlas* atlas = atlasOf(gb, 0, false, "gb.ttf");
    ASSERT_EQ(static_cast<FontFreeType*>(atlas->getFont())->getEncoding(), static_cast<uint32_t>(FT_ENCODING_GB2312));
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"\u554AA"));
    const FontLetterDefinition ah = letter(atlas, 0x554A);
    EXPECT_TRUE(ah.validDefinition);
    EXPECT_EQ(ah.width, 12.0f) << "U+554A is GB2312 B0A1";
    EXPECT_EQ(letter(atlas, 'A').width, 7.0f) << "codes below 256 map to themselves";

    // A Shift-JIS font is refused: prepareLetterDefinitions adds nothing and logs the encoding's
    // numeric value.
    FontSpec sjis = boxSpec({{'A', 5, 5}});
    sjis.charMap = CharMap::ShiftJIS;
    FontAtlas* other = atlasOf(sjis, 0, false, "sjis.ttf");
    bool added = true;
    const std::string log = captureLog([&] { added = other->prepareLetterDefinitions(U"A"); });
    EXPECT_FALSE(added);
    EXPECT_NE(log.find("FontAtlas::findNewCharacters: Unsupported encoding:" +
                       std::to_string(static_cast<int>(FT_ENCODING_SJIS))),
              std::string::npos)
        << log;
}
