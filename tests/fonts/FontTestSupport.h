#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "fontwriter/FontWriter.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/TextureCache.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"
#include "scene/FontFreeType.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"

namespace font_test {

using namespace fontwriter;

// Font units per pixel at kBoxSize pixels: box fonts are drawn on whole pixels.
constexpr int kBoxSize = 64;
constexpr int kUnitsPerPixel = 16;

template <typename Action> std::string captureLog(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// A plain outline font: .notdef, space, "A" (triangle with a hole), "B"
// (rectangle with quadratic bowls), "I", "O" (quadratic ring), "V", U+4E2D,
// with kerning for "AV" and "VA".
inline FontSpec plainSpec()
{
    FontSpec spec;
    auto glyph = [](std::vector<Contour> contours, uint16_t advance) {
        Glyph g;
        g.contours = std::move(contours);
        g.advance = advance;
        return g;
    };
    auto curve = [](std::initializer_list<std::tuple<int, int, bool>> pts) {
        Contour c;
        for (const auto& p : pts)
            c.push_back({std::get<0>(p), std::get<1>(p), std::get<2>(p)});
        return c;
    };
    spec.glyphs.push_back(glyph({rectangle(64, 0, 448, 704), rectangle(128, 64, 384, 640)}, 512)); // .notdef
    spec.glyphs.push_back(glyph({}, 256));                                                         // space
    // "A": outer triangle clockwise, inner hole counter-clockwise.
    spec.glyphs.push_back(
        glyph({polygon({{0, 0}, {300, 700}, {600, 0}}), polygon({{200, 100}, {400, 100}, {300, 400}})}, 640));
    spec.glyphs.push_back(glyph({curve({{64, 0, true},
                                        {64, 704, true},
                                        {352, 704, true},
                                        {512, 704, false},
                                        {512, 528, true},
                                        {512, 352, false},
                                        {352, 352, true},
                                        {544, 352, false},
                                        {544, 176, true},
                                        {544, 0, false},
                                        {352, 0, true}})},
                                600));                               // "B"
    spec.glyphs.push_back(glyph({rectangle(96, 0, 224, 704)}, 320)); // "I"
    spec.glyphs.push_back(glyph({curve({{320, 0, true},
                                        {32, 0, false},
                                        {32, 352, true},
                                        {32, 704, false},
                                        {320, 704, true},
                                        {608, 704, false},
                                        {608, 352, true},
                                        {608, 0, false}}),
                                 curve({{320, 128, true},
                                        {480, 128, false},
                                        {480, 352, true},
                                        {480, 576, false},
                                        {320, 576, true},
                                        {160, 576, false},
                                        {160, 352, true},
                                        {160, 128, false}})},
                                640)); // "O"
    spec.glyphs.push_back(
        glyph({polygon({{0, 704}, {128, 704}, {300, 128}, {472, 704}, {600, 704}, {360, 0}, {240, 0}})},
              600));                                                                                    // "V"
    spec.glyphs.push_back(glyph({rectangle(448, -128, 576, 768), rectangle(64, 192, 960, 576)}, 1024)); // U+4E2D
    spec.codes = {{' ', 1}, {'A', 2}, {'B', 3}, {'I', 4}, {'O', 5}, {'V', 6}, {0x4E2D, 7}};
    spec.kerning = {{2, 6, -96}, {6, 2, -64}};
    return spec;
}

// One glyph per code: a box of w x h pixels at kBoxSize pixels, standing on
// the baseline, with an advance of w + 1 pixels.
inline FontSpec boxSpec(const std::vector<std::tuple<char32_t, int, int>>& boxes)
{
    FontSpec spec;
    Glyph notdef;
    notdef.advance = 512;
    spec.glyphs.push_back(notdef);
    for (const auto& b : boxes)
    {
        Glyph g;
        const int w = std::get<1>(b) * kUnitsPerPixel, h = std::get<2>(b) * kUnitsPerPixel;
        if (w > 0 && h > 0)
            g.contours.push_back(rectangle(0, 0, w, h));
        g.advance = static_cast<uint16_t>(w + kUnitsPerPixel);
        spec.codes.push_back({std::get<0>(b), static_cast<uint16_t>(spec.glyphs.size())});
        spec.glyphs.push_back(g);
    }
    return spec;
}

// One headless view on the Director for the whole binary (textures belong to
// its context); fresh bundle and writable folders per test, and empty font
// caches before and after.
class FontGLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "fonts", 64, 48); }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr);
        tessera::FileUtils::destroyInstance();
        tessera::platform::setBundlePath(bundle.path());
        tessera::platform::setWritablePath(writable.path());
        purgeFonts();
    }

    void TearDown() override
    {
        purgeFonts();
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        tessera::FileUtils::destroyInstance();
    }

    static void purgeFonts()
    {
        tessera::FontAtlasCache::purgeCachedData();
        tessera::FontFNT::purgeCachedData();
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Writes bytes into the bundle; returns the full path.
    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        bundle.write(name, bytes);
        return bundle.file(name);
    }

    std::string writeFontFile(const std::string& name, const FontSpec& spec)
    {
        return writeFile(name, writeFont(spec));
    }

    // An RGBA PNG of w x h pixels of one grey level into the bundle.
    std::string writePng(const std::string& name, int w, int h, unsigned char level = 255)
    {
        std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4), level);
        auto* image = new tessera::Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), w, h, 8));
        bundle.write(name, ""); // makes the folders
        const std::string path = bundle.file(name);
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        return path;
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    inline static tessera::GLViewImpl* s_view = nullptr;
};

} // namespace font_test
