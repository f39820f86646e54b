#include "ImageTestSupport.h"

#include <cstring>

#include "platform/ATITCDecoder.h"
#include "platform/ETC1Decoder.h"
#include "platform/PVRTCDecoder.h"
#include "platform/S3TCDecoder.h"

using namespace image_test;
using namespace tessera;

namespace {

// One PVRTC word: modulation bits, then colour A (low half, bit 0 the mode flag) and colour B.
std::string pvrtcWord(uint32_t modulation, uint16_t colourA, uint16_t colourB, bool mode)
{
    std::string s(8, '\0');
    putLE32(s, 0, modulation);
    putLE32(s, 4, (uint32_t(colourB) << 16) | colourA | (mode ? 1u : 0u));
    return s;
}

uint16_t opaqueA(int r5, int g5, int b4) { return static_cast<uint16_t>(0x8000 | (r5 << 10) | (g5 << 5) | (b4 << 1)); }
uint16_t opaqueB(int r5, int g5, int b5) { return static_cast<uint16_t>(0x8000 | (r5 << 10) | (g5 << 5) | b5); }

// Blocks given in (x, y) order for a 2 x 2 grid, stored twiddled: (0,0), (0,1), (1,0), (1,1).
std::string grid2x2(const std::string& b00, const std::string& b10, const std::string& b01, const std::string& b11)
{
    return b00 + b01 + b10 + b11;
}

std::vector<uint8_t> decodePVRTC(const std::string& data, int width, int height, bool twoBit)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0xEE);
    PVRTDecompressPVRTC(data.data(), width, height, out.data(), twoBit);
    return out;
}

std::vector<int> at(const std::vector<uint8_t>& image, int width, int x, int y)
{
    return pixel(image.data(), width, x, y, 4);
}

} // namespace

TEST(BlockDecoders, TwiddleInterleavesYFirst)
{
    struct Case
    {
        uint32_t xSize, ySize, x, y, expected;
    } cases[] = {
        {2, 2, 0, 1, 1},
        {2, 2, 1, 0, 2},
        {2, 2, 1, 1, 3},
        {4, 4, 3, 3, 15},
        {4, 4, 2, 1, 9},
        // Rectangular grids put the longer side's surplus bits on top.
        {4, 2, 3, 1, 7},
        {2, 4, 1, 3, 7},
        {8, 2, 6, 0, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwiddleUV(c.xSize, c.ySize, c.x, c.y), c.expected)
            << c.xSize << "x" << c.ySize << " at " << c.x << "," << c.y;
}

TEST(BlockDecoders, PVRTCColoursInterpolateBetweenBlockCentres)
{
    // Colour A of the left blocks is red (31), of the right blocks black; B is black everywhere and
    // modulation selects A. Block centres sit at x = 2 and 6; between them the colour is mixed.
    const std::string red = pvrtcWord(0, opaqueA(31, 0, 0), opaqueB(0, 0, 0), false);
    const std::string black = pvrtcWord(0, opaqueA(0, 0, 0), opaqueB(0, 0, 0), false);
    const auto image = decodePVRTC(grid2x2(red, black, red, black), 8, 8, false);
    EXPECT_EQ(at(image, 8, 2, 2), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 8, 6, 5), (std::vector<int>{0, 0, 0, 255}));
    // Halfway: 16 x (31 / 2) in 5-bit units, widened as (s >> 6) + (s >> 1) = 3 + 124.
    EXPECT_EQ(at(image, 8, 4, 2), (std::vector<int>{127, 0, 0, 255}));
    // The texture wraps: x = 0 is halfway between the right block and the left one.
    EXPECT_EQ(at(image, 8, 0, 2), (std::vector<int>{127, 0, 0, 255}));
    // A quarter of the way from the centre at 2 towards 6: (3/4 * 31) * 16 = 372 -> 5 + 186.
    EXPECT_EQ(at(image, 8, 3, 2), (std::vector<int>{191, 0, 0, 255}));
}

TEST(BlockDecoders, PVRTCModulationModes)
{
    // Code of pixel (x, y) is x.
    uint32_t columns = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            columns |= uint32_t(x) << (2 * (y * 4 + x));

    // Punch-through: weights 0, 4/8, 4/8 with alpha 0, 1.
    const std::string punch = pvrtcWord(columns, opaqueA(31, 0, 0), opaqueB(0, 0, 31), true);
    auto image = decodePVRTC(grid2x2(punch, punch, punch, punch), 8, 8, false);
    EXPECT_EQ(at(image, 8, 0, 1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 8, 1, 1), (std::vector<int>{127, 0, 127, 255}));
    EXPECT_EQ(at(image, 8, 2, 1), (std::vector<int>{127, 0, 127, 0}));
    EXPECT_EQ(at(image, 8, 7, 3), (std::vector<int>{0, 0, 255, 255}));

    // Translucent colours: A as ARGB 3:4:4:3 (alpha 7 -> 14 -> 238, red 15, blue 7 -> 31),
    // B as ARGB 3:4:4:4 (alpha 3 -> 6 -> 102, red 8 -> 17 -> 140, green 0, blue 15 -> 255).
    const uint16_t translucentA = static_cast<uint16_t>((7 << 12) | (15 << 8) | (0 << 4) | (7 << 1));
    const uint16_t translucentB = static_cast<uint16_t>((3 << 12) | (8 << 8) | (0 << 4) | 15);
    const std::string soft = pvrtcWord(columns, translucentA, translucentB, false);
    image = decodePVRTC(grid2x2(soft, soft, soft, soft), 8, 8, false);
    EXPECT_EQ(at(image, 8, 0, 0), (std::vector<int>{255, 0, 255, 238}));
    EXPECT_EQ(at(image, 8, 3, 0), (std::vector<int>{140, 0, 255, 102}));

    // 2-bit direct mode: one bit per pixel of an 8x4 block; bits 4-7 of each byte pick B.
    const std::string direct = pvrtcWord(0xF0F0F0F0, opaqueA(31, 0, 0), opaqueB(0, 0, 31), false);
    image = decodePVRTC(grid2x2(direct, direct, direct, direct), 16, 8, true);
    EXPECT_EQ(at(image, 16, 3, 1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 16, 4, 1), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(at(image, 16, 12, 6), (std::vector<int>{0, 0, 255, 255}));
}

TEST(BlockDecoders, PVRTCSmallLevelsUseTwoByTwoBlocks)
{
    // A 2x2 level at 4 bits still reads 2 x 2 blocks (32 bytes) and writes only its 4 pixels.
    EXPECT_EQ(pvrtcDataSize(2, 2, false), 32u);
    EXPECT_EQ(pvrtcDataSize(2, 2, true), 32u);
    EXPECT_EQ(pvrtcDataSize(32, 8, true), 64u);
    const std::string red = pvrtcWord(0, opaqueA(31, 0, 0), opaqueB(0, 0, 0), false);
    std::vector<uint8_t> out(2 * 2 * 4 + 4, 0xEE);
    EXPECT_EQ(PVRTDecompressPVRTC((red + red + red + red).data(), 2, 2, out.data(), false), 32);
    EXPECT_EQ(at(out, 2, 1, 1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(out[16], 0xEE);
}

TEST(BlockDecoders, BlockDecodersWriteOnlyWholeBlocks)
{
    std::string dxt1(8, '\0');
    putLE16(dxt1, 0, 0xFFFF);
    std::vector<uint8_t> out(2 * 2 * 4, 0);
    s3tc_decode(reinterpret_cast<uint8_t*>(&dxt1[0]), out.data(), 2, 2, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0));

    std::vector<uint8_t> block(16, 0xFF);
    std::vector<uint8_t> wide(4 * 4 * 4, 0);
    s3tc_decode(block.data(), wide.data(), 4, 4, static_cast<S3TCDecodeFlag>(2));
    atitc_decode(block.data(), wide.data(), 4, 4, static_cast<ATITCDecodeFlag>(4));
    EXPECT_EQ(wide, std::vector<uint8_t>(64, 0));
}

TEST(BlockDecoders, ETC1PixelSizesAndPartialBlocks)
{
    const std::string pkm = readFixture("etc1.pkm");
    const uint8_t* blocks = bytesOf(pkm) + ETC_PKM_HEADER_SIZE;
    uint8_t out[64];
    EXPECT_EQ(etc1_decode_image(blocks, out, 4, 4, 4, 16), -1);

    // RGB565 of block 0 column 1: (144, 76, 42) -> (18 << 11) | (19 << 5) | 5.
    std::vector<uint8_t> rgb565(8 * 4 * 2, 0);
    ASSERT_EQ(etc1_decode_image(blocks, rgb565.data(), 8, 4, 2, 16), 0);
    const uint16_t v = static_cast<uint16_t>(rgb565[2] | (rgb565[3] << 8));
    EXPECT_EQ(v, (18 << 11) | (19 << 5) | 5);

    // 6x3 out of the 8x4 blocks, with a wider stride: nothing outside 6x3 is written.
    std::vector<uint8_t> partial(20 * 4, 0xEE);
    ASSERT_EQ(etc1_decode_image(blocks, partial.data(), 6, 3, 3, 20), 0);
    EXPECT_EQ(pixel(partial.data(), 1, 0, 0, 3), (std::vector<int>{138, 70, 36}));
    // Pixel (5, 2) comes from block 1's bottom half: (132, 99, 231).
    EXPECT_EQ(std::vector<int>(partial.begin() + 2 * 20 + 15, partial.begin() + 2 * 20 + 18),
              (std::vector<int>{132, 99, 231}));
    EXPECT_EQ(partial[2 * 20 + 18], 0xEE);
    EXPECT_EQ(partial[3 * 20], 0xEE);
}
