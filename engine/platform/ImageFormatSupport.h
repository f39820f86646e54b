#pragma once

namespace tessera {

// What the GPU takes as stored, as far as image loading needs to know. Configuration pushes its
// answers here once it has read the GL extensions; until then compressed and BGRA data are decoded
// or refused as on a device without them. S3TC and ETC are never uploaded as stored here.
struct ImageFormatSupport
{
    bool pvrtc = false;
    bool atitc = false;
    bool bgra8888 = false;
    // Every GLES 2 context takes non-power-of-two textures (clamped, without mipmaps).
    bool npot = true;
};

// Read by image loads on any thread; written once at start-up (and by tests).
ImageFormatSupport getImageFormatSupport();
void setImageFormatSupport(const ImageFormatSupport& support);

} // namespace tessera
