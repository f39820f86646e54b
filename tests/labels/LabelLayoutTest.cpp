// The text formatter of glyph labels: line breaks, word and character
// wrapping, trailing spaces, alignment offsets, the special characters, the
// length limit. The box font at 64 px gives whole-pixel metrics: "A" is 10 x 20
// and advances 11, "B" 11 x 21 / 12, "C" 12 x 22 / 13, "D" 13 / 14, "E" 14 / 15,
// "W" 40 / 41, the space advances 8; the line is 64 high, ascender 48. Atlas
// cells carry one pixel of padding on each side: a letter's cell starts one
// pixel left of its pen position and one above its top.
#include <limits>
#include <string>

#include "LabelTestSupport.h"

using namespace tessera;
using namespace label_test;

namespace {

struct LabelLayoutTest : LabelGLTest
{
    ProbeLabel* make(const std::string& text, float maxLineWidth = 0, const std::string& font = "")
    {
        ProbeLabel* label = ProbeLabel::createWithTTF(font.empty() ? boxFont() : font, kBoxSize, text);
        EXPECT_NE(label, nullptr);
        if (label && maxLineWidth > 0)
            label->setMaxLineWidth(maxLineWidth);
        if (label)
            label->getContentSize();
        return label;
    }
};

} // namespace

TEST_F(LabelLayoutTest, NewlineEndsALineAndLeavesAPlaceholder)
{
    ProbeLabel* label = make("AB\nCD");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getContentSize().width, 27.0f); // the wider line, "CD"
    EXPECT_EQ(label->getContentSize().height, 128.0f);
    EXPECT_EQ(label->lineWidths(), (std::vector<float>{23.0f, 27.0f}));
    EXPECT_FALSE(label->letterValid(2));
    EXPECT_EQ(label->getLetter(2), nullptr);
    // "C" (22 high) starts the second line: its top is 64 + (48 - 22) below the text's top.
    EXPECT_EQ(label->letterPosition(3), Vec2(-1.0f, -89.0f));
    Sprite* c = label->getLetter(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getPosition(), Vec2(6.0f, 128.0f - 90.0f - 11.0f));
}

TEST_F(LabelLayoutTest, WrappingBreaksWordsAndLetters)
{
    const struct
    {
        const char* text;
        float maxLineWidth;
        bool breakWithoutSpace;
        int lines;
        std::vector<int> lineOfLetter;
    } cases[] = {
        // A word that would cross the width moves whole to the next line.
        {"AB AB", 40, false, 2, {0, 0, 0, 1, 1}},
        // A word longer than the width is split where a letter would cross it.
        {"ABCDE", 30, false, 3, {0, 0, 1, 1, 2}},
        // Letter by letter the same width gives the same lines.
        {"ABCDE", 30, true, 3, {0, 0, 1, 1, 2}},
        // A single letter wider than the width stays at the line start.
        {"W", 30, false, 1, {0}},
        {"AW", 30, false, 2, {0, 1}},
        // A line of its own per wrap, the newline counted once.
        {"AB\nAB AB", 40, false, 3, {0, 0, 0, 1, 1, 1, 2, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ProbeLabel* label = make(c.text, c.maxLineWidth);
        ASSERT_NE(label, nullptr);
        label->setLineBreakWithoutSpace(c.breakWithoutSpace);
        EXPECT_EQ(label->getStringNumLines(), c.lines);
        for (size_t i = 0; i < c.lineOfLetter.size(); ++i)
        {
            if (!label->letterValid(static_cast<int>(i)))
                continue;
            EXPECT_EQ(label->letterLine(static_cast<int>(i)), c.lineOfLetter[i]) << "letter " << i;
        }
    }
}

TEST_F(LabelLayoutTest, TrailingSpacesCountOnlyOnAOneLineText)
{
    const struct
    {
        const char* text;
        float maxLineWidth;
        std::vector<float> widths;
    } cases[] = {
        {"AB  ", 0, {39.0f}},
        // A newline keeps the spaces before it; the last line drops its own.
        {"AB  \nAB  ", 0, {39.0f, 23.0f}},
        // A line ended by wrapping drops its trailing spaces.
        {"AB  AB", 40, {23.0f, 23.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ProbeLabel* label = make(c.text, c.maxLineWidth);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->lineWidths(), c.widths);
    }
}

TEST_F(LabelLayoutTest, AlignmentOffsetsPlaceLettersInTheBox)
{
    const struct
    {
        TextHAlignment h;
        TextVAlignment v;
        Vec2 firstLetter;
    } cases[] = {
        // "A" is 10 x 20 with its top 28 below the line's top; the line is 23 wide.
        {TextHAlignment::LEFT, TextVAlignment::TOP, Vec2(5.0f, 100.0f - 28.0f - 10.0f)},
        {TextHAlignment::CENTER, TextVAlignment::TOP, Vec2(38.5f + 5.0f, 62.0f)},
        {TextHAlignment::RIGHT, TextVAlignment::TOP, Vec2(77.0f + 5.0f, 62.0f)},
        {TextHAlignment::LEFT, TextVAlignment::CENTER, Vec2(5.0f, (100.0f + 64.0f) / 2.0f - 38.0f)},
        {TextHAlignment::LEFT, TextVAlignment::BOTTOM, Vec2(5.0f, 64.0f - 38.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.h) * 10 + static_cast<int>(c.v));
        ProbeLabel* label = make("AB");
        ASSERT_NE(label, nullptr);
        label->setDimensions(100, 100);
        label->setAlignment(c.h, c.v);
        Sprite* a = label->getLetter(0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getPosition(), c.firstLetter);
        EXPECT_EQ(label->getContentSize(), Size(100, 100));
    }

    // Each line has its own offset.
    ProbeLabel* lines = make("A\nCD");
    lines->setDimensions(100, 200);
    lines->setHorizontalAlignment(TextHAlignment::CENTER);
    ASSERT_NE(lines->getLetter(0), nullptr);
    ASSERT_NE(lines->getLetter(2), nullptr);
    EXPECT_EQ(lines->getLetter(0)->getPositionX(), (100.0f - 11.0f) / 2.0f + 5.0f);
    EXPECT_EQ(lines->getLetter(2)->getPositionX(), (100.0f - 27.0f) / 2.0f + 6.0f);
}

TEST_F(LabelLayoutTest, SpecialCharacters)
{
    // A letter after a backspace is drawn where the backspace stood and takes no room.
    ProbeLabel* backspace = make("A\bBC");
    ASSERT_NE(backspace, nullptr);
    EXPECT_FALSE(backspace->letterValid(1));
    EXPECT_EQ(backspace->letterPosition(2).x, 10.0f);
    EXPECT_EQ(backspace->letterPosition(3).x, 10.0f);
    EXPECT_EQ(backspace->lineWidths(), std::vector<float>{24.0f});

    // A carriage return takes no room.
    ProbeLabel* carriage = make("A\rB");
    EXPECT_FALSE(carriage->letterValid(1));
    EXPECT_EQ(carriage->letterPosition(2).x, 10.0f);

    // The no-break space is measured as a space and is not a word break.
    ProbeLabel* noBreak = make("A\xc2\xa0"
                               "B");
    EXPECT_EQ(noBreak->letterPosition(2).x, 18.0f);
}

TEST_F(LabelLayoutTest, MissingLetterIsLoggedAndTakesNoRoom)
{
    // Characters the font lacks fall on ".notdef", which here has no advance.
    fontwriter::FontSpec spec = boxSpec({{U'A', 10, 20}, {U'B', 11, 21}});
    spec.glyphs[0].advance = 0;
    const std::string font = writeFont("lacking.ttf", spec);
    ProbeLabel* label = nullptr;
    const std::string log = captureLog([&] { label = make("AZB", 0, font); });
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(countOf(log, "LabelTextFormatter error: can't find letter definition in font file for letter: 0x5a"), 1)
        << log;
    EXPECT_FALSE(label->letterValid(1));
    EXPECT_EQ(label->letterPosition(2).x, 10.0f);
    EXPECT_EQ(label->getLetter(1), nullptr);
}

TEST_F(LabelLayoutTest, CjkCharactersBreakLinesWithoutSpaces)
{
    const std::string font =
        writeFont("cjk.ttf", boxSpec({{U'A', 10, 20}, {U'B', 10, 20}, {U' ', 7, 0}, {0x4E2D, 20, 20}}));
    // "A 中B" in 45: the CJK character stays on the first line, "B" wraps alone.
    ProbeLabel* label = make("A \xe4\xb8\xad"
                             "B",
                             45, font);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->letterLine(2), 0);
    EXPECT_EQ(label->letterLine(3), 1);
}

TEST_F(LabelLayoutTest, KerningMovesTheNextLetter)
{
    fontwriter::FontSpec spec = boxSpec({{U'A', 10, 20}, {U'B', 11, 21}});
    spec.kerning = {{1, 2, -64}}; // -4 px at 64 px
    ProbeLabel* label = make("AB", 0, writeFont("kern.ttf", spec));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->letterPosition(1).x, 6.0f);
    EXPECT_EQ(label->getContentSize().width, 19.0f);
}

TEST_F(LabelLayoutTest, AdditionalKerningAndLineSpacing)
{
    ProbeLabel* label = make("AB\nAB");
    label->setAdditionalKerning(3);
    label->setLineSpacing(10);
    EXPECT_EQ(label->getContentSize().height, 64.0f * 2 + 10.0f);
    EXPECT_EQ(label->letterPosition(1).x, 13.0f);
    EXPECT_EQ(label->letterPosition(3).y, -74.0f - 27.0f);
    EXPECT_EQ(label->getAdditionalKerning(), 3.0f);
    EXPECT_EQ(label->getLineSpacing(), 10.0f);
    EXPECT_EQ(label->getLineHeight(), 64.0f);
}

TEST_F(LabelLayoutTest, KerningThatMakesNoFiniteWidthIsRefused)
{
    // A wrapping label measures words with the kerning: it must stay a number.
    ProbeLabel* label = make("AB AB", 30);
    label->setAdditionalKerning(3);
    const float inf = std::numeric_limits<float>::infinity();
    for (float kerning : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -1e30f, 1e30f})
    {
        const std::string log = captureLog([&] { label->setAdditionalKerning(kerning); });
        EXPECT_EQ(countOf(log, "Label::setAdditionalKerning: "), 1) << kerning << ": " << log;
        EXPECT_EQ(label->getAdditionalKerning(), 3.0f) << kerning;
        EXPECT_EQ(label->getStringNumLines(), 2) << kerning;
        EXPECT_EQ(label->letterPosition(1).x, 13.0f) << kerning;
    }
    // The widest kerning taken still lays out.
    label->setAdditionalKerning(-100000);
    label->setString("AB AB AB");
    EXPECT_EQ(label->getStringNumLines(), 1) << "pulled together, everything fits";
    label->setAdditionalKerning(100000);
    EXPECT_EQ(label->getStringNumLines(), 6) << "pushed apart, every letter on a line of its own";
}

TEST_F(LabelLayoutTest, TextLongerThanTheLimitIsCutWithOneLogLine)
{
    const std::string text(20000, 'A');
    ProbeLabel* label = make("");
    std::string log = captureLog([&] { label->setString(text); });
    EXPECT_EQ(countOf(log, "Error: Label text is too long 20000 > 16384 and it will be truncated!"), 1) << log;
    EXPECT_EQ(label->getString().size(), 20000u) << "the UTF-8 text is kept whole";
    EXPECT_EQ(label->getStringLength(), 16384);

    log = captureLog([&] { label->getContentSize(); });
    EXPECT_EQ(countOf(log, "too long"), 0) << "the rebuild cuts without a second line";
    EXPECT_EQ(label->quads(), 16384);
    EXPECT_NE(label->getLetter(16383), nullptr);
    EXPECT_EQ(label->getLetter(16384), nullptr);

    log = captureLog([&] { label->setString(text); });
    EXPECT_EQ(log, "") << "the same text again changes nothing";
}

TEST_F(LabelLayoutTest, OnlyChangesMarkTheContent)
{
    ProbeLabel* label = make("AB");
    EXPECT_EQ(label->getDescription(), "<Label | Tag = -1, Label = >AB");
    EXPECT_FALSE(label->contentDirty());
    label->setString("AB");
    label->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP);
    label->setDimensions(0, 0);
    label->setLineBreakWithoutSpace(false);
    EXPECT_FALSE(label->contentDirty());
    label->setString("ABC");
    EXPECT_TRUE(label->contentDirty());
    EXPECT_EQ(label->getContentSize().width, 36.0f);
    EXPECT_FALSE(label->contentDirty());
}

TEST_F(LabelLayoutTest, EmptyTextHasNoSizeAndDrawsNothing)
{
    ProbeLabel* label = make("AB");
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_EQ(label->getStringLength(), 0);
    EXPECT_EQ(label->getLetter(0), nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    render(label);
    EXPECT_EQ(litIn(0, 0, kViewWidth, kViewHeight), 0);
}
