// System-font labels: the whole text drawn by the platform text renderer
// into one texture shown by an inner sprite, with an optional shadow sprite.
#include <algorithm>
#include <string>

#include "LabelTestSupport.h"
#include "scene/DrawNode.h"

using namespace tessera;
using namespace label_test;

namespace {

// Adds one helper to the shared fixture. Each test builds its system-font label through it, so
// every label starts at the same place on screen.
struct LabelSystemFontTest : LabelGLTest
{
    // Builds a system-font label with a default size of 24, its anchor at the bottom left and its
    // position at (10, 10). Under the fixture's 2D projection, its content box therefore starts at
    // window pixel (10, 10), and the pixel checks below rely on that offset.
    ProbeLabel* make(const std::string& text, float size = 24)
    {
        ProbeLabel* label = ProbeLabel::create();
        label->setSystemFontName("DejaVu Sans");
        label->setSystemFontSize(size);
        label->setString(text);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(10, 10);
        return label;
    }
};

} // namespace

TEST_F(LabelSystemFontTest, TextIsDrawnIntoOneSprite)
{
    ProbeLabel* label = make("Hello");
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    const Size size = label->getContentSize();
    EXPECT_GT(size.width, 30.0f);
    EXPECT_GT(size.height, 20.0f);
    EXPECT_TRUE(label->hasTextSprite());
    // The text is one texture rather than per-letter sprites, so no letter 0 exists. The line
    // height reads 0 for this label type.
    EXPECT_EQ(label->getLetter(0), nullptr);
    EXPECT_EQ(label->getLineHeight(), 0.0f);
    EXPECT_EQ(label->getRenderingFontSize(), 24.0f);

    label->setTextColor(Color4B(255, 0, 0, 255));
    render(label);
    // Counts lit pixels only inside the content box, shifted by the (10, 10) position.
    const int lit = litIn(10, 10, 10 + static_cast<int>(size.width), 10 + static_cast<int>(size.height));
    EXPECT_GT(lit, 50);
    // Assumes "Hello" at 24 ends before x = 100, so anything lit past that point would be stray
    // drawing.
    EXPECT_EQ(litIn(100, 0, kViewWidth, kViewHeight), 0);
    // The text colour is drawn in: no green or blue anywhere.
    bool onlyRed = true;
    // Scans every pixel of the box and requires green and blue under 30. Grey or white edge pixels
    // would fail, which shows the red is part of the texture rather than a tint over white.
    for (int y = 10; y < 10 + static_cast<int>(size.height); ++y)
        for (int x = 10; x < 10 + static_cast<int>(size.width); ++x)
        {
            const Pixel p = readPixel(x, y);
            onlyRed = onlyRed && p[1] < 30 && p[2] < 30;
        }
    EXPECT_TRUE(onlyRed);
}

TEST_F(LabelSystemFontTest, LinesOfTheTextAreCounted)
{
    const struct
    {
        const char* text;
        int lines;
    } cases[] = {{"", 0}, {"a", 1}, {"a\nb", 2}, {"a\nb\n", 2}, {"a\n\nb", 3}};
    for (const auto& c : cases)
    {
        ProbeLabel* label = make(c.text);
        EXPECT_EQ(label->getStringNumLines(), c.lines) << c.text;
    }
    // Two lines must be more than one and a half times the height of one line.
    EXPECT_GT(make("a\nb")->getContentSize().height, make("a")->getContentSize().height * 1.5f);
}

TEST_F(LabelSystemFontTest, SettingsForGlyphLabelsAreRefusedOrIgnored)
{
    ProbeLabel* label = make("Hi");
    // captureLog returns only what the call prints to stdout. The expected text includes its
    // trailing newline, and the kerning stays at 0.
    const std::string log = captureLog([&] { label->setAdditionalKerning(5); });
    EXPECT_EQ(log, "Label::setAdditionalKerning not supported on LabelType::STRING_TEXTURE\n");
    EXPECT_EQ(label->getAdditionalKerning(), 0.0f);
}

TEST_F(LabelSystemFontTest, ShadowSpriteIsDrawnBehindAtTheOffset)
{
    // "II" at 32 gives two thin bars, so the shadow and the text overlap little and both colours
    // can be counted.
    ProbeLabel* label = make("II", 32);
    label->getContentSize();
    label->enableShadow(Color4B(0, 0, 255, 255), Size(5, -5));
    ASSERT_NE(label->shadowSprite(), nullptr);
    // The shadow sprite's position is the offset itself, (5, -5), in the label's own space.
    EXPECT_EQ(label->shadowSprite()->getPosition(), Vec2(5, -5));
    render(label);
    int blue = 0, white = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const Pixel p = readPixel(x, y);
            // Strong blue with little red is the shadow. High red and blue together is the text in
            // its default white; more than 20 pixels of each are required.
            blue += p[2] > 200 && p[0] < 50 ? 1 : 0;
            white += p[0] > 200 && p[2] > 200 ? 1 : 0;
        }
    EXPECT_GT(blue, 20);
    EXPECT_GT(white, 20);

    // Moving the shadow keeps the sprite; a new colour draws a new one.
    Sprite* shadow = label->shadowSprite();
    // Changing only the offset moves the existing sprite rather than replacing it.
    label->enableShadow(Color4B(0, 0, 255, 255), Size(2, -2));
    EXPECT_EQ(label->shadowSprite(), shadow);
    EXPECT_EQ(shadow->getPosition(), Vec2(2, -2));
    // The test only requires a shadow sprite to exist after the colour change; it does not check
    // whether it is a new object.
    label->enableShadow(Color4B(0, 255, 0, 255), Size(2, -2));
    EXPECT_NE(label->shadowSprite(), nullptr);
    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_EQ(label->shadowSprite(), nullptr);
    EXPECT_FALSE(label->isShadowEnabled());
}

TEST_F(LabelSystemFontTest, UnderlineRunsUnderTheSprite)
{
    ProbeLabel* label = make("Hello", 24);
    label->enableUnderline();
    ASSERT_NE(label->underline(), nullptr);
    const Size size = label->getContentSize();
    render(label);
    // One line across the sprite's width on its bottom edge (y = 10 on screen).
    const int width = static_cast<int>(size.width);
    // The line may land on row 9 or row 10 around the sprite's bottom edge at y = 10. It must
    // cover all but 4 pixels of the width.
    EXPECT_GT(std::max(litInRow(9, 10, 10 + width), litInRow(10, 10, 10 + width)), width - 4);
    // Nothing is drawn more than two rows below the label.
    EXPECT_EQ(litIn(0, 0, kViewWidth, 8), 0);
}

TEST_F(LabelSystemFontTest, FontDefinitionsGoBothWays)
{
    FontDefinition definition;
    definition._fontName = "DejaVu Sans";
    definition._fontSize = 20;
    definition._alignment = TextHAlignment::RIGHT;
    definition._vertAlignment = TextVAlignment::BOTTOM;
    definition._dimensions = Size(100, 40);
    definition._fontFillColor = Color3B(10, 20, 30);
    definition._fontAlpha = 200;
    definition._stroke._strokeEnabled = true;
    // Stroke is enabled but with size 0. The expectations below show this gives the NORMAL effect
    // and reads back as a disabled stroke.
    definition._stroke._strokeSize = 0; // enabled but of no size: no outline
    ProbeLabel* label = ProbeLabel::create();
    label->setFontDefinition(definition);
    label->setString("x");
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    // The 3-byte fill colour and the separate alpha of 200 combine into one RGBA text colour.
    EXPECT_EQ(label->getTextColor(), Color4B(10, 20, 30, 200));
    EXPECT_EQ(label->getDimensions(), Size(100, 40));

    const FontDefinition back = label->_getFontDefinition();
    EXPECT_EQ(back._fontName, "DejaVu Sans");
    EXPECT_EQ(back._fontSize, 20);
    EXPECT_EQ(back._alignment, TextHAlignment::RIGHT);
    EXPECT_EQ(back._vertAlignment, TextVAlignment::BOTTOM);
    EXPECT_EQ(back._dimensions, Size(100, 40));
    EXPECT_EQ(back._fontAlpha, 200);
    EXPECT_FALSE(back._stroke._strokeEnabled);
    EXPECT_FALSE(back._shadow._shadowEnabled);

    definition._stroke._strokeSize = 2.7f;
    definition._stroke._strokeColor = Color3B(255, 0, 0);
    definition._shadow._shadowEnabled = true;
    definition._shadow._shadowOpacity = 0.5f;
    definition._shadow._shadowOffset = Size(3, -3);
    label->setFontDefinition(definition);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    // A stroke of 2.7 reads back as an outline of 2, so the size is cut to a whole number.
    EXPECT_EQ(label->getOutlineSize(), 2.0f);
    EXPECT_TRUE(label->isShadowEnabled());
    // A shadow opacity of 0.5 becomes an alpha of 127/255: 0.5 × 255 = 127.5, cut to 127.
    EXPECT_EQ(label->getShadowColor().a, 127.0f / 255.0f);
    const FontDefinition stroked = label->_getFontDefinition();
    EXPECT_TRUE(stroked._stroke._strokeEnabled);
    EXPECT_EQ(stroked._stroke._strokeSize, 2.0f);
    EXPECT_EQ(stroked._stroke._strokeColor, Color3B(255, 0, 0));
    EXPECT_GT(label->getContentSize().width, 0.0f);
}
