#pragma once

#include <cstdint>

namespace tessera {

enum class ATITCDecodeFlag
{
    ATC_RGB = 1,
    ATC_EXPLICIT_ALPHA = 3,
    ATC_INTERPOLATED_ALPHA = 5,
};

// Same layout and contract as s3tc_decode, for ATC blocks.
void atitc_decode(uint8_t* encodeData, uint8_t* decodeData, const int pixelsWidth, const int pixelsHeight,
                  ATITCDecodeFlag decodeFlag);

} // namespace tessera
