/*
 * Tests the nine-patch image parser and the texture cache's use of it. Pictures come from
 * functions giving a colour per pixel, with guide pixels opaque along the top row and left column.
 * The parser reads each guide as a [start, end) range and turns the two ranges into cap insets of
 * (top start, left start, top length, left length), divided by a positive content scale factor.
 * Frames can sit anywhere in a sheet and can be stored turned, in which case the guides come from
 * the top row and right column with their roles swapped. The cache tests write PNG files and check
 * that only .9.png names, loaded either way, carry insets, and that images without RGBA8888 pixels
 * give none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SceneTestSupport.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/NinePatchImageParser.h"

using namespace tessera;
using namespace scene_test;

namespace {

// Guides are found through alpha, so what marks a guide is being opaque. Grey fills only the
// inside, away from the border.
constexpr Pixel kGuide = {0, 0, 0, 255};
constexpr Pixel kGrey = {128, 128, 128, 255};

// A w x h nine-patch picture: the top row opaque at columns [top0, top1), the
// left column at rows [left0, left1), grey inside, transparent elsewhere on the border.
std::function<Pixel(int, int)> guides(int w, int h, int top0, int top1, int left0, int left1)
{
    // Row 0 is checked first, so corner (0, 0) belongs to the top guide. The right column and
    // bottom row are always clear.
    return [=](int x, int y) {
        if (y == 0)
            return x >= top0 && x < top1 ? kGuide : kClear;
        if (x == 0)
            return y >= left0 && y < left1 ? kGuide : kClear;
        if (x == w - 1 || y == h - 1)
            return kClear;
        return kGrey;
    };
}

Image* rawImage(int w, int h, const std::function<Pixel(int, int)>& colourAt)
{
    const std::vector<unsigned char> bytes = pixels(w, h, colourAt);
    auto* image = new Image();
    // The caller owns the returned image and releases it.
    EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8));
    return image;
}

bool sameRect(const Rect& a, const Rect& b) { return a.equals(b); }

std::string str(const Rect& r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width) +
           ", " + std::to_string(r.size.height) + ")";
}

using NinePatchTest = SceneGLTest;

} // namespace

TEST(NinePatchImageParser, NamesOfNinePatchImages)
{
    // The expectations show that .9.png alone has no base name, and that the suffix match is
    // case-sensitive and must end the path.
    const struct
    {
        const char* path;
        bool expected;
    } cases[] = {
        {"button.9.png", true},  {"ui/a.9.png", true},  {"x.9.png", true},           {".9.png", false},
        {"button.9.PNG", false}, {"button.png", false}, {"button.9.png.bak", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NinePatchImageParser::isNinePatchImage(c.path), c.expected) << c.path;
}

TEST(NinePatchImageParser, GuideLinesGiveMarginsAndInsets)
{
    // Top guide at columns 3..7, left guide at rows 2..5 of a 12 x 10 image.
    Image* image = rawImage(12, 10, guides(12, 10, 3, 8, 2, 6));
    NinePatchImageParser parser(image, Rect(0, 0, 12, 10), false);
    // The Vec2 holds the guide's start and exclusive end: 3 and 8 for columns 3 to 7.
    EXPECT_EQ(parser.parseHorizontalMargin(), Vec2(3, 8));
    EXPECT_EQ(parser.parseVerticalMargin(), Vec2(2, 6));
    Rect insets = parser.parseCapInset();
    EXPECT_TRUE(sameRect(insets, Rect(3, 2, 5, 4))) << str(insets);

    // The same frame read as stored turned: the guides swap roles.
    // A 10 x 12 frame stored turned clockwise: 12 pixels wide, its left guide
    // now on the top row (columns 2..5) and its top guide on the right column
    // (rows 3..7).
    Image* turned = rawImage(12, 10, [](int x, int y) {
        if (y == 0)
            return x >= 2 && x < 6 ? kGuide : kClear;
        if (x == 11)
            return y >= 3 && y < 8 ? kGuide : kClear;
        return kGrey;
    });
    // setSpriteFrameInfo points the same parser at a new image, rect and turned flag. The rect
    // gives the frame's unturned size, 10 x 12.
    parser.setSpriteFrameInfo(turned, Rect(0, 0, 10, 12), true);
    EXPECT_EQ(parser.parseHorizontalMargin(), Vec2(2, 6));
    EXPECT_EQ(parser.parseVerticalMargin(), Vec2(3, 8));
    insets = parser.parseCapInset();
    EXPECT_TRUE(sameRect(insets, Rect(8, 6, 5, 4))) << str(insets);
    turned->release();

    // Insets are in points.
    Director::getInstance()->setContentScaleFactor(2.0f);
    parser.setSpriteFrameInfo(image, Rect(0, 0, 12, 10), false);
    insets = parser.parseCapInset();
    Director::getInstance()->setContentScaleFactor(1.0f);
    // Insets of 3, 2, 5, 4 pixels at factor 2 give 1.5, 1, 2.5, 2 points. The factor is restored
    // before the check, so a failure does not leave it at 2 for later tests.
    EXPECT_TRUE(sameRect(insets, Rect(1.5f, 1, 2.5f, 2))) << str(insets);
    image->release();
}

TEST(NinePatchImageParser, GuidesThatReachTheLastPixelHaveNoEnd)
{
    struct Case
    {
        const char* label;
        int top0, top1, left0, left1;
        Vec2 horizontal, vertical;
    };
    // An end of 0 is expected when nothing follows to end the guide, whether the guide runs to the
    // last pixel or is missing.
    const Case cases[] = {
        // The pixel after the top row's last is the next row's first: opaque here.
        {"top guide to the row's end", 8, 12, 1, 4, Vec2(8, 0), Vec2(1, 4)},
        // The pixel after the left column's last lies outside the image.
        {"left guide to the last row", 2, 4, 5, 10, Vec2(2, 4), Vec2(5, 0)},
        {"no guides", 0, 0, 0, 0, Vec2(0, 0), Vec2(0, 0)},
    };
    for (const Case& c : cases)
    {
        Image* image = rawImage(12, 10, guides(12, 10, c.top0, c.top1, c.left0, c.left1));
        NinePatchImageParser parser(image, Rect(0, 0, 12, 10), false);
        EXPECT_EQ(parser.parseHorizontalMargin(), c.horizontal) << c.label;
        EXPECT_EQ(parser.parseVerticalMargin(), c.vertical) << c.label;
        image->release();
    }
    // A default-constructed parser has no image and gives zero insets.
    NinePatchImageParser empty;
    EXPECT_TRUE(sameRect(empty.parseCapInset(), Rect::ZERO));
}

TEST(NinePatchImageParser, FramesAreReadWhereTheSheetHoldsThem)
{
    // A 40 x 30 sheet: a 12 x 10 frame at (20, 4), and a 10 x 12 frame stored
    // turned at (2, 14), where it takes 12 x 10 pixels. Same guides as above.
    Image* sheet = rawImage(40, 30, [](int x, int y) {
        if (y == 4 && x >= 20 && x < 32)
            return x >= 23 && x < 28 ? kGuide : kClear;
        if (x == 20 && y > 4 && y < 14)
            return y >= 6 && y < 10 ? kGuide : kClear;
        if (x > 20 && x < 31 && y > 4 && y < 13)
            return kGrey;
        if (y == 14 && x >= 2 && x < 14)
            return x >= 4 && x < 8 ? kGuide : kClear;
        if (x == 13 && y > 14 && y < 24)
            return y >= 17 && y < 22 ? kGuide : kClear;
        if (x >= 2 && x < 13 && y > 14 && y < 24)
            return kGrey;
        return kClear;
    });
    NinePatchImageParser parser(sheet, Rect(20, 4, 12, 10), false);
    EXPECT_EQ(parser.parseHorizontalMargin(), Vec2(3, 8));
    EXPECT_EQ(parser.parseVerticalMargin(), Vec2(2, 6));
    Rect insets = parser.parseCapInset();
    EXPECT_TRUE(sameRect(insets, Rect(3, 2, 5, 4))) << str(insets);

    // Same guides as the standalone turned picture, so the results match that case.
    parser.setSpriteFrameInfo(sheet, Rect(2, 14, 10, 12), true);
    EXPECT_EQ(parser.parseHorizontalMargin(), Vec2(2, 6));
    EXPECT_EQ(parser.parseVerticalMargin(), Vec2(3, 8));
    insets = parser.parseCapInset();
    EXPECT_TRUE(sameRect(insets, Rect(8, 6, 5, 4))) << str(insets);
    sheet->release();
}

TEST(NinePatchImageParser, InsetsAreDividedByTheContentScaleFactor)
{
    // Guides from pixel 10 to 29 on both edges: insets (10, 10, 20, 20) in pixels.
    Image* image = rawImage(42, 42, guides(42, 42, 10, 30, 10, 30));
    NinePatchImageParser parser(image, Rect(0, 0, 42, 42), false);
    // Positive factors divide all four values, e.g. 10 / 4 = 2.5 and 10 / 0.5 = 20. Factors of
    // zero or below keep pixels and log a warning.
    const struct
    {
        float scale;
        Rect insets;
        bool logged;
    } cases[] = {
        {1.0f, Rect(10, 10, 20, 20), false},
        {2.0f, Rect(5, 5, 10, 10), false},
        {4.0f, Rect(2.5f, 2.5f, 5, 5), false},
        {0.5f, Rect(20, 20, 40, 40), false},
        // Not a usable factor: the insets stay in pixels.
        {0.0f, Rect(10, 10, 20, 20), true},
        {-2.0f, Rect(10, 10, 20, 20), true},
    };
    for (const auto& c : cases)
    {
        Director::getInstance()->setContentScaleFactor(c.scale);
        Rect insets;
        const std::string log = captureLog([&] { insets = parser.parseCapInset(); });
        EXPECT_TRUE(sameRect(insets, c.insets)) << c.scale << ": " << str(insets);
        EXPECT_EQ(log.find("is not positive") != std::string::npos, c.logged) << c.scale << ": " << log;
    }
    Director::getInstance()->setContentScaleFactor(1.0f);
    image->release();
}

TEST_F(NinePatchTest, TextureCacheStoresTheInsetsOfNinePatchFiles)
{
    const auto picture = guides(16, 12, 4, 10, 3, 7);
    // All three files share one picture, so only the name decides whether insets are stored.
    const std::string ninePatch = writePng("button.9.png", 16, 12, picture);
    const std::string plain = writePng("button.png", 16, 12, picture);
    const std::string asyncNinePatch = writePng("async.9.png", 16, 12, picture);
    TextureCache* cache = Director::getInstance()->getTextureCache();

    Texture2D* texture = cache->addImage(ninePatch);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->isContain9PatchInfo());
    // Guides at 4 to 9 and 3 to 6 give insets of (4, 3, 6, 4) at factor 1.
    const Rect insets = texture->getSpriteFrameCapInset(nullptr);
    EXPECT_TRUE(sameRect(insets, Rect(4, 3, 6, 4))) << str(insets);

    Texture2D* plainTexture = cache->addImage(plain);
    ASSERT_NE(plainTexture, nullptr);
    EXPECT_FALSE(plainTexture->isContain9PatchInfo()) << "only .9.png names carry insets";

    // Textures made by the asynchronous loaders get them too.
    Texture2D* loaded = nullptr;
    bool answered = false;
    // The callback is delivered through scheduler updates, so the loop below drives frames until
    // it answers or five seconds pass.
    cache->addImageAsync(asyncNinePatch, [&](Texture2D* t) {
        loaded = t;
        answered = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!answered && std::chrono::steady_clock::now() < deadline)
    {
        Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A null texture here means the deadline passed or the load failed.
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->isContain9PatchInfo());
    EXPECT_TRUE(sameRect(loaded->getSpriteFrameCapInset(nullptr), Rect(4, 3, 6, 4)));

    // Removed by key so these textures do not stay in the shared cache for later tests.
    for (const std::string& path : {ninePatch, plain, asyncNinePatch})
        cache->removeTextureForKey(path);
}

TEST_F(NinePatchTest, AnImageWithoutAlphaHasNoInsets)
{
    // Saved without alpha, the picture decodes as RGB: there is no alpha to read guides from.
    const std::vector<unsigned char> bytes = pixels(16, 12, guides(16, 12, 4, 10, 3, 7));
    auto* source = new Image();
    ASSERT_TRUE(source->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), 16, 12, 8));
    const std::string path = bundle.file("opaque.9.png");
    ASSERT_TRUE(source->saveToFile(path, true));
    source->release();

    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    // Makes sure the decode really has no RGBA8888 pixels, since that is the case this test needs.
    ASSERT_NE(image->getRenderFormat(), Texture2DPixelFormat::RGBA8888);
    NinePatchImageParser parser(image, Rect(0, 0, 16, 12), false);
    Rect insets;
    const std::string log = captureLog([&] { insets = parser.parseCapInset(); });
    EXPECT_TRUE(sameRect(insets, Rect::ZERO)) << str(insets);
    // The parser logs and returns Rect::ZERO rather than reading guides.
    EXPECT_NE(log.find("no RGBA8888 pixels"), std::string::npos) << log;
    image->release();
}
