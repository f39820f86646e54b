// Buttons: the three looks by pixels under injected touches, the zoom while
// held, nine-slice pictures and cap insets, titles, unified sizes, the lazy
// refit of the renderers, records of the images and clones.

#include <new>

#include "ImageWidgetTestSupport.h"
#include "scene/Label.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

namespace ui_test {
namespace {

using ui::Button;
using ui::Scale9Sprite;

// The point where a button staged without a position sits: the nine-slice probes place a 200 x 60
// button at x 140 to 340 and y 130 to 190, which is centred here. Touches and pixel reads aimed at
// it land in the middle of the default-staged button.
const Vec2 kCentre(240, 160);
// Outside any 40 x 40 button at kCentre, which spans x 220 to 260, so moving a held touch here
// takes the finger off the button without ending the touch.
const Vec2 kAway(420, 300);

// Fixture for the button tests: before each test it writes three 40 x 40 single-colour images. The
// tests use red for normal, green for pressed and blue for disabled, so a read pixel shows which
// renderer was drawn.
class ButtonTest : public ImageWidgetTest
{
protected:
    void SetUp() override
    {
        ImageWidgetTest::SetUp();
        writePng("red.png", 40, 40, kRed);
        writePng("green.png", 40, 40, kGreen);
        writePng("blue.png", 40, 40, kBlue);
    }

    // 30 x 30: red corners of 10, green edges, a blue centre.
    std::string writeSliceImage()
    {
        // For example (15, 15) is in both middle bands and is blue, (15, 2) is in one band and is
        // green, and (2, 2) is in neither and is red. The 10-pixel corners are what the nine-slice
        // tests expect to stay unstretched.
        return writePng("slice.png", 30, 30, [](int x, int y) {
            const bool midX = x >= 10 && x < 20, midY = y >= 10 && y < 20;
            if (midX && midY)
                return kBlue;
            return midX || midY ? kGreen : kRed;
        });
    }
};

// Checks a button made with no images: default zoom scale, nine-slice off, touch on, no title
// label, and three renderers that are already children of the button.
TEST_F(ButtonTest, NewButtonDefaults)
{
    Button* button = Button::create();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getDescription(), "Button");
    EXPECT_FLOAT_EQ(button->getZoomScale(), 0.1f);
    EXPECT_FALSE(button->isScale9Enabled());
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_EQ(button->getTitleRenderer(), nullptr);
    for (Scale9Sprite* renderer :
         {button->getRendererNormal(), button->getRendererClicked(), button->getRendererDisabled()})
    {
        EXPECT_EQ(renderer->getRenderingType(), Scale9Sprite::RenderingType::SIMPLE);
        EXPECT_EQ(renderer->getParent(), button);
        // Images sit at local z -2 while the title label is at -1, so a title is always drawn
        // above the button's images.
        EXPECT_EQ(renderer->getLocalZOrder(), -2);
    }
    // Pressing it does not zoom through an action: the pressed action is off.
    button->loadTexturePressed("green.png");
    // A pressed image is loaded but the pressed action is off by default, so highlighting must
    // switch renderers without starting an action on the pressed one.
    button->setHighlighted(true);
    EXPECT_EQ(button->getRendererClicked()->getNumberOfRunningActions(), 0);
}

TEST_F(ButtonTest, LookFollowsTheTouchAndTheEnabledState)
{
    Button* button = stage(Button::create("red.png", "green.png", "blue.png"));
    // A second button with only a normal image, staged at x 100 so its span, 80 to 120, never
    // overlaps the first button's pixels.
    Button* plain = stage(Button::create("red.png"), Vec2(100, 160));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(button->getContentSize(), Size(40, 40));
    Touch* touch = touchAt(1, kCentre);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        Pixel expected;
    };
    // The steps run in order and share the touch and the button's state. "finger off" and "back
    // on" only make sense while the touch begun in "touch down" is still held. "disabled" and
    // "enabled again" act on the button after the touch has ended.
    const std::vector<Step> steps = {
        {"idle", [] {}, kRed},
        {"touch down", [&] { send(EventTouch::EventCode::BEGAN, touch); }, kGreen},
        {"finger off",
         [&] {
             moveTo(touch, kAway);
             send(EventTouch::EventCode::MOVED, touch);
         },
         kRed},
        {"back on",
         [&] {
             moveTo(touch, kCentre);
             send(EventTouch::EventCode::MOVED, touch);
         },
         kGreen},
        {"lifted", [&] { send(EventTouch::EventCode::ENDED, touch); }, kRed},
        {"disabled", [&] { button->setEnabled(false); }, kBlue},
        {"enabled again", [&] { button->setEnabled(true); }, kRed},
    };
    // Each step acts first and then draws a frame, so the pixel reflects the state after that
    // step.
    for (const Step& step : steps)
    {
        step.act();
        const Pixel got = drawnPixel(240, 160);
        EXPECT_TRUE(near(got, step.expected)) << step.name << ": got " << describe(got);
    }

    // With a disabled image the normal one is hidden and keeps its own program.
    button->setEnabled(false);
    // A button that has its own disabled image hides the normal renderer and leaves it in the
    // NORMAL state, without the gray program.
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    EXPECT_EQ(button->getRendererNormal()->getState(), Scale9Sprite::State::NORMAL);

    // Without one the normal image is drawn in gray, and in colour again after.
    plain->setEnabled(false);
    // With no disabled image the normal renderer stays visible and is switched to the GRAY state.
    // The pixel read checks the gray look, and re-enabling must bring the red back.
    EXPECT_TRUE(plain->getRendererNormal()->isVisible());
    EXPECT_EQ(plain->getRendererNormal()->getState(), Scale9Sprite::State::GRAY);
    Pixel got = drawnPixel(100, 160);
    EXPECT_TRUE(isGray(got)) << describe(got);
    plain->setEnabled(true);
    got = drawnPixel(100, 160);
    EXPECT_TRUE(near(got, kRed)) << describe(got);
}

// Checks the scale of the renderers and the title while a touch is held and after it ends, with
// and without a pressed image.
TEST_F(ButtonTest, HeldButtonsZoom)
{
    // A pressed image with the pressed action: the pressed image grows over
    // 0.05 s, the hidden normal one jumps, the title grows with the pressed image.
    Button* zooming = stage(Button::create("red.png", "green.png"), Vec2(120, 160));
    zooming->setPressedActionEnabled(true);
    zooming->setTitleText("A");
    Scale9Sprite* normal = zooming->getRendererNormal();
    Scale9Sprite* pressed = zooming->getRendererClicked();
    Touch* touch = touchAt(1, Vec2(120, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    // The hidden normal renderer jumps at once to 1 + zoom scale, 1 + 0.1 = 1.1, while the visible
    // pressed renderer starts at 1.0 and grows through its action.
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 1.0f);
    // Two ticks of 0.025 s count only 0.025 s, half of the 0.05 s zoom. A linear action would give
    // 1.05, and the 1.02 to 1.08 window leaves room for easing.
    stepActions(2, 0.025f); // the first tick counts no time
    EXPECT_GT(pressed->getScaleX(), 1.02f);
    EXPECT_LT(pressed->getScaleX(), 1.08f);
    // One more tick makes 0.05 s in all, so the action has ended at the full 1.1 on both axes.
    stepActions(1, 0.025f);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(pressed->getScaleY(), 1.1f);
    EXPECT_FLOAT_EQ(zooming->getTitleRenderer()->getScaleX(), 1.1f);
    // Ending the touch puts every scale back to 1 and leaves no action running on the pressed
    // renderer.
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_EQ(normal->getScaleX(), 1.0f);
    EXPECT_EQ(pressed->getScaleX(), 1.0f);
    EXPECT_EQ(zooming->getTitleRenderer()->getScaleX(), 1.0f);
    EXPECT_EQ(pressed->getNumberOfRunningActions(), 0);

    // No pressed image: the normal image grows at once even with the action
    // off, and the empty pressed renderer is shown with it.
    Button* plain = stage(Button::create("red.png"), Vec2(360, 160));
    plain->setTitleText("A");
    Touch* second = touchAt(2, Vec2(360, 160));
    // Without a pressed image the normal renderer is scaled directly, so there is no action even
    // though the pressed action setting is ignored here.
    send(EventTouch::EventCode::BEGAN, second);
    EXPECT_FLOAT_EQ(plain->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(plain->getTitleRenderer()->getScaleY(), 1.1f);
    EXPECT_TRUE(plain->getRendererClicked()->isVisible());
    EXPECT_EQ(plain->getRendererNormal()->getNumberOfRunningActions(), 0);
    // Unzoomed, the 40-wide image spans 340 to 380. At 1.1 it is 44 wide and spans 338 to 382, so
    // x 381 is red only if the zoom was really drawn.
    const Pixel got = drawnPixel(360 + 21, 160); // just beyond the unzoomed edge
    EXPECT_TRUE(near(got, kRed)) << describe(got);
    send(EventTouch::EventCode::ENDED, second);
    EXPECT_EQ(plain->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_FALSE(plain->getRendererClicked()->isVisible());

    // A larger zoom scale is used as given; disabling puts the scales back.
    plain->setZoomScale(0.5f);
    // With zoom scale 0.5 the highlighted scale is 1 + 0.5 = 1.5. Disabling the button must then
    // undo it back to 1.
    plain->setHighlighted(true);
    EXPECT_FLOAT_EQ(plain->getRendererNormal()->getScaleX(), 1.5f);
    plain->setEnabled(false);
    EXPECT_EQ(plain->getRendererNormal()->getScaleX(), 1.0f);
}

// Draws a 30 x 30 slice image stretched to 200 x 60 and probes it: the 10-pixel red corners keep
// their size while the edges and centre stretch.
TEST_F(ButtonTest, NineSliceButtonKeepsItsCorners)
{
    writeSliceImage();
    // With no insets the image is cut at thirds of its size: the same cut.
    for (const bool explicitInsets : {false, true})
    {
        SCOPED_TRACE(explicitInsets ? "insets (10, 10, 10, 10)" : "no insets");
        Button* button = stage(Button::create("slice.png"));
        button->setScale9Enabled(true);
        if (explicitInsets)
            button->setCapInsets(Rect(10, 10, 10, 10));
        // Corners stay 10 x 10, edges stretch along one axis, and the blue centre grows to 180 x
        // 40, from x 150 to 330. So (148, 160), 8 pixels in from the left, is left-edge green, and
        // (332, 160) is right-edge green.
        button->setContentSize(Size(200, 60));
        renderScene();
        // The button spans x 140 .. 340, y 130 .. 190.
        const std::vector<std::pair<Vec2, Pixel>> probes = {
            {{145, 135}, kRed},   {{335, 185}, kRed},  {{145, 185}, kRed},  {{148, 160}, kGreen}, {{240, 185}, kGreen},
            {{240, 135}, kGreen}, {{170, 160}, kBlue}, {{240, 160}, kBlue}, {{310, 160}, kBlue},  {{332, 160}, kGreen},
        };
        for (const auto& [at, expected] : probes)
        {
            // pixel reads the frame drawn by the renderScene just before, not a new one.
            const Pixel got = pixel(static_cast<int>(at.x), static_cast<int>(at.y));
            EXPECT_TRUE(near(got, expected)) << at << ": got " << describe(got);
        }
        // Removed so that the next pass probes only its own fresh button.
        button->removeFromParent();
    }
}

// Checks how insets larger than an image are cut down. Normal and disabled are the 30 x 30 slice
// image, pressed is the 20 x 10 wide image.
TEST_F(ButtonTest, CapInsetsAreRestrictedToEachImage)
{
    writePng("wide.png", 20, 10, kGreen);
    writeSliceImage();
    Button* button = Button::create("slice.png", "wide.png", "slice.png");
    button->setScale9Enabled(true);

    struct Case
    {
        const char* name;
        // Member pointers let one table drive the matching setter, getter and renderer for each of
        // the three states.
        void (Button::*set)(const Rect&);
        const Rect& (Button::*get)() const;
        Scale9Sprite* (Button::*renderer)() const;
        Rect given;
        Rect stored;
    };
    // Where an inset's extent is larger than the image's, it is replaced by a cut 1 unit wide at
    // the image's middle. Width 100 on 30 gives x 15 and width 1; height 50 on 10 gives y 5 and
    // height 1; 21 x 11 on 20 x 10 gives (10, 5, 1, 1). The disabled case fits and is kept.
    const std::vector<Case> cases = {
        {"normal, wider than 30", &Button::setCapInsetsNormalRenderer, &Button::getCapInsetsNormalRenderer,
         &Button::getRendererNormal, Rect(0, 0, 100, 10), Rect(15, 0, 1, 10)},
        {"pressed, taller than 10", &Button::setCapInsetsPressedRenderer, &Button::getCapInsetsPressedRenderer,
         &Button::getRendererClicked, Rect(2, 2, 5, 50), Rect(2, 5, 5, 1)},
        {"pressed, both", &Button::setCapInsetsPressedRenderer, &Button::getCapInsetsPressedRenderer,
         &Button::getRendererClicked, Rect(0, 0, 21, 11), Rect(10, 5, 1, 1)},
        {"disabled, inside", &Button::setCapInsetsDisabledRenderer, &Button::getCapInsetsDisabledRenderer,
         &Button::getRendererDisabled, Rect(5, 6, 10, 12), Rect(5, 6, 10, 12)},
    };
    for (const Case& c : cases)
    {
        (button->*c.set)(c.given);
        EXPECT_EQ((button->*c.get)(), c.stored) << c.name;
        // The cut-down value must be what the renderer holds too, not just what the getter
        // reports.
        EXPECT_EQ(((button->*c.renderer)())->getCapInsets(), c.stored) << c.name << ": reaches the renderer";
    }

    // All three at once, each against its own image.
    button->setCapInsets(Rect(1, 1, 25, 2));
    // Width 25 fits the 30-wide images and is kept, but exceeds the 20-wide pressed image, which
    // gets x 10 and width 1. Height 2 fits all three.
    EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(1, 1, 25, 2));
    EXPECT_EQ(button->getCapInsetsPressedRenderer(), Rect(10, 1, 1, 2));
    EXPECT_EQ(button->getCapInsetsDisabledRenderer(), Rect(1, 1, 25, 2));

    // Switching nine-slice off and on applies the stored insets again.
    button->setScale9Enabled(false);
    // Turning nine-slice back on hands the stored, already cut-down insets to the renderer again.
    button->setScale9Enabled(true);
    EXPECT_EQ(button->getRendererClicked()->getCapInsets(), Rect(10, 1, 1, 2));
}

TEST_F(ButtonTest, Titles)
{
    const std::string ttf = writeBoxFont();
    const std::string fnt = writeBitmapFont("box.FNT");
    Button* button = Button::create("red.png");

    EXPECT_EQ(button->getTitleText(), "");
    // Before any title has been made the font size reads as -1.
    EXPECT_EQ(button->getTitleFontSize(), -1);
    EXPECT_EQ(button->getTitleFontName(), "");
    EXPECT_TRUE(button->getTitleColor() == Color3B::WHITE);
    button->setTitleText("");
    EXPECT_EQ(button->getTitleRenderer(), nullptr) << "an empty text makes no label";

    button->setTitleText("A");
    Label* title = button->getTitleRenderer();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(button->getTitleLabel(), title);
    EXPECT_EQ(title->getParent(), button);
    EXPECT_EQ(title->getLocalZOrder(), -1);
    EXPECT_EQ(button->getTitleFontSize(), 12);
    // The title is centred in the 40 x 40 image, at (20, 20).
    EXPECT_EQ(title->getPosition(), Vec2(20, 20));
    button->setContentSize(Size(80, 30));
    EXPECT_EQ(title->getPosition(), Vec2(20, 20)) << "an image-sized button ignores the content size";
    // Once content size is honoured, 80 x 30 centres the title at (40, 15).
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(80, 30));
    EXPECT_EQ(title->getPosition(), Vec2(40, 15));

    // The font name picks the label's kind.
    struct FontCase
    {
        std::string name;
        Label::LabelType type;
    };
    // The same label object is kept while its type changes: a TTF file gives TTF, the bitmap font
    // file gives BMFONT, and an unknown name falls back to a system-font label.
    const std::vector<FontCase> fonts = {
        {ttf, Label::LabelType::TTF},
        {fnt, Label::LabelType::BMFONT},
        {"NoSuchFontAnywhere", Label::LabelType::STRING_TEXTURE},
    };
    for (const FontCase& f : fonts)
    {
        button->setTitleFontName(f.name);
        EXPECT_EQ(title->getLabelType(), f.type) << f.name;
        EXPECT_EQ(button->getTitleFontName(), f.name);
    }

    // Sizes by kind: a system font and a TTF font take it; a bitmap font keeps its own.
    button->setTitleFontSize(20);
    // The label is a system-font label at this point, so the size goes to its system font size.
    EXPECT_EQ(title->getSystemFontSize(), 20);
    button->setTitleFontNameAndSize(ttf, 64);
    EXPECT_EQ(title->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(title->getTTFConfig().fontFilePath, ttf);
    EXPECT_EQ(title->getTTFConfig().fontSize, 64);
    EXPECT_EQ(button->getTitleFontSize(), 64);
    button->setTitleFontName(fnt);
    // Under a bitmap font, setTitleFontSize leaves the reported size unchanged.
    const float bitmapSize = button->getTitleFontSize();
    button->setTitleFontSize(40);
    EXPECT_EQ(button->getTitleFontSize(), bitmapSize);

    button->setTitleColor(Color3B(10, 20, 30));
    EXPECT_TRUE(button->getTitleColor() == Color3B(10, 20, 30));
    EXPECT_EQ(title->getTextColor().a, 255);
    button->setTitleAlignment(TextHAlignment::RIGHT, TextVAlignment::BOTTOM);
    // The one-argument call changes only the horizontal alignment; vertical stays BOTTOM from the
    // call before.
    button->setTitleAlignment(TextHAlignment::CENTER);
    EXPECT_EQ(title->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(title->getVerticalAlignment(), TextVAlignment::BOTTOM);

    // A label with a parent is refused; a free one replaces the title.
    Node* holder = Node::create();
    Label* taken = Label::create();
    holder->addChild(taken);
    // A label that already has a parent is refused with a logged message. The old title stays and
    // the label keeps its parent.
    const std::string printed = captureLog([&] { button->setTitleLabel(taken); });
    EXPECT_NE(printed.find("already has a parent"), std::string::npos) << printed;
    EXPECT_EQ(button->getTitleRenderer(), title);
    EXPECT_EQ(taken->getParent(), holder);
    Label* fresh = Label::create();
    // Retained because replacing the title takes the old label off the button, and the test still
    // reads its parent after that.
    title->retain();
    button->setTitleLabel(fresh);
    EXPECT_EQ(button->getTitleRenderer(), fresh);
    EXPECT_EQ(title->getParent(), nullptr);
    // The new label is placed at the centre of the current 80 x 30 content size.
    EXPECT_EQ(fresh->getPosition(), Vec2(40, 15));
    title->release();

    // Without an image the title gives an image-sized button its size.
    Button* textOnly = Button::create();
    textOnly->setTitleFontNameAndSize(ttf, 64);
    textOnly->setTitleText("AA");
    // With no image, an image-sized button takes the title label's size as its content size.
    EXPECT_EQ(textOnly->getContentSize(), textOnly->getTitleRenderer()->getContentSize());
    EXPECT_GT(textOnly->getContentSize().width, 20);
}

TEST_F(ButtonTest, UnifiedSizeFollowsTheLargerOfTitleAndImage)
{
    const std::string ttf = writeBoxFont();
    writePng("small.png", 20, 20, kRed);
    Button* button = Button::create();
    button->setUnifySizeEnabled(true);
    button->loadTextureNormal("small.png");
    // Before any title the size is the image's, 20 x 20.
    EXPECT_EQ(button->getContentSize(), Size(20, 20));
    button->setTitleFontNameAndSize(ttf, 64);
    button->setTitleText("WW");
    const Size title = button->getTitleRenderer()->getContentSize();
    ASSERT_GT(title.width, 20);
    ASSERT_GT(title.height, 20);
    // The title is larger on both axes, so the normal size, the content size and the virtual
    // renderer size all become the title's.
    EXPECT_EQ(button->getNormalSize(), title);
    EXPECT_EQ(button->getContentSize(), title);
    EXPECT_EQ(button->getVirtualRendererSize(), title);
    // A short title leaves the image's width.
    button->setTitleText("A");
    const Size shortTitle = button->getTitleRenderer()->getContentSize();
    // Each axis takes the larger of image and title, so a short title leaves at least the image's
    // 20 in height.
    EXPECT_EQ(button->getNormalSize().height, std::max(20.0f, shortTitle.height));

    // With nine-slice on a unified button keeps the size it was given.
    button->setScale9Enabled(true);
    // Under nine-slice a unified button keeps a size that was set, and a longer title does not
    // change it.
    button->setContentSize(Size(150, 50));
    button->setTitleText("AAA");
    EXPECT_EQ(button->getContentSize(), Size(150, 50));
}

// Counts the renderers refitted by each visit.
class CountingButton : public Button
{
public:
    static CountingButton* create()
    {
        // Built like Button::create, with the three fixture images, so the counting override is in
        // place from the start.
        return createWith(new (std::nothrow) CountingButton(),
                          [](CountingButton* b) { return b->init("red.png", "green.png", "blue.png"); });
    }
    int refits = 0;

protected:
    void adaptRenderers() override
    {
        // The three dirty flags are read before Button::adaptRenderers runs, so each visit adds
        // the number of renderers it has to refit.
        refits += int(_normalTextureAdaptDirty) + int(_pressedTextureAdaptDirty) + int(_disabledTextureAdaptDirty);
        Button::adaptRenderers();
    }
};

TEST_F(ButtonTest, RenderersAreRefittedOnceInTheNextVisit)
{
    CountingButton* button = stage(CountingButton::create());
    // Content size must be honoured, or setContentSize would not resize the renderers.
    button->ignoreContentAdaptWithSize(false);
    renderScene();
    const std::vector<Scale9Sprite*> renderers = {button->getRendererNormal(), button->getRendererClicked(),
                                                  button->getRendererDisabled()};
    for (Scale9Sprite* renderer : renderers)
        ASSERT_EQ(renderer->getContentSize(), Size(40, 40));

    button->refits = 0;
    // Four size changes and a nine-slice switch, yet the renderers still hold 40 x 40: the fitting
    // waits for the next visit.
    for (const Size& size : {Size(50, 40), Size(60, 40), Size(70, 40), Size(80, 30)})
        button->setContentSize(size);
    button->setScale9Enabled(true);
    for (Scale9Sprite* renderer : renderers)
        EXPECT_EQ(renderer->getContentSize(), Size(40, 40)) << "refitted before the visit";

    const int before = director->_dirtyDraw;
    renderScene();
    // Five changes lead to only three refits in total, one per renderer, all in this visit.
    EXPECT_EQ(button->refits, 3) << "each renderer once";
    EXPECT_GT(director->_dirtyDraw, before) << "the refit marks the frame";
    for (Scale9Sprite* renderer : renderers)
    {
        EXPECT_EQ(renderer->getContentSize(), Size(80, 30));
        // Renderers are fitted to 80 x 30 and centred at (40, 15).
        EXPECT_EQ(renderer->getPosition(), Vec2(40, 15));
    }
    const int after = director->_dirtyDraw;
    renderScene();
    EXPECT_EQ(button->refits, 3) << "an unchanged button is not refitted again";
    EXPECT_EQ(director->_dirtyDraw, after) << "nor is its frame marked";
    // The 80-wide button at x 240 spans 200 to 280, so x 278 is red only if the refit was drawn.
    const Pixel got = pixel(240 + 38, 160);
    EXPECT_TRUE(near(got, kRed)) << describe(got);
}

TEST_F(ButtonTest, ImageRecordsAndTheVirtualRenderer)
{
    Button* button = Button::create("red.png", "green.png", "blue.png");
    const ResourceData normal = button->getNormalFile();
    EXPECT_EQ(normal.file, "red.png");
    EXPECT_EQ(normal.type, 0);
    EXPECT_EQ(button->getPressedFile().file, "green.png");
    EXPECT_EQ(button->getDisabledFile().file, "blue.png");
    EXPECT_EQ(button->getNormalTextureSize(), Size(40, 40));

    struct Case
    {
        const char* name;
        std::function<void()> state;
        Node* expected;
    };
    // Run in order: the "not bright" case follows a highlight, and the "no style" case turns
    // bright back on before clearing the style, which leaves no renderer to report.
    const std::vector<Case> cases = {
        {"normal", [&] { button->setBright(true); }, button->getRendererNormal()},
        {"highlight", [&] { button->setHighlighted(true); }, button->getRendererClicked()},
        {"not bright", [&] { button->setBright(false); }, button->getRendererDisabled()},
        {"no style",
         [&] {
             button->setBright(true);
             button->setBrightStyle(Widget::BrightStyle::NONE);
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        c.state();
        EXPECT_EQ(button->getVirtualRenderer(), c.expected) << c.name;
    }

    // Resetting forgets the record; the renderer keeps showing the image.
    Texture2D* shown = button->getRendererNormal()->getTexture();
    // Only the file record and texture size are cleared; the renderer keeps the texture it was
    // showing.
    button->resetNormalRender();
    EXPECT_EQ(button->getNormalFile().file, "");
    EXPECT_EQ(button->getNormalTextureSize(), Size(0, 0));
    EXPECT_EQ(button->getRendererNormal()->getTexture(), shown);

    // An empty pressed name keeps the image but counts as not loaded: pressing zooms.
    button->loadTexturePressed("");
    EXPECT_EQ(button->getPressedFile().file, "");
    // Highlight is turned off and on again so the pressed look is entered afresh. Since an empty
    // name counts as no pressed image, the normal renderer zooms to 1.1 and stays visible.
    button->setBright(true);
    button->setHighlighted(false);
    button->setHighlighted(true);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
}

TEST_F(ButtonTest, ClonesCarryImagesTitleAndSettings)
{
    const std::string ttf = writeBoxFont();
    writeSliceImage();
    Button* model = Button::create("slice.png", "green.png", "blue.png");
    model->setScale9Enabled(true);
    model->setCapInsets(Rect(10, 10, 10, 10));
    model->setContentSize(Size(200, 60));
    model->setTitleFontName(ttf);
    model->setTitleFontSize(64);
    model->setTitleText("AW");
    model->setTitleColor(Color3B(0, 0, 255));
    model->setPressedActionEnabled(true);
    model->setZoomScale(0.3f);

    // clone returns a node; the cast checks that it is really a Button.
    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getContentSize(), Size(200, 60));
    EXPECT_EQ(copy->getNormalFile().file, "slice.png");
    EXPECT_EQ(copy->getPressedFile().file, "green.png");
    EXPECT_EQ(copy->getNormalTextureSize(), Size(30, 30));
    EXPECT_EQ(copy->getCapInsetsNormalRenderer(), Rect(10, 10, 10, 10));
    // green.png is 40 x 40, so (10, 10, 10, 10) fits and is carried over uncut.
    EXPECT_EQ(copy->getCapInsetsPressedRenderer(), Rect(10, 10, 10, 10));
    EXPECT_EQ(copy->getTitleText(), "AW");
    EXPECT_EQ(copy->getTitleFontName(), ttf);
    EXPECT_EQ(copy->getTitleFontSize(), 64);
    EXPECT_TRUE(copy->getTitleColor() == Color3B(0, 0, 255));
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    // The copy has its own label, not the model's.
    EXPECT_NE(copy->getTitleRenderer(), model->getTitleRenderer());

    // The copy's pressed image zooms through its action, and it draws as the model does.
    copy->setHighlighted(true);
    // The pressed action setting is carried over, so the copy's pressed renderer zooms through
    // exactly one action.
    EXPECT_EQ(copy->getRendererClicked()->getNumberOfRunningActions(), 1);
    copy->setHighlighted(false);
    stage(copy);
    renderScene();
    // The copy spans x 140 to 340 like the model, and its blue centre starts at 150, so x 180 is
    // blue.
    for (const auto& [x, y, expected] :
         {std::tuple<int, int, Pixel>{145, 135, kRed}, {148, 160, kGreen}, {240 - 60, 160, kBlue}})
    {
        const Pixel got = pixel(x, y);
        EXPECT_TRUE(near(got, expected)) << x << ", " << y << ": got " << describe(got);
    }
}

} // namespace
} // namespace ui_test
