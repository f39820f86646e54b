/*
 * Saves small images into a temporary directory and loads them back to see what each writer keeps.
 * kPixels is a 2 x 2 RGBA image with alphas 255, 128, 0 and 64, so it covers opaque, partial and
 * transparent pixels. Where a test turns PNG premultiplication off, it turns it back on before any
 * ASSERT. A failing ASSERT returns at once and would otherwise leave the global flag off for later
 * tests.
 */
#include "ImageTestSupport.h"

#include <sys/stat.h>

#include "support/TempDir.h"

using namespace image_test;
using tessera::Image;
using tessera::ImageFormatSupport;
using PixelFormat = tessera::Texture2DPixelFormat;

namespace {

const unsigned char kPixels[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 200, 100, 50, 64};

bool saveQuietly(Image& image, const std::string& path, bool isToRGB, std::string* log = nullptr)
{
    testing::internal::CaptureStdout();
    const bool ok = image.saveToFile(path, isToRGB);
    const std::string captured = testing::internal::GetCapturedStdout();
    if (log)
        *log = captured;
    return ok;
}

bool loadFile(Image& image, const std::string& path)
{
    testing::internal::CaptureStdout();
    const bool ok = image.initWithImageFile(path);
    // The output is read only to end the capture; the text is dropped.
    testing::internal::GetCapturedStdout();
    return ok;
}

} // namespace

TEST(ImageSave, PngKeepsAlphaUnlessAskedForRGB)
{
    tessera_test::TempDir dir;
    Image image;
    ASSERT_TRUE(image.initWithRawData(kPixels, 16, 2, 2, 8));
    ASSERT_TRUE(saveQuietly(image, dir.file("straight.PNG"), false));
    // isToRGB drops alpha: flat comes back as RGB888 holding the first three bytes of each pixel,
    // including the transparent blue one.
    ASSERT_TRUE(saveQuietly(image, dir.file("flat.png"), true));

    Image::setPNGPremultipliedAlphaEnabled(false);
    Image straight;
    const bool loaded = loadFile(straight, dir.file("straight.PNG"));
    Image::setPNGPremultipliedAlphaEnabled(true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(straight.getRenderFormat(), PixelFormat::RGBA8888);
    // With premultiplication off on load, the bytes equal kPixels, so saving left straight pixels
    // as they were.
    EXPECT_EQ(bytesAsInts(straight.getData(), 16), bytesAsInts(kPixels, 16));

    Image flat;
    ASSERT_TRUE(loadFile(flat, dir.file("flat.png")));
    EXPECT_EQ(flat.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(bytesAsInts(flat.getData(), 12), (std::vector<int>{255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 100, 50}));
}

TEST(ImageSave, PremultipliedPixelsAreWrittenStraight)
{
    tessera_test::TempDir dir;
    Image image;
    ASSERT_TRUE(image.initWithRawData(kPixels, 16, 2, 2, 8));
    image.premultiplyAlpha(); // (200, 100, 50, 64) -> (50, 25, 12, 64)
    // saveToFile writes straight colour, undoing the premultiplication with some rounding loss.
    ASSERT_TRUE(saveQuietly(image, dir.file("p.png"), false));

    Image::setPNGPremultipliedAlphaEnabled(false);
    Image back;
    const bool loaded = loadFile(back, dir.file("p.png"));
    Image::setPNGPremultipliedAlphaEnabled(true);
    ASSERT_TRUE(loaded);
    // ceil(c * 255 / a): 50 -> 200, 25 -> 100, 12 -> 48.
    EXPECT_EQ(pixel(back, 1, 1, 4), (std::vector<int>{200, 100, 48, 64}));
    // Pixel (0, 1) is the blue one with alpha 0, and it is still transparent.
    EXPECT_EQ(pixel(back, 0, 1, 4)[3], 0);
}

TEST(ImageSave, JpegDropsAlpha)
{
    tessera_test::TempDir dir;
    std::vector<unsigned char> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = 40;
        pixels[i + 1] = 160;
        pixels[i + 2] = 220;
        pixels[i + 3] = 7;
    }
    Image image;
    // Length 0 is accepted because the size comes from 16 x 16 x 4; the alpha of 7 cannot survive
    // JPEG.
    ASSERT_TRUE(image.initWithRawData(pixels.data(), 0, 16, 16, 8));
    ASSERT_TRUE(saveQuietly(image, dir.file("photo.jpg"), false));
    Image back;
    ASSERT_TRUE(loadFile(back, dir.file("photo.jpg")));
    EXPECT_EQ(back.getFileType(), Image::Format::JPG);
    EXPECT_EQ(back.getRenderFormat(), PixelFormat::RGB888);
    const std::vector<int> centre = pixel(back, 8, 8, 3);
    // JPEG is lossy, so the flat colour is compared within 3.
    EXPECT_NEAR(centre[0], 40, 3);
    EXPECT_NEAR(centre[1], 160, 3);
    EXPECT_NEAR(centre[2], 220, 3);
}

TEST(ImageSave, RefusesWhatItCannotWrite)
{
    tessera_test::TempDir dir;
    Image grey;
    bool ok = false;
    load(grey, readFixture("grey.png"), &ok);
    ASSERT_TRUE(ok);
    std::string log;
    EXPECT_FALSE(saveQuietly(grey, dir.file("grey.png"), true, &log));
    EXPECT_NE(log.find("tessera: Image: saveToFile is only support for Texture2D::PixelFormat::RGB888 or "
                       "Texture2D::PixelFormat::RGBA8888 uncompressed data for now"),
              std::string::npos);

    // Only pvrtc is marked supported, and only while scope lives, so the compressed fixture loads
    // and saveToFile then refuses it.
    ImageFormatSupport support;
    support.pvrtc = true;
    FormatSupportScope scope(support);
    Image compressed;
    load(compressed, readFixture("pvrtc4_v2.pvr"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(saveQuietly(compressed, dir.file("c.png"), true, &log));
    EXPECT_NE(log.find("saveToFile is only support for"), std::string::npos);

    // A write that cannot happen is reported, and leaves nothing behind.
    Image image;
    ASSERT_TRUE(image.initWithRawData(kPixels, 16, 2, 2, 8));
    EXPECT_FALSE(saveQuietly(image, dir.file("missing/dir/out.png"), false));
    EXPECT_FALSE(saveQuietly(image, dir.file("missing/dir/out.jpg"), false));
    ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0500), 0);
    // Root ignores the missing write bit of mode 0500, so this case runs only for other users.
    if (geteuid() != 0)
    {
        EXPECT_FALSE(saveQuietly(image, dir.file("locked/out.png"), false));
    }
    struct stat st;
    EXPECT_NE(stat(dir.file("missing/dir/out.png").c_str(), &st), 0);
}
