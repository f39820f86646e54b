// What the button, image view, loading bar and slider share: their factory
// names, the size flag under nine-slice, images that cannot be loaded (a
// texture type that is neither, a frame the cache lacks), and callbacks
// that remove their own widget.

#include "ImageWidgetTestSupport.h"
#include "core/ObjectFactory.h"
#include "scene/Sprite.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

namespace ui_test {
namespace {

using ui::Button;
using ui::ImageView;
using ui::LoadingBar;
using ui::Scale9Sprite;
using ui::Slider;

// An enum value matching neither texture type the widgets load; each unknown-type case below
// expects the log to name it as "texture type 7".
constexpr auto kUnknownType = static_cast<Widget::TextureResType>(7);

// Before each test, writes the images every case loads: 40 x 40 red and green squares, a 200 x 10
// bar, and a 32 x 32 sheet cut into two frames.
class ImageWidgetsTest : public ImageWidgetTest
{
protected:
    void SetUp() override
    {
        ImageWidgetTest::SetUp();
        writePng("red.png", 40, 40, kRed);
        writePng("green.png", 40, 40, kGreen);
        writePng("bar.png", 200, 10, kBlue);
        writePng("sheet.png", 32, 32, kGreen);
        // The frame "square" is 16 x 16 at the sheet's corner and "strip" is 32 x 8 just above it;
        // the missing-frame cases compare sizes against these.
        loadSheet("sheet.plist", "sheet.png", 32, 32, {{"square", 0, 0, 16, 16}, {"strip", 0, 16, 32, 8}});
    }
};

TEST_F(ImageWidgetsTest, MadeByNameThroughTheObjectFactory)
{
    // A std::string, so one value feeds the factory, the description check and every failure
    // message.
    for (const std::string name : {"Button", "ImageView", "LoadingBar", "Slider"})
    {
        // The dynamic_cast gives null both when nothing is made and when a non-Widget is made, so
        // the assertion catches either.
        auto* widget = dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->getDescription(), name);
        // Made through create(): a working, empty widget.
        EXPECT_EQ(widget->getContentSize(), Size(0, 0)) << name;
        EXPECT_NE(widget->getVirtualRenderer(), nullptr) << name;
    }
}

// Per widget, starting adapted and then sized, nine-slice must force adaptation off, keep an
// explicit size, and on disabling restore the earlier flag.
TEST_F(ImageWidgetsTest, NineSliceTurnsSizeAdaptationOffAndBack)
{
    struct Case
    {
        const char* name;
        std::function<Widget*()> make;
        std::function<void(Widget*, bool)> nineSlice;
    };
    // The slider gets the 200 x 10 bar with the red square as its ball; the loading bar starts at
    // 100 percent.
    const std::vector<Case> cases = {
        {"Button", [] { return Button::create("red.png"); },
         [](Widget* w, bool on) { static_cast<Button*>(w)->setScale9Enabled(on); }},
        {"ImageView", [] { return ImageView::create("red.png"); },
         [](Widget* w, bool on) { static_cast<ImageView*>(w)->setScale9Enabled(on); }},
        {"LoadingBar", [] { return LoadingBar::create("red.png", 100); },
         [](Widget* w, bool on) { static_cast<LoadingBar*>(w)->setScale9Enabled(on); }},
        {"Slider", [] { return Slider::create("bar.png", "red.png"); },
         [](Widget* w, bool on) { static_cast<Slider*>(w)->setScale9Enabled(on); }},
    };
    for (const Case& c : cases)
    {
        // Both starting values are needed because disabling nine-slice must give back whichever
        // value was set, not a fixed one.
        for (const bool adaptingBefore : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (adaptingBefore ? ", adapting" : ", sized"));
            Widget* widget = c.make();
            ASSERT_NE(widget, nullptr);
            widget->ignoreContentAdaptWithSize(adaptingBefore);
            c.nineSlice(widget, true);
            EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
            // This request comes while nine-slice is on; in the sized run the flag read back after
            // disabling is still false, so the refused request is not kept either.
            widget->ignoreContentAdaptWithSize(true);
            EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize()) << "refused while nine-slice is on";
            // 300 x 60 differs from every image size used here (40 x 40, 200 x 10), so the check
            // after disabling can tell whether the size moved back.
            widget->setContentSize(Size(300, 60));
            EXPECT_EQ(widget->getContentSize(), Size(300, 60));
            c.nineSlice(widget, false);
            EXPECT_EQ(widget->isIgnoreContentAdaptWithSize(), adaptingBefore);
            // Adapting again, the widget takes its image's size, e.g. 40 x 40 for the button's
            // red.png.
            if (adaptingBefore)
                EXPECT_FALSE(widget->getContentSize() == Size(300, 60)) << "back to the image's size";
            else
                EXPECT_EQ(widget->getContentSize(), Size(300, 60));
        }
    }
}

// One image load of one widget, and what must hold after it.
struct LoadCase
{
    const char* name;
    std::function<Widget*()> make;
    std::function<void(Widget*)> load;
    std::function<void(Widget*)> check;
};

// Each case loads one image with the unknown type; the log must name the type and the widget, and
// afterwards the widget must act as if that image had never been loaded.
TEST_F(ImageWidgetsTest, UnknownTextureTypesLoadNothingAndCountAsNotLoaded)
{
    const std::vector<LoadCase> cases = {
        {"Button normal", [] { return Button::create(); },
         [](Widget* w) { static_cast<Button*>(w)->loadTextureNormal("red.png", kUnknownType); },
         [](Widget* w) {
             auto* b = static_cast<Button*>(w);
             EXPECT_EQ(b->getContentSize(), Size(0, 0));
             b->setEnabled(false);
             // Graying on disable is expected only for a loaded normal image; the disabled case
             // below, whose red.png did load, does turn gray.
             EXPECT_EQ(b->getRendererNormal()->getState(), Scale9Sprite::State::NORMAL) << "not loaded: no gray";
         }},
        {"Button pressed", [] { return Button::create("red.png"); },
         [](Widget* w) { static_cast<Button*>(w)->loadTexturePressed("green.png", kUnknownType); },
         [](Widget* w) {
             auto* b = static_cast<Button*>(w);
             // The file record keeps the requested name and raw type even though nothing was
             // loaded.
             EXPECT_EQ(b->getPressedFile().type, 7);
             EXPECT_EQ(b->getPressedFile().file, "green.png");
             b->setHighlighted(true);
             EXPECT_TRUE(b->getRendererNormal()->isVisible()) << "the normal image stays shown";
             // With no pressed image the test expects highlighting to keep the normal image and
             // scale it to 1.1 instead.
             EXPECT_FLOAT_EQ(b->getRendererNormal()->getScaleX(), 1.1f);
         }},
        {"Button disabled", [] { return Button::create("red.png"); },
         [](Widget* w) { static_cast<Button*>(w)->loadTextureDisabled("green.png", kUnknownType); },
         [](Widget* w) {
             auto* b = static_cast<Button*>(w);
             b->setEnabled(false);
             EXPECT_TRUE(b->getRendererNormal()->isVisible());
             // With no disabled image, the normal one is shown grayed instead.
             EXPECT_EQ(b->getRendererNormal()->getState(), Scale9Sprite::State::GRAY);
         }},
        {"ImageView", [] { return ImageView::create("red.png"); },
         [](Widget* w) { static_cast<ImageView*>(w)->loadTexture("bar.png", kUnknownType); },
         [](Widget* w) {
             EXPECT_EQ(w->getContentSize(), Size(40, 40));
             EXPECT_EQ(static_cast<ImageView*>(w)->getRenderFile().type, 7);
         }},
        {"LoadingBar", [] { return LoadingBar::create("red.png", 50); },
         [](Widget* w) { static_cast<LoadingBar*>(w)->loadTexture("bar.png", kUnknownType); },
         [](Widget* w) {
             EXPECT_EQ(w->getContentSize(), Size(40, 40));
             // 50 percent of red.png's 40-pixel width is 20; bar.png would have given 100.
             EXPECT_EQ(static_cast<Sprite*>(w->getVirtualRenderer())->getTextureRect().size.width, 20);
         }},
        {"Slider bar", [] { return Slider::create("bar.png", "red.png"); },
         [](Widget* w) { static_cast<Slider*>(w)->loadBarTexture("red.png", kUnknownType); },
         [](Widget* w) { EXPECT_EQ(w->getContentSize(), Size(200, 10)); }},
        {"Slider ball pressed", [] { return Slider::create("bar.png", "red.png"); },
         [](Widget* w) { static_cast<Slider*>(w)->loadSlidBallTexturePressed("green.png", kUnknownType); },
         [](Widget* w) {
             auto* s = static_cast<Slider*>(w);
             s->setHighlighted(true);
             EXPECT_TRUE(s->getSlidBallNormalRenderer()->isVisible());
             // No pressed ball loaded, so the normal ball stays shown and the pressed one hidden
             // while highlighted.
             EXPECT_FALSE(s->getSlidBallPressedRenderer()->isVisible());
         }},
    };
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Widget* widget = c.make();
        ASSERT_NE(widget, nullptr);
        // Only what the load prints is captured, so messages from creating the widget cannot
        // satisfy the checks.
        const std::string printed = captureLog([&] { c.load(widget); });
        EXPECT_NE(printed.find("texture type 7"), std::string::npos) << printed;
        // The message must also name the widget by its description, e.g. "Button".
        EXPECT_NE(printed.find(widget->getDescription()), std::string::npos) << printed;
        c.check(widget);
    }
}

// Each widget, staged and drawn with a sheet frame, asks for an absent frame; the log must quote
// it and nothing else may change.
TEST_F(ImageWidgetsTest, MissingFramesKeepTheImageAndTheSizes)
{
    // Each widget shows a frame first; loading a missing one changes nothing.
    const std::vector<LoadCase> cases = {
        {"Button normal, nine-slice",
         [] {
             Button* b = Button::create("square", "", "", Widget::TextureResType::PLIST);
             b->setScale9Enabled(true);
             // The explicit 100 x 50 under nine-slice is what the check expects to survive the
             // failed load.
             b->setContentSize(Size(100, 50));
             return b;
         },
         [](Widget* w) { static_cast<Button*>(w)->loadTextureNormal("nope", Widget::TextureResType::PLIST); },
         [](Widget* w) {
             auto* b = static_cast<Button*>(w);
             EXPECT_EQ(b->getNormalTextureSize(), Size(16, 16));
             EXPECT_EQ(b->getNormalFile().file, "square");
             EXPECT_EQ(b->getContentSize(), Size(100, 50));
         }},
        {"Button pressed", [] { return Button::create("square", "strip", "", Widget::TextureResType::PLIST); },
         [](Widget* w) { static_cast<Button*>(w)->loadTexturePressed("nope", Widget::TextureResType::PLIST); },
         [](Widget* w) {
             auto* b = static_cast<Button*>(w);
             EXPECT_EQ(b->getPressedFile().file, "strip");
             EXPECT_EQ(b->getRendererClicked()->getTextureRect().size, Size(32, 8));
             b->setHighlighted(true);
             // Unlike the unknown-type case, the pressed image counts as loaded, so highlighting
             // shows it.
             EXPECT_TRUE(b->getRendererClicked()->isVisible()) << "still loaded";
         }},
        {"ImageView", [] { return ImageView::create("strip", Widget::TextureResType::PLIST); },
         [](Widget* w) { static_cast<ImageView*>(w)->loadTexture("nope", Widget::TextureResType::PLIST); },
         [](Widget* w) {
             EXPECT_EQ(w->getContentSize(), Size(32, 8));
             EXPECT_EQ(static_cast<ImageView*>(w)->getRenderFile().file, "strip");
         }},
        {"LoadingBar", [] { return LoadingBar::create("strip", Widget::TextureResType::PLIST, 50); },
         [](Widget* w) { static_cast<LoadingBar*>(w)->loadTexture("nope", Widget::TextureResType::PLIST); },
         [](Widget* w) {
             EXPECT_EQ(w->getContentSize(), Size(32, 8));
             EXPECT_EQ(static_cast<Sprite*>(w->getVirtualRenderer())->getTextureRect().size.width, 16);
         }},
        {"Slider bar and ball", [] { return Slider::create("strip", "square", Widget::TextureResType::PLIST); },
         [](Widget* w) {
             auto* s = static_cast<Slider*>(w);
             s->loadBarTexture("nope", Widget::TextureResType::PLIST);
             // Both loads fail in one case; the bar keeps "strip" (32 x 8, also the slider's size)
             // and the ball keeps "square" (16 x 16).
             s->loadSlidBallTextureNormal("nope", Widget::TextureResType::PLIST);
         },
         [](Widget* w) {
             auto* s = static_cast<Slider*>(w);
             EXPECT_EQ(w->getContentSize(), Size(32, 8));
             EXPECT_EQ(s->getBackFile().file, "strip");
             EXPECT_EQ(s->getSlidBallNormalRenderer()->getContentSize(), Size(16, 16));
         }},
    };
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Widget* widget = c.make();
        ASSERT_NE(widget, nullptr);
        // Drawn once with the first frame before the failed load and once after, so the checks
        // follow a render pass.
        stage(widget);
        renderScene();
        const std::string printed = captureLog([&] { c.load(widget); });
        EXPECT_NE(printed.find("'nope'"), std::string::npos) << printed;
        renderScene();
        c.check(widget);
        widget->removeFromParent();
    }
}

// Sets a flag when it is destroyed.
template <typename W> class Watched : public W
{
public:
    explicit Watched(bool* gone) : _gone(gone) {}
    // The flag turning true is how the test sees that the last reference really went.
    ~Watched() override { *_gone = true; }

private:
    bool* _gone;
};

TEST_F(ImageWidgetsTest, CallbacksMayRemoveTheirOwnWidget)
{
    // A button whose touch-ended callback drops its last reference; the click still follows.
    bool buttonGone = false;
    // Built with new and init because Watched only has the flag constructor, so create() cannot be
    // used.
    auto* button = new Watched<Button>(&buttonGone);
    ASSERT_TRUE(button->init("red.png", "green.png", ""));
    stage(button);
    // After staging, this release leaves the stage's reference as the only one, so
    // removeFromParent in the callback destroys the button.
    button->release();
    std::vector<std::string> calls;
    button->addTouchEventListener([&calls](Ref* sender, Widget::TouchEventType type) {
        calls.push_back(touchTypeName(type));
        if (type == Widget::TouchEventType::ENDED)
            static_cast<Node*>(sender)->removeFromParent();
    });
    button->addClickEventListener([&calls](Ref*) { calls.push_back("click"); });
    tap(Vec2(240, 160));
    EXPECT_TRUE(buttonGone);
    EXPECT_EQ(calls, (std::vector<std::string>{"began", "ended", "click"}));

    // A slider removed by the first event of the pair sent when the touch ends.
    writePng("ball.png", 20, 20, kRed);
    bool sliderGone = false;
    auto* slider = new Watched<Slider>(&sliderGone);
    ASSERT_TRUE(slider->init());
    slider->loadBarTexture("bar.png");
    slider->loadSlidBallTextureNormal("ball.png");
    stage(slider);
    slider->release();
    renderScene();
    calls.clear();
    slider->addEventListener([&calls](Ref* sender, Slider::EventType type) {
        calls.push_back(std::to_string(static_cast<int>(type)));
        if (type == Slider::EventType::ON_PERCENTAGE_CHANGED)
            static_cast<Node*>(sender)->removeFromParent();
    });
    tap(Vec2(290, 160));
    EXPECT_TRUE(sliderGone);
    // Three events in this order are expected, including the one after the removal.
    EXPECT_EQ(calls, (std::vector<std::string>{"1", "0", "2"}));
}

} // namespace
} // namespace ui_test
