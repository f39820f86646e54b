/*
 * Shared support for the label tests. Before each test it resets file paths, projection, design
 * resolution and caches around one headless GL view opened once per test binary. It writes
 * generated box fonts and PNGs into a temporary bundle. To check pixels, a test calls render first
 * and then reads the framebuffer with readPixel, litInRow or litIn. ProbeLabel exposes Label's
 * protected fields for assertions, and programOf maps a node's shader back to its cache name.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <new>
#include <cstdint>
#include <functional>
#include <ostream>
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
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"
#include "scene/Label.h"
#include "scene/Scene.h"
#include "scene/SpriteBatchNode.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"

namespace tessera {

// Exact comparisons and printing for the tests' expectations.
inline bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }
// Lets gtest print sizes and vectors in failure messages.
inline std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << " x " << s.height; }
inline std::ostream& operator<<(std::ostream& out, const Vec2& v) { return out << "(" << v.x << ", " << v.y << ")"; }

} // namespace tessera

namespace label_test {

using Pixel = std::array<uint8_t, 4>;
// Colours for writePng callbacks, all with alpha 255.
constexpr Pixel kBlack = {0, 0, 0, 255};
constexpr Pixel kWhite = {255, 255, 255, 255};
constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};

// Must match the size of the headless view opened in SetUpTestSuite; tests use these as the bounds
// for pixel reads.
constexpr int kViewWidth = 256;
constexpr int kViewHeight = 128;

// Box fonts are made for this size: one font unit row per 1/16 pixel.
constexpr int kBoxSize = 64;
// Sizes in box specs are in pixels at kBoxSize. For example, a box 10 pixels wide becomes 160 font
// units.
constexpr int kUnitsPerPixel = 16;

// Captures stdout only, and only for the length of the action.
template <typename Action> std::string captureLog(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// Counts matches that do not overlap, because the search resumes after each match: "aaa" with "aa"
// gives 1.
inline int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// One glyph per code: a filled box of w x h pixels at kBoxSize pixels,
// standing on the baseline, advancing w + 1 pixels. Ascender 48 px,
// descender 16 px at that size (line height 64).
inline fontwriter::FontSpec boxSpec(const std::vector<std::tuple<char32_t, int, int>>& boxes)
{
    // Glyph 0 is the fallback glyph. It has no outline and an advance of 512 units, which is 32 px
    // at the test size.
    fontwriter::FontSpec spec;
    fontwriter::Glyph notdef;
    notdef.advance = 512;
    spec.glyphs.push_back(notdef);
    for (const auto& b : boxes)
    {
        fontwriter::Glyph glyph;
        // Converts pixels to font units: "A" at 10 × 20 becomes 160 × 320.
        const int w = std::get<1>(b) * kUnitsPerPixel, h = std::get<2>(b) * kUnitsPerPixel;
        // A box with no width or height, like the space, gets no outline and only its advance.
        if (w > 0 && h > 0)
            glyph.contours.push_back(fontwriter::rectangle(0, 0, w, h));
        // The advance is the box width plus one pixel: "A" gives 160 + 16 = 176 units, which is 11
        // px.
        glyph.advance = static_cast<uint16_t>(w + kUnitsPerPixel);
        // Maps the code to the index the glyph is about to take. Because the fallback glyph holds
        // index 0, the first box is glyph 1.
        spec.codes.push_back({std::get<0>(b), static_cast<uint16_t>(spec.glyphs.size())});
        spec.glyphs.push_back(glyph);
    }
    return spec;
}

// A 256 x 128 headless view on the Director for the whole binary, the 2D
// projection (world units are window pixels), fresh bundle and writable
// folders and empty font caches around each test.
class LabelGLTest : public ::testing::Test
{
protected:
    // Runs once per suite; s_view is shared by every test in it.
    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "labels", kViewWidth, kViewHeight); }

    void SetUp() override
    {
        // Stops the test if the view failed to open.
        ASSERT_NE(s_view, nullptr);
        director = tessera::Director::getInstance();
        // The file utilities are destroyed here and again in TearDown, so each test's bundle and
        // writable paths start from a new instance.
        tessera::FileUtils::destroyInstance();
        tessera::platform::setBundlePath(bundle.path());
        tessera::platform::setWritablePath(writable.path());
        // Saved so TearDown can restore it after the switch to 2D.
        previousProjection = director->getProjection();
        director->setProjection(tessera::Director::Projection::_2D);
        // Each test writes fonts under the same names into a new bundle, so the caches are emptied
        // before use.
        purgeFonts();
    }

    // Undoes the director and view settings that tests change: auto scale-down, content scale,
    // design resolution and projection.
    void TearDown() override
    {
        purgeFonts();
        director->setFontAutoScaleDownEnabled(false);
        director->setContentScaleFactor(1.0f);
        s_view->setDesignResolutionSize(kViewWidth, kViewHeight, tessera::ResolutionPolicy::SHOW_ALL);
        director->setProjection(previousProjection);
        director->getTextureCache()->removeAllTextures();
        // Drains the autorelease pool, so labels kept alive by render are released.
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        tessera::FileUtils::destroyInstance();
    }

    static void purgeFonts()
    {
        // The pool is drained before the font caches are purged.
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        tessera::FontAtlasCache::purgeCachedData();
        tessera::FontFNT::purgeCachedData();
    }

    // Returns the full path to the written file, ready to pass to label factories.
    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        bundle.write(name, bytes);
        return bundle.file(name);
    }

    std::string writeFont(const std::string& name, const fontwriter::FontSpec& spec)
    {
        return writeFile(name, fontwriter::writeFont(spec));
    }

    // The default test font: "A".."E" boxes of 10 x 20 .. 14 x 24 pixels at
    // 64 px, "W" 40 x 40, the space 8 px wide, "I" 2 x 40, a bar "_" 20 x 4.
    std::string boxFont(const std::string& name = "boxes.ttf")
    {
        // Each call writes the file again. A second name, such as "boxes2.ttf", gives an identical
        // font under a separate path.
        return writeFont(name, boxSpec({{U'A', 10, 20},
                                        {U'B', 11, 21},
                                        {U'C', 12, 22},
                                        {U'D', 13, 23},
                                        {U'E', 14, 24},
                                        {U'W', 40, 40},
                                        {U'I', 2, 40},
                                        {U'_', 20, 4},
                                        {U'|', 2, 40},
                                        {U' ', 7, 0},
                                        {0x00A0, 7, 0}}));
    }

    // An RGBA PNG of w x h pixels from a colour per pixel, into the bundle.
    std::string writePng(const std::string& name, int w, int h, const std::function<Pixel(int, int)>& colourAt)
    {
        // Pixels are stored row by row from y = 0, four bytes each.
        std::vector<unsigned char> bytes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const Pixel p = colourAt(x, y);
                bytes.insert(bytes.end(), p.begin(), p.end());
            }
        auto* image = new tessera::Image();
        // Uses 8 bits per channel.
        EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8));
        // An empty file is written first so file() yields a path, which saveToFile then
        // overwrites.
        bundle.write(name, "");
        const std::string path = bundle.file(name);
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        return path;
    }

    // Draws the node alone in a scene over black; pixels read with readPixel.
    void render(tessera::Node* node)
    {
        // Each call builds a fresh scene around the node.
        tessera::Scene* scene = tessera::Scene::create();
        scene->addChild(node);
        scene->onEnter();
        glClearColor(0, 0, 0, 1);
        // The view is cleared to black, so lit pixels come only from this render.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        director->getRenderer()->clearDrawStats();
        scene->render(director->getRenderer(), tessera::Mat4::IDENTITY, nullptr);
        scene->onExit();
        // The node is retained before removal and then autoreleased. It survives the scene for the
        // rest of the test, until the pool is drained, and can be rendered again.
        node->retain();
        scene->removeChild(node, false);
        node->autorelease();
    }

    static Pixel readPixel(int x, int y)
    {
        // Alpha is forced to 255, so comparisons ignore the framebuffer's alpha.
        Pixel pixel{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        pixel[3] = 255;
        return pixel;
    }

    // Pixels of a row (y) from x0 to x1 (exclusive) that are not black.
    static int litInRow(int y, int x0, int x1)
    {
        int lit = 0;
        for (int x = x0; x < x1; ++x)
        {
            const Pixel p = readPixel(x, y);
            // A pixel counts as lit if any colour channel is above 40.
            if (p[0] > 40 || p[1] > 40 || p[2] > 40)
                ++lit;
        }
        return lit;
    }

    // Lit pixels in a rectangle (window pixels, origin bottom left).
    static int litIn(int x0, int y0, int x1, int y1)
    {
        // x1 and y1 are exclusive, and y counts up from the bottom, as glReadPixels does.
        std::vector<uint8_t> rgba(static_cast<size_t>((x1 - x0) * (y1 - y0) * 4));
        glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] > 40 || rgba[i + 1] > 40 || rgba[i + 2] > 40)
                ++lit;
        return lit;
    }

    tessera::Director* director = nullptr;
    tessera::Director::Projection previousProjection = tessera::Director::Projection::_2D;
    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    inline static tessera::GLViewImpl* s_view = nullptr;
};

} // namespace label_test

namespace label_test {

// A label whose inner state the tests read.
class ProbeLabel : public tessera::Label
{
public:
    // The constructor is protected, so labels are only made here.
    static ProbeLabel* create() { return tessera::createWith(new (std::nothrow) ProbeLabel()); }
    static ProbeLabel* createWithTTF(const std::string& path, float size, const std::string& text = "")
    {
        ProbeLabel* label = create();
        // Returns nullptr when the font configuration is refused.
        if (!label->setTTFConfig(tessera::TTFConfig(path, size)))
            return nullptr;
        label->setString(text);
        return label;
    }

    bool contentDirty() const { return _contentDirty; }
    float storedWidth() const { return _labelWidth; }
    float storedHeight() const { return _labelHeight; }
    float storedMaxLineWidth() const { return _maxLineWidth; }
    float storedOutlineSize() const { return _outlineSize; }
    float storedKerning() const { return _additionalKerning; }
    // Under auto scale-down this is the size actually rasterised: the requested size divided by
    // the factor.
    float rasterSize() const { return _fontConfig.fontSize; }
    const std::vector<float>& lineWidths() const { return _linesWidth; }
    size_t pages() const { return _batchNodes.size(); }
    // Quads on a page.
    ssize_t quads(size_t page = 0) const
    {
        // Returns 0 for a page that does not exist.
        return page < _batchNodes.size() ? _batchNodes[page]->getTextureAtlas()->getTotalQuads() : 0;
    }
    // Letter record i: position and whether it has a quad.
    tessera::Vec2 letterPosition(int i) const
    {
        // at() throws for an index past the letter records.
        return tessera::Vec2(_lettersInfo.at(static_cast<size_t>(i)).positionX,
                             _lettersInfo.at(static_cast<size_t>(i)).positionY);
    }
    bool letterValid(int i) const { return _lettersInfo.at(static_cast<size_t>(i)).valid; }
    // -1 for a letter that got no quad, such as one clamped away.
    int letterQuad(int i) const { return _lettersInfo.at(static_cast<size_t>(i)).atlasIndex; }
    int letterLine(int i) const { return _lettersInfo.at(static_cast<size_t>(i)).lineIndex; }
    const tessera::Mat4& shadowTransform() const { return _shadowTransform; }
    tessera::DrawNode* underline() const { return _underlineNode; }
    bool hasTextSprite() const { return _textSprite != nullptr; }
    tessera::Sprite* textSprite() const { return _textSprite; }
    tessera::Sprite* shadowSprite() const { return _shadowNode; }
    size_t letterSprites() const { return _letters.size(); }

protected:
    ProbeLabel() = default;
};

// Name of the program a node draws with.
inline std::string programOf(tessera::Node* node)
{
    // Returns "" for a node without a program and "?" for a program that is none of the six
    // listed.
    tessera::GLProgram* program = node->getGLProgram();
    if (!program)
        return "";
    for (const char* name :
         {tessera::GLProgram::SHADER_NAME_LABEL_NORMAL, tessera::GLProgram::SHADER_NAME_LABEL_OUTLINE,
          tessera::GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
          tessera::GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,
          tessera::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
          tessera::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP})
        if (tessera::GLProgramCache::getInstance()->getGLProgram(name) == program)
            return name;
    return "?";
}

} // namespace label_test
