/*
 * Decodes a PNG held in memory into 8-bit gray, gray-alpha, RGB or RGBA rows for Image. libpng
 * reads through pngReadCallback from a PngSource cursor. Its errors long-jump back to the setjmp
 * in initWithPngData, where returning false lets PngReadState's destructor free the row table and
 * the libpng structs. Transforms are requested before png_read_update_info, so the row byte count
 * and colour type read afterwards describe the expanded output rather than the file.
 */
#include "platform/Image.h"

#include <cstring>
#include <memory>
#include <png.h>

#include "core/Log.h"
#include "core/QWAllocator.h"

namespace tessera {

namespace {

// Cursor over the caller's buffer; offset counts the bytes already handed to libpng and never
// passes size.
struct PngSource
{
    const unsigned char* data;
    size_t size;
    size_t offset;
};

// Lives on the heap so that its fields are well defined after libpng long-jumps back.
struct PngReadState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    PngSource source{nullptr, 0, 0};

    ~PngReadState()
    {
        ccFree(rows);
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // The test compares against the remaining bytes so it cannot overflow. For example, size 100,
    // offset 96 and length 8 fails, and png_error long-jumps away, so the return below is not
    // reached.
    if (length > source->size - source->offset)
    {
        png_error(png, "pngReaderCallback failed");
        return;
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void pngError(png_structp png, png_const_charp message)
{
    log("tessera: Image: libpng error: %s", message);
    // Must not return to libpng: control goes back to the setjmp in initWithPngData.
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

} // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen)
{
    constexpr int kSignatureBytes = 8;
    if (!data || dataLen < kSignatureBytes || png_sig_cmp(data, 0, kSignatureBytes) != 0)
        return false;

    std::unique_ptr<PngReadState> state(new PngReadState);
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!state->png)
        return false;
    state->info = png_create_info_struct(state->png);
    if (!state->info)
        return false;

    // Set only after both structs exist, so an error jump never meets a null struct; every later
    // libpng failure returns false here.
    if (setjmp(png_jmpbuf(state->png)))
        return false;

    state->source = PngSource{data, static_cast<size_t>(dataLen), 0};
    png_set_read_fn(state->png, &state->source, pngReadCallback);
    // libpng refuses headers wider or taller than MAX_DECODED_DIMENSION inside png_read_info,
    // before any buffer is sized.
    png_set_user_limits(state->png, MAX_DECODED_DIMENSION, MAX_DECODED_DIMENSION);
    png_read_info(state->png, state->info);

    _width = static_cast<int>(png_get_image_width(state->png, state->info));
    _height = static_cast<int>(png_get_image_height(state->png, state->info));
    const png_byte bitDepth = png_get_bit_depth(state->png, state->info);
    png_uint_32 colorType = png_get_color_type(state->png, state->info);

    // Palette and tRNS become RGB(A), low-depth gray expands to 8 bits and 16-bit samples are cut
    // to 8, so every output sample is one byte.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(state->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(state->png);
    if (png_get_valid(state->png, state->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(state->png);
    if (bitDepth == 16)
        png_set_strip_16(state->png);
    if (bitDepth < 8)
        png_set_packing(state->png);
    // Lets png_read_image assemble the interlaced passes into final rows.
    png_set_interlace_handling(state->png);
    png_read_update_info(state->png, state->info);

    colorType = png_get_color_type(state->png, state->info);
    switch (colorType)
    {
    case PNG_COLOR_TYPE_GRAY:
        _renderFormat = PixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        _renderFormat = PixelFormat::AI88;
        break;
    case PNG_COLOR_TYPE_RGB:
        _renderFormat = PixelFormat::RGB888;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        _renderFormat = PixelFormat::RGBA8888;
        break;
    default:
        break;
    }

    const size_t rowBytes = png_get_rowbytes(state->png, state->info);
    // Table of row pointers into _data, one per row; png_read_image fills each row in place.
    state->rows = static_cast<png_bytep*>(ccMalloc(sizeof(png_bytep) * static_cast<size_t>(_height)));
    if (!state->rows)
        return false;
    const size_t length = rowBytes * static_cast<size_t>(_height);
    _data = static_cast<unsigned char*>(ccMalloc(length));
    if (!_data)
        return false;
    _dataLen = static_cast<ssize_t>(length);
    for (int i = 0; i < _height; ++i)
        state->rows[i] = _data + static_cast<size_t>(i) * rowBytes;

    png_read_image(state->png, state->rows);
    png_read_end(state->png, nullptr);

    // Only RGBA output can be premultiplied; gray-alpha output is left straight.
    if (colorType == PNG_COLOR_TYPE_RGB_ALPHA && PNG_PREMULTIPLIED_ALPHA_ENABLED)
        premultiplyAlpha();
    else
        _hasPremultipliedAlpha = false;
    return true;
}

} // namespace tessera
