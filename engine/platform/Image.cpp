/*
 * Turns encoded image bytes into the pixels and mip levels held in `_data`, `_dataLen` and
 * `_mipmaps`. `initWithImageFile` resolves the path and reads the file; `initWithImageData`
 * unwraps a CCZ or gzip container, finds the format with `detectFormat`, and hands the bytes to
 * one per-format loader, trying TGA when no signature matches. Every load first calls
 * `releaseBuffers`, so one `Image` can be reloaded. Raw RGBA pixels can also be adopted directly.
 * Alpha can be premultiplied or reversed in place, and format properties are looked up in the
 * pixel-format table.
 */
#include "platform/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/ZipUtils.h"
#include "platform/ETC1Decoder.h"
#include "platform/FileUtils.h"
#include "platform/ImageLoaderSupport.h"
#include "platform/TGALoader.h"
#include "renderer/Texture2DPixelFormatInfo.h"

namespace tessera {

bool Image::PNG_PREMULTIPLIED_ALPHA_ENABLED = true;

Image::Image() = default;

Image::~Image() { releaseBuffers(); }

void Image::releaseBuffers()
{
    // When `_unpack` is set, each mip level owns its own allocation. Otherwise all levels point
    // into the single `_data` block, which is freed once.
    if (_unpack)
    {
        for (int i = 0; i < _numberOfMipmaps; ++i)
            ccFree(_mipmaps[i].address);
    }
    else
    {
        ccFree(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _unpack = false;
    _numberOfMipmaps = 0;
    for (auto& level : _mipmaps)
        level = MipmapInfo();
}

bool Image::initWithImageFile(const std::string& path)
{
    // The path is resolved here, so the thread-safe variant can be called with a path that is
    // already full.
    return initWithImageFileThreadSafe(FileUtils::getInstance()->fullPathForFilename(path));
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath)
{
    // Set before decoding so loader log lines (`sourceName`) and the TGA suffix check name this
    // file.
    _filePath = fullpath;
    allocator::ByteBuffer buffer = FileUtils::getInstance()->getBufferFromFile(_filePath);
    if (buffer.empty())
        return false;
    return initWithImageData(buffer.data(), static_cast<ssize_t>(buffer.size()));
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen <= 0)
        return false;
    // Called only after the argument check, so a null or empty call leaves the previous image
    // intact.
    releaseBuffers();

    const unsigned char* unpacked = data;
    ssize_t unpackedLen = dataLen;
    unsigned char* inflated = nullptr;
    if (ZipUtils::isCCZBuffer(data, dataLen))
    {
        if (data[3] == 'p')
        {
            // Encrypted containers are decoded in place; the caller's bytes stay untouched.
            auto* copy = static_cast<unsigned char*>(ccMalloc(static_cast<size_t>(dataLen)));
            if (!copy)
                return false;
            std::memcpy(copy, data, static_cast<size_t>(dataLen));
            // The copy is freed right after inflating, because the result goes to the separate
            // `inflated` buffer.
            unpackedLen = ZipUtils::inflateCCZBuffer(copy, dataLen, &inflated);
            ccFree(copy);
        }
        else
        {
            unpackedLen = ZipUtils::inflateCCZBuffer(data, dataLen, &inflated);
        }
        unpacked = inflated;
    }
    else if (ZipUtils::isGZipBuffer(data, dataLen))
    {
        unpackedLen = ZipUtils::inflateMemory(data, dataLen, &inflated);
        unpacked = inflated;
    }
    // For uncompressed input `unpacked` is `data`, so in practice this only catches a failed
    // inflate, which returns a null buffer or a length of zero or less.
    if (!unpacked || unpackedLen <= 0)
    {
        ccFree(inflated);
        return false;
    }

    bool ok = false;
    // Detection runs on the inflated bytes, so for example a gzip-wrapped PNG is found as PNG.
    _fileType = detectFormat(unpacked, unpackedLen);
    switch (_fileType)
    {
    case Format::JPG:
        ok = initWithJpgData(unpacked, unpackedLen);
        break;
    case Format::PNG:
        ok = initWithPngData(unpacked, unpackedLen);
        break;
    case Format::TIFF:
        // TIFF and WebP are recognised but not decoded, so `ok` stays false and the load fails.
        log("tiff is not enabled, please enable it in ccConfig.h");
        break;
    case Format::WEBP:
        log("webp is not enabled, please enable it in ccConfig.h");
        break;
    case Format::PVR:
        ok = initWithPVRData(unpacked, unpackedLen);
        break;
    case Format::ETC:
        ok = initWithETCData(unpacked, unpackedLen);
        break;
    case Format::S3TC:
        ok = initWithS3TCData(unpacked, unpackedLen);
        break;
    case Format::ATITC:
        ok = initWithATITCData(unpacked, unpackedLen);
        break;
    default:
    {
        // Anything unrecognised may still be a TGA, which has no magic bytes.
        tImageTGA* tga = tgaLoadBuffer(const_cast<unsigned char*>(unpacked), static_cast<long>(unpackedLen));
        if (!tga || tga->status != TGA_OK)
        {
            log("tessera: unsupported image format!");
            tgaDestroy(tga);
        }
        else
        {
            ok = initWithTGAData(tga);
            // `initWithTGAData` has already moved or freed `imageData`, so only the struct itself
            // is left to free here.
            ccFree(tga);
        }
        break;
    }
    }

    // Freed only after the loader returns, because the loaders read from it. The loaders shown
    // decode or copy into buffers of their own.
    ccFree(inflated);
    return ok;
}

bool Image::initWithTGAData(sImageTGA* tgaData)
{
    if (!tgaData)
        return false;

    bool supported = false;
    // Following the log messages, types 2 and 10 are handled as true colour and type 3 as gray.
    // Any other type leaves `supported` false.
    if (tgaData->type == 2 || tgaData->type == 10)
    {
        supported = true;
        if (tgaData->pixelDepth == 32)
            _renderFormat = PixelFormat::RGBA8888;
        else if (tgaData->pixelDepth == 24)
            _renderFormat = PixelFormat::RGB888;
        else if (tgaData->pixelDepth == 16)
            _renderFormat = PixelFormat::RGB5A1;
        else
        {
            log("Image WARNING: unsupported true color tga data pixel format. FILE: %s", _filePath.c_str());
            supported = false;
        }
    }
    else if (tgaData->type == 3)
    {
        supported = tgaData->pixelDepth == 8;
        if (supported)
            _renderFormat = PixelFormat::I8;
        else
            log("Image WARNING: unsupported gray tga data pixel format. FILE: %s", _filePath.c_str());
    }
    if (!supported)
    {
        // On rejection the pixels are freed here, so the caller only frees the struct.
        ccFree(tgaData->imageData);
        tgaData->imageData = nullptr;
        _data = nullptr;
        return false;
    }

    _width = tgaData->width;
    _height = tgaData->height;
    // Ownership of the pixels moves to the image. Nulling the field keeps a later free of the
    // struct from touching them.
    _data = tgaData->imageData;
    tgaData->imageData = nullptr;
    // Example: a 4x2 image at 24 bits per pixel gives 4*2*24/8 = 24 bytes.
    _dataLen = static_cast<ssize_t>(_width) * _height * tgaData->pixelDepth / 8;
    _fileType = Format::TGA;

    // A wrong suffix only logs a warning; the load still succeeds.
    if (FileUtils::getInstance()->getFileExtension(_filePath) != ".tga")
        log("Image WARNING: the image file suffix is not tga, but parsed as a tga image file. FILE: %s",
            _filePath.c_str());
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                            bool preMulti)
{
    if (!data || width <= 0 || height <= 0)
        return false;
    // Copied before the old buffers go: `data` may be this image's own pixels.
    const size_t length = static_cast<size_t>(width) * height * 4;
    auto* copy = static_cast<unsigned char*>(ccMalloc(length));
    if (!copy)
        return false;
    std::memcpy(copy, data, length);
    return initWithRawDataNoCopy(copy, dataLen, width, height, bitsPerComponent, preMulti);
}

bool Image::initWithRawDataNoCopy(unsigned char* data, ssize_t /*dataLen*/, int width, int height,
                                  int /*bitsPerComponent*/, bool preMulti)
{
    if (!data || width <= 0 || height <= 0)
        return false;
    // The old buffers are released only after validation. From here on `data` belongs to the image
    // and is freed by `releaseBuffers` through `ccFree`.
    releaseBuffers();
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = preMulti;
    _renderFormat = PixelFormat::RGBA8888;
    _fileType = Format::RAW_DATA;
    _dataLen = static_cast<ssize_t>(width) * height * 4;
    _data = data;
    return true;
}

int Image::getBitPerPixel() const
{
    const auto& table = texture2DPixelFormatInfoMap();
    auto it = table.find(_renderFormat);
    // A render format missing from the table reports 0 bits; `hasAlpha` and `isCompressed` report
    // false in the same case.
    return it == table.end() ? 0 : it->second.bpp;
}

bool Image::hasAlpha() const
{
    const auto& table = texture2DPixelFormatInfoMap();
    auto it = table.find(_renderFormat);
    return it != table.end() && it->second.alpha;
}

bool Image::isCompressed() const
{
    const auto& table = texture2DPixelFormatInfoMap();
    auto it = table.find(_renderFormat);
    return it != table.end() && it->second.compressed;
}

void Image::premultiplyAlpha()
{
    const ssize_t pixels = static_cast<ssize_t>(_width) * _height;
    // Only runs when there are at least 4 bytes per pixel. The flag is set even when the pixels
    // are left unchanged.
    if (_data && _dataLen >= pixels * 4)
    {
        for (ssize_t i = 0; i < pixels; ++i)
        {
            unsigned char* p = _data + i * 4;
            // Multiplying by alpha+1 and shifting right by 8 stands in for dividing by 255.
            // Example: colour 200 at alpha 127 gives 200*128>>8 = 100. Alpha 255 keeps the colour
            // exactly, and alpha 0 gives 0.
            const unsigned a = p[3] + 1u;
            p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
            p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
            p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
        }
    }
    _hasPremultipliedAlpha = true;
}

void imageloader::unpremultiplyPixels(unsigned char* rgba, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
    {
        unsigned char* p = rgba + i * 4;
        const unsigned a = p[3];
        // Fully transparent pixels are left as they are, because their colour cannot be recovered
        // and dividing by zero is avoided.
        if (a == 0)
            continue;
        for (int c = 0; c < 3; ++c)
        {
            // Rounding up keeps a premultiply-then-reverse round trip close. Example: 100 at alpha
            // 127 gives ceil(25500/127) = 201. A channel above its alpha, such as 200 at alpha
            // 100, would reach 510 and is clamped to 255.
            const float v = std::ceil(p[c] * 255.0f / static_cast<float>(a));
            p[c] = static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, v)));
        }
    }
}

void Image::reversePremultipliedAlpha()
{
    const ssize_t pixels = static_cast<ssize_t>(_width) * _height;
    if (_data && _dataLen >= pixels * 4)
        imageloader::unpremultiplyPixels(_data, static_cast<size_t>(pixels));
    _hasPremultipliedAlpha = false;
}

bool Image::isPng(const unsigned char* data, ssize_t dataLen)
{
    static const unsigned char kSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // The length must exceed 8, so a buffer of exactly the signature length is rejected.
    return data && dataLen > 8 && std::memcmp(data, kSignature, sizeof(kSignature)) == 0;
}

bool Image::isJpg(const unsigned char* data, ssize_t dataLen)
{
    return data && dataLen > 4 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isTiff(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen <= 4)
        return false;
    return (data[0] == 'I' && data[1] == 'I' && data[2] == 0x2A && data[3] == 0x00) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0x00 && data[3] == 0x2A);
}

bool Image::isWebp(const unsigned char* data, ssize_t dataLen)
{
    return data && dataLen > 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

bool Image::isPvr(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen < 52)
        return false;
    // Two header forms are accepted: a tag at offset 44, or a leading three-letter marker followed
    // by a version byte. The 52-byte minimum covers the tag's position.
    return std::memcmp(data + 44, "PVR!", 4) == 0 ||
           (data[0] == 'P' && data[1] == 'V' && data[2] == 'R' && data[3] == 0x03);
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen)
{
    return data && dataLen >= ETC_PKM_HEADER_SIZE && etc1_pkm_is_valid(data);
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen)
{
    // The 128-byte minimum matches the DDS header length that `initWithS3TCData` reads.
    return data && dataLen >= 128 && data[0] == 'D' && data[1] == 'D' && data[2] == 'S';
}

bool Image::isATITC(const unsigned char* data, ssize_t dataLen)
{
    // Byte 0 is not checked. The 64-byte minimum matches the KTX header that `initWithATITCData`
    // reads.
    return data && dataLen >= 64 && data[1] == 'K' && data[2] == 'T' && data[3] == 'X';
}

// The first match wins, so the order decides ambiguous input. TGA has no signature, so it is never
// returned here; it is tried by the caller's fallback.
Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen)
{
    if (isPng(data, dataLen))
        return Format::PNG;
    if (isJpg(data, dataLen))
        return Format::JPG;
    if (isTiff(data, dataLen))
        return Format::TIFF;
    if (isWebp(data, dataLen))
        return Format::WEBP;
    if (isPvr(data, dataLen))
        return Format::PVR;
    if (isEtc(data, dataLen))
        return Format::ETC;
    if (isS3TC(data, dataLen))
        return Format::S3TC;
    if (isATITC(data, dataLen))
        return Format::ATITC;
    return Format::UNKNOWN;
}

} // namespace tessera
