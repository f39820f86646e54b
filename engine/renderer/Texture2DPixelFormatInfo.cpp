/*
 * Builds the table that maps each texture format that can be uploaded as stored to its GL internal
 * format, format and type, its bits per pixel, and whether it is compressed and holds alpha. The
 * table is a function-local static, so the first call builds it and every later call returns the
 * same map.
 */
#include "renderer/Texture2DPixelFormatInfo.h"

namespace tessera {

namespace {
// GL enumerations spelled out so that this table needs no GL header.
constexpr uint32_t kGL_UNSIGNED_BYTE = 0x1401;
constexpr uint32_t kGL_ALPHA = 0x1906;
constexpr uint32_t kGL_RGB = 0x1907;
constexpr uint32_t kGL_RGBA = 0x1908;
constexpr uint32_t kGL_LUMINANCE = 0x1909;
constexpr uint32_t kGL_LUMINANCE_ALPHA = 0x190A;
constexpr uint32_t kGL_UNSIGNED_SHORT_4_4_4_4 = 0x8033;
constexpr uint32_t kGL_UNSIGNED_SHORT_5_5_5_1 = 0x8034;
constexpr uint32_t kGL_UNSIGNED_SHORT_5_6_5 = 0x8363;
constexpr uint32_t kGL_BGRA = 0x80E1;
constexpr uint32_t kGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG = 0x8C00;
constexpr uint32_t kGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG = 0x8C01;
constexpr uint32_t kGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG = 0x8C02;
constexpr uint32_t kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG = 0x8C03;
// kNone fills the format and type of the four compressed PVRTC rows, which carry only an internal
// format.
constexpr uint32_t kNone = 0xFFFFFFFF;
} // namespace

const Texture2DPixelFormatInfoMap& texture2DPixelFormatInfoMap()
{
    using F = Texture2DPixelFormat;
    // The 4BPP and 2BPP PVRTC rows give 4 and 2 bits per pixel; each A variant differs from its
    // plain twin only in the RGBA internal format and the alpha flag. FROM_IMAGE, INVALID, ETC,
    // S3TC and ATC have no row, so a lookup for them finds nothing.
    static const Texture2DPixelFormatInfoMap table = {
        {F::BGRA8888, {kGL_BGRA, kGL_BGRA, kGL_UNSIGNED_BYTE, 32, false, true}},
        {F::RGBA8888, {kGL_RGBA, kGL_RGBA, kGL_UNSIGNED_BYTE, 32, false, true}},
        {F::RGB888, {kGL_RGB, kGL_RGB, kGL_UNSIGNED_BYTE, 24, false, false}},
        {F::RGB565, {kGL_RGB, kGL_RGB, kGL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {F::A8, {kGL_ALPHA, kGL_ALPHA, kGL_UNSIGNED_BYTE, 8, false, false}},
        {F::I8, {kGL_LUMINANCE, kGL_LUMINANCE, kGL_UNSIGNED_BYTE, 8, false, false}},
        {F::AI88, {kGL_LUMINANCE_ALPHA, kGL_LUMINANCE_ALPHA, kGL_UNSIGNED_BYTE, 16, false, true}},
        {F::RGBA4444, {kGL_RGBA, kGL_RGBA, kGL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {F::RGB5A1, {kGL_RGBA, kGL_RGBA, kGL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {F::PVRTC4, {kGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNone, kNone, 4, true, false}},
        {F::PVRTC4A, {kGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNone, kNone, 4, true, true}},
        {F::PVRTC2, {kGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNone, kNone, 2, true, false}},
        {F::PVRTC2A, {kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNone, kNone, 2, true, true}},
    };
    return table;
}

} // namespace tessera
