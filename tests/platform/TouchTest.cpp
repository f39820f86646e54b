/*
 * Feeds raw touch arrays into GLView's handleTouches entry points and watches, through one
 * all-at-once listener, which events arrive. Each event records its slot ids, points in design
 * space and forces. The view maps platform ids onto slot ids, reusing the lowest free slot. Tests
 * cover slot reuse, calls that find no touch and only log, the refusals and reset when more than
 * fifteen fingers are down, conversion of frame pixels to design points, and how long an ended
 * touch object lives. All points are given in frame pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerTouch.h"
#include "core/Touch.h"
#include "platform/GLView.h"

using namespace tessera;

namespace {

class BareGLView : public GLView
{
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// What one touch event carried.
struct Seen
{
    char code; // b, m, e, c
    std::vector<int> ids;
    std::vector<Vec2> points;
    std::vector<float> forces;
};

// A view of frame == design 960 x 640 attached to the Director, and one
// all-at-once listener recording every touch event. The touch table is
// process-wide: every test lifts its fingers (ids 1 to 40) at the end.
class TouchTest : public ::testing::Test
{
public:
    BareGLView* view = nullptr;
    EventListenerTouchAllAtOnce* listener = nullptr;
    std::vector<Seen> seen;

    void SetUp() override
    {
        view = new BareGLView();
        view->setFrameSize(960, 640);
        Director::getInstance()->setOpenGLView(view);
        view->release();
        listener = EventListenerTouchAllAtOnce::create();
        // Each callback stores one Seen entry per dispatched event, so seen.size() counts
        // dispatches, not touches.
        listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { record('b', t); };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) { record('m', t); };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { record('e', t); };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event*) { record('c', t); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    void TearDown() override
    {
        // Disabled at once; the removal itself waits for a drawn frame.
        listener->setEnabled(false);
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        testing::internal::CaptureStdout();
        // Ids 1 to 40 cover every id the tests use. Stdout is captured to hide the logs for ids
        // that are no longer down.
        for (intptr_t id = 1; id <= 40; ++id)
            cancel({id});
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(view->getAllTouches().empty());
    }

    void record(char code, const std::vector<Touch*>& touches)
    {
        Seen entry{code, {}, {}, {}};
        for (Touch* touch : touches)
        {
            // getId is the slot id, not the platform id passed in.
            entry.ids.push_back(touch->getId());
            entry.points.push_back(touch->getLocationInView());
            entry.forces.push_back(touch->getCurrentForce());
        }
        seen.push_back(entry);
    }

    struct Arrays
    {
        std::vector<intptr_t> ids;
        std::vector<float> xs, ys;
    };
    // Finger i is placed at (x + i, y), so two fingers beginning at 10, 20 land at 10 and 11.
    static Arrays arrays(const std::vector<intptr_t>& ids, float x = 10, float y = 20)
    {
        Arrays a{ids, {}, {}};
        for (size_t i = 0; i < ids.size(); ++i)
        {
            a.xs.push_back(x + float(i));
            a.ys.push_back(y);
        }
        return a;
    }
    void begin(const std::vector<intptr_t>& ids, float x = 10, float y = 20)
    {
        Arrays a = arrays(ids, x, y);
        // No force arrays are passed, so a touch's force stays 0.
        view->handleTouchesBegin(int(ids.size()), a.ids.data(), a.xs.data(), a.ys.data());
    }
    void move(const std::vector<intptr_t>& ids, float x = 30, float y = 40)
    {
        Arrays a = arrays(ids, x, y);
        view->handleTouchesMove(int(ids.size()), a.ids.data(), a.xs.data(), a.ys.data());
    }
    void end(const std::vector<intptr_t>& ids)
    {
        // End and cancel reuse the default positions. Only the ids matter to them.
        Arrays a = arrays(ids);
        view->handleTouchesEnd(int(ids.size()), a.ids.data(), a.xs.data(), a.ys.data());
    }
    void cancel(const std::vector<intptr_t>& ids)
    {
        Arrays a = arrays(ids);
        view->handleTouchesCancel(int(ids.size()), a.ids.data(), a.xs.data(), a.ys.data());
    }
};

TEST_F(TouchTest, BeginMoveEndAndCancelGoThroughTheSlots)
{
    // Platform ids 101 and 102 get slots 0 and 1.
    begin({101, 102}, 10, 20);
    move({102}, 50, 60);
    end({101});
    cancel({102});

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].code, 'b');
    EXPECT_EQ(seen[0].ids, (std::vector<int>{0, 1}));
    EXPECT_TRUE(seen[0].points[1].equals(Vec2(11, 20)));
    EXPECT_EQ(seen[1].code, 'm');
    EXPECT_EQ(seen[1].ids, (std::vector<int>{1}));
    EXPECT_TRUE(seen[1].points[0].equals(Vec2(50, 60)));
    EXPECT_EQ(seen[1].forces[0], 0.0f) << "a move without force arrays has force 0";
    EXPECT_EQ(seen[2].code, 'e');
    EXPECT_EQ(seen[2].ids, (std::vector<int>{0}));
    EXPECT_EQ(seen[3].code, 'c');
    EXPECT_EQ(seen[3].ids, (std::vector<int>{1}));
    EXPECT_TRUE(view->getAllTouches().empty());
}

TEST_F(TouchTest, FreedSlotsAreReusedLowestFirst)
{
    // Slots 0, 1 and 2 are taken. Ending platform id 2 frees slot 1, so 4 takes slot 1 and 5 takes
    // slot 3.
    begin({1, 2, 3});
    end({2});
    EXPECT_EQ(view->getAllTouches().size(), 2u);
    begin({4});
    begin({5});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].ids, (std::vector<int>{1})) << "the freed slot 1 comes back first";
    EXPECT_EQ(seen[3].ids, (std::vector<int>{3}));
    std::vector<int> live;
    for (Touch* touch : view->getAllTouches())
        live.push_back(touch->getId());
    // getAllTouches lists the live touches in slot order.
    EXPECT_EQ(live, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(TouchTest, CallsThatEndUpWithNoTouchDispatchNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(TouchTest*)> call;
        const char* logged;
    };
    // Id 7 is already down, so beginning it again makes no new touch. Id 8 was never begun. In
    // every case the call only logs.
    const Case cases[] = {
        {"began, all down", [](TouchTest* t) { t->begin({7}); }, "touchesBegan: size = 0"},
        {"moved, unknown", [](TouchTest* t) { t->move({8}); }, "touchesMoved: size = 0"},
        {"ended, unknown", [](TouchTest* t) { t->end({8}); }, "touchesEnded or touchesCancel: size = 0"},
        {"cancelled, unknown", [](TouchTest* t) { t->cancel({8}); }, "touchesEnded or touchesCancel: size = 0"},
    };
    begin({7});
    seen.clear();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        c.call(this);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        EXPECT_TRUE(seen.empty());
    }
    testing::internal::CaptureStdout();
    move({8});
    // A move for an unknown id also prints this error line.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("if the index doesn't exist, it is an error"),
              std::string::npos);
}

TEST_F(TouchTest, SixteenthFingerStartsTheTableAfresh)
{
    std::vector<intptr_t> fifteen;
    for (intptr_t id = 1; id <= 15; ++id)
        fifteen.push_back(id);
    begin(fifteen);
    ASSERT_EQ(view->getAllTouches().size(), 15u);

    testing::internal::CaptureStdout();
    // With fifteen slots held no slot is free (index −1). The table is reset, finger 16 takes slot
    // 0, and it is the only live touch.
    begin({16});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("The touches is more than MAX_TOUCHES, unusedIndex = -1"), std::string::npos) << out;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].ids, (std::vector<int>{0}));
    ASSERT_EQ(view->getAllTouches().size(), 1u);

    // The fingers down before are forgotten; the new one goes on normally.
    testing::internal::CaptureStdout();
    // After the reset, id 3 is unknown and only id 16, now in slot 0, moves.
    move({3, 16});
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("if the index doesn't exist, it is an error"), std::string::npos);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].ids, (std::vector<int>{0}));
}

TEST_F(TouchTest, BurstWiderThanTheTableIsCutAtTheTable)
{
    std::vector<intptr_t> twenty;
    for (intptr_t id = 1; id <= 20; ++id)
        twenty.push_back(id);
    testing::internal::CaptureStdout();
    // In one call, the first fifteen ids take slots 0 to 14. The other five are each refused with
    // one log line, and unlike the separate sixteenth finger this does not reset the table.
    begin(twenty);
    const std::string out = testing::internal::GetCapturedStdout();

    size_t refusals = 0;
    for (size_t at = out.find("The touches is more than MAX_TOUCHES"); at != std::string::npos;
         at = out.find("The touches is more than MAX_TOUCHES", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 5u);
    ASSERT_EQ(seen.size(), 1u);
    std::vector<int> expected;
    for (int i = 0; i < 15; ++i)
        expected.push_back(i);
    EXPECT_EQ(seen[0].ids, expected) << "each slot id once, the first fifteen fingers kept";
    EXPECT_EQ(view->getAllTouches().size(), 15u);

    // The fingers kept are still known; the refused ones are not.
    seen.clear();
    testing::internal::CaptureStdout();
    move({1, 15, 16});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("if the index doesn't exist"), std::string::npos);
    ASSERT_EQ(seen.size(), 1u);
    // Platform id 1 is slot 0 and id 15 is slot 14. Id 16 was refused, so it is unknown.
    EXPECT_EQ(seen[0].ids, (std::vector<int>{0, 14}));
}

TEST_F(TouchTest, TouchesAreInDesignPointsOfTheViewPort)
{
    // SHOW_ALL of 1136 x 640 on 2048 x 1536: bars of 191.1 pixels above and below.
    view->setFrameSize(2048, 1536);
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);
    // Frame pixel (0, 0) lies in the bottom bar: y = (0 − 191.1)/1.8028 ≈ −106 design points, and
    // x stays 0.
    begin({1}, 0, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].points[0].x, 0.0f, 1e-3);
    EXPECT_NEAR(seen[0].points[0].y, -106.0f, 0.01);
}

TEST_F(TouchTest, EndedTouchLivesOnlyWhileSomeoneHoldsIt)
{
    Touch* kept = nullptr;
    listener->onTouchesEnded = [&kept](const std::vector<Touch*>& touches, Event*) {
        kept = touches[0];
        // Retaining keeps the ended touch alive past the dispatch.
        kept->retain();
    };
    begin({1});
    end({1});
    ASSERT_NE(kept, nullptr);
    // The one remaining reference is the listener's retain. The release below frees the touch.
    EXPECT_EQ(kept->getReferenceCount(), 1u) << "slot and event references are gone";
    kept->release();
}

} // namespace
