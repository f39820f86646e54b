/*
 * Tests the EditBox widget itself: each way of creating one, which background shows in each press
 * state, how cap insets are limited, when backgrounds are refitted, which settings stick, the
 * logged content size and what the inactive labels show. Every test runs on the EditBoxTest
 * fixture, which supplies a headless view, a running scene and the fixture images. Most tests are
 * tables of cases looped under SCOPED_TRACE, so a failure names its case. Box creation and layout
 * run inside captureLog so that their stdout stays out of the test output, and the test can read
 * it where the log is the thing under test.
 */
#include <functional>
#include <string>
#include <vector>

#include "EditBoxTestSupport.h"
#include "renderer/Renderer.h"
#include "scene/Label.h"
#include "ui/EditBoxImpl.h"
#include "ui/Scale9Sprite.h"

namespace editbox_test {
namespace {

using ui::Scale9Sprite;
using ui::Widget;
using TexType = Widget::TextureResType;

// Each case builds a box through one EditBox::create overload and lists the file each state should
// record. An empty entry means that state got no image, so only its name is checked. Type 0 is
// expected for loose files and 1 for frames taken from the sheet loaded in SetUp.
TEST_F(EditBoxTest, EachCreationFormLoadsItsBackgrounds)
{
    struct Case
    {
        const char* name;
        std::function<EditBox*()> make;
        std::vector<std::string> files; // normal, pressed, disabled
        int type;
    };
    const Size size(200, 30);
    // sprite loads a Scale9Sprite from a file on the search path. frame takes one by name from the
    // sprite frame cache, so the frame cases rely on SetUp having added sheet.plist first.
    auto sprite = [](const char* file) { return Scale9Sprite::create(file); };
    auto frame = [](const char* name) { return Scale9Sprite::createWithSpriteFrameName(name); };
    const std::vector<Case> cases = {
        {"one file", [&] { return EditBox::create(size, "normal.png"); }, {"normal.png", "", ""}, 0},
        {"three files",
         [&] { return EditBox::create(size, "normal.png", "pressed.png", "disabled.png"); },
         {"normal.png", "pressed.png", "disabled.png"},
         0},
        {"three frames",
         [&] { return EditBox::create(size, "eb_normal.png", "eb_pressed.png", "eb_disabled.png", TexType::PLIST); },
         {"eb_normal.png", "eb_pressed.png", "eb_disabled.png"},
         1},
        {"one sprite", [&] { return EditBox::create(size, sprite("normal.png")); }, {"normal.png", "", ""}, 0},
        {"three sprites",
         [&] { return EditBox::create(size, sprite("normal.png"), sprite("pressed.png"), sprite("disabled.png")); },
         {"normal.png", "pressed.png", "disabled.png"},
         0},
        {"three frame sprites",
         [&] {
             return EditBox::create(size, frame("eb_normal.png"), frame("eb_pressed.png"), frame("eb_disabled.png"));
         },
         {"eb_normal.png", "eb_pressed.png", "eb_disabled.png"},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditBox* box = nullptr;
        captureLog([&] { box = c.make(); });
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getDescription(), "EditBox");
        EXPECT_TRUE(box->getContentSize().equals(size));
        EXPECT_TRUE(box->isTouchEnabled());
        EXPECT_EQ(box->getInputMode(), EditBox::InputMode::ANY) << "a new box edits several lines";
        const std::vector<ResourceData> got = {box->getNormalFile(), box->getPressedFile(), box->getDisabledFile()};
        const std::vector<Scale9Sprite*> renderers = {box->getNormalRenderer(), box->getPressedRenderer(),
                                                      box->getDisabledRenderer()};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(got[i].file, c.files[i]) << i;
            if (!c.files[i].empty())
            {
                EXPECT_EQ(got[i].type, c.type) << i;
                // Every fixture image, file or frame, is 50 x 50, so this confirms that a texture
                // was actually loaded rather than only a name being stored.
                EXPECT_TRUE(renderers[i]->getOriginalSize().equals(Size(50, 50))) << i;
            }
            // These three checks also cover states with no file: every renderer is nine-slice,
            // sits at z order -2 and has tag -1.
            EXPECT_TRUE(renderers[i]->isScale9Enabled());
            EXPECT_EQ(renderers[i]->getLocalZOrder(), -2);
            EXPECT_EQ(renderers[i]->getTag(), -1);
        }
    }
}

// visible lists the normal, pressed and disabled renderers in that order. normalState records
// whether the normal renderer was greyed.
TEST_F(EditBoxTest, PressStatesShowTheirBackgrounds)
{
    struct Case
    {
        const char* name;
        bool allThree;
        std::function<void(EditBox*)> toState;
        std::vector<bool> visible; // normal, pressed, disabled
        Scale9Sprite::State normalState;
    };
    const std::vector<Case> cases = {
        {"normal",
         true,
         [](EditBox* b) { b->setBrightStyle(Widget::BrightStyle::NORMAL); },
         {true, false, false},
         Scale9Sprite::State::NORMAL},
        {"pressed",
         true,
         [](EditBox* b) { b->setBrightStyle(Widget::BrightStyle::HIGHLIGHT); },
         {false, true, false},
         Scale9Sprite::State::NORMAL},
        {"disabled", true, [](EditBox* b) { b->setEnabled(false); }, {false, false, true}, Scale9Sprite::State::NORMAL},
        // With only a normal image: it shows while pressed and turns grey when disabled.
        {"pressed, normal only",
         false,
         [](EditBox* b) { b->setBrightStyle(Widget::BrightStyle::HIGHLIGHT); },
         {true, true, false},
         Scale9Sprite::State::NORMAL},
        {"disabled, normal only",
         false,
         [](EditBox* b) { b->setEnabled(false); },
         {true, false, false},
         Scale9Sprite::State::GRAY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditBox* box = nullptr;
        captureLog([&] {
            box = c.allThree ? EditBox::create(Size(100, 30), "normal.png", "pressed.png", "disabled.png")
                             : EditBox::create(Size(100, 30), "normal.png");
        });
        ASSERT_NE(box, nullptr);
        // Moving through HIGHLIGHT and back to NORMAL gives each case the same normal starting
        // style, reached by a real transition, before its own change.
        box->setBrightStyle(Widget::BrightStyle::HIGHLIGHT);
        box->setBrightStyle(Widget::BrightStyle::NORMAL);
        c.toState(box);
        EXPECT_EQ(box->getNormalRenderer()->isVisible(), c.visible[0]);
        EXPECT_EQ(box->getPressedRenderer()->isVisible(), c.visible[1]);
        EXPECT_EQ(box->getDisabledRenderer()->isVisible(), c.visible[2]);
        // Only the normal-only disabled case turns the normal renderer GRAY, standing in for the
        // missing disabled image. With three images it stays NORMAL and is hidden.
        EXPECT_EQ(box->getNormalRenderer()->getState(), c.normalState);
    }
}

TEST_F(EditBoxTest, CapInsetsAreLimitedToEachStatesTexture)
{
    EditBox* box = nullptr;
    captureLog([&] { box = EditBox::create(Size(100, 30), "normal.png"); });
    ASSERT_NE(box, nullptr);
    // Wider than the 50 x 50 texture: a one-pixel band in its middle.
    box->setCapInsetsNormalRenderer(Rect(10, 10, 100, 10));
    // Width 100 exceeds the 50-wide texture, so x becomes 25 (half of 50) with width 1. Y 10 and
    // height 10 fit inside 50 and are kept.
    EXPECT_TRUE(box->getCapInsetsNormalRenderer().equals(Rect(25, 10, 1, 10)));
    EXPECT_TRUE(box->getNormalRenderer()->getCapInsets().equals(Rect(25, 10, 1, 10)));
    // The pressed state has no texture: both sides collapse to nothing.
    box->setCapInsets(Rect(4, 6, 8, 8));
    // The shared setter reaches every state. The 50 x 50 normal texture holds (4, 6, 8, 8)
    // unchanged, while pressed and disabled have no texture and end as a zero rect.
    EXPECT_TRUE(box->getCapInsetsNormalRenderer().equals(Rect(4, 6, 8, 8)));
    EXPECT_TRUE(box->getCapInsetsPressedRenderer().equals(Rect(0, 0, 0, 0)));
    EXPECT_TRUE(box->getCapInsetsDisabledRenderer().equals(Rect(0, 0, 0, 0)));
}

// A box whose refit can be called on its own.
class RefitBox : public EditBox
{
public:
    // Builds through createWith, running an init with the three fixture files loaded as local
    // textures.
    static RefitBox* create(const Size& size)
    {
        return createWith(new RefitBox(), [&](RefitBox* box) {
            return box->initWithSizeAndTexture(size, "normal.png", "pressed.png", "disabled.png",
                                               TextureResType::LOCAL);
        });
    }
    // Calls adaptRenderers directly, so a test can run the refit outside a drawn frame.
    void refit() { adaptRenderers(); }
};

// After a size change, the first refit gives all three backgrounds the new 200 x 50 size, centres
// them at (100, 25), which is half the size, and marks the frame. A second refit has nothing
// pending. A new pressed image makes a refit pending again.
TEST_F(EditBoxTest, BackgroundsAreRefittedOnceMarkingTheFrame)
{
    RefitBox* box = nullptr;
    captureLog([&] { box = RefitBox::create(Size(120, 40)); });
    ASSERT_NE(box, nullptr);
    captureLog([&] { box->setContentSize(Size(200, 50)); });
    // Clearing _dirtyDraw before each refit means any nonzero value afterwards can only come from
    // that call.
    director->_dirtyDraw = 0;
    box->refit();
    EXPECT_GT(director->_dirtyDraw, 0) << "the refit marks the frame";
    for (Scale9Sprite* r : {box->getNormalRenderer(), box->getPressedRenderer(), box->getDisabledRenderer()})
    {
        EXPECT_TRUE(r->getContentSize().equals(Size(200, 50)));
        EXPECT_TRUE(r->getPosition().equals(Vec2(100, 25)));
    }
    director->_dirtyDraw = 0;
    box->refit();
    EXPECT_EQ(director->_dirtyDraw, 0) << "nothing left to refit, nothing marked";
    // A new image of one state refits that one again.
    captureLog([&] { box->loadTexturePressed("normal.png"); });
    director->_dirtyDraw = 0;
    box->refit();
    EXPECT_GT(director->_dirtyDraw, 0);
}

TEST_F(EditBoxTest, SettingsAreKeptAndNullNamesIgnored)
{
    EditBox* box = makeBox(Size(100, 30), Vec2(240, 160));
    // What a new box 30 high starts with.
    EXPECT_EQ(box->getFontSize(), 20);
    EXPECT_EQ(box->getPlaceholderFontSize(), 20);
    EXPECT_EQ(box->getMaxLength(), -1);
    EXPECT_EQ(box->getReturnType(), EditBox::KeyboardReturnType::DEFAULT);
    EXPECT_EQ(box->getInputFlag(), EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS);
    EXPECT_EQ(box->getTextHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(box->getFontColor(), Color4B::WHITE);
    EXPECT_EQ(box->getPlaceholderFontColor(), Color4B(166, 166, 166, 255));
    // The impl is cast to reach its labels. Both labels' system font sizes match the 20 the box
    // reports.
    auto* impl = static_cast<ui::EditBoxImplCommon*>(box->getImpl());
    EXPECT_EQ(impl->getTextLabel()->getSystemFontSize(), 20.0f);
    EXPECT_EQ(impl->getPlaceholderLabel()->getSystemFontSize(), 20.0f);

    box->setText("kept");
    box->setPlaceHolder("hint");
    box->setFont("DejaVu Serif", 18);
    box->setPlaceholderFont("DejaVu Serif", 16);
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // After each null call the loop checks all six values, so a null passed to one setter must
    // leave every value unchanged, not just its own.
    const std::vector<Case> nulls = {
        {"text", [&] { box->setText(nullptr); }},
        {"placeholder", [&] { box->setPlaceHolder(nullptr); }},
        {"font", [&] { box->setFont(nullptr, 30); }},
        {"font name", [&] { box->setFontName(nullptr); }},
        {"placeholder font", [&] { box->setPlaceholderFont(nullptr, 30); }},
        {"placeholder font name", [&] { box->setPlaceholderFontName(nullptr); }},
    };
    for (const Case& c : nulls)
    {
        SCOPED_TRACE(c.name);
        c.call();
        EXPECT_EQ(box->getText(), "kept");
        EXPECT_EQ(box->getPlaceHolder(), "hint");
        EXPECT_EQ(box->getFontName(), "DejaVu Serif");
        EXPECT_EQ(box->getFontSize(), 18);
        EXPECT_EQ(box->getPlaceholderFontName(), "DejaVu Serif");
        EXPECT_EQ(box->getPlaceholderFontSize(), 16);
    }

    // The one-value setters keep the other value.
    box->setFontSize(22);
    // The font size and placeholder font name each change alone; the font name and placeholder
    // size set earlier must survive.
    box->setPlaceholderFontName("DejaVu Sans");
    EXPECT_EQ(box->getFontName(), "DejaVu Serif");
    EXPECT_EQ(box->getFontSize(), 22);
    EXPECT_EQ(box->getPlaceholderFontName(), "DejaVu Sans");
    EXPECT_EQ(box->getPlaceholderFontSize(), 16);
    box->setFontColor(Color3B(1, 2, 3));
    EXPECT_EQ(box->getFontColor(), Color4B(1, 2, 3, 255));
    box->setPlaceholderFontColor(Color4B(4, 5, 6, 7));
    EXPECT_EQ(box->getPlaceholderFontColor(), Color4B(4, 5, 6, 7));
    // A max length of 0 is stored as given, distinct from the -1 a new box starts with.
    box->setMaxLength(0);
    EXPECT_EQ(box->getMaxLength(), 0);
}

TEST_F(EditBoxTest, ContentSizeIsLoggedLessTheMarginsAndNeverNegative)
{
    EditBox* box = nullptr;
    const std::string log = captureLog([&] { box = EditBox::create(Size(100, 30), "normal.png"); });
    // The box is 100 wide but the log reports 90, so the margins take 10 points in total; the
    // height of 30 passes through.
    EXPECT_NE(log.find("[Edit text] content size = (90.000000, 30.000000)"), std::string::npos) << log;
    ASSERT_NE(box, nullptr);

    // Narrower than the two margins: the labels get no width, not a negative one.
    const std::string narrow = captureLog([&] { box->setContentSize(Size(6, 30)); });
    // Width 6 less the 10 points of margins would be -4; the logged width is clamped to 0.
    EXPECT_NE(narrow.find("[Edit text] content size = (0.000000, 30.000000)"), std::string::npos) << narrow;
    auto* impl = static_cast<ui::EditBoxImplCommon*>(box->getImpl());
    box->setText("some text");
    // Setting text after the clamp, and switching to SINGLE_LINE, both lay out the text label
    // again; neither may yield a negative width.
    EXPECT_GE(impl->getTextLabel()->getDimensions().width, 0.0f);
    EXPECT_GE(impl->getTextLabel()->getContentSize().width, 0.0f);
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    EXPECT_GE(impl->getTextLabel()->getDimensions().width, 0.0f);
}

TEST_F(EditBoxTest, InactiveLabelsShowTextMaskOrPlaceholder)
{
    EditBox* box = makeBox(Size(200, 30), Vec2(240, 160));
    auto* impl = static_cast<ui::EditBoxImplCommon*>(box->getImpl());
    Label* text = impl->getTextLabel();
    Label* placeholder = impl->getPlaceholderLabel();
    box->setPlaceHolder("hint");
    // With no text the placeholder label shows and the text label is hidden; setting text swaps
    // them.
    EXPECT_FALSE(text->isVisible());
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->getString(), "hint");

    box->setText("abc");
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_EQ(text->getString(), "abc");

    // A new flag waits for the next refresh.
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    // The PASSWORD flag alone leaves the shown string unmasked; the setText calls in the loop
    // below apply it.
    EXPECT_EQ(text->getString(), "abc");

    struct Case
    {
        const char* text;
        std::string shown;
    };
    const std::string mark = "\xe2\x97\x8f";
    // Under PASSWORD each case expects one mark per byte of the text, so three single-byte
    // characters give three marks and an empty text gives an empty string.
    const std::vector<Case> cases = {
        {"abc", mark + mark + mark},
        // Two characters of three bytes each: one mark a byte.
        {"\xe4\xb8\xad\xe6\x96\x87", mark + mark + mark + mark + mark + mark},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        box->setText(c.text);
        EXPECT_EQ(text->getString(), c.shown);
    }
    // The last case set an empty text, so the placeholder shows again.
    EXPECT_TRUE(placeholder->isVisible());
}

} // namespace
} // namespace editbox_test
