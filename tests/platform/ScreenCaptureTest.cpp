/*
 * Exercises utils::captureScreen against a headless GLViewImpl whose frame is a known two-colour
 * picture. A capture request does nothing until the Director's after-draw event fires, and its
 * callback comes with a later scheduler update. Tests therefore fire endOfDrawnFrame and then pump
 * the scheduler with runFramesUntil. Callbacks are gathered into a Result through recorder. The
 * writable path points at a temporary directory, and the file written there is read back with
 * Image.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Scheduler.h"
#include "core/Utils.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "support/TempDir.h"

using namespace tessera;

namespace {

// A headless 32 x 24 view attached to the Director whose frame is cleared blue
// above and red below, and the writable folder of the capture.
class ScreenCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // FileUtils is destroyed after the writable path changes, so the instance made next sees
        // this directory.
        platform::setWritablePath(writable.path());
        FileUtils::destroyInstance();
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createWithRect("capture", Rect(0, 0, 32, 24));
        ASSERT_NE(view, nullptr);
        Director::getInstance()->setOpenGLView(view);
        // Clearing the pool frees views left by earlier tests.
        PoolManager::getInstance()->getCurrentPool()->clear();

        // The whole frame is cleared red with scissor off. Then only GL rows 12 to 23, the upper
        // half in GL's bottom-up rows, are cleared blue.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 12, 32, 12);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    void TearDown() override { FileUtils::destroyInstance(); }

    // What the frame loop does after drawing a frame.
    static void endOfDrawnFrame()
    {
        // This event is what starts a pending capture.
        Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(Director::EVENT_AFTER_DRAW);
    }

    // Frames until `done` or five seconds passed.
    template <typename Done> static bool runFramesUntil(Done done)
    {
        // Bounded at five seconds so a capture that never answers fails the test instead of
        // hanging it. Each pass ticks the scheduler by one 60th of a second and sleeps 1 ms.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // done is checked again, so the result reflects the final state even when the deadline
        // ended the loop.
        return done();
    }

    template <typename Action> static std::string captureLog(Action&& action)
    {
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }

    tessera_test::TempDir writable;
    GLViewImpl* view = nullptr;
};

struct Result
{
    int calls = 0;
    bool ok = false;
    std::string path;
};

std::function<void(bool, const std::string&)> recorder(Result* result)
{
    // Holds a raw pointer, so the Result must outlive every call of the callback.
    return [result](bool ok, const std::string& path) {
        ++result->calls;
        result->ok = ok;
        result->path = path;
    };
}

} // namespace

TEST_F(ScreenCaptureTest, WritesTheFrameTopRowFirst)
{
    Result result;
    // A relative name is resolved under the writable path.
    utils::captureScreen(recorder(&result), "shot.png");
    EXPECT_EQ(result.calls, 0) << "nothing happens before the frame is drawn";
    endOfDrawnFrame();
    ASSERT_TRUE(runFramesUntil([&] { return result.calls > 0; }));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.path, writable.file("shot.png"));

    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(result.path));
    EXPECT_EQ(image->getWidth(), 32);
    EXPECT_EQ(image->getHeight(), 24);
    EXPECT_EQ(image->getRenderFormat(), Texture2DPixelFormat::RGB888) << "alpha is dropped";
    const unsigned char* top = image->getData();
    // Rows are 32 × 3 bytes in RGB888, so the last row starts at 23 × 32 × 3 = 2208. The image's
    // first row is the top of the screen.
    const unsigned char* bottom = image->getData() + 23 * 32 * 3;
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[2], 255) << "the top of the screen is blue";
    EXPECT_EQ(bottom[0], 255) << "the bottom is red";
    EXPECT_EQ(bottom[2], 0);
    image->release();
}

TEST_F(ScreenCaptureTest, OneCapturePerFrameAndOneSaveAtATime)
{
    Result first;
    Result second;
    utils::captureScreen(recorder(&first), writable.file("first.png"));
    // A second request in the same frame is refused with a warning and no callback.
    std::string log = captureLog([&] { utils::captureScreen(recorder(&second), "twice.png"); });
    EXPECT_NE(log.find("Warning: CaptureScreen has been called already, don't call more than once in one frame."),
              std::string::npos)
        << log;
    endOfDrawnFrame();

    // The first is still being saved (its answer comes with a later frame).
    Result busy;
    // While the first save is running, the next after-draw refuses this request at once. It calls
    // back with false and the name exactly as given, unresolved.
    utils::captureScreen(recorder(&busy), "busy.png");
    log = captureLog([&] { endOfDrawnFrame(); });
    EXPECT_NE(log.find("Screen capture is already working"), std::string::npos) << log;
    EXPECT_EQ(busy.calls, 1);
    EXPECT_FALSE(busy.ok);
    EXPECT_EQ(busy.path, "busy.png");

    ASSERT_TRUE(runFramesUntil([&] { return first.calls > 0; }));
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.path, writable.file("first.png")) << "an absolute name is used as it is";
    EXPECT_EQ(second.calls, 0) << "the refused capture never calls back";
    // Only the accepted capture wrote a file.
    EXPECT_NE(access(writable.file("first.png").c_str(), F_OK), -1);
    EXPECT_EQ(access(writable.file("busy.png").c_str(), F_OK), -1);
    EXPECT_EQ(access(writable.file("twice.png").c_str(), F_OK), -1);

    // Once saved, the next capture goes through.
    Result again;
    // A .jpg name is accepted too once the earlier save is done.
    utils::captureScreen(recorder(&again), "again.jpg");
    endOfDrawnFrame();
    ASSERT_TRUE(runFramesUntil([&] { return again.calls > 0; }));
    EXPECT_TRUE(again.ok);
}
