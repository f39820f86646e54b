/*
 * Decodes DXT1, DXT3 and DXT5 blocks into 32-bit pixels. s3tcColours builds each block's
 * four-entry palette from its two 5:6:5 endpoints. s3tc_decode walks the blocks in row order,
 * decodes the alpha block for DXT3 or DXT5, and hands the palette, 32-bit index word and alpha to
 * writeBlock.
 */
#include "platform/S3TCDecoder.h"

#include "platform/BlockDecoderCommon.h"

namespace tessera {

using namespace blockdecode;

namespace {

// The four colours of a block; `threeColourMode` is DXT1's c0 <= c1 case.
void s3tcColours(const uint8_t* block, bool hasSeparateAlpha, uint32_t colours[4])
{
    const uint16_t c0 = readLE16(block);
    const uint16_t c1 = readLE16(block + 2);
    const uint32_t r[2] = {expand5((c0 >> 11) & 0x1F), expand5((c1 >> 11) & 0x1F)};
    const uint32_t g[2] = {expand6((c0 >> 5) & 0x3F), expand6((c1 >> 5) & 0x3F)};
    const uint32_t b[2] = {expand5(c0 & 0x1F), expand5(c1 & 0x1F)};
    // With a separate alpha block the palette carries alpha 0 and always takes the four-colour
    // form, whatever the endpoint order.
    const uint32_t a = hasSeparateAlpha ? 0 : 255;

    colours[0] = packRGBA(r[0], g[0], b[0], a);
    colours[1] = packRGBA(r[1], g[1], b[1], a);
    if (!hasSeparateAlpha && c0 <= c1)
    {
        colours[2] = packRGBA((r[0] + r[1]) / 2, (g[0] + g[1]) / 2, (b[0] + b[1]) / 2, a);
        // In three-colour mode the fourth entry is all zero, transparent black.
        colours[3] = 0;
    }
    else
    {
        // Thirds approximated as 21/64, as the format's reference hardware does.
        colours[2] =
            packRGBA(((2 * r[0] + r[1]) * 21) >> 6, ((2 * g[0] + g[1]) * 21) >> 6, ((2 * b[0] + b[1]) * 21) >> 6, a);
        // Example: endpoints 255 and 0 give (2 * 255 + 0) * 21 >> 6 = 167, close to the exact
        // third, 170.
        colours[3] =
            packRGBA(((r[0] + 2 * r[1]) * 21) >> 6, ((g[0] + 2 * g[1]) * 21) >> 6, ((b[0] + 2 * b[1]) * 21) >> 6, a);
    }
}

} // namespace

int s3tcBlockSize(S3TCDecodeFlag decodeFlag) { return decodeFlag == S3TCDecodeFlag::DXT1 ? 8 : 16; }

void s3tc_decode(uint8_t* encodeData, uint8_t* decodeData, const int pixelsWidth, const int pixelsHeight,
                 S3TCDecodeFlag decodeFlag)
{
    if (decodeFlag != S3TCDecodeFlag::DXT1 && decodeFlag != S3TCDecodeFlag::DXT3 && decodeFlag != S3TCDecodeFlag::DXT5)
        return;
    if (!encodeData || !decodeData || pixelsWidth <= 0 || pixelsHeight <= 0)
        return;

    // A DXT1 block is just 8 bytes of colour; DXT3 and DXT5 put 8 bytes of alpha first, so their
    // colours start at +8 and their indices at +12.
    const int blockSize = s3tcBlockSize(decodeFlag);
    const uint8_t* block = encodeData;
    // Integer division drops partial blocks, and block moves through the input one block at a
    // time.
    for (int blockY = 0; blockY < pixelsHeight / 4; ++blockY)
    {
        for (int blockX = 0; blockX < pixelsWidth / 4; ++blockX, block += blockSize)
        {
            uint32_t colours[4];
            if (decodeFlag == S3TCDecodeFlag::DXT1)
            {
                s3tcColours(block, false, colours);
                writeBlock(decodeData, pixelsWidth, blockX, blockY, colours, readLE32(block + 4), nullptr);
                continue;
            }
            uint8_t alpha[16];
            if (decodeFlag == S3TCDecodeFlag::DXT3)
                explicitAlpha(block, alpha);
            else
                interpolatedAlpha(block, alpha);
            s3tcColours(block + 8, true, colours);
            writeBlock(decodeData, pixelsWidth, blockX, blockY, colours, readLE32(block + 12), alpha);
        }
    }
}

} // namespace tessera
