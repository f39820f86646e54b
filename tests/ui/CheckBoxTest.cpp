// Check boxes: toggling by injected touches and the order of the callbacks,
// the silent setter, the pressed and disabled looks by pixels, the scales
// that fit the images to the box, image records, loads that load nothing,
// and clones.

#include "ImageWidgetTestSupport.h"
#include "core/ObjectFactory.h"
#include "scene/Sprite.h"
#include "ui/CheckBox.h"
#include "ui/RadioButton.h"

namespace ui_test {
namespace {

using ui::CheckBox;
using Journal = std::vector<std::string>;

// A resource type cast from 5. The cases in LoadsThatLoadNothing expect every loader given it to
// log "texture type 5" and to load no image.
constexpr auto kUnknownType = static_cast<Widget::TextureResType>(5);

// Writes four images before each test. The 40 x 40 red back sets a new box's size. The 20 x 20
// blue cross sits inside it. The green back marks the selected background when pressed. The 30 x
// 20 wide image gives unequal fit scales on a square box.
class CheckBoxTest : public ImageWidgetTest
{
protected:
    void SetUp() override
    {
        ImageWidgetTest::SetUp();
        writePng("back.png", 40, 40, kRed);
        writePng("back-selected.png", 40, 40, kGreen);
        writePng("cross.png", 20, 20, kBlue);
        writePng("wide.png", 30, 20, kRed);
    }

    // A red box with a blue cross, centred on the view.
    CheckBox* makeBox()
    {
        // stage places the box at the view's centre (240, 160) and adds it to the scene. Each
        // listener below appends one entry to journal, so a test can compare the whole callback
        // order at once.
        CheckBox* box = stage(CheckBox::create("back.png", "cross.png"));
        box->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            journal.push_back(std::string("touch ") + touchTypeName(type));
        });
        box->addClickEventListener([this](Ref*) { journal.push_back("click"); });
        box->addEventListener([this](Ref*, CheckBox::EventType type) {
            journal.push_back(type == CheckBox::EventType::SELECTED ? "selected" : "unselected");
        });
        // By the taps test, the code is 0 after a tap selects the box and 1 after a tap unselects
        // it.
        box->addCCSEventListener([this](Ref*, int code) { journal.push_back("editor " + std::to_string(code)); });
        return box;
    }

    // Holds the callback entries in arrival order. Tests clear it before each step they check.
    Journal journal;
};

TEST_F(CheckBoxTest, NewBoxAndFactoryNames)
{
    CheckBox* box = CheckBox::create("back.png", "cross.png");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getDescription(), "CheckBox");
    EXPECT_FALSE(box->isSelected());
    // The default zoom of 0.1 is what PressedLooks sees as a pressed scale of 1.1.
    EXPECT_FLOAT_EQ(box->getZoomScale(), 0.1f);
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    EXPECT_TRUE(box->isTouchEnabled());
    EXPECT_EQ(box->getContentSize(), Size(40, 40));
    // The background sprite is the box's virtual renderer, which is why the box takes the back
    // image's 40 x 40 size.
    EXPECT_EQ(box->getVirtualRenderer(), box->getRendererBackground());
    EXPECT_EQ(box->getBackNormalFile().file, "back.png");
    EXPECT_EQ(box->getCrossNormalFile().file, "cross.png");
    // No pressed (selected) background was loaded, so its recorded name is empty.
    EXPECT_EQ(box->getBackPressedFile().file, "");

    // Both factory names must yield an AbstractCheckButton that reports the same name and starts
    // unselected.
    for (const std::string name : {"CheckBox", "RadioButton"})
    {
        auto* widget = dynamic_cast<ui::AbstractCheckButton*>(ObjectFactory::getInstance()->createObject(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->getDescription(), name);
        EXPECT_FALSE(widget->isSelected()) << name;
    }
}

TEST_F(CheckBoxTest, TapsToggleAndReportAfterTheTouchCallbacks)
{
    CheckBox* box = makeBox();
    // The box is 40 x 40 around (240, 160), so it covers x 220 to 260. A tap at the centre lands
    // on it.
    tap(Vec2(240, 160));
    EXPECT_TRUE(box->isSelected());
    // The touch callbacks and the click come first. The selection event follows, and the
    // editor-code listener comes last.
    EXPECT_EQ(journal, (Journal{"touch began", "touch ended", "click", "selected", "editor 0"}));
    Pixel got = drawnPixel(240, 160);
    EXPECT_TRUE(near(got, kBlue)) << "the cross shows: " << describe(got);

    journal.clear();
    tap(Vec2(240, 160));
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(journal, (Journal{"touch began", "touch ended", "click", "unselected", "editor 1"}));

    // A touch that ends away from the box changes nothing.
    journal.clear();
    // The touch starts on the box and moves to (400, 300), outside it. The ENDED event then
    // reaches the listener as a cancel, with no click and no toggle.
    Touch* touch = touchAt(2, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    moveTo(touch, Vec2(400, 300));
    send(EventTouch::EventCode::MOVED, touch);
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(journal, (Journal{"touch began", "touch moved", "touch cancelled"}));

    // The setter shows the cross without a word.
    journal.clear();
    // setSelected changes the look but calls no listener, so the journal stays empty.
    box->setSelected(true);
    EXPECT_TRUE(journal.empty());
    got = drawnPixel(240, 160);
    EXPECT_TRUE(near(got, kBlue)) << describe(got);
    // (225, 145) is inside the 40 x 40 background (220 to 260) but outside the 20 x 20 cross (230
    // to 250).
    got = drawnPixel(225, 145);
    EXPECT_TRUE(near(got, kRed)) << "the background around it: " << describe(got);
}

TEST_F(CheckBoxTest, PressedLooks)
{
    // No selected background: background and cross grow at once, by addition.
    CheckBox* box = makeBox();
    box->setSelected(true);
    renderScene();
    Touch* touch = touchAt(1, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    // With no selected background loaded, pressing scales both sprites by 1 plus the zoom scale: 1
    // + 0.1 = 1.1.
    for (Sprite* image : {box->getRendererBackground(), box->getRendererFrontCross()})
    {
        EXPECT_FLOAT_EQ(image->getScaleX(), 1.1f);
        EXPECT_FLOAT_EQ(image->getScaleY(), 1.1f);
    }
    // The unzoomed right edge is at x 260. At scale 1.1 the half-width grows from 20 to 22, so the
    // edge reaches 262 and x 261 is now red.
    Pixel got = drawnPixel(240 + 21, 160);
    EXPECT_TRUE(near(got, kRed)) << "beyond the unzoomed edge: " << describe(got);
    send(EventTouch::EventCode::CANCELLED, touch);
    // A cancelled touch drops the press and puts the scale back to exactly 1.
    EXPECT_EQ(box->getRendererBackground()->getScaleX(), 1.0f);

    // With a selected background the images swap instead.
    box->loadTextureBackGroundSelected("back-selected.png");
    box->setSelected(false);
    // The box is unselected, so the cross is hidden. Pressing now swaps in the selected background
    // and leaves the normal one unscaled, instead of zooming.
    send(EventTouch::EventCode::BEGAN, touch);
    EXPECT_FALSE(box->getRendererBackground()->isVisible());
    EXPECT_TRUE(box->getRendererBackgroundSelected()->isVisible());
    EXPECT_EQ(box->getRendererBackground()->getScaleX(), 1.0f);
    // Point (230, 150) is inside the background. With the cross hidden it shows the background,
    // green while pressed and red after the cancel.
    got = drawnPixel(230, 150);
    EXPECT_TRUE(near(got, kGreen)) << describe(got);
    send(EventTouch::EventCode::CANCELLED, touch);
    got = drawnPixel(230, 150);
    EXPECT_TRUE(near(got, kRed)) << describe(got);

    // An empty selected name keeps the image and its type but counts as not loaded.
    box->loadTextureBackGroundSelected("");
    EXPECT_EQ(box->getBackPressedFile().file, "");
    EXPECT_EQ(box->getBackPressedFile().type, 0);
    EXPECT_NE(box->getRendererBackgroundSelected()->getTexture(), nullptr);
    EXPECT_EQ(box->getRendererBackgroundSelected()->getContentSize(), Size(40, 40));
    box->setHighlighted(true);
    EXPECT_TRUE(box->getRendererBackground()->isVisible());
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 1.1f);
}

TEST_F(CheckBoxTest, ImagesAreScaledToTheBox)
{
    // The box first takes the image's natural 30 x 20 size.
    CheckBox* box = stage(CheckBox::create("wide.png", "cross.png"));
    EXPECT_EQ(box->getContentSize(), Size(30, 20));
    box->ignoreContentAdaptWithSize(false);
    box->setContentSize(Size(60, 60));
    renderScene();
    Sprite* back = box->getRendererBackground();
    // The background is fitted per axis: 60 / 30 = 2 across and 60 / 20 = 3 up. It sits at the
    // middle of the 60 x 60 box, (30, 30).
    EXPECT_FLOAT_EQ(back->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(back->getScaleY(), 3.0f);
    EXPECT_EQ(back->getPosition(), Vec2(30, 30));
    // The 20 x 20 cross is fitted by its own size: 60 / 20 = 3.
    EXPECT_FLOAT_EQ(box->getRendererFrontCross()->getScaleX(), 3.0f) << "the cross fits on its own";
    // Pressing adds the zoom to the fitted scale.
    box->setHighlighted(true);
    // Highlighting adds the zoom of 0.1 to each fitted scale: 2.0 to 2.1 and 3.0 to 3.1.
    EXPECT_FLOAT_EQ(back->getScaleX(), 2.1f);
    EXPECT_FLOAT_EQ(back->getScaleY(), 3.1f);
    box->setHighlighted(false);
    EXPECT_FLOAT_EQ(back->getScaleY(), 3.0f);
    // The 60 x 60 box spans 210 to 270 around the centre, so (268, 188) is near its corner and
    // still on the stretched red background.
    Pixel got = drawnPixel(240 + 28, 160 + 28);
    EXPECT_TRUE(near(got, kRed)) << describe(got);

    // Going back to natural size restores the 30 x 20 size and unit scales.
    box->ignoreContentAdaptWithSize(true);
    renderScene();
    EXPECT_EQ(box->getContentSize(), Size(30, 20));
    EXPECT_EQ(back->getScaleX(), 1.0f);
    EXPECT_EQ(back->getScaleY(), 1.0f);
}

TEST_F(CheckBoxTest, DisabledLooks)
{
    // Without disabled images: gray background, no cross, the empty disabled cross shown.
    CheckBox* box = makeBox();
    box->setSelected(true);
    // The box is disabled while selected and no disabled images are loaded. The test expects the
    // cross hidden, the disabled cross visible, and a gray background at the centre.
    box->setEnabled(false);
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    EXPECT_TRUE(box->getRendererFrontCrossDisabled()->isVisible());
    EXPECT_TRUE(box->getRendererBackground()->isVisible());
    Pixel got = drawnPixel(240, 160);
    EXPECT_TRUE(isGray(got)) << describe(got);
    // Enabling again brings the selected cross back.
    box->setEnabled(true);
    got = drawnPixel(240, 160);
    EXPECT_TRUE(near(got, kBlue)) << "enabled again, the cross: " << describe(got);

    // With both disabled images they are shown instead.
    writePng("back-disabled.png", 40, 40, kWhite);
    // Once both disabled images are loaded, disabling shows them in place of the normal background
    // and cross.
    box->loadTextureBackGroundDisabled("back-disabled.png");
    box->loadTextureFrontCrossDisabled("cross.png");
    box->setEnabled(false);
    EXPECT_FALSE(box->getRendererBackground()->isVisible());
    EXPECT_TRUE(box->getRendererBackgroundDisabled()->isVisible());
    // This point is on the background outside the cross, so it shows the white disabled
    // background.
    got = drawnPixel(225, 145);
    EXPECT_TRUE(near(got, kWhite)) << describe(got);
    got = drawnPixel(240, 160);
    EXPECT_TRUE(near(got, kBlue)) << "the disabled cross: " << describe(got);
}

TEST_F(CheckBoxTest, LoadsThatLoadNothing)
{
    writePng("sheet.png", 32, 32, kGreen);
    // A 32 x 32 green sheet with one 16 x 16 frame named "tile", used for the frame load at the
    // end.
    loadSheet("sheet.plist", "sheet.png", 32, 32, {{"tile", 0, 0, 16, 16}});

    // One failing load: a name for the trace, the load itself, a piece of text the log must
    // contain, and checks on the box afterwards.
    struct Case
    {
        const char* name;
        std::function<void(CheckBox*)> load;
        const char* logged;
        std::function<void(CheckBox*)> check;
    };
    const std::vector<Case> cases = {
        {"background of an unknown type", [](CheckBox* b) { b->loadTextureBackGround("wide.png", kUnknownType); },
         "texture type 5",
         [](CheckBox* b) {
             EXPECT_EQ(b->getContentSize(), Size(40, 40));
             // The failed load still records the type it was given, while the size stays that of
             // back.png.
             EXPECT_EQ(b->getBackNormalFile().type, 5);
         }},
        {"selected background of an unknown type",
         [](CheckBox* b) { b->loadTextureBackGroundSelected("back-selected.png", kUnknownType); }, "texture type 5",
         [](CheckBox* b) {
             // The selected background failed to load, so a press zooms the normal background
             // rather than swapping images.
             b->setHighlighted(true);
             EXPECT_TRUE(b->getRendererBackground()->isVisible()) << "not loaded: no swap";
             EXPECT_FLOAT_EQ(b->getRendererBackground()->getScaleX(), 1.1f);
         }},
        {"disabled images of an unknown type",
         [](CheckBox* b) {
             b->loadTextureBackGroundDisabled("back.png", kUnknownType);
             b->loadTextureFrontCrossDisabled("cross.png", kUnknownType);
         },
         "texture type 5",
         [](CheckBox* b) {
             b->setEnabled(false);
             // Neither disabled image loaded, so disabling keeps the normal background shown, with
             // the gray look.
             EXPECT_TRUE(b->getRendererBackground()->isVisible()) << "not loaded: the gray background";
         }},
        {"a frame the cache lacks",
         [](CheckBox* b) { b->loadTextureBackGround("nope", Widget::TextureResType::PLIST); }, "'nope'",
         [](CheckBox* b) {
             // A frame missing from the cache leaves the earlier image, its size and its recorded
             // name unchanged.
             EXPECT_EQ(b->getContentSize(), Size(40, 40));
             EXPECT_EQ(b->getBackNormalFile().file, "back.png");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh, unstaged box, so no earlier case affects the next.
        CheckBox* box = CheckBox::create("back.png", "cross.png");
        // captureLog returns everything logged while the load runs. The check only needs the
        // expected piece to appear somewhere in it.
        const std::string printed = captureLog([&] { c.load(box); });
        EXPECT_NE(printed.find(c.logged), std::string::npos) << printed;
        c.check(box);
    }

    // Frames load by name.
    CheckBox* framed = CheckBox::create("tile", "tile", Widget::TextureResType::PLIST);
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->getContentSize(), Size(16, 16));
    EXPECT_EQ(framed->getBackNormalFile().type, 1);
}

TEST_F(CheckBoxTest, ClonesShowTheSameAndCallTheSameListeners)
{
    CheckBox* model = makeBox();
    model->loadTextureBackGroundSelected("back-selected.png");
    // The model has a loaded selected background, is selected, and has a non-default zoom, so the
    // clone checks can tell copied state from defaults.
    model->setSelected(true);
    model->setZoomScale(0.3f);

    auto* copy = dynamic_cast<CheckBox*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_TRUE(copy->getRendererFrontCross()->isVisible());
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_EQ(copy->getContentSize(), Size(40, 40));
    // The clone shares the model's textures but not the recorded file names.
    EXPECT_EQ(copy->getBackNormalFile().file, "") << "names are not copied";
    EXPECT_EQ(copy->getRendererBackground()->getTexture(), model->getRendererBackground()->getTexture());

    copy->setPosition(Vec2(100, 100));
    // The copy is 40 x 40 at (100, 100), so it covers 80 to 120, and its cross covers 90 to 110.
    scene->addChild(copy);
    Touch* touch = touchAt(1, Vec2(100, 100));
    send(EventTouch::EventCode::BEGAN, touch);
    // The press swaps in the selected background, so the clone kept the model's loaded flag.
    EXPECT_TRUE(copy->getRendererBackgroundSelected()->isVisible()) << "the loaded flag came along";
    // x 85 is inside the background but left of the cross, so it shows the green selected
    // background while pressed.
    Pixel got = drawnPixel(85, 85); // beside the cross
    EXPECT_TRUE(near(got, kGreen)) << describe(got);
    journal.clear();
    // The journal was cleared after BEGAN, so no "touch began" appears. The entries that do appear
    // come from the listeners attached in makeBox, now called for the copy.
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_FALSE(copy->isSelected());
    EXPECT_EQ(journal, (Journal{"touch ended", "click", "unselected", "editor 1"}));
    // Toggling the copy leaves the model selected.
    EXPECT_TRUE(model->isSelected());
}

} // namespace
} // namespace ui_test
