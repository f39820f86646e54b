#pragma once

#include <cstdint>

namespace tessera {

constexpr int ETC_PKM_HEADER_SIZE = 16;

// Decodes the 8-byte ETC1 blocks that cover width x height rounded up to multiples of 4, in block-row
// order, writing only pixels inside width x height: pixel (x, y) at pixelSize * x + stride * y.
// pixelSize 3 writes R,G,B; 2 writes RGB565 little-endian. Returns -1 for any other pixel size, else 0.
// The input must hold ((width + 3) / 4) * ((height + 3) / 4) * 8 bytes.
int etc1_decode_image(const uint8_t* pIn, uint8_t* pOut, uint32_t width, uint32_t height, uint32_t pixelSize,
                      uint32_t stride);

// Bytes of ETC1 data for the given size.
uint32_t etc1_data_size(uint32_t width, uint32_t height);

// The 16-byte PKM header ("PKM 10", type 0, padded and real sizes, big-endian).
bool etc1_pkm_is_valid(const uint8_t* pHeader);
uint32_t etc1_pkm_get_width(const uint8_t* pHeader);
uint32_t etc1_pkm_get_height(const uint8_t* pHeader);

} // namespace tessera
