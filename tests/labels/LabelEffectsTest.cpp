// Effects of outline-font labels by pixel: text colour, outline, shadow,
// glow, bold, underline, strike-through, italics, and their removal.
#include <cstring>
#include <string>

#include "LabelTestSupport.h"
#include "scene/DrawNode.h"

using namespace tessera;
using namespace label_test;

namespace {

// LabelEffectsTest places an outline-font "A" at a known spot and counts pixels by colour.
struct LabelEffectsTest : LabelGLTest
{
    // "A" (10 x 20 at 64 px) drawn with its origin at (20, 20): the glyph box
    // covers x 20..30 and y 36..56 (the baseline 16 above the origin).
    ProbeLabel* make(const std::string& text = "A")
    {
        // The label is anchored at its lower-left corner, so the glyph box given above is in
        // screen pixels.
        ProbeLabel* label = ProbeLabel::createWithTTF(boxFont(), kBoxSize, text);
        EXPECT_NE(label, nullptr);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(20, 20);
        return label;
    }

    // Compares only the first three channels, each within the tolerance.
    static bool isColour(const Pixel& p, const Pixel& expected, int tolerance = 8)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(p[i] - expected[i]) > tolerance)
                return false;
        return true;
    }

    // Scans the half-open rectangle [x0, x1) × [y0, y1) one readPixel at a time and counts the
    // matches.
    static int count(int x0, int y0, int x1, int y1, const Pixel& colour)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += isColour(readPixel(x, y), colour) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(LabelEffectsTest, TextColourTintsTheGlyphs)
{
    ProbeLabel* label = make();
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_LABEL_NORMAL);
    render(label);
    EXPECT_EQ(readPixel(25, 46), kWhite);
    // y 30 is below the glyph box (y 36..56), and x 35 is right of it (x 20..30).
    EXPECT_EQ(readPixel(25, 30), kBlack);
    EXPECT_EQ(readPixel(35, 46), kBlack);

    label->setTextColor(Color4B(255, 0, 0, 255));
    render(label);
    EXPECT_EQ(readPixel(25, 46), kRed);
    // The node colour multiplies in as well.
    label->setColor(Color3B(255, 255, 0));
    render(label);
    // Red text times node colour (255, 255, 0) keeps red. Node colour (0, 255, 0) zeroes the only
    // lit channel, so the pixel goes black.
    EXPECT_EQ(readPixel(25, 46), kRed);
    label->setColor(Color3B(0, 255, 0));
    render(label);
    EXPECT_EQ(readPixel(25, 46), kBlack);
}

TEST_F(LabelEffectsTest, OutlineRingsTheGlyphInItsColour)
{
    ProbeLabel* label = make();
    label->enableOutline(Color4B(255, 0, 0, 255), 3);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 3);
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_LABEL_OUTLINE);
    render(label);
    // Find the glyph: the middle row of the lit area, white inside, red at the rim.
    int left = -1, right = -1, row = -1;
    // The first row holding at least six white pixels is near the glyph top. Eight rows further up
    // is well inside the glyph.
    for (int y = 0; y < kViewHeight && row < 0; ++y)
        if (count(0, y, kViewWidth, y + 1, kWhite) >= 6)
            row = y + 8;
    ASSERT_GE(row, 0);
    for (int x = 0; x < kViewWidth; ++x)
    {
        const Pixel p = readPixel(x, row);
        // A pixel counts as lit when red or green is above 40. That catches the red rim as well as
        // the white middle.
        if (p[0] > 40 || p[1] > 40)
        {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    ASSERT_GE(left, 0);
    EXPECT_TRUE(isColour(readPixel(left, row), kRed, 60)) << int(readPixel(left, row)[1]);
    EXPECT_TRUE(isColour(readPixel(right, row), kRed, 60));
    EXPECT_TRUE(isColour(readPixel((left + right) / 2, row), kWhite));
    // The lit run must reach 14 pixels: the 10-wide glyph plus the ring on both sides.
    EXPECT_GE(right - left + 1, 10 + 4) << "the ring widens the glyph";

    // A size below one changes only the colour; removing goes back to plain glyphs.
    label->enableOutline(Color4B(0, 0, 255, 255));
    EXPECT_EQ(label->getOutlineSize(), 3.0f);
    EXPECT_EQ(label->getEffectColor(), Color4F(0, 0, 1, 1));
    label->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_LABEL_NORMAL);

    // Without an outline a size below one does nothing.
    ProbeLabel* plain = make();
    // A size of 0 with no outline enabled leaves the label as it was.
    plain->enableOutline(Color4B::RED, 0);
    EXPECT_EQ(plain->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(LabelEffectsTest, ShadowIsDrawnUnderTheTextAtItsOffset)
{
    ProbeLabel* label = make();
    label->enableShadow(Color4B(0, 0, 255, 255), Size(6, -6));
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(6, -6));
    EXPECT_EQ(label->getShadowBlurRadius(), 0.0f);
    render(label);
    // The shadow at (6, -6) covers x 26..36 and y 30..50. (25, 46) is in the glyph, which is drawn
    // over the shadow.
    EXPECT_EQ(readPixel(25, 46), kWhite);
    EXPECT_EQ(readPixel(33, 32), kBlue) << "right of and below the glyph: only the shadow";
    EXPECT_EQ(readPixel(22, 54), kWhite);
    // (22, 33) is below the glyph (from y 36) and left of the shadow (from x 26).
    EXPECT_EQ(readPixel(22, 33), kBlack);

    label->disableEffect(LabelEffect::SHADOW);
    render(label);
    EXPECT_EQ(readPixel(33, 32), kBlack);
}

TEST_F(LabelEffectsTest, GlowSwitchesToADistanceFieldAtlas)
{
    ProbeLabel* label = make();
    FontAtlas* plainAtlas = label->getFontAtlas();
    label->enableGlow(Color4B(0, 255, 0, 255));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    // Glow needs a distance-field atlas, so the label swaps to a different atlas object.
    EXPECT_NE(label->getFontAtlas(), plainAtlas);
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW);
    render(label);
    // Distance-field edges are soft, so the tolerance is wider.
    EXPECT_TRUE(isColour(readPixel(25, 46), kWhite, 30));
    EXPECT_GT(count(10, 26, 40, 66, kGreen) + litIn(31, 36, 34, 56), 0) << "a green halo around the glyph";

    label->disableEffect(LabelEffect::GLOW);
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL);

    // Glow is for outline fonts only.
    writePng("cells.png", 20, 20, [](int, int) { return kWhite; });
    Label* map = Label::createWithCharMap(bundle.file("cells.png"), 10, 20, '0');
    ASSERT_NE(map, nullptr);
    // A character-map label ignores glow and stays NORMAL.
    map->enableGlow(Color4B::GREEN);
    EXPECT_EQ(map->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(LabelEffectsTest, BoldThickensAndWidensUntilRemoved)
{
    ProbeLabel* label = make("AB");
    // "A" advances 11 and "B" advances 12.
    EXPECT_EQ(label->getContentSize().width, 23.0f);
    label->enableBold();
    label->enableBold();
    EXPECT_TRUE(label->isShadowEnabled());
    // Bold adds 1 of kerning the first time only, so each of the two letters gains 1: 23 becomes
    // 25.
    EXPECT_EQ(label->getAdditionalKerning(), 1.0f) << "once, however often asked";
    EXPECT_EQ(label->getContentSize().width, 25.0f);
    render(label);
    // The glyph ends at x 30. Bold's shadow lights that column but not x 31.
    EXPECT_GT(readPixel(30, 46)[0], 150) << "the white shadow a fraction right of the glyph";
    EXPECT_EQ(readPixel(31, 46), kBlack);

    label->enableUnderline();
    label->enableItalics();
    // With no argument, disableEffect also clears bold, underline and italics, and the width
    // returns to 23.
    label->disableEffect();
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getAdditionalKerning(), 0.0f);
    EXPECT_EQ(label->underline(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 0);
    EXPECT_EQ(label->getRotationSkewX(), 0.0f);
    EXPECT_EQ(label->getContentSize().width, 23.0f);
}

TEST_F(LabelEffectsTest, UnderlineAndStrikethroughAreDrawnLines)
{
    ProbeLabel* label = make("AB");
    label->enableUnderline();
    ASSERT_NE(label->underline(), nullptr);
    EXPECT_EQ(label->underline()->getLocalZOrder(), 100000);
    render(label);
    // The underline runs along the bottom of the line (the label's origin), 23 long.
    const int under = std::max(litInRow(19, 20, 43), litInRow(20, 20, 43));
    EXPECT_GE(under, 21);
    // Row 52 left of the label must stay dark, so the line does not run past the text's start.
    EXPECT_EQ(litInRow(52, 0, 19), 0);

    ProbeLabel* struck = make("AB");
    struck->enableStrikethrough();
    EXPECT_NE(struck->underline(), nullptr);
    render(struck);
    EXPECT_EQ(std::max(litInRow(19, 44, 60), litInRow(20, 44, 60)), 0);
    // Half a line up (32): through the letters, and past their right edge.
    EXPECT_GE(std::max(litInRow(51, 20, 43), litInRow(52, 20, 43)), 21);
    struck->disableEffect(LabelEffect::STRIKETHROUGH);
    // The strike line uses the same node as the underline, and removing it frees that node.
    EXPECT_EQ(struck->underline(), nullptr);
}

TEST_F(LabelEffectsTest, StyleFlagsOfTheConfigurationApply)
{
    ProbeLabel* label = ProbeLabel::create();
    // With the last four flags set, the label comes out skewed, bold (shadow plus 1 kerning) and
    // underlined.
    ASSERT_TRUE(label->setTTFConfig(
        TTFConfig(boxFont(), kBoxSize, GlyphCollection::DYNAMIC, nullptr, false, 0, true, true, true, true)));
    EXPECT_EQ(label->getRotationSkewX(), 12.0f);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getAdditionalKerning(), 1.0f);
    EXPECT_NE(label->underline(), nullptr);
    label->disableEffect(LabelEffect::ITALICS);
    EXPECT_EQ(label->getRotationSkewX(), 0.0f);
}

TEST_F(LabelEffectsTest, ConfigurationKeepsItsOwnGlyphText)
{
    TTFConfig config(boxFont(), kBoxSize, GlyphCollection::CUSTOM);
    {
        // The string is overwritten and then destroyed, yet customGlyphs still reads "ABC". So
        // assignment keeps its own copy.
        std::string glyphs = "ABC";
        config.customGlyphs = glyphs.c_str();
        glyphs.assign("XYZXYZXYZXYZXYZXYZXYZXYZ");
    }
    ASSERT_NE(static_cast<const char*>(config.customGlyphs), nullptr);
    EXPECT_STREQ(config.customGlyphs, "ABC");
    // A copied config keeps its own text, which later assignments to the source do not change.
    const TTFConfig copy = config;
    config.customGlyphs = "D";
    EXPECT_STREQ(copy.customGlyphs, "ABC");
    config.customGlyphs = nullptr;
    EXPECT_EQ(static_cast<const char*>(config.customGlyphs), nullptr);

    ProbeLabel* label = ProbeLabel::create();
    ASSERT_TRUE(label->setTTFConfig(copy));
    EXPECT_STREQ(label->getTTFConfig().customGlyphs, "ABC");
}
