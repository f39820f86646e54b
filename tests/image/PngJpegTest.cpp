/*
 * Decodes PNG and JPEG data through Image and checks render format, size and pixel bytes. PNG
 * cases cover each colour type, the premultiply flag switched by PngFlagScope, and damaged files
 * made from a good fixture or from chunks built by pngChunk. JPEG cases compare fixture pixels
 * within a tolerance for lossy coding and try broken and oversized headers. They also decode
 * four-component files written by encodeFourComponentJpeg, so CMYK and YCCK conversion can be
 * checked against known ink amounts.
 */
#include "ImageTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <zlib.h>

using namespace image_test;
using tessera::Image;
using PixelFormat = tessera::Texture2DPixelFormat;

namespace {

// Sets the PNG premultiply flag for one scope; the destructor sets it back to true, not to
// whatever value it found.
struct PngFlagScope
{
    explicit PngFlagScope(bool enabled) { Image::setPNGPremultipliedAlphaEnabled(enabled); }
    ~PngFlagScope() { Image::setPNGPremultipliedAlphaEnabled(true); }
};

// Builds a PNG chunk: big-endian body length, type, body, then a big-endian CRC-32 over type and
// body, so hand-made chunks pass CRC checks. IEND's empty body gives length 0 and the CRC of the
// type alone.
std::string pngChunk(const std::string& type, const std::string& body)
{
    std::string out;
    const uint32_t length = static_cast<uint32_t>(body.size());
    for (int i = 3; i >= 0; --i)
        out += static_cast<char>((length >> (8 * i)) & 0xFF);
    const std::string typed = type + body;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, bytesOf(typed), static_cast<uInt>(typed.size())));
    out += typed;
    for (int i = 3; i >= 0; --i)
        out += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return out;
}

// A 16x16 four-component JPEG made with libjpeg: `samples` holds four bytes per pixel as stored.
// `space` is what the file holds (CMYK, or YCCK converted from the CMYK samples by libjpeg).
std::string encodeFourComponentJpeg(const std::vector<unsigned char>& samples, J_COLOR_SPACE space, bool adobeMarker,
                                    bool progressive)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outLength = 0;
    // jpeg_mem_dest allocates out with malloc and sets outLength once compression finishes. That
    // is why the copy is taken after jpeg_finish_compress and out is released with std::free.
    jpeg_mem_dest(&cinfo, &out, &outLength);
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // jpeg_set_defaults reads in_color_space, so it comes after that and before
    // jpeg_set_colorspace, which picks what the file stores.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, space);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // This is set after jpeg_set_colorspace, which would otherwise decide whether the Adobe marker
    // is written.
    cinfo.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // Each scanline is 16 pixels of 4 samples, or 64 bytes.
        JSAMPROW row = const_cast<unsigned char*>(samples.data()) + cinfo.next_scanline * 16 * 4;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(out), outLength);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

} // namespace

TEST(ImagePng, DecodesEachColourType)
{
    // For the palette file, the half-transparent green (0, 255, 0, 128) becomes 255 * 129 >> 8 =
    // 128, and (200, 100, 50, 64) becomes (50, 25, 12, 64). grey1 expands 1-bit samples to 0 or
    // 255. grey_alpha keeps two bytes per pixel unpremultiplied, so the 50 beside alpha 0 stays.
    struct Case
    {
        const char* file;
        PixelFormat format;
        int width, height;
        std::vector<int> bytes;
        bool premultiplied;
    } cases[] = {
        // Palette plus tRNS becomes RGBA, premultiplied: (c * (a + 1)) >> 8.
        {"palette_trns.png",
         PixelFormat::RGBA8888,
         3,
         2,
         {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 16, 32, 48, 255, 50, 25, 12, 64, 255, 0, 0, 255},
         true},
        {"rgba.png",
         PixelFormat::RGBA8888,
         3,
         2,
         {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 16, 32, 48, 255, 50, 25, 12, 64, 255, 255, 255, 255},
         true},
        {"grey.png", PixelFormat::I8, 3, 2, {0, 64, 128, 192, 255, 17}, false},
        {"grey1.png", PixelFormat::I8, 3, 2, {0, 255, 255, 255, 0, 0}, false},
        {"grey_alpha.png", PixelFormat::AI88, 2, 1, {100, 200, 50, 0}, false},
        // 16-bit samples keep their high byte.
        {"rgb16.png",
         PixelFormat::RGB888,
         3,
         2,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 16, 32, 48, 200, 100, 50, 255, 255, 255},
         false},
    };
    for (const auto& c : cases)
    {
        Image image;
        bool ok = false;
        load(image, readFixture(c.file), &ok);
        ASSERT_TRUE(ok) << c.file;
        EXPECT_EQ(image.getFileType(), Image::Format::PNG);
        EXPECT_EQ(image.getRenderFormat(), c.format) << c.file;
        EXPECT_EQ(image.getWidth(), c.width) << c.file;
        EXPECT_EQ(image.getHeight(), c.height) << c.file;
        ASSERT_EQ(image.getDataLen(), static_cast<ssize_t>(c.bytes.size())) << c.file;
        EXPECT_EQ(bytesAsInts(image.getData(), c.bytes.size()), c.bytes) << c.file;
        EXPECT_EQ(image.hasPremultipliedAlpha(), c.premultiplied) << c.file;
        EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    }
}

TEST(ImagePng, WithoutPremultiplicationPixelsStayAsStoredAndUnmarked)
{
    // The scope puts the flag back to true on exit, even when an ASSERT returns early.
    PngFlagScope off(false);
    Image image;
    bool ok = false;
    load(image, readFixture("palette_trns.png"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(bytesAsInts(image.getData(), 24),
              (std::vector<int>{255, 0,  0,  255, 0,   255, 0,  128, 0,   0, 255, 0,
                                16,  32, 48, 255, 200, 100, 50, 64,  255, 0, 0,   255}));
    EXPECT_FALSE(image.hasPremultipliedAlpha());
}

TEST(ImagePng, BrokenFilesFail)
{
    const std::string good = readFixture("rgba.png");
    const std::string signature = good.substr(0, 8);
    std::string badCrc = good;
    badCrc[29] = static_cast<char>(badCrc[29] ^ 1); // inside the IHDR CRC

    // A 20000 x 20000 header would make us allocate 1.6 GB before reading a pixel.
    std::string ihdr("\x00\x00\x4e\x20\x00\x00\x4e\x20\x08\x06\x00\x00\x00", 13);
    const std::string huge =
        signature + pngChunk("IHDR", ihdr) + pngChunk("IDAT", std::string(16, '\0')) + pngChunk("IEND", "");

    // 33 bytes is the 8-byte signature plus the 25-byte IHDR chunk (4 length, 4 type, 13 data, 4
    // CRC), so that file ends right after the header.
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut in the image data", good.substr(0, good.size() - 20)},
        {"cut after the header", good.substr(0, 33)},
        {"bad CRC", badCrc},
        {"huge header", huge},
    };
    for (const auto& c : cases)
    {
        Image image;
        // ok starts true, so only a load that reports failure passes.
        bool ok = true;
        load(image, c.bytes, &ok);
        EXPECT_FALSE(ok) << c.what;
    }
}

TEST(ImageJpeg, DecodesColourAndGrey)
{
    // The baseline and progressive encodings must decode to the same quadrant colours.
    for (const char* file : {"quad.jpg", "quad_progressive.jpg"})
    {
        Image image;
        bool ok = false;
        load(image, readFixture(file), &ok);
        ASSERT_TRUE(ok) << file;
        EXPECT_EQ(image.getFileType(), Image::Format::JPG);
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
        EXPECT_EQ(image.getWidth(), 16);
        EXPECT_EQ(image.getHeight(), 16);
        EXPECT_EQ(image.getDataLen(), 16 * 16 * 3);
        EXPECT_FALSE(image.hasPremultipliedAlpha());
        // One point is taken inside each 8 x 8 quadrant (red, green, blue and mid grey) and
        // compared within 6 to allow for lossy coding.
        const struct
        {
            int x, y;
            std::vector<int> rgb;
        } quadrants[] = {{3, 3, {255, 0, 0}}, {12, 3, {0, 255, 0}}, {3, 12, {0, 0, 255}}, {12, 12, {128, 128, 128}}};
        for (const auto& q : quadrants)
        {
            const std::vector<int> got = pixel(image, q.x, q.y, 3);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], q.rgb[c], 6) << file << " at " << q.x << "," << q.y;
        }
    }

    Image grey;
    bool ok = false;
    load(grey, readFixture("ramp_grey.jpg"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(grey.getRenderFormat(), PixelFormat::I8);
    ASSERT_EQ(grey.getDataLen(), 64);
    // The grey ramp rises by 4 per pixel, so pixel i should be near i * 4.
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(grey.getData()[i], i * 4, 3) << "pixel " << i;
}

TEST(ImageJpeg, BrokenFiles)
{
    const std::string good = readFixture("quad.jpg");

    Image garbage;
    bool ok = true;
    // A valid JPEG start followed by filler passes detection, so the failure comes from libjpeg
    // and is logged with the jpeg error prefix.
    const std::string log = load(garbage, std::string("\xff\xd8\xff\xe0", 4) + std::string(60, '\x33'), &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("jpeg error: "), std::string::npos) << log;

    // The SOF0 segment's height and width patched to 20000 x 20000.
    std::string huge = good;
    const size_t sof = huge.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    // In SOF0, the marker and 2-byte length come before one precision byte, so height starts 5
    // bytes in and width follows it.
    huge.replace(sof + 5, 4, std::string("\x4e\x20\x4e\x20", 4));
    Image big;
    load(big, huge, &ok);
    EXPECT_FALSE(ok);

    // libjpeg completes scan data that ends early with grey; the image still has its full size.
    const size_t scan = good.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
    Image cut;
    load(cut, good.substr(0, scan + 20), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cut.getDataLen(), 16 * 16 * 3);
}

// CMYK and YCCK files are converted to RGB: inks as stored with an Adobe marker (inverted, the
// way Photoshop and most writers store them) and without one (plain).
TEST(ImageJpeg, CmykAndYcckBecomeRgb)
{
    // Ink amounts (C, M, Y, K), 255 = full ink, per quadrant, and the colour they print.
    const struct
    {
        int x, y;
        std::vector<int> ink;
        std::vector<int> rgb;
    } quadrants[] = {
        {3, 3, {0, 255, 255, 0}, {255, 0, 0}},
        {12, 3, {255, 0, 255, 0}, {0, 255, 0}},
        {3, 12, {0, 0, 0, 127}, {128, 128, 128}},
        {12, 12, {0, 0, 0, 0}, {255, 255, 255}},
    };
    const struct
    {
        const char* what;
        J_COLOR_SPACE space;
        bool adobeMarker;
        bool progressive;
    } cases[] = {
        {"Adobe CMYK", JCS_CMYK, true, false},
        {"Adobe CMYK, progressive", JCS_CMYK, true, true},
        {"YCCK", JCS_YCCK, true, false},
        {"CMYK without an Adobe marker", JCS_CMYK, false, false},
    };
    for (const auto& c : cases)
    {
        std::vector<unsigned char> samples(16 * 16 * 4);
        // q.y / 8 * 8 selects the quadrant's block: 3 maps to 0 and 12 maps to 8. With an Adobe
        // marker the samples are stored inverted, as 255 - ink, so full ink is stored as 0.
        for (const auto& q : quadrants)
            for (int y = q.y / 8 * 8; y < q.y / 8 * 8 + 8; ++y)
                for (int x = q.x / 8 * 8; x < q.x / 8 * 8 + 8; ++x)
                    for (int k = 0; k < 4; ++k)
                        samples[(y * 16 + x) * 4 + k] =
                            static_cast<unsigned char>(c.adobeMarker ? 255 - q.ink[k] : q.ink[k]);
        Image image;
        bool ok = false;
        // Samples always go in as CMYK; c.space decides whether libjpeg stores them as CMYK or
        // converts them to YCCK.
        load(image, encodeFourComponentJpeg(samples, c.space, c.adobeMarker, c.progressive), &ok);
        ASSERT_TRUE(ok) << c.what;
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888) << c.what;
        EXPECT_EQ(image.getDataLen(), 16 * 16 * 3) << c.what;
        // Four components still decode to three bytes per pixel.
        EXPECT_EQ(image.getBitPerPixel(), 24) << c.what;
        for (const auto& q : quadrants)
        {
            // The K-only quadrant, at 127 of 255, leaves 255 - 127 = 128 in each channel.
            const std::vector<int> got = pixel(image, q.x, q.y, 3);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], q.rgb[k], 6) << c.what << " at " << q.x << "," << q.y;
        }
    }
}
