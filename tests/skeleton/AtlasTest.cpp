// Texture atlas text and its page textures: line rules, word matching, filters and wraps read back
// from GL, page image paths, failures that release what was taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkeletonFiles.h"
#include "platform/Image.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace tessera;

namespace {

// Extends the GL fixture with page-image writing, in-memory atlas reading against the bundle
// directory, and GL parameter readback.
struct AtlasTest : SkeletonGLTest
{
    // A transparent PNG of the given size in the bundle.
    void writePng(const std::string& name, int width, int height)
    {
        // Zeroed RGBA bytes, 4 per pixel: every pixel is transparent black.
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 0);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8));
        // An empty file is written through the bundle at the name first; saveToFile then writes
        // the PNG to that path.
        bundle.write(name, "");
        ASSERT_TRUE(image->saveToFile(bundle.file(name), false));
        // Image is reference counted, so it is released rather than deleted.
        image->release();
    }

    // Page image names in the text are looked up relative to bundle.path().
    spAtlas* read(const std::string& text)
    {
        return spAtlas_create(text.data(), static_cast<int>(text.size()), bundle.path().c_str(), nullptr);
    }

    // Binds the page's Texture2D through the GL state cache and reads one parameter back from
    // GL_TEXTURE_2D.
    static GLint parameter(const spAtlasPage* page, GLenum name)
    {
        GL::bindTexture2D(static_cast<Texture2D*>(page->rendererObject)->getName());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
};

// One 64×64 RGBA page header with linear filtering and no repeat; regions follow it.
const char* kPage = "page.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";

// xy 2,4 and size 8,16, with extra lines placed between size and orig; on a 64×32 page, unrotated,
// this gives u = 2/64, v = 4/32, u2 = 10/64 and v2 = 20/32.
std::string region(const std::string& name, const std::string& rotate = "false", const std::string& extra = "")
{
    return name + "\n  rotate: " + rotate + "\n  xy: 2, 4\n  size: 8, 16\n" + extra +
           "  orig: 10, 20\n  offset: 1, 2\n  index: -1\n";
}

TEST_F(AtlasTest, ReadsTheGeneratedAtlas)
{
    // The page image goes into the bundle first, so the atlas read after it finds a texture.
    bundleFixture("hero.png");
    spAtlas* atlas = spAtlas_createFromFile(bundleFixture("hero.atlas").c_str(), nullptr);
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->pages, nullptr);
    EXPECT_EQ(atlas->pages->next, nullptr);
    EXPECT_NE(atlas->pages->rendererObject, nullptr);
    EXPECT_EQ(atlas->pages->width, 256);
    int regions = 0;
    for (spAtlasRegion* r = atlas->regions; r; r = r->next)
        ++regions;
    EXPECT_EQ(regions, 8);
    spAtlasRegion* cape = spAtlas_findRegion(atlas, "cape");
    ASSERT_NE(cape, nullptr);
    // With x at 1 on the 256-wide page, u = 1/256; v2 = 65/256 puts the bottom edge at 65.
    EXPECT_EQ(cape->x, 1);
    EXPECT_EQ(cape->height, 64);
    EXPECT_FLOAT_EQ(cape->u, 1 / 256.0f);
    EXPECT_FLOAT_EQ(cape->v2, 65 / 256.0f);
    EXPECT_EQ(cape->index, -1);
    EXPECT_EQ(cape->page, atlas->pages);
    spAtlas_dispose(atlas);
}

TEST_F(AtlasTest, LineEndsAndBlanksDoNotMatter)
{
    writePng("page.png", 64, 64);
    const std::string text = std::string(kPage) + region("a") + region("b", "true", "  split: 1, 2, 3, 4\n");
    std::string crlf;
    // Each line end becomes space, tab, CR and LF, so the two reads must agree field by field.
    for (char c : text)
        crlf += c == '\n' ? std::string(" \t\r\n") : std::string(1, c);
    spAtlas* plain = read(text);
    spAtlas* windows = read(crlf);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(windows, nullptr);
    const spAtlasRegion* r1 = plain->regions;
    const spAtlasRegion* r2 = windows->regions;
    for (; r1 && r2; r1 = r1->next, r2 = r2->next)
    {
        EXPECT_STREQ(r1->name, r2->name);
        EXPECT_EQ(r1->rotate, r2->rotate);
        EXPECT_EQ(r1->x, r2->x);
        EXPECT_EQ(r1->width, r2->width);
        EXPECT_EQ(r1->originalHeight, r2->originalHeight);
        EXPECT_EQ(r1->offsetY, r2->offsetY);
        EXPECT_EQ(r1->u2, r2->u2);
        EXPECT_EQ(r1->splits == nullptr, r2->splits == nullptr);
    }
    // Both lists must end together: neither read gained or lost a region.
    EXPECT_EQ(r1, nullptr);
    EXPECT_EQ(r2, nullptr);
    // The page name comes back without the trailing whitespace.
    EXPECT_STREQ(windows->pages->name, "page.png");
    spAtlas_dispose(plain);
    spAtlas_dispose(windows);
}

TEST_F(AtlasTest, RegionsAndTheirTextureRectangles)
{
    writePng("page.png", 64, 32);
    // No size line, and a size the texture disagrees with on the second page: the texture's size counts.
    const std::string text = "page.png\nformat: Intensity\nfilter: Nearest\nrepeat: x\n" + region("plain") +
                             region("turned", "true", "  split: 1, 2, 3, 4\n  pad: 5, 6, 7, 8\n") +
                             region("empty-rotate", "", "  split: 1, 2, 3, 4\n") + region("plain") +
                             "\n\npage.png\nsize: 999,999\nformat: Unknown\nfilter: Linear,Linear\nrepeat: xy\n" +
                             region("other");
    spAtlas* atlas = read(text);
    ASSERT_NE(atlas, nullptr);
    const spAtlasPage* page = atlas->pages;
    // The first page has no size line, so its width and height come from the 64×32 texture.
    EXPECT_EQ(page->format, SP_ATLAS_INTENSITY);
    EXPECT_EQ(page->width, 64);
    EXPECT_EQ(page->height, 32);
    ASSERT_NE(page->next, nullptr);
    EXPECT_EQ(page->next->format, SP_ATLAS_UNKNOWN_FORMAT);
    // The second page's size line says 999, yet the same 64-wide texture gives the width.
    EXPECT_EQ(page->next->width, 64);

    spAtlasRegion* plain = spAtlas_findRegion(atlas, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, atlas->regions); // the first of two with that name
    EXPECT_FALSE(plain->rotate);
    EXPECT_FLOAT_EQ(plain->u, 2 / 64.0f);
    EXPECT_FLOAT_EQ(plain->v, 4 / 32.0f);
    EXPECT_FLOAT_EQ(plain->u2, 10 / 64.0f);
    EXPECT_FLOAT_EQ(plain->v2, 20 / 32.0f);
    EXPECT_EQ(plain->originalWidth, 10);
    EXPECT_EQ(plain->offsetX, 1);
    EXPECT_EQ(plain->splits, nullptr);
    EXPECT_EQ(plain->pads, nullptr);

    spAtlasRegion* turned = spAtlas_findRegion(atlas, "turned");
    ASSERT_NE(turned, nullptr);
    EXPECT_TRUE(turned->rotate);
    EXPECT_FLOAT_EQ(turned->u2, 18 / 64.0f); // x + height
    EXPECT_FLOAT_EQ(turned->v2, 12 / 32.0f); // y + width
    ASSERT_NE(turned->splits, nullptr);
    ASSERT_NE(turned->pads, nullptr);
    EXPECT_EQ(turned->splits[3], 4);
    EXPECT_EQ(turned->pads[0], 5);

    spAtlasRegion* emptyRotate = spAtlas_findRegion(atlas, "empty-rotate");
    ASSERT_NE(emptyRotate, nullptr);
    // An empty rotate value reads as rotated.
    EXPECT_TRUE(emptyRotate->rotate);
    EXPECT_NE(emptyRotate->splits, nullptr);
    EXPECT_EQ(emptyRotate->pads, nullptr);
    // Regions after a blank line and a new page header belong to that page.
    EXPECT_EQ(spAtlas_findRegion(atlas, "other")->page, page->next);
    spAtlas_dispose(atlas);
}

TEST_F(AtlasTest, FiltersAndWrapsReachTheTexture)
{
    struct Case
    {
        int size;
        const char* filter;
        const char* repeat;
        GLint min, mag, wrapS, wrapT;
    };
    // MipMap reads back as GL_LINEAR_MIPMAP_LINEAR on the min side and as GL_LINEAR on the mag
    // side; the unknown word Sideways gives GL_LINEAR; any repeat other than x, y or xy clamps
    // both axes; 48 is the only size that is not a power of two.
    const Case cases[] = {
        {64, "MipMap,Nearest", "none", GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {64, "MipMapLinearLinear,Linear", "x", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {64, "MipMapNearestNearest,MipMap", "y", GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT},
        {64, "Nearest", "xy", GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT}, // one word: both filters
        {64, "Sideways,Nearest", "xyz", GL_LINEAR, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {48, "MipMap,Linear", "", GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}, // no mipmaps here
        {64, "Linear,Linear", "q", GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A new file name for each case keeps one case's texture from being read back in another.
        const std::string image = "page" + std::to_string(n++) + ".png";
        writePng(image, c.size, c.size);
        spAtlas* atlas =
            read(image + "\nformat: RGBA8888\nfilter: " + c.filter + "\nrepeat: " + c.repeat + "\n" + region("r"));
        ASSERT_NE(atlas, nullptr) << c.filter;
        const spAtlasPage* page = atlas->pages;
        ASSERT_NE(page->rendererObject, nullptr) << c.filter;
        EXPECT_EQ(parameter(page, GL_TEXTURE_MIN_FILTER), c.min) << c.filter;
        EXPECT_EQ(parameter(page, GL_TEXTURE_MAG_FILTER), c.mag) << c.filter;
        EXPECT_EQ(parameter(page, GL_TEXTURE_WRAP_S), c.wrapS) << c.repeat;
        EXPECT_EQ(parameter(page, GL_TEXTURE_WRAP_T), c.wrapT) << c.repeat;
        spAtlas_dispose(atlas);
    }
}

TEST_F(AtlasTest, PageImagePathsFollowTheAtlasPath)
{
    writePng("p.png", 16, 16);
    // Writing a file under a/ first makes the directory that a/p.png goes into.
    bundle.write("a/.keep", "");
    writePng("a/p.png", 32, 32);
    const std::string text = "p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n" + region("r");
    bundle.write("b.atlas", text);
    // A backslash in the atlas path counts as a separator: a\b.atlas finds a/p.png (32 wide), not
    // the root p.png (16 wide).
    bundle.write("a\\b.atlas", text);
    struct Case
    {
        const char* atlas;
        int pageWidth; // which image was found
    };
    for (const Case& c : {Case{"b.atlas", 16}, Case{"a\\b.atlas", 32}})
    {
        spAtlas* atlas = spAtlas_createFromFile(c.atlas, nullptr);
        ASSERT_NE(atlas, nullptr) << c.atlas;
        EXPECT_NE(atlas->pages->rendererObject, nullptr) << c.atlas;
        EXPECT_EQ(atlas->pages->width, c.pageWidth) << c.atlas;
        spAtlas_dispose(atlas);
    }
    // A directory that already ends in a separator gets none added; "/" stays "/".
    testing::internal::CaptureStdout();
    spAtlas* rooted = spAtlas_create(text.data(), static_cast<int>(text.size()), "/", nullptr);
    spAtlas* slashed = spAtlas_create(text.data(), static_cast<int>(text.size()), "/nowhere/", nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("_spAtlasPage_createTexture Error /p.png"), std::string::npos) << log;
    EXPECT_NE(log.find("_spAtlasPage_createTexture Error /nowhere/p.png"), std::string::npos) << log;
    spAtlas_dispose(rooted);
    spAtlas_dispose(slashed);
    // A missing atlas file gives no atlas.
    EXPECT_EQ(spAtlas_createFromFile("missing.atlas", nullptr), nullptr);
}

TEST_F(AtlasTest, MissingImageKeepsThePageWithoutTexture)
{
    testing::internal::CaptureStdout();
    spAtlas* atlas = read("absent.png\nsize: 128,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n" +
                          region("r") + "\nalso-absent.png\nformat: A\nfilter: Linear\nrepeat: none\n" + region("z"));
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(atlas, nullptr);
    // The error names the page image joined to the bundle path.
    EXPECT_NE(log.find("_spAtlasPage_createTexture Error " + bundle.path() + "absent.png"), std::string::npos) << log;
    EXPECT_EQ(atlas->pages->rendererObject, nullptr);
    EXPECT_EQ(atlas->pages->width, 128); // the size line's
    // u2 = (2 + 8) / 128 uses the size line's width because no texture loaded.
    EXPECT_FLOAT_EQ(atlas->regions->u2, 10 / 128.0f);
    // No size line and no image: no size to divide by.
    const spAtlasRegion* z = spAtlas_findRegion(atlas, "z");
    EXPECT_EQ(z->u, 0);
    EXPECT_EQ(z->v2, 0);
    spAtlas_dispose(atlas);
}

TEST_F(AtlasTest, FarEdgesNearTheIntLimitDoNotWrap)
{
    // A corner at the largest int a line reads, plus a size: the far edge lies beyond it, not below zero.
    testing::internal::CaptureStdout();
    const std::string corner =
        "  xy: 2147483647, 2147483647\n  size: 96, 64\n  orig: 96, 64\n  offset: 0, 0\n  index: -1\n";
    spAtlas* atlas = read("absent.png\nsize: 128,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nflat\n"
                          "  rotate: false\n" +
                          corner + "turned\n  rotate: true\n" + corner);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(atlas, nullptr);
    const double edge = 2147483647.0;
    const struct
    {
        const char* name;
        double across, down; // what the far edges add to the corner
    } cases[] = {{"flat", 96, 64}, {"turned", 64, 96}};
    for (const auto& c : cases)
    {
        const spAtlasRegion* r = spAtlas_findRegion(atlas, c.name);
        ASSERT_NE(r, nullptr) << c.name;
        // Expected values are worked out in double, e.g. (2147483647 + 96) / 128 for flat's u2, so
        // a sum that wrapped to a negative int would fail.
        EXPECT_FLOAT_EQ(r->u2, static_cast<float>((edge + c.across) / 128)) << c.name;
        EXPECT_FLOAT_EQ(r->v2, static_cast<float>((edge + c.down) / 64)) << c.name;
    }
    spAtlas_dispose(atlas);
}

TEST_F(AtlasTest, MalformedTextFailsAndReleasesItsTextures)
{
    writePng("page.png", 64, 64);
    // The cache returns the same Texture2D that pages naming page.png take, so its reference count
    // shows every take and release.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(bundle.file("page.png"));
    ASSERT_NE(texture, nullptr);
    // Taken before any atlas read; each failing read must leave the count here.
    const unsigned held = texture->getReferenceCount();
    const std::string good = std::string(kPage) + region("a");
    struct Case
    {
        const char* what;
        std::string text;
    };
    // The first case fails on a region of its second page, after both of its pages have taken the
    // texture.
    const Case cases[] = {
        {"three-element position", good + "\n" + kPage + "b\n  rotate: false\n  xy: 1, 2, 3\n"},
        {"one-element size", good + "c\n  rotate: false\n  xy: 1, 2\n  size: 8\n"},
        {"rotate line without ':'", good + "d\n  rotate false\n"},
        {"repeat line without ':'", "page.png\nformat: RGBA8888\nfilter: Linear\nrepeat none\n"},
        {"ends before the filter line", "page.png\nsize: 4,4\nformat: RGBA8888\n"},
        {"ends inside a region", good + "e\n  rotate: false\n  xy: 1, 2\n  size: 8, 8\n"},
        {"index without ':'",
         good + "f\n  rotate: false\n  xy: 1, 2\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(read(c.text), nullptr) << c.what;
        EXPECT_EQ(texture->getReferenceCount(), held) << c.what << ": every page texture taken is released";
    }
    spAtlas* atlas = read(good);
    ASSERT_NE(atlas, nullptr);
    // A good atlas holds one reference until it is disposed.
    EXPECT_EQ(texture->getReferenceCount(), held + 1);
    spAtlas_dispose(atlas);
    EXPECT_EQ(texture->getReferenceCount(), held);
    // Empty text: an atlas of nothing.
    spAtlas* empty = read("\n\n");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->pages, nullptr);
    spAtlas_dispose(empty);
}

TEST_F(AtlasTest, EveryPrefixReadsWithinItsBytes)
{
    writePng("page.png", 64, 64);
    const std::string text = std::string(kPage) + region("a", "true", "  split: 1, 2, 3, 4\n  pad: 1, 1, 1, 1\n");
    // Each prefix in a block of exactly its size: the address sanitizer catches a read past it.
    size_t read = 0, regions = 0;
    // n stops short of the full length, so only strict prefixes are read.
    for (size_t n = 0; n < text.size(); ++n)
    {
        // At least one byte is allocated, so even the empty prefix has a block to point at.
        char* block = new char[n > 0 ? n : 1];
        std::memcpy(block, text.data(), n);
        spAtlas* atlas = spAtlas_create(block, static_cast<int>(n), bundle.path().c_str(), nullptr);
        delete[] block;
        read += atlas != nullptr;
        // Counts the prefixes that gave an atlas with at least one region.
        regions += atlas && atlas->regions;
        spAtlas_dispose(atlas);
    }
    // Cut inside a line that is due, most prefixes fail; those cut inside the index line read whole.
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, text.size() / 2);
    EXPECT_EQ(regions, 4u);
}

} // namespace
