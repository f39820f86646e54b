// The text field: placeholder, input through the input method (multi-byte
// characters, newlines, backspace), secure entry, the cursor and its blinking,
// delegates.
#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "core/IMEDispatcher.h"
#include "scene/Camera.h"
#include "scene/TextFieldTTF.h"

using namespace tessera;
using namespace label_test;

namespace {

// The byte counts matter: getCharCount and deleteBackward must treat each of these as one
// character.
const std::string kEuro = "\xe2\x82\xac";   // three bytes
const std::string kEAcute = "\xc3\xa9";     // two bytes
// The field shows this string once per input character while secure entry is on.
const std::string kBullet = "\xe2\x80\xa2"; // the password style

// Notes what it is offered and vetoes what it is told to.
class RecordingDelegate : public TextFieldDelegate
{
public:
    // Returning true vetoes the action.
    bool onTextFieldAttachWithIME(TextFieldTTF*) override { return vetoAttach; }
    bool onTextFieldDetachWithIME(TextFieldTTF*) override { return vetoDetach; }
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t len) override
    {
        inserted.emplace_back(text, len);
        // Records every offered chunk, then vetoes either everything or only a chunk that is
        // exactly one newline.
        return vetoInsert || (vetoNewline && std::string(text, len) == "\n");
    }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t len) override
    {
        deleted.emplace_back(text, len);
        return vetoDelete;
    }
    // Returning true makes the field skip drawing, as the visit test checks with an empty
    // framebuffer.
    bool onVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override
    {
        ++visits;
        return vetoVisit;
    }

    bool vetoAttach = false, vetoDetach = false, vetoInsert = false, vetoNewline = false, vetoDelete = false,
         vetoVisit = false;
    std::vector<std::string> inserted;
    std::vector<std::string> deleted;
    int visits = 0;
};

struct TextFieldTest : LabelGLTest
{
    // The IME dispatcher is shared across tests. Detaching whatever is still attached keeps one
    // test's field from receiving the next test's input, and it must happen before the base
    // fixture tears down rendering.
    void TearDown() override
    {
        if (IMEDelegate* attached = IMEDispatcher::sharedDispatcher()->getAttachedDelegate())
            attached->detachWithIME();
        LabelGLTest::TearDown();
    }

    // A field on the box font with a bullet and a cursor glyph.
    TextFieldTTF* make(const std::string& placeholder = "AB")
    {
        // Every character the tests type or show needs a glyph with a distinct box, so widths and
        // pixel checks stay predictable. '|' and '_' are the two cursor characters used below.
        const std::string font = writeFont("field.ttf", boxSpec({{U'A', 10, 20},
                                                                 {U'B', 11, 21},
                                                                 {U'C', 12, 22},
                                                                 {U'D', 13, 23},
                                                                 {U'E', 14, 24},
                                                                 {U'|', 2, 40},
                                                                 {U'_', 20, 2},
                                                                 {0x2022, 6, 6},
                                                                 {0x20AC, 16, 20},
                                                                 {0xE9, 10, 16}}));
        TextFieldTTF* field = TextFieldTTF::textFieldWithPlaceHolder(placeholder, font, kBoxSize);
        EXPECT_NE(field, nullptr);
        field->setAnchorPoint(Vec2::ZERO);
        field->setPosition(10, 10);
        return field;
    }

    // What the label shows (the field's own getString is the input).
    static const std::string& shown(TextFieldTTF* field) { return field->Label::getString(); }
};

} // namespace

TEST_F(TextFieldTest, EmptyDetachedFieldShowsThePlaceholderInItsColour)
{
    TextFieldTTF* field = make("AB");
    EXPECT_EQ(field->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(shown(field), "AB");
    // The default placeholder colour is mid grey, 127 in each channel.
    EXPECT_EQ(field->getColorSpaceHolder(), Color4B(127, 127, 127, 255));
    // The field's getTextColor is the label's: the colour drawn, the placeholder's while it shows.
    EXPECT_EQ(field->getTextColor(), Color4B(127, 127, 127, 255));
    render(field);
    EXPECT_EQ(readPixel(15, 36), (Pixel{127, 127, 127, 255}));

    field->setPlaceHolder("CD");
    EXPECT_EQ(shown(field), "CD");
    field->setColorSpaceHolder(Color3B(0, 0, 255));
    EXPECT_EQ(field->getTextColor(), Color4B(0, 0, 255, 255));

    // Text replaces it in the text colour; clearing brings it back.
    field->setTextColor(Color4B(255, 0, 0, 255));
    field->setString("E");
    EXPECT_EQ(shown(field), "E");
    EXPECT_EQ(field->getTextColor(), Color4B(255, 0, 0, 255));
    // The count is in characters, not bytes.
    EXPECT_EQ(field->getCharCount(), 1);
    field->setString("");
    EXPECT_EQ(shown(field), "CD");
    EXPECT_EQ(field->getTextColor(), Color4B(0, 0, 255, 255));
}

TEST_F(TextFieldTest, InsertedTextIsCountedByCharactersAndCutAtANewline)
{
    TextFieldTTF* field = make();
    RecordingDelegate delegate;
    field->setDelegate(&delegate);
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), field);

    // 1 byte plus 3 bytes gives 4 bytes, which is 2 characters.
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(("A" + kEuro).c_str(), 4);
    EXPECT_EQ(field->getString(), "A" + kEuro);
    EXPECT_EQ(field->getCharCount(), 2);

    // The part before the newline goes in, then the field detaches.
    const std::string text = "BC\nDE";
    // The field offers "BC" to the delegate, then the newline alone. The newline was not vetoed,
    // so the field detaches and "DE" is dropped: 2 + 2 = 4 characters.
    field->insertText(text.c_str(), text.size());
    EXPECT_EQ(field->getString(), "A" + kEuro + "BC");
    EXPECT_EQ(field->getCharCount(), 4);
    EXPECT_EQ(delegate.inserted, (std::vector<std::string>{"A" + kEuro, "BC", "\n"}));
    EXPECT_FALSE(field->isAttachedWithIME());
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);

    // A delegate that takes the newline keeps the field attached; one that
    // vetoes text keeps it out.
    ASSERT_TRUE(field->attachWithIME());
    delegate.vetoNewline = true;
    // A vetoed newline inserts nothing and leaves the field attached.
    field->insertText("\n", 1);
    EXPECT_TRUE(field->isAttachedWithIME());
    delegate.vetoInsert = true;
    // appendString also goes through the delegate, so a vetoing delegate leaves the count at 4.
    field->appendString("D");
    EXPECT_EQ(field->getCharCount(), 4);
    // Cleared so the field holds no pointer to this stack delegate once the test returns.
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTest, BackspaceRemovesTheWholeLastCharacter)
{
    TextFieldTTF* field = make();
    RecordingDelegate delegate;
    field->setDelegate(&delegate);
    field->setString("A" + kEuro);
    // The whole three-byte character goes, and the delegate is handed exactly those bytes.
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "A");
    EXPECT_EQ(delegate.deleted, std::vector<std::string>{kEuro});
    field->setString("A" + kEAcute);
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "A");
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(shown(field), "AB") << "the placeholder is back";
    field->deleteBackward();
    // The three recorded deletions are the three-byte character, the two-byte one and "A". A
    // fourth backspace on the empty field offers nothing.
    EXPECT_EQ(delegate.deleted.size(), 3u) << "an empty field asks nobody";

    // A vetoing delegate keeps the text.
    field->setString("AB");
    delegate.vetoDelete = true;
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "AB");

    // Bytes that are all continuation bytes never take the count below zero
    // or read before the text.
    delegate.vetoDelete = false;
    // Lone continuation bytes are removed together in one backspace, leaving the text empty.
    field->setString("\x80\x80\x80");
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "");
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTest, SecureEntryShowsOneBulletPerCharacter)
{
    TextFieldTTF* field = make();
    field->setSecureTextEntry(true);
    EXPECT_TRUE(field->isSecureTextEntry());
    field->setString("AB" + kEAcute + "DE");
    EXPECT_EQ(field->getString(), "AB" + kEAcute + "DE");
    // Six bytes make five characters, so five bullets are shown.
    EXPECT_EQ(shown(field), kBullet + kBullet + kBullet + kBullet + kBullet);
    // getContentText still returns the real input behind the bullets.
    EXPECT_EQ(field->getContentText(), "AB" + kEAcute + "DE");

    field->setPasswordTextStyle("*");
    EXPECT_EQ(shown(field), "*****");
    field->setPasswordTextStyle("");
    EXPECT_EQ(field->getPasswordTextStyle(), "*") << "an empty style keeps the previous";
    field->setSecureTextEntry(false);
    EXPECT_EQ(shown(field), "AB" + kEAcute + "DE");
}

TEST_F(TextFieldTest, CursorShowsAndMovesWithTheKeys)
{
    TextFieldTTF* field = make();
    field->setCursorEnabled(true);
    // The cursor appears only while the field is attached to the IME.
    EXPECT_EQ(shown(field), "AB") << "no cursor while detached";
    ASSERT_TRUE(field->attachWithIME());
    // The cursor is shown as "\b" followed by the cursor character, placed at the cursor position.
    EXPECT_EQ(shown(field), "\b|") << "attached and empty: only the cursor";

    field->appendString("ABC");
    EXPECT_EQ(field->getCursorPosition(), 3u);
    EXPECT_EQ(shown(field), "ABC\b|");

    // Each row gives the key pressed and the expected input, cursor position and displayed text
    // afterwards. The key's number is streamed into failure messages.
    const struct
    {
        EventKeyboard::KeyCode key;
        const char* input;
        size_t cursor;
        const char* shown;
    } steps[] = {
        {EventKeyboard::KeyCode::KEY_LEFT_ARROW, "ABC", 2, "AB\b|C"},
        {EventKeyboard::KeyCode::KEY_HOME, "ABC", 0, "\b|ABC"},
        {EventKeyboard::KeyCode::KEY_LEFT_ARROW, "ABC", 0, "\b|ABC"},
        {EventKeyboard::KeyCode::KEY_RIGHT_ARROW, "ABC", 1, "A\b|BC"},
        {EventKeyboard::KeyCode::KEY_DELETE, "AC", 1, "A\b|C"},
        {EventKeyboard::KeyCode::KEY_END, "AC", 2, "AC\b|"},
        {EventKeyboard::KeyCode::KEY_RIGHT_ARROW, "AC", 2, "AC\b|"},
        {EventKeyboard::KeyCode::KEY_KP_DELETE, "AC", 2, "AC\b|"},
        {EventKeyboard::KeyCode::KEY_KP_HOME, "AC", 0, "\b|AC"},
        {EventKeyboard::KeyCode::KEY_A, "AC", 0, "\b|AC"},
    };
    // The rows run in order and each starts from the previous row's state. LEFT at 0 and RIGHT at
    // the end stay put, DELETE removes the character after the cursor, and a letter key changes
    // nothing.
    for (const auto& step : steps)
    {
        field->controlKey(step.key);
        EXPECT_EQ(field->getString(), step.input) << static_cast<int>(step.key);
        EXPECT_EQ(field->getCursorPosition(), step.cursor) << static_cast<int>(step.key);
        EXPECT_EQ(shown(field), step.shown) << static_cast<int>(step.key);
    }

    // Typing goes in at the cursor; a new cursor character redraws.
    field->insertText(kEuro.c_str(), kEuro.size());
    EXPECT_EQ(field->getString(), kEuro + "AC");
    EXPECT_EQ(field->getCursorPosition(), 1u);
    // Changing the cursor character rebuilds the displayed text at once.
    field->setCursorChar('_');
    EXPECT_EQ(shown(field), kEuro + "\b_AC");

    // Escape detaches the field, and the cursor leaves the displayed text.
    field->controlKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_FALSE(field->isAttachedWithIME());
    EXPECT_EQ(shown(field), kEuro + "AC");
}

TEST_F(TextFieldTest, BackspaceWithTheCursorDeletesBeforeIt)
{
    TextFieldTTF* field = make();
    RecordingDelegate delegate;
    field->setDelegate(&delegate);
    field->setCursorEnabled(true);
    ASSERT_TRUE(field->attachWithIME());
    field->appendString("AB" + kEuro);
    field->controlKey(EventKeyboard::KeyCode::KEY_LEFT_ARROW);
    // The cursor sits between "B" and the three-byte character, so backspace removes "B" and the
    // cursor drops from 2 to 1.
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "A" + kEuro);
    EXPECT_EQ(field->getCursorPosition(), 1u);

    // At position 0 with two characters nothing changes, though the delegate is asked.
    field->controlKey(EventKeyboard::KeyCode::KEY_HOME);
    const size_t asked = delegate.deleted.size();
    // At position 0 there is nothing before the cursor, yet the delegate is still asked.
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "A" + kEuro);
    EXPECT_EQ(delegate.deleted.size(), asked + 1);

    // A single character is cleared wherever the cursor is.
    field->setString("A");
    field->controlKey(EventKeyboard::KeyCode::KEY_HOME);
    // With a single character, backspace clears it even from position 0, and the cursor returns to
    // 0.
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getCursorPosition(), 0u);
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTest, CursorBlinksWhileAttached)
{
    TextFieldTTF* field = make();
    field->setCursorEnabled(true);
    ASSERT_TRUE(field->attachWithIME());
    field->appendString("AB");
    // The cursor starts with one second of showing time.
    EXPECT_EQ(field->getCursorShowingTime(), 1.0f);

    // Shown for a second, then hidden and shown for half a second each.
    const struct
    {
        float dt;
        float time;
        uint8_t opacity;
    } steps[] = {{0.5f, 0.5f, 255}, {0.6f, -0.1f, 0}, {0.3f, -0.4f, 0}, {0.2f, 0.5f, 255}, {0.6f, -0.1f, 0}};
    for (const auto& step : steps)
    {
        field->update(step.dt);
        EXPECT_NEAR(field->getCursorShowingTime(), step.time, 1e-5);
        // The "\b" occupies index cursorPosition and the cursor glyph follows it. In "AB\b|" the
        // cursor is 2 and the glyph is letter 3.
        Sprite* cursor = field->getLetter(static_cast<int>(field->getCursorPosition()) + 1);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->getOpacity(), step.opacity);
    }

    // The cursor letter is drawn or not with it: "AB" ends at x 32, the bar
    // stands at 33.
    field->update(0.6f);
    render(field);
    EXPECT_GT(litIn(33, 20, 40, 60), 0);
    field->update(0.6f);
    render(field);
    EXPECT_EQ(litIn(33, 20, 40, 60), 0);
    EXPECT_GT(litIn(10, 20, 32, 60), 0);

    // A cursor move shows it again for a second; detached nothing blinks.
    field->controlKey(EventKeyboard::KeyCode::KEY_LEFT_ARROW);
    // Any cursor move restarts the full second of showing.
    EXPECT_EQ(field->getCursorShowingTime(), 1.0f);
    field->detachWithIME();
    field->update(2.0f);
    // While detached, update leaves the time untouched.
    EXPECT_EQ(field->getCursorShowingTime(), 1.0f);
}

TEST_F(TextFieldTest, TouchPutsTheCursorAtTheLetter)
{
    TextFieldTTF* field = make();
    field->setCursorEnabled(true);
    field->setString("ABC");
    Scene* scene = Scene::create();
    scene->addChild(field);
    const Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    // "B" covers x 21..32 and y 26..47 on screen.
    field->setCursorFromPoint(Vec2(27, 40), camera);
    EXPECT_EQ(field->getCursorPosition(), 1u);
    // Inside the field but under the letters: the end.
    field->setCursorFromPoint(Vec2(15, 15), camera);
    EXPECT_EQ(field->getCursorPosition(), 3u);
    // Outside the field: unchanged.
    field->setCursorFromPoint(Vec2(27, 40), camera);
    // A point outside the field changes nothing, and no touch attaches the field.
    field->setCursorFromPoint(Vec2(200, 100), camera);
    EXPECT_EQ(field->getCursorPosition(), 1u);
    EXPECT_FALSE(field->isAttachedWithIME());
    scene->removeChild(field);
}

TEST_F(TextFieldTest, DelegatesVetoAttachDetachAndVisit)
{
    TextFieldTTF* field = make();
    RecordingDelegate delegate;
    field->setDelegate(&delegate);
    delegate.vetoAttach = true;
    // A vetoing delegate makes attach fail and report false.
    EXPECT_FALSE(field->attachWithIME());
    delegate.vetoAttach = false;
    ASSERT_TRUE(field->attachWithIME());
    delegate.vetoDetach = true;
    // A vetoed detach returns false and the field stays attached.
    EXPECT_FALSE(field->detachWithIME());
    EXPECT_TRUE(field->isAttachedWithIME());
    delegate.vetoDetach = false;
    EXPECT_TRUE(field->detachWithIME());

    delegate.vetoVisit = true;
    // The vetoed visit still called the delegate once but drew nothing.
    render(field);
    EXPECT_EQ(delegate.visits, 1);
    EXPECT_EQ(litIn(0, 0, kViewWidth, kViewHeight), 0);
    delegate.vetoVisit = false;
    render(field);
    EXPECT_GT(litIn(0, 0, kViewWidth, kViewHeight), 0);
    field->setDelegate(nullptr);
}
