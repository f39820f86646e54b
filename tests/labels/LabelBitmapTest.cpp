// Bitmap-font and character-map labels: letters drawn from their cells, kerning,
// the draw paths with and without shadow, the bitmap font size, shrinking.
#include <string>

#include "LabelTestSupport.h"
#include "renderer/Texture2D.h"
#include "scene/FontAtlas.h"

using namespace tessera;
using namespace label_test;

namespace {

// One page: red left of x = 20, blue to x = 40, green beyond. "A" (red), "C"
// (blue) and "B" (green), 10 x 20 each, advancing 12; "A" then "C" kerned by
// -2. Line height 32, size 32.
const char* const kFnt = "info face=\"Test\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 "
                         "aa=1 padding=0,0,0,0 spacing=1,1\n"
                         "common lineHeight=32 base=26 scaleW=64 scaleH=64 pages=1 packed=0\n"
                         "page id=0 file=\"page0.png\"\n"
                         "chars count=4\n"
                         "char id=65 x=0 y=0 width=10 height=20 xoffset=0 yoffset=6 xadvance=12 page=0 chnl=15\n"
                         "char id=66 x=40 y=0 width=10 height=20 xoffset=0 yoffset=6 xadvance=12 page=0 chnl=15\n"
                         "char id=67 x=20 y=0 width=10 height=20 xoffset=0 yoffset=6 xadvance=12 page=0 chnl=15\n"
                         "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
                         "kernings count=1\n"
                         "kerning first=65 second=67 amount=-2\n";

// LabelBitmapTest adds helpers that write the font files into the test bundle and build a
// positioned label.
struct LabelBitmapTest : LabelGLTest
{
    // kFnt puts the cells of "A", "C" and "B" at x 0, 20 and 40, so each cell falls inside one
    // colour band of this page. Each call writes both files again and returns the description's
    // path.
    std::string bitmapFont()
    {
        writePng("page0.png", 64, 64, [](int x, int) { return x < 20 ? kRed : x < 40 ? kBlue : kGreen; });
        return writeFile("test.fnt", kFnt);
    }

    // Four cells of 10 x 20: "0" red, "1" green, "2" blue, "3" white.
    std::string charMap()
    {
        // Cell i covers x 10i to 10i + 9, so x / 10 picks its colour. x runs 0..39, so the index
        // stays in 0..3.
        return writePng("digits.png", 40, 20, [](int x, int) {
            static const Pixel colours[] = {kRed, kGreen, kBlue, kWhite};
            return colours[x / 10];
        });
    }

    // Anchor zero at (10, 10) puts the label's lower-left corner there, so a screen pixel equals
    // 10 plus the label-local coordinate. If the font fails to load, the test fails but the label
    // is still returned.
    ProbeLabel* bitmapLabel(const std::string& text)
    {
        ProbeLabel* label = ProbeLabel::create();
        EXPECT_TRUE(label->setBMFontFilePath(bitmapFont()));
        label->setString(text);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(10, 10);
        return label;
    }
};

} // namespace

TEST_F(LabelBitmapTest, BitmapFontDrawsItsLettersInOneQuadCommand)
{
    ProbeLabel* label = bitmapLabel("ABC");
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    // The width 36 is three advances of 12. The height is the line height, 32.
    EXPECT_EQ(label->getContentSize(), Size(36, 32));
    EXPECT_EQ(label->pages(), 1u);
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    render(label);
    // Letters stand 6 below the top of a 32-high line: y 16..36 on screen.
    EXPECT_EQ(readPixel(15, 25), kRed);
    // "B" follows "A" at advance 12, so 10 + 12 + 5 is the middle of its green cell.
    EXPECT_EQ(readPixel(10 + 12 + 5, 25), kGreen);
    EXPECT_EQ(readPixel(10 + 24 + 5, 25), kBlue);
    EXPECT_EQ(readPixel(15, 12), kBlack);
    // All three letters come from page 0, so they go out as one batch.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u);
}

TEST_F(LabelBitmapTest, KerningAndMissingLetters)
{
    ProbeLabel* kerned = bitmapLabel("AC");
    // Reading the content size runs the layout that letterPosition reports.
    kerned->getContentSize();
    // "A" advances 12 and the A-C kerning of -2 applies, so "C" starts at local x 10 (not screen
    // x).
    EXPECT_EQ(kerned->letterPosition(1).x, 10.0f);

    ProbeLabel* missing = bitmapLabel("AZA");
    const std::string log = captureLog([&] { missing->getContentSize(); });
    EXPECT_NE(log.find("LabelTextFormatter error: can't find letter definition in font file for letter: 0x5a"),
              std::string::npos)
        << log;
    // "Z" is logged and takes no room, so the second "A" starts right after the first, at 12.
    EXPECT_EQ(missing->letterPosition(2).x, 12.0f);
}

TEST_F(LabelBitmapTest, ShadowDrawsThroughTheCustomCommandInTheShadowColour)
{
    ProbeLabel* label = bitmapLabel("A");
    // The shadow tints the glyph's texels: red glyph, half-red shadow.
    label->enableShadow(Color4B(128, 255, 255, 255), Size(6, -6));
    // With a shadow, the label draws through a program that applies the model-view-projection
    // matrix.
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    render(label);
    EXPECT_EQ(readPixel(15, 25), kRed);
    // Right of the letter and below it only the shadow shows.
    const Pixel shadow = readPixel(10 + 10 + 3, 14);
    EXPECT_NEAR(shadow[0], 128, 2);
    EXPECT_EQ(shadow[1], 0);
    // The letters keep their own colour after the shadow pass.
    render(label);
    EXPECT_EQ(readPixel(15, 25), kRed);

    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    render(label);
    // The same pixel is background once the shadow is gone.
    EXPECT_EQ(readPixel(10 + 10 + 3, 14), kBlack);
}

TEST_F(LabelBitmapTest, BitmapFontSizeScalesTheLetters)
{
    ProbeLabel* label = bitmapLabel("AB");
    EXPECT_EQ(label->getBMFontSize(), 32.0f);
    // Two advances of 12 give 24, and the height is the 32 line.
    EXPECT_EQ(label->getContentSize(), Size(24, 32));
    label->setBMFontSize(64);
    EXPECT_EQ(label->getBMFontSize(), 64.0f);
    EXPECT_EQ(label->getRenderingFontSize(), 64.0f);
    // At 64, everything doubles: 2 × (24, 32) = (48, 64). Each letter sprite's scale is 64 / 32 =
    // 2.
    EXPECT_EQ(label->getContentSize(), Size(48, 64));
    EXPECT_EQ(label->getLineHeight(), 64.0f);
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getScale(), 2.0f);
    render(label);
    // "B" now spans 24..44 across, 12..52 up, from x = 10.
    EXPECT_EQ(readPixel(10 + 24 + 18, 10 + 14), kGreen);
}

TEST_F(LabelBitmapTest, BitmapFontShrinksToItsBox)
{
    ProbeLabel* label = bitmapLabel("ABC");
    // A 20-wide box without wrapping cannot hold the 36-wide "ABC". SHRINK then has to lower the
    // bitmap font size.
    label->setDimensions(20, 32);
    label->enableWrap(false);
    label->setOverflow(Label::Overflow::SHRINK);
    label->getContentSize();
    EXPECT_LT(label->getBMFontSize(), 32.0f);
    // Shrinking must not drop a letter: quads on the first two pages still total three.
    EXPECT_EQ(label->quads(0) + label->quads(1), 3);
}

TEST_F(LabelBitmapTest, UnloadableFontsFailCreation)
{
    EXPECT_EQ(Label::createWithBMFont("missing.fnt", "A"), nullptr);
    EXPECT_EQ(Label::createWithCharMap("missing.png", 10, 20, '0'), nullptr);
    EXPECT_EQ(Label::createWithCharMap("missing.plist"), nullptr);
    EXPECT_EQ(Label::createWithTTF("A", "missing.ttf", 20), nullptr);
    EXPECT_EQ(Label::createWithTTF(TTFConfig("missing.ttf", 20), "A"), nullptr);

    // A font that fails later empties the label (back to the system font).
    Label* label = Label::createWithBMFont(bitmapFont(), "AB");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->setBMFontFilePath("missing.fnt"));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getFontAtlas(), nullptr);
}

TEST_F(LabelBitmapTest, CharacterMapDrawsItsCells)
{
    ProbeLabel* label = ProbeLabel::create();
    ASSERT_TRUE(label->setCharMap(charMap(), 10, 20, '0'));
    // "3210" maps to cells 3, 2, 1, 0, hence the reversed expected colours.
    label->setString("3210");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(10, 10);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::CHARMAP);
    // Four cells of 10 × 20 side by side.
    EXPECT_EQ(label->getContentSize(), Size(40, 20));
    render(label);
    const Pixel expected[] = {kWhite, kBlue, kGreen, kRed};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readPixel(10 + i * 10 + 5, 20), expected[i]) << "cell " << i;

    // Shrinking is refused for character maps.
    label->setOverflow(Label::Overflow::SHRINK);
    EXPECT_EQ(label->getOverflow(), Label::Overflow::NONE);
    // For a character map, the rendering size is the cell height, 20.
    EXPECT_EQ(label->getRenderingFontSize(), 20.0f);
}

TEST_F(LabelBitmapTest, CharacterMapFromTextureAndDescription)
{
    const std::string image = charMap();
    Texture2D* texture = director->getTextureCache()->addImage(image);
    ASSERT_NE(texture, nullptr);
    // Starting at 'a', "dcba" reads cells 3..0, four cells wide.
    Label* fromTexture = Label::createWithCharMap(texture, 10, 20, 'a');
    ASSERT_NE(fromTexture, nullptr);
    fromTexture->setString("dcba");
    EXPECT_EQ(fromTexture->getContentSize(), Size(40, 20));

    // firstChar 48 is '0' in ASCII, so "01" reads the first two cells.
    writeFile("digits.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>textureFilename</key><string>digits.png</string>"
                              "<key>itemWidth</key><integer>10</integer><key>itemHeight</key><integer>20</integer>"
                              "<key>firstChar</key><integer>48</integer></dict></plist>\n");
    Label* fromDescription = Label::createWithCharMap(bundle.file("digits.plist"));
    ASSERT_NE(fromDescription, nullptr);
    fromDescription->setString("01");
    fromDescription->setAnchorPoint(Vec2::ZERO);
    render(fromDescription);
    // Without a position, the label sits at the origin: "0" covers x 0..10 and "1" covers x
    // 10..20.
    EXPECT_EQ(readPixel(5, 10), kRed);
    EXPECT_EQ(readPixel(15, 10), kGreen);
}
