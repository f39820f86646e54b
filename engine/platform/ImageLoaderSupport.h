#pragma once

#include <cstdint>

#include "renderer/Texture2DPixelFormat.h"

// Helpers shared by the container loaders (ImagePVR.cpp, ImageCompressed.cpp); internal to platform/.
namespace tessera {
namespace imageloader {

// Width or height past which a container header is not believed (Image::MAX_DECODED_DIMENSION): no
// GPU takes a wider texture, and it keeps every level length within int.
constexpr uint32_t kMaxContainerDimension = 16384;

inline uint32_t readLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t readLE64(const unsigned char* p) { return uint64_t(readLE32(p)) | (uint64_t(readLE32(p + 4)) << 32); }

inline bool validDimensions(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= kMaxContainerDimension && height <= kMaxContainerDimension;
}

// The format the device takes for what the file holds.
Texture2DPixelFormat getDevicePixelFormat(Texture2DPixelFormat format);

} // namespace imageloader
} // namespace tessera
