/*
 * Loads three block-compressed containers: PKM (ETC1), DDS (S3TC) and KTX holding ATC. Each loader
 * reads its header, checks the declared sizes against the bytes actually present, and only then
 * allocates `_data`. `forEachBlockLevel` produces the same mip sizes for the size check and for
 * the pass that fills `_mipmaps`, so both passes stay in step. Every level points into one `_data`
 * block; `_unpack` is not set here, so `releaseBuffers` frees that block alone. ETC and S3TC are
 * always software-decoded; ATC is kept compressed when the platform reports support for it.
 */
#include "platform/Image.h"

#include <cstring>

#include "core/Log.h"
#include "core/QWAllocator.h"
#include "platform/ATITCDecoder.h"
#include "platform/ETC1Decoder.h"
#include "platform/ImageFormatSupport.h"
#include "platform/ImageLoaderSupport.h"
#include "platform/S3TCDecoder.h"

namespace tessera {

using namespace imageloader;

namespace {

constexpr ssize_t kDDSHeaderLength = 128;
constexpr ssize_t kKTXHeaderLength = 64;

constexpr uint32_t kGL_ATC_RGB_AMD = 0x8C92;
constexpr uint32_t kGL_ATC_RGBA_EXPLICIT_ALPHA_AMD = 0x8C93;
constexpr uint32_t kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD = 0x87EE;

uint64_t blockLevelSize(uint32_t width, uint32_t height, uint32_t blockSize)
{
    // Sides are rounded up to whole 4x4 blocks. Example: 10x6 with 8-byte blocks gives 3*2*8 = 48
    // bytes.
    return uint64_t((width + 3) / 4) * ((height + 3) / 4) * blockSize;
}

// The levels of a block-compressed mip chain, as DDS and KTX count them: a 0 side becomes 1, both
// halve after each level, and the chain stops after `count` levels or once both sides reach 0.
template <typename Visit> void forEachBlockLevel(uint32_t width, uint32_t height, int count, Visit visit)
{
    // Example: 8x2 with a count of 5 visits 8x2, 4x1, 2x1 and 1x1, then stops because both sides
    // have reached 0.
    for (int i = 0; i < count && (width || height); ++i)
    {
        if (width == 0)
            width = 1;
        if (height == 0)
            height = 1;
        if (!visit(i, width, height))
            return;
        width >>= 1;
        height >>= 1;
    }
}

} // namespace

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen < ETC_PKM_HEADER_SIZE || !etc1_pkm_is_valid(data))
        return false;
    const uint32_t width = etc1_pkm_get_width(data);
    const uint32_t height = etc1_pkm_get_height(data);
    if (width == 0 || height == 0)
        return false;

    log("tessera: Hardware ETC1 decoder not present. Using software decoder");
    // The subtraction cannot go negative, because `dataLen` was checked against the header size
    // above.
    TS_RETURN_IF(static_cast<uint64_t>(dataLen - ETC_PKM_HEADER_SIZE) < etc1_data_size(width, height), false,
                 "tessera: WARNING: ETC data is shorter than its %ux%u header says: %s", width, height, sourceName());

    _renderFormat = PixelFormat::RGB888;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _dataLen = static_cast<ssize_t>(width) * 3 * height;
    _data = static_cast<unsigned char*>(ccMalloc(static_cast<size_t>(_dataLen)));
    if (!_data)
    {
        _dataLen = 0;
        return false;
    }
    // Decoded as 3 bytes per pixel with a row stride of width*3, matching the RGB888 length
    // allocated above. A nonzero return frees the buffer.
    if (etc1_decode_image(data + ETC_PKM_HEADER_SIZE, _data, width, height, 3, width * 3) != 0)
    {
        _dataLen = 0;
        ccFree(_data);
        _data = nullptr;
        return false;
    }
    return true;
}

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen < kDDSHeaderLength)
        return false;
    // The DDS fields used here are height at 12, width at 16, mip count at 28 and the fourCC at
    // 84.
    const uint32_t height = readLE32(data + 12);
    const uint32_t width = readLE32(data + 16);
    const uint32_t mipmapCount = readLE32(data + 28);
    const unsigned char* fourCC = data + 84;

    S3TCDecodeFlag flag;
    if (std::memcmp(fourCC, "DXT1", 4) == 0)
        flag = S3TCDecodeFlag::DXT1;
    else if (std::memcmp(fourCC, "DXT3", 4) == 0)
        flag = S3TCDecodeFlag::DXT3;
    else if (std::memcmp(fourCC, "DXT5", 4) == 0)
        flag = S3TCDecodeFlag::DXT5;
    else
    {
        log("tessera: WARNING: unsupported S3TC format 0x%08X: %s", readLE32(fourCC), sourceName());
        return false;
    }
    TS_RETURN_IF(!validDimensions(width, height), false, "tessera: WARNING: S3TC image size %ux%u is not supported: %s",
                 width, height, sourceName());
    // Capped at `MIPMAP_MAX` because `_mipmaps` is a fixed array indexed by level.
    TS_RETURN_IF(mipmapCount > static_cast<uint32_t>(MIPMAP_MAX), false,
                 "tessera: WARNING: S3TC file holds more than %d mipmap levels: %s", MIPMAP_MAX, sourceName());
    // A mip count of 0 still means one base level.
    const int levels = mipmapCount > 0 ? static_cast<int>(mipmapCount) : 1;
    const uint32_t blockSize = static_cast<uint32_t>(s3tcBlockSize(flag));

    // Sizes first: the encoded levels must all be there before anything is allocated for them.
    const uint64_t available = static_cast<uint64_t>(dataLen - kDDSHeaderLength);
    uint64_t encodedTotal = 0;
    uint64_t decodedTotal = 0;
    forEachBlockLevel(width, height, levels, [&](int, uint32_t w, uint32_t h) {
        encodedTotal += blockLevelSize(w, h, blockSize);
        decodedTotal += uint64_t(w) * h * 4;
        return true;
    });
    TS_RETURN_IF(encodedTotal > available, false, "tessera: WARNING: S3TC data is shorter than its levels need: %s",
                 sourceName());

    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGBA8888;
    // One block holds every decoded level back to back at 4 bytes per pixel, so `decodedTotal` is
    // the sum over the chain.
    _data = static_cast<unsigned char*>(ccMalloc(static_cast<size_t>(decodedTotal)));
    if (!_data)
        return false;
    _dataLen = static_cast<ssize_t>(decodedTotal);

    uint8_t* encoded = const_cast<uint8_t*>(data + kDDSHeaderLength);
    uint64_t encodeOffset = 0;
    uint64_t decodeOffset = 0;
    _numberOfMipmaps = 0;
    forEachBlockLevel(width, height, levels, [&](int i, uint32_t w, uint32_t h) {
        log("tessera: Hardware S3TC decoder not present. Using software decoder");
        const size_t length = size_t(w) * h * 4;
        unsigned char* level = _data + decodeOffset;
        // Cleared before decoding so that any pixels the decoder leaves unwritten are zero rather
        // than leftover memory.
        std::memset(level, 0, length);
        s3tc_decode(encoded + encodeOffset, level, static_cast<int>(w), static_cast<int>(h), flag);
        _mipmaps[i].address = level;
        _mipmaps[i].len = static_cast<int>(length);
        _numberOfMipmaps = i + 1;
        encodeOffset += blockLevelSize(w, h, blockSize);
        decodeOffset += length;
        return true;
    });
    return true;
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen < kKTXHeaderLength)
        return false;
    // The KTX fields used are the internal format at 28, width at 36, height at 40, mip count at
    // 56 and the key/value length at 60.
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t mipmapCount = readLE32(data + 56);
    const uint64_t keyValueLength = readLE32(data + 60);

    uint32_t blockSize;
    ATITCDecodeFlag flag;
    PixelFormat storedFormat;
    switch (internalFormat)
    {
    case kGL_ATC_RGB_AMD:
        blockSize = 8;
        flag = ATITCDecodeFlag::ATC_RGB;
        storedFormat = PixelFormat::ATC_RGB;
        break;
    case kGL_ATC_RGBA_EXPLICIT_ALPHA_AMD:
        blockSize = 16;
        flag = ATITCDecodeFlag::ATC_EXPLICIT_ALPHA;
        storedFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        break;
    case kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD:
        blockSize = 16;
        flag = ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA;
        storedFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        break;
    default:
        log("tessera: WARNING: unsupported ATITC format 0x%04X: %s", internalFormat, sourceName());
        return false;
    }
    TS_RETURN_IF(!validDimensions(width, height), false,
                 "tessera: WARNING: ATITC image size %ux%u is not supported: %s", width, height, sourceName());
    // The first level's size word follows the key/value data; the data starts after it.
    const uint64_t dataStart = uint64_t(kKTXHeaderLength) + keyValueLength + 4;
    TS_RETURN_IF(dataStart > static_cast<uint64_t>(dataLen), false,
                 "tessera: WARNING: ATITC key/value data runs past the end of the file: %s", sourceName());
    TS_RETURN_IF(mipmapCount > static_cast<uint32_t>(MIPMAP_MAX), false,
                 "tessera: WARNING: ATITC file holds more than %d mipmap levels: %s", MIPMAP_MAX, sourceName());
    // Unlike DDS, a count of 0 is not raised to 1. With 0 no level is visited, `decodedTotal`
    // stays 0, and the 1-byte allocations below keep `ccMalloc` from being asked for zero bytes.
    const int levels = static_cast<int>(mipmapCount);

    const uint64_t available = static_cast<uint64_t>(dataLen) - dataStart;
    bool complete = true;
    uint64_t decodedTotal = 0;
    uint64_t offset = 0;
    forEachBlockLevel(width, height, levels, [&](int, uint32_t w, uint32_t h) {
        const uint64_t size = blockLevelSize(w, h, blockSize);
        // Testing `offset > available` first keeps `available - offset` from wrapping. Only the
        // level's own bytes must fit; the 4-byte size word of the next level is added to `offset`
        // without being checked.
        if (offset > available || available - offset < size)
            complete = false;
        offset += size + 4;
        decodedTotal += uint64_t(w) * h * 4;
        return complete;
    });
    TS_RETURN_IF(!complete, false, "tessera: WARNING: ATITC data is shorter than its levels need: %s", sourceName());

    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _numberOfMipmaps = 0;
    uint8_t* encoded = const_cast<uint8_t*>(data + dataStart);

    // With hardware ATC support, the compressed bytes are copied as they are and each level points
    // at its payload, stepping over the 4-byte size word in front of the next level.
    if (getImageFormatSupport().atitc)
    {
        _dataLen = static_cast<ssize_t>(available);
        _data = static_cast<unsigned char*>(ccMalloc(available ? static_cast<size_t>(available) : 1));
        if (!_data)
            return false;
        std::memcpy(_data, encoded, static_cast<size_t>(available));
        offset = 0;
        forEachBlockLevel(width, height, levels, [&](int i, uint32_t w, uint32_t h) {
            log("this is atitc H decode");
            _renderFormat = storedFormat;
            const uint64_t size = blockLevelSize(w, h, blockSize);
            _mipmaps[i].address = _data + offset;
            _mipmaps[i].len = static_cast<int>(size);
            _numberOfMipmaps = i + 1;
            offset += size + 4;
            return true;
        });
        return true;
    }

    _data = static_cast<unsigned char*>(ccMalloc(decodedTotal ? static_cast<size_t>(decodedTotal) : 1));
    if (!_data)
        return false;
    _dataLen = static_cast<ssize_t>(decodedTotal);
    offset = 0;
    uint64_t decodeOffset = 0;
    // Without it, each level is decoded to RGBA8888 at `decodeOffset`. The read offset still
    // advances by the encoded size plus 4 bytes per level.
    forEachBlockLevel(width, height, levels, [&](int i, uint32_t w, uint32_t h) {
        log("tessera: Hardware ATITC decoder not present. Using software decoder");
        _renderFormat = PixelFormat::RGBA8888;
        const size_t length = size_t(w) * h * 4;
        unsigned char* level = _data + decodeOffset;
        std::memset(level, 0, length);
        atitc_decode(encoded + offset, level, static_cast<int>(w), static_cast<int>(h), flag);
        _mipmaps[i].address = level;
        _mipmaps[i].len = static_cast<int>(length);
        _numberOfMipmaps = i + 1;
        offset += blockLevelSize(w, h, blockSize) + 4;
        decodeOffset += length;
        return true;
    });
    return true;
}

} // namespace tessera
