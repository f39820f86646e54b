/*
 * Tests Texture2D in two ways. Without GL, a subclass that sets only the format and size fields
 * checks bits per pixel, byte sizes, format names, the description and the static CPU pixel
 * converters. With the shared GL suite, uploads from raw data, images, mipmap levels and rendered
 * text are checked for the pixel format chosen, the unpack alignment left set, and the filter and
 * wrap state. Draws are read back for their colour, retain-time stamps follow a settable clock,
 * and failures are matched against captured log lines. Nine-patch cap insets are checked as a
 * plain per-frame map.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <limits>
#include <vector>

#include "core/FontDefinition.h"
#include "renderer/GLProgram.h"
#include "renderer/Texture2D.h"
#include "TextureTestSupport.h"

using tessera::Director;
using tessera::Image;
using tessera::Rect;
using tessera::Size;
using tessera::Texture2D;
using PF = tessera::Texture2D::PixelFormat;
using texture_test::captureLog;
using texture_test::Clock;
using texture_test::DirectorClock;
using texture_test::drawAndRead;
using texture_test::glInteger;
using texture_test::RawImage;

namespace {

// Sets the fields an upload would, without GL.
class ProbeTexture : public Texture2D
{
public:
    // Writes the protected fields directly, so the size and format queries can be checked without
    // any upload.
    ProbeTexture(PF format, int wide, int high)
    {
        _pixelFormat = format;
        _pixelsWide = wide;
        _pixelsHigh = high;
    }
};

// Runs the static converter and copies its output into a vector. The converter either returns a
// new buffer or hands back the input pointer when it keeps the data, so only a pointer that
// differs from the input is freed.
std::vector<uint8_t> convert(const std::vector<uint8_t>& in, PF from, PF to, PF* result)
{
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    *result = Texture2D::convertDataToFormat(in.data(), static_cast<ssize_t>(in.size()), from, to, &out, &outLen);
    std::vector<uint8_t> bytes(out, out + outLen);
    if (out != in.data())
        std::free(out);
    return bytes;
}

// Splits a 16-bit packed pixel into its bytes, low byte first, as the expected buffers lay them
// out; 0xCB26 gives {0x26, 0xCB}.
std::vector<uint8_t> le16(unsigned v) { return {uint8_t(v & 0xFF), uint8_t(v >> 8)}; }

struct TextureTest : texture_test::GLSuite
{};

} // namespace

TEST(TextureFormats, BitsPerPixelAndByteSizeOfEveryFormat)
{
    struct Case
    {
        PF format;
        unsigned bpp;
    } cases[] = {
        {PF::INVALID, 0},
        {PF::FROM_IMAGE, 0},
        {PF::BGRA8888, 32},
        {PF::RGBA8888, 32},
        {PF::RGB888, 24},
        {PF::RGB565, 16},
        {PF::A8, 8},
        {PF::I8, 8},
        {PF::AI88, 16},
        {PF::RGBA4444, 16},
        {PF::RGB5A1, 16},
        {PF::PVRTC4, 4},
        {PF::PVRTC4A, 4},
        {PF::PVRTC2, 2},
        {PF::PVRTC2A, 2},
        {PF::ETC, 0},
        {PF::S3TC_DXT1, 0},
        {PF::S3TC_DXT3, 0},
        {PF::S3TC_DXT5, 0},
        {PF::ATC_RGB, 0},
        {PF::ATC_EXPLICIT_ALPHA, 0},
        {PF::ATC_INTERPOLATED_ALPHA, 0},
    };
    // Byte size is width times height times bits per pixel over 8: a 100 x 30 RGB565 texture gives
    // 3000 x 16 / 8 = 6000 bytes, and formats with 0 bits give 0.
    for (const Case& c : cases)
    {
        ProbeTexture texture(c.format, 100, 30);
        EXPECT_EQ(texture.getBitsPerPixelForFormat(), c.bpp) << "format " << int(c.format);
        EXPECT_EQ(texture.getPixelsByteSize(), 100u * 30u * c.bpp / 8) << "format " << int(c.format);
    }
    EXPECT_EQ(Texture2D::getPixelFormatInfoMap().size(), 13u);

    // 1024 x 1024 at 16 bits is 2097152 bytes; 512 x 512 at 4 bits is 131072.
    EXPECT_EQ(ProbeTexture(PF::RGBA4444, 1024, 1024).getPixelsByteSize(), 2097152u);
    EXPECT_EQ(ProbeTexture(PF::PVRTC4, 512, 512).getPixelsByteSize(), 131072u);
    // 32-bit arithmetic, as the memory reports use it.
    EXPECT_EQ(ProbeTexture(PF::RGBA8888, 65536, 65536).getPixelsByteSize(), 0u);
}

TEST(TextureFormats, StringForFormat)
{
    const char* names[] = {"RGBA8888",
                           "RGB888",
                           "RGB565",
                           "A8",
                           "I8",
                           "AI88",
                           "RGBA4444",
                           "RGB5A1",
                           "PVRTC4",
                           "PVRTC4A",
                           "PVRTC2",
                           "PVRTC2A",
                           "ETC",
                           "S3TC_DXT1",
                           "S3TC_DXT3",
                           "S3TC_DXT5",
                           "ATC_RGB",
                           "ATC_EXPLICIT_ALPHA",
                           "ATC_INTERPOLATED_ALPHA"};
    // Values 2 to 20 map in order onto the names above, so 2 is RGBA8888 and 20 is
    // ATC_INTERPOLATED_ALPHA.
    for (int value = 2; value <= 20; ++value)
    {
        ProbeTexture texture(PF(value), 1, 1);
        ASSERT_NE(texture.getStringForFormat(), nullptr) << value;
        EXPECT_STREQ(texture.getStringForFormat(), names[value - 2]);
    }
    // Values outside that range give a null name and a log line; 1, which the conversion messages
    // below show as BGRA8888, gets no name here either.
    for (int value : {-1, 0, 1, 21})
    {
        ProbeTexture texture(PF(value), 1, 1);
        const char* name = "unset";
        const std::string log = captureLog([&] { name = texture.getStringForFormat(); });
        EXPECT_EQ(name, nullptr) << value;
        EXPECT_NE(log.find("stringForFormat: " + std::to_string(value) + ", cannot give useful result"),
                  std::string::npos)
            << log;
    }
}

TEST(TextureFormats, Description)
{
    // 64 x 32 at 32 bits is 8192 bytes, shown as 8 KB; the max S and T values appear as the
    // coordinates, with two decimals.
    ProbeTexture texture(PF::RGBA8888, 64, 32);
    texture.setMaxS(0.5f);
    texture.setMaxT(1.0f);
    EXPECT_EQ(
        texture.getDescription(),
        "<Texture2D | Name = 0 | Dimensions = 64 x 32 | Coordinates = (0.50, 1.00) | PixelBits = 32 | Mem = 8 KB>");
}

TEST(TextureConversion, EveryHandledPair)
{
    // One pixel (r, g, b, a) = (200, 100, 50, 160) in each source; grey sources use I = 90.
    const std::vector<uint8_t> rgba = {200, 100, 50, 160};
    const std::vector<uint8_t> rgb = {200, 100, 50};
    const std::vector<uint8_t> i8 = {90};
    const std::vector<uint8_t> ai88 = {90, 160};
    // Luminance uses the weights 299, 587 and 114 per thousand, rounded: (59800 + 58700 + 5700 +
    // 500) / 1000 = 124.
    const uint8_t L = uint8_t((299 * 200 + 587 * 100 + 114 * 50 + 500) / 1000); // 124
    // Each case holds one source pixel and the bytes one converted pixel should give. Packed
    // formats keep the top bits of each channel: RGB565 from (200, 100, 50) takes 25, 25 and 6,
    // giving 25 << 11 | 25 << 5 | 6 = 0xCB26. Sources without alpha fill it with 255, 0xF or a set
    // bit, and RGB888 to A8 takes the luminance.
    struct Case
    {
        PF from;
        // Refers to one of the source vectors declared above, which outlive the table.
        const std::vector<uint8_t>& in;
        PF to;
        std::vector<uint8_t> out;
    } cases[] = {
        {PF::RGBA8888, rgba, PF::RGB888, {200, 100, 50}},
        {PF::RGBA8888, rgba, PF::RGB565, le16((200 >> 3) << 11 | (100 >> 2) << 5 | (50 >> 3))},
        {PF::RGBA8888, rgba, PF::A8, {160}},
        {PF::RGBA8888, rgba, PF::I8, {L}},
        {PF::RGBA8888, rgba, PF::AI88, {L, 160}},
        {PF::RGBA8888, rgba, PF::RGBA4444, le16((200 >> 4) << 12 | (100 >> 4) << 8 | (50 >> 4) << 4 | (160 >> 4))},
        {PF::RGBA8888, rgba, PF::RGB5A1, le16((200 >> 3) << 11 | (100 >> 3) << 6 | (50 >> 3) << 1 | 1)},
        {PF::RGB888, rgb, PF::RGBA8888, {200, 100, 50, 255}},
        {PF::RGB888, rgb, PF::RGB565, le16((200 >> 3) << 11 | (100 >> 2) << 5 | (50 >> 3))},
        {PF::RGB888, rgb, PF::A8, {L}},
        {PF::RGB888, rgb, PF::I8, {L}},
        {PF::RGB888, rgb, PF::AI88, {L, 255}},
        {PF::RGB888, rgb, PF::RGBA4444, le16((200 >> 4) << 12 | (100 >> 4) << 8 | (50 >> 4) << 4 | 0xF)},
        {PF::RGB888, rgb, PF::RGB5A1, le16((200 >> 3) << 11 | (100 >> 3) << 6 | (50 >> 3) << 1 | 1)},
        {PF::I8, i8, PF::RGBA8888, {90, 90, 90, 255}},
        {PF::I8, i8, PF::RGB888, {90, 90, 90}},
        {PF::I8, i8, PF::RGB565, le16((90 >> 3) << 11 | (90 >> 2) << 5 | (90 >> 3))},
        {PF::I8, i8, PF::AI88, {90, 255}},
        {PF::I8, i8, PF::RGBA4444, le16((90 >> 4) << 12 | (90 >> 4) << 8 | (90 >> 4) << 4 | 0xF)},
        {PF::I8, i8, PF::RGB5A1, le16((90 >> 3) << 11 | (90 >> 3) << 6 | (90 >> 3) << 1 | 1)},
        {PF::AI88, ai88, PF::RGBA8888, {90, 90, 90, 160}},
        {PF::AI88, ai88, PF::RGB888, {90, 90, 90}},
        {PF::AI88, ai88, PF::RGB565, le16((90 >> 3) << 11 | (90 >> 2) << 5 | (90 >> 3))},
        {PF::AI88, ai88, PF::A8, {160}},
        {PF::AI88, ai88, PF::I8, {90}},
        {PF::AI88, ai88, PF::RGBA4444, le16((90 >> 4) << 12 | (90 >> 4) << 8 | (90 >> 4) << 4 | (160 >> 4))},
        {PF::AI88, ai88, PF::RGB5A1, le16((90 >> 3) << 11 | (90 >> 3) << 6 | (90 >> 3) << 1 | 1)},
    };
    for (const Case& c : cases)
    {
        // Two pixels and, where a pixel has several bytes, a trailing partial one, which is ignored.
        std::vector<uint8_t> in = c.in;
        // Doubles the source pixel so the converter has to loop; RGBA8888 input becomes 9 bytes,
        // two whole pixels plus the trailing 7.
        in.insert(in.end(), c.in.begin(), c.in.end());
        // I8 has one byte per pixel, so there is no partial pixel to add.
        if (c.in.size() > 1)
            in.push_back(7);
        PF result = PF::INVALID;
        std::vector<uint8_t> expected = c.out;
        expected.insert(expected.end(), c.out.begin(), c.out.end());
        EXPECT_EQ(convert(in, c.from, c.to, &result), expected) << int(c.from) << " -> " << int(c.to);
        // The returned format equals the target only when a conversion took place.
        EXPECT_EQ(result, c.to);
    }
}

TEST(TextureConversion, UnhandledPairsKeepTheInput)
{
    // Four pairs have no converter and log the format IDs of both sides; RGB565 to RGBA8888 logs a
    // different line; a target equal to the source, or FROM_IMAGE, returns without logging.
    struct Case
    {
        PF from;
        PF to;
        std::string message; // empty: no log line
    } cases[] = {
        {PF::I8, PF::A8,
         "Can not convert image format PixelFormat::I8 to format ID:5, we will use it's origin format PixelFormat::I8"},
        {PF::RGB888, PF::BGRA8888,
         "Can not convert image format PixelFormat::RGB888 to format ID:1, we will use it's origin format "
         "PixelFormat::RGB888"},
        {PF::AI88, PF::PVRTC4,
         "Can not convert image format PixelFormat::AI88 to format ID:10, we will use it's origin format "
         "PixelFormat::AI88"},
        {PF::RGBA8888, PF::ETC,
         "Can not convert image format PixelFormat::RGBA8888 to format ID:14, we will use it's origin format "
         "PixelFormat::RGBA8888"},
        {PF::RGB565, PF::RGBA8888, "unsupported conversion from format 4 to format 2"},
        {PF::RGB888, PF::RGB888, ""},
        {PF::RGB888, PF::FROM_IMAGE, ""},
    };
    // The bytes are never inspected, since nothing is converted; six bytes fit two RGB888 pixels.
    const std::vector<uint8_t> in = {1, 2, 3, 4, 5, 6};
    for (const Case& c : cases)
    {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        PF result = PF::INVALID;
        const std::string log = captureLog([&] {
            result = Texture2D::convertDataToFormat(in.data(), ssize_t(in.size()), c.from, c.to, &out, &outLen);
        });
        EXPECT_EQ(result, c.from) << int(c.from) << " -> " << int(c.to);
        // No buffer is allocated on this path, so a caller has to compare pointers before freeing,
        // as convert does.
        EXPECT_EQ(out, in.data()) << "the input itself, not a copy";
        EXPECT_EQ(outLen, ssize_t(in.size()));
        if (c.message.empty())
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }

    // The RGBA8888 converter passes "keep" and its own format through quietly.
    for (PF target : {PF::FROM_IMAGE, PF::RGBA8888})
    {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        const std::string log = captureLog(
            [&] { Texture2D::convertRGBA8888ToFormat(in.data(), ssize_t(in.size()), target, &out, &outLen); });
        EXPECT_EQ(log, "");
        EXPECT_EQ(out, in.data());
    }
}

TEST_F(TextureTest, UploadsEveryPlainFormat)
{
    // The eight formats with CPU converters; each is uploaded from the same 512-byte buffer,
    // enough for 16 x 8 at up to 4 bytes per pixel.
    const PF formats[] = {PF::RGBA8888, PF::RGB888, PF::RGB565, PF::A8, PF::I8, PF::AI88, PF::RGBA4444, PF::RGB5A1};
    for (PF format : formats)
    {
        Texture2D texture;
        std::vector<uint8_t> pixels(16 * 8 * 4, 0x80);
        ASSERT_TRUE(texture.initWithData(pixels.data(), ssize_t(pixels.size()), format, 16, 8, Size(16, 8)))
            << int(format);
        EXPECT_NE(texture.getName(), 0u);
        EXPECT_EQ(texture.getPixelFormat(), format);
        EXPECT_EQ(texture.getPixelsWide(), 16);
        EXPECT_EQ(texture.getPixelsHigh(), 8);
        EXPECT_EQ(texture.getContentSizeInPixels().width, 16.0f);
        EXPECT_EQ(texture.getMaxS(), 1.0f);
        EXPECT_EQ(texture.getMaxT(), 1.0f);
        EXPECT_FALSE(texture.hasMipmaps());
        ASSERT_NE(texture.getGLProgram(), nullptr);
        // A new texture gets the cache's shared position-texture program.
        EXPECT_EQ(texture.getGLProgram(), tessera::GLProgramCache::getInstance()->getGLProgram(
                                              tessera::GLProgram::SHADER_NAME_POSITION_TEXTURE));
        // Catches any GL error left by the upload of this format.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << int(format);
    }
}

TEST_F(TextureTest, UnpackAlignmentFollowsTheRowLength)
{
    // Each case gives an image format and size, the format asked for, and the alignment and format
    // expected after upload. The alignment follows the uploaded row length: 3 RGB565 pixels make 6
    // bytes, divisible by 2 but not 4, so 2; 16 bytes give 8, 12 give 4, and 9 and 5 give 1.
    struct Case
    {
        PF imageFormat;
        int width;
        int height;
        PF wanted;
        GLint alignment;
        PF uploaded;
    } cases[] = {
        {PF::RGB888, 3, 3, PF::RGB565, 2, PF::RGB565},         // 6 bytes per row
        {PF::RGBA8888, 4, 1, PF::FROM_IMAGE, 8, PF::RGBA8888}, // 16 bytes
        {PF::RGBA8888, 3, 2, PF::FROM_IMAGE, 4, PF::RGBA8888}, // 12 bytes
        {PF::RGB888, 3, 1, PF::FROM_IMAGE, 1, PF::RGB888},     // 9 bytes
        {PF::RGBA8888, 5, 1, PF::A8, 1, PF::A8},               // 5 bytes
    };
    for (const Case& c : cases)
    {
        // Only RGB888 and RGBA8888 images are built here, at 3 or 4 bytes per pixel.
        const int bytes = c.imageFormat == PF::RGB888 ? 3 : 4;
        RawImage* image = new RawImage(c.imageFormat, c.width, c.height,
                                       std::vector<uint8_t>(size_t(c.width) * c.height * bytes, 0x40));
        // Reset to 4 each time, so the value read after the upload is the one initWithImage set.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        Texture2D texture;
        ASSERT_TRUE(texture.initWithImage(image, c.wanted));
        EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), c.alignment) << c.width << "x" << c.height;
        EXPECT_EQ(texture.getPixelFormat(), c.uploaded);
        // Images are reference counted, so the test gives up the reference from new with release.
        image->release();
    }

    // Several levels go byte by byte.
    std::vector<uint8_t> level0(4 * 4 * 4, 1), level1(2 * 2 * 4, 2), level2(4, 3);
    // Three levels, 4 x 4, 2 x 2 and 1 x 1, at 4 bytes per pixel: 64, 16 and 4 bytes.
    tessera::MipmapInfo levels[3] = {
        {level0.data(), int(level0.size())}, {level1.data(), int(level1.size())}, {level2.data(), int(level2.size())}};
    Texture2D mipmapped;
    ASSERT_TRUE(mipmapped.initWithMipmaps(levels, 3, PF::RGBA8888, 4, 4));
    EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_TRUE(mipmapped.hasMipmaps());
}

TEST_F(TextureTest, ConvertedUploadsDrawTheirPixels)
{
    // An RGB888 image asked for as A8 carries its luminance, not 255.
    auto* grey = new RawImage(PF::RGB888, 2, 2, std::vector<uint8_t>(12, 0));
    // Every pixel is (200, 100, 50), whose luminance is 124 as traced in EveryHandledPair, so the
    // A8 alpha should read 124 within 1.
    for (int i = 0; i < 4; ++i)
    {
        grey->getData()[i * 3 + 0] = 200;
        grey->getData()[i * 3 + 1] = 100;
        grey->getData()[i * 3 + 2] = 50;
    }
    Texture2D alphaOnly;
    ASSERT_TRUE(alphaOnly.initWithImage(grey, PF::A8));
    EXPECT_EQ(alphaOnly.getPixelFormat(), PF::A8);
    auto pixel = drawAndRead(&alphaOnly);
    EXPECT_NEAR(pixel[3], 124, 1) << "alpha of an A8 texture drawn as is";

    // RGBA8888 to RGBA4444 keeps the colour to 4 bits.
    auto* colour = new RawImage(PF::RGBA8888, 2, 2, {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255});
    Texture2D texture;
    // A red of 255 becomes 0xF in 4 bits and reads back as 255; 0 stays 0.
    ASSERT_TRUE(texture.initWithImage(colour, PF::RGBA4444));
    pixel = drawAndRead(&texture);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[3], 255);

    // Without a format the default alpha pixel format decides.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGB565);
    Texture2D defaulted;
    // The same image is uploaded again, so initWithImage does not use it up; the test releases it
    // after both uploads.
    ASSERT_TRUE(defaulted.initWithImage(colour));
    EXPECT_EQ(defaulted.getPixelFormat(), PF::RGB565);
    grey->release();
    colour->release();
}

TEST_F(TextureTest, InitWithImageFailures)
{
    struct Case
    {
        const char* what;
        Image* image;
        const char* message;
    };
    // One past the configured maximum, so the size check refuses the image.
    const int tooWide = tessera::Configuration::getInstance()->getMaxTextureSize() + 1;
    auto* big = new RawImage(PF::RGBA8888, tooWide, 1, std::vector<uint8_t>(4));
    // A format the table has no row for cannot be uploaded: the upload fails, and so does the call.
    auto* unknown = new RawImage(PF::ETC, 4, 4, std::vector<uint8_t>(8));
    // GL refuses the upload (negative width).
    auto* refused = new RawImage(PF::RGBA8888, -4, 1, std::vector<uint8_t>(16));
    // Each case must make initWithImage return false and log a line containing the given fragment;
    // ETC is logged as e, which is 14 in hex, matching ID:14 in the conversion messages.
    const Case cases[] = {
        {"null", nullptr, "tessera: Texture2D. Can't create Texture. UIImage is nil"},
        {"too big", big, "is bigger than the supported"},
        {"no table row", unknown, "tessera: WARNING: unsupported pixelformat: e"},
        {"GL error", refused, "tessera: Texture2D: Error uploading compressed texture level: 0 . glError: 0x0501"},
    };
    for (const Case& c : cases)
    {
        Texture2D texture;
        bool ok = true;
        const std::string log = captureLog([&] { ok = texture.initWithImage(c.image); });
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    }
    big->release();
    unknown->release();
    refused->release();
}

TEST_F(TextureTest, MipmapUploadChecks)
{
    // Sized for an 8 x 4 base level and a 4 x 2 second level at 4 bytes per pixel.
    std::vector<uint8_t> level0(8 * 4 * 4, 1), level1(4 * 2 * 4, 2);
    tessera::MipmapInfo levels[2] = {{level0.data(), int(level0.size())}, {level1.data(), int(level1.size())}};

    Texture2D none;
    // A level count of 0 is refused with a warning.
    std::string log = captureLog([&] { EXPECT_FALSE(none.initWithMipmaps(levels, 0, PF::RGBA8888, 8, 4)); });
    EXPECT_NE(log.find("tessera: WARNING: mipmap number is less than 1"), std::string::npos) << log;

    Texture2D oblong;
    // Each level halves both sides of 8 x 4, so level 1 is 4 x 2 and is reported as not square;
    // the return value is not checked.
    log = captureLog([&] { oblong.initWithMipmaps(levels, 2, PF::RGBA8888, 8, 4); });
    EXPECT_NE(log.find("tessera: Texture2D. WARNING. Mipmap level 1 is not squared. Texture won't render correctly. "
                       "width=4 != height=2"),
              std::string::npos)
        << log;

    auto* configuration = tessera::Configuration::getInstance();
    // The PVRTC refusal is only expected when the device supports none of the compressed families,
    // so the block is skipped otherwise.
    if (!configuration->supportsPVRTC() && !configuration->supportsETC() && !configuration->supportsS3TC() &&
        !configuration->supportsATITC())
    {
        Texture2D compressed;
        // The format is refused and no GL name is made, as the check below expects.
        log = captureLog([&] { EXPECT_FALSE(compressed.initWithMipmaps(levels, 1, PF::PVRTC4, 8, 8)); });
        EXPECT_NE(log.find("tessera: WARNING: PVRTC/ETC images are not supported"), std::string::npos) << log;
        EXPECT_EQ(compressed.getName(), 0u);
    }
}

TEST_F(TextureTest, RetainStampsTheLastFrameTime)
{
    // DirectorClock sets the time the stamps take, so each stamp can be compared exactly.
    const auto t0 = Clock::now();
    DirectorClock::set(t0);
    auto* texture = new Texture2D();
    EXPECT_EQ(texture->getLastRetainTime(), t0) << "the constructor stamps";

    const auto t1 = t0 + std::chrono::seconds(5);
    DirectorClock::set(t1);
    // retain through a Texture2D pointer stamps the current time, t1.
    texture->retain();
    EXPECT_EQ(texture->getLastRetainTime(), t1);

    DirectorClock::set(t1 + std::chrono::seconds(5));
    texture->release();
    EXPECT_EQ(texture->getLastRetainTime(), t1) << "release leaves the stamp";
    // Called through a Ref pointer, retain leaves the stamp at t1, so the stamping retain is only
    // reached through Texture2D.
    static_cast<tessera::Ref*>(texture)->retain();
    EXPECT_EQ(texture->getLastRetainTime(), t1) << "a Ref retain leaves the stamp";
    // The count is back to the 1 from new, which the final release below ends.
    texture->release();

    // The alpha texture is stamped when it is set, and makes the texture premultiplied.
    auto* alpha = new Texture2D();
    const auto t2 = t1 + std::chrono::seconds(20);
    DirectorClock::set(t2);
    // setAlphaTexture retains the alpha texture, taking its count from 1 to 2, and stamps it with
    // t2.
    texture->setAlphaTexture(alpha);
    EXPECT_EQ(alpha->getLastRetainTime(), t2);
    EXPECT_EQ(alpha->getReferenceCount(), 2u);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // A null alpha texture is ignored and the earlier one stays set.
    texture->setAlphaTexture(nullptr);
    EXPECT_EQ(texture->getAlphaTexture(), alpha);
    alpha->release();
    texture->release();
    // Puts the clock back to the current time so later tests do not see t2.
    DirectorClock::set(Clock::now());
}

TEST_F(TextureTest, AliasAndAntiAliasFiltering)
{
    // Reads the min filter of whatever texture is bound to GL_TEXTURE_2D on the active unit, so
    // each check relies on the call before it leaving this texture bound.
    auto minFilter = [] {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        return value;
    };
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 4, 4, Size(4, 4)));
    // A fresh upload filters linearly.
    EXPECT_EQ(minFilter(), GL_LINEAR);

    // Switches to nearest filtering and records the alias flag that later calls compare against.
    texture.setAliasTexParameters();
    EXPECT_EQ(minFilter(), GL_NEAREST);
    // A second call touches no GL state: a value set behind its back survives.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texture.setAliasTexParameters();
    EXPECT_EQ(minFilter(), GL_LINEAR);

    texture.setAntiAliasTexParameters();
    // With mipmaps present, the filters switch to their mipmap variants: alias gives
    // nearest-mipmap-nearest and anti-alias gives linear-mipmap-nearest.
    texture.generateMipmap();
    EXPECT_TRUE(texture.hasMipmaps());
    texture.setAliasTexParameters();
    EXPECT_EQ(minFilter(), GL_NEAREST_MIPMAP_NEAREST);
    texture.setAntiAliasTexParameters();
    EXPECT_EQ(minFilter(), GL_LINEAR_MIPMAP_NEAREST);

    // Without a GL name only the flag changes; the next upload filters nearest.
    Texture2D empty;
    empty.setAliasTexParameters();
    ASSERT_TRUE(empty.initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 4, 4, Size(4, 4)));
    EXPECT_EQ(minFilter(), GL_NEAREST);

    Texture2D::TexParams params = {GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE};
    // TexParams fill min filter, mag filter, wrap S and wrap T in that order.
    texture.setTexParameters(params);
    GLint wrapS = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(minFilter(), GL_NEAREST);
    EXPECT_EQ(wrapS, GL_REPEAT);
}

TEST_F(TextureTest, UpdateAndReleaseGLTexture)
{
    std::vector<uint8_t> red(4 * 4 * 4);
    // Every pixel is (255, 0, 0, 255).
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(red.data(), ssize_t(red.size()), PF::RGBA8888, 4, 4, Size(4, 4)));
    EXPECT_EQ(drawAndRead(&texture)[0], 255);

    std::vector<uint8_t> green(4 * 4 * 4);
    for (size_t i = 0; i < green.size(); i += 4)
        green[i + 1] = green[i + 3] = 255;
    // Replaces the whole 4 x 4 region at origin (0, 0) with green.
    ASSERT_TRUE(texture.updateWithData(green.data(), 0, 0, 4, 4));
    auto pixel = drawAndRead(&texture);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);

    // Deletes the GL texture but keeps the size and format; updating then fails because there is
    // no name.
    texture.releaseGLTexture();
    EXPECT_EQ(texture.getName(), 0u);
    EXPECT_EQ(texture.getPixelsWide(), 4);
    EXPECT_EQ(texture.getPixelFormat(), PF::RGBA8888);
    EXPECT_FALSE(texture.updateWithData(green.data(), 0, 0, 4, 4));
    // It can be uploaded again.
    ASSERT_TRUE(texture.initWithData(red.data(), ssize_t(red.size()), PF::RGBA8888, 4, 4, Size(4, 4)));
    EXPECT_NE(texture.getName(), 0u);
}

TEST_F(TextureTest, BindingWithTheStateCacheBindsTheAlphaTexture)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    auto* texture = new Texture2D();
    auto* alpha = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 4, 4, Size(4, 4)));
    ASSERT_TRUE(alpha->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 4, 4, Size(4, 4)));
    texture->setAlphaTexture(alpha);
    EXPECT_EQ(texture->getAlphaTextureName(), alpha->getName());
    // bindTexture2D goes through the state cache; with an alpha texture set, it binds that texture
    // on unit 1 and the main one on unit 0.
    tessera::GL::bindTexture2D(texture);
    // Switching units directly bypasses the cache, so the cache is invalidated after the checks.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(GLuint(glInteger(GL_TEXTURE_BINDING_2D)), alpha->getName());
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GLuint(glInteger(GL_TEXTURE_BINDING_2D)), texture->getName());
    tessera::GL::invalidateStateCache();
    alpha->release();
    texture->release();
}

TEST_F(TextureTest, ContentSizeInPoints)
{
    std::vector<uint8_t> pixels(8 * 4 * 4, 0);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 8, 4, Size(1, 1)));
    EXPECT_EQ(texture.getContentSizeInPixels().width, 8.0f) << "the content size argument is not used";
    // With scale 2, 8 x 4 pixels become 8 / 2 = 4 by 4 / 2 = 2 points.
    Director::getInstance()->setContentScaleFactor(2.0f);
    EXPECT_EQ(texture.getContentSize().width, 4.0f);
    EXPECT_EQ(texture.getContentSize().height, 2.0f);
}

TEST_F(TextureTest, TextTextures)
{
    Texture2D plain;
    // Text renders to an RGBA8888 bitmap whose size depends on the font, so only lower bounds are
    // checked.
    ASSERT_TRUE(plain.initWithString("Tessera", "sans", 20.0f));
    EXPECT_EQ(plain.getPixelFormat(), PF::RGBA8888);
    EXPECT_GT(plain.getPixelsWide(), 20);
    EXPECT_GT(plain.getPixelsHigh(), 10);

    // The content scale factor scales the font: the bitmap roughly doubles.
    Director::getInstance()->setContentScaleFactor(2.0f);
    Texture2D scaled;
    ASSERT_TRUE(scaled.initWithString("Tessera", "sans", 20.0f));
    // Doubling the scale should about double the height, so more than 1.5 times the plain height
    // is required.
    EXPECT_GT(scaled.getPixelsHigh(), plain.getPixelsHigh() * 3 / 2);
    Director::getInstance()->setContentScaleFactor(1.0f);

    // The default alpha pixel format converts the rendered pixels.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    // The default alpha pixel format, now RGBA4444, converts the rendered bitmap.
    Texture2D converted;
    ASSERT_TRUE(converted.initWithString("Tessera", "sans", 20.0f));
    EXPECT_EQ(converted.getPixelFormat(), PF::RGBA4444);

    tessera::FontDefinition definition;
    definition._fontName = "sans";
    definition._fontSize = 20;
    // A vertical alignment value cast from 7 makes the call fail and leaves no GL name.
    definition._vertAlignment = static_cast<tessera::TextVAlignment>(7);
    Texture2D misaligned;
    EXPECT_FALSE(misaligned.initWithString("Tessera", definition));
    EXPECT_EQ(misaligned.getName(), 0u);

    Texture2D empty;
    // Empty and null strings both fail.
    EXPECT_FALSE(empty.initWithString("", "sans", 20.0f));
    EXPECT_FALSE(empty.initWithString(nullptr, "sans", 20.0f));
}

TEST_F(TextureTest, TextTexturesRefuseFontSizesNoRendererDraws)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, both infinities, 1e30, the float value of INT_MIN and 16385 are each refused, with a
    // message on standard output rather than in the log.
    for (float size : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -2147483648.0f, 16385.0f})
    {
        Texture2D texture;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(texture.initWithString("Tessera", "sans", size)) << size;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Texture2D::initWithString: font size "), std::string::npos) << size << ": " << printed;
        EXPECT_EQ(texture.getName(), 0u) << size;
    }

    // A definition's int size times a large content scale is clamped, not wrapped.
    tessera::FontDefinition definition;
    definition._fontName = "sans";
    // INT_MAX times a content scale of 4 is outside int range.
    definition._fontSize = std::numeric_limits<int>::max();
    Director::getInstance()->setContentScaleFactor(4.0f);
    Texture2D huge;
    EXPECT_FALSE(huge.initWithString("T", definition)) << "no canvas that large";
    Director::getInstance()->setContentScaleFactor(1.0f);
}

TEST(TextureNinePatch, CapInsetsPerFrame)
{
    Texture2D texture;
    // Used only as distinct keys; nothing in the test dereferences them.
    auto* frameA = reinterpret_cast<tessera::SpriteFrame*>(0x1000);
    auto* frameB = reinterpret_cast<tessera::SpriteFrame*>(0x2000);
    EXPECT_FALSE(texture.isContain9PatchInfo());
    // With no entry at all, a zero rect comes back.
    EXPECT_EQ(texture.getSpriteFrameCapInset(frameA).size.width, 0.0f);
    texture.removeSpriteFrameCapInset(frameA); // nothing to remove

    texture.addSpriteFrameCapInset(frameA, Rect(1, 2, 3, 4));
    EXPECT_TRUE(texture.isContain9PatchInfo());
    // A null frame stores the texture-wide inset, the fallback for frames that have no entry of
    // their own.
    texture.addSpriteFrameCapInset(nullptr, Rect(5, 6, 7, 8));
    texture.addSpriteFrameCapInset(frameA, Rect(9, 9, 9, 9));
    EXPECT_EQ(texture.getSpriteFrameCapInset(frameA).origin.x, 9.0f) << "replaced";
    EXPECT_EQ(texture.getSpriteFrameCapInset(frameB).origin.x, 5.0f) << "texture-wide for a frame without entry";
    EXPECT_EQ(texture.getSpriteFrameCapInset(nullptr).origin.x, 5.0f);
    // Removing frameA's entry makes it fall back to the texture-wide inset again.
    texture.removeSpriteFrameCapInset(frameA);
    EXPECT_EQ(texture.getSpriteFrameCapInset(frameA).origin.x, 5.0f);
}
