/*
 * Loads uncompressed or run-length-encoded true-colour and greyscale TGA images into a freshly
 * allocated tImageTGA. tgaLoadBuffer reads the header, rejects unsupported types and depths, and
 * checks that the buffer can hold the pixels before it allocates. It then copies or expands them
 * with tgaLoadImageData or tgaLoadRLEImageData, swaps blue and red, repacks 16-bit colour and,
 * when the descriptor asks, reverses the row order with tgaFlipImage. Failures after the struct is
 * allocated still return it, with no pixels and an error status; the caller releases it with
 * tgaDestroy.
 */
#include "platform/TGALoader.h"

#include <cstdint>
#include <cstring>

#include "core/Data.h"
#include "core/QWAllocator.h"
#include "platform/FileUtils.h"

namespace tessera {

namespace {

// Fixed header length; bytes 12 to 17 hold width, height, depth and descriptor.
constexpr unsigned long kHeaderSize = 18;
// A run-length packet holds at most 128 pixels.
constexpr uint64_t kMaxRunPixels = 128;

// The pixels follow the header, the image ID field and the colour map (when the file declares one).
uint64_t pixelDataOffset(const unsigned char* buffer)
{
    // Byte 0 is the ID length, byte 1 the colour map type, bytes 5 and 6 the entry count and byte
    // 7 the bits per entry; e.g. 256 entries of 24 bits add 768 bytes.
    const uint64_t idLength = buffer[0];
    uint64_t colourMapBytes = 0;
    if (buffer[1] == 1)
    {
        const uint64_t entries = buffer[5] | (buffer[6] << 8);
        const uint64_t entryBits = buffer[7];
        colourMapBytes = entries * ((entryBits + 7) / 8);
    }
    return kHeaderSize + idLength + colourMapBytes;
}

void swapRedBlue(unsigned char* data, uint64_t bytes, unsigned bytesPerPixel)
{
    // The condition stops before a trailing partial pixel instead of reading past the end.
    for (uint64_t i = 0; i + bytesPerPixel <= bytes; i += bytesPerPixel)
    {
        const unsigned char blue = data[i];
        data[i] = data[i + 2];
        data[i + 2] = blue;
    }
}

// TGA keeps 16-bit pixels as A1R5G5B5; textures take R5G5B5A1. Without attribute bits in the
// descriptor the top bit means nothing and the pixel is opaque.
void convert16BitPixels(unsigned char* data, uint64_t pixels, bool hasAlphaBit)
{
    for (uint64_t i = 0; i < pixels; ++i)
    {
        // Example: 0x7C00 (full red, top bit clear) becomes 0xF801 without attribute bits, and
        // 0xF800, alpha clear, with them.
        const uint16_t v = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        const uint16_t alpha = hasAlphaBit ? (v >> 15) : 1;
        const uint16_t out = static_cast<uint16_t>(((v & 0x7FFF) << 1) | alpha);
        data[2 * i] = static_cast<unsigned char>(out);
        data[2 * i + 1] = static_cast<unsigned char>(out >> 8);
    }
}

uint64_t imageBytes(const tImageTGA* info) { return uint64_t(info->width) * info->height * (info->pixelDepth / 8); }

} // namespace

bool tgaLoadHeader(unsigned char* buffer, unsigned long bufSize, tImageTGA* info)
{
    if (!buffer || !info || bufSize < kHeaderSize)
        return false;
    info->type = buffer[2];
    info->width = static_cast<unsigned short>(buffer[12] | (buffer[13] << 8));
    info->height = static_cast<unsigned short>(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    // Descriptor bit 0x20 marks the rows for reversing, which tgaLoadBuffer does after loading.
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;
    return true;
}

bool tgaLoadImageData(unsigned char* buffer, unsigned long bufSize, tImageTGA* info)
{
    if (!buffer || !info || !info->imageData || bufSize < kHeaderSize)
        return false;
    const uint64_t offset = pixelDataOffset(buffer);
    const uint64_t total = imageBytes(info);
    // Written as a subtraction so offset + total cannot wrap around.
    if (offset > bufSize || bufSize - offset < total)
        return false;
    std::memcpy(info->imageData, buffer + offset, total);
    const unsigned bytesPerPixel = info->pixelDepth / 8;
    // 3- and 4-byte pixels are stored blue first; 1- and 2-byte pixels are left as they are.
    if (bytesPerPixel >= 3)
        swapRedBlue(info->imageData, total, bytesPerPixel);
    return true;
}

bool tgaLoadRLEImageData(unsigned char* buffer, unsigned long bufSize, tImageTGA* info)
{
    if (!buffer || !info || !info->imageData || bufSize < kHeaderSize)
        return false;
    const unsigned bytesPerPixel = info->pixelDepth / 8;
    const uint64_t pixels = uint64_t(info->width) * info->height;
    uint64_t step = pixelDataOffset(buffer);
    if (step > bufSize)
        return false;

    unsigned char value[4] = {0, 0, 0, 0};
    unsigned char* out = info->imageData;
    unsigned runLength = 0;
    bool repeat = false;
    for (uint64_t i = 0; i < pixels; ++i)
    {
        bool readPixel = true;
        if (runLength != 0)
        {
            --runLength;
            // Repeat packets reuse value, read along with the token; raw packets read a new pixel
            // each time.
            readPixel = !repeat;
        }
        else
        {
            if (step >= bufSize)
                return false;
            const unsigned char token = buffer[step++];
            // High bit set means one pixel repeated, clear means raw pixels follow; the low seven
            // bits are the count minus one, e.g. 0x83 gives 4 copies of one pixel and 0x02 reads 3
            // pixels in turn.
            repeat = (token & 0x80) != 0;
            runLength = token & 0x7F;
        }
        if (readPixel)
        {
            // Each read is bounds-checked, so a truncated packet fails instead of reading past
            // bufSize.
            if (bufSize - step < bytesPerPixel)
                return false;
            std::memcpy(value, buffer + step, bytesPerPixel);
            step += bytesPerPixel;
            if (bytesPerPixel >= 3)
            {
                const unsigned char blue = value[0];
                value[0] = value[2];
                value[2] = blue;
            }
        }
        std::memcpy(out, value, bytesPerPixel);
        out += bytesPerPixel;
    }
    return true;
}

void tgaFlipImage(tImageTGA* info)
{
    if (!info || !info->imageData)
        return;
    const size_t rowBytes = size_t(info->width) * (info->pixelDepth / 8);
    // At least 1 byte is asked for, so a null result can only mean allocation failure.
    auto* row = static_cast<unsigned char*>(ccMalloc(rowBytes ? rowBytes : 1));
    if (!row)
        return;
    // Rows y and height - 1 - y swap through the spare row; an odd height leaves the middle row in
    // place.
    for (int y = 0; y < info->height / 2; ++y)
    {
        unsigned char* top = info->imageData + size_t(y) * rowBytes;
        unsigned char* bottom = info->imageData + size_t(info->height - 1 - y) * rowBytes;
        std::memcpy(row, top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row, rowBytes);
    }
    ccFree(row);
    // Cleared only on success; tgaLoadBuffer reads a flag that is still set as a failed flip.
    info->flipped = 0;
}

void tgaDestroy(tImageTGA* info)
{
    if (!info)
        return;
    ccFree(info->imageData);
    ccFree(info);
}

tImageTGA* tgaLoadBuffer(unsigned char* buffer, long size)
{
    if (!buffer)
        return nullptr;
    auto* info = static_cast<tImageTGA*>(ccMalloc(sizeof(tImageTGA)));
    if (!info)
        return nullptr;
    std::memset(info, 0, sizeof(*info));

    const unsigned long bufSize = size > 0 ? static_cast<unsigned long>(size) : 0;
    // Error paths free any pixels and return info itself carrying the status, so the caller learns
    // why it failed.
    auto fail = [info](int status) {
        ccFree(info->imageData);
        info->imageData = nullptr;
        info->status = status;
        return info;
    };

    if (!tgaLoadHeader(buffer, bufSize, info))
        return fail(TGA_ERROR_MEMORY);
    // Type 1 is colour-mapped. Only types 2, 3 and 10 are read, and every other type is reported
    // as compressed.
    if (info->type == 1)
        return fail(TGA_ERROR_INDEXED_COLOR);
    if (info->type != 2 && info->type != 3 && info->type != 10)
        return fail(TGA_ERROR_COMPRESSED_FILE);
    // A pixel is read into a 4-byte value; deeper pixels cannot be held.
    if (info->pixelDepth == 0 || info->pixelDepth > 32)
        return fail(TGA_ERROR_COMPRESSED_FILE);
    if (info->width == 0 || info->height == 0)
        return fail(TGA_ERROR_MEMORY);

    // Check the data can hold the pixels before allocating for them: the header's size is not trusted.
    const uint64_t offset = pixelDataOffset(buffer);
    const uint64_t total = imageBytes(info);
    const uint64_t available = offset <= bufSize ? bufSize - offset : 0;
    if (offset > bufSize)
        return fail(TGA_ERROR_READING_FILE);
    if (info->type == 10)
    {
        const uint64_t packetBytes = 1 + info->pixelDepth / 8;
        // Each packet takes at least 1 + bytesPerPixel bytes and yields at most 128 pixels, e.g.
        // 100 bytes of 32-bit data allow 20 packets, 2560 pixels.
        const uint64_t maxPixels = (available + packetBytes - 1) / packetBytes * kMaxRunPixels;
        if (uint64_t(info->width) * info->height > maxPixels)
            return fail(TGA_ERROR_READING_FILE);
    }
    else if (available < total)
    {
        return fail(TGA_ERROR_READING_FILE);
    }

    info->imageData = static_cast<unsigned char*>(ccMalloc(total ? total : 1));
    if (!info->imageData)
        return fail(TGA_ERROR_MEMORY);

    const bool loaded =
        info->type == 10 ? tgaLoadRLEImageData(buffer, bufSize, info) : tgaLoadImageData(buffer, bufSize, info);
    if (!loaded)
        return fail(TGA_ERROR_READING_FILE);

    // Greyscale images are left alone; the low four descriptor bits count the attribute bits.
    if (info->pixelDepth == 16 && info->type != 3)
        convert16BitPixels(info->imageData, uint64_t(info->width) * info->height, (buffer[17] & 0x0F) != 0);

    // Set before flipping so a successful flip returns a ready image; fail overwrites it
    // otherwise.
    info->status = TGA_OK;
    if (info->flipped)
    {
        tgaFlipImage(info);
        if (info->flipped)
            return fail(TGA_ERROR_MEMORY);
    }
    return info;
}

tImageTGA* tgaLoad(const char* filename)
{
    if (!filename)
        return nullptr;
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull())
        return nullptr;
    // The pixels are copied into imageData, so the result does not depend on data after this
    // function returns.
    return tgaLoadBuffer(data.getBytes(), static_cast<long>(data.getSize()));
}

} // namespace tessera
