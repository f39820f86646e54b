/*
 * Drives EditBox editing through the headless GL view eagl and the native text view each box owns.
 * Taps, typed, composed and pasted text, special keys and keyboard notifications go in; the box's
 * text, the view's frame, traits and pixels, and the Lua event names are checked. EditingTest
 * turns Lua on in SetUp, and singleLineBox registers a handler that appends each event name to a
 * Lua list; tests call luaEvents() unchecked to drop earlier events before the step under test.
 * Boxes are removed inside captureLog after each case, and WatchedBox reports through a caller's
 * bool when a box is really destroyed.
 */
#include <functional>
#include <string>
#include <vector>

#include "EditBoxTestSupport.h"
#include "scene/Label.h"
#include "ui/CCUITextInput.h"
#include "ui/EditBoxImpl.h"
#include "ui/Scale9Sprite.h"

namespace editbox_test {
namespace {

using ui::Widget;

// A box whose end is noted.
class WatchedBox : public EditBox
{
public:
    // The flag pointer is stored inside the lambda given to createWith, before
    // initWithSizeAndTexture runs. The bool must outlive the box, and the tests ensure it does by
    // destroying the box before they return.
    static WatchedBox* create(const Size& size, bool* gone)
    {
        return createWith(new WatchedBox(), [&](WatchedBox* box) {
            box->_gone = gone;
            return box->initWithSizeAndTexture(size, "normal.png", "pressed.png", "", TextureResType::LOCAL);
        });
    }
    ~WatchedBox() override
    {
        if (_gone)
            *_gone = true;
    }

private:
    // Null when no one watches; otherwise the destructor sets the bool it points to.
    bool* _gone = nullptr;
};

class EditingTest : public EditBoxTest
{
protected:
    // A one-line box 200 x 30 with its lower left corner at `at`, a Lua handler noting its events.
    EditBox* singleLineBox(const Vec2& at = Vec2(100, 100))
    {
        EditBox* box = makeBox(Size(200, 30), at);
        // Anchor (0, 0) makes at the lower left corner. With the default at, the box covers x 100
        // to 300 and y 100 to 130, which is why tests tap (150, 115).
        box->setAnchorPoint(Vec2(0, 0));
        // Run under captureLog so any output from the mode change stays out of the test log.
        captureLog([&] { box->setInputMode(EditBox::InputMode::SINGLE_LINE); });
        // The handler appends the event name, plus '!' when the box argument reaches Lua as nil,
        // so a missing box shows up in the expected strings.
        box->registerScriptEditBoxHandler(
            luaHandler("function(name, box) events[#events + 1] = name .. (box == nil and '!' or '') end"));
        // One frame is drawn before the box is handed back, so a test can tap it straight away.
        drawFrame();
        return box;
    }

    void SetUp() override
    {
        EditBoxTest::SetUp();
        useLua();
    }
};

TEST_F(EditingTest, ATapOpensTheTextViewOverTheBoxesScreenFrame)
{
    // Design scale 2, under a moved and scaled parent.
    s_view->setDesignResolutionSize(240, 160, ResolutionPolicy::EXACT_FIT);
    Node* parent = Node::create();
    parent->setPosition(Vec2(20, 10));
    parent->setScale(1.5f);
    scene->addChild(parent);
    // The box is 60 x 20 at (50, 40) in a parent at (20, 10) scaled by 1.5, so it spans 90 x 30 in
    // the world. Its world corners, given below, centre it on (95, 70), which is where the tap
    // goes.
    EditBox* box = makeBox(Size(60, 20), Vec2(50, 40), parent);
    box->registerScriptEditBoxHandler(luaHandler("function(name) events[#events + 1] = name end"));
    drawFrame();
    UITextEditingView* view = textViewOf(box);
    EXPECT_EQ(view->getSuperview(), nullptr) << "on the GL view only while editing";
    EXPECT_TRUE(view->isHidden());

    // World corners (50, 55) and (140, 85): left 240 + (50 - 120) * 2, top 160 - (85 - 80) * 2.
    tap(Vec2(95, 70));
    EXPECT_EQ(view->getSuperview(), eagl);
    // Width 90 x 2 = 180 and height 30 x 2 = 60 complete the frame from the origin worked out
    // above.
    EXPECT_TRUE(view->getFrame().equals(Rect(100, 150, 180, 60)))
        << view->getFrame().origin.x << ", " << view->getFrame().origin.y;
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(box->getImpl()->isEditing());
    EXPECT_TRUE(box->getPressedRenderer()->isVisible());
    EXPECT_EQ(luaEvents(), "began");
    EXPECT_TRUE(eagl->isKeyboardShown()) << "a hardware keyboard is shown while editing";

    // The view follows the box when it moves.
    box->setPosition(Vec2(60, 40));
    // Moving the box 10 in the parent is 15 in the world and 30 on screen, so once a frame is
    // drawn the frame's left goes from 100 to 130.
    drawFrame();
    EXPECT_TRUE(view->getFrame().equals(Rect(130, 150, 180, 60)));
}

TEST_F(EditingTest, EditsRaiseChangedAndTheEndRaisesEndedThenReturn)
{
    EditBox* box = singleLineBox();
    auto* impl = static_cast<ui::EditBoxImplCommon*>(box->getImpl());
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::string events;
        std::string text;
    };
    std::string composing = "ni";
    // Each step lists the events it should raise and the text after it. Marked text shows in
    // getText at once but raises nothing until unmarkText commits it. HOME puts the caret before
    // a, so forward delete leaves n, and the paste inserts xy at that caret. RETURN on a one-line
    // box ends the editing.
    const std::vector<Step> steps = {
        {"tap", [&] { tap(Vec2(150, 115)); }, "began", ""},
        {"typing", [&] { eagl->insertText("a"); }, "changed", "a"},
        {"composing", [&] { eagl->setMarkedText(&composing); }, "", "ani"},
        {"committing", [&] { eagl->unmarkText(); }, "changed", "ani"},
        {"backspace", [&] { eagl->textKey(UITextKey::BACKSPACE); }, "changed", "an"},
        {"caret home and forward delete",
         [&] {
             eagl->textKey(UITextKey::HOME);
             eagl->textKey(UITextKey::DELETE_FORWARD);
         },
         "changed", "n"},
        {"paste",
         [&] {
             UIPasteboard::generalString() = "xy";
             eagl->textKey(UITextKey::PASTE);
         },
         "changed", "xyn"},
        {"return", [&] { captureLog([&] { eagl->textKey(UITextKey::RETURN); }); }, "ended return", "xyn"},
    };
    for (const Step& s : steps)
    {
        // SCOPED_TRACE names the step in any failure inside the loop; events and text are checked
        // after every step.
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(luaEvents(), s.events);
        EXPECT_EQ(box->getText(), s.text);
    }
    EXPECT_FALSE(impl->isEditing());
    EXPECT_TRUE(impl->getTextLabel()->isVisible());
    EXPECT_EQ(impl->getTextLabel()->getString(), "xyn");
    EXPECT_FALSE(box->getPressedRenderer()->isVisible());
    EXPECT_TRUE(textViewOf(box)->isHidden());
    EXPECT_EQ(textViewOf(box)->getSuperview(), nullptr);
    EXPECT_FALSE(eagl->isKeyboardShown());
    // Text set from code raises nothing.
    box->setText("code");
    EXPECT_EQ(luaEvents(), "");
}

TEST_F(EditingTest, EditingEndsOnATouchElsewhereOnExitAndWhenAnotherViewTakesTheKeyboard)
{
    EditBox* other = nullptr;
    struct Case
    {
        const char* name;
        std::function<void(EditBox*)> end;
        std::string events;
    };
    // Each way of ending is tried on a fresh pair of boxes. In the last case the other box begins
    // first, which is why its began comes before this box's ended and return.
    const std::vector<Case> cases = {
        {"touch on the GL view", [&](EditBox*) { tap(Vec2(400, 300)); }, "ended return"},
        {"leaving the scene", [&](EditBox* box) { box->removeFromParent(); }, "ended return"},
        // The other box is asked first, then this one lets go.
        {"another text view takes the keyboard", [&](EditBox*) { other->openKeyboard(); }, "began ended return"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditBox* box = singleLineBox();
        // other sits at y 200, away from the taps at (150, 115) and (400, 300), so only the third
        // case involves it.
        other = singleLineBox(Vec2(100, 200));
        tap(Vec2(150, 115));
        ASSERT_TRUE(box->getImpl()->isEditing());
        // Drops the began from the tap, so only the ending's events are compared.
        luaEvents();
        const std::string log = captureLog([&] { c.end(box); });
        // The native view prints this line whenever it is asked to end editing, in all three cases
        // alike.
        EXPECT_NE(log.find("textFieldShouldEndEditing...\n"), std::string::npos) << log;
        EXPECT_FALSE(box->getImpl()->isEditing());
        EXPECT_EQ(luaEvents(), c.events);
        // Both boxes leave the scene before the next case, so nothing from this case is still
        // editing or hit by the next case's taps.
        captureLog([&] {
            box->removeFromParent();
            other->removeFromParent();
        });
        // Drops the events that removal raised, such as the other box's ending in the last case.
        luaEvents();
    }
}

TEST_F(EditingTest, EndEventsComeInOrderWhateverEndedTheEditing)
{
    EditBox* box = singleLineBox();
    tap(Vec2(150, 115));
    EXPECT_EQ(luaEvents(), "began");
    tap(Vec2(400, 300));
    EXPECT_EQ(luaEvents(), "ended return");
    // Editing can start again after it has ended by a touch elsewhere. The second began, ended and
    // return then arrive together, in that order, when the box is removed.
    const std::string log = captureLog([&] { box->openKeyboard(); });
    EXPECT_NE(log.find("textFieldShouldBeginEditing...\n"), std::string::npos) << log;
    captureLog([&] { box->removeFromParent(); });
    EXPECT_EQ(luaEvents(), "began ended return");
}

TEST_F(EditingTest, MaxLengthCountsUTF16UnitsAndCutsWholeCharacters)
{
    const std::string emoji = "\xf0\x9f\x98\x80"; // two UTF-16 units
    struct Case
    {
        const char* name;
        int max;
        std::string start;
        std::function<void()> act;
        std::string text;
        std::string events;
    };
    std::string marked;
    // Lengths count UTF-16 units, and an insertion that would pass the limit is refused whole,
    // with no event. The paste gives 4 + 3 = 7 > 5 and the emoji 4 + 2 = 6 > 5, while 3 + 2 = 5
    // fits. A limit of -1 means none, and 0 admits nothing. Marked text is not limited; once
    // committed, ab plus c plus an emoji is 5 units against 4, so only c can stay.
    const std::vector<Case> cases = {
        {"paste of 3 onto 4 of 5", 5, "abcd",
         [&] {
             UIPasteboard::generalString() = "xyz";
             eagl->textKey(UITextKey::PASTE);
         },
         "abcd", ""},
        {"typing 1 onto 4 of 5", 5, "abcd", [&] { eagl->insertText("x"); }, "abcdx", "changed"},
        {"no limit", -1, "abcd", [&] { eagl->insertText("0123456789"); }, "abcd0123456789", "changed"},
        {"limit 0", 0, "", [&] { eagl->insertText("a"); }, "", ""},
        {"an emoji counts 2", 5, "abcd", [&] { eagl->insertText(emoji); }, "abcd", ""},
        {"an emoji that fits", 5, "abc", [&] { eagl->insertText(emoji); }, "abc" + emoji, "changed"},
        {"a composition is not cut", 3, "ab",
         [&] {
             marked = "cd";
             eagl->setMarkedText(&marked);
         },
         "abcd", ""},
        // Committed past the limit: cut at the last whole character, never inside a pair.
        {"a committed composition is cut", 4, "ab",
         [&] {
             marked = "c" + emoji;
             eagl->setMarkedText(&marked);
             eagl->unmarkText();
         },
         "abc", "changed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditBox* box = singleLineBox();
        // The limit is set before the start text. The tap then begins editing and luaEvents()
        // drops its began, so only the action's events remain.
        box->setMaxLength(c.max);
        box->setText(c.start.c_str());
        tap(Vec2(150, 115));
        luaEvents();
        c.act();
        EXPECT_EQ(box->getText(), c.text);
        EXPECT_EQ(luaEvents(), c.events);
        captureLog([&] { box->removeFromParent(); });
        luaEvents();
    }
}

TEST_F(EditingTest, TheNativeTextIsReadWithoutObjectReplacementsAndNotRewrittenWhenEqual)
{
    EditBox* box = singleLineBox();
    // The three bytes after a are the object replacement character: getText leaves it out while
    // the native view keeps it.
    box->setText("a\xef\xbf\xbc"
                 "b");
    EXPECT_EQ(box->getText(), "ab");
    EXPECT_EQ(textViewOf(box)->getText(), "a\xef\xbf\xbc"
                                          "b");

    box->setText("same");
    captureLog([&] { box->openKeyboard(); });
    // HOME moves the caret to 0 so that a rewrite would show: setting a new text puts the caret at
    // its end, 5 for other.
    eagl->textKey(UITextKey::HOME);
    ASSERT_EQ(textViewOf(box)->getCaret(), 0u);
    box->setText("same");
    EXPECT_EQ(textViewOf(box)->getCaret(), 0u) << "an equal text leaves the view alone";
    box->setText("other");
    EXPECT_EQ(textViewOf(box)->getCaret(), 5u);
}

TEST_F(EditingTest, ModesFlagsAndReturnTypesReachTheTextView)
{
    EditBox* box = makeBox(Size(200, 30), Vec2(240, 160));
    struct Mode
    {
        EditBox::InputMode mode;
        int keyboardType;
        bool singleLine;
    };
    // Each mode is paired with the keyboard type the native view should report and whether it
    // becomes a one-line field; only ANY gives the multiline view.
    const std::vector<Mode> modes = {
        {EditBox::InputMode::EMAIL_ADDRESS, 7, true}, {EditBox::InputMode::NUMERIC, 8, true},
        {EditBox::InputMode::PHONE_NUMBER, 5, true},  {EditBox::InputMode::URL, 3, true},
        {EditBox::InputMode::DECIMAL, 8, true},       {EditBox::InputMode::SINGLE_LINE, 0, true},
        {EditBox::InputMode::ANY, 0, false},
    };
    for (const Mode& m : modes)
    {
        SCOPED_TRACE(int(m.mode));
        captureLog([&] { box->setInputMode(m.mode); });
        EXPECT_EQ(box->getInputMode(), m.mode);
        EXPECT_EQ(textViewOf(box)->getKeyboardType(), m.keyboardType);
        // The dynamic_casts tell which kind of view the box holds now, since a mode change may
        // swap the view object.
        EXPECT_EQ(dynamic_cast<CCUISingleLineTextField*>(textViewOf(box)) != nullptr, m.singleLine);
        EXPECT_EQ(dynamic_cast<CCUIMultilineTextField*>(textViewOf(box)) != nullptr, !m.singleLine);
    }

    const std::vector<std::pair<EditBox::KeyboardReturnType, int>> returns = {
        {EditBox::KeyboardReturnType::DEFAULT, 0}, {EditBox::KeyboardReturnType::DONE, 9},
        {EditBox::KeyboardReturnType::SEND, 7},    {EditBox::KeyboardReturnType::SEARCH, 6},
        {EditBox::KeyboardReturnType::GO, 1},      {EditBox::KeyboardReturnType::NEXT, 4},
    };
    for (const auto& r : returns)
    {
        box->setReturnType(r.first);
        EXPECT_EQ(textViewOf(box)->getReturnKeyType(), r.second) << int(r.first);
    }

    const std::vector<std::pair<EditBox::InputFlag, int>> caps = {
        {EditBox::InputFlag::INITIAL_CAPS_WORD, 1},
        {EditBox::InputFlag::INITIAL_CAPS_SENTENCE, 2},
        {EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS, 3},
        {EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS, 0},
    };
    for (const auto& c : caps)
    {
        box->setInputFlag(c.first);
        EXPECT_EQ(textViewOf(box)->getAutocapitalizationType(), c.second) << int(c.first);
    }
    // A flag only switches its own trait on: the entry stays secure.
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->setInputFlag(EditBox::InputFlag::SENSITIVE);
    EXPECT_TRUE(textViewOf(box)->isSecureTextEntry());
    EXPECT_EQ(textViewOf(box)->getAutocorrectionType(), 1);
    // And a swapped-in view takes the flag and return type again.
    box->setReturnType(EditBox::KeyboardReturnType::NEXT);
    // The loop above left the box in ANY, so this switch replaces the multiline view with a
    // single-line one. The new view must take the return type and autocorrection trait set
    // earlier.
    captureLog([&] { box->setInputMode(EditBox::InputMode::SINGLE_LINE); });
    EXPECT_EQ(textViewOf(box)->getReturnKeyType(), 4);
    EXPECT_EQ(textViewOf(box)->getAutocorrectionType(), 1);
}

TEST_F(EditingTest, NextLabelsTheReturnKeyAndEndsTheEditing)
{
    EditBox* box = singleLineBox();
    // NEXT is set before the tap, so the view already shows the NEXT return key when it opens.
    box->setReturnType(EditBox::KeyboardReturnType::NEXT);
    tap(Vec2(150, 115));
    EXPECT_EQ(textViewOf(box)->getReturnKeyType(), 4);
    EXPECT_EQ(nativeOf(box)->getEndAction(), 0);
    // Return ends the editing, records that return was pressed and changes the end action from 0
    // to 1.
    captureLog([&] { eagl->textKey(UITextKey::RETURN); });
    EXPECT_EQ(luaEvents(), "began ended return");
    EXPECT_TRUE(nativeOf(box)->isReturnPressed());
    EXPECT_EQ(nativeOf(box)->getEndAction(), 1);
}

TEST_F(EditingTest, TheSwapBetweenOneAndSeveralLinesKeepsWhatTheViewShows)
{
    EditBox* box = makeBox(Size(200, 30), Vec2(240, 160));
    box->setText("kept");
    box->setPlaceHolder("hint");
    box->setFontColor(Color4B(10, 20, 30, 255));
    box->setPlaceholderFontColor(Color4B(40, 50, 60, 255));
    box->setFont("DejaVu Serif", 18);
    box->setPlaceholderFont("DejaVu Sans Mono", 12);
    // read() rounds the blue component back to 0..255, which gives 30 and 60 here, and pairs each
    // font's name with its whole point size.
    auto read = [&] {
        const CCUITextInput input(textViewOf(box));
        return std::vector<std::string>{input.ccui_text(),
                                        input.ccui_placeholder().value_or("(none)"),
                                        std::to_string(int(input.ccui_textColor()->b * 255 + 0.5f)),
                                        std::to_string(int(input.ccui_placeholderTextColor()->b * 255 + 0.5f)),
                                        input.ccui_font()->fontName() + " " +
                                            std::to_string(int(input.ccui_font()->pointSize())),
                                        input.ccui_placeholderFont()->fontName() + " " +
                                            std::to_string(int(input.ccui_placeholderFont()->pointSize()))};
    };
    const std::vector<std::string> before = read();
    EXPECT_EQ(before, (std::vector<std::string>{"kept", "hint", "30", "60", "DejaVu Serif 18", "DejaVu Sans Mono 12"}));
    UITextEditingView* multi = textViewOf(box);
    // Switching from multiline to single-line and back must give the same readings each time, with
    // a new view object after the first switch.
    captureLog([&] { box->setInputMode(EditBox::InputMode::SINGLE_LINE); });
    EXPECT_NE(textViewOf(box), multi);
    EXPECT_EQ(read(), before);
    captureLog([&] { box->setInputMode(EditBox::InputMode::ANY); });
    EXPECT_EQ(read(), before);
}

TEST_F(EditingTest, FontsAreFoundByTheirBareNames)
{
    EditBox* box = makeBox(Size(200, 30), Vec2(240, 160));
    const std::string system = UIFont::systemFontOfSize(10)->fontName();
    struct Case
    {
        const char* name;
        int size;
        std::string font;
        int points;
    };
    // A path yields the file name without directory or extension. An unknown or empty family falls
    // back to the system font at the size asked for. A negative size lets the view choose two
    // thirds of the box's height, 30 x 2 / 3 = 20.
    const std::vector<Case> cases = {
        {"DejaVu Serif", 18, "DejaVu Serif", 18},
        {"fonts/more/DejaVuSans.ttf", 16, "DejaVuSans", 16},
        {"No Such Family Anywhere", 14, system, 14},
        {"", 12, system, 12},
        // The size the view chooses itself: two thirds of its height.
        {"DejaVu Serif", -1, "DejaVu Serif", 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        box->setFont(c.name, c.size);
        const UIFontPtr font = CCUITextInput(textViewOf(box)).ccui_font();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->fontName(), c.font);
        EXPECT_EQ(int(font->pointSize()), c.points);
    }
    // fontWithName itself finds no such family, so the system font in the third case comes from a
    // fallback, not a match.
    EXPECT_EQ(UIFont::fontWithName("No Such Family Anywhere", 12), nullptr);
}

TEST_F(EditingTest, TheKeyboardSlidesTheViewForTheEditingBoxOnly)
{
    // A keyboard 100 points high: its top is at GL y 100.
    const Rect away(0, 320, 480, 100), up(0, 220, 480, 100);
    auto post = [&](UIKeyboardNotification::Name name, const Rect& from, const Rect& to) {
        UIKeyboardNotification note;
        note.name = name;
        note.frameBegin = from;
        note.frameEnd = to;
        note.animationDuration = 0.25;
        return captureLog([&] { CCEAGLView::postKeyboardNotification(note); });
    };
    const float rest = eagl->getOriginalRect().origin.y;
    struct Case
    {
        const char* name;
        float bottom;
        bool editing;
        float moved;
        bool logged;
    };
    // The view moves up by the keyboard's top minus (the box's bottom - 4) when that is positive:
    // 100 - (103 - 4) = 1 and 100 - (50 - 4) = 54. 100 - (105 - 4) = -1 leaves it in place and
    // prints the line checked below. A box that is not editing moves nothing.
    const std::vector<Case> cases = {
        {"3 above the keyboard", 103, true, 1, false},
        {"5 above", 105, true, 0, true},
        {"well above", 200, true, 0, true},
        {"over it", 50, true, 54, false},
        {"over it but not editing", 50, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditBox* box = singleLineBox(Vec2(100, c.bottom));
        EditBox* idle = singleLineBox(Vec2(300, 10));
        if (c.editing)
            tap(Vec2(150, c.bottom + 15));
        const std::string log = post(UIKeyboardNotification::Name::WillShow, away, up);
        EXPECT_FLOAT_EQ(eagl->getFrame().origin.y, rest - c.moved);
        EXPECT_EQ(log.find("needn't to adjust view layout.\n") != std::string::npos, c.logged) << log;
        // The idle box at y 10 records 100 - (10 - 4) = 94, even though it is not editing and the
        // view does not move for it.
        EXPECT_FLOAT_EQ(idle->getAdjustHeight(), 100 - (10 - 4)) << "stored, not acted on";
        post(UIKeyboardNotification::Name::WillHide, up, away);
        EXPECT_FLOAT_EQ(eagl->getFrame().origin.y, rest);
        // Gone, not only off the scene: every box alive hears the keyboard.
        captureLog([&] {
            box->removeFromParent();
            idle->removeFromParent();
            PoolManager::getInstance()->getCurrentPool()->clear();
        });
    }

    // An on-screen keyboard of the device's height: no injected notification needed.
    platform::deviceSettings().keyboardHeight = 216;
    EditBox* box = singleLineBox(Vec2(100, 210));
    tap(Vec2(150, 225));
    EXPECT_FLOAT_EQ(eagl->getFrame().origin.y, rest - (216 - 206));
    tap(Vec2(400, 300));
    EXPECT_FLOAT_EQ(eagl->getFrame().origin.y, rest);
    captureLog([&] { box->removeFromParent(); });
}

TEST_F(EditingTest, TheTextViewDrawsItsTextAndPlaceholderColoursInItsFrame)
{
    EditBox* box = singleLineBox(Vec2(100, 100));
    box->setFontColor(Color3B(255, 0, 0));
    box->setPlaceholderFontColor(Color3B(255, 0, 255));
    box->setPlaceHolder("WWWW");
    box->setFont("DejaVu Sans", 20);
    box->setPlaceholderFont("DejaVu Sans", 20);
    tap(Vec2(150, 115));
    // The frame in the GL view: x 100 to 300, y 320 - 130 = 190 to 220.
    const Rect inside(100, 190, 200, 30), beside(320, 190, 100, 30);
    drawFrame();
    // countNear counts pixels close to each colour within the rect. Before typing, the inside
    // holds the magenta placeholder and no more red than a caret.
    EXPECT_GT(countNear(inside, Pixel{255, 0, 255, 255}, 40), 20) << "the placeholder";
    const int caret = countNear(inside, Pixel{255, 0, 0, 255}, 40);
    EXPECT_LT(caret, 30) << "only the caret in the text colour";

    eagl->insertText("WWWW");
    drawFrame();
    const int text = countNear(inside, Pixel{255, 0, 0, 255}, 40);
    EXPECT_GT(text, caret + 20) << "the text";
    EXPECT_EQ(countNear(inside, Pixel{255, 0, 255, 255}, 40), 0);
    EXPECT_EQ(countNear(beside, Pixel{255, 0, 0, 255}, 40), 0);

    // Masked: four bullets, whatever the letters.
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    drawFrame();
    // The bullets cover less than the W glyphs did, and iiii typed after four backspaces gives
    // exactly the same count, so the letters' shapes no longer show.
    const int bulletsOfW = countNear(inside, Pixel{255, 0, 0, 255}, 40);
    EXPECT_GT(bulletsOfW, 0);
    EXPECT_LT(bulletsOfW, text);
    for (int i = 0; i < 4; ++i)
        eagl->textKey(UITextKey::BACKSPACE);
    eagl->insertText("iiii");
    drawFrame();
    EXPECT_EQ(countNear(inside, Pixel{255, 0, 0, 255}, 40), bulletsOfW);

    // An unchanged view neither draws nor uploads again.
    const unsigned draws = textViewOf(box)->getDrawCount();
    const unsigned uploads = textViewOf(box)->getUploadCount();
    for (int i = 0; i < 3; ++i)
        drawFrame();
    EXPECT_EQ(textViewOf(box)->getDrawCount(), draws);
    EXPECT_EQ(textViewOf(box)->getUploadCount(), uploads);
}

TEST_F(EditingTest, TheInactiveLabelIsClippedToTheBoxLessItsMargins)
{
    EditBox* box = singleLineBox(Vec2(100, 100));
    box->setFontColor(Color3B(255, 255, 0));
    box->setText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    drawFrame();
    // Box x 100 to 300: the label runs from 105 to 295 at most.
    EXPECT_GT(countNear(Rect(105, 190, 190, 30), Pixel{255, 255, 0, 255}, 60), 50);
    // From x 296 on, just past the clip, no yellow may appear, however far the 45 W glyphs would
    // run.
    EXPECT_EQ(countNear(Rect(296, 185, 40, 40), Pixel{255, 255, 0, 255}, 60), 0);
}

TEST_F(EditingTest, ABoxDestroyedWhileEditingLeavesNothingBehind)
{
    bool gone = false;
    WatchedBox* box = nullptr;
    captureLog([&] { box = WatchedBox::create(Size(200, 30), &gone); });
    ASSERT_NE(box, nullptr);
    // The retain is the test's own hold. The release and pool clear below drop every reference, so
    // the destructor runs while the box is still editing.
    box->retain();
    box->registerScriptEditBoxHandler(luaHandler("function(name) events[#events + 1] = name end"));
    captureLog([&] { box->openKeyboard(); });
    EXPECT_EQ(luaEvents(), "began");
    // The open view hangs from eagl while editing, so the check below can see it removed on
    // destruction.
    ASSERT_EQ(eagl->getSubviews().size(), 1u);
    captureLog([&] {
        box->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    });
    ASSERT_TRUE(gone);
    EXPECT_TRUE(eagl->getSubviews().empty());
    EXPECT_EQ(UIView::firstResponder(), nullptr);
    EXPECT_EQ(luaEvents(), "") << "no callback into the dying box";
    // The GL view's walk over its text views finds nothing stale.
    eagl->setIsKeyboardShown(true);
    tap(Vec2(400, 300));
    eagl->setIsKeyboardShown(false);
}

// These are globals because lua_register takes a plain C function, and only a lambda without
// captures converts to one.
int s_removals = 0;
EditBox* s_toRemove = nullptr;

TEST_F(EditingTest, AHandlerThatRemovesTheBoxLetsTheSequenceFinish)
{
    bool gone = false;
    WatchedBox* box = nullptr;
    captureLog([&] { box = WatchedBox::create(Size(200, 30), &gone); });
    ASSERT_NE(box, nullptr);
    box->setAnchorPoint(Vec2(0, 0));
    box->setPosition(Vec2(100, 100));
    captureLog([&] { scene->addChild(box); });
    s_toRemove = box;
    s_removals = 0;
    lua_register(L, "removeBox", [](lua_State*) {
        if (s_toRemove)
            s_toRemove->removeFromParent();
        // Nulled after the first call, so a second ended could not remove the box again;
        // s_removals shows how many calls happened.
        s_toRemove = nullptr;
        ++s_removals;
        return 0;
    });
    box->registerScriptEditBoxHandler(
        luaHandler("function(name) events[#events + 1] = name; if name == 'ended' then removeBox() end end"));
    drawFrame();
    tap(Vec2(150, 115));
    // The box still sits in the scene, so clearing the pool here destroys nothing.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(gone);
    // The tap elsewhere raises ended, and its handler removes the box in the middle of the
    // sequence. return still follows, and the box lives on until the pool is cleared.
    tap(Vec2(400, 300));
    EXPECT_EQ(s_removals, 1);
    EXPECT_EQ(luaEvents(), "began ended return");
    EXPECT_FALSE(gone) << "kept to the end of the frame";
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(gone);
    EXPECT_TRUE(eagl->getSubviews().empty());
}

TEST_F(EditingTest, ASecondHandlerReplacesAndReleasesTheFirst)
{
    EditBox* box = makeBox(Size(200, 30), Vec2(240, 160));
    const int first = luaHandler("function(name) events[#events + 1] = 'first ' .. name end");
    const int second = luaHandler("function(name) events[#events + 1] = 'second ' .. name end");
    box->registerScriptEditBoxHandler(first);
    // Registering again swaps in second and releases the Lua reference to first, so looking first
    // up pushes nil.
    box->registerScriptEditBoxHandler(second);
    EXPECT_EQ(box->getScriptEditBoxHandler(), second);
    toluafix_get_function_by_refid(L, first);
    EXPECT_TRUE(lua_isnil(L, -1)) << "the first reference is released";
    // Pops whatever the lookup pushed, so the stack is empty for later calls.
    lua_settop(L, 0);
    captureLog([&] { box->openKeyboard(); });
    EXPECT_EQ(luaEvents(), "second began");
    // Unregistering sets the handler to 0 and releases second's reference in the same way.
    box->unregisterScriptEditBoxHandler();
    EXPECT_EQ(box->getScriptEditBoxHandler(), 0);
    toluafix_get_function_by_refid(L, second);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
}

} // namespace
} // namespace editbox_test
