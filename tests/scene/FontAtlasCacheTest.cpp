/*
 * Tests the static font atlas cache built from a char-map texture. It covers sharing by key, the
 * debug report and memory total, release by pointer, and purge. The fixture makes one 512 x 512 A8
 * texture and purges the cache both before and after each test, so every test starts from an empty
 * cache. key() rebuilds the key under which the report lists this page's 32 x 32 atlas.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/FontAtlas.h"
#include "scene/FontAtlasCache.h"

using namespace tessera;
using namespace scene_test;

namespace {

struct FontAtlasCacheTest : SceneGLTest
{
    void SetUp() override
    {
        SceneGLTest::SetUp();
        // Purged first so atlases left by earlier tests do not show up in the sums.
        FontAtlasCache::purgeCachedData();
        // One 512 x 512 A8 page of 32 x 32 cells: 16 rows of 16 characters.
        std::vector<unsigned char> alpha(512 * 512, 0x80);
        // Each byte is one alpha pixel, so the data holds exactly 512 * 512 bytes.
        page = new Texture2D();
        ASSERT_TRUE(page->initWithData(alpha.data(), static_cast<ssize_t>(alpha.size()), Texture2DPixelFormat::A8, 512,
                                       512, Size(512, 512)));
    }
    void TearDown() override
    {
        FontAtlasCache::purgeCachedData();
        page->release();
        SceneGLTest::TearDown();
    }

    std::string key() const
    {
        char text[64];
        // The texture's GL name makes the key differ from one page to another.
        std::snprintf(text, sizeof(text), "name:%u_32_32_32", page->getName());
        return text;
    }

    Texture2D* page = nullptr;
};

} // namespace

TEST_F(FontAtlasCacheTest, ReportsListEveryPageOfEveryAtlas)
{
    // With nothing cached, the report is a single summary line of zeros.
    const std::string empty = "FontAtlasCache dumpDebugInfo: 0 fonts 0 textures 0 letters, for 0 KB (0.00 MB)\n";
    EXPECT_EQ(FontAtlasCache::getCachedTextureInfo(), empty);
    EXPECT_EQ(FontAtlasCache::getCachedTextureMemSize(), 0.0f);

    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(page, 32, 32, ' ');
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(page, 32, 32, ' '), atlas) << "shared by key";
    // The cache holds the only reference, and the second lookup returned the same pointer without
    // retaining it.
    EXPECT_EQ(atlas->getReferenceCount(), 1u) << "a cached atlas is not retained again";

    // Character ' ' + 17 lies in row 1, column 1.
    FontLetterDefinition letter;
    // With 16 cells per row, offset 17 is row 17 / 16 = 1 and column 17 % 16 = 1, so U = V = 1 *
    // 32 and the advance is the cell width.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U' ' + 17, letter));
    EXPECT_EQ(letter.U, 32.0f);
    EXPECT_EQ(letter.V, 32.0f);
    EXPECT_EQ(letter.xAdvance, 32);
    // 16 x 16 = 256 cells cover offsets 0 to 255, so offset 256 has no letter.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(U' ' + 256, letter)) << "past the last cell";

    const std::string k = key();
    char pageLine[256];
    // The page's count of 2 is the fixture's reference plus one held through the atlas. 512 * 512
    // bytes at 8 bpp is 256 KB.
    std::snprintf(pageLine, sizeof(pageLine), "%s[0] rc=2 id=%u 512 x 512 @ 8 bpp => 256 KB\n", k.c_str(),
                  page->getName());
    const std::string expected = std::string(pageLine) + k + " textures=1 letters=256 => 256 KB\n" +
                                 "FontAtlasCache dumpDebugInfo: 1 fonts 1 textures 256 letters, for 256 KB (0.25 MB)\n";
    EXPECT_EQ(FontAtlasCache::getCachedTextureInfo(), expected);
    EXPECT_FLOAT_EQ(FontAtlasCache::getCachedTextureMemSize(), 0.25f);

    // The texture cache passes both on.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    EXPECT_EQ(cache->getCachedFontTextureInfo(), expected);
    EXPECT_FLOAT_EQ(cache->getCachedFontTextureMemSize(), 0.25f);

    // Another cell size is another atlas; the sums cover both.
    FontAtlas* coarse = FontAtlasCache::getFontAtlasCharMap(page, 64, 64, ' ');
    ASSERT_NE(coarse, nullptr);
    EXPECT_NE(coarse, atlas);
    EXPECT_FLOAT_EQ(FontAtlasCache::getCachedTextureMemSize(), 0.5f);
    const std::string both = FontAtlasCache::getCachedTextureInfo();
    EXPECT_NE(both.find("FontAtlasCache dumpDebugInfo: 2 fonts 2 textures 320 letters, for 512 KB (0.50 MB)\n"),
              std::string::npos)
        << both;

    // Giving back the cache's only reference drops the entry.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(coarse));
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(coarse)) << "no longer cached";
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    EXPECT_EQ(FontAtlasCache::getCachedTextureInfo(), expected);
}

TEST_F(FontAtlasCacheTest, PurgeEmptiesTheCacheAndLeavesHeldAtlases)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(page, 32, 32, ' ');
    ASSERT_NE(atlas, nullptr);
    atlas->retain(); // as a label holding it would
    FontAtlasCache::purgeCachedData();
    // Purge gave up the cache's reference and left only the test's.
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    EXPECT_EQ(FontAtlasCache::getCachedTextureMemSize(), 0.0f);
    EXPECT_EQ(atlas->getTextures().size(), 1u) << "a char-map atlas keeps its page";
    // A new atlas shows that purge removed the entry even though the old atlas lives on.
    EXPECT_NE(FontAtlasCache::getFontAtlasCharMap(page, 32, 32, ' '), atlas) << "a later request makes a new atlas";
    atlas->release();

    // A missing image gives no atlas and caches nothing.
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("missing.png", 8, 8, 48), nullptr);
}
