/*
 * Tests text rasterisation through Device::getTextureDataForText and the TextRenderer and
 * FontUtils helpers behind it. The render helper turns a FontDefinition into a Bitmap of RGBA
 * bytes, and inkBox, inkBands and inkCount read the alpha channel to find where ink landed, how
 * many lines were drawn and how many pixels are covered. Tests compare whole bitmaps byte for
 * byte, or check sizes against the renderer's own shape and layout measurements. They cover
 * measured size, alignment, wrapping, fixed heights, shrinking, stroke, premultiplied colour,
 * failures and font lookup; the last test also swaps FileUtils' bundle and writable paths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/FontDefinition.h"
#include "core/StringUtils.h"
#include "platform/Device.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/FontUtils.h"
#include "platform/linux/TextRenderer.h"
#include "support/TempDir.h"

using namespace tessera;
using platform::TextRenderer;

namespace {

// Row-major RGBA pixels. at(x, y) points at the four bytes of a pixel, with alpha at index 3, and
// computes the offset in size_t so that large canvases do not overflow int.
struct Bitmap
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    bool empty() const { return pixels.empty(); }
    const unsigned char* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Inclusive bounds of inked pixels. The start values make the first hit replace them, and maxX
// staying at -1 means nothing was found.
struct Box
{
    int minX = 1 << 30;
    int minY = 1 << 30;
    int maxX = -1;
    int maxY = -1;
    bool empty() const { return maxX < 0; }
};

// The outputs start at -7 so the size checks fail if a successful call leaves them unset. A null
// Data becomes an empty Bitmap, which callers test with empty(); otherwise the data must be
// premultiplied and exactly width*height*4 bytes.
Bitmap render(const std::string& text, const FontDefinition& def, Device::TextAlign align)
{
    Bitmap bitmap;
    bitmap.width = -7;
    bitmap.height = -7;
    bool premultiplied = false;
    Data data = Device::getTextureDataForText(text.c_str(), def, align, bitmap.width, bitmap.height, premultiplied);
    if (data.isNull())
        return Bitmap();
    EXPECT_TRUE(premultiplied);
    EXPECT_EQ(data.getSize(), static_cast<ssize_t>(bitmap.width) * bitmap.height * 4);
    bitmap.pixels.assign(data.getBytes(), data.getBytes() + data.getSize());
    return bitmap;
}

// Scans the half-open rectangle from x0 to x1 and y0 to y1; a negative x1 or y1 means the bitmap's
// full width or height.
Box inkBox(const Bitmap& b, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    Box box;
    if (x1 < 0)
        x1 = b.width;
    if (y1 < 0)
        y1 = b.height;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            if (b.at(x, y)[3] == 0)
                continue;
            box.minX = std::min(box.minX, x);
            box.minY = std::min(box.minY, y);
            box.maxX = std::max(box.maxX, x);
            box.maxY = std::max(box.maxY, y);
        }
    }
    return box;
}

// Runs of rows that hold ink: one per drawn line of text.
int inkBands(const Bitmap& b)
{
    // A band starts at each inked row that follows a row without ink, so blank rows split lines,
    // and two lines whose ink touches would count as one.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < b.height; ++y)
    {
        bool ink = false;
        for (int x = 0; x < b.width && !ink; ++x)
            ink = b.at(x, y)[3] != 0;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

// Counts pixels with any nonzero alpha, stepping through the alpha bytes only.
long inkCount(const Bitmap& b)
{
    long n = 0;
    for (size_t i = 3; i < b.pixels.size(); i += 4)
        n += b.pixels[i] != 0;
    return n;
}

// A DejaVu Sans definition at the given size, with every other field at its default.
FontDefinition font(int size)
{
    FontDefinition def;
    def._fontName = "DejaVu Sans";
    def._fontSize = size;
    return def;
}

// Labels failures with the raw alignment value in hex.
std::string describe(Device::TextAlign align)
{
    std::ostringstream out;
    out << "align 0x" << std::hex << static_cast<int>(align);
    return out.str();
}

} // namespace

// With no dimensions the canvas is the layout size rounded up. The test shapes "Hello" itself,
// lays it out at size 20 with no box, and the bitmap must equal the ceiling of both sides. A
// second line keeps the width and adds a second band.
TEST(TextBitmap, UnconstrainedBitmapIsTheMeasuredTextSize)
{
    const FontDefinition def = font(20);
    const Bitmap one = render("Hello", def, Device::TextAlign::CENTER);
    ASSERT_FALSE(one.empty());
    auto renderer = TextRenderer::getInstance();
    std::u32string text;
    ASSERT_TRUE(StringUtils::UTF8ToUTF32("Hello", text));
    const auto shaped = renderer->shape(renderer->fontWithName("DejaVu Sans"), text);
    const TextRenderer::Layout layout = renderer->layout(*shaped, 20.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(one.width, static_cast<int>(std::ceil(layout.size.width)));
    EXPECT_EQ(one.height, static_cast<int>(std::ceil(layout.size.height)));
    EXPECT_GT(one.height, 20) << "a line is the face's full line height";

    const Bitmap two = render("Hello\nHello", def, Device::TextAlign::CENTER);
    EXPECT_EQ(two.width, one.width);
    EXPECT_EQ(inkBands(two), 2);

    FontDefinition spaced = def;
    spaced._lineSpacing = 10.0f;
    const Bitmap twoSpaced = render("Hello\nHello", spaced, Device::TextAlign::CENTER);
    EXPECT_EQ(twoSpaced.height, two.height + 10) << "line spacing goes between lines only";
    EXPECT_EQ(render("Hello", spaced, Device::TextAlign::CENTER).height, one.height);
}

// Every alignment on a canvas larger than the text: the text block starts at
// x = 0 | (W - w) / 2 | W - w and y = 0 | (H - h) / 2 | H - h, and is drawn
// exactly as on a canvas of its own size with the same alignment (which places
// the line within the block's rounded-up width).
TEST(TextBitmap, AlignmentPlacesTheTextBlockExactly)
{
    // The TOP_LEFT render on its own canvas fixes w and h. The boxed canvas is 60 wider and 24
    // taller, so centring places the block at (30, 12) and the far alignments at (60, 24).
    const FontDefinition plain = font(18);
    const Bitmap alone = render("Hello", plain, Device::TextAlign::TOP_LEFT);
    ASSERT_FALSE(alone.empty());
    const int w = alone.width;
    const int h = alone.height;
    const int extraX = 60;
    const int extraY = 24;

    FontDefinition boxed = plain;
    boxed._dimensions = Size(static_cast<float>(w + extraX), static_cast<float>(h + extraY));

    struct Case
    {
        Device::TextAlign align;
        int x;
        int y;
    };
    const Case cases[] = {
        {Device::TextAlign::TOP_LEFT, 0, 0},
        {Device::TextAlign::TOP, extraX / 2, 0},
        {Device::TextAlign::TOP_RIGHT, extraX, 0},
        {Device::TextAlign::LEFT, 0, extraY / 2},
        {Device::TextAlign::CENTER, extraX / 2, extraY / 2},
        {Device::TextAlign::RIGHT, extraX, extraY / 2},
        {Device::TextAlign::BOTTOM_LEFT, 0, extraY},
        {Device::TextAlign::BOTTOM, extraX / 2, extraY},
        {Device::TextAlign::BOTTOM_RIGHT, extraX, extraY},
    };
    for (const auto& c : cases)
    {
        // For each alignment, a same-size reference render is shifted by the expected offset, and
        // every byte of the boxed render must match it, including the zero bytes outside the
        // block.
        const Bitmap reference = render("Hello", plain, c.align);
        ASSERT_EQ(reference.width, w);
        const Bitmap b = render("Hello", boxed, c.align);
        ASSERT_EQ(b.width, w + extraX) << describe(c.align);
        ASSERT_EQ(b.height, h + extraY) << describe(c.align);
        int mismatches = 0;
        for (int y = 0; y < b.height; ++y)
        {
            for (int x = 0; x < b.width; ++x)
            {
                const int rx = x - c.x;
                const int ry = y - c.y;
                const bool inside = rx >= 0 && ry >= 0 && rx < w && ry < h;
                for (int k = 0; k < 4; ++k)
                {
                    const unsigned char expected = inside ? reference.at(rx, ry)[k] : 0;
                    mismatches += b.at(x, y)[k] != expected;
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << describe(c.align) << ": expected the text block at (" << c.x << ", " << c.y << ")";
    }
}

// Text 50 by 20 on a canvas 200 by 100: RIGHT starts at x = 200 - 50 = 150 and y = (100 - 20) / 2
// = 40, and BOTTOM at x = 75 and y = 80. The raw values 0x00 and 0x34 are checked as given, and
// each case also checks the paragraph alignment that FontUtils derives.
TEST(TextBitmap, StartPositionRules)
{
    const Size text(50.0f, 20.0f);
    const Size canvas(200.0f, 100.0f);
    struct Case
    {
        Device::TextAlign align;
        float x;
        float y;
        TextRenderer::Alignment paragraph;
    };
    const Case cases[] = {
        {Device::TextAlign::RIGHT, 150.0f, 40.0f, TextRenderer::Alignment::RIGHT},
        {Device::TextAlign::TOP_LEFT, 0.0f, 0.0f, TextRenderer::Alignment::LEFT},
        {Device::TextAlign::BOTTOM, 75.0f, 80.0f, TextRenderer::Alignment::CENTER},
        {static_cast<Device::TextAlign>(0x00), 0.0f, 0.0f, TextRenderer::Alignment::LEFT},
        {static_cast<Device::TextAlign>(0x34), 0.0f, 40.0f, TextRenderer::Alignment::LEFT},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FontUtils::_calculateTextDrawStartWidth(c.align, text, canvas), c.x) << describe(c.align);
        EXPECT_EQ(FontUtils::_calculateTextDrawStartHeight(c.align, text, canvas), c.y) << describe(c.align);
        EXPECT_EQ(FontUtils::_calculateTextAlignment(c.align), c.paragraph) << describe(c.align);
    }
}

// The canvas takes the width of "Wide line". The second line's ink, found in the lower half of the
// rows, must start at the narrow line's own left ink offset plus shift times the spare width, with
// 1.5 pixels of slack for rounding.
TEST(TextBitmap, LinesAlignWithinTheTextBlock)
{
    const FontDefinition def = font(20);
    const int wide = render("Wide line", def, Device::TextAlign::TOP_LEFT).width;
    const Bitmap narrowAlone = render("ab", def, Device::TextAlign::TOP_LEFT);
    const Box narrowInk = inkBox(narrowAlone);

    struct Case
    {
        Device::TextAlign align;
        float shift; // of the second line, in units of (block width - line width)
    };
    const Case cases[] = {
        {Device::TextAlign::TOP_LEFT, 0.0f},
        {Device::TextAlign::TOP, 0.5f},
        {Device::TextAlign::TOP_RIGHT, 1.0f},
    };
    for (const auto& c : cases)
    {
        const Bitmap b = render("Wide line\nab", def, c.align);
        ASSERT_EQ(b.width, wide) << describe(c.align);
        const Box second = inkBox(b, 0, b.height / 2);
        const float expected = narrowInk.minX + c.shift * (wide - narrowAlone.width);
        EXPECT_NEAR(second.minX, expected, 1.5) << describe(c.align);
    }
}

// widthOf measures an unwrapped layout at size 20, and lines returns the text of each laid-out
// line from its begin and end indices. Boxes one unit wider than a measured width leave room for
// exactly that text.
TEST(TextBitmap, WrappingAtWordsCharactersAndLineEnds)
{
    auto* renderer = TextRenderer::getInstance();
    const TextRenderer::FontHandle f = renderer->fontWithName("DejaVu Sans");
    auto widthOf = [&](const char* s) {
        std::u32string text;
        StringUtils::UTF8ToUTF32(s, text);
        return renderer->layout(*renderer->shape(f, text), 20.0f, 0.0f, 0.0f, 0.0f).size.width;
    };
    auto lines = [&](const char* s, float box) {
        std::u32string text;
        StringUtils::UTF8ToUTF32(s, text);
        const auto layout = renderer->layout(*renderer->shape(f, text), 20.0f, box, 0.0f, 0.0f);
        std::vector<std::u32string> out;
        for (const auto& line : layout.lines)
            out.push_back(text.substr(line.begin, line.end - line.begin));
        return out;
    };
    auto u = [](const char* s) {
        std::u32string text;
        StringUtils::UTF8ToUTF32(s, text);
        return text;
    };

    const float twoWords = widthOf("aaa bbb");
    struct Case
    {
        const char* text;
        float box;
        std::vector<std::u32string> expected;
    };
    // The cases show that blanks stay on the line they end, a box of 0 never wraps, and a word
    // longer than the box breaks between characters. A blank line keeps an empty line, a trailing
    // newline adds none, text without blanks breaks between characters, and a box narrower than
    // one character still takes one.
    const Case cases[] = {
        {"aaa bbb ccc", twoWords + 1.0f, {u("aaa bbb "), u("ccc")}},
        {"aaa bbb ccc", 0.0f, {u("aaa bbb ccc")}},
        {"aaa bbb    ccc", twoWords + 1.0f, {u("aaa bbb    "), u("ccc")}},
        {"aaaaaaaa", widthOf("aaa") + 1.0f, {u("aaa"), u("aaa"), u("aa")}},
        {"aaa\n\nbbb\n", 0.0f, {u("aaa"), u(""), u("bbb")}},
        {"\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\xe5\x9b\x9b",
         widthOf("\xe4\xb8\x80\xe4\xba\x8c") + 1.0f,
         {u("\xe4\xb8\x80\xe4\xba\x8c"), u("\xe4\xb8\x89\xe5\x9b\x9b")}},
        {"a", 1.0f, {u("a")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines(c.text, c.box), c.expected) << c.text << " in " << c.box;

    // Blanks at a line end do not count toward its width.
    std::u32string text = u("aaa bbb    ccc");
    const auto layout = renderer->layout(*renderer->shape(f, text), 20.0f, twoWords + 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(layout.lines[0].width, twoWords);

    // Through the bitmap: the box width makes two drawn lines.
    FontDefinition def = font(20);
    def._dimensions = Size(twoWords + 1.0f, 0.0f);
    const Bitmap b = render("aaa bbb ccc", def, Device::TextAlign::TOP_LEFT);
    // The canvas width is the box width truncated to int, not the width of the text.
    EXPECT_EQ(b.width, static_cast<int>(twoWords + 1.0f));
    EXPECT_EQ(inkBands(b), 2);
}

// lineHeight is a third of a three-line render, and the box is 2.5 lines tall, so the third line
// does not fit. By default only the lines that fit are drawn; _overflow = 1 lays out all three,
// and the canvas cuts the third.
TEST(TextBitmap, FixedHeightDropsLinesUnlessClamped)
{
    FontDefinition def = font(20);
    const Bitmap one = render("x", def, Device::TextAlign::TOP_LEFT);
    const Bitmap three = render("xa\nxb\nxc", def, Device::TextAlign::TOP_LEFT);
    ASSERT_EQ(inkBands(three), 3);
    const float lineHeight = three.height / 3.0f;
    def._dimensions = Size(100.0f, lineHeight * 2.5f);

    const Bitmap none = render("xa\nxb\nxc", def, Device::TextAlign::TOP_LEFT);
    EXPECT_EQ(none.height, static_cast<int>(lineHeight * 2.5f));
    EXPECT_EQ(inkBands(none), 2) << "only lines that fit the box are laid out";

    def._overflow = 1;
    const Bitmap clamped = render("xa\nxb\nxc", def, Device::TextAlign::TOP_LEFT);
    EXPECT_EQ(clamped.height, none.height);
    EXPECT_EQ(inkBands(clamped), 3) << "clamp measures all lines and clips the canvas";

    // Bottom alignment of a clamped text taller than the canvas pushes its top
    // above the canvas: the last line sits at the bottom.
    const Bitmap bottom = render("xa\nxb\nxc", def, Device::TextAlign::BOTTOM_LEFT);
    // Looks for ink in the bottom lineHeight rows only.
    const Box last = inkBox(bottom, 0, bottom.height - static_cast<int>(lineHeight));
    EXPECT_FALSE(last.empty());
    EXPECT_GT(one.height, 0);

    // Clamp without wrapping measures one long line and lets the canvas cut it.
    def._enableWrap = false;
    def._dimensions = Size(30.0f, 0.0f);
    const Bitmap cut = render("a rather long line", def, Device::TextAlign::TOP_LEFT);
    // The canvas takes the box width of 30 exactly, and the one long line is cut by it.
    EXPECT_EQ(cut.width, 30);
    EXPECT_EQ(inkBands(cut), 1);
}

// Starting at 40 in a 160 by 60 box with wrapping, the size found must lie between 1 and 39 and
// fit the box. It must also be the largest that fits: one size more, laid out with a height of
// 10000, overflows one side. The size output starts at -5 so that a write is visible.
TEST(TextBitmap, ShrinkFindsTheLargestSizeThatFits)
{
    FontDefinition def = font(40);
    def._dimensions = Size(160.0f, 60.0f);
    def._overflow = 2;
    const char* text = "The quick brown fox jumps";

    auto* renderer = TextRenderer::getInstance();
    std::u32string u;
    StringUtils::UTF8ToUTF32(text, u);
    const auto shaped = renderer->shape(renderer->fontWithName("DejaVu Sans"), u);
    int size = -5;
    const Size fitted =
        FontUtils::_calculateShrinkedSizeForString(*renderer, *shaped, 40, 160.0f, 60.0f, true, 0.0f, size);
    ASSERT_GT(size, 0);
    ASSERT_LT(size, 40);
    EXPECT_LE(fitted.width, 160.0f);
    EXPECT_LE(fitted.height, 60.0f);
    const auto bigger = renderer->layout(*shaped, size + 1.0f, 160.0f, 10000.0f, 0.0f);
    EXPECT_TRUE(bigger.size.width > 160.0f || bigger.size.height > 60.0f) << "size " << size + 1 << " fits too";

    // The shrunk bitmap is the text drawn plainly at the size found.
    const Bitmap shrunk = render(text, def, Device::TextAlign::CENTER);
    FontDefinition plain = font(size);
    plain._dimensions = def._dimensions;
    const Bitmap direct = render(text, plain, Device::TextAlign::CENTER);
    ASSERT_FALSE(shrunk.empty());
    EXPECT_EQ(shrunk.pixels, direct.pixels);

    // A text that fits keeps its size.
    EXPECT_EQ(
        FontUtils::_calculateShrinkedSizeForString(*renderer, *shaped, 10, 1000.0f, 1000.0f, true, 0.0f, size).width,
        std::ceil(renderer->layout(*shaped, 10.0f, 1000.0f, 10000.0f, 0.0f).size.width));
    EXPECT_EQ(size, 10);

    // Unconstrained sides take the first measurement.
    FontUtils::_calculateShrinkedSizeForString(*renderer, *shaped, 40, 0.0f, 0.0f, true, 0.0f, size);
    EXPECT_EQ(size, 40);

    // Nothing fits a 1x1 box without wrapping: the search ends at size 0 and
    // the canvas stays empty.
    FontUtils::_calculateShrinkedSizeForString(*renderer, *shaped, 12, 1.0f, 1.0f, false, 0.0f, size);
    EXPECT_EQ(size, 0);
    FontDefinition tiny = def;
    tiny._dimensions = Size(1.0f, 1.0f);
    tiny._enableWrap = false;
    // The 1 by 1 canvas is still produced, with no covered pixels.
    const Bitmap nothing = render(text, tiny, Device::TextAlign::CENTER);
    ASSERT_EQ(nothing.width, 1);
    ASSERT_EQ(nothing.height, 1);
    EXPECT_EQ(inkCount(nothing), 0);

    // A negative starting size leaves no size to try: the output becomes -1 and the returned size
    // is zero. Rendering at that font size gives null data.
    const Size none =
        FontUtils::_calculateShrinkedSizeForString(*renderer, *shaped, -3, 100.0f, 100.0f, true, 0.0f, size);
    EXPECT_EQ(size, -1) << "sizes ran out";
    EXPECT_EQ(none.width, 0.0f);
    FontDefinition negative = def;
    negative._fontSize = -3;
    EXPECT_TRUE(render(text, negative, Device::TextAlign::CENTER).empty());
}

// White fill with a 4-pixel blue stroke. Pixels opaque in the stroked render but empty in the
// plain one must be pure stroke colour, and opaque plain pixels that are still white show the fill
// drawn on top. A stroke alpha of 0 must reproduce the plain render byte for byte.
TEST(TextBitmap, StrokedText)
{
    FontDefinition def = font(32);
    def._fontFillColor = Color3B(255, 255, 255);
    const Bitmap plain = render("Ox", def, Device::TextAlign::CENTER);

    def._stroke._strokeEnabled = true;
    def._stroke._strokeColor = Color3B(0, 0, 255);
    def._stroke._strokeSize = 4.0f;
    const Bitmap stroked = render("Ox", def, Device::TextAlign::CENTER);
    ASSERT_EQ(stroked.width, plain.width) << "a stroke does not change the measured size";
    ASSERT_EQ(stroked.height, plain.height);
    EXPECT_GT(inkCount(stroked), inkCount(plain));

    int strokeOnly = 0;
    int fillKept = 0;
    for (int y = 0; y < plain.height; ++y)
    {
        for (int x = 0; x < plain.width; ++x)
        {
            const unsigned char* p = plain.at(x, y);
            const unsigned char* s = stroked.at(x, y);
            if (p[3] == 0 && s[3] == 255)
            {
                // Outside the glyphs: stroke colour only.
                EXPECT_EQ(s[0], 0);
                EXPECT_EQ(s[2], 255);
                ++strokeOnly;
            }
            if (p[3] == 255 && s[0] == 255 && s[1] == 255 && s[2] == 255)
                ++fillKept;
        }
    }
    EXPECT_GT(strokeOnly, 20) << "the stroke reaches outside the glyph outlines";
    EXPECT_GT(fillKept, 20) << "the fill is drawn over the stroke";

    def._stroke._strokeAlpha = 0;
    EXPECT_EQ(render("Ox", def, Device::TextAlign::CENTER).pixels, plain.pixels) << "an invisible stroke";
}

// Red fill at alpha 128: green and blue stay 0 everywhere, red tracks alpha within 1 because the
// colour is premultiplied, and the most opaque pixel reaches exactly 128.
TEST(TextBitmap, ColourAlphaIsPremultiplied)
{
    FontDefinition def = font(24);
    def._fontFillColor = Color3B(255, 0, 0);
    def._fontAlpha = 128;
    const Bitmap b = render("Hi", def, Device::TextAlign::CENTER);
    ASSERT_FALSE(b.empty());
    int maxAlpha = 0;
    for (int y = 0; y < b.height; ++y)
    {
        for (int x = 0; x < b.width; ++x)
        {
            const unsigned char* p = b.at(x, y);
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 0);
            EXPECT_NEAR(p[0], p[3], 1) << "red at full strength equals alpha when premultiplied";
            maxAlpha = std::max<int>(maxAlpha, p[3]);
        }
    }
    EXPECT_EQ(maxAlpha, 128);
}

// Each failing input returns null data and leaves the sentinel outputs 11, 12 and false as they
// were. The inputs are null, empty or blank-only text, invalid UTF-8, font size 0 and a canvas
// 100000 wide.
TEST(TextBitmap, FailuresGiveEmptyDataAndLeaveTheOutputs)
{
    const FontDefinition def = font(20);
    struct Case
    {
        const char* label;
        const char* text;
        FontDefinition def;
    };
    FontDefinition zeroSize = def;
    zeroSize._fontSize = 0;
    FontDefinition huge = def;
    huge._dimensions = Size(100000.0f, 10.0f);
    const Case cases[] = {
        {"null text", nullptr, def},          {"empty text", "", def},          {"only blanks", "   ", def},
        {"invalid UTF-8", "ab\xff\xfe", def}, {"font size 0", "abc", zeroSize}, {"canvas too large", "abc", huge},
    };
    for (const auto& c : cases)
    {
        int width = 11;
        int height = 12;
        bool premultiplied = false;
        Data d = Device::getTextureDataForText(c.text, c.def, Device::TextAlign::CENTER, width, height, premultiplied);
        EXPECT_TRUE(d.isNull()) << c.label;
        EXPECT_EQ(width, 11) << c.label;
        EXPECT_EQ(height, 12) << c.label;
        EXPECT_FALSE(premultiplied) << c.label;
    }
}

// Each family name and font path in the list must resolve to some font and draw. monospace must
// resolve to the same family as DejaVu Sans Mono.
TEST(TextBitmap, FontNamesAndFilesResolve)
{
    auto* renderer = TextRenderer::getInstance();
    const char* names[] = {"Arial", "Helvetica", "Marker Felt", "monospace", "fonts/NoSuchFont.ttf", "x/y/Georgia.otf"};
    for (const char* name : names)
    {
        FontDefinition def = font(16);
        def._fontName = name;
        EXPECT_NE(renderer->fontWithName(name), TextRenderer::kNoFont) << name;
        EXPECT_FALSE(render("Text", def, Device::TextAlign::CENTER).empty()) << name;
    }
    EXPECT_EQ(renderer->familyName(renderer->fontWithName("monospace")),
              renderer->familyName(renderer->fontWithName("DejaVu Sans Mono")));

    // A font file of the game is loaded from the bundle through the file search.
    const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    std::ifstream in(kDejaVu, std::ios::binary);
    ASSERT_TRUE(in.good()) << "fonts-dejavu-core is not installed";
    std::stringstream bytes;
    bytes << in.rdbuf();
    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    bundle.write("fonts/game.ttf", bytes.str());
    // FileUtils is destroyed before the paths change, and again at the end, so the instance used
    // here sees the temporary bundle and later tests do not.
    FileUtils::destroyInstance();
    platform::setBundlePath(bundle.path());
    platform::setWritablePath(writable.path());

    FontDefinition fromFile = font(20);
    fromFile._fontName = "fonts/game.ttf";
    FontDefinition byFamily = font(20);
    byFamily._fontName = "DejaVu Serif";
    // The bundle font loaded by file name must draw exactly like the same face picked by family
    // name, and differently from the default sans face.
    const Bitmap a = render("Serif", fromFile, Device::TextAlign::CENTER);
    const Bitmap b = render("Serif", byFamily, Device::TextAlign::CENTER);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, render("Serif", font(20), Device::TextAlign::CENTER).pixels) << "not the sans face";
    FileUtils::destroyInstance();
}
