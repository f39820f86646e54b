/*
 * Loads DDS, KTX, PKM and PVR (versions 2 and 3) containers into an Image from bytes in memory.
 * Each container is decoded in software to RGBA or RGB, or kept compressed when a
 * FormatSupportScope reports that the device takes its format. The tests check the format, the
 * total length, each mipmap level's address and length, chosen pixels, the log lines, and every
 * refusal of a short, oversized or unknown file. pvr2 and pvr3 build headers field by field, and
 * loadInto pairs the load's success flag with everything it logged.
 */
#include "ImageTestSupport.h"

#include "support/TempDir.h"

using namespace image_test;
using tessera::Image;
using tessera::ImageFormatSupport;
using PixelFormat = tessera::Texture2DPixelFormat;

namespace {

// The outcome of one load: ok is set by load(), and log holds its captured output.
struct Loaded
{
    bool ok = false;
    std::string log;
};

Loaded loadInto(Image& image, const std::string& bytes)
{
    Loaded result;
    result.log = load(image, bytes, &result.ok);
    return result;
}

// Counts every occurrence of needle, overlapping ones included, because each search restarts one
// character past the last match.
int count(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

// Reads the 4-byte pixel at (x, y) from one mipmap level. width must be that level's own width.
std::vector<int> levelPixel(Image& image, int level, int width, int x, int y)
{
    return pixel(image.getMipmaps()[level].address, width, x, y, 4);
}

// A v2 PVR header (52 bytes) and payload.
std::string pvr2(uint32_t code, uint32_t width, uint32_t height, const std::string& payload, uint32_t flags = 0,
                 uint32_t dataLength = 0xFFFFFFFF)
{
    // Builds the 52-byte header: its own length at 0, height at 4, width at 8, flags or-ed with
    // the pixel code at 16, data length at 20, and the "PVR!" tag at 44. The 0xFFFFFFFF default
    // makes the data length the payload's size, while any other value is written as given, so a
    // header can claim more or less than follows.
    std::string s(52, '\0');
    putLE32(s, 0, 52);
    putLE32(s, 4, height);
    putLE32(s, 8, width);
    putLE32(s, 16, flags | code);
    putLE32(s, 20, dataLength == 0xFFFFFFFF ? static_cast<uint32_t>(payload.size()) : dataLength);
    s.replace(44, 4, "PVR!");
    return s + payload;
}

std::string pvr3(uint64_t format, uint32_t width, uint32_t height, uint32_t mipmaps, const std::string& payload,
                 uint32_t metadataLength = 0)
{
    // Sets the magic at 0, the 64-bit format split low then high at 8 and 12, height at 24, width
    // at 28, level count at 44 and metadata length at 48. The payload follows directly, so the
    // metadata is its first metadataLength bytes.
    std::string s(52, '\0');
    putLE32(s, 0, 0x03525650);
    putLE32(s, 8, static_cast<uint32_t>(format));
    putLE32(s, 12, static_cast<uint32_t>(format >> 32));
    putLE32(s, 24, height);
    putLE32(s, 28, width);
    putLE32(s, 44, mipmaps);
    putLE32(s, 48, metadataLength);
    return s + payload;
}

} // namespace

// An 8x8 DXT1 file with four levels is decoded level by level into RGBA8888. The levels take 8 * 8
// * 4 = 256, 64, 16 and 4 bytes and lie one after another in a single buffer, with one log line
// per level.
TEST(ImageContainers, DDSDecodesEveryLevelInSoftware)
{
    Image image;
    const Loaded loaded = loadInto(image, readFixture("dxt1_mips.dds"));
    ASSERT_TRUE(loaded.ok) << loaded.log;
    EXPECT_EQ(image.getFileType(), Image::Format::S3TC);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image.getWidth(), 8);
    EXPECT_EQ(image.getHeight(), 8);
    EXPECT_FALSE(image.isUnpacked());
    ASSERT_EQ(image.getNumberOfMipmaps(), 4);
    EXPECT_EQ(count(loaded.log, "tessera: Hardware S3TC decoder not present. Using software decoder"), 4);
    EXPECT_EQ(image.getDataLen(), 256 + 64 + 16 + 4);
    const int lengths[] = {256, 64, 16, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(image.getMipmaps()[i].len, lengths[i]);
    EXPECT_EQ(image.getMipmaps()[0].address, image.getData());
    EXPECT_EQ(image.getMipmaps()[1].address, image.getData() + 256);

    // Block (0,0), four colours: red 248, blue 248, then the 21/64 mixes (162, 0, 81) and (81, 0, 162).
    EXPECT_EQ(levelPixel(image, 0, 8, 0, 2), (std::vector<int>{248, 0, 0, 255}));
    EXPECT_EQ(levelPixel(image, 0, 8, 1, 2), (std::vector<int>{0, 0, 248, 255}));
    EXPECT_EQ(levelPixel(image, 0, 8, 2, 3), (std::vector<int>{162, 0, 81, 255}));
    EXPECT_EQ(levelPixel(image, 0, 8, 3, 0), (std::vector<int>{81, 0, 162, 255}));
    // Block (1,0): c0 = c1, index 3 is transparent black.
    EXPECT_EQ(levelPixel(image, 0, 8, 5, 1), (std::vector<int>{0, 0, 0, 0}));
    // Block (0,1): white is (248, 255, 248).
    EXPECT_EQ(levelPixel(image, 0, 8, 2, 6), (std::vector<int>{248, 255, 248, 255}));
    // Block (1,1): c0 < c1, index 2 is the plain average.
    EXPECT_EQ(levelPixel(image, 0, 8, 7, 7), (std::vector<int>{124, 127, 124, 255}));
    EXPECT_EQ(levelPixel(image, 1, 4, 3, 3), (std::vector<int>{0, 255, 0, 255}));
    // 2x2 and 1x1 levels hold no whole block and stay zero.
    EXPECT_EQ(bytesAsInts(image.getMipmaps()[2].address, 20), std::vector<int>(20, 0));
}

// In DXT3 each pixel has an explicit 4-bit alpha, widened by a factor of 17, so 0..15 become
// 0..255.
TEST(ImageContainers, DDSAlphaBlocks)
{
    Image dxt3;
    ASSERT_TRUE(loadInto(dxt3, readFixture("dxt3.dds")).ok);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixel(dxt3, i % 4, i / 4, 4), (std::vector<int>{248, 255, 0, i * 17})) << "pixel " << i;

    Image dxt5;
    ASSERT_TRUE(loadInto(dxt5, readFixture("dxt5.dds")).ok);
    // Block 0: alpha0 255 > alpha1 0, sevenths; block 1: alpha0 0 < alpha1 255, fifths then 0 and 255.
    const int sevenths[16] = {255, 0, 218, 182, 145, 109, 72, 36, 36, 36, 36, 36, 36, 36, 36, 36};
    const int fifths[16] = {0, 255, 51, 102, 153, 204, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(pixel(dxt5, i % 4, i / 4, 4), (std::vector<int>{248, 255, 248, sevenths[i]})) << "pixel " << i;
        EXPECT_EQ(pixel(dxt5, 4 + i % 4, i / 4, 4)[3], fifths[i]) << "pixel " << i;
    }
}

TEST(ImageContainers, DDSRefusals)
{
    const std::string good = readFixture("dxt1_mips.dds");
    std::string noMips = good;
    // Offset 28 holds the level count. A count of 0 loads as a single level.
    putLE32(noMips, 28, 0);
    Image single;
    const Loaded one = loadInto(single, noMips);
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(single.getNumberOfMipmaps(), 1);
    EXPECT_EQ(count(one.log, "Using software decoder"), 1);

    std::string unknown = good;
    unknown.replace(84, 4, "DXT2");
    std::string manyLevels = good;
    putLE32(manyLevels, 28, 17);
    std::string wide = good;
    putLE32(wide, 16, 0x40000000);
    std::string zeroHeight = good;
    putLE32(zeroHeight, 12, 0);
    // Each case breaks one header field: FourCC at 84, level count at 28, width at 16, height at
    // 12. Alternatively it cuts the data: the first 8x8 DXT1 level needs four 8-byte blocks (32
    // bytes), and only 31 follow the 128-byte header.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"last level short", good.substr(0, good.size() - 1)},
        {"first level short", good.substr(0, 128 + 31)},
        {"unknown FourCC", unknown},
        {"17 levels", manyLevels},
        {"huge width", wide},
        {"zero height", zeroHeight},
    };
    for (const auto& c : cases)
    {
        Image image;
        EXPECT_FALSE(loadInto(image, c.bytes).ok) << c.what;
    }
}

// A refused container names where its bytes came from: the file, or "image data".
TEST(ImageContainers, RefusalsNameTheirSource)
{
    const std::string good = readFixture("dxt1_mips.dds");
    const std::string cut = good.substr(0, good.size() - 1);
    tessera_test::TempDir dir;
    dir.write("short.dds", cut);

    Image fromFile;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(fromFile.initWithImageFile(dir.file("short.dds")));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("tessera: WARNING: S3TC data is shorter than its levels need: " + dir.file("short.dds")),
              std::string::npos)
        << log;

    Image fromData;
    log = loadInto(fromData, cut).log;
    EXPECT_NE(log.find("tessera: WARNING: S3TC data is shorter than its levels need: image data"), std::string::npos)
        << log;
}

// The KTX ATC file holds an 8x4 level and a 4x2 level, decoded to RGBA: 8 * 4 * 4 + 4 * 2 * 4
// bytes, with one software-decoder line per level.
TEST(ImageContainers, KTXDecodesATCInSoftware)
{
    Image rgb;
    const Loaded loaded = loadInto(rgb, readFixture("atc_rgb.ktx"));
    ASSERT_TRUE(loaded.ok) << loaded.log;
    EXPECT_EQ(rgb.getFileType(), Image::Format::ATITC);
    EXPECT_EQ(rgb.getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(rgb.getNumberOfMipmaps(), 2);
    EXPECT_EQ(rgb.getDataLen(), 8 * 4 * 4 + 4 * 2 * 4);
    EXPECT_EQ(count(loaded.log, "tessera: Hardware ATITC decoder not present. Using software decoder"), 2);
    // Block 0, mode bit clear: c0 (0, 0, 248), two 21/64 mixes, c1 (248, 0, 0).
    EXPECT_EQ(pixel(rgb, 0, 1, 4), (std::vector<int>{0, 0, 248, 255}));
    EXPECT_EQ(pixel(rgb, 1, 1, 4), (std::vector<int>{81, 0, 162, 255}));
    EXPECT_EQ(pixel(rgb, 2, 1, 4), (std::vector<int>{162, 0, 81, 255}));
    EXPECT_EQ(pixel(rgb, 3, 1, 4), (std::vector<int>{248, 0, 0, 255}));
    // Block 1, mode bit set: 0, c0 - c1/4 (red 0 - 62 borrows into blue: 194, 251, 255), c0, c1.
    EXPECT_EQ(pixel(rgb, 4, 2, 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(rgb, 5, 2, 4), (std::vector<int>{194, 251, 255, 255}));
    EXPECT_EQ(pixel(rgb, 6, 2, 4), (std::vector<int>{0, 251, 0, 255}));
    EXPECT_EQ(pixel(rgb, 7, 2, 4), (std::vector<int>{248, 0, 0, 255}));

    const int sevenths[16] = {255, 0, 218, 182, 145, 109, 72, 36, 36, 36, 36, 36, 36, 36, 36, 36};
    Image explicitAlpha, interpolated;
    ASSERT_TRUE(loadInto(explicitAlpha, readFixture("atc_explicit.ktx")).ok);
    ASSERT_TRUE(loadInto(interpolated, readFixture("atc_interp.ktx")).ok);
    for (int i = 0; i < 16; ++i)
    {
        // Colour index 2 of c0 = (248, 255, 248) and c1 = (248, 255, 248) from the 16-bit end point.
        EXPECT_EQ(pixel(explicitAlpha, i % 4, i / 4, 4), (std::vector<int>{244, 251, 244, i * 17})) << i;
        EXPECT_EQ(pixel(interpolated, i % 4, i / 4, 4), (std::vector<int>{244, 251, 244, sevenths[i]})) << i;
    }
}

// With ATC support the levels are kept as stored. Data starts after the header, the key/value
// bytes and the first level's size word, and each later level is preceded by its own 4-byte size,
// so level 1 begins 16 + 4 bytes in.
TEST(ImageContainers, KTXKeptCompressedWhenTheDeviceTakesATC)
{
    ImageFormatSupport support;
    support.atitc = true;
    FormatSupportScope scope(support);
    const std::string file = readFixture("atc_rgb.ktx");
    Image image;
    const Loaded loaded = loadInto(image, file);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(count(loaded.log, "this is atitc H decode"), 2);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::ATC_RGB);
    ASSERT_EQ(image.getNumberOfMipmaps(), 2);
    // After the 64-byte header, 12 bytes of key/value data and the first size word.
    const size_t start = 64 + 12 + 4;
    EXPECT_EQ(image.getDataLen(), static_cast<ssize_t>(file.size() - start));
    EXPECT_EQ(image.getMipmaps()[0].address, image.getData());
    EXPECT_EQ(image.getMipmaps()[0].len, 16);
    EXPECT_EQ(image.getMipmaps()[1].address, image.getData() + 16 + 4);
    EXPECT_EQ(image.getMipmaps()[1].len, 8);
    EXPECT_EQ(bytesAsInts(image.getMipmaps()[1].address, 8), bytesAsInts(bytesOf(file) + start + 20, 8));
}

TEST(ImageContainers, KTXRefusals)
{
    const std::string good = readFixture("atc_rgb.ktx");
    // Offset 56 holds the level count. Zero levels still loads, with no mipmaps.
    std::string noLevels = good;
    putLE32(noLevels, 56, 0);
    Image empty;
    const Loaded none = loadInto(empty, noLevels);
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(empty.getNumberOfMipmaps(), 0);

    std::string keyValues = good;
    putLE32(keyValues, 60, 0xFFFFFFF0);
    std::string manyLevels = good;
    putLE32(manyLevels, 56, 17);
    std::string format = good;
    putLE32(format, 28, 0x8C94);
    std::string threeLevels = good;
    putLE32(threeLevels, 56, 3);
    // The broken fields are the key/value length at 60, the level count at 56 and the internal
    // format at 28. The cut cases remove the last byte, or everything past the 64-byte header.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"key/value length past the end", keyValues},
        {"17 levels", manyLevels},
        {"unknown internal format", format},
        {"a level more than stored", threeLevels},
        {"second level cut", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 64)},
    };
    for (const auto& c : cases)
    {
        Image image;
        EXPECT_FALSE(loadInto(image, c.bytes).ok) << c.what;
    }
}

// ETC1 decodes to RGB888 without a mipmap table. The cut file keeps the 16-byte header but only 15
// bytes of the two 8-byte blocks an 8x4 image needs.
TEST(ImageContainers, PKMDecodesETC1)
{
    Image image;
    const Loaded loaded = loadInto(image, readFixture("etc1.pkm"));
    ASSERT_TRUE(loaded.ok);
    EXPECT_NE(loaded.log.find("tessera: Hardware ETC1 decoder not present. Using software decoder"), std::string::npos);
    EXPECT_EQ(image.getFileType(), Image::Format::ETC);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image.getDataLen(), 8 * 4 * 3);
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    // Block 0, individual: bases (136, 68, 34) and (17, 34, 51); tables 0 and 7; column x has code x.
    EXPECT_EQ(pixel(image, 0, 3, 3), (std::vector<int>{138, 70, 36}));
    EXPECT_EQ(pixel(image, 1, 0, 3), (std::vector<int>{144, 76, 42}));
    EXPECT_EQ(pixel(image, 2, 1, 3), (std::vector<int>{0, 0, 4}));
    EXPECT_EQ(pixel(image, 3, 2, 3), (std::vector<int>{0, 0, 0}));
    // Block 1, differential and flipped: top (132, 66, 255) + 5, bottom (123, 90, 222) + 9.
    EXPECT_EQ(pixel(image, 5, 1, 3), (std::vector<int>{137, 71, 255}));
    EXPECT_EQ(pixel(image, 6, 2, 3), (std::vector<int>{132, 99, 231}));

    Image shortImage;
    EXPECT_FALSE(loadInto(shortImage, readFixture("etc1.pkm").substr(0, 16 + 15)).ok);
}

TEST(ImageContainers, PVRv2StoredLevels)
{
    Image image;
    const std::string file = readFixture("rgba8888_v2.pvr");
    ASSERT_TRUE(loadInto(image, file).ok);
    EXPECT_EQ(image.getFileType(), Image::Format::PVR);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    EXPECT_FALSE(image.isUnpacked());
    EXPECT_EQ(image.getDataLen(), 64);
    // 4x2 (32 bytes), then 2x1 and 1x1 whose block counts are raised to 2x2 (16 bytes each).
    ASSERT_EQ(image.getNumberOfMipmaps(), 3);
    const int offsets[] = {0, 32, 48}, lengths[] = {32, 16, 16}, firstBytes[] = {0, 64, 128};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(image.getMipmaps()[i].address, image.getData() + offsets[i]);
        EXPECT_EQ(image.getMipmaps()[i].len, lengths[i]);
        EXPECT_EQ(image.getMipmaps()[i].address[0], firstBytes[i]);
    }

    // The flag is global, so it is switched back before the result is asserted. A failing ASSERT
    // then cannot leave it on for later tests.
    Image::setPVRImagesHavePremultipliedAlpha(true);
    Image premultiplied;
    const bool ok = loadInto(premultiplied, file).ok;
    Image::setPVRImagesHavePremultipliedAlpha(false);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(premultiplied.hasPremultipliedAlpha());

    std::string flipped = file;
    // Bit 0x10000 in the flags word marks the image as flipped. That only adds a warning, and the
    // load still succeeds.
    putLE32(flipped, 16, 0x10000 | 0x12);
    Image warned;
    const Loaded flip = loadInto(warned, flipped);
    EXPECT_TRUE(flip.ok);
    EXPECT_NE(flip.log.find("tessera: WARNING: Image is flipped. Regenerate it using PVRTexTool"), std::string::npos);
}

// Without hardware PVRTC support the single level is unpacked to 8 * 8 * 4 bytes of RGBA. With
// support it stays as 32 compressed bytes at 4 bits per pixel.
TEST(ImageContainers, PVRv2PVRTCDecodedOrKept)
{
    const std::string file = readFixture("pvrtc4_v2.pvr");
    Image image;
    const Loaded loaded = loadInto(image, file);
    ASSERT_TRUE(loaded.ok);
    EXPECT_NE(loaded.log.find("tessera: Hardware PVR decoder not present. Using software decoder"), std::string::npos);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image.isUnpacked());
    ASSERT_EQ(image.getNumberOfMipmaps(), 1);
    EXPECT_EQ(image.getData(), image.getMipmaps()[0].address);
    EXPECT_EQ(image.getDataLen(), 8 * 8 * 4);
    // Red A, blue B; column codes 0..3 weigh B by 0, 3/8, 5/8 and 1.
    for (int y = 0; y < 8; ++y)
    {
        EXPECT_EQ(pixel(image, 0, y, 4), (std::vector<int>{255, 0, 0, 255}));
        EXPECT_EQ(pixel(image, 5, y, 4), (std::vector<int>{159, 0, 95, 255}));
        EXPECT_EQ(pixel(image, 6, y, 4), (std::vector<int>{95, 0, 159, 255}));
        EXPECT_EQ(pixel(image, 3, y, 4), (std::vector<int>{0, 0, 255, 255}));
    }

    ImageFormatSupport support;
    support.pvrtc = true;
    FormatSupportScope scope(support);
    Image kept;
    ASSERT_TRUE(loadInto(kept, file).ok);
    EXPECT_EQ(kept.getRenderFormat(), PixelFormat::PVRTC4A);
    EXPECT_FALSE(kept.isUnpacked());
    ASSERT_EQ(kept.getNumberOfMipmaps(), 1);
    EXPECT_EQ(kept.getMipmaps()[0].len, 32);
    EXPECT_TRUE(kept.isCompressed());
    EXPECT_EQ(kept.getBitPerPixel(), 4);
}

TEST(ImageContainers, PVRv2Refusals)
{
    const std::string rgba = readFixture("rgba8888_v2.pvr");
    std::string rgb555 = rgba;
    // Pixel code 0x14 is refused by the version 2 loader, and the version 3 loader then rejects
    // the file as well.
    rgb555[16] = 0x14;
    Image refused;
    Loaded loaded = loadInto(refused, rgb555);
    EXPECT_FALSE(loaded.ok);
    EXPECT_NE(loaded.log.find("tessera: WARNING: Unsupported PVR Pixel Format: 0x14. Re-encode it with a OpenGL "
                              "pixel format variant"),
              std::string::npos);
    // The version 3 loader gets its turn and does not recognise the file either.
    EXPECT_NE(loaded.log.find("tessera: WARNING: pvr file version mismatch"), std::string::npos);

    {
        ImageFormatSupport noNpot;
        noNpot.npot = false;
        FormatSupportScope scope(noNpot);
        Image npot;
        loaded = loadInto(npot, pvr2(0x12, 3, 2, std::string(32, '\0')));
        EXPECT_FALSE(loaded.ok);
        EXPECT_NE(loaded.log.find("tessera: ERROR: Loading an NPOT texture (3x2) but is not supported on this device"),
                  std::string::npos);
    }

    Image bgra;
    loaded = loadInto(bgra, pvr2(0x1A, 2, 2, std::string(16, '\0')));
    EXPECT_FALSE(loaded.ok);
    EXPECT_NE(loaded.log.find("tessera: Image. BGRA8888 not supported on this device"), std::string::npos);

    // In the cases below, the first-level case shows that a short payload fails when it cannot
    // hold the first level. The 17-level case fills more entries than the level table has.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        // Header says 64 bytes, 20 are there: the first level (32 bytes) is not.
        {"payload shorter than the first level", pvr2(0x12, 4, 2, std::string(20, '\0'), 0, 64)},
        // 1x1 RGBA levels take 16 bytes each: 17 of them overflow the level table.
        {"17 levels", pvr2(0x12, 1, 1, std::string(17 * 16, '\0'))},
        {"PVRTC level cut", readFixture("pvrtc4_v2.pvr").substr(0, 52 + 31)},
        {"zero width", pvr2(0x12, 0, 2, std::string(16, '\0'))},
        {"huge size", pvr2(0x12, 0x10000000, 0x10000000, std::string(16, '\0'))},
    };
    for (const auto& c : cases)
    {
        Image image;
        EXPECT_FALSE(loadInto(image, c.bytes).ok) << c.what;
    }

    // A header that claims more data than the file holds stops at the file's end.
    Image clipped;
    // The header claims 4096 bytes but only 40 follow. That is the 32 bytes of the 4x2 level plus
    // 8 more, and those 8 become a short second level.
    ASSERT_TRUE(loadInto(clipped, pvr2(0x12, 4, 2, std::string(40, '\0'), 0, 4096)).ok);
    EXPECT_EQ(clipped.getNumberOfMipmaps(), 2);
    EXPECT_EQ(clipped.getMipmaps()[1].len, 8);
}

// The version 3 RGBA file is marked premultiplied, and its level starts after 8 bytes of metadata.
// ETC1 is unpacked to RGB888, and 2-bit PVRTC is unpacked to RGBA.
TEST(ImageContainers, PVRv3Formats)
{
    Image rgba;
    ASSERT_TRUE(loadInto(rgba, readFixture("rgba8888_v3.pvr")).ok);
    EXPECT_EQ(rgba.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(rgba.hasPremultipliedAlpha());
    ASSERT_EQ(rgba.getNumberOfMipmaps(), 1);
    EXPECT_EQ(rgba.getMipmaps()[0].len, 16);
    EXPECT_EQ(rgba.getData()[0], 100); // the 8 bytes of metadata are skipped

    Image etc;
    const Loaded loaded = loadInto(etc, readFixture("etc1_v3.pvr"));
    ASSERT_TRUE(loaded.ok);
    EXPECT_NE(loaded.log.find("tessera: Hardware ETC1 decoder not present. Using software decoder"), std::string::npos);
    EXPECT_EQ(etc.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_TRUE(etc.isUnpacked());
    EXPECT_EQ(etc.getDataLen(), 4 * 4 * 3);
    EXPECT_EQ(pixel(etc, 3, 0, 3), (std::vector<int>{137, 71, 255}));
    EXPECT_EQ(pixel(etc, 0, 3, 3), (std::vector<int>{132, 99, 231}));

    // 2-bit PVRTC, interpolated modulation with vertical-only fill: even columns B, odd columns A.
    Image pvrtc2;
    ASSERT_TRUE(loadInto(pvrtc2, readFixture("pvrtc2_v3.pvr")).ok);
    EXPECT_EQ(pvrtc2.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(pvrtc2.getDataLen(), 16 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixel(pvrtc2, x, y, 4),
                      (x % 2 == 0 ? std::vector<int>{0, 0, 255, 255} : std::vector<int>{255, 0, 0, 255}))
                << x << "," << y;
}

TEST(ImageContainers, PVRv3Refusals)
{
    {
        ImageFormatSupport withBGRA;
        withBGRA.bgra8888 = true;
        FormatSupportScope scope(withBGRA);
        Image bgra;
        // The same BGRA8888 header is accepted here, inside the scope, and refused below when
        // support is off.
        ASSERT_TRUE(loadInto(bgra, pvr3(0x0808080861726762ULL, 2, 2, 1, std::string(16, '\0'))).ok);
        EXPECT_EQ(bgra.getRenderFormat(), PixelFormat::BGRA8888);
    }

    // message is the log text a case must print. nullptr means only the refusal itself is checked.
    const struct
    {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"DXT1", pvr3(7, 4, 4, 1, std::string(8, '\0')),
         "tessera: WARNING: Unsupported PVR Pixel Format: 0x0000000000000007. Re-encode it with a OpenGL "
         "pixel "
         "format variant"},
        {"BGRA8888 without support", pvr3(0x0808080861726762ULL, 2, 2, 1, std::string(16, '\0')),
         "tessera: WARNING: Unsupported PVR Pixel Format: 0x0808080861726762"},
        {"metadata past the end", pvr3(2, 8, 8, 1, std::string(32, '\0'), 33), nullptr},
        {"17 levels", pvr3(0x0808080861626772ULL, 1, 1, 17, std::string(17 * 16, '\0')), nullptr},
        {"second level missing", pvr3(0x0808080861626772ULL, 2, 2, 2, std::string(16, '\0')), nullptr},
        {"ETC level short", pvr3(6, 8, 8, 1, std::string(31, '\0')), nullptr},
        {"PVRTC level short", pvr3(0, 16, 8, 1, std::string(31, '\0')), nullptr},
        {"header without payload", pvr3(2, 8, 8, 1, ""), nullptr},
    };
    for (const auto& c : cases)
    {
        Image image;
        const Loaded loaded = loadInto(image, c.bytes);
        EXPECT_FALSE(loaded.ok) << c.what;
        if (c.message)
        {
            EXPECT_NE(loaded.log.find(c.message), std::string::npos) << c.what << ": " << loaded.log;
        }
    }
}
