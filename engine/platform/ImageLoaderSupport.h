#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/BlockDecoderCommon.h"
#include "platform/Image.h"
#include "renderer/Texture2DPixelFormat.h"

// Helpers shared by the Image sources (Image*.cpp); internal to platform/.
namespace tessera {
namespace imageloader {

// Width or height past which a container header is not believed: no GPU takes a wider texture,
// and it keeps every level length within int.
constexpr uint32_t kMaxContainerDimension = Image::MAX_DECODED_DIMENSION;

using blockdecode::readLE32;
using blockdecode::readLE64;

inline bool validDimensions(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= kMaxContainerDimension && height <= kMaxContainerDimension;
}

// The format the device takes for what the file holds.
Texture2DPixelFormat getDevicePixelFormat(Texture2DPixelFormat format);

// Divides premultiplied RGBA pixels back to straight alpha (ceil(c * 255 / a), capped at 255);
// pixels with alpha 0 stay as they are.
void unpremultiplyPixels(unsigned char* rgba, size_t pixels);

} // namespace imageloader
} // namespace tessera
