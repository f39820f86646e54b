#pragma once

#include <cstdint>

namespace tessera {

// Texture pixel formats. Texture2D exposes this as Texture2D::PixelFormat; it lives in its own light
// header so that Image and the decoders can name formats without pulling in the renderer.
enum class Texture2DPixelFormat : int32_t
{
    INVALID = -1,
    NONE = INVALID,
    // Keep the image's own format.
    FROM_IMAGE = 0,
    AUTO = FROM_IMAGE,
    BGRA8888 = 1,
    RGBA8888,
    RGB888,
    RGB565,
    A8,
    I8,
    AI88,
    RGBA4444,
    RGB5A1,
    PVRTC4,
    PVRTC4A,
    PVRTC2,
    PVRTC2A,
    ETC,
    S3TC_DXT1,
    S3TC_DXT3,
    S3TC_DXT5,
    ATC_RGB,
    ATC_EXPLICIT_ALPHA,
    ATC_INTERPOLATED_ALPHA,
};

// One level of pixel data: a view into an image's buffer, or a buffer of its own.
struct _MipmapInfo
{
    unsigned char* address = nullptr;
    int len = 0;
};
using MipmapInfo = _MipmapInfo;

} // namespace tessera
