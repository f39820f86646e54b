/*
 * Loads PVR texture containers of version 2 and version 3 into Image's mipmap table.
 * initWithPVRData tries the version 2 reader, which looks for a tag inside the header, and then
 * the version 3 reader, which checks a leading version word. Each reader maps the file's format
 * code through its table and asks getDevicePixelFormat what the device takes. It refuses formats
 * without an entry in the pixel format info map. Both readers then fill a PVRLevelWalk for
 * loadPVRLevels, which copies the payload and either points mipmaps into that copy or decodes each
 * level into a buffer of its own. Version 2 takes premultiplication from a process-wide setting,
 * and version 3 takes it from a header flag.
 */
#include "platform/Image.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "core/QWAllocator.h"
#include "platform/ETC1Decoder.h"
#include "platform/ImageFormatSupport.h"
#include "platform/ImageLoaderSupport.h"
#include "platform/PVRTCDecoder.h"
#include "renderer/Texture2DPixelFormatInfo.h"

namespace tessera {

using namespace imageloader;
using PixelFormat = Texture2DPixelFormat;

namespace {

// Set through setPVRImagesHavePremultipliedAlpha and copied into _hasPremultipliedAlpha by each
// version 2 load; version 3 loads do not read it.
bool s_PVRHaveAlphaPremultiplied = false;

// Both header versions take 52 bytes; a shorter buffer is refused before any field is read.
constexpr ssize_t kPVRHeaderLength = 52;
constexpr uint32_t kPVRv2FlipFlag = 0x10000;
constexpr uint32_t kPVRv3Version = 0x03525650; // 'P' 'V' 'R' 3
constexpr uint32_t kPVRv3PremultipliedFlag = 0x02;

struct PVRv2Format
{
    uint32_t code;
    PixelFormat format;
};

// Version 2 keeps its format code in the low byte of the flags word; any code not listed here maps
// to PixelFormat::NONE.
const PVRv2Format kPVRv2Formats[] = {
    {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
    {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
    {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
    {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
};

struct PVRv3Format
{
    uint64_t value;
    PixelFormat format;
};

// Compared whole against the header's 64-bit format word; values not listed map to
// PixelFormat::NONE.
const PVRv3Format kPVRv3Formats[] = {
    {0, PixelFormat::PVRTC2},
    {1, PixelFormat::PVRTC2A},
    {2, PixelFormat::PVRTC4},
    {3, PixelFormat::PVRTC4A},
    {6, PixelFormat::ETC},
    {0x0808080861726762ULL, PixelFormat::BGRA8888},
    {0x0808080861626772ULL, PixelFormat::RGBA8888},
    {0x0404040461626772ULL, PixelFormat::RGBA4444},
    {0x0105050561626772ULL, PixelFormat::RGB5A1},
    {0x0005060500626772ULL, PixelFormat::RGB565},
    {0x0008080800626772ULL, PixelFormat::RGB888},
    {0x0000000800000061ULL, PixelFormat::A8},
    {0x000000080000006CULL, PixelFormat::I8},
    {0x000008080000616CULL, PixelFormat::AI88},
};

// Zero does not count as a power of two here, so a zero side also fails the NPOT test.
bool isPOT(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

bool isPVRTC(PixelFormat format)
{
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A || format == PixelFormat::PVRTC4 ||
           format == PixelFormat::PVRTC4A;
}

bool isPVRTC2(PixelFormat format) { return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A; }

// How one level of a PVR file is laid out.
struct LevelLayout
{
    uint32_t blockSize;
    uint32_t blocksWide;
    uint32_t blocksHigh;
    int bitsPerPixel;
};

LevelLayout levelLayout(PixelFormat fileFormat, uint32_t width, uint32_t height, int deviceBitsPerPixel)
{
    LevelLayout layout;
    // For example, PVRTC4 at 16x8 gives 4x2 blocks of 16 pixels at 4 bits, and PVRTC2 at 8x8 gives
    // 1x2 blocks of 32 pixels at 2 bits. Uncompressed formats count each pixel as a block of one
    // at the device's bits per pixel.
    if (isPVRTC2(fileFormat))
        layout = {32, width / 8, height / 4, 2};
    else if (isPVRTC(fileFormat))
        layout = {16, width / 4, height / 4, 4};
    else if (fileFormat == PixelFormat::ETC)
        layout = {16, width / 4, height / 4, 4};
    else
        layout = {1, width, height, deviceBitsPerPixel};
    // Every level is sized as at least 2x2 blocks. A 4x4 PVRTC4 level is 1x1 block but is counted
    // as 2x2, which is 32 bytes.
    layout.blocksWide = std::max(layout.blocksWide, 2u);
    layout.blocksHigh = std::max(layout.blocksHigh, 2u);
    return layout;
}

uint64_t levelSize(const LevelLayout& layout)
{
    // Bytes per block are blockSize times bitsPerPixel over 8. PVRTC4 at 16x8 gives 4*2*8 = 64
    // bytes; the width is widened to 64 bits before multiplying.
    return uint64_t(layout.blocksWide) * layout.blocksHigh * (layout.blockSize * layout.bitsPerPixel / 8);
}

} // namespace

namespace imageloader {

PixelFormat getDevicePixelFormat(PixelFormat format)
{
    // PVRTC stays compressed only where the device reports PVRTC support; otherwise the loader
    // decodes it to RGBA8888.
    if (isPVRTC(format))
        return getImageFormatSupport().pvrtc ? format : PixelFormat::RGBA8888;
    if (format == PixelFormat::ETC)
        return PixelFormat::RGB888; // ETC1 is never uploaded as stored here
    return format;
}

} // namespace imageloader

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    s_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

// Version 2 returns false without releasing anything when its tag is absent, so a version 3 file
// falls through to the second reader.
bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen)
{
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

// How the levels of a PVR payload are walked.
struct PVRLevelWalk
{
    // Format the file stores, before device mapping; it picks the level layout and the decoder.
    PixelFormat fileFormat;
    // Bits per pixel of the device format, used to size uncompressed levels.
    int deviceBitsPerPixel;
    // PVRTC on a device without support, decoded in software to RGBA.
    bool decodePVRTC;
    // ETC1, which only version 3 files request, decoded to RGB.
    bool decodeETC;
    // PVRTC that the device takes as stored; one byte is enough for such a level to be accepted.
    bool compressedAsStored;
    // Size of level 0; each later level halves, down to 1.
    uint32_t width;
    uint32_t height;
    // Version 3 names its level count; version 2 walks until its data length is used up.
    bool countedLevels;
    uint32_t levelCount;
    // Bytes of the payload the levels may use.
    uint64_t walkLength;
};

// Levels the device takes as stored point into one copy of the payload; PVRTC without hardware
// support and ETC1 are decoded level by level into buffers of their own. Every level must lie inside
// the walked bytes (a compressed level uploaded as stored may be cut at its end, the upload being
// given its length).
bool Image::loadPVRLevels(const PVRLevelWalk& walk, const unsigned char* source, ssize_t payloadLength)
{
    const bool decoding = walk.decodePVRTC || walk.decodeETC;
    // At least one byte is allocated, so an empty payload still gets a buffer. On the stored path
    // this copy becomes _data and backs every level.
    auto* payload = static_cast<unsigned char*>(ccMalloc(payloadLength > 0 ? size_t(payloadLength) : 1));
    if (!payload)
        return false;
    std::memcpy(payload, source, static_cast<size_t>(payloadLength));
    // Stored levels point into payload, so it is handed to _data before the walk; when decoding,
    // it is a scratch copy that is freed at the end.
    if (!decoding)
    {
        _data = payload;
        _dataLen = payloadLength;
    }

    bool ok = true;
    uint32_t width = walk.width;
    uint32_t height = walk.height;
    uint64_t offset = 0;
    // Version 3 stops after levelCount levels; version 2 stops once offset reaches walkLength.
    for (uint32_t level = 0; walk.countedLevels ? level < walk.levelCount : offset < walk.walkLength; ++level)
    {
        // This limit bounds version 2 walks, which carry no level count of their own.
        if (_numberOfMipmaps >= MIPMAP_MAX)
        {
            log("tessera: WARNING: PVR file holds more than %d mipmap levels: %s", MIPMAP_MAX, sourceName());
            ok = false;
            break;
        }
        const LevelLayout layout = levelLayout(walk.fileFormat, width, height, walk.deviceBitsPerPixel);
        const uint64_t size = levelSize(layout);
        // packet is the level's size clipped to the bytes left, and 0 once the walk length is
        // spent. With 100 bytes left for a 128-byte level, packet is 100.
        const uint64_t packet = offset < walk.walkLength ? std::min(size, walk.walkLength - offset) : 0;

        // needed is the least packet accepted: the full block size for PVRTC decoding, the ETC1
        // data size for ETC decoding, and width*height*bpp/8 for uncompressed levels (a 4x4
        // RGBA8888 level needs 64 bytes). It stays 1 for PVRTC uploaded as stored.
        uint64_t needed = 1;
        if (walk.decodePVRTC)
        {
            log("tessera: Hardware PVR decoder not present. Using software decoder");
            needed = size;
        }
        else if (walk.decodeETC)
        {
            log("tessera: Hardware ETC1 decoder not present. Using software decoder");
            needed = etc1_data_size(width, height);
        }
        else if (!walk.compressedAsStored)
        {
            needed = uint64_t(width) * height * layout.bitsPerPixel / 8;
        }
        // A short level ends the walk with failure; levels already recorded stay in _mipmaps.
        if (packet < needed)
        {
            log("tessera: WARNING: PVR level %u is cut short: %s", level, sourceName());
            ok = false;
            break;
        }

        if (decoding)
        {
            // ETC1 decodes to 3 bytes per pixel and PVRTC to 4, matching the RGB888 and RGBA8888
            // formats that getDevicePixelFormat chose. A 4x4 ETC1 level becomes 48 bytes.
            const int bytesPerPixel = walk.decodeETC ? 3 : 4;
            const size_t decodedLength = size_t(width) * height * bytesPerPixel;
            auto* decoded = static_cast<unsigned char*>(ccMalloc(decodedLength));
            if (!decoded)
            {
                ok = false;
                break;
            }
            // The level is recorded before decoding, so its buffer is still tracked if decoding
            // then fails.
            _unpack = true;
            _mipmaps[_numberOfMipmaps].address = decoded;
            _mipmaps[_numberOfMipmaps].len = static_cast<int>(decodedLength);
            ++_numberOfMipmaps;
            if (walk.decodeETC)
            {
                // Decoded rows are width*3 bytes with no padding.
                if (etc1_decode_image(payload + offset, decoded, width, height, 3, width * 3) != 0)
                {
                    ok = false;
                    break;
                }
            }
            else
            {
                // The last argument selects the 2-bit PVRTC mode.
                PVRTDecompressPVRTC(payload + offset, width, height, decoded, isPVRTC2(walk.fileFormat));
            }
        }
        else
        {
            // Stored levels alias the payload copy at the running offset; a compressed level
            // uploaded as stored may be shorter than its layout size.
            _mipmaps[_numberOfMipmaps].address = payload + offset;
            _mipmaps[_numberOfMipmaps].len = static_cast<int>(packet);
            ++_numberOfMipmaps;
        }
        // Advancing by packet means a clipped level brings offset to walkLength, which ends a
        // version 2 walk at the next test.
        offset += packet;
        // Halving floors and stops at 1: 5 goes to 2, then 1, then 1.
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
    }

    // When decoding, _data becomes the first decoded level, which _mipmaps also holds. The payload
    // copy is freed because every level has already been decoded from it.
    if (decoding)
    {
        ccFree(payload);
        _data = _numberOfMipmaps > 0 ? _mipmaps[0].address : nullptr;
        _dataLen = _numberOfMipmaps > 0 ? _mipmaps[0].len : 0;
    }
    return ok;
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen)
{
    // Version 2 is recognised only by the tag at offset 44; the buffer is left untouched when it
    // is absent.
    if (!data || dataLen < kPVRHeaderLength || std::memcmp(data + 44, "PVR!", 4) != 0)
        return false;
    releaseBuffers();

    // Premultiplication for version 2 files is whatever the process-wide setting holds at load
    // time.
    _hasPremultipliedAlpha = s_PVRHaveAlphaPremultiplied;
    const uint32_t flags = readLE32(data + 16);
    const uint32_t formatCode = flags & 0xFF;
    if (flags & kPVRv2FlipFlag)
        log("tessera: WARNING: Image is flipped. Regenerate it using PVRTexTool");

    const uint32_t width = readLE32(data + 8);
    const uint32_t height = readLE32(data + 4);
    const ImageFormatSupport support = getImageFormatSupport();
    // Devices without NPOT support refuse any side that is not a power of two, such as 100x64.
    TS_RETURN_IF(!support.npot && (!isPOT(width) || !isPOT(height)), false,
                 "tessera: ERROR: Loading an NPOT texture (%dx%d) but is not supported on this device",
                 static_cast<int>(width), static_cast<int>(height));

    const PVRv2Format* entry = std::find_if(std::begin(kPVRv2Formats), std::end(kPVRv2Formats),
                                            [formatCode](const PVRv2Format& f) { return f.code == formatCode; });
    const auto& table = texture2DPixelFormatInfoMap();
    const PixelFormat deviceFormat =
        entry != std::end(kPVRv2Formats) ? getDevicePixelFormat(entry->format) : PixelFormat::NONE;
    const auto info = table.find(deviceFormat);
    TS_RETURN_IF(
        info == table.end(), false,
        "tessera: WARNING: Unsupported PVR Pixel Format: 0x%02X. Re-encode it with a OpenGL pixel format variant",
        formatCode);
    TS_RETURN_IF(!validDimensions(width, height), false, "tessera: WARNING: PVR image size %ux%u is not supported: %s",
                 width, height, sourceName());
    // Checked against the file's format; getDevicePixelFormat returns BGRA8888 unchanged, so the
    // device format would give the same answer.
    TS_RETURN_IF(entry->format == PixelFormat::BGRA8888 && !support.bgra8888, false,
                 "tessera: Image. BGRA8888 not supported on this device");

    _renderFormat = deviceFormat;
    _numberOfMipmaps = 0;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);

    // The payload runs to the end of the buffer. The copy includes bytes past the header's stated
    // data length, but the walk stops at walkLength.
    const ssize_t payloadLength = dataLen - kPVRHeaderLength;
    // The header's data length is not trusted past the bytes that are there.
    const uint64_t walkLength = std::min<uint64_t>(readLE32(data + 20), static_cast<uint64_t>(payloadLength));
    // Version 2 never decodes ETC and walks an uncounted run of levels.
    const PVRLevelWalk walk{entry->format,
                            info->second.bpp,
                            isPVRTC(entry->format) && !support.pvrtc,
                            false,
                            isPVRTC(entry->format) && support.pvrtc,
                            width,
                            height,
                            false,
                            0,
                            walkLength};
    return loadPVRLevels(walk, data + kPVRHeaderLength, payloadLength);
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen < kPVRHeaderLength)
        return false;
    releaseBuffers();
    TS_RETURN_IF(readLE32(data) != kPVRv3Version, false, "tessera: WARNING: pvr file version mismatch");

    const ImageFormatSupport support = getImageFormatSupport();
    const uint64_t pixelFormat = readLE64(data + 8);
    const PVRv3Format* entry = std::find_if(std::begin(kPVRv3Formats), std::end(kPVRv3Formats),
                                            [pixelFormat](const PVRv3Format& f) { return f.value == pixelFormat; });
    // BGRA8888 has a row only on devices that take it.
    if (entry != std::end(kPVRv3Formats) && entry->format == PixelFormat::BGRA8888 && !support.bgra8888)
        entry = std::end(kPVRv3Formats);
    const auto& table = texture2DPixelFormatInfoMap();
    const PixelFormat deviceFormat =
        entry != std::end(kPVRv3Formats) ? getDevicePixelFormat(entry->format) : PixelFormat::NONE;
    const auto info = table.find(deviceFormat);
    TS_RETURN_IF(
        info == table.end(), false,
        "tessera: WARNING: Unsupported PVR Pixel Format: 0x%016llX. Re-encode it with a OpenGL pixel format variant",
        static_cast<unsigned long long>(pixelFormat));

    _renderFormat = deviceFormat;
    // The flag can only set premultiplication; this reader never clears it.
    if (readLE32(data + 4) & kPVRv3PremultipliedFlag)
        _hasPremultipliedAlpha = true;

    const uint32_t width = readLE32(data + 28);
    const uint32_t height = readLE32(data + 24);
    TS_RETURN_IF(!validDimensions(width, height), false, "tessera: WARNING: PVR image size %ux%u is not supported: %s",
                 width, height, sourceName());
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);

    // Metadata sits between the header and the payload and is skipped. A length larger than what
    // follows the header refuses the file before the subtraction could go negative.
    const uint64_t metadataLength = readLE32(data + 48);
    if (metadataLength > static_cast<uint64_t>(dataLen - kPVRHeaderLength))
        return false;
    const ssize_t payloadLength = dataLen - kPVRHeaderLength - static_cast<ssize_t>(metadataLength);

    const uint32_t mipmapCount = readLE32(data + 44);
    // Counts above MIPMAP_MAX are refused before any payload is copied.
    TS_RETURN_IF(mipmapCount > static_cast<uint32_t>(MIPMAP_MAX), false,
                 "tessera: WARNING: PVR file holds more than %d mipmap levels: %s", MIPMAP_MAX, sourceName());

    const PVRLevelWalk walk{entry->format,
                            info->second.bpp,
                            isPVRTC(entry->format) && !support.pvrtc,
                            entry->format == PixelFormat::ETC,
                            isPVRTC(entry->format) && support.pvrtc,
                            width,
                            height,
                            true,
                            mipmapCount,
                            static_cast<uint64_t>(payloadLength)};
    // All bytes after the metadata are walkable for version 3, so walkLength equals payloadLength.
    return loadPVRLevels(walk, data + kPVRHeaderLength + metadataLength, payloadLength);
}

} // namespace tessera
