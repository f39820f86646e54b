#pragma once

#include <cstdint>

namespace tessera {

// Decodes one PVRTC (version 1) level of width x height into R,G,B,A bytes, row by row. Blocks are
// 8x4 pixels in 2-bit mode and 4x4 otherwise; block counts below 2 either way are raised to 2, so the
// input must hold pvrtcDataSize(width, height, do2bitMode) bytes. Pixels past the last whole block
// repeat the decoded area (the format tiles). Returns the bytes of input read.
int PVRTDecompressPVRTC(const void* pCompressedData, uint32_t width, uint32_t height, uint8_t* pResultImage,
                        bool do2bitMode);

uint32_t pvrtcDataSize(uint32_t width, uint32_t height, bool do2bitMode);

// Index of block (x, y) in the twiddled (Morton) order of an xSize by ySize grid of blocks: bits of
// y and x interleave from the lowest, y first; the larger dimension's surplus bits go on top.
uint32_t TwiddleUV(uint32_t xSize, uint32_t ySize, uint32_t xPos, uint32_t yPos);

} // namespace tessera
