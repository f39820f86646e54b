/*
 * Decodes ETC1 compressed textures. decodeBlock turns one 8-byte block into 16 RGB pixels, and
 * etc1_decode_image walks the blocks in block-row order, writing only the pixels that fall inside
 * the image, as R,G,B bytes or as RGB565. The PKM helpers check and read the 16-byte big-endian
 * header that precedes the block data.
 */
#include "platform/ETC1Decoder.h"

namespace tessera {

namespace {

// Each sub-block's 3-bit table index picks a row. The pixel's 2-bit code picks a column: its high
// bit comes from bit i+16 of the low word and its low bit from bit i. For example, code 3 in row 0
// adds -8 to every channel.
constexpr int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

uint8_t clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Widens by bit replication so the maximum maps to 255: expand4(0xA) is 0xAA, and expand5(16) is
// 128 | 4 = 132.
uint32_t expand4(uint32_t v) { return (v << 4) | v; }
uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }

// Decodes one block into 16 RGB triples, row-major.
void decodeBlock(const uint8_t* in, uint8_t out[16][3])
{
    // The block is read big-endian. The high word holds the base colours, the two table indices,
    // the differential bit (value 2) and the flip bit (value 1); the low word holds the 32
    // pixel-code bits.
    const uint32_t high = (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | in[3];
    const uint32_t low = (uint32_t(in[4]) << 24) | (uint32_t(in[5]) << 16) | (uint32_t(in[6]) << 8) | in[7];

    int base[2][3];
    if (high & 2)
    {
        // Differential: 5-bit base plus a signed 3-bit delta for the second sub-block.
        for (int c = 0; c < 3; ++c)
        {
            const int shift = 27 - 8 * c;
            const int b5 = static_cast<int>((high >> shift) & 0x1F);
            int delta = static_cast<int>((high >> (shift - 3)) & 0x7);
            // The delta is 3-bit two's complement, so 5 becomes -3. The sum is then kept to 5 bits
            // by masking before expansion.
            if (delta >= 4)
                delta -= 8;
            base[0][c] = static_cast<int>(expand5(static_cast<uint32_t>(b5)));
            base[1][c] = static_cast<int>(expand5(static_cast<uint32_t>((b5 + delta) & 0x1F)));
        }
    }
    else
    {
        for (int c = 0; c < 3; ++c)
        {
            // Individual mode keeps a separate 4-bit colour per sub-block: red in bits 31-28 and
            // 27-24, green in bits 23-20 and 19-16, blue in bits 15-12 and 11-8.
            const int shift = 28 - 8 * c;
            base[0][c] = static_cast<int>(expand4((high >> shift) & 0xF));
            base[1][c] = static_cast<int>(expand4((high >> (shift - 4)) & 0xF));
        }
    }
    const int table[2] = {static_cast<int>((high >> 5) & 7), static_cast<int>((high >> 2) & 7)};
    const bool flip = (high & 1) != 0;

    for (int x = 0; x < 4; ++x)
    {
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y; // pixel indices run down the columns
            // Without flip, sub-block 1 is the right pair of columns; with flip, it is the bottom
            // pair of rows.
            const int sub = flip ? (y >= 2) : (x >= 2);
            // For pixel x=1, y=2 the index is 6, so the code bits are low bit 22 and low bit 6.
            const int code = static_cast<int>((((low >> (i + 16)) & 1) << 1) | ((low >> i) & 1));
            const int modifier = kModifiers[table[sub]][code];
            for (int c = 0; c < 3; ++c)
                out[y * 4 + x][c] = clamp255(base[sub][c] + modifier);
        }
    }
}

uint16_t readBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

} // namespace

// One 8-byte block per started 4x4 tile: 5x3 gives 2 * 1 * 8 = 16 bytes.
uint32_t etc1_data_size(uint32_t width, uint32_t height) { return ((width + 3) / 4) * ((height + 3) / 4) * 8; }

int etc1_decode_image(const uint8_t* pIn, uint8_t* pOut, uint32_t width, uint32_t height, uint32_t pixelSize,
                      uint32_t stride)
{
    // The pixel size is checked before the pointers, so null buffers with size 2 or 3 return 0
    // without writing anything.
    if (pixelSize != 2 && pixelSize != 3)
        return -1;
    if (!pIn || !pOut)
        return 0;

    uint8_t block[16][3];
    for (uint32_t by = 0; by < height; by += 4)
    {
        // Edge blocks are clipped by rows and cols, yet pIn still advances 8 bytes per block, so
        // the input keeps the padded block layout.
        const uint32_t rows = height - by < 4 ? height - by : 4;
        for (uint32_t bx = 0; bx < width; bx += 4, pIn += 8)
        {
            decodeBlock(pIn, block);
            const uint32_t cols = width - bx < 4 ? width - bx : 4;
            for (uint32_t y = 0; y < rows; ++y)
            {
                uint8_t* q = pOut + pixelSize * bx + stride * (by + y);
                for (uint32_t x = 0; x < cols; ++x, q += pixelSize)
                {
                    const uint8_t* rgb = block[y * 4 + x];
                    if (pixelSize == 3)
                    {
                        q[0] = rgb[0];
                        q[1] = rgb[1];
                        q[2] = rgb[2];
                    }
                    else
                    {
                        // Keeps the top 5, 6 and 5 bits of red, green and blue and stores the low
                        // byte first.
                        const uint16_t v =
                            static_cast<uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
                        q[0] = static_cast<uint8_t>(v);
                        q[1] = static_cast<uint8_t>(v >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

bool etc1_pkm_is_valid(const uint8_t* pHeader)
{
    if (!pHeader)
        return false;
    // The magic "PKM 10" must be followed by a zero type field.
    if (pHeader[0] != 'P' || pHeader[1] != 'K' || pHeader[2] != 'M' || pHeader[3] != ' ' || pHeader[4] != '1' ||
        pHeader[5] != '0')
        return false;
    if (readBE16(pHeader + 6) != 0)
        return false;
    const uint32_t paddedWidth = readBE16(pHeader + 8);
    const uint32_t paddedHeight = readBE16(pHeader + 10);
    const uint32_t width = readBE16(pHeader + 12);
    const uint32_t height = readBE16(pHeader + 14);
    // The padded size must cover the real size by at most 3 pixels in each direction, so that it
    // rounds up to whole blocks.
    return paddedWidth >= width && paddedWidth - width < 4 && paddedHeight >= height && paddedHeight - height < 4;
}

// Reads the real, unpadded size without checking the header; etc1_pkm_is_valid is the check.
uint32_t etc1_pkm_get_width(const uint8_t* pHeader) { return readBE16(pHeader + 12); }

uint32_t etc1_pkm_get_height(const uint8_t* pHeader) { return readBE16(pHeader + 14); }

} // namespace tessera
