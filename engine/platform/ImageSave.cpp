/*
 * Writes an uncompressed RGB888 or RGBA8888 Image as PNG or JPEG. saveToFile checks the format and
 * the buffer size, then picks PNG when the lower-cased name contains ".png" and JPEG otherwise.
 * The save methods convert pixels into a local vector where needed, write through libpng or
 * libjpeg into an AtomicFile's temporary file, and commit by renaming it over the target. Library
 * errors long-jump back to setjmp points in writePng and writeJpeg, whose heap-held state structs
 * free the library objects on every return.
 */
#include "platform/Image.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "core/Log.h"
#include "platform/ImageLoaderSupport.h"

namespace tessera {

namespace {

// Writes go to a temporary file beside the target, renamed over it only when complete.
class AtomicFile
{
public:
    // The temporary name is the target plus a fixed suffix. If fopen fails, file() is null and
    // callers give up before writing.
    explicit AtomicFile(const std::string& path) : _path(path), _tempPath(path + ".tmp-save")
    {
        _file = std::fopen(_tempPath.c_str(), "wb");
    }
    // Without a successful commit the temporary file is unlinked, including after a failed rename,
    // and the target is left as it was.
    ~AtomicFile()
    {
        if (_file)
            std::fclose(_file);
        if (!_committed)
            ::unlink(_tempPath.c_str());
    }
    std::FILE* file() const { return _file; }

    bool commit()
    {
        if (!_file)
            return false;
        // The flush and the stream error flag are both checked, so a write that failed earlier in
        // the stream fails the commit. Closing happens before the rename, and _file is cleared so
        // the destructor does not close it again.
        const bool flushed = std::fflush(_file) == 0 && !std::ferror(_file);
        const bool closed = std::fclose(_file) == 0;
        _file = nullptr;
        if (!flushed || !closed || std::rename(_tempPath.c_str(), _path.c_str()) != 0)
            return false;
        _committed = true;
        return true;
    }

private:
    std::string _path;
    std::string _tempPath;
    std::FILE* _file = nullptr;
    bool _committed = false;
};

void pngWriteError(png_structp png, png_const_charp message)
{
    log("tessera: Image: libpng error: %s", message);
    png_longjmp(png, 1);
}

void pngWriteWarning(png_structp, png_const_charp) {}

struct PngWriteState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    ~PngWriteState()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

struct JpegWriteError
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void jpegWriteErrorExit(j_common_ptr cinfo)
{
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    log("jpeg error: %s", buffer);
    longjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump, 1);
}

struct JpegWriteState
{
    jpeg_compress_struct cinfo;
    JpegWriteError error;
    bool created = false;
    ~JpegWriteState()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
    }
};

// RGB rows from RGBA pixels (alpha dropped).
std::vector<unsigned char> dropAlpha(const unsigned char* rgba, size_t pixels)
{
    std::vector<unsigned char> rgb(pixels * 3);
    for (size_t i = 0; i < pixels; ++i)
    {
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    return rgb;
}

bool writePng(std::FILE* file, const unsigned char* pixels, int width, int height, bool withAlpha)
{
    std::unique_ptr<PngWriteState> state(new PngWriteState);
    state->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngWriteError, pngWriteWarning);
    if (!state->png)
        return false;
    state->info = png_create_info_struct(state->png);
    if (!state->info)
        return false;
    const size_t rowBytes = size_t(width) * (withAlpha ? 4 : 3);
    // One pointer per row into the caller's pixels, rowBytes apart: 3 bytes per pixel, or 4 with
    // alpha.
    state->rows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        state->rows[y] = const_cast<unsigned char*>(pixels) + y * rowBytes;

    // A libpng error after this point returns false, and the state's destructor frees the write
    // structs.
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_init_io(state->png, file);
    png_set_IHDR(state->png, state->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state->png, state->info);
    png_write_image(state->png, state->rows.data());
    png_write_end(state->png, state->info);
    // True only means libpng finished writing; flushing and the rename happen later in the
    // caller's commit.
    return true;
}

// JPEG at the best quality from RGB rows.
bool writeJpeg(std::FILE* file, const unsigned char* rgb, int width, int height)
{
    // Heap-held, so its fields are well defined after libjpeg long-jumps back.
    std::unique_ptr<JpegWriteState> state(new JpegWriteState);
    jpeg_compress_struct& cinfo = state->cinfo;
    cinfo.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = jpegWriteErrorExit;
    if (setjmp(state->error.jump))
        return false;
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    // created is set only after creation returns, so the destructor never destroys an object that
    // was not made.
    state->created = true;
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 100, with TRUE asking libjpeg for baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = const_cast<unsigned char*>(rgb) + cinfo.next_scanline * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

bool Image::saveToFile(const std::string& filename, bool isToRGB)
{
    // Compressed images and every other pixel format are refused before any file is opened.
    TS_RETURN_IF(isCompressed() || (_renderFormat != PixelFormat::RGB888 && _renderFormat != PixelFormat::RGBA8888),
                 false,
                 "tessera: Image: saveToFile is only support for Texture2D::PixelFormat::RGB888 or "
                 "Texture2D::PixelFormat::RGBA8888 uncompressed data for now");
    const size_t bytesPerPixel = _renderFormat == PixelFormat::RGBA8888 ? 4 : 3;
    // The buffer must hold at least width*height*bytesPerPixel bytes; a 10x16 RGBA image needs
    // 640.
    if (!_data || _width <= 0 || _height <= 0 ||
        _dataLen < static_cast<ssize_t>(size_t(_width) * _height * bytesPerPixel))
    {
        log("tessera: Image: saveToFile has no pixels to write: %s", filename.c_str());
        return false;
    }

    std::string lower = filename;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The match is on ".png" anywhere in the lower-cased name, so "a.PNG.bak" is saved as PNG; any
    // other name, with or without an extension, gets JPEG.
    const bool ok =
        lower.find(".png") != std::string::npos ? saveImageToPNG(filename, isToRGB) : saveImageToJPG(filename);
    if (!ok)
        log("tessera: Image: saveToFile failed to write %s", filename.c_str());
    return ok;
}

bool Image::saveImageToPNG(const std::string& filePath, bool isToRGB)
{
    // isToRGB forces three channels even for images that have alpha.
    const bool withAlpha = hasAlpha() && !isToRGB;
    const size_t pixels = size_t(_width) * _height;

    // PNG keeps straight alpha: premultiplied pixels are divided back, as the platform encoder does.
    std::vector<unsigned char> converted;
    const unsigned char* pixelsOut = _data;
    // Alpha is dropped when the image has it but RGB was asked for. Premultiplied RGBA is copied
    // and divided back, so a pixel (64,0,0,128) becomes red ceil(64*255/128) = 128.
    if (hasAlpha() && !withAlpha)
    {
        converted = dropAlpha(_data, pixels);
        pixelsOut = converted.data();
    }
    else if (withAlpha && _hasPremultipliedAlpha)
    {
        converted.assign(_data, _data + pixels * 4);
        imageloader::unpremultiplyPixels(converted.data(), pixels);
        pixelsOut = converted.data();
    }

    // The temporary file is opened only after conversion; on any failure the AtomicFile destructor
    // removes it.
    AtomicFile out(filePath);
    if (!out.file() || !writePng(out.file(), pixelsOut, _width, _height, withAlpha))
        return false;
    return out.commit();
}

bool Image::saveImageToJPG(const std::string& filePath)
{
    const size_t pixels = size_t(_width) * _height;
    std::vector<unsigned char> rgb;
    const unsigned char* pixelsOut = _data;
    // JPEG holds no alpha, so RGBA loses its fourth byte; the colour bytes are written unchanged.
    if (_renderFormat == PixelFormat::RGBA8888)
    {
        rgb = dropAlpha(_data, pixels);
        pixelsOut = rgb.data();
    }

    AtomicFile out(filePath);
    if (!out.file() || !writeJpeg(out.file(), pixelsOut, _width, _height))
        return false;
    return out.commit();
}

} // namespace tessera
