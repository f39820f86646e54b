// The atlas cache: keys of every font kind, sharing and releasing, the
// debug report, and purges while labels hold atlases.
#include <gtest/gtest.h>

#include <string>

#include "FontTestSupport.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/math/Vec2.h"
#include "renderer/Texture2D.h"
#include "scene/FontAtlas.h"
#include "scene/FontAtlasCache.h"
#include "scene/TTFConfig.h"

using namespace tessera;
using namespace font_test;

namespace {

// Fixture for the cache tests; every test writes its font files through the base fixture and reads
// the cache's state back through the text report.
struct FontAtlasCacheTest : FontGLTest
{
    void TearDown() override
    {
        FontGLTest::TearDown();
        // Runs after the base teardown, so FreeType is shut down only once the base fixture's own
        // cleanup has finished.
        FontFreeType::shutdownFreeType();
    }

    bool reportHas(const std::string& text) const
    {
        // Searches the whole report for a substring, so a test can check one line without spelling
        // out the full report.
        return FontAtlasCache::getCachedTextureInfo().find(text) != std::string::npos;
    }
};

// Stands in for a TTF label: holds an atlas, gives it back on the purge
// event and asks the cache again on the reset event, as labels do.
struct LabelStandIn
{
    explicit LabelStandIn(const TTFConfig& c) : config(c)
    {
        // The label takes its own reference on top of the one the cache keeps, so a fresh atlas
        // reads a count of 2 here.
        atlas = FontAtlasCache::getFontAtlasTTF(&config);
        atlas->retain();
        EventDispatcher* d = Director::getInstance()->getEventDispatcher();
        purge = d->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* e) {
            // Every holder of any atlas hears the purge event, so the user data is compared to
            // give back only this label's reference.
            if (e->getUserData() == atlas)
                FontAtlasCache::releaseFontAtlas(atlas);
        });
        reset = d->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* e) {
            if (e->getUserData() != atlas)
                return;
            // The stored config is looked up again, retained like in the constructor, and given
            // the letters "AB"; that is why the report after a purge counts 2 letters.
            atlas = FontAtlasCache::getFontAtlasTTF(&config);
            atlas->retain();
            atlas->prepareLetterDefinitions(U"AB");
        });
    }
    ~LabelStandIn()
    {
        EventDispatcher* d = Director::getInstance()->getEventDispatcher();
        // Listeners are removed before the release, so no later event can reach an atlas this
        // label no longer holds.
        d->removeEventListener(purge);
        d->removeEventListener(reset);
        FontAtlasCache::releaseFontAtlas(atlas);
    }
    TTFConfig config;
    FontAtlas* atlas = nullptr;
    EventListenerCustom* purge = nullptr;
    EventListenerCustom* reset = nullptr;
};

} // namespace

TEST_F(FontAtlasCacheTest, OutlineFontKeys)
{
    const std::string path = writeFontFile("plain.ttf", plainSpec());
    TTFConfig twenty(path, 20);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&twenty);
    ASSERT_NE(atlas, nullptr);
    // The key is the size with two decimals, the outline size and the path; the fresh atlas has
    // only the cache's reference, a count of 1.
    EXPECT_TRUE(reportHas("20.00 0 " + path + " textures=0 letters=0"));
    EXPECT_EQ(atlas->getReferenceCount(), 1u);

    // 20.004 formats as "20.00", the same key as 20.
    TTFConfig almost(path, 20.004f);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&almost), atlas) << "sizes are keyed with two decimals";
    // The distance field is asked for here as well, but the outline of 1 turns it off, as the
    // report line and the font's flag show.
    TTFConfig outlined(path, 20, GlyphCollection::DYNAMIC, nullptr, true, 1);
    FontAtlas* withOutline = FontAtlasCache::getFontAtlasTTF(&outlined);
    ASSERT_NE(withOutline, nullptr);
    EXPECT_NE(withOutline, atlas);
    EXPECT_TRUE(reportHas("20.00 1 " + path)) << "no distance field with an outline";
    EXPECT_FALSE(static_cast<FontFreeType*>(withOutline->getFont())->isDistanceFieldEnabled());
    TTFConfig field(path, 20, GlyphCollection::DYNAMIC, nullptr, true);
    FontAtlas* distance = FontAtlasCache::getFontAtlasTTF(&field);
    EXPECT_NE(distance, atlas);
    // A distance-field font is keyed with a "df" prefix and outline 0.
    EXPECT_TRUE(reportHas("df 20.00 0 " + path));

    // A name the lookup dictionary maps to the same file shares the atlas.
    FileUtils::getInstance()->addFilenameLookup("alias.ttf", path);
    TTFConfig alias("alias.ttf", 20);
    // The lookup resolves "alias.ttf" to the same full path, so the key and the atlas are the
    // same.
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&alias), atlas);

    TTFConfig missing(bundle.file("missing.ttf"), 20);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&missing), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(nullptr), nullptr);
    // Three fonts: plain, outlined and distance field; the alias and the failed lookups add no
    // entry.
    EXPECT_TRUE(reportHas("FontAtlasCache dumpDebugInfo: 3 fonts 0 textures 0 letters"));

    // Keys are never cut short: two long names stay two fonts.
    const std::string folder(240, 'd');
    // With a 240-character folder the two keys share a long prefix and differ only near the end.
    const std::string first = writeFontFile(folder + "/first.ttf", plainSpec());
    const std::string second = writeFontFile(folder + "/second.ttf", boxSpec({{'A', 3, 3}}));
    TTFConfig a(first, 20), b(second, 20);
    EXPECT_NE(FontAtlasCache::getFontAtlasTTF(&a), FontAtlasCache::getFontAtlasTTF(&b));
}

TEST_F(FontAtlasCacheTest, ReleasingTheLastHolderDropsTheEntry)
{
    TTFConfig config(writeFontFile("plain.ttf", plainSpec()), 20);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    // The extra reference lifts the count to 2, so the first release leaves the cache's own
    // reference in place.
    atlas->retain(); // a label
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&config), atlas) << "still cached while the cache holds it";
    // This release drops the cache's reference and its entry, so the report counts no fonts and
    // the next lookup builds a new atlas.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_TRUE(reportHas("dumpDebugInfo: 0 fonts"));
    FontAtlas* fresh = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getReferenceCount(), 1u);
    // A null atlas is not released and reports false.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
}

TEST_F(FontAtlasCacheTest, TheReportListsPagesAtlasesAndTotals)
{
    TTFConfig config(writeFontFile("plain.ttf", plainSpec()), 20);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"AB"));
    const std::string key = "20.00 0 " + config.fontFilePath;
    Texture2D* page = atlas->getTexture(0);
    // One 512 x 512 page at 8 bits a pixel is 262144 bytes, 256 KB, which is 0.25 MB in the total
    // line.
    const std::string expected = key + "[0] rc=1 id=" + std::to_string(page->getName()) +
                                 " 512 x 512 @ 8 bpp => 256 KB\n" + key + " textures=1 letters=2 => 256 KB\n" +
                                 "FontAtlasCache dumpDebugInfo: 1 fonts 1 textures 2 letters, for 256 KB (0.25 MB)\n";
    EXPECT_EQ(FontAtlasCache::getCachedTextureInfo(), expected);
    EXPECT_FLOAT_EQ(FontAtlasCache::getCachedTextureMemSize(), 0.25f);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getCachedFontTextureInfo(), expected);

    TTFConfig outlined(config.fontFilePath, 20, GlyphCollection::NEHE, nullptr, false, 1);
    ASSERT_NE(FontAtlasCache::getFontAtlasTTF(&outlined), nullptr);
    // The outlined font's page takes 16 bits a pixel, 512 KB, so the total reaches 256 + 512 = 768
    // KB, 0.75 MB.
    EXPECT_TRUE(reportHas(" 512 x 512 @ 16 bpp => 512 KB\n"));
    EXPECT_FLOAT_EQ(FontAtlasCache::getCachedTextureMemSize(), 0.75f);
}

TEST_F(FontAtlasCacheTest, PurgeKeepsWhatLabelsRecreate)
{
    const std::string path = writeFontFile("plain.ttf", plainSpec());
    TTFConfig unused(path, 12);
    FontAtlas* idle = FontAtlasCache::getFontAtlasTTF(&unused);
    ASSERT_NE(idle, nullptr);
    {
        LabelStandIn first(TTFConfig(path, 20));
        LabelStandIn second(TTFConfig(path, 20));
        FontAtlas* before = first.atlas;
        ASSERT_EQ(second.atlas, before);
        ASSERT_TRUE(before->prepareLetterDefinitions(U"ABIO"));
        // Cache plus two labels: 3.
        EXPECT_EQ(before->getReferenceCount(), 3u);

        // The idle size-12 atlas has only the cache's reference and goes; the labels give their
        // atlas back on the purge event and fetch a new one on the reset event.
        FontAtlasCache::purgeCachedData();
        // Both labels gave the old atlas back and share one new atlas, which
        // the cache keeps: cache + two labels.
        ASSERT_EQ(first.atlas, second.atlas);
        EXPECT_EQ(first.atlas->getReferenceCount(), 3u);
        // Only the recreated size-20 font is left, with one page and the two letters the reset
        // listener prepared.
        EXPECT_TRUE(reportHas("dumpDebugInfo: 1 fonts 1 textures 2 letters")) << FontAtlasCache::getCachedTextureInfo();
        TTFConfig again(path, 20);
        EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&again), first.atlas);

        // A second purge does the same again.
        FontAtlasCache::purgeCachedData();
        EXPECT_EQ(first.atlas->getReferenceCount(), 3u);
    }
    // The labels are gone; the cache holds the last atlas alone and lets it go.
    EXPECT_TRUE(reportHas("dumpDebugInfo: 1 fonts"));
    FontAtlasCache::purgeCachedData();
    EXPECT_TRUE(reportHas("dumpDebugInfo: 0 fonts"));
}

TEST_F(FontAtlasCacheTest, BitmapAndCharacterMapKeys)
{
    writePng("font.png", 64, 64);
    writeFile("font.fnt", "info face=\"x\" size=16 padding=0,0,0,0\ncommon lineHeight=16\npage id=0 file=\"font.png\"\n"
                          "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8\n");
    const std::string fnt = bundle.file("font.fnt");
    // A bitmap font is keyed by its offset, each part with two decimals, then its path.
    FontAtlas* bitmap = FontAtlasCache::getFontAtlasFNT(fnt, Vec2(1, 2));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(reportHas("1.00 2.00 " + fnt + " textures=1 letters=1"));
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(fnt, Vec2(1, 2)), bitmap);
    EXPECT_NE(FontAtlasCache::getFontAtlasFNT(fnt, Vec2::ZERO), bitmap);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(bundle.file("none.fnt"), Vec2::ZERO), nullptr);

    FontAtlas* cells = FontAtlasCache::getFontAtlasCharMap("font.png", 8, 8, 32);
    ASSERT_NE(cells, nullptr);
    // The 64 x 64 image cut into 8 x 8 cells gives 8 x 8 = 64 letters.
    EXPECT_TRUE(reportHas("8 8 32 font.png textures=1 letters=64"));
    EXPECT_NE(FontAtlasCache::getFontAtlasCharMap("font.png", 16, 16, 32), cells) << "another cell size";
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("font.png", 8, 8, 32), cells);

    writeFile("cells.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>textureFilename</key><string>font.png</string>"
                             "<key>itemWidth</key><integer>16</integer><key>itemHeight</key><integer>32</integer>"
                             "<key>firstChar</key><integer>48</integer></dict></plist>\n");
    FontAtlas* described = FontAtlasCache::getFontAtlasCharMap("cells.plist");
    ASSERT_NE(described, nullptr);
    // 16 x 32 cells on the 64 x 64 page give 4 x 2 = 8 letters; the leading newline makes the
    // match start at a report line.
    EXPECT_TRUE(reportHas("\ncells.plist textures=1 letters=8"));
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("cells.plist"), described);
}
