#pragma once

#include <string>
#include <utility>
#include <vector>

#include "UITestSupport.h"
#include "fontwriter/FontWriter.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"

namespace ui_test {

// Box fonts are made for this size: 100 font units per pixel.
constexpr float kBoxFontSize = 20;

// Every character of the box font advances 10 pixels at kBoxFontSize and draws
// a box of 8 x 10 pixels standing on the baseline (the space draws nothing);
// ascender 16, descender 4 pixels. It maps printable ASCII, a few accented
// Latin letters, the bullet and CJK characters U+4E00..U+4E1F.
inline std::string boxFontBytes()
{
    fontwriter::FontSpec spec;
    spec.unitsPerEm = 2000;
    spec.ascender = 1600;
    spec.descender = -400;
    fontwriter::Glyph notdef;
    notdef.advance = 1000;
    spec.glyphs.push_back(notdef);
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x20; c < 0x7F; ++c)
        codes.push_back(c);
    for (uint32_t c : {0xE9u, 0xF6u, 0x2022u, 0x20ACu})
        codes.push_back(c);
    for (uint32_t c = 0x4E00; c < 0x4E20; ++c)
        codes.push_back(c);
    for (uint32_t c : codes)
    {
        fontwriter::Glyph glyph;
        glyph.advance = 1000;
        if (c != 0x20)
            glyph.contours.push_back(fontwriter::rectangle(0, 0, 800, 1000));
        spec.codes.push_back({c, static_cast<uint16_t>(spec.glyphs.size())});
        spec.glyphs.push_back(glyph);
    }
    return fontwriter::writeFont(spec);
}

// A UI test with font files in its bundle and empty font caches around it.
class TextUITest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        purgeFonts();
    }

    void TearDown() override
    {
        UITest::TearDown();
        purgeFonts();
    }

    static void purgeFonts()
    {
        clearPool();
        FontAtlasCache::purgeCachedData();
        FontFNT::purgeCachedData();
    }

    // The box font's full path.
    std::string boxFont(const std::string& name = "box.ttf")
    {
        bundle.write(name, boxFontBytes());
        return bundle.file(name);
    }

    // Whether any pixel of the rectangle (GL window coordinates) is near the colour.
    static bool anyNear(int x0, int y0, int x1, int y1, const Pixel& colour)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (near(pixel(x, y), colour, 8))
                    return true;
        return false;
    }
};

} // namespace ui_test
