// The text field widget: typed text through the input method, length limits
// counted in characters, password masking, the placeholder, the events raised
// once a frame, the keyboard following touches, and clones.
#include "TextTestSupport.h"

#include "core/IMEDispatcher.h"
#include "core/Scheduler.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/CCInputView.h"
#include "scene/Label.h"
#include "ui/TextField.h"

namespace ui_test {
namespace {

using ui::TextField;
using EventType = TextField::EventType;

// The mask the field falls back to when its style text is set empty or null, as the password test
// expects.
const std::string kBullet = "\xe2\x80\xa2";
// Multi-byte UTF-8 characters that make character counts and byte counts differ, for the limit and
// mask tests.
const std::string kEAcute = "\xc3\xa9";   // two bytes
const std::string kEuro = "\xe2\x82\xac"; // three bytes

// Gives each event type the short word used in the journal, so an entry reads like "f insert"; "?"
// is returned only for a value outside the four listed cases.
const char* eventName(EventType type)
{
    switch (type)
    {
    case EventType::ATTACH_WITH_IME:
        return "attach";
    case EventType::DETACH_WITH_IME:
        return "detach";
    case EventType::INSERT_TEXT:
        return "insert";
    case EventType::DELETE_BACKWARD:
        return "delete";
    }
    return "?";
}

// Adds each field to the scene, records every listener call as "<name> <word>" in events, and runs
// the scheduler one frame at a time so a test can see exactly which events that frame raised.
class TextFieldTest : public TextUITest
{
protected:
    void TearDown() override
    {
        // Detaches any delegate the test left attached before the base teardown runs, so the
        // shared dispatcher does not carry one over into the next test.
        if (IMEDelegate* attached = IMEDispatcher::sharedDispatcher()->getAttachedDelegate())
            attached->detachWithIME();
        TextUITest::TearDown();
    }

    // A 100 x 40 field on the box font centred at `centre`, its events journalled under its name.
    TextField* field(const std::string& name = "f", const Vec2& centre = Vec2(240, 160))
    {
        // The placeholder "PH" is what shown() reports for an empty field in several tests below.
        TextField* widget = TextField::create("PH", boxFont(), static_cast<int>(kBoxFontSize));
        widget->setName(name);
        // Without this the field would take its label's size; with it the 100 x 40 size holds, so
        // at the default centre the field spans x 190..290 and y 140..180 for hits and drawing.
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(100, 40));
        widget->setPosition(centre);
        // The name is captured by value, so an entry keeps the name given here; a clone that
        // copies this listener still records "f ...", even after the clone is renamed.
        widget->addEventListener(
            [this, name](Ref*, EventType type) { events.push_back(name + " " + eventName(type)); });
        scene->addChild(widget);
        return widget;
    }

    static void type(const std::string& text)
    {
        // Sends the bytes through the shared dispatcher the way an input method would, so only the
        // currently attached delegate receives them; the destroyed-field test calls this with no
        // delegate attached.
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
    }

    // One frame of the scheduler: the fields turn their flags into events.
    std::vector<std::string> frameEvents()
    {
        // Cleared first so the result holds only what this one frame raised; a field raises its
        // events during the scheduler update, not when the text arrives.
        events.clear();
        director->getScheduler()->update(1.0f / 60);
        return events;
    }

    static const std::string& shown(TextField* widget)
    {
        // The label's string is what is drawn (the mask or the placeholder), whereas getString
        // gives the stored text; the qualified call reads Label's own string.
        return static_cast<Label*>(widget->getVirtualRenderer())->Label::getString();
    }

    bool keyboardShown() const
    {
        auto* eagl = static_cast<CCEAGLView*>(s_view->getEAGLView());
        // The keyboard counts as shown while the platform text input view is first responder.
        return eagl->getTextInputView()->isFirstResponder();
    }

    // The journal that the listeners fill and frameEvents returns.
    std::vector<std::string> events;
    using Events = std::vector<std::string>;
};

// With a limit of 5, typing stops at five characters, a partly accepted insert still raises an
// event, and a fully rejected one raises nothing.
TEST_F(TextFieldTest, TypingStopsAtTheMaximumLength)
{
    TextField* f = field();
    f->setMaxLengthEnabled(true);
    f->setMaxLength(5);
    f->attachWithIME();
    EXPECT_EQ(frameEvents(), Events{"f attach"});
    type("abc");
    EXPECT_EQ(frameEvents(), Events{"f insert"});
    // "abc" plus "defgh" is eight characters, so only "de" is kept, giving "abcde".
    type("defgh");
    EXPECT_EQ(f->getString(), "abcde");
    EXPECT_EQ(frameEvents(), Events{"f insert"});
    type("x");
    EXPECT_EQ(f->getString(), "abcde");
    EXPECT_EQ(frameEvents(), Events{}) << "nothing reaches the label, nothing is raised";
    // Deleting still works at the limit and takes one character back off.
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(f->getString(), "abcd");
    EXPECT_EQ(frameEvents(), Events{"f delete"});
}

TEST_F(TextFieldTest, TheMaximumLengthCountsCharactersNotBytes)
{
    // The three characters are 2, 3 and 3 bytes long; six are typed into a field limited to 5.
    for (const std::string& character : {kEAcute, kEuro, std::string("\xe4\xb8\x80")})
    {
        TextField* f = field();
        f->setMaxLengthEnabled(true);
        f->setMaxLength(5);
        f->attachWithIME();
        for (int i = 0; i < 6; ++i)
            type(character);
        std::string five;
        for (int i = 0; i < 5; ++i)
            five += character;
        EXPECT_EQ(f->getString(), five) << character.size() << "-byte characters";
        // Ten characters given to setString are also cut to five; five three-byte characters are
        // 15 bytes, so this holds only if characters are counted.
        f->setString(five + five);
        EXPECT_EQ(f->getString(), five) << character.size() << "-byte characters";
        // Removed so that only the next iteration's field is in the scene.
        f->removeFromParent();
    }
}

// The order matters: a limit set while it is off is stored without cutting, switching it on cuts
// nothing, and only a setMaxLength call made while the limit is on cuts.
TEST_F(TextFieldTest, SetStringAndMaxLengthCutWhileTheLimitIsOn)
{
    TextField* f = field();
    f->setString("abcdef");
    f->setMaxLength(3);
    EXPECT_EQ(f->getString(), "abcdef") << "a limit that is off cuts nothing";
    f->setMaxLengthEnabled(true);
    EXPECT_EQ(f->getString(), "abcdef") << "switching the limit on does not cut";
    // Setting the same value 3 again, now with the limit on, cuts "abcdef" to "abc".
    f->setMaxLength(3);
    EXPECT_EQ(f->getString(), "abc");
    // While the limit is on, setString also cuts, so "uvwxyz" is stored as "uvw".
    f->setString("uvwxyz");
    EXPECT_EQ(f->getString(), "uvw");
    EXPECT_EQ(f->getMaxLength(), 3);
}

// A limit of -4 behaves as 0: setString stores nothing, typing inserts nothing and raises no
// event, and the field keeps showing its placeholder even in password mode.
TEST_F(TextFieldTest, ANegativeMaximumLengthCountsAsZero)
{
    TextField* f = field();
    f->setMaxLengthEnabled(true);
    f->setMaxLength(-4);
    f->setString("abc");
    EXPECT_EQ(f->getString(), "");
    f->attachWithIME();
    // Drains the attach event so the next frame shows only what typing raised.
    frameEvents();
    type("abc");
    EXPECT_EQ(f->getString(), "");
    EXPECT_EQ(frameEvents(), Events{});
    f->setPasswordEnabled(true);
    f->setString("abc");
    EXPECT_EQ(f->getString(), "");
    EXPECT_EQ(shown(f), "PH");
}

TEST_F(TextFieldTest, PasswordModeShowsOneMaskPerCharacter)
{
    TextField* f = field();
    f->setPasswordEnabled(true);
    EXPECT_TRUE(f->isPasswordEnabled());
    // "a", the three-byte euro sign and "c" make five bytes but three characters, so three bullets
    // are shown while getString keeps the plain text.
    f->setString("a" + kEuro + "c");
    EXPECT_EQ(shown(f), kBullet + kBullet + kBullet);
    EXPECT_EQ(f->getString(), "a" + kEuro + "c");
    f->setPasswordStyleText("");
    EXPECT_STREQ(f->getPasswordStyleText(), kBullet.c_str());
    f->setPasswordStyleText(nullptr);
    EXPECT_STREQ(f->getPasswordStyleText(), kBullet.c_str());
    // Changing the style text masks the current text again at once, three characters giving "***".
    f->setPasswordStyleText("*");
    EXPECT_EQ(shown(f), "***");

    // Typing at the limit re-shows the mask for what is there.
    f->setMaxLengthEnabled(true);
    f->setMaxLength(3);
    f->attachWithIME();
    // The text is already at the 3-character limit, so "d" is rejected, yet the label is set again
    // to the mask for the kept text, still using "*".
    type("d");
    EXPECT_EQ(f->getString(), "a" + kEuro + "c");
    EXPECT_EQ(shown(f), "***");
}

// While empty, the field reports the placeholder colour as its text colour; once it has text, the
// colour set by setTextColor comes back.
TEST_F(TextFieldTest, AnEmptyFieldShowsThePlaceholderInItsColour)
{
    TextField* f = field();
    f->setPlaceHolderColor(Color3B(0, 255, 0));
    f->setTextColor(Color4B(255, 0, 0, 255));
    EXPECT_EQ(shown(f), "PH");
    EXPECT_EQ(f->getPlaceHolder(), "PH");
    EXPECT_EQ(f->getStringLength(), 2);
    EXPECT_EQ(f->getTextColor(), Color4B(0, 255, 0, 255));
    EXPECT_EQ(f->getPlaceHolderColor(), Color4B(0, 255, 0, 255));
    renderScene(); // the field spans x 190..290, y 140..180; its first line's baseline is at y 164
    // The first glyph's 8 x 10 box spans x 190..198 and y 164..174, so (194, 169) lies inside the
    // placeholder's first letter.
    EXPECT_TRUE(near(pixel(194, 169), Pixel{0, 255, 0, 255}));

    // The text colour set while the placeholder was showing was kept and now applies, so the same
    // pixel reads red.
    f->setString("AB");
    EXPECT_EQ(f->getTextColor(), Color4B(255, 0, 0, 255));
    renderScene();
    EXPECT_TRUE(near(pixel(194, 169), Pixel{255, 0, 0, 255}));
}

TEST_F(TextFieldTest, ALineFeedClosesTheKeyboardAndInsertsNothing)
{
    TextField* f = field();
    f->attachWithIME();
    EXPECT_TRUE(keyboardShown());
    frameEvents();
    // A line feed is taken as the end of input: the field detaches, the keyboard hides, and
    // nothing is stored.
    type("\n");
    EXPECT_EQ(frameEvents(), Events{"f detach"});
    EXPECT_FALSE(keyboardShown());
    EXPECT_EQ(f->getString(), "");
}

// During the listener call getAttachWithIME still reads true; once the frame has handled it, the
// flag reads false; the editor listener receives the attach as type 0, once.
TEST_F(TextFieldTest, CallbacksReadTheirFlagAsSetAndTheEditorCallbackFollows)
{
    TextField* f = field();
    std::vector<bool> seen;
    // Captures f by reference, so it reads the flag at the moment the listener runs.
    f->addEventListener([&](Ref*, EventType type) {
        if (type == EventType::ATTACH_WITH_IME)
            seen.push_back(f->getAttachWithIME());
    });
    std::vector<int> editorEvents;
    f->addCCSEventListener([&](Ref*, int type) { editorEvents.push_back(type); });
    f->attachWithIME();
    frameEvents();
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_FALSE(f->getAttachWithIME());
    EXPECT_EQ(editorEvents, std::vector<int>{0});
}

TEST_F(TextFieldTest, TouchesMoveTheKeyboardBetweenFields)
{
    // The two fields are 100 apart vertically and each is 40 tall, so a tap at either centre hits
    // only that field.
    TextField* first = field("first", Vec2(240, 200));
    TextField* second = field("second", Vec2(240, 100));
    ASSERT_TRUE(first->isTouchEnabled());

    tap(Vec2(240, 200));
    EXPECT_EQ(frameEvents(), Events{"first attach"});
    EXPECT_TRUE(keyboardShown());
    // A tap on the field that already has the keyboard raises no event.
    tap(Vec2(240, 200));
    EXPECT_EQ(frameEvents(), Events{}) << "an open keyboard is not opened again";

    tap(Vec2(240, 100));
    // Moving the keyboard raises one detach and one attach; their order is not checked, only that
    // each appears once and nothing else does.
    const Events moved = frameEvents();
    EXPECT_EQ(std::count(moved.begin(), moved.end(), "first detach"), 1);
    EXPECT_EQ(std::count(moved.begin(), moved.end(), "second attach"), 1);
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_TRUE(keyboardShown());
    // The attached delegate is the second field's label renderer, not the widget.
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(),
              dynamic_cast<IMEDelegate*>(second->getVirtualRenderer()));

    // A tap at (20, 20), outside both fields, detaches the attached one and hides the keyboard.
    tap(Vec2(20, 20));
    EXPECT_EQ(frameEvents(), Events{"second detach"});
    EXPECT_FALSE(keyboardShown());
}

// With the field centred at (240, 160), the 20 x 10 touch area spans x 230..250 and y 155..165,
// while the content rectangle spans x 190..290 and y 140..180.
TEST_F(TextFieldTest, ATouchAreaReplacesTheContentRectangleForHits)
{
    TextField* f = field(); // 100 x 40 centred at (240, 160)
    f->setTouchSize(Size(20, 10));
    EXPECT_EQ(f->getTouchSize(), Size(20, 10));
    const Camera* camera = scene->getDefaultCamera();
    struct Case
    {
        Vec2 point;
        bool withoutArea;
        bool withArea;
    } cases[] = {
        {{240, 160}, true, true},  {{249, 164}, true, true},   {{255, 160}, true, false},
        {{240, 170}, true, false}, {{300, 160}, false, false},
    };
    for (const Case& c : cases)
    {
        f->setTouchAreaEnabled(false);
        EXPECT_EQ(f->hitTest(c.point, camera, nullptr), c.withoutArea) << c.point;
        f->setTouchAreaEnabled(true);
        EXPECT_EQ(f->hitTest(c.point, camera, nullptr), c.withArea) << c.point;
    }
    // With no camera, hitTest reports no hit even at the centre.
    EXPECT_FALSE(f->hitTest(Vec2(240, 160), nullptr, nullptr));
}

TEST_F(TextFieldTest, FontNamesPickBitmapOutlineOrSystemFonts)
{
    // A bitmap font file whose extension is in capitals, with one glyph and a 16 x 16 page.
    bundle.write("X.FNT",
                 "info face=\"X\" size=20 padding=0,0,0,0\ncommon lineHeight=20 base=20 scaleW=16 scaleH=16 pages=1\n"
                 "page id=0 file=\"x.png\"\nchars count=1\n"
                 "char id=65 x=0 y=0 width=10 height=10 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n");
    writePng("x.png", 16, 16, Pixel{255, 255, 255, 255});
    // Outline fonts under names too short to end in ".fnt".
    bundle.write("a", boxFontBytes());
    bundle.write("fnt", boxFontBytes());
    TextField* f = field();
    auto* label = static_cast<Label*>(f->getVirtualRenderer());

    f->setFontName(bundle.file("X.FNT"));
    // The uppercase ".FNT" name still selects a bitmap font, so the extension is compared without
    // regard to case.
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    f->setFontSize(40);
    // On a bitmap font, setFontSize sets the label's bitmap font size.
    EXPECT_EQ(label->getBMFontSize(), 40.0f);

    struct Case
    {
        std::string name;
        Label::LabelType type;
    } cases[] = {
        {boxFont(), Label::LabelType::TTF},
        {bundle.file("a"), Label::LabelType::TTF},   // a file, too short for the extension
        {bundle.file("fnt"), Label::LabelType::TTF}, // no dot
    };
    for (const Case& c : cases)
    {
        // Each case starts from the box font, so setting the case's name is a change of font.
        f->setFontName(boxFont());
        // Logs are captured so the setFontName output does not reach the test output.
        captureLog([&] { f->setFontName(c.name); });
        EXPECT_EQ(f->getFontName(), c.name);
        EXPECT_EQ(label->getLabelType(), c.type) << c.name;
    }
    // "nt" is not a file in the bundle, so the label falls back to a system font with that name.
    captureLog([&] { f->setFontName("nt"); });
    EXPECT_EQ(f->getFontName(), "nt");
    EXPECT_EQ(label->getSystemFontName(), "nt") << "a short name that is no file is a system font";
}

// The clone copies stored text, placeholder, font, limit, password style and both listeners.
TEST_F(TextFieldTest, ACloneCarriesTextLimitsPasswordAndCallbacks)
{
    TextField* f = field();
    f->setMaxLengthEnabled(true);
    f->setMaxLength(4);
    f->setPasswordEnabled(true);
    f->setPasswordStyleText("*");
    // With the limit at 4, "abcdef" is stored as "abcd".
    f->setString("abcdef");
    f->setPlaceHolder("type");
    // Drains the insert event raised by setString, so the later frame shows only the copy's
    // attach.
    frameEvents(); // the masked text's insertion
    int editorCalls = 0;
    // Registered before cloning, so the copy is expected to carry it too.
    f->addCCSEventListener([&](Ref*, int) { ++editorCalls; });

    auto* copy = dynamic_cast<TextField*>(f->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "abcd");
    EXPECT_EQ(copy->getPlaceHolder(), "type");
    EXPECT_EQ(copy->getFontName(), f->getFontName());
    EXPECT_EQ(copy->getFontSize(), f->getFontSize());
    EXPECT_TRUE(copy->isMaxLengthEnabled());
    EXPECT_EQ(copy->getMaxLength(), 4);
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_STREQ(copy->getPasswordStyleText(), "*");
    EXPECT_EQ(shown(copy), "****");

    copy->setName("copy");
    scene->addChild(copy);
    copy->attachWithIME();
    // The copy's listener is the source's lambda, which captured the name "f", so the entry reads
    // "f attach" even though the copy is named "copy".
    EXPECT_EQ(frameEvents(), Events{"f attach"}) << "the copy calls the source's callback";
    EXPECT_EQ(editorCalls, 1);
}

TEST_F(TextFieldTest, DestroyingAnAttachedFieldClosesTheKeyboard)
{
    TextField* f = field();
    f->attachWithIME();
    ASSERT_TRUE(keyboardShown());
    // Removing and then clearing the pool releases the field while it is attached; afterwards the
    // dispatcher has no delegate and the keyboard is hidden.
    f->removeFromParent();
    clearPool();
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(keyboardShown());
    // Text, a delete and a frame sent after the field is gone must reach no field; the test passes
    // if they run through with nothing attached.
    type("abc");
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    frameEvents();
}

} // namespace
} // namespace ui_test
