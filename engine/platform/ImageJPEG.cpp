#include "platform/Image.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "core/Log.h"
#include "core/QWAllocator.h"

namespace tessera {

namespace {

// Cap on libjpeg's own working memory (progressive files keep every coefficient of the image).
constexpr long kJpegMaxWorkingMemory = 512L * 1024 * 1024;

struct JpegErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo)
{
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    log("jpeg error: %s", buffer);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Corrupt-data warnings would go to stderr; the decoder goes on as libjpeg decides.
void jpegOutputMessage(j_common_ptr) {}

// One row of CMYK samples to RGB. Files with an Adobe marker (Photoshop and most others) store
// the inks inverted, 255 meaning none; without it 0 means none. Each channel is the paper's
// white dimmed by its own ink and by the black.
void cmykToRgb(const unsigned char* cmyk, unsigned char* rgb, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3)
    {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c)
        {
            const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<unsigned char>((ink * k + 127) / 255);
        }
    }
}

// Heap-held so that it is well defined after libjpeg long-jumps back.
struct JpegReadState
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    bool created = false;
    std::vector<unsigned char> cmykRow;

    ~JpegReadState()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

} // namespace

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen <= 0)
        return false;
    std::unique_ptr<JpegReadState> state(new JpegReadState);
    jpeg_decompress_struct& cinfo = state->cinfo;
    cinfo.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = jpegErrorExit;
    state->error.pub.output_message = jpegOutputMessage;
    if (setjmp(state->error.jump))
        return false;

    jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    state->created = true;
    cinfo.mem->max_memory_to_use = kJpegMaxWorkingMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(&cinfo, TRUE);

    // libjpeg converts CMYK to nothing but CMYK (and YCCK to CMYK): those are turned into RGB here.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE)
    {
        _renderFormat = PixelFormat::I8;
    }
    else
    {
        cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        _renderFormat = PixelFormat::RGB888;
    }
    if (cinfo.image_width > static_cast<JDIMENSION>(MAX_DECODED_DIMENSION) ||
        cinfo.image_height > static_cast<JDIMENSION>(MAX_DECODED_DIMENSION))
    {
        log("jpeg error: %ux%u is larger than %d pixels a side", cinfo.image_width, cinfo.image_height,
            MAX_DECODED_DIMENSION);
        return false;
    }

    jpeg_start_decompress(&cinfo);
    _width = static_cast<int>(cinfo.output_width);
    _height = static_cast<int>(cinfo.output_height);
    const size_t components = cmyk ? 3 : static_cast<size_t>(cinfo.output_components);
    const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * components;
    const size_t length = rowBytes * cinfo.output_height;
    _data = static_cast<unsigned char*>(ccMalloc(length ? length : 1));
    if (!_data)
        return false;
    _dataLen = static_cast<ssize_t>(length);
    if (cmyk)
        state->cmykRow.resize(static_cast<size_t>(cinfo.output_width) * 4);

    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = _data + static_cast<size_t>(cinfo.output_scanline) * rowBytes;
        if (!cmyk)
        {
            jpeg_read_scanlines(&cinfo, &row, 1);
            continue;
        }
        JSAMPROW cmykRow = state->cmykRow.data();
        if (jpeg_read_scanlines(&cinfo, &cmykRow, 1) != 1)
            break;
        cmykToRgb(cmykRow, row, cinfo.output_width, cinfo.saw_Adobe_marker != 0);
    }
    // The finish step is skipped on purpose: trailing data after the last scan line is not our concern.
    return true;
}

} // namespace tessera
