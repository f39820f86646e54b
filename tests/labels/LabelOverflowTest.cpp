// Overflow modes of glyph labels in a box: clamp (letters outside are cut or
// dropped), shrink (the font size goes down until the text fits), resize
// height (the box grows to the text).
#include <string>

#include "LabelTestSupport.h"

using namespace tessera;
using namespace label_test;

namespace {

struct LabelOverflowTest : LabelGLTest
{
    ProbeLabel* make(const std::string& text, float width, float height, Label::Overflow overflow)
    {
        ProbeLabel* label = ProbeLabel::createWithTTF(boxFont(), kBoxSize, text);
        EXPECT_NE(label, nullptr);
        label->setDimensions(width, height);
        label->setOverflow(overflow);
        label->setAnchorPoint(Vec2::ZERO);
        return label;
    }
};

} // namespace

TEST_F(LabelOverflowTest, ClampDropsLettersPastTheRightEdge)
{
    ProbeLabel* label = make("ABW", 30, 100, Label::Overflow::CLAMP);
    label->enableWrap(false);
    render(label);
    // "W" would be centred at 43, past the width of 30.
    EXPECT_EQ(label->quads(), 2);
    EXPECT_EQ(label->letterQuad(2), -1);
    EXPECT_EQ(label->getLetter(2), nullptr);
    EXPECT_GT(litIn(0, 0, 30, kViewHeight), 0);
    EXPECT_EQ(litIn(30, 0, kViewWidth, kViewHeight), 0);

    // With wrapping a letter is only dropped when its line is wider than the box
    // and it lies outside: "W" alone on its line is centred inside and drawn.
    label->enableWrap(true);
    render(label);
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->quads(), 3);
}

TEST_F(LabelOverflowTest, LettersAreCutAtTheTopAndBottomOfTheBox)
{
    // Centred vertically in a box of 40, the two lines (128 high) stick out at
    // both ends: the first line's "A" keeps its lowest 5 pixels, "B" falls below.
    ProbeLabel* label = make("A\nB", 100, 40, Label::Overflow::CLAMP);
    label->setVerticalAlignment(TextVAlignment::CENTER);
    render(label);
    EXPECT_EQ(label->quads(), 1);
    EXPECT_EQ(label->letterQuad(2), -1);
    EXPECT_GT(litIn(0, 35, 100, 40), 0);
    EXPECT_EQ(litIn(0, 0, 100, 35), 0);
    EXPECT_EQ(litIn(0, 40, kViewWidth, kViewHeight), 0);
}

TEST_F(LabelOverflowTest, ShrinkLowersTheSizeUntilTheTextFits)
{
    // Too high: "AB" and "W" wrap into two lines of 64 in a box 64 high.
    ProbeLabel* label = make("ABW", 40, 64, Label::Overflow::SHRINK);
    label->getContentSize();
    const float vertical = label->getRenderingFontSize();
    EXPECT_LT(vertical, 64.0f);
    EXPECT_GT(vertical, 30.0f);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_EQ(label->quads(), 3);
    EXPECT_FALSE(label->contentDirty());

    // Too wide without wrapping: "E" would be centred past 40.
    ProbeLabel* wide = make("ABCE", 40, 64, Label::Overflow::SHRINK);
    wide->enableWrap(false);
    render(wide);
    EXPECT_LT(wide->getRenderingFontSize(), 64.0f);
    EXPECT_EQ(wide->quads(), 4) << "every letter is drawn at the smaller size";
    // The test is on letter centres: half a letter may stick out.
    EXPECT_EQ(litIn(48, 0, kViewWidth, kViewHeight), 0);
    EXPECT_GT(litIn(0, 0, 40, kViewHeight), 0);

    // A larger box brings the original size back.
    wide->setDimensions(200, 64);
    wide->getContentSize();
    EXPECT_EQ(wide->getRenderingFontSize(), 64.0f);
}

TEST_F(LabelOverflowTest, ShrinkThatCannotFitStopsAtTheSmallestSizeAndKeepsText)
{
    // Nothing fits in a box one pixel high: the size goes down to one point and
    // the label keeps its font and text instead of failing.
    ProbeLabel* label = make("ABCDE", 200, 1, Label::Overflow::SHRINK);
    label->getContentSize();
    EXPECT_EQ(label->getRenderingFontSize(), 1.0f);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(label->getString(), "ABCDE");
    render(label);
}

TEST_F(LabelOverflowTest, ResizeHeightGrowsTheBoxAndTurnsWrappingOn)
{
    ProbeLabel* label = make("AB AB AB", 40, 50, Label::Overflow::NONE);
    label->enableWrap(false);
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    EXPECT_TRUE(label->isWrapEnabled());
    EXPECT_EQ(label->getDimensions(), Size(40, 0));
    EXPECT_EQ(label->storedHeight(), 0.0f);
    EXPECT_EQ(label->getContentSize(), Size(40, 192));
    EXPECT_EQ(label->getStringNumLines(), 3);

    // Wrapping stays on, and a height given later is ignored.
    label->enableWrap(false);
    EXPECT_TRUE(label->isWrapEnabled());
    label->setDimensions(40, 30);
    EXPECT_EQ(label->getDimensions(), Size(40, 0));
    EXPECT_EQ(label->getOverflow(), Label::Overflow::RESIZE_HEIGHT);
}
