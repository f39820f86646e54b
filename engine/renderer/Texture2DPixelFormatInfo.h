#pragma once

#include <cstdint>
#include <map>

#include "renderer/Texture2DPixelFormat.h"

namespace tessera {

// One row of the pixel-format table: the GL upload triple and what the format holds.
// Texture2D exposes this as Texture2D::PixelFormatInfo.
struct Texture2DPixelFormatInfo
{
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    int bpp;
    bool compressed;
    bool alpha;
};

using Texture2DPixelFormatInfoMap = std::map<Texture2DPixelFormat, const Texture2DPixelFormatInfo>;

// The formats a texture can upload as stored (BGRA8888 to PVRTC2A). ETC, S3TC and ATC have no row:
// Image decodes them to plain pixels first. Built on first use, read-only afterwards (any thread).
const Texture2DPixelFormatInfoMap& texture2DPixelFormatInfoMap();

} // namespace tessera
