/*
 * Decodes PVRTC version 1 textures, in 4x4-pixel 4-bit blocks or 8x4-pixel 2-bit blocks, into
 * R,G,B,A bytes. The Decoder constructor un-twiddles every 8-byte block into row-major order and
 * unpacks its two colours once. pixel() then bilinearly blends colours A and B from the four
 * blocks whose centres surround a texel, and mixes them by that texel's modulation weight, read
 * from the block that holds it. PVRTDecompressPVRTC sizes the block grid with blockCount, builds
 * one Decoder and asks it for every output pixel, wrapping coordinates so the decoded area tiles.
 */
#include "platform/PVRTCDecoder.h"

#include <cstddef>
#include <vector>

namespace tessera {

namespace {

struct Colour
{
    // r, g and b span 0..31 and a spans 0..15 whatever the source precision; blend relies on these
    // ranges when it widens them to 8 bits.
    int r, g, b, a; // 5-bit colour, 4-bit alpha
};

struct Word
{
    uint32_t modulation;
    uint32_t colour;
};

// Widens a 4-bit value to 5 bits by copying its top bit into the bottom, e.g. 0xF gives 31 and 0x8
// gives 17.
int replicate4to5(uint32_t v) { return static_cast<int>((v << 1) | (v >> 3)); }

// Colour B lives in the upper half of the colour word; bit 31 picks 5,5,5-bit colour with alpha
// 15, otherwise 4-bit colour with a 3-bit alpha doubled into 0..14.
Colour colourB(uint32_t colourWord)
{
    if (colourWord & 0x80000000u)
        return {static_cast<int>((colourWord >> 26) & 0x1F), static_cast<int>((colourWord >> 21) & 0x1F),
                static_cast<int>((colourWord >> 16) & 0x1F), 0xF};
    return {replicate4to5((colourWord >> 24) & 0xF), replicate4to5((colourWord >> 20) & 0xF),
            replicate4to5((colourWord >> 16) & 0xF), static_cast<int>(((colourWord >> 28) & 7) << 1)};
}

// Colour A lives in the lower half with one bit less of blue than B: 5,5,4 bits opaque, 4,4,3
// translucent; bit 0 is left out because it is the block's mode flag.
Colour colourA(uint32_t colourWord)
{
    if (colourWord & 0x8000u)
        return {static_cast<int>((colourWord >> 10) & 0x1F), static_cast<int>((colourWord >> 5) & 0x1F),
                replicate4to5((colourWord >> 1) & 0xF), 0xF};
    // Three-bit blue becomes five by appending its top two bits, e.g. 7 gives 31 and 4 gives 18.
    const uint32_t b3 = (colourWord >> 1) & 7;
    return {replicate4to5((colourWord >> 8) & 0xF), replicate4to5((colourWord >> 4) & 0xF),
            static_cast<int>((b3 << 2) | (b3 >> 1)), static_cast<int>(((colourWord >> 12) & 7) << 1)};
}

// Eighths of colour B for each 2-bit modulation code; 8 minus the weight is colour A's share.
constexpr int kWeights[4] = {0, 3, 5, 8};

class Decoder
{
public:
    // data must hold blocksX * blocksY blocks of 8 bytes, each a little-endian modulation word
    // followed by a colour word.
    Decoder(const uint8_t* data, uint32_t blocksX, uint32_t blocksY, bool twoBit)
        : _blocksX(blocksX), _blocksY(blocksY), _blockW(twoBit ? 8 : 4), _blockShift(twoBit ? 3 : 2), _twoBit(twoBit),
          _words(static_cast<size_t>(blocksX) * blocksY), _colourA(_words.size()), _colourB(_words.size())
    {
        const uint32_t total = blocksX * blocksY;
        for (uint32_t y = 0; y < blocksY; ++y)
        {
            for (uint32_t x = 0; x < blocksX; ++x)
            {
                // TwiddleUV tells where block (x, y) is stored; it is placed at row-major position
                // y * blocksX + x so pixel() can find neighbours by plain indexing.
                const uint32_t index = TwiddleUV(blocksX, blocksY, x, y);
                Word w{0, 0};
                // Grids that are not powers of two can twiddle past the end; such blocks read as zero.
                if (index < total)
                {
                    const uint8_t* p = data + static_cast<size_t>(index) * 8;
                    w.modulation =
                        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
                    w.colour = uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
                }
                const size_t at = static_cast<size_t>(y) * blocksX + x;
                _words[at] = w;
                _colourA[at] = colourA(w.colour);
                _colourB[at] = colourB(w.colour);
            }
        }
    }

    uint32_t width() const { return _blocksX * _blockW; }
    uint32_t height() const { return _blocksY * 4; }

    // Pixel (px, py) of the decoded area as packed R,G,B,A bytes.
    void pixel(int px, int py, uint8_t out[4]) const
    {
        // Block sides are powers of two (4 or 8 wide, 4 high): shifts and masks instead of division.
        const int blocksX = static_cast<int>(_blocksX), blocksY = static_cast<int>(_blocksY);
        // Subtracting half a block aligns the grid to block centres, and adding the width keeps fx
        // non-negative at px = 0. Example, 4-bit mode, two blocks across (width 8): px = 0 gives
        // fx = 6, so bx0 = 1 and dx = 2, and bx1 wraps to 0, mixing the last and first blocks
        // equally.
        const int fx = px - _blockW / 2 + static_cast<int>(width());
        const int fy = py - 2 + static_cast<int>(height());
        int bx0 = fx >> _blockShift;
        int by0 = fy >> 2;
        // fx stays below twice the width, so one subtraction is enough to wrap.
        if (bx0 >= blocksX)
            bx0 -= blocksX;
        if (by0 >= blocksY)
            by0 -= blocksY;
        const int dx = fx & (_blockW - 1);
        const int dy = fy & 3;
        const int bx1 = bx0 + 1 == blocksX ? 0 : bx0 + 1;
        const int by1 = by0 + 1 == blocksY ? 0 : by0 + 1;

        const size_t p = index(bx0, by0), q = index(bx1, by0), r = index(bx0, by1), s = index(bx1, by1);
        // Each weight is the area of the opposite sub-rectangle, so they total blockW * 4, which
        // is 16 or 32.
        const int wP = (_blockW - dx) * (4 - dy), wQ = dx * (4 - dy), wR = (_blockW - dx) * dy, wS = dx * dy;

        uint8_t a[4], b[4];
        blend(_colourA[p], _colourA[q], _colourA[r], _colourA[s], wP, wQ, wR, wS, a);
        blend(_colourB[p], _colourB[q], _colourB[r], _colourB[s], wP, wQ, wR, wS, b);

        bool punchThrough = false;
        const int weight = modulation(px, py, &punchThrough);
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<uint8_t>((a[c] * (8 - weight) + b[c] * weight) >> 3);
        if (punchThrough)
            out[3] = 0;
    }

private:
    size_t index(int bx, int by) const { return static_cast<size_t>(by) * _blocksX + bx; }
    const Word& word(int bx, int by) const { return _words[index(bx, by)]; }

    // Bilinear mix of four 5554 colours, widened to 8 bits per channel by bit replication.
    void blend(const Colour& p, const Colour& q, const Colour& r, const Colour& s, int wP, int wQ, int wR, int wS,
               uint8_t out[4]) const
    {
        // Each sum is a channel value times the total weight, e.g. full red in 4-bit mode gives 31
        // * 16 = 496.
        const int sum[4] = {
            p.r * wP + q.r * wQ + r.r * wR + s.r * wS,
            p.g * wP + q.g * wQ + r.g * wR + s.g * wS,
            p.b * wP + q.b * wQ + r.b * wR + s.b * wS,
            p.a * wP + q.a * wQ + r.a * wR + s.a * wS,
        };
        // The weights add up to 16 (4x4 blocks) or 32 (8x4 blocks).
        const int scaleShift = _twoBit ? 5 : 4;
        // sum >> (scaleShift - 3) is the 5-bit value times 8, and sum >> (scaleShift + 2) is its
        // top three bits, so 496 gives 248 + 7 = 255.
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<uint8_t>((sum[c] >> (scaleShift + 2)) + (sum[c] >> (scaleShift - 3)));
        // Same idea for 4-bit alpha: 15 * 16 = 240 gives 15 + 240 = 255.
        out[3] = static_cast<uint8_t>((sum[3] >> scaleShift) + (sum[3] >> (scaleShift - 4)));
    }

    int modulation(int px, int py, bool* punchThrough) const
    {
        // px and py are already inside the decoded area here, so no wrapping is needed for the
        // texel's own block.
        const int lx = px & (_blockW - 1), ly = py & 3;
        const Word& w = word(px >> _blockShift, py >> 2);
        // Colour-word bit 0 selects punch-through in 4-bit mode and interpolated modulation in
        // 2-bit mode.
        const bool modeFlag = (w.colour & 1) != 0;

        if (!_twoBit)
        {
            // Two bits per texel, row after row, e.g. texel (1, 2) uses bits 18 and 19.
            const int code = static_cast<int>((w.modulation >> (2 * (ly * 4 + lx))) & 3);
            if (!modeFlag)
                return kWeights[code];
            *punchThrough = code == 2;
            // In punch-through mode codes 1 and 2 both give the midpoint 4, and code 2 also makes
            // the texel transparent.
            return code == 0 ? 0 : (code == 3 ? 8 : 4);
        }

        // Without the flag every texel has one stored bit; with it only texels where lx + ly is
        // even are stored, in a checkerboard.
        if (!modeFlag || ((lx ^ ly) & 1) == 0)
            return storedWeight(px, py);

        // Texels between the stored ones take the mean of their neighbours.
        const int left = storedWeight(px - 1, py), right = storedWeight(px + 1, py);
        const int up = storedWeight(px, py - 1), down = storedWeight(px, py + 1);
        // Bit 0 of the modulation word selects the four-neighbour average; otherwise bit 20 picks
        // vertical over horizontal neighbours. These are the bits storedWeight patches over.
        if ((w.modulation & 1) == 0)
            return (left + right + up + down + 2) / 4;
        if (w.modulation & (1u << 20))
            return (up + down + 1) / 2;
        return (left + right + 1) / 2;
    }

    // Weight of a texel that a block stores directly (1-bit mode, or the even texels of 2-bit
    // interpolated mode); coordinates wrap around the texture.
    int storedWeight(int px, int py) const
    {
        const int w = static_cast<int>(width()), h = static_cast<int>(height());
        // Adding w after % maps negatives into range, e.g. px = -1 with w = 16 gives 15, the block
        // on the opposite edge.
        px = (px % w + w) % w;
        py = (py % h + h) % h;
        const int lx = px & (_blockW - 1), ly = py & 3;
        const Word& word = this->word(px >> _blockShift, py >> 2);
        if ((word.colour & 1) == 0)
            return (word.modulation >> (ly * 8 + lx)) & 1 ? 8 : 0;

        uint32_t bits = word.modulation;
        // Texels (0,0) and (4,2) lend their low bit to the interpolation flags and keep only the high one.
        if (bits & 1)
            bits = (bits & ~(1u << 20)) | (((bits >> 21) & 1) << 20);
        // This must run after the bit 20 step, which tests the original bit 0 that this line
        // overwrites; texel (0,0) then holds bit 1 in both places, so its weight is 0 or 8.
        bits = (bits & ~1u) | ((bits >> 1) & 1);
        // Four stored texels per row, so lx / 2 is the column, e.g. texel (4, 2) is index 10, bits
        // 20 and 21.
        const int index = ly * 4 + lx / 2;
        return kWeights[(bits >> (2 * index)) & 3];
    }

    // Block grid size; _blockW is 8 or 4 and _blockShift is its log2.
    uint32_t _blocksX, _blocksY;
    int _blockW;
    int _blockShift;
    bool _twoBit;
    // Row-major and already un-twiddled.
    std::vector<Word> _words;
    // Colours A and B of every block, unpacked once.
    std::vector<Colour> _colourA, _colourB;
};

// Partial blocks are dropped and counts below 2 are raised to 2, e.g. 4 pixels wide in 2-bit mode
// gives 0, then 2.
uint32_t blockCount(uint32_t pixels, uint32_t blockPixels)
{
    const uint32_t count = pixels / blockPixels;
    return count < 2 ? 2 : count;
}

} // namespace

// Example: 4 by 2 grid, block (3, 1). The one shared bit gives twiddled 3, and the surplus 3 >> 1
// = 1 goes above it, so the index is 7.
uint32_t TwiddleUV(uint32_t xSize, uint32_t ySize, uint32_t xPos, uint32_t yPos)
{
    const uint32_t minDimension = xSize < ySize ? xSize : ySize;
    uint32_t surplus = xSize < ySize ? yPos : xPos;
    uint32_t twiddled = 0;
    uint32_t shift = 0;
    for (uint32_t bit = 1; bit < minDimension; bit <<= 1, ++shift)
    {
        if (yPos & bit)
            twiddled |= 1u << (2 * shift);
        if (xPos & bit)
            twiddled |= 2u << (2 * shift);
    }
    surplus >>= shift;
    return twiddled | (surplus << (2 * shift));
}

uint32_t pvrtcDataSize(uint32_t width, uint32_t height, bool do2bitMode)
{
    // Eight bytes per block, e.g. 16x16 in 4-bit mode needs 4 * 4 * 8 = 128 bytes.
    return blockCount(width, do2bitMode ? 8 : 4) * blockCount(height, 4) * 8;
}

int PVRTDecompressPVRTC(const void* pCompressedData, uint32_t width, uint32_t height, uint8_t* pResultImage,
                        bool do2bitMode)
{
    // Returns 0 with nothing written for null buffers or an empty size.
    if (!pCompressedData || !pResultImage || width == 0 || height == 0)
        return 0;
    const uint32_t blocksX = blockCount(width, do2bitMode ? 8 : 4);
    const uint32_t blocksY = blockCount(height, 4);
    Decoder decoder(static_cast<const uint8_t*>(pCompressedData), blocksX, blocksY, do2bitMode);

    const uint32_t decodedW = decoder.width(), decodedH = decoder.height();
    uint8_t* out = pResultImage;
    // wrappedX and wrappedY count up to the decoded size and restart at 0, so a width of 10 with 8
    // decoded columns repeats columns 0 and 1.
    for (uint32_t y = 0, wrappedY = 0; y < height; ++y, wrappedY = wrappedY + 1 == decodedH ? 0 : wrappedY + 1)
    {
        for (uint32_t x = 0, wrappedX = 0; x < width;
             ++x, out += 4, wrappedX = wrappedX + 1 == decodedW ? 0 : wrappedX + 1)
            decoder.pixel(static_cast<int>(wrappedX), static_cast<int>(wrappedY), out);
    }
    return static_cast<int>(blocksX * blocksY * 8);
}

} // namespace tessera
