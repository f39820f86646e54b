#pragma once

// What the tests of the image-bearing widgets share: plain colours, images
// and a frame sheet written at run time, a box font for titles, stepping the
// actions, and drawing the scene to read pixels back.

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "UITestSupport.h"
#include "effects/ActionManager.h"
#include "fontwriter/FontWriter.h"
#include "renderer/TextureCache.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"
#include "scene/SpriteFrameCache.h"

namespace ui_test {

constexpr Pixel kBlack = {0, 0, 0, 255};
constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};
constexpr Pixel kWhite = {255, 255, 255, 255};
constexpr Pixel kClear = {0, 0, 0, 0};

// Whether the pixel is a gray (equal channels) that is neither black nor white.
inline bool isGray(const Pixel& p)
{
    return std::abs(p[0] - p[1]) <= 2 && std::abs(p[1] - p[2]) <= 2 && p[0] > 20 && p[0] < 235;
}

inline std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}

// A frame of a sheet: its name and its rectangle on the sheet image.
struct SheetFrame
{
    std::string name;
    int x, y, w, h;
};

class ImageWidgetTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        SpriteFrameCache::destroyInstance();
    }

    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        director->getTextureCache()->removeAllTextures();
        UITest::TearDown();
        FontAtlasCache::purgeCachedData();
        FontFNT::purgeCachedData();
    }

    // A property-list sheet over `image`, its frames untrimmed and unrotated,
    // loaded into the sprite frame cache.
    void loadSheet(const std::string& plist, const std::string& image, int imageW, int imageH,
                   const std::vector<SheetFrame>& frames)
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>frames</key><dict>";
        for (const SheetFrame& f : frames)
        {
            const std::string size = "{" + std::to_string(f.w) + "," + std::to_string(f.h) + "}";
            text += "<key>" + f.name + "</key><dict><key>frame</key><string>{{" + std::to_string(f.x) + "," +
                    std::to_string(f.y) + "}," + size + "}</string><key>offset</key><string>{0,0}</string>" +
                    "<key>sourceSize</key><string>" + size + "</string><key>rotated</key><false/></dict>";
        }
        text += "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                "<key>textureFileName</key><string>" +
                image + "</string><key>size</key><string>{" + std::to_string(imageW) + "," + std::to_string(imageH) +
                "}</string></dict></dict></plist>\n";
        bundle.write(plist, text);
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
    }

    // A TrueType font of filled boxes: at size 64, "A" is 10 x 20 pixels and
    // "W" 40 x 40; each advances its width plus one pixel.
    std::string writeBoxFont(const std::string& name = "boxes.ttf")
    {
        constexpr int unitsPerPixel = 16;
        fontwriter::FontSpec spec;
        fontwriter::Glyph notdef;
        notdef.advance = 512;
        spec.glyphs.push_back(notdef);
        for (const auto& [code, w, h] : {std::tuple<char32_t, int, int>{U'A', 10, 20}, {U'W', 40, 40}})
        {
            fontwriter::Glyph glyph;
            glyph.contours.push_back(fontwriter::rectangle(0, 0, w * unitsPerPixel, h * unitsPerPixel));
            glyph.advance = static_cast<uint16_t>((w + 1) * unitsPerPixel);
            spec.codes.push_back({code, static_cast<uint16_t>(spec.glyphs.size())});
            spec.glyphs.push_back(glyph);
        }
        bundle.write(name, fontwriter::writeFont(spec));
        return bundle.file(name);
    }

    // A bitmap font whose "A" is a 10 x 20 cell of a white page; returns the .fnt path.
    std::string writeBitmapFont(const std::string& name)
    {
        writePng("page0.png", 32, 32, kWhite);
        bundle.write(name, "info face=\"Box\" size=20 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 "
                           "aa=1 padding=0,0,0,0 spacing=1,1\n"
                           "common lineHeight=24 base=20 scaleW=32 scaleH=32 pages=1 packed=0\n"
                           "page id=0 file=\"page0.png\"\n"
                           "chars count=1\n"
                           "char id=65 x=0 y=0 width=10 height=20 xoffset=0 yoffset=0 xadvance=11 page=0 chnl=15\n");
        return bundle.file(name);
    }

    // Runs the actions for `frames` frames of `dt`; the first tick after a start counts no time.
    void stepActions(int frames, float dt)
    {
        for (int i = 0; i < frames; ++i)
            director->getActionManager()->update(dt);
    }

    // Draws the running scene and reads one pixel.
    Pixel drawnPixel(int x, int y)
    {
        renderScene();
        return pixel(x, y);
    }

    // The widget centred on the view, in the scene.
    template <typename W> W* stage(W* widget, const Vec2& at = Vec2(240, 160))
    {
        widget->setPosition(at);
        scene->addChild(widget);
        return widget;
    }
};

} // namespace ui_test
