/*
 * Converts plain pixel buffers between formats through one templated loop. convertDataToFormat
 * dispatches on the source format to a per-source converter. convertFrom then looks up the loop
 * for the source and target pair, sizes a malloc'd buffer from the table's bits per pixel and runs
 * the loop. SourceTraits reads each source pixel into four channels, and convertPixels packs them
 * into the target, treating missing alpha as 255 and making grey from colour by luminance. Pairs
 * without a loop leave the output pointing at the input and report the source format.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "renderer/Texture2D.h"

// Pixel-format conversion of plain pixels: the four source formats images decode
// to (RGBA8888, RGB888, I8, AI88) into the upload formats of the table.

namespace tessera {

namespace {

using PixelFormat = Texture2D::PixelFormat;

// Tags the four source layouts so the traits and the loop are chosen at compile time.
enum class Source
{
    RGBA8888,
    RGB888,
    I8,
    AI88,
};

// Channels of one source pixel as r, g, b, a; a is 255 where the source has no alpha,
// and r = g = b = intensity for the grey sources.
template <Source S> struct SourceTraits;

template <> struct SourceTraits<Source::RGBA8888>
{
    static constexpr int bytes = 4;
    static constexpr bool alpha = true;
    static constexpr bool intensity = false;
    // Copies the four bytes in stored order as r, g, b, a.
    static void read(const uint8_t* p, unsigned c[4])
    {
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
        c[3] = p[3];
    }
};

template <> struct SourceTraits<Source::RGB888>
{
    static constexpr int bytes = 3;
    static constexpr bool alpha = false;
    static constexpr bool intensity = false;
    static void read(const uint8_t* p, unsigned c[4])
    {
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
        // The source has no alpha, so it reads as opaque.
        c[3] = 255;
    }
};

template <> struct SourceTraits<Source::I8>
{
    static constexpr int bytes = 1;
    static constexpr bool alpha = false;
    static constexpr bool intensity = true;
    static void read(const uint8_t* p, unsigned c[4])
    {
        // One grey byte fills all three colour channels.
        c[0] = c[1] = c[2] = p[0];
        c[3] = 255;
    }
};

template <> struct SourceTraits<Source::AI88>
{
    static constexpr int bytes = 2;
    static constexpr bool alpha = true;
    static constexpr bool intensity = true;
    static void read(const uint8_t* p, unsigned c[4])
    {
        c[0] = c[1] = c[2] = p[0];
        // The second byte is alpha.
        c[3] = p[1];
    }
};

// Weights of 299, 587 and 114 per thousand, plus 500 so the division rounds to nearest: pure red
// 255 gives (76245 + 500) / 1000 = 76.
inline unsigned luminance(const unsigned c[4]) { return (299 * c[0] + 587 * c[1] + 114 * c[2] + 500) / 1000; }

inline void store16(uint8_t* out, unsigned value)
{
    // Writes the low 16 bits in the machine's byte order; memcpy lets out sit at any address.
    const uint16_t word = static_cast<uint16_t>(value);
    std::memcpy(out, &word, sizeof(word));
}

// Bytes of one pixel of a target format; every target the loops write has a table row.
size_t targetBytes(PixelFormat format)
{
    const auto& table = Texture2D::getPixelFormatInfoMap();
    auto row = table.find(format);
    // Bits per pixel divided by 8 gives whole bytes per pixel.
    return row == table.end() ? 0 : static_cast<size_t>(row->second.bpp / 8);
}

template <Source S, PixelFormat D> void convertPixels(const uint8_t* in, size_t pixels, uint8_t* out)
{
    using T = SourceTraits<S>;
    unsigned c[4];
    // in advances by the source's pixel size; out advances by the target's size inside each
    // branch.
    for (size_t i = 0; i < pixels; ++i, in += T::bytes)
    {
        T::read(in, c);
        if constexpr (D == PixelFormat::RGBA8888)
        {
            out[0] = uint8_t(c[0]);
            out[1] = uint8_t(c[1]);
            out[2] = uint8_t(c[2]);
            out[3] = uint8_t(c[3]);
            out += 4;
        }
        else if constexpr (D == PixelFormat::RGB888)
        {
            out[0] = uint8_t(c[0]);
            out[1] = uint8_t(c[1]);
            out[2] = uint8_t(c[2]);
            out += 3;
        }
        else if constexpr (D == PixelFormat::RGB565)
        {
            // Keeps the top 5, 6 and 5 bits: (255, 128, 0) gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
            store16(out, ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
            out += 2;
        }
        else if constexpr (D == PixelFormat::RGBA4444)
        {
            // Keeps the top four bits of each channel: (255, 255, 255, 128) gives 0xFFF8.
            store16(out, ((c[0] >> 4) << 12) | ((c[1] >> 4) << 8) | ((c[2] >> 4) << 4) | (c[3] >> 4));
            out += 2;
        }
        else if constexpr (D == PixelFormat::RGB5A1)
        {
            // Alpha shrinks to one bit, set when alpha is 128 or more.
            store16(out, ((c[0] >> 3) << 11) | ((c[1] >> 3) << 6) | ((c[2] >> 3) << 1) | (c[3] >> 7));
            out += 2;
        }
        else if constexpr (D == PixelFormat::A8)
        {
            *out++ = uint8_t(T::alpha ? c[3] : luminance(c));
        }
        else if constexpr (D == PixelFormat::I8)
        {
            *out++ = uint8_t(T::intensity ? c[0] : luminance(c));
        }
        else if constexpr (D == PixelFormat::AI88)
        {
            // Grey sources keep their intensity and colour sources reduce to luminance; alpha is
            // copied, 255 for sources without it.
            out[0] = uint8_t(T::intensity ? c[0] : luminance(c));
            out[1] = uint8_t(c[3]);
            out += 2;
        }
    }
}

using PixelLoop = void (*)(const uint8_t*, size_t, uint8_t*);

// The loop for a source and target, null when the pair is not handled.
template <Source S> PixelLoop loopFor(PixelFormat format)
{
    switch (format)
    {
    case PixelFormat::RGBA8888:
        // A source and target that are the same have no loop; convertDataToFormat handles equal
        // formats earlier, so this case is reached only through a direct call to a per-source
        // converter.
        return S == Source::RGBA8888 ? nullptr : convertPixels<S, PixelFormat::RGBA8888>;
    case PixelFormat::RGB888:
        return S == Source::RGB888 ? nullptr : convertPixels<S, PixelFormat::RGB888>;
    case PixelFormat::RGB565:
        // The packed 16-bit targets are never sources, so every source has a loop for them.
        return convertPixels<S, PixelFormat::RGB565>;
    case PixelFormat::A8:
        // A grey source without alpha has nothing to give an alpha format.
        return S == Source::I8 ? nullptr : convertPixels<S, PixelFormat::A8>;
    case PixelFormat::I8:
        return S == Source::I8 ? nullptr : convertPixels<S, PixelFormat::I8>;
    case PixelFormat::AI88:
        return S == Source::AI88 ? nullptr : convertPixels<S, PixelFormat::AI88>;
    case PixelFormat::RGBA4444:
        return convertPixels<S, PixelFormat::RGBA4444>;
    case PixelFormat::RGB5A1:
        return convertPixels<S, PixelFormat::RGB5A1>;
    // Compressed and any other formats have no loop.
    default:
        return nullptr;
    }
}

template <Source S>
PixelFormat convertFrom(const char* sourceName, PixelFormat sourceFormat, const unsigned char* data, ssize_t dataLen,
                        PixelFormat format, unsigned char** outData, ssize_t* outDataLen)
{
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    // The output already points at the input, so each failure path below leaves the caller with
    // the unconverted buffer.
    PixelLoop loop = loopFor<S>(format);
    if (!loop)
    {
        // The RGBA8888 converter passes its own format and "keep" through quietly.
        if (!(S == Source::RGBA8888 && (format == PixelFormat::FROM_IMAGE || format == PixelFormat::RGBA8888)))
            log("Can not convert image format PixelFormat::%s to format ID:%d, we will use it's origin format "
                "PixelFormat::%s",
                sourceName, static_cast<int>(format), sourceName);
        // Reports the source format, so the caller uploads the bytes as they are.
        return sourceFormat;
    }

    // Whole source pixels only: a trailing partial pixel is ignored.
    const size_t pixels = dataLen > 0 ? static_cast<size_t>(dataLen) / SourceTraits<S>::bytes : 0;
    // Example: 10 bytes of RGB888 hold 3 pixels; converted to RGB565 at 2 bytes each, that gives 6
    // bytes.
    const size_t length = pixels * targetBytes(format);
    // At least one byte is requested, so an empty input still yields a buffer for the caller to
    // free.
    auto* out = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    // On failure the output still points at the input, as in the unhandled case.
    TS_RETURN_IF(!out, sourceFormat, "Can not convert image format PixelFormat::%s to format ID:%d: out of memory",
                 sourceName, static_cast<int>(format));
    loop(data, pixels, out);
    *outData = out;
    *outDataLen = static_cast<ssize_t>(length);
    // Returning the target format tells the caller that *outData now holds converted pixels in a
    // new buffer.
    return format;
}

} // namespace

PixelFormat Texture2D::convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                         unsigned char** outData, ssize_t* outDataLen)
{
    // Each per-source entry passes its name for the log and its own format as the fallback result.
    return convertFrom<Source::I8>("I8", PixelFormat::I8, data, dataLen, format, outData, outDataLen);
}

PixelFormat Texture2D::convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen)
{
    return convertFrom<Source::AI88>("AI88", PixelFormat::AI88, data, dataLen, format, outData, outDataLen);
}

PixelFormat Texture2D::convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                             unsigned char** outData, ssize_t* outDataLen)
{
    return convertFrom<Source::RGB888>("RGB888", PixelFormat::RGB888, data, dataLen, format, outData, outDataLen);
}

PixelFormat Texture2D::convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                               unsigned char** outData, ssize_t* outDataLen)
{
    return convertFrom<Source::RGBA8888>("RGBA8888", PixelFormat::RGBA8888, data, dataLen, format, outData, outDataLen);
}

PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen)
{
    // An unchanged format or FROM_IMAGE passes the input through, so the caller frees nothing.
    if (format == originFormat || format == PixelFormat::FROM_IMAGE)
    {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return originFormat;
    }
    switch (originFormat)
    {
    case PixelFormat::I8:
        return convertI8ToFormat(data, dataLen, format, outData, outDataLen);
    case PixelFormat::AI88:
        return convertAI88ToFormat(data, dataLen, format, outData, outDataLen);
    case PixelFormat::RGB888:
        return convertRGB888ToFormat(data, dataLen, format, outData, outDataLen);
    case PixelFormat::RGBA8888:
        return convertRGBA8888ToFormat(data, dataLen, format, outData, outDataLen);
    // Formats outside the four decoded sources, compressed ones among them, are logged and passed
    // through.
    default:
        log("unsupported conversion from format %d to format %d", static_cast<int>(originFormat),
            static_cast<int>(format));
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return originFormat;
    }
}

} // namespace tessera
