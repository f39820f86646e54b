/*
 * Tests the text input views. Edits go through eagl in UTF-16 units, with a delegate vetting each
 * change. Placeholder settings go through the CCUITextInput wrapper. Placeholder layout and text
 * alignment are checked from drawn pixels. Further tests cover the multi-line placeholder label's
 * fade and showing the keyboard on becoming or resigning first responder. Each test builds its
 * view on the shared edit box fixture and adds it to eagl, then either drives edits and keys or
 * draws a frame and counts coloured pixels.
 */
#include <string>
#include <vector>

#include "EditBoxTestSupport.h"
#include "ui/CCUITextInput.h"

namespace editbox_test {
namespace {

// A delegate that notes what a field asks.
class NotingDelegate : public UITextFieldDelegate
{
public:
    // One entry per question: location, "+", length and the quoted replacement, with the range in
    // the field's own units.
    std::vector<std::string> asked;
    // The answer to every question; false refuses the edit.
    bool allow = true;
    bool textFieldShouldChangeCharactersInRange(UITextField*, const NSRange& range, const std::string& text) override
    {
        asked.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + " '" + text + "'");
        return allow;
    }
};

class TextInputViewTest : public EditBoxTest
{
protected:
    // Shows a view on the GL view as the only thing drawn over a black frame.
    void show(UIView* view)
    {
        // Adding the view and then drawing one frame leaves its pixels in the frame buffer for
        // pixelAt and countNear.
        eagl->addSubview(view);
        drawFrame();
    }
};

TEST_F(TextInputViewTest, EditsWorkInUTF16UnitsAndKeepPairsWhole)
{
    UITextField field(Rect(10, 10, 200, 30));
    NotingDelegate delegate;
    field.setDelegate(&delegate);
    eagl->addSubview(&field);
    // The edits below go through eagl and land in this field once it is first responder.
    captureLog([&] { ASSERT_TRUE(field.becomeFirstResponder()); });
    // The steps count this character as two UTF-16 units: after "a" and this character the caret
    // is at 3.
    const std::string emoji = "\xf0\x9f\x98\x80";
    // Each step acts, then gives the field's text, the caret in UTF-16 units, and the last
    // delegate question.
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::string text;
        size_t caret;
        std::string asked; // the last question, "" for none
    };
    // Left from 3 skips both units of the pair to reach 1, and forward delete then asks for 1+2,
    // the whole pair. Inserting b, a newline and c at 1 is asked with the newline already a space,
    // leaving the caret at 4. Home, right and backspace then delete unit 0.
    const std::vector<Step> steps = {
        {"typing", [&] { eagl->insertText("a" + emoji); }, "a" + emoji, 3, "0+0 'a" + emoji + "'"},
        {"left over the pair", [&] { eagl->textKey(UITextKey::LEFT); }, "a" + emoji, 1, ""},
        {"forward delete of the pair", [&] { eagl->textKey(UITextKey::DELETE_FORWARD); }, "a", 1, "1+2 ''"},
        {"a new line becomes a space", [&] { eagl->insertText("b\nc"); }, "ab c", 4, "1+0 'b c'"},
        {"home, right, backspace",
         [&] {
             eagl->textKey(UITextKey::HOME);
             eagl->textKey(UITextKey::RIGHT);
             eagl->textKey(UITextKey::BACKSPACE);
         },
         "b c", 0, "0+1 ''"},
        {"end", [&] { eagl->textKey(UITextKey::END); }, "b c", 3, ""},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        delegate.asked.clear();
        s.act();
        EXPECT_EQ(field.getText(), s.text);
        EXPECT_EQ(field.getCaret(), s.caret);
        EXPECT_EQ(delegate.asked.empty() ? "" : delegate.asked.back(), s.asked);
    }
    // A refused edit changes nothing.
    delegate.allow = false;
    eagl->insertText("z");
    EXPECT_EQ(field.getText(), "b c");
    captureLog([&] { field.resignFirstResponder(); });
}

TEST_F(TextInputViewTest, APlainFieldHasNoPlaceholderFontOrColour)
{
    // A plain UITextField has no placeholder font or colour, so through the wrapper the setters
    // change nothing and the getters report nothing.
    UITextField plain(Rect(0, 0, 100, 30));
    const CCUITextInput input(&plain);
    // The wrapper is const, yet its setters can be called; they act on the wrapped view.
    input.ccui_setPlaceholderFont(UIFont::systemFontOfSize(30));
    input.ccui_setPlaceholderTextColor(UIColor::whiteColor());
    EXPECT_EQ(input.ccui_placeholderFont(), nullptr);
    EXPECT_FALSE(input.ccui_placeholderTextColor().has_value());

    // The single-line field does keep a placeholder font, so the same setter takes effect and
    // reads back at 30 points.
    CCUISingleLineTextField field(Rect(0, 0, 100, 30));
    const CCUITextInput own(&field);
    own.ccui_setPlaceholderFont(UIFont::systemFontOfSize(30));
    ASSERT_NE(own.ccui_placeholderFont(), nullptr);
    EXPECT_EQ(own.ccui_placeholderFont()->pointSize(), 30.0f);

    // A plain text view has no placeholder at all.
    UITextView view(Rect(0, 0, 100, 30));
    const CCUITextInput viewInput(&view);
    viewInput.ccui_setPlaceholder(std::string("hint"));
    EXPECT_FALSE(viewInput.ccui_placeholder().has_value());
}

TEST_F(TextInputViewTest, TheOneLinePlaceholderIsCentredInItsOwnFont)
{
    // A large placeholder in a small text font, in a field 60 points high.
    CCUISingleLineTextField field(Rect(20, 20, 300, 60));
    // The text font is 10 points and the placeholder font 30, so only the larger font can give
    // glyphs 15 or more rows tall.
    field.setFont(UIFont::systemFontOfSize(10));
    field.setPlaceholder(std::string("HHHH"));
    field.setPlaceholderFont(UIFont::systemFontOfSize(30));
    field.setPlaceholderTextColor(UIColor::colorWithRed(0, 1, 0, 1));
    show(&field);
    // Rows of green: the glyphs' top and bottom, which sit about the middle (y 50).
    int top = -1, bottom = -1;
    // Scans each row of the frame, y 20 to 79, as a 300 x 1 strip, for any pixel within 60 of
    // green. The first and last hits bound the glyphs.
    for (int y = 20; y < 80; ++y)
    {
        if (countNear(Rect(20, float(y), 300, 1), Pixel{0, 255, 0, 255}, 60) > 0)
        {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0) << "the placeholder is drawn";
    EXPECT_GE(bottom - top, 15) << "in its own font, not the text's";
    // The glyphs' midpoint should lie near the frame's middle, 20 + 60 / 2 = 50.
    EXPECT_NEAR((top + bottom) / 2.0f, 50.0f, 5.0f);
    eagl->removeSubview(&field);
}

TEST_F(TextInputViewTest, TheCentreAlignmentCentresTheText)
{
    CCUISingleLineTextField field(Rect(0, 100, 400, 40));
    field.setFont(UIFont::systemFontOfSize(20));
    field.setTextColor(UIColor::colorWithRed(1, 1, 1, 1));
    field.setText("III");
    // The test treats alignment value 1 as centred.
    CCUITextInput(&field).ccui_setTextHorizontalAlignment(1);
    show(&field);
    // Three bands across the 400-point frame: 0..180, the middle 180..220 around x 200, and
    // 220..400. White may appear only in the middle one.
    const int left = countNear(Rect(0, 100, 180, 40), Pixel{255, 255, 255, 255}, 60);
    const int middle = countNear(Rect(180, 100, 40, 40), Pixel{255, 255, 255, 255}, 60);
    const int right = countNear(Rect(220, 100, 180, 40), Pixel{255, 255, 255, 255}, 60);
    EXPECT_EQ(left, 0);
    EXPECT_GT(middle, 0);
    EXPECT_EQ(right, 0);
    eagl->removeSubview(&field);
}

TEST_F(TextInputViewTest, TheMultiLinePlaceholderFadesWithTheText)
{
    CCUIMultilineTextField view(Rect(0, 0, 200, 100));
    view.setPlaceholder(std::string("hint"));
    UILabel* label = view.placeHolderLabel();
    EXPECT_EQ(label->getPresentationAlpha(), 0.0f) << "made invisible";
    eagl->addSubview(&view);
    drawFrame();
    EXPECT_EQ(label->getPresentationAlpha(), 1.0f) << "an empty view shows it at once";
    captureLog([&] { view.becomeFirstResponder(); });

    Scheduler* scheduler = director->getScheduler();
    // Each step acts, then checks the drawn alpha at 0.125 s and at 0.25 s. A changing label reads
    // 0.5 halfway, and getAlpha already holds the target.
    struct Step
    {
        const char* name;
        std::function<void()> act;
        float half; // presentation alpha 0.125 s on
        float end;  // and after 0.25 s
    };
    // "more typing" reads 0 at once, because the label is already out and nothing fades.
    const std::vector<Step> steps = {
        {"typing fades it out", [&] { eagl->insertText("x"); }, 0.5f, 0.0f},
        {"more typing keeps it out", [&] { eagl->insertText("y"); }, 0.0f, 0.0f},
        {"deleting everything fades it in",
         [&] {
             eagl->textKey(UITextKey::BACKSPACE);
             eagl->textKey(UITextKey::BACKSPACE);
         },
         0.5f, 1.0f},
        {"text from code", [&] { view.setText("z"); }, 0.5f, 0.0f},
        {"an empty text from code shows it again", [&] { view.setText(""); }, 0.5f, 1.0f},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.act();
        scheduler->update(0.125f);
        EXPECT_NEAR(label->getPresentationAlpha(), s.half, 0.01f);
        scheduler->update(0.125f);
        EXPECT_NEAR(label->getPresentationAlpha(), s.end, 0.01f);
        EXPECT_EQ(label->getAlpha(), s.end);
    }
    captureLog([&] { view.resignFirstResponder(); });

    // Without a placeholder the label never shows.
    CCUIMultilineTextField bare(Rect(0, 0, 200, 100));
    eagl->addSubview(&bare);
    drawFrame();
    bare.setText("a");
    bare.setText("");
    scheduler->update(1.0f);
    EXPECT_EQ(bare.placeHolderLabel()->getPresentationAlpha(), 0.0f);
    eagl->removeSubview(&bare);
    eagl->removeSubview(&view);
}

TEST_F(TextInputViewTest, BecomingAndResigningPostTheKeyboardWithTheDevicesHeight)
{
    // With a 216-point keyboard on the 480 x 320 surface, the expected frame starts at y 320 - 216
    // = 104 and spans the full width.
    platform::deviceSettings().keyboardHeight = 216;
    UITextField field(Rect(0, 0, 100, 30));
    eagl->addSubview(&field);
    const Rect expected(0, 320 - 216, 480, 216);
    EXPECT_TRUE(UITextEditingView::keyboardFrame(eagl).equals(expected));
    captureLog([&] { field.becomeFirstResponder(); });
    EXPECT_TRUE(eagl->isKeyboardShown());
    captureLog([&] { field.resignFirstResponder(); });
    EXPECT_FALSE(eagl->isKeyboardShown());

    // The hidden input view of text-field nodes brings it up too.
    captureLog([&] { s_view->setIMEKeyboardState(true); });
    EXPECT_TRUE(eagl->isKeyboardShown());
    captureLog([&] { s_view->setIMEKeyboardState(false); });
    EXPECT_FALSE(eagl->isKeyboardShown());
    eagl->removeSubview(&field);
}

} // namespace
} // namespace editbox_test
