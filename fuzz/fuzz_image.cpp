// libFuzzer target: any bytes through Image::initWithImageData, then every byte the image claims to
// hold is read back, so that a length or mip level pointing past its buffer shows up under ASan.
#include <cstddef>
#include <cstdint>

#include "platform/Image.h"
#include "platform/ImageFormatSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    // The last byte also picks what the GPU is said to take, so the stored-as-is paths run too.
    const uint8_t switches = data[size - 1];
    tessera::ImageFormatSupport support;
    support.pvrtc = (switches & 1) != 0;
    support.atitc = (switches & 2) != 0;
    support.bgra8888 = (switches & 4) != 0;
    support.npot = (switches & 8) == 0;
    tessera::setImageFormatSupport(support);
    tessera::Image::setPNGPremultipliedAlphaEnabled((switches & 16) == 0);

    tessera::Image image;
    if (!image.initWithImageData(data, static_cast<ssize_t>(size)))
        return 0;

    volatile unsigned sum = 0;
    const unsigned char* pixels = image.getData();
    for (ssize_t i = 0; pixels && i < image.getDataLen(); ++i)
        sum = sum + pixels[i];
    tessera::MipmapInfo* levels = image.getMipmaps();
    for (int level = 0; level < image.getNumberOfMipmaps(); ++level)
        for (int i = 0; levels[level].address && i < levels[level].len; ++i)
            sum = sum + levels[level].address[i];

    image.getBitPerPixel();
    image.hasAlpha();
    if (image.getRenderFormat() == tessera::Texture2DPixelFormat::RGBA8888)
    {
        image.premultiplyAlpha();
        image.reversePremultipliedAlpha();
    }
    return 0;
}
