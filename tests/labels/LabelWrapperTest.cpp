// The older label interfaces on top of Label: LabelBMFont (bitmap font) and
// LabelTTF (system font).
#include <string>

#include "LabelTestSupport.h"
#include "scene/LabelBMFont.h"
#include "scene/LabelTTF.h"

using namespace tessera;
using namespace label_test;

namespace {

// Two-glyph font in the text format LabelBMFont reads: ids 65 and 66 are the 'A' and 'B' the tests
// type. Each is 10 by 20 with an xadvance of 12, and the line height is 32. So "AB" measures 24 by
// 32 and "ABAB" measures 48 by 32, the sizes the tests expect.
const char* const kFnt = "info face=\"Test\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 "
                         "aa=1 padding=0,0,0,0 spacing=1,1\n"
                         "common lineHeight=32 base=26 scaleW=64 scaleH=64 pages=1 packed=0\n"
                         "page id=0 file=\"page.png\"\n"
                         "chars count=2\n"
                         "char id=65 x=0 y=0 width=10 height=20 xoffset=0 yoffset=6 xadvance=12 page=0 chnl=15\n"
                         "char id=66 x=20 y=0 width=10 height=20 xoffset=0 yoffset=6 xadvance=12 page=0 chnl=15\n";

// LabelTTF with its dirty flag readable.
class ProbeTTF : public LabelTTF
{
public:
    // Builds the probe through createWith with a nothrow new. The && means initWithString runs
    // only if the base init succeeded. Callers still assert the result is non-null.
    static ProbeTTF* create(const std::string& text, const std::string& font, float size)
    {
        return createWith(new (std::nothrow) ProbeTTF(),
                          [&](ProbeTTF* label) { return label->init() && label->initWithString(text, font, size); });
    }
    // Reads the protected _contentDirty. Tests expect it set after creation and after
    // size-changing setters, and cleared once a render has visited the label.
    bool dirty() const { return _contentDirty; }
};

struct LabelWrapperTest : LabelGLTest
{
    // The page image must be named page.png to match the page line in kFnt, and it is all white so
    // glyph pixels read as kWhite. The returned path is what getFntFile later reports.
    std::string bitmapFont()
    {
        writePng("page.png", 64, 64, [](int, int) { return kWhite; });
        return writeFile("test.fnt", kFnt);
    }
};

} // namespace

TEST_F(LabelWrapperTest, BitmapWrapperForwardsToItsLabel)
{
    const std::string fnt = bitmapFont();
    // A width of 0 sets no wrapping, so the text stays on one line.
    LabelBMFont* label = LabelBMFont::create("AB", fnt, 0, TextHAlignment::CENTER);
    ASSERT_NE(label, nullptr);
    Label* inner = label->getRenderLabel();
    ASSERT_NE(inner, nullptr);
    // The wrapper's only child is the inner Label. That label is anchored at zero, so the
    // wrapper's middle anchor alone places the text.
    EXPECT_EQ(label->getChildrenCount(), 1);
    EXPECT_EQ(inner->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(label->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    EXPECT_TRUE(label->isCascadeOpacityEnabled());
    // 2 glyphs times an xadvance of 12 gives 24; the height is the line height of 32.
    EXPECT_EQ(label->getContentSize(), Size(24, 32));
    EXPECT_EQ(inner->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->getFntFile(), fnt);

    label->setString("ABAB");
    EXPECT_EQ(label->getString(), "ABAB");
    // Node::getContentSize skips any override, which shows the stored size was updated by
    // setString itself: 4 times 12 = 48.
    EXPECT_EQ(label->Node::getContentSize(), Size(48, 32)) << "the content size follows at once";
    // A maximum width of 30 holds two glyphs (24) but not three (36). "ABAB" therefore wraps into
    // two lines of 32, giving a height of 64.
    label->setWidth(30);
    EXPECT_EQ(inner->getMaxLineWidth(), 30.0f);
    EXPECT_EQ(label->Node::getContentSize().height, 64.0f);

    // getChildByTag hands out letters.
    Node* letter = label->getChildByTag(1);
    ASSERT_NE(letter, nullptr);
    // Child tags and getLetter indices agree, so both reach the same letter sprite.
    EXPECT_EQ(letter, inner->getLetter(1));
    EXPECT_EQ(label->getLetter(1), letter);

    // Colour goes to the inner label only.
    label->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(inner->getColor(), Color3B(255, 0, 0));
    // The wrapper's own colour stays white, so inherited colour is not applied twice.
    EXPECT_EQ(label->Node::getColor(), Color3B::WHITE);

    label->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(inner->getBlendFunc(), BlendFunc::ADDITIVE);
    label->setOpacityModifyRGB(true);
    EXPECT_TRUE(label->isOpacityModifyRGB());

    // A node that was never tagged reports a tag of -1.
    EXPECT_EQ(label->getDescription(), "<LabelBMFont | Tag = -1, Label = 'ABAB'>");

    // The same file again leaves the label alone.
    label->setFntFile(fnt);
    EXPECT_EQ(label->getString(), "ABAB");

    // A font file that cannot be read makes create return null, not an empty label.
    EXPECT_EQ(LabelBMFont::create("AB", "missing.fnt"), nullptr);
}

TEST_F(LabelWrapperTest, BitmapWrapperDraws)
{
    LabelBMFont* label = LabelBMFont::create("AB", bitmapFont());
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    // With anchor zero at (10, 10), 'A' spans x 10 to 20 and 'B' starts 12 later at 22. Pixel 15
    // falls in 'A', 27 in 'B', and 21 in the gap between them.
    label->setPosition(10, 10);
    render(label);
    EXPECT_EQ(readPixel(15, 25), kWhite);
    EXPECT_EQ(readPixel(27, 25), kWhite);
    EXPECT_EQ(readPixel(21, 25), kBlack);
}

TEST_F(LabelWrapperTest, SystemFontWrapperForwardsAndFollowsOnVisit)
{
    ProbeTTF* label = ProbeTTF::create("Hi", "DejaVu Sans", 20);
    ASSERT_NE(label, nullptr);
    Label* inner = label->getRenderLabel();
    // Creation leaves the wrapper dirty until the first visit copies the inner label's size.
    EXPECT_TRUE(label->dirty());
    EXPECT_EQ(inner->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getFontName(), "DejaVu Sans");
    EXPECT_EQ(label->getFontSize(), 20.0f);
    EXPECT_EQ(label->getDescription(), "<LabelTTF | FontName = DejaVu Sans, FontSize = 20.000000, Label = 'Hi'>");
    EXPECT_TRUE(label->isCascadeColorEnabled());

    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(100, 50);
    render(label);
    // The visit during render synced the size and cleared the flag.
    EXPECT_FALSE(label->dirty());
    const Size size = label->Node::getContentSize();
    EXPECT_GT(size.width, 10.0f);
    EXPECT_EQ(size, inner->getContentSize());
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    // At (100, 50) with anchor zero, the text lies right of the origin and nothing lies left of
    // it. The flipped case below swaps the two boxes.
    EXPECT_GT(litIn(100, 50, 100 + w, 50 + h), 10);
    EXPECT_EQ(litIn(100 - w, 50, 100, 50 + h), 0);

    // Flipped: the inner label's scale mirrors the text to the left of the origin.
    label->setFlippedX(true);
    // Flipping is done by mirroring the inner label with a scale of -1, not by changing the
    // wrapper's own scale.
    EXPECT_EQ(inner->getScaleX(), -1.0f);
    render(label);
    EXPECT_EQ(litIn(100, 50, 100 + w, 50 + h), 0);
    EXPECT_GT(litIn(100 - w, 50, 100, 50 + h), 10);
    label->setFlippedX(false);

    // A fill colour changes no size: nothing to follow on the next visit.
    label->setFontFillColor(Color3B(255, 0, 0));
    // Only setters that change the measured size set the flag; a fill colour does not.
    EXPECT_FALSE(label->dirty());
    EXPECT_EQ(inner->getTextColor(), Color4B(255, 0, 0, 255));

    label->setFontSize(30);
    EXPECT_TRUE(label->dirty());
    // The wrapper's getContentSize matches the inner label even before the next visit.
    EXPECT_EQ(label->getContentSize().height, inner->getContentSize().height);
    label->setDimensions(Size(200, 60));
    EXPECT_EQ(label->getDimensions(), Size(200, 60));
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    label->setVerticalAlignment(TextVAlignment::CENTER);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::CENTER);

    label->enableShadow(Size(2, -2), 0.5f, 3.7f);
    EXPECT_TRUE(inner->isShadowEnabled());
    // An opacity of 0.5 becomes an alpha of 127, since 0.5 × 255 = 127.5 is truncated.
    EXPECT_EQ(inner->getShadowColor(), Color4F(Color4B(0, 0, 0, 127)));
    label->enableStroke(Color3B(0, 0, 255), 2.6f);
    EXPECT_EQ(inner->getLabelEffectType(), LabelEffect::OUTLINE);
    // A stroke of 2.6 reaches the inner label as an outline of 2.0, with the fraction dropped.
    EXPECT_EQ(inner->getOutlineSize(), 2.0f);
    const FontDefinition& definition = label->getTextDefinition();
    EXPECT_TRUE(definition._stroke._strokeEnabled);
    EXPECT_EQ(definition._fontName, "DejaVu Sans");
    // disableStroke also clears the shadow set above, leaving the inner label in the NORMAL
    // effect.
    label->disableStroke();
    EXPECT_FALSE(inner->isShadowEnabled());
    EXPECT_EQ(inner->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(LabelWrapperTest, SystemFontWrapperFromADefinition)
{
    FontDefinition definition;
    definition._fontName = "DejaVu Sans";
    definition._fontSize = 18;
    definition._fontFillColor = Color3B(0, 255, 0);
    // The definition's name, size and fill colour alone are enough to build a measurable label.
    LabelTTF* label = LabelTTF::createWithFontDefinition("Go", definition);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Go");
    EXPECT_EQ(label->getFontSize(), 18.0f);
    EXPECT_EQ(label->getRenderLabel()->getTextColor(), Color4B(0, 255, 0, 255));
    EXPECT_GT(label->getContentSize().width, 0.0f);
    EXPECT_GT(label->getBoundingBox().size.width, 0.0f);
}

TEST_F(LabelWrapperTest, WrappersMadeWithNewForwardLikeCreatedOnes)
{
    // As scripts' "new" makes them: the constructor alone, no init.
    auto* bitmap = new LabelBMFont();
    // The constructor alone already made the inner label and its anchors, so a wrapper that
    // skipped create still forwards its calls.
    ASSERT_NE(bitmap->getRenderLabel(), nullptr);
    EXPECT_EQ(bitmap->getChildrenCount(), 1);
    EXPECT_EQ(bitmap->getRenderLabel()->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(bitmap->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    EXPECT_TRUE(bitmap->initWithString("AB", bitmapFont()));
    EXPECT_EQ(bitmap->getString(), "AB");
    EXPECT_EQ(bitmap->getContentSize(), Size(24, 32));
    // A second init keeps the existing inner label rather than adding another child.
    EXPECT_TRUE(bitmap->init()) << "init keeps the label it has";
    EXPECT_EQ(bitmap->getChildrenCount(), 1);
    // release balances the plain new, since create's autorelease path was never taken.
    bitmap->release();

    auto* system = new LabelTTF();
    ASSERT_NE(system->getRenderLabel(), nullptr);
    EXPECT_TRUE(system->isCascadeColorEnabled());
    EXPECT_TRUE(system->initWithString("a", "DejaVu Sans", 12));
    EXPECT_EQ(system->getString(), "a");
    EXPECT_EQ(system->getFontSize(), 12.0f);
    system->release();
}
