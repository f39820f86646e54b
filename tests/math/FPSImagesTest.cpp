/*
 * Decodes the embedded PNG that holds the frame-rate glyph sheet with libpng's simplified API. It
 * checks the PNG signature, the image size, the stored format and where glyphs may appear: one
 * 12-pixel-wide, 32-pixel-tall cell per character from '.' to '~', nothing below row 32 or right
 * of the last cell, and opaque pixels near white.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <vector>

#include "core/FPSImages.h"

using namespace tessera;

namespace {

struct Decoded
{
    png_uint_32 width = 0, height = 0;
    png_uint_32 format = 0;
    std::vector<unsigned char> pixels;
};

bool decode(Decoded* out)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // The simplified API needs a zeroed struct with this version field set before the begin call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, cc_fps_images_png, cc_fps_images_len()))
        return false;
    out->width = image.width;
    out->height = image.height;
    // The stored format is kept before format is overwritten, which asks libpng to expand whatever
    // is stored into 8-bit RGBA, so the pixel checks can always step four bytes per pixel.
    out->format = image.format;
    image.format = PNG_FORMAT_RGBA;
    out->pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr) != 0;
}

} // namespace

TEST(FPSImages, IsAGlyphSheetOfTwelveByThirtyTwoCells)
{
    ASSERT_GT(cc_fps_images_len(), 8u);
    EXPECT_EQ(std::memcmp(cc_fps_images_png, "\x89PNG\r\n\x1a\n", 8), 0);

    Decoded d;
    ASSERT_TRUE(decode(&d));
    EXPECT_EQ(d.width, 999u);
    EXPECT_EQ(d.height, 54u);
    EXPECT_EQ(d.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA)) << "stored as 8-bit RGBA";

    auto alpha = [&](unsigned x, unsigned y) { return d.pixels[(y * d.width + x) * 4 + 3]; };
    // '.' through '~' is 81 characters, so the cells span 81 × 12 = 972 of the 999 columns; an
    // alpha above 128 counts as ink.
    for (int code = '.'; code <= '~'; ++code)
    {
        const unsigned left = static_cast<unsigned>(code - '.') * 12;
        int ink = 0;
        for (unsigned y = 0; y < 32; ++y)
            for (unsigned x = left; x < left + 12; ++x)
                ink += alpha(x, y) > 128;
        EXPECT_GT(ink, 0) << "no glyph for '" << static_cast<char>(code) << "'";
    }
    for (unsigned y = 32; y < d.height; ++y)
        for (unsigned x = 0; x < d.width; ++x)
            ASSERT_EQ(alpha(x, y), 0) << "glyphs stay within the top 32 rows (" << x << ", " << y << ")";
    for (unsigned y = 0; y < d.height; ++y)
        for (unsigned x = 81 * 12; x < d.width; ++x)
            ASSERT_EQ(alpha(x, y), 0) << "nothing right of the last cell";

    // Light glyphs: where a pixel is opaque it is white.
    for (size_t i = 0; i < d.pixels.size(); i += 4)
    {
        // Opaque means alpha 255; its colour channels must sum above 600, so they average over 200
        // each.
        if (d.pixels[i + 3] == 255)
        {
            ASSERT_GT(d.pixels[i] + d.pixels[i + 1] + d.pixels[i + 2], 3 * 200);
        }
    }
}
