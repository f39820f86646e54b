// Text, TextBMFont and TextAtlas: what they forward to their label, how they
// fit it to the widget's size, press feedback, clones, and what they draw.
#include "TextTestSupport.h"

#include "core/ObjectFactory.h"
#include "scene/Label.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

namespace ui_test {
namespace {

using ui::Text;
using ui::TextAtlas;
using ui::TextBMFont;

// Colours used both to paint test images and to check pixels; kBlack is what the scene shows where
// nothing is drawn.
const Pixel kRed = {255, 0, 0, 255};
const Pixel kGreen = {0, 255, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};
const Pixel kBlack = {0, 0, 0, 255};

// A label that notes the font and map calls it receives.
class CountingLabel : public Label
{
public:
    // Records each TTF config and each char-map start it is given before passing the call on to
    // Label, so tests can count how often a font file or map was applied.
    static CountingLabel* create() { return createWith(new (std::nothrow) CountingLabel()); }

    bool setTTFConfig(const TTFConfig& config) override
    {
        ttfConfigs.push_back(config);
        return Label::setTTFConfig(config);
    }
    bool setCharMap(const std::string& file, int itemWidth, int itemHeight, int startCharMap) override
    {
        charMapStarts.push_back(startCharMap);
        return Label::setCharMap(file, itemWidth, itemHeight, startCharMap);
    }

    std::vector<TTFConfig> ttfConfigs;
    std::vector<int> charMapStarts;
};

// The widgets with a counting label and their dirty flags in view.
class ProbeText : public Text
{
public:
    static ProbeText* create() { return createWith(new (std::nothrow) ProbeText()); }
    // Valid because initRenderer below installs a CountingLabel as the label renderer.
    CountingLabel* label() const { return static_cast<CountingLabel*>(_labelRenderer); }
    bool adaptDirty() const { return _labelRendererAdaptDirty; }
    // Exposes adaptRenderers so a test can run the fitting step directly instead of waiting for a
    // draw.
    void adapt() { adaptRenderers(); }
    // A size no label update would give, to see whether one happens.
    void forceContentSize(const Size& size) { ProtectedNode::setContentSize(size); }

protected:
    void initRenderer() override
    {
        // Installed in place of the default label so font changes pass through CountingLabel.
        _labelRenderer = CountingLabel::create();
        addProtectedChild(_labelRenderer, -1, -1);
    }
    // A clone is also a probe, so its counting label can be checked as well.
    Widget* createCloneInstance() override { return ProbeText::create(); }
};

class ProbeAtlas : public TextAtlas
{
public:
    static ProbeAtlas* create() { return createWith(new (std::nothrow) ProbeAtlas()); }
    CountingLabel* label() const { return static_cast<CountingLabel*>(_labelAtlasRenderer); }
    bool adaptDirty() const { return _labelAtlasRendererAdaptDirty; }
    void adapt() { adaptRenderers(); }

protected:
    void initRenderer() override
    {
        _labelAtlasRenderer = CountingLabel::create();
        // Anchored at its centre, so after fitting, the label sits at the widget's centre, e.g.
        // (15, 10) for a 30 x 20 atlas.
        _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
        addProtectedChild(_labelAtlasRenderer, -1, -1);
    }
    // A clone is also a ProbeAtlas, so the test can check how many setProperty calls its label
    // received.
    Widget* createCloneInstance() override { return ProbeAtlas::create(); }
};

class ProbeBMFont : public TextBMFont
{
public:
    // Keeps the default label and only exposes the dirty flag and the fitting step.
    static ProbeBMFont* create() { return createWith(new (std::nothrow) ProbeBMFont()); }
    Label* label() const { return _labelBMFontRenderer; }
    bool adaptDirty() const { return _labelBMFontRendererAdaptDirty; }
    void adapt() { adaptRenderers(); }
};

// "A" red and "B" green cells of 10 x 20 on one 32 x 32 page; line height 20.
const char* const kFnt = "info face=\"Cells\" size=20 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 "
                         "aa=1 padding=0,0,0,0 spacing=0,0\n"
                         "common lineHeight=20 base=20 scaleW=32 scaleH=32 pages=1 packed=0\n"
                         "page id=0 file=\"cells.png\"\n"
                         "chars count=2\n"
                         "char id=65 x=0 y=0 width=10 height=20 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
                         "char id=66 x=10 y=0 width=10 height=20 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";

class TextWidgetsTest : public TextUITest
{
protected:
    std::string bitmapFont()
    {
        // Columns x 0..10 are red (the "A" cell) and x 10..20 green (the "B" cell); the rest of
        // the page is black.
        writePng("cells.png", 32, 32, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlack; });
        bundle.write("cells.fnt", kFnt);
        return bundle.file("cells.fnt");
    }

    // Cells of 10 x 20: "0" red, "1" green, "2" blue.
    std::string charMap()
    {
        // Three 10 x 20 cells side by side: red at x 0..10, green at x 10..20, blue at x 20..30.
        return bundle.file(writePng("digits.png", 30, 20, [](int x, int) {
            return x < 10 ? kRed : x < 20 ? kGreen : kBlue;
        }));
    }

    // Shows the widget alone, centred at (100, 100), and draws the scene.
    void show(Widget* widget)
    {
        widget->setPosition(Vec2(100, 100));
        scene->addChild(widget);
        renderScene();
    }
};

// A fresh Text uses the system font "monospace" at size 10, has press scaling off, and ignores its
// custom size.
TEST_F(TextWidgetsTest, TextStartsWithTheMonospaceSystemFontAndNoPressScaling)
{
    Text* text = Text::create();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getFontName(), "monospace");
    EXPECT_EQ(text->getFontSize(), 10.0f);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_FALSE(text->isTouchScaleChangeEnabled());
    EXPECT_EQ(text->getDescription(), "Text");
    EXPECT_TRUE(text->isIgnoreContentAdaptWithSize());
}

// A content size of 7 x 7 that no label update would produce shows whether setString updated the
// size; a repeated string leaves both that size and the dirty flag alone.
TEST_F(TextWidgetsTest, TheSameStringTwiceChangesNothing)
{
    ProbeText* text = ProbeText::create();
    text->setString("AB");
    text->forceContentSize(Size(7, 7));
    text->adapt();
    ASSERT_FALSE(text->adaptDirty());
    text->setString("AB");
    EXPECT_FALSE(text->adaptDirty());
    EXPECT_EQ(text->getContentSize(), Size(7, 7)) << "no size update for an unchanged string";
    // A new string marks the label for fitting and gives the widget the label's size again.
    text->setString("ABC");
    EXPECT_TRUE(text->adaptDirty());
    EXPECT_EQ(text->getContentSize(), text->getVirtualRenderer()->getContentSize());
}

TEST_F(TextWidgetsTest, FontNamesChooseBetweenFileAndSystemFont)
{
    const std::string font = boxFont();
    ProbeText* text = ProbeText::create();
    // Glow needs a font file, so a Text still on its system font keeps the normal effect.
    text->enableGlow(Color4B::RED);
    EXPECT_EQ(text->getLabelEffectType(), LabelEffect::NORMAL) << "a system font takes no glow";

    text->setFontName(font);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    // Exactly one TTF config is applied, with the default size 10 because no size was set.
    ASSERT_EQ(text->label()->ttfConfigs.size(), 1u);
    EXPECT_EQ(text->label()->ttfConfigs[0].fontFilePath, font);
    EXPECT_EQ(text->label()->ttfConfigs[0].fontSize, 10.0f);
    text->enableGlow(Color4B::RED);
    EXPECT_EQ(text->getLabelEffectType(), LabelEffect::GLOW);

    // A name that is not a file switches back to a system font and keeps the name as given.
    text->setFontName("NoSuchFontAnywhere");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(text->getFontName(), "NoSuchFontAnywhere");
    EXPECT_EQ(text->label()->getSystemFontName(), "NoSuchFontAnywhere");
    const size_t applied = text->label()->ttfConfigs.size();
    // On a system font, a size change goes to the label's system font size and applies no TTF
    // config.
    text->setFontSize(15);
    EXPECT_EQ(text->label()->getSystemFontSize(), 15.0f);
    EXPECT_EQ(text->label()->ttfConfigs.size(), applied) << "a system font size touches no font file";
}

TEST_F(TextWidgetsTest, FontNameAndSizeApplyAFontFileOnceWithBothValues)
{
    const std::string font = boxFont();
    ProbeText* text = ProbeText::create();
    // Name and size arrive in a single TTF config, so the font file is applied once rather than
    // once per value.
    text->setFontNameAndSize(font, 20);
    ASSERT_EQ(text->label()->ttfConfigs.size(), 1u);
    EXPECT_EQ(text->label()->ttfConfigs[0].fontFilePath, font);
    EXPECT_EQ(text->label()->ttfConfigs[0].fontSize, 20.0f);
    EXPECT_EQ(text->label()->ttfConfigs[0].requestedFontSize, 20.0f);
    EXPECT_EQ(text->getFontSize(), 20.0f);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
}

// While touch scaling is on, a press scales the label to 1.5 and its end restores 1.0; with
// scaling off, a press leaves the scale at 1.0.
TEST_F(TextWidgetsTest, PressingGrowsTheLabelWhileTouchScalingIsOn)
{
    Text* text = Text::create("AB", boxFont(), kBoxFontSize);
    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    text->setPosition(Vec2(240, 160));
    scene->addChild(text);
    Node* label = text->getVirtualRenderer();

    Touch* touch = touchAt(1, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.5f);
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.0f);

    text->setTouchScaleChangeEnabled(false);
    send(EventTouch::EventCode::BEGAN, touch);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    // Ends the second press so no touch is left open.
    send(EventTouch::EventCode::ENDED, touch);
}

// With a custom size of 200 x 50, the label gets those dimensions, is scaled so its own size fills
// them, and is placed at the widget's centre (100, 25).
TEST_F(TextWidgetsTest, ASetSizeScalesTheLabelIntoItAndIgnoringSizeUndoesIt)
{
    ProbeText* text = ProbeText::create();
    text->setFontName(boxFont());
    text->setFontSize(kBoxFontSize);
    text->setString("AB");
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(200, 50));
    text->adapt();

    auto* label = text->label();
    EXPECT_EQ(label->getDimensions(), Size(200, 50));
    const Size fitted = label->getContentSize();
    ASSERT_GT(fitted.width, 0);
    EXPECT_FLOAT_EQ(label->getScaleX(), 200 / fitted.width);
    EXPECT_FLOAT_EQ(label->getScaleY(), 50 / fitted.height);
    EXPECT_EQ(label->getPosition(), Vec2(100, 25));

    // Ignoring the custom size again and fitting resets both scales to 1.
    text->ignoreContentAdaptWithSize(true);
    text->adapt();
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.0f);
}

TEST_F(TextWidgetsTest, ATextAreaGivesTheLabelDimensionsAndTheWidgetItsSize)
{
    Text* text = Text::create("AB", boxFont(), kBoxFontSize);
    // While the widget ignores its custom size, the text area becomes its content size.
    text->setTextAreaSize(Size(120, 40));
    EXPECT_EQ(text->getTextAreaSize(), Size(120, 40));
    EXPECT_EQ(text->getContentSize(), Size(120, 40));
    text->ignoreContentAdaptWithSize(false);
    text->setTextAreaSize(Size(90, 30));
    EXPECT_EQ(text->getCustomSize(), Size(90, 30));
    EXPECT_EQ(text->getContentSize(), Size(90, 30));
    // Two box letters advance 10 each, so the natural width is 20; the height is ascender 16 plus
    // descender 4, giving 20.
    EXPECT_EQ(text->getAutoRenderSize(), Size(20, 20)) << "the natural size of two box letters";
    // Measuring the natural size puts the label's dimensions back to the text area afterwards.
    EXPECT_EQ(text->getTextAreaSize(), Size(90, 30)) << "measuring puts the dimensions back";
}

TEST_F(TextWidgetsTest, ShadowAndOutlineReadBackAsTheLabelReportsThem)
{
    Text* text = Text::create("AB", boxFont(), kBoxFontSize);
    // The blur radius 5 reads back as 0, because the getters report what the label holds, not what
    // was passed in.
    text->enableShadow(Color4B(255, 0, 0, 255), Size(3, -4), 5);
    EXPECT_TRUE(text->isShadowEnabled());
    EXPECT_EQ(text->getShadowBlurRadius(), 0.0f);
    EXPECT_EQ(text->getShadowOffset(), Size(3, -4));
    const Color4B shadow = text->getShadowColor();
    EXPECT_EQ(shadow.r, 255);
    EXPECT_EQ(shadow.g, 0);
    EXPECT_EQ(shadow.a, 255);

    text->enableOutline(Color4B(0, 0, 255, 255), 2);
    EXPECT_EQ(text->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(text->getOutlineSize(), 2);
    EXPECT_EQ(text->getEffectColor().b, 255);

    text->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    text->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    text->setTextColor(Color4B(1, 2, 3, 255));
    text->setTouchScaleChangeEnabled(true);

    // The clone carries the string, font type, outline, shadow, alignments, text colour and press
    // scaling.
    auto* copy = dynamic_cast<Text*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "AB");
    EXPECT_EQ(copy->getFontName(), text->getFontName());
    EXPECT_EQ(copy->getType(), Text::Type::TTF);
    EXPECT_EQ(copy->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(copy->getOutlineSize(), 2);
    EXPECT_TRUE(copy->isShadowEnabled());
    EXPECT_EQ(copy->getShadowOffset(), Size(3, -4));
    EXPECT_EQ(copy->getShadowColor().r, 255);
    EXPECT_EQ(copy->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(copy->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(copy->getTextColor().b, 3);
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());

    // Turning the shadow off leaves the outline as the label's effect.
    text->disableEffect(LabelEffect::SHADOW);
    EXPECT_FALSE(text->isShadowEnabled());
    EXPECT_EQ(text->getLabelEffectType(), LabelEffect::OUTLINE);
}

TEST_F(TextWidgetsTest, TextDrawsBoxLettersInItsColour)
{
    Text* text = Text::create("AB", boxFont(), kBoxFontSize);
    text->setTextColor(Color4B(255, 0, 0, 255));
    // Two 10-wide advances and a line of 16 + 4 give 20 x 20, so centred at (100, 100) the label
    // covers x 90..110 and y 90..110, with its baseline 4 above the bottom at y 94.
    ASSERT_EQ(text->getContentSize(), Size(20, 20));
    show(text); // the label covers x 90..110, y 90..110; baseline at y 94
    // "A" draws x 90..98 and y 94..104, and "B" draws x 100..108, so (94, 99) and (104, 99) fall
    // inside the letters and (99, 99) falls in the gap.
    EXPECT_TRUE(near(pixel(94, 99), kRed)) << "inside A";
    EXPECT_TRUE(near(pixel(104, 99), kRed)) << "inside B";
    EXPECT_TRUE(near(pixel(99, 99), kBlack)) << "between the letters";
    EXPECT_TRUE(near(pixel(94, 92), kBlack)) << "below the baseline";
    EXPECT_TRUE(near(pixel(112, 99), kBlack)) << "past the text";
}

TEST_F(TextWidgetsTest, BitmapFontTextKeepsItsStringAcrossAResetAndFitsItsLabel)
{
    const std::string fnt = bitmapFont();
    ProbeBMFont* text = ProbeBMFont::create();
    text->setFntFile(fnt);
    text->setString("AB");
    EXPECT_EQ(text->getString(), "AB");
    EXPECT_EQ(text->getStringLength(), 2);
    EXPECT_EQ(text->getRenderFile().file, fnt);
    EXPECT_EQ(text->getRenderFile().type, 0);
    // Two 10-wide cells with a line height of 20 make the widget 20 x 20.
    EXPECT_EQ(text->getContentSize(), Size(20, 20));

    text->adapt();
    EXPECT_FLOAT_EQ(text->label()->getScaleX(), 1.0f);
    // While ignoring its size, the label sits unscaled at the widget's centre (10, 10).
    EXPECT_EQ(text->label()->getPosition(), Vec2(10, 10)) << "centred while ignoring its size";
    text->setString("AB");
    EXPECT_FALSE(text->adaptDirty());

    text->ignoreContentAdaptWithSize(false);
    // Fitting 20 x 20 into 40 x 10 scales x by 40 / 20 = 2 and y by 10 / 20 = 0.5 and centres the
    // label at (20, 5).
    text->setContentSize(Size(40, 10));
    text->adapt();
    EXPECT_FLOAT_EQ(text->label()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(text->label()->getScaleY(), 0.5f);
    EXPECT_EQ(text->label()->getPosition(), Vec2(20, 5));

    // An empty file name is ignored, so the font file already in use stays.
    text->setFntFile("");
    EXPECT_EQ(text->getRenderFile().file, fnt) << "an empty name changes nothing";

    auto* copy = dynamic_cast<TextBMFont*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "AB");
    EXPECT_EQ(copy->getRenderFile().file, fnt);

    // After a reset the widget still holds "AB", but its label is empty, and getStringLength
    // follows the label, so it reads 0.
    text->resetRender();
    EXPECT_EQ(text->getString(), "AB");
    EXPECT_EQ(text->label()->getString(), "");
    EXPECT_EQ(text->getStringLength(), 0);
}

TEST_F(TextWidgetsTest, BitmapFontTextDrawsItsCells)
{
    // "BA" puts the green B cell at x 90..100 and the red A cell at x 100..110.
    TextBMFont* text = TextBMFont::create("BA", bitmapFont());
    ASSERT_NE(text, nullptr);
    show(text); // x 90..110, y 90..110
    EXPECT_TRUE(near(pixel(95, 100), kGreen)) << "B first";
    EXPECT_TRUE(near(pixel(105, 100), kRed)) << "then A";
    EXPECT_TRUE(near(pixel(115, 100), kBlack));
}

TEST_F(TextWidgetsTest, CharMapTextPassesItsPropertiesAndFitsItsLabel)
{
    const std::string map = charMap();
    ProbeAtlas* atlas = ProbeAtlas::create();
    // The start "0" reaches the label as the code of the character '0'.
    atlas->setProperty("012", map, 10, 20, "0");
    EXPECT_EQ(atlas->label()->charMapStarts, std::vector<int>{'0'});
    EXPECT_EQ(atlas->getString(), "012");
    EXPECT_EQ(atlas->getStringLength(), 3);
    EXPECT_EQ(atlas->getRenderFile().file, map);
    // Three 10 x 20 cells make the atlas 30 x 20.
    EXPECT_EQ(atlas->getContentSize(), Size(30, 20));

    atlas->adapt();
    EXPECT_FLOAT_EQ(atlas->label()->getScaleX(), 1.0f);
    EXPECT_EQ(atlas->label()->getPosition(), Vec2(15, 10));
    // Setting the same string again leaves the label alone; the shorter "10" marks it for fitting
    // and shrinks the widget to 20 x 20.
    atlas->setString("012");
    EXPECT_FALSE(atlas->adaptDirty());
    atlas->setString("10");
    EXPECT_TRUE(atlas->adaptDirty());
    EXPECT_EQ(atlas->getContentSize(), Size(20, 20));

    atlas->ignoreContentAdaptWithSize(false);
    atlas->setContentSize(Size(40, 40));
    // Fitting 20 x 20 into 40 x 40 scales both axes by 2.
    atlas->adapt();
    EXPECT_FLOAT_EQ(atlas->label()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(atlas->label()->getScaleY(), 2.0f);

    auto* copy = dynamic_cast<ProbeAtlas*>(atlas->clone());
    ASSERT_NE(copy, nullptr);
    // The clone applied its map once, with the source's start, and holds the latest string.
    EXPECT_EQ(copy->label()->charMapStarts, std::vector<int>{'0'}) << "one setProperty";
    EXPECT_EQ(copy->getString(), "10");

    ProbeAtlas* noStart = ProbeAtlas::create();
    // An empty start string reaches the label as 0.
    noStart->setProperty("", map, 10, 20, "");
    EXPECT_EQ(noStart->label()->charMapStarts, std::vector<int>{0});
}

TEST_F(TextWidgetsTest, CharMapWithNoItemWidthStaysEmpty)
{
    // With an item width of 0, the atlas keeps no string, has zero width and draws nothing.
    TextAtlas* atlas = TextAtlas::create("012", charMap(), 0, 20, "0");
    ASSERT_NE(atlas, nullptr);
    show(atlas);
    EXPECT_EQ(atlas->getString(), "");
    EXPECT_EQ(atlas->getContentSize().width, 0.0f);
    EXPECT_TRUE(near(pixel(100, 100), kBlack));
}

TEST_F(TextWidgetsTest, CharMapTextDrawsItsCells)
{
    // "210" is three cells centred at (100, 100), so x 85..95 shows blue, 95..105 green and
    // 105..115 red.
    TextAtlas* atlas = TextAtlas::create("210", charMap(), 10, 20, "0");
    show(atlas); // x 85..115, y 90..110
    EXPECT_TRUE(near(pixel(90, 100), kBlue));
    EXPECT_TRUE(near(pixel(100, 100), kGreen));
    EXPECT_TRUE(near(pixel(110, 100), kRed));
    EXPECT_TRUE(near(pixel(120, 100), kBlack));
}

// The object factory builds each text widget from its type name, and the widget's description
// matches that name.
TEST_F(TextWidgetsTest, TheFactoryMakesEachTextWidgetByName)
{
    const std::vector<std::string> names = {"Text", "TextBMFont", "TextAtlas", "TextField"};
    for (const std::string& name : names)
    {
        Ref* object = ObjectFactory::getInstance()->createObject(name);
        auto* widget = dynamic_cast<Widget*>(object);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->getDescription(), name);
    }
}

} // namespace
} // namespace ui_test
