/*
 * Tests how native views layered on the GL view receive touches, take first-responder status, are
 * drawn over each frame and animate their alpha. RecordingView logs every touch it is handed, in
 * its own coordinates, and paints its canvas in one colour. The fixture's GL-content listener logs
 * which touches fall through to the scene. Each test adds views to eagl and drives touches or
 * frames through it. It then compares the logs, or reads pixels back with pixelAt.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerTouch.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/UIView.h"
#include "scene/Scene.h"
#include "EditBoxTestSupport.h"

using namespace tessera;
using editbox_test::Pixel;

namespace {

// A native view that notes the touches it gets and draws itself in one colour.
class RecordingView : public UIView
{
public:
    explicit RecordingView(const Rect& frame) : UIView(frame) {}
    // One entry per delivered touch, as "phase id x,y" with the position truncated to whole points
    // in the view's own coordinates. A touch at (60, 60) on a view framed at (50, 50) therefore
    // reads "began 1 10,10".
    std::vector<std::string> journal;
    // The colour drawRect paints. It starts clear, so a view that never sets it draws transparent
    // pixels when asked to draw.
    UIColor fill = UIColor::clearColor();
    // Optional hook run after a began touch is logged, letting a test act from inside delivery.
    std::function<void()> onBegan;

    void touchesBegan(const std::vector<UITouch>& touches) override
    {
        note("began", touches);
        if (onBegan)
            onBegan();
    }
    void touchesMoved(const std::vector<UITouch>& touches) override { note("moved", touches); }
    void touchesEnded(const std::vector<UITouch>& touches) override { note("ended", touches); }
    void touchesCancelled(const std::vector<UITouch>& touches) override { note("cancelled", touches); }
    // Returning true lets these views take first-responder status, which a plain UIView refuses in
    // FirstResponderIsOneViewAtATime.
    bool canBecomeFirstResponder() const override { return true; }

protected:
    // Fills every canvas pixel with fill, multiplying the colour channels by alpha. For half-alpha
    // red each pixel becomes 127, 0, 0, 127 after truncation of 127.5.
    void drawRect(platform::TextRenderer::Canvas& canvas, float) override
    {
        for (int i = 0; i < canvas.width * canvas.height; ++i)
        {
            // Pixels are four bytes each and follow one another with no gap, since the index runs
            // straight over width times height.
            unsigned char* p = canvas.pixels + i * 4;
            p[0] = (unsigned char)(fill.r * fill.a * 255);
            p[1] = (unsigned char)(fill.g * fill.a * 255);
            p[2] = (unsigned char)(fill.b * fill.a * 255);
            p[3] = (unsigned char)(fill.a * 255);
        }
    }

private:
    // Appends one journal entry per touch in the batch, so a call with two touches adds two lines.
    void note(const char* phase, const std::vector<UITouch>& touches)
    {
        for (const UITouch& t : touches)
            journal.push_back(std::string(phase) + " " + std::to_string(t.id) + " " + std::to_string(int(t.x)) + "," +
                              std::to_string(int(t.y)));
    }
};

// The edit box tests' stage, with a GL-content listener noting the touches it sees.
class NativeViewTest : public editbox_test::EditBoxTest
{
protected:
    // Builds the edit box stage and adds an all-at-once touch listener at fixed priority 1. As the
    // tests expect, it hears only the touches no native view took.
    void SetUp() override
    {
        EditBoxTest::SetUp();
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { note("gl began", t); };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) { note("gl moved", t); };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { note("gl ended", t); };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event*) { note("gl cancelled", t); };
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    // Adds one entry per touch, so the length of glJournal counts touches rather than calls.
    void note(const char* what, const std::vector<Touch*>& touches)
    {
        for (size_t i = 0; i < touches.size(); ++i)
            glJournal.push_back(what);
    }

    std::vector<std::string> glJournal;
};

// eagl's subviews, back to front: the last element is the view added or brought forward most
// recently.
std::vector<UIView*> order(CCEAGLView* view) { return view->getSubviews(); }

TEST_F(NativeViewTest, SubviewsKeepTheirOrderAndLeaveWithTheirViews)
{
    // Zero frames: only order and ownership matter here, not hit testing.
    RecordingView a(Rect::ZERO), b(Rect::ZERO), c(Rect::ZERO);
    eagl->addSubview(&a);
    eagl->addSubview(&b);
    eagl->addSubview(&c);
    EXPECT_EQ(order(eagl), (std::vector<UIView*>{&a, &b, &c}));
    EXPECT_EQ(b.getSuperview(), eagl);

    // Adding again brings to the front; the two moves put one view at either end.
    eagl->addSubview(&a);
    // Re-adding a moves it to the end of the list rather than inserting a second entry.
    EXPECT_EQ(order(eagl), (std::vector<UIView*>{&b, &c, &a}));
    eagl->sendSubviewToBack(&a);
    EXPECT_EQ(order(eagl), (std::vector<UIView*>{&a, &b, &c}));
    eagl->bringSubviewToFront(&b);
    EXPECT_EQ(order(eagl), (std::vector<UIView*>{&a, &c, &b}));

    c.removeFromSuperview();
    EXPECT_EQ(c.getSuperview(), nullptr);
    EXPECT_EQ(order(eagl), (std::vector<UIView*>{&a, &b}));

    {
        // Destroying a view that is still attached takes it out of its superview's list, as the
        // check after the block shows.
        RecordingView gone(Rect::ZERO);
        eagl->addSubview(&gone);
        EXPECT_EQ(order(eagl).size(), 3u);
    }
    EXPECT_EQ(order(eagl), (std::vector<UIView*>{&a, &b}));

    // Another GL view takes a view over; a GL view that goes detaches the rest.
    CCEAGLView* other = CCEAGLView::viewWithFrame(Rect(0, 0, 16, 16));
    ASSERT_NE(other, nullptr);
    // Adding a to a second superview detaches it from eagl first, so a view has one superview at a
    // time.
    other->addSubview(&a);
    EXPECT_EQ(order(eagl), (std::vector<UIView*>{&b}));
    EXPECT_EQ(a.getSuperview(), other);
    delete other;
    // Makes the fixture's own view current again after another GL view was created and deleted, so
    // the draws that follow go to it.
    s_view->makeContextCurrent();
    EXPECT_EQ(a.getSuperview(), nullptr);
    // a is already detached, so its removal has nothing to do; removing b leaves eagl empty.
    a.removeFromSuperview();
    b.removeFromSuperview();
    EXPECT_TRUE(eagl->getSubviews().empty());
}

TEST_F(NativeViewTest, TouchesGoToTheTopmostViewThatTakesThem)
{
    // low covers 10..110 on both axes and high covers 50..150, so (60, 60) lies in both, and high,
    // added last, is on top.
    RecordingView low(Rect(10, 10, 100, 100)), high(Rect(50, 50, 100, 100));
    eagl->addSubview(&low);
    eagl->addSubview(&high);

    // Each case applies one change and sends a touch at (x, y). It names the first journal entry
    // that low, high and the GL content should each hold, with "" meaning none.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        float x, y;
        std::string low, high, gl;
    };
    // Local positions subtract the frame origin: (60, 60) on high gives 10,10, and (20, 30) on low
    // gives 10,20. An alpha of 0.005 is treated like a hidden view and passes the touch down.
    const std::vector<Case> cases = {
        {"overlap goes to the top", [] {}, 60, 60, "", "began 1 10,10", ""},
        {"low alone", [] {}, 20, 30, "began 1 10,20", "", ""},
        {"outside both", [] {}, 300, 300, "", "", "gl began"},
        {"hidden top", [&] { high.setHidden(true); }, 60, 60, "began 1 50,50", "", ""},
        {"top without interaction", [&] { high.setUserInteractionEnabled(false); }, 60, 60, "began 1 50,50", "", ""},
        {"top faded out", [&] { high.setAlpha(0.005f); }, 60, 60, "began 1 50,50", "", ""},
        {"both gone", [&] { high.setHidden(true), low.setHidden(true); }, 60, 60, "", "", "gl began"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's change and clears the logs, so each case starts with both
        // views visible, interactive and opaque.
        for (RecordingView* v : {&low, &high})
        {
            v->setHidden(false);
            v->setUserInteractionEnabled(true);
            v->setAlpha(1.0f);
            v->journal.clear();
        }
        glJournal.clear();
        c.change();
        // Cancelling the touch at once ends it, so no later case finds a touch still held by a
        // view.
        eagl->touchesBegan({UITouch{1, c.x, c.y}});
        eagl->touchesCancelled({UITouch{1, c.x, c.y}});
        EXPECT_EQ(low.journal.empty() ? "" : low.journal.front(), c.low);
        EXPECT_EQ(high.journal.empty() ? "" : high.journal.front(), c.high);
        EXPECT_EQ(glJournal.empty() ? "" : glJournal.front(), c.gl);
    }
}

TEST_F(NativeViewTest, ATouchStaysWithTheViewItBeganOn)
{
    // field covers 10..60 on both axes; (200, 200) lies outside it.
    RecordingView field(Rect(10, 10, 50, 50));
    eagl->addSubview(&field);

    // Two fingers in one call: one on the view, one on the GL content.
    eagl->touchesBegan({UITouch{1, 20, 20}, UITouch{2, 200, 200}});
    // Touch 1 moves outside field to (300, 30) yet stays with it, reported at local 290,20; touch
    // 2 stays with the GL content.
    eagl->touchesMoved({UITouch{1, 300, 30}, UITouch{2, 210, 200}});
    eagl->touchesEnded({UITouch{1, 300, 30}, UITouch{2, 210, 200}});
    EXPECT_EQ(field.journal, (std::vector<std::string>{"began 1 10,10", "moved 1 290,20", "ended 1 290,20"}));
    EXPECT_EQ(glJournal, (std::vector<std::string>{"gl began", "gl moved", "gl ended"}));

    // A view that leaves mid-touch hears no more of it, and the GL content
    // never sees a touch it did not see begin.
    field.journal.clear();
    glJournal.clear();
    eagl->touchesBegan({UITouch{3, 20, 20}});
    // field is removed between the began and moved phases, so its later phases must reach neither
    // field nor the GL listener.
    field.removeFromSuperview();
    eagl->touchesMoved({UITouch{3, 25, 20}});
    eagl->touchesEnded({UITouch{3, 25, 20}});
    EXPECT_EQ(field.journal, (std::vector<std::string>{"began 3 10,10"}));
    EXPECT_TRUE(glJournal.empty());

    // The same for a view destroyed while its touch is down.
    auto doomed = std::make_unique<RecordingView>(Rect(10, 10, 50, 50));
    eagl->addSubview(doomed.get());
    eagl->touchesBegan({UITouch{4, 20, 20}});
    // The view is destroyed while touch 4 is down, and ending that touch must not reach the GL
    // content either.
    doomed.reset();
    eagl->touchesEnded({UITouch{4, 20, 20}});
    EXPECT_TRUE(glJournal.empty());
}

TEST_F(NativeViewTest, TouchOnAViewLeavesTheKeyboardOpenAndOnTheGLContentClosesIt)
{
    RecordingView editing(Rect(10, 10, 50, 50));
    eagl->addSubview(&editing);
    ASSERT_TRUE(editing.becomeFirstResponder());
    // Marks the keyboard as up, so that the tap on the GL content below can close it.
    eagl->setIsKeyboardShown(true);

    // A tap on the responder itself keeps it first responder.
    eagl->touchesBegan({UITouch{1, 20, 20}});
    eagl->touchesEnded({UITouch{1, 20, 20}});
    EXPECT_TRUE(editing.isFirstResponder());

    // A handler that removes its own view does not upset the delivery.
    editing.onBegan = [&] { editing.removeFromSuperview(); };
    // Touch 2 removes editing from eagl inside its own began handler. The ended phase that follows
    // runs after the view is gone.
    eagl->touchesBegan({UITouch{2, 20, 20}});
    eagl->touchesEnded({UITouch{2, 20, 20}});
    // The view is put back and unhooked, so the last tap tests a view that stays attached.
    eagl->addSubview(&editing);
    editing.onBegan = nullptr;

    // A tap on the GL content at (200, 200), outside editing, resigns the first responder.
    eagl->touchesBegan({UITouch{3, 200, 200}});
    eagl->touchesEnded({UITouch{3, 200, 200}});
    EXPECT_FALSE(editing.isFirstResponder());
    // Puts the keyboard flag back for later tests.
    eagl->setIsKeyboardShown(false);
}

TEST_F(NativeViewTest, FirstResponderIsOneViewAtATime)
{
    RecordingView a(Rect::ZERO), b(Rect::ZERO);
    UIView plain;
    // A plain UIView keeps the default refusal, so becoming first responder fails.
    EXPECT_FALSE(plain.becomeFirstResponder());
    EXPECT_TRUE(a.becomeFirstResponder());
    // b taking over strips a, so only one view holds the role.
    EXPECT_TRUE(b.becomeFirstResponder());
    EXPECT_FALSE(a.isFirstResponder());
    EXPECT_EQ(UIView::firstResponder(), &b);
    {
        // A first responder destroyed while holding the role leaves no first responder behind.
        RecordingView gone(Rect::ZERO);
        gone.becomeFirstResponder();
    }
    EXPECT_EQ(UIView::firstResponder(), nullptr);
}

TEST_F(NativeViewTest, ViewsAreDrawnOverTheFrameAfterTheCapturePoint)
{
    // red spans x 10..50 and blue spans x 30..70, both over y 20..50. They overlap on x 30..50,
    // where blue, added last, is drawn on top.
    RecordingView red(Rect(10, 20, 40, 30)), blue(Rect(30, 20, 40, 30));
    red.setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    blue.setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
    eagl->addSubview(&red);
    eagl->addSubview(&blue);

    // What a screen capture reads: the frame at the Director's after-draw event.
    Pixel atCapture{};
    // The listener runs inside drawFrame at the after-draw event and reads (15, 25), inside red.
    // Black there shows the views are drawn only after that event.
    auto* listener = dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                        [&](EventCustom*) { atCapture = pixelAt(15, 25); });
    drawFrame();
    dispatcher->removeEventListener(listener);
    EXPECT_TRUE(near(atCapture, Pixel{0, 0, 0, 255}));

    // Each case sets up one change and gives the pixel expected at (x, y) after a frame; near
    // compares within a tolerance.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        int x, y;
        Pixel want;
    };
    // Half-alpha red over blue blends to 0.5 * 255 = 128 red and 0.5 * 255 = 128 blue. The opaque
    // case reads 128, 0, 0 because it replaces the blue under it instead of blending. "below the
    // frames" samples y 55, past both bottom edges at 50.
    const std::vector<Case> cases = {
        {"red alone", [] {}, 15, 25, {255, 0, 0, 255}},
        {"later view on top", [] {}, 35, 25, {0, 0, 255, 255}},
        {"outside both", [] {}, 5, 25, {0, 0, 0, 255}},
        {"below the frames", [] {}, 15, 55, {0, 0, 0, 255}},
        {"brought to front", [&] { eagl->bringSubviewToFront(&red); }, 35, 25, {255, 0, 0, 255}},
        {"hidden", [&] { blue.setHidden(true); }, 35, 25, {255, 0, 0, 255}},
        {"half alpha over black", [&] { red.setAlpha(0.5f); }, 15, 25, {128, 0, 0, 255}},
        {"half alpha over blue",
         [&] { red.setAlpha(0.5f), eagl->bringSubviewToFront(&red); },
         35,
         25,
         {128, 0, 128, 255}},
        {"clear background draws nothing",
         [&] { red.setBackgroundColor(UIColor::clearColor()); },
         15,
         25,
         {0, 0, 0, 255}},
        {"opaque view with a translucent colour replaces what lies below",
         [&] {
             red.setOpaque(true);
             red.setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 0.5f));
             eagl->bringSubviewToFront(&red);
         },
         35,
         25,
         {128, 0, 0, 255}},
        {"moved frame", [&] { red.setFrame(Rect(100, 100, 10, 10)); }, 105, 105, {255, 0, 0, 255}},
    };
    // Restores red, then re-adds red and then blue. This moves both to the front in that order,
    // undoing any bringSubviewToFront from the case before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        red.setFrame(Rect(10, 20, 40, 30));
        red.setHidden(false);
        red.setAlpha(1.0f);
        red.setOpaque(false);
        red.setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
        blue.setHidden(false);
        eagl->addSubview(&red);
        eagl->addSubview(&blue);
        c.change();
        drawFrame();
        const Pixel got = pixelAt(c.x, c.y);
        EXPECT_TRUE(near(got, c.want)) << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
    }
}

TEST_F(NativeViewTest, DrawingLeavesTheGLStateAsItFoundIt)
{
    RecordingView red(Rect(10, 20, 40, 30));
    red.setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    eagl->addSubview(&red);
    // Sets a viewport, a one-pixel scissor box, depth testing on and blending off, then checks
    // that drawSubviews puts each of them back.
    glViewport(3, 4, 100, 50);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    eagl->drawSubviews();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 100, 50}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    // The frame's one-pixel scissor box did not clip the overlay.
    EXPECT_TRUE(near(pixelAt(15, 25), Pixel{255, 0, 0, 255}));
    // Puts back the 480 x 320 viewport the other tests draw with.
    glViewport(0, 0, 480, 320);
}

TEST_F(NativeViewTest, ContentsAreDrawnOnceAndStretchedOverTheFrame)
{
    // The frame is 10..30 on both axes, so (20, 20) lies inside.
    RecordingView self(Rect(10, 10, 20, 20));
    self.fill = UIColor::colorWithRed(0, 1, 0, 1);
    // Asks for one drawRect pass. The two frames then draw and upload only once, because the
    // canvas is kept between frames.
    self.setNeedsDisplay();
    eagl->addSubview(&self);
    drawFrame();
    drawFrame();
    EXPECT_EQ(self.getDrawCount(), 1u);
    EXPECT_EQ(self.getUploadCount(), 1u);
    EXPECT_TRUE(near(pixelAt(20, 20), Pixel{0, 255, 0, 255}));

    // Moving keeps the drawing; a new size or an explicit request draws again.
    self.setFrame(Rect(40, 10, 20, 20));
    drawFrame();
    EXPECT_EQ(self.getDrawCount(), 1u);
    EXPECT_TRUE(near(pixelAt(45, 15), Pixel{0, 255, 0, 255}));
    // Widening from 20 to 30 changes the canvas size and forces a second drawRect; (65, 15) lies
    // in the widened frame, 40..70.
    self.setFrame(Rect(40, 10, 30, 20));
    drawFrame();
    EXPECT_EQ(self.getDrawCount(), 2u);
    self.fill = UIColor::colorWithRed(1, 1, 0, 1);
    self.setNeedsDisplay();
    drawFrame();
    EXPECT_EQ(self.getDrawCount(), 3u);
    EXPECT_EQ(self.getUploadCount(), 3u);
    EXPECT_TRUE(near(pixelAt(65, 15), Pixel{255, 255, 0, 255}));

    // A finished picture: two pixels, green then blue, stretched over the
    // contents rectangle (the right half of the frame) with nearest-enough sampling.
    RecordingView video(Rect(100, 100, 80, 40));
    video.setBackgroundColor(UIColor::blackColor());
    // Eight bytes for the 2 x 1 picture given below, four bytes per pixel.
    const unsigned char picture[8] = {0, 255, 0, 255, 0, 0, 255, 255};
    video.setContents(picture, 2, 1);
    // The contents rectangle is in view coordinates, so on screen it spans x 140..180. (142, 120)
    // samples its first pixel, (178, 120) its second, and (110, 120) the black background to its
    // left.
    video.setContentsRect(Rect(40, 0, 40, 40));
    eagl->addSubview(&video);
    drawFrame();
    EXPECT_TRUE(near(pixelAt(110, 120), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(142, 120), Pixel{0, 255, 0, 255}, 30));
    EXPECT_TRUE(near(pixelAt(178, 120), Pixel{0, 0, 255, 255}, 30));
    // A picture supplied with setContents needs no drawRect, so the draw count stays 0, and the
    // single upload is not repeated on the next frame.
    EXPECT_EQ(video.getDrawCount(), 0u);
    EXPECT_EQ(video.getUploadCount(), 1u);
    drawFrame();
    EXPECT_EQ(video.getUploadCount(), 1u);

    // Pictures too large or empty are dropped, not uploaded.
    video.setContents(picture, 5000, 1);
    drawFrame();
    EXPECT_EQ(video.getUploadCount(), 1u);
    EXPECT_TRUE(near(pixelAt(178, 120), Pixel{0, 0, 0, 255}));
}

TEST_F(NativeViewTest, ContentScaleMapsPointsToPixels)
{
    // Red background, blue canvas: the blue samples show the drawn canvas covering the whole frame
    // at scale 2.
    RecordingView red(Rect(10, 10, 20, 20));
    red.setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    red.fill = UIColor::colorWithRed(0, 0, 1, 1);
    red.setNeedsDisplay();
    eagl->addSubview(&red);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Points (10, 10, 20, 20) at scale 2 cover pixels 20 to 60.
    red.drawInSurface(Size(480, 320), 2.0f);
    EXPECT_TRUE(near(pixelAt(21, 21), Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(near(pixelAt(58, 58), Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(near(pixelAt(62, 40), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(18, 40), Pixel{0, 0, 0, 255}));
    // The canvas was drawn at 40 x 40 pixels, and again when the scale changes back.
    red.drawInSurface(Size(480, 320), 1.0f);
    EXPECT_EQ(red.getDrawCount(), 2u);
}

TEST_F(NativeViewTest, AChangedViewWakesAnIdleDirector)
{
    RecordingView red(Rect(10, 10, 20, 20));
    eagl->addSubview(&red);
    // With dirty drawing on, frames in which nothing changed let the director go idle; six such
    // frames are drawn to get there.
    director->setDirtyDrawEnable(true);
    for (int i = 0; i < 6; ++i)
        director->drawScene();
    // Idle now: a new colour must still reach the screen at the next frame.
    red.setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    director->drawScene();
    EXPECT_TRUE(near(pixelAt(15, 15), Pixel{255, 0, 0, 255}));
    // Turns dirty drawing off again for later tests.
    director->setDirtyDrawEnable(false);
}

TEST_F(NativeViewTest, AlphaAnimatesOverTheSchedulersTime)
{
    RecordingView fading(Rect(10, 10, 20, 20));
    auto doomed = std::make_unique<RecordingView>(Rect(10, 10, 20, 20));
    // Alpha changes made inside the block animate over 0.5 s. getAlpha jumps to the target, while
    // getPresentationAlpha moves with scheduler time.
    UIView::animateWithDuration(0.5f, [&] {
        fading.setAlpha(0.0f);
        doomed->setAlpha(0.0f);
    });
    EXPECT_EQ(fading.getAlpha(), 0.0f) << "the set value at once";
    EXPECT_EQ(fading.getPresentationAlpha(), 1.0f) << "the drawn value moves";
    Scheduler* scheduler = director->getScheduler();
    // 0.25 s into the 0.5 s fade from 1 to 0, the drawn alpha reads 0.5.
    scheduler->update(0.25f);
    EXPECT_NEAR(fading.getPresentationAlpha(), 0.5f, 1e-4f);
    // A view that goes mid-animation is forgotten by it.
    doomed.reset();
    // 0.5 s more runs past the end, and the drawn value stops at the target, 0.
    scheduler->update(0.5f);
    EXPECT_EQ(fading.getPresentationAlpha(), 0.0f);
    // Outside an animation block the change is immediate and ends a running animation.
    UIView::animateWithDuration(1.0f, [&] { fading.setAlpha(1.0f); });
    scheduler->update(0.25f);
    // A direct set outside a block, 0.25 s into the one-second fade, cancels the fade, so a full
    // second later the drawn value is still 0.75.
    fading.setAlpha(0.75f);
    EXPECT_EQ(fading.getPresentationAlpha(), 0.75f);
    scheduler->update(1.0f);
    EXPECT_EQ(fading.getPresentationAlpha(), 0.75f);
}

} // namespace
