/*
 * Checks format detection, refusals, raw pixel setup, alpha premultiplication and loading from
 * memory and files, with one Image per case. Detection inputs come from withAt, a zero-filled
 * buffer with a signature at an offset, or from pkmHeader. Each format gets a case at its minimum
 * and one just short of it or with a bad field. Loads go through the shared load helper, which
 * captures stdout, so tests can search what a refusal printed.
 */
#include "ImageTestSupport.h"

#include <cstring>

#include "core/QWAllocator.h"

using namespace image_test;
using tessera::Image;
using PixelFormat = tessera::Texture2DPixelFormat;

namespace {

// Builds the 16-byte PKM header: the magic, a two-character version, then type, padded width,
// padded height, width and height, each written high byte first.
std::string pkmHeader(uint16_t paddedW, uint16_t paddedH, uint16_t w, uint16_t h, const char* version = "10",
                      uint16_t type = 0)
{
    std::string s = std::string("PKM ") + version;
    const uint16_t fields[] = {type, paddedW, paddedH, w, h};
    for (uint16_t f : fields)
    {
        s += static_cast<char>(f >> 8);
        s += static_cast<char>(f & 0xFF);
    }
    return s;
}

// Returns a zero-filled string of length bytes with bytes written at offset; its size stays length
// only while offset plus bytes.size() fits inside it.
std::string withAt(size_t length, size_t offset, const std::string& bytes)
{
    std::string s(length, '\0');
    s.replace(offset, bytes.size(), bytes);
    return s;
}

} // namespace

// Minimum lengths pinned here: PNG needs one byte past its 8-byte signature, JPEG and TIFF need 5,
// WEBP 13, PVR 52, PKM 16, DDS 128 and KTX 64.
TEST(ImageFormat, DetectionNeedsTheWholeSignature)
{
    const std::string png8 = "\x89PNG\r\n\x1a\n";
    // The PKM padded size has to be the size rounded up to a multiple of 4: 6 x 1 in 8 x 4 passes,
    // while 4 x 4 in 8 x 4 and 5 x 4 in 4 x 4 do not. The DDS case uses "DDS?" and is still
    // detected, so its pair pins the 128 bytes rather than the fourth character.
    struct Case
    {
        const char* what;
        std::string bytes;
        Image::Format expected;
    } cases[] = {
        {"png signature alone", png8, Image::Format::UNKNOWN},
        {"png", png8 + "x", Image::Format::PNG},
        {"jpeg 5 bytes", std::string("\xff\xd8\x00\x00\x00", 5), Image::Format::JPG},
        {"jpeg 4 bytes", std::string("\xff\xd8\x00\x00", 4), Image::Format::UNKNOWN},
        {"tiff II", std::string("II\x2a\x00\x00", 5), Image::Format::TIFF},
        {"tiff MM", std::string("MM\x00\x2a\x00", 5), Image::Format::TIFF},
        {"tiff 4 bytes", std::string("II\x2a\x00", 4), Image::Format::UNKNOWN},
        {"webp 13 bytes", withAt(13, 0, "RIFF").replace(8, 4, "WEBP"), Image::Format::WEBP},
        {"webp 12 bytes", withAt(12, 0, "RIFF").replace(8, 4, "WEBP"), Image::Format::UNKNOWN},
        {"pvr v2", withAt(52, 44, "PVR!"), Image::Format::PVR},
        {"pvr v2 51 bytes", withAt(51, 44, "PVR!"), Image::Format::UNKNOWN},
        {"pvr v3", withAt(52, 0, std::string("PVR\x03", 4)), Image::Format::PVR},
        {"pkm", pkmHeader(8, 4, 6, 1), Image::Format::ETC},
        {"pkm padded by 4", pkmHeader(8, 4, 4, 4), Image::Format::UNKNOWN},
        {"pkm padded below", pkmHeader(4, 4, 5, 4), Image::Format::UNKNOWN},
        {"pkm version 11", pkmHeader(4, 4, 4, 4, "11"), Image::Format::UNKNOWN},
        {"pkm type 1", pkmHeader(4, 4, 4, 4, "10", 1), Image::Format::UNKNOWN},
        {"pkm 15 bytes", pkmHeader(4, 4, 4, 4).substr(0, 15), Image::Format::UNKNOWN},
        {"dds", withAt(128, 0, "DDS?"), Image::Format::S3TC},
        {"dds 127 bytes", withAt(127, 0, "DDS "), Image::Format::UNKNOWN},
        {"ktx", withAt(64, 0, "\xabKTX"), Image::Format::ATITC},
        {"ktx 63 bytes", withAt(63, 0, "\xabKTX"), Image::Format::UNKNOWN},
    };
    // The length is passed apart from the pointer, so embedded zero bytes count toward it.
    for (const auto& c : cases)
        EXPECT_EQ(Image::detectFormat(bytesOf(c.bytes), static_cast<ssize_t>(c.bytes.size())), c.expected) << c.what;
    EXPECT_EQ(Image::detectFormat(nullptr, 100), Image::Format::UNKNOWN);
}

// WEBP and TIFF are detected but not enabled, and they say so. The 4-byte JPEG header is too short
// to detect, so it and the filler both reach the generic unsupported message.
TEST(ImageFormat, RecognisedButRefusedFormats)
{
    struct Case
    {
        std::string bytes;
        const char* message;
    } cases[] = {
        {withAt(13, 0, "RIFF").replace(8, 4, "WEBP"), "webp is not enabled, please enable it in ccConfig.h"},
        {std::string("II\x2a\x00\x00", 5), "tiff is not enabled, please enable it in ccConfig.h"},
        {std::string("\xff\xd8\x00\x00", 4), "tessera: unsupported image format!"},
        {std::string(40, '\x07'), "tessera: unsupported image format!"},
    };
    for (const auto& c : cases)
    {
        Image image;
        bool ok = true;
        const std::string log = load(image, c.bytes, &ok);
        EXPECT_FALSE(ok) << c.message;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    Image image;
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    EXPECT_FALSE(image.initWithImageData(bytesOf("x"), 0));
}

// The buffer size comes from width x height x 4, not from the length argument: 999 still gives 8
// bytes for a 2 x 1 image.
TEST(ImageFormat, RawDataIsRGBA8888OfTheGivenSize)
{
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image copy;
    EXPECT_FALSE(copy.initWithRawData(pixels, 8, 0, 1, 8));
    EXPECT_FALSE(copy.initWithRawData(pixels, 8, 2, 0, 8));
    // The trailing true marks the pixels as already premultiplied.
    ASSERT_TRUE(copy.initWithRawData(pixels, 999, 2, 1, 8, true));
    EXPECT_EQ(copy.getDataLen(), 8);
    EXPECT_NE(copy.getData(), pixels);
    EXPECT_EQ(bytesAsInts(copy.getData(), 8), bytesAsInts(pixels, 8));
    EXPECT_EQ(copy.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(copy.hasPremultipliedAlpha());
    EXPECT_EQ(copy.getBitPerPixel(), 32);
    EXPECT_TRUE(copy.hasAlpha());
    EXPECT_FALSE(copy.isCompressed());
    // Made again, smaller, from its own pixels: they are read before the old buffer goes.
    unsigned char large[8 * 8 * 4];
    for (size_t i = 0; i < sizeof(large); ++i)
        large[i] = static_cast<unsigned char>(i);
    Image remade;
    ASSERT_TRUE(remade.initWithRawData(large, sizeof(large), 8, 8, 8));
    // The 2 x 2 image takes the first 16 bytes of the 8 x 8 buffer it replaces, which are the
    // first four pixels of its top row.
    ASSERT_TRUE(remade.initWithRawData(remade.getData(), 16, 2, 2, 8));
    EXPECT_EQ(remade.getWidth(), 2);
    EXPECT_EQ(bytesAsInts(remade.getData(), 16), bytesAsInts(large, 16));

    // owned is not freed here: after initWithRawDataNoCopy the image holds that same pointer.
    auto* owned = static_cast<unsigned char*>(ccMalloc(8));
    std::memcpy(owned, pixels, 8);
    Image adopt;
    EXPECT_FALSE(adopt.initWithRawDataNoCopy(nullptr, 8, 2, 1, 8));
    ASSERT_TRUE(adopt.initWithRawDataNoCopy(owned, 8, 2, 1, 8));
    EXPECT_EQ(adopt.getData(), owned);
    EXPECT_EQ(adopt.getDataLen(), 8);
}

TEST(ImageFormat, TableQueriesOfAnEmptyImage)
{
    Image image;
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::NONE);
    EXPECT_EQ(image.getFileType(), Image::Format::UNKNOWN);
    EXPECT_EQ(image.getBitPerPixel(), 0);
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_FALSE(image.isCompressed());
}

TEST(ImageFormat, PremultiplyAndReverse)
{
    // (c * (a + 1)) >> 8 going in; ceil(c * 255 / a) coming back; alpha 0 is left alone both ways
    // by the reverse (and zeroed by the forward step).
    const unsigned char pixels[] = {200, 100, 50, 64, 255, 128, 1, 255, 9, 9, 9, 0};
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels, 12, 3, 1, 8));
    image.premultiplyAlpha();
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    // For the first pixel, alpha is 64: 200 * 65 >> 8 = 50, 100 * 65 >> 8 = 25 and 50 * 65 >> 8 =
    // 12. At alpha 255 the factor is 256, so the second pixel is unchanged.
    EXPECT_EQ(bytesAsInts(image.getData(), 12), (std::vector<int>{50, 25, 12, 64, 255, 128, 1, 255, 0, 0, 0, 0}));
    // Giving the transparent pixel a red of 9 shows that the reverse step leaves alpha-0 pixels as
    // they are.
    image.getData()[8] = 9;
    image.reversePremultipliedAlpha();
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    // 12 * 255 / 64 = 47.8, rounded up to 48 rather than the original 50; 50 * 255 / 64 = 199.2,
    // which rounds up to 200.
    EXPECT_EQ(bytesAsInts(image.getData(), 12), (std::vector<int>{200, 100, 48, 64, 255, 128, 1, 255, 9, 0, 0, 0}));
}

TEST(ImageFormat, GzipAndCCZWrappedImagesDecodeAsThePlainOne)
{
    Image plain;
    bool ok = false;
    load(plain, readFixture("rgba.png"), &ok);
    ASSERT_TRUE(ok);
    for (const char* name : {"rgba.png.gz", "rgba.png.ccz"})
    {
        Image wrapped;
        load(wrapped, readFixture(name), &ok);
        ASSERT_TRUE(ok) << name;
        EXPECT_EQ(wrapped.getFileType(), Image::Format::PNG) << name;
        EXPECT_EQ(wrapped.getWidth(), 3);
        EXPECT_EQ(wrapped.getHeight(), 2);
        ASSERT_EQ(wrapped.getDataLen(), plain.getDataLen()) << name;
        EXPECT_EQ(bytesAsInts(wrapped.getData(), 24), bytesAsInts(plain.getData(), 24)) << name;
    }

    std::string brokenGzip = readFixture("rgba.png.gz");
    // Dropping 20 bytes removes the 8-byte gzip trailer and the end of the compressed data.
    brokenGzip.resize(brokenGzip.size() - 20);
    Image broken;
    load(broken, brokenGzip, &ok);
    EXPECT_FALSE(ok);

    std::string brokenCCZ = readFixture("rgba.png.ccz");
    brokenCCZ[7] = 9; // version 9
    load(broken, brokenCCZ, &ok);
    EXPECT_FALSE(ok);
}

TEST(ImageFormat, FilesAndTheirPaths)
{
    Image image;
    // The capture spans all three loads, so the log check below covers the failing load too.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(image.initWithImageFile(fixturePath("rgb24.tga")));
    EXPECT_EQ(image.getFilePath(), fixturePath("rgb24.tga"));
    EXPECT_TRUE(image.initWithImageFileThreadSafe(fixturePath("grey.png")));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::I8);
    EXPECT_FALSE(image.initWithImageFile(fixturePath("no-such-image.png")));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("suffix is not tga"), std::string::npos) << log;

    // The same TGA from memory has no .tga path: it loads with a warning.
    Image fromMemory;
    bool ok = false;
    const std::string warning = load(fromMemory, readFixture("rgb24.tga"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(warning.find("Image WARNING: the image file suffix is not tga, but parsed as a tga image file. FILE: "),
              std::string::npos);
}
