/*
 * Drives the Linux keyboard path end to end. A GLViewImpl is attached to the Director, and its
 * CCEAGLView and that view's CCInputView are taken from it. A RecordingField attached to the IME
 * logs whatever text, backspaces and keyboard notifications they dispatch. Every test starts with
 * the keyboard on and the show notifications already cleared, and ends by turning the keyboard off
 * and then detaching the field. The cases cover first-responder handling, byte-exact insertion,
 * composition (marked text), conversion of notification frames into design coordinates, show/hide
 * ordering, shifting the frame for the keyboard, and a tap closing an edit box's keyboard.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/IMEDelegate.h"
#include "core/IMEDispatcher.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/CCInputView.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/UIView.h"

using namespace tessera;

namespace {

// A text field stand-in that records what the keyboard sends it.
class RecordingField : public IMEDelegate
{
public:
    // Each insertText call stores exactly len bytes, so a multibyte character keeps its byte count
    // rather than its character count.
    std::vector<std::string> inserted;
    int backspaces = 0;
    // Letter codes: 'S' is will-show, 's' did-show, 'H' will-hide and 'h' did-hide. Each is paired
    // with a copy of the info that was passed.
    std::vector<std::pair<char, IMEKeyboardNotificationInfo>> notifications;

protected:
    // Both return true, so attachWithIME in SetUp succeeds and the detach in TearDown is accepted.
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t len) override { inserted.emplace_back(text, len); }
    void deleteBackward() override { ++backspaces; }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { notifications.emplace_back('S', info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { notifications.emplace_back('s', info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { notifications.emplace_back('H', info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { notifications.emplace_back('h', info); }
};

class KeyboardTest : public ::testing::Test
{
protected:
    GLViewImpl* view = nullptr;
    CCEAGLView* eagl = nullptr;
    CCInputView* input = nullptr;
    RecordingField field;

    void SetUp() override
    {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createWithRect("keyboard", Rect(0, 0, 50, 100));
        ASSERT_NE(view, nullptr);
        Director::getInstance()->setOpenGLView(view);
        // Earlier views die here, so only this one observes the keyboard.
        PoolManager::getInstance()->getCurrentPool()->clear();
        eagl = static_cast<CCEAGLView*>(view->getEAGLView());
        input = eagl->getTextInputView();
        // Attaching before the keyboard is turned on lets the field receive the show notifications
        // that come with it.
        ASSERT_TRUE(field.attachWithIME());
        view->setIMEKeyboardState(true);
        // Bringing the keyboard up posted its show notifications.
        field.notifications.clear();
    }
    void TearDown() override
    {
        // Reverses SetUp: keyboard off first, then the field is detached.
        view->setIMEKeyboardState(false);
        field.detachWithIME();
    }
};

TEST_F(KeyboardTest, KeyboardStateAttachesTheInputView)
{
    // While the keyboard state is on, the input view is a subview of the EAGL view and holds first
    // responder. Turning the state off removes it and resigns it.
    EXPECT_EQ(input->getSuperview(), eagl);
    EXPECT_TRUE(input->isFirstResponder());
    view->setIMEKeyboardState(false);
    EXPECT_EQ(input->getSuperview(), nullptr);
    EXPECT_FALSE(input->isFirstResponder());

    // A tap on the input view itself closes the keyboard.
    view->setIMEKeyboardState(true);
    input->touchesBegan();
    EXPECT_EQ(input->getSuperview(), nullptr);
}

TEST_F(KeyboardTest, InsertSendsUTF8BytesAndTheirLength)
{
    // The length passed on is the byte count, so this two-byte sequence arrives as a 2-byte
    // string.
    input->insertText("\xC3\xA9");
    input->insertText("ab");
    ASSERT_EQ(field.inserted.size(), 2u);
    EXPECT_EQ(field.inserted[0], "\xC3\xA9");
    EXPECT_EQ(field.inserted[0].size(), 2u);
    EXPECT_EQ(field.inserted[1], "ab");
    // An empty insert makes no insertText call at all, so the count stays at 2.
    input->insertText("");
    EXPECT_EQ(field.inserted.size(), 2u) << "empty text does not reach the field";
}

TEST_F(KeyboardTest, MarkedTextIsHeldUntilCommitted)
{
    // Stdout is captured because setMarkedText and unmarkText print their names, which are checked
    // at the end.
    testing::internal::CaptureStdout();
    const std::string first = "n";
    const std::string second = "ni";
    const std::string third = "\xE4\xBD\xA0";
    // Each setMarkedText replaces the held composition. None of the three reaches the field.
    input->setMarkedText(&first);
    input->setMarkedText(&second);
    input->setMarkedText(&third);
    EXPECT_TRUE(field.inserted.empty()) << "composition must not reach the field";
    // Passing the held pointer back in as the new marked text must keep the composition intact, or
    // the commit below would not yield third.
    input->setMarkedText(input->getMarkedText());
    // The first unmarkText commits the composition as one insert and clears it. The second finds
    // nothing to commit, so inserted ends with exactly one entry.
    input->unmarkText();
    input->unmarkText();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(field.inserted.size(), 1u);
    EXPECT_EQ(field.inserted[0], third);
    EXPECT_EQ(input->getMarkedText(), nullptr);
    EXPECT_NE(out.find("setMarkedText"), std::string::npos);
    EXPECT_NE(out.find("unmarkText"), std::string::npos);
}

TEST_F(KeyboardTest, InsertAndBackspaceDropTheComposition)
{
    const std::string composing = "ka";
    struct Case
    {
        const char* name;
        std::function<void(CCInputView*)> action;
        size_t inserted;
        int backspaces;
    };
    // Backspace reaches the field once and commits nothing. Insert delivers only "x". Neither case
    // lets "ka" through, even with the unmarkText that follows.
    const Case cases[] = {
        {"backspace", [](CCInputView* v) { v->deleteBackward(); }, 0, 1},
        {"insert", [](CCInputView* v) { v->insertText("x"); }, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        field.inserted.clear();
        field.backspaces = 0;
        // Captured only to keep the composition log out of the test output.
        testing::internal::CaptureStdout();
        input->setMarkedText(&composing);
        c.action(input);
        input->unmarkText();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(field.backspaces, c.backspaces);
        ASSERT_EQ(field.inserted.size(), c.inserted) << "the dropped composition must not be committed";
        if (c.inserted)
        {
            EXPECT_EQ(field.inserted[0], "x");
        }
    }
}

TEST_F(KeyboardTest, NotificationFramesArriveInDesignCoordinates)
{
    struct Case
    {
        const char* name;
        Size viewPoints;
        float contentScale;
        Size design;
        ResolutionPolicy policy;
        Rect begin, end; // points, top-left origin
        Rect expectedBegin, expectedEnd;
    };
    // Trace of "scale 2": design equals frame, so the design scale is 1. The begin y flips to 1000
    // − 1000 − 300 = −300 points, and times 2 that is −600. The end y flips to 1000 − 400 − 300 =
    // 300, giving 600. Widths and heights double to 1000 x 600.
    const Case cases[] = {
        // 1000 points high at scale 2, design = frame: y flips, then doubles.
        {"scale 2", Size(500, 1000), 2.0f, Size(1000, 2000), ResolutionPolicy::EXACT_FIT, Rect(0, 1000, 500, 300),
         Rect(0, 400, 500, 300), Rect(0, -600, 1000, 600), Rect(0, 600, 1000, 600)},
        // Design of half the pixels: scales of 2 halve the frames again.
        {"design half", Size(500, 1000), 1.0f, Size(250, 500), ResolutionPolicy::EXACT_FIT, Rect(0, 700, 500, 300),
         Rect(0, 700, 500, 300), Rect(0, 0, 250, 150), Rect(0, 0, 250, 150)},
        // A view-port 250 pixels below the frame (NO_BORDER of a square design
        // on a wide frame): the begin frame moves down, both grow.
        {"negative view-port y", Size(1000, 500), 1.0f, Size(500, 500), ResolutionPolicy::NO_BORDER,
         Rect(0, 300, 1000, 200), Rect(0, 300, 1000, 200), Rect(0, -125, 500, 225), Rect(0, 0, 500, 225)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The EAGL view's point frame, its content scale and the GLView's pixel frame (points ×
        // scale) are set together so that all three agree.
        eagl->setFrame(Rect(Vec2::ZERO, c.viewPoints));
        eagl->setContentScaleFactor(c.contentScale);
        view->setFrameSize(c.viewPoints.width * c.contentScale, c.viewPoints.height * c.contentScale);
        view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        field.notifications.clear();
        CCEAGLView::postKeyboardNotification({UIKeyboardNotification::Name::DidShow, c.begin, c.end, 0.25});
        ASSERT_EQ(field.notifications.size(), 1u);
        const IMEKeyboardNotificationInfo& info = field.notifications[0].second;
        EXPECT_EQ(field.notifications[0].first, 's');
        EXPECT_TRUE(info.begin.equals(c.expectedBegin)) << info.begin.origin.x << "," << info.begin.origin.y << " "
                                                        << info.begin.size.width << "x" << info.begin.size.height;
        EXPECT_TRUE(info.end.equals(c.expectedEnd)) << info.end.origin.x << "," << info.end.origin.y << " "
                                                    << info.end.size.width << "x" << info.end.size.height;
        EXPECT_FLOAT_EQ(info.duration, 0.25f);
    }
    eagl->setContentScaleFactor(1.0f);
}

TEST_F(KeyboardTest, ShowAndHideNotificationsTrackTheKeyboard)
{
    // The input view going away puts the keyboard away.
    view->setIMEKeyboardState(false);
    // Removing the input view yields exactly will-hide then did-hide, and clears the shown flag.
    ASSERT_EQ(field.notifications.size(), 2u);
    EXPECT_EQ(field.notifications[0].first, 'H');
    EXPECT_EQ(field.notifications[1].first, 'h');
    EXPECT_FALSE(eagl->isKeyboardShown());
    field.notifications.clear();

    const Rect frame(0, 60, 50, 40);
    const char order[] = {'S', 's', 'H', 'h'};
    const UIKeyboardNotification::Name names[] = {
        UIKeyboardNotification::Name::WillShow, UIKeyboardNotification::Name::DidShow,
        UIKeyboardNotification::Name::WillHide, UIKeyboardNotification::Name::DidHide};
    // The shown flag turns true only on DidShow and false only on DidHide. WillShow and WillHide
    // leave it as it was.
    const bool shownAfter[] = {false, true, true, false};
    for (int i = 0; i < 4; ++i)
    {
        CCEAGLView::postKeyboardNotification({names[i], frame, frame, 0.1});
        EXPECT_EQ(eagl->isKeyboardShown(), shownAfter[i]) << i;
    }
    ASSERT_EQ(field.notifications.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(field.notifications[i].first, order[i]);

    // The edit box's re-post of the stored show notification.
    field.notifications.clear();
    // With no stored show notification this posts nothing. Once one is stored, it re-posts it as a
    // single will-show.
    eagl->doAnimationWhenAnotherEditBeClicked();
    EXPECT_TRUE(field.notifications.empty());
    UIKeyboardNotification stored{UIKeyboardNotification::Name::WillShow, frame, frame, 0.1};
    eagl->setKeyboardShowNotification(&stored);
    eagl->doAnimationWhenAnotherEditBeClicked();
    ASSERT_EQ(field.notifications.size(), 1u);
    EXPECT_EQ(field.notifications[0].first, 'S');
    // Cleared because stored is a local that goes out of scope at the end of the test.
    eagl->setKeyboardShowNotification(nullptr);
}

TEST_F(KeyboardTest, KeyboardShiftMovesTheFrameFromItsOriginalPlace)
{
    const Rect original = eagl->getOriginalRect();
    view->setFrameSize(50, 100);
    view->setDesignResolutionSize(50, 100, ResolutionPolicy::EXACT_FIT);
    eagl->setContentScaleFactor(2.0f);
    testing::internal::CaptureStdout();
    // Content scale 2 turns a 40-pixel shift into 20 points, lowering origin.y by 20. The negative
    // distance below then puts the frame back exactly at the captured original rather than
    // offsetting the shifted frame.
    eagl->doAnimationWhenKeyboardMoveWithDuration(0.3f, 40.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(eagl->getFrame().origin.y, original.origin.y - 20.0f);
    eagl->doAnimationWhenKeyboardMoveWithDuration(0.3f, -15.0f);
    EXPECT_TRUE(eagl->getFrame().equals(original));
    eagl->setContentScaleFactor(1.0f);
}

// A native field of an edit box placed on the view.
struct FakeTextField : UIView
{
    // Returning true lets both fake fields take focus through becomeFirstResponder.
    bool canBecomeFirstResponder() const override { return true; }
};

TEST_F(KeyboardTest, TapWhileTheKeyboardIsShownClosesTheEditBoxKeyboardFirst)
{
    FakeTextField idle, editing;
    eagl->addSubview(&idle);
    eagl->addSubview(&editing);
    // Only editing takes focus. idle is there so that the tap must single out the focused field.
    ASSERT_TRUE(editing.becomeFirstResponder());
    eagl->setIsKeyboardShown(true);
    testing::internal::CaptureStdout();
    // With the keyboard flagged as shown, a touch on the EAGL view resigns the focused field. The
    // touch is then cancelled and the shown flag restored.
    eagl->touchesBegan({UITouch{77, 1, 1}});
    eagl->touchesCancelled({UITouch{77, 1, 1}});
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(editing.isFirstResponder());
    eagl->setIsKeyboardShown(false);
}

} // namespace
