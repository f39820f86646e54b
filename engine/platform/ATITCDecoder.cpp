/*
 * Decodes ATC-compressed textures block by block: atitc_decode walks the 4-by-4 pixel blocks row
 * by row, fills per-pixel alpha from the shared explicit or interpolated helpers when the format
 * has alpha, builds four colours with atcColours, and passes colours, the 32-bit index word and
 * alpha to writeBlock.
 */
#include "platform/ATITCDecoder.h"

#include "platform/BlockDecoderCommon.h"

namespace tessera {

using namespace blockdecode;

namespace {

// ATC end points put red in the low bits. End point 0 is 15 bits with the mode flag on top.
void atcColours(const uint8_t* block, bool hasSeparateAlpha, uint32_t colours[4])
{
    const uint16_t c0 = readLE16(block);
    const uint16_t c1 = readLE16(block + 2);
    const uint32_t a = hasSeparateAlpha ? 0 : 255;

    const uint32_t p0 = packRGBA(expand5(c0 & 0x1F), expand6((c0 >> 4) & 0x3F), expand5((c0 >> 10) & 0x1F), a);
    const uint32_t p1 = packRGBA(expand5(c1 & 0x1F), expand6((c1 >> 5) & 0x3F), expand5((c1 >> 11) & 0x1F), a);

    // Top bit of c0 clear: the middle colours lie at thirds between the end points, since 21/64 is
    // close to 1/3; red 255 and 0 give (510*21)>>6 = 167.
    if ((c0 & 0x8000) == 0)
    {
        const uint32_t r0 = p0 & 0xFF, g0 = (p0 >> 8) & 0xFF, b0 = (p0 >> 16) & 0xFF;
        const uint32_t r1 = p1 & 0xFF, g1 = (p1 >> 8) & 0xFF, b1 = (p1 >> 16) & 0xFF;
        colours[0] = p0;
        colours[1] = packRGBA(((2 * r0 + r1) * 21) >> 6, ((2 * g0 + g1) * 21) >> 6, ((2 * b0 + b1) * 21) >> 6, a);
        colours[2] = packRGBA(((r0 + 2 * r1) * 21) >> 6, ((g0 + 2 * g1) * 21) >> 6, ((b0 + 2 * b1) * 21) >> 6, a);
        colours[3] = p1;
        return;
    }

    // c0 - c1/4 on the packed words, red and blue in one go; no clamping.
    const uint32_t redBlue = ((p0 & 0x00FF00FFu) - ((p1 & 0x00FF00FFu) >> 2)) & 0x00FF00FEu;
    const uint32_t green = ((p0 & 0x0000FF00u) - ((p1 & 0x0000FF00u) >> 2)) & 0x0000FF00u;
    // Top bit set: slot 0 is all zero bits, slot 1 is c0 minus a quarter of c1, and the end points
    // fill slots 2 and 3.
    colours[0] = 0;
    colours[1] = redBlue | green | (a << 24);
    colours[2] = p0;
    colours[3] = p1;
}

} // namespace

void atitc_decode(uint8_t* encodeData, uint8_t* decodeData, const int pixelsWidth, const int pixelsHeight,
                  ATITCDecodeFlag decodeFlag)
{
    // Unknown flags, null buffers and non-positive sizes return without writing anything.
    if (decodeFlag != ATITCDecodeFlag::ATC_RGB && decodeFlag != ATITCDecodeFlag::ATC_EXPLICIT_ALPHA &&
        decodeFlag != ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA)
        return;
    if (!encodeData || !decodeData || pixelsWidth <= 0 || pixelsHeight <= 0)
        return;

    // RGB blocks hold colours then indices in 8 bytes; the alpha formats put 8 bytes of alpha
    // before such a colour block.
    const int blockSize = decodeFlag == ATITCDecodeFlag::ATC_RGB ? 8 : 16;
    const uint8_t* block = encodeData;
    // Only whole blocks are decoded: a width of 10 gives 2 block columns, so pixels 8 and 9 of
    // each row are not written.
    for (int blockY = 0; blockY < pixelsHeight / 4; ++blockY)
    {
        for (int blockX = 0; blockX < pixelsWidth / 4; ++blockX, block += blockSize)
        {
            uint32_t colours[4];
            if (decodeFlag == ATITCDecodeFlag::ATC_RGB)
            {
                atcColours(block, false, colours);
                writeBlock(decodeData, pixelsWidth, blockX, blockY, colours, readLE32(block + 4), nullptr);
                continue;
            }
            uint8_t alpha[16];
            if (decodeFlag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA)
                explicitAlpha(block, alpha);
            else
                interpolatedAlpha(block, alpha);
            atcColours(block + 8, true, colours);
            writeBlock(decodeData, pixelsWidth, blockX, blockY, colours, readLE32(block + 12), alpha);
        }
    }
}

} // namespace tessera
