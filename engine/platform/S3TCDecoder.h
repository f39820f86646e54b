#pragma once

#include <cstdint>

namespace tessera {

enum class S3TCDecodeFlag
{
    DXT1 = 1,
    DXT3 = 3,
    DXT5 = 5,
};

// Decodes height/4 rows of width/4 blocks (read one after another from `encodeData`) into 32-bit
// R,G,B,A pixels with a row stride of `width` pixels. Pixels past the last whole block are not written,
// and an unknown flag writes nothing. The caller sizes both buffers.
void s3tc_decode(uint8_t* encodeData, uint8_t* decodeData, const int pixelsWidth, const int pixelsHeight,
                 S3TCDecodeFlag decodeFlag);

// Bytes of one block: 8 for DXT1, 16 for DXT3 and DXT5.
int s3tcBlockSize(S3TCDecodeFlag decodeFlag);

} // namespace tessera
