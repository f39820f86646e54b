#pragma once

#include <cstdint>
#include <cstring>

// Pieces shared by the S3TC and ATC block decoders (internal to platform/).
namespace tessera {
namespace blockdecode {

inline uint16_t readLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t readLE64(const uint8_t* p) { return uint64_t(readLE32(p)) | (uint64_t(readLE32(p + 4)) << 32); }

// A pixel as 4 bytes R,G,B,A packed little-endian into one word.
inline uint32_t packRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24);
}

inline void storePixel(uint8_t* dst, uint32_t rgba)
{
    dst[0] = static_cast<uint8_t>(rgba);
    dst[1] = static_cast<uint8_t>(rgba >> 8);
    dst[2] = static_cast<uint8_t>(rgba >> 16);
    dst[3] = static_cast<uint8_t>(rgba >> 24);
}

inline uint32_t expand5(uint32_t v) { return v << 3; }
inline uint32_t expand6(uint32_t g) { return (g << 2) | (g >> 4); }

// 4-bit explicit alphas, 16 of them from the low bits up, each times 17.
inline void explicitAlpha(const uint8_t* block, uint8_t alpha[16])
{
    const uint64_t bits = readLE64(block);
    for (int i = 0; i < 16; ++i)
        alpha[i] = static_cast<uint8_t>(((bits >> (4 * i)) & 0xF) * 17);
}

// Two end points and 3-bit codes (48 bits after them) selecting one of eight values.
inline void interpolatedAlpha(const uint8_t* block, uint8_t alpha[16])
{
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t values[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 >= a1)
    {
        for (uint32_t i = 1; i <= 6; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    }
    else
    {
        for (uint32_t i = 1; i <= 4; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    uint64_t codes = 0;
    for (int i = 0; i < 6; ++i)
        codes |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        alpha[i] = static_cast<uint8_t>(values[(codes >> (3 * i)) & 7]);
}

// Writes one 4x4 block of packed pixels; alpha, when given, replaces each pixel's alpha byte.
inline void writeBlock(uint8_t* decodeData, int pixelsWidth, int blockX, int blockY, const uint32_t colours[4],
                       uint32_t indices, const uint8_t* alpha)
{
    for (int y = 0; y < 4; ++y)
    {
        uint8_t* row = decodeData + (static_cast<size_t>(blockY * 4 + y) * pixelsWidth + blockX * 4) * 4;
        for (int x = 0; x < 4; ++x)
        {
            const int i = y * 4 + x;
            uint32_t pixel = colours[(indices >> (2 * i)) & 3];
            if (alpha)
                pixel = (pixel & 0x00FFFFFFu) | (uint32_t(alpha[i]) << 24);
            storePixel(row + x * 4, pixel);
        }
    }
}

} // namespace blockdecode
} // namespace tessera
