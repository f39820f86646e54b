/*
 * Checks the TGA decoder through the image wrapper against fixtures and hand-built headers. Raw
 * and run-length variants of one picture must give the same pixel bytes. Each malformed input must
 * produce a specific `status` from `tgaLoadBuffer` and a refusal from `Image`. Headers are built
 * by writing single bytes or `putLE16` at fixed offsets: type at 2, width at 12, height at 14 and
 * bits per pixel at 16.
 */
#include "ImageTestSupport.h"

#include "platform/TGALoader.h"

using namespace image_test;
using tessera::Image;
using PixelFormat = tessera::Texture2DPixelFormat;

TEST(ImageTga, DecodesDepthsAndRunLength)
{
    // Expected bytes in the order the loader hands them out: 3 x 2 pixels at four bytes each gives
    // 24 values, and `rgb` has 18 values at three bytes each.
    const std::vector<int> rgba = {255, 0,  0,  255, 0,   255, 0,  128, 0,   0,   255, 0,
                                   16,  32, 48, 255, 200, 100, 50, 64,  255, 255, 255, 255};
    const std::vector<int> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 16, 32, 48, 200, 100, 50, 255, 255, 255};
    // Each raw fixture and its `_rle` twin share one expected byte list, so run-length decoding
    // has to reproduce the raw pixels exactly.
    struct Case
    {
        const char* file;
        PixelFormat format;
        int width, height;
        std::vector<int> bytes;
    } cases[] = {
        {"rgb24.tga", PixelFormat::RGB888, 3, 2, rgb},
        {"rgb24_rle.tga", PixelFormat::RGB888, 3, 2, rgb},
        {"rgba32.tga", PixelFormat::RGBA8888, 3, 2, rgba},
        {"rgba32_rle.tga", PixelFormat::RGBA8888, 3, 2, rgba},
        // A1R5G5B5 becomes R5G5B5A1 (little-endian words): red 0xF801, clear green 0x07C0, blue 0x003F,
        // white 0xFFFF.
        {"rgb16.tga", PixelFormat::RGB5A1, 2, 2, {0x01, 0xF8, 0xC0, 0x07, 0x3F, 0x00, 0xFF, 0xFF}},
        // The ID field and the colour map come before the pixels and are skipped.
        {"idfield_cmap.tga", PixelFormat::RGB888, 2, 1, {0x30, 0x20, 0x10, 0x03, 0x02, 0x01}},
        // Stored top row first (descriptor bit 5): handed out bottom row first.
        {"grey8_topfirst.tga", PixelFormat::I8, 2, 2, {30, 40, 10, 20}},
    };
    // `ASSERT_EQ` on the length comes before the byte comparison, so `bytesAsInts` never reads
    // past a short buffer.
    for (const auto& c : cases)
    {
        Image image;
        bool ok = false;
        load(image, readFixture(c.file), &ok);
        ASSERT_TRUE(ok) << c.file;
        EXPECT_EQ(image.getFileType(), Image::Format::TGA);
        EXPECT_EQ(image.getRenderFormat(), c.format) << c.file;
        EXPECT_EQ(image.getWidth(), c.width) << c.file;
        EXPECT_EQ(image.getHeight(), c.height) << c.file;
        ASSERT_EQ(image.getDataLen(), static_cast<ssize_t>(c.bytes.size())) << c.file;
        EXPECT_EQ(bytesAsInts(image.getData(), c.bytes.size()), c.bytes) << c.file;
        // TGA alpha is expected to arrive straight, never premultiplied, for every depth including
        // the 16-bit one.
        EXPECT_FALSE(image.hasPremultipliedAlpha());
    }
}

TEST(ImageTga, SizesAreUnsigned)
{
    // 40000 x 1 grey: a signed 16-bit width would be negative.
    std::string tga(18, '\0');
    // Image type 3 at byte 2, with an 8-bit depth, is the grey case that `grey8_topfirst.tga` also
    // decodes as `I8`.
    tga[2] = 3;
    // 40000 fits in 16 unsigned bits but is above 32767, so reading this field as signed would
    // give a negative width.
    putLE16(tga, 12, 40000);
    putLE16(tga, 14, 1);
    tga[16] = 8;
    // Exactly width x height x 1 bytes of pixels follow the 18-byte header; the last one, index
    // 39999, is checked below.
    tga += std::string(40000, '\x5a');
    Image image;
    bool ok = false;
    load(image, tga, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image.getWidth(), 40000);
    EXPECT_EQ(image.getDataLen(), 40000);
    EXPECT_EQ(image.getData()[39999], 0x5a);
}

TEST(ImageTga, MalformedFilesAreRefused)
{
    const std::string raw = readFixture("rgb24.tga");
    const std::string rle = readFixture("rgba32_rle.tga");
    // Takes the string by value, so each case patches its own copy and the fixtures stay untouched
    // for the next case.
    auto patched = [](std::string s, size_t at, char value) {
        s[at] = value;
        return s;
    };
    std::string deepRle = rle;
    deepRle[16] = 40; // 40 bits per pixel
    // Type 10 is a run-length true-colour image claiming 65535 x 65535 pixels, about 4.29 billion,
    // with only one short packet behind the header.
    std::string hugeRle(18, '\0');
    hugeRle[2] = 10;
    putLE16(hugeRle, 12, 65535);
    putLE16(hugeRle, 14, 65535);
    hugeRle[16] = 32;
    hugeRle += std::string("\xff\x01\x02\x03\x04", 5);
    // A colour-map type of 1 at byte 1, with 0xFFFF entries of 32 bits, declares 262140 bytes of
    // map that the file does not hold.
    std::string hugeColourMap = raw;
    hugeColourMap[1] = 1;
    putLE16(hugeColourMap, 5, 0xFFFF);
    hugeColourMap[7] = 32;

    struct Case
    {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"colour-mapped", patched(raw, 2, 1), tessera::TGA_ERROR_INDEXED_COLOR},
        {"unknown type", patched(raw, 2, 9), tessera::TGA_ERROR_COMPRESSED_FILE},
        {"raw pixels short", raw.substr(0, raw.size() - 1), tessera::TGA_ERROR_READING_FILE},
        {"run-length ends early", rle.substr(0, rle.size() - 3), tessera::TGA_ERROR_READING_FILE},
        {"run-length token missing", rle.substr(0, 18), tessera::TGA_ERROR_READING_FILE},
        {"40-bit run-length pixels", deepRle, tessera::TGA_ERROR_COMPRESSED_FILE},
        {"40-bit raw pixels", patched(raw, 16, 40), tessera::TGA_ERROR_COMPRESSED_FILE},
        {"zero width", patched(patched(raw, 12, 0), 13, 0), tessera::TGA_ERROR_MEMORY},
        {"run-length claiming 4G pixels", hugeRle, tessera::TGA_ERROR_READING_FILE},
        {"ID field past the end", patched(raw, 0, '\xff'), tessera::TGA_ERROR_READING_FILE},
        {"colour map past the end", hugeColourMap, tessera::TGA_ERROR_READING_FILE},
        {"header cut", raw.substr(0, 17), tessera::TGA_ERROR_MEMORY},
    };
    for (const auto& c : cases)
    {
        // A mutable copy is needed because `tgaLoadBuffer` takes a non-const pointer.
        std::string bytes = c.bytes;
        tessera::tImageTGA* tga =
            tessera::tgaLoadBuffer(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<long>(bytes.size()));
        // Failures still return an allocated record that carries `status` and a null `imageData`,
        // so the record has to be released with `tgaDestroy`.
        ASSERT_NE(tga, nullptr) << c.what;
        EXPECT_EQ(tga->status, c.status) << c.what;
        EXPECT_EQ(tga->imageData, nullptr) << c.what;
        tessera::tgaDestroy(tga);

        // The same bytes are loaded a second time through `Image`, which is expected to refuse
        // them and log the generic message whatever the status.
        Image image;
        bool ok = true;
        const std::string log = load(image, c.bytes, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(log.find("tessera: unsupported image format!"), std::string::npos) << c.what;
    }
    // Only a null buffer makes `tgaLoadBuffer` return no record at all.
    EXPECT_EQ(tessera::tgaLoadBuffer(nullptr, 10), nullptr);
}

TEST(ImageTga, UnsupportedDepthsOfKnownTypes)
{
    std::string grey16 = readFixture("grey8_topfirst.tga");
    // The grey fixture is 2 x 2 at one byte per pixel; at 16 bits it needs 8 pixel bytes, hence
    // the 4 added, so the failure comes from the depth and not from short data.
    grey16[16] = 16;
    grey16 += std::string(4, '\0');
    std::string rgb8 = readFixture("rgb24.tga");
    // An 8-bit depth on the true-colour type is refused with its own warning, unlike the 8-bit
    // grey fixture that loads.
    rgb8[16] = 8;
    struct Case
    {
        std::string bytes;
        const char* message;
    } cases[] = {
        {grey16, "Image WARNING: unsupported gray tga data pixel format. FILE: "},
        {rgb8, "Image WARNING: unsupported true color tga data pixel format. FILE: "},
    };
    for (const auto& c : cases)
    {
        Image image;
        bool ok = true;
        const std::string log = load(image, c.bytes, &ok);
        EXPECT_FALSE(ok) << c.message;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // A refused depth must leave no pixel buffer behind.
        EXPECT_EQ(image.getData(), nullptr);
    }
}
