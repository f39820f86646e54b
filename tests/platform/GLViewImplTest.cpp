/*
 * Checks the headless Linux GLViewImpl and the CCEAGLView beneath it. It covers the context and
 * framebuffer that GLContextAttrs produce, how attributes map to colour and depth formats, content
 * scaling, ending a view, and how touches and keys reach the EventDispatcher. makeView sets the
 * attributes, creates a view, gives it to the Director and drains the autorelease pool, so each
 * test works against the Director's current view and context. Several tests read GL state directly
 * with glGetIntegerv and glReadPixels, which only works while the view's context is current.
 * PlatformTouchTest registers an all-at-once touch listener that records the view locations of
 * every began batch.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouch.h"
#include "core/Touch.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/CCES2Renderer.h"
#include "platform/linux/DisplayLink.h"
#include "platform/linux/EAGLContext.h"
#include "platform/linux/GLViewImpl.h"

using namespace tessera;

namespace {

// Read in the order the config checks below use them: red, green, blue and alpha bits, then depth,
// stencil and multisampling count.
const GLContextAttrs kDefaultAttrs = {8, 8, 8, 8, 24, 8, 0};

// A headless view made the way the application makes it, attached to the Director.
GLViewImpl* makeView(float width, float height, GLContextAttrs attrs = kDefaultAttrs)
{
    // The attributes are static on GLView and read when a view is created, so they must be set
    // before createWithRect.
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("test", Rect(0, 0, width, height));
    if (view)
    {
        Director::getInstance()->setOpenGLView(view);
        // Earlier views die here, so only this one observes the keyboard.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    return view;
}

GLint getInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST(GLViewImpl, ContextOpensWithTheRequestedAttributesAndAClearColourReadsBack)
{
    GLViewImpl* view = makeView(64, 48);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpenGLReady());
    // The EAGL view is stored untyped, hence the static_cast here and in every test below.
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());
    ASSERT_NE(eagl, nullptr);
    EXPECT_TRUE(eagl->isHeadless());
    EXPECT_EQ(GLViewImpl::_pixelFormat, kEAGLColorFormatRGBA8);
    EXPECT_EQ(GLViewImpl::_depthFormat, GLenum(GL_DEPTH24_STENCIL8_OES));
    EXPECT_EQ(EAGLContext::currentContext(), eagl->getContext());

    const GLContextAttrs& config = eagl->getContext()->getConfigAttrs();
    EXPECT_EQ(config.redBits, 8);
    EXPECT_EQ(config.alphaBits, 8);
    EXPECT_EQ(config.depthBits, 24);
    EXPECT_EQ(config.stencilBits, 8);
    EXPECT_EQ(config.multisamplingCount, 0);

    // What is drawn into: the view's frame buffer at the frame's pixel size.
    EXPECT_TRUE(view->getFrameSize().equals(Size(64, 48)));
    // The headless surface matches the 64x48 frame, because the content scale is still 1.
    EXPECT_TRUE(eagl->getSurfaceSize().equals(Size(64, 48)));
    EXPECT_EQ(getInt(GL_FRAMEBUFFER_BINDING), GLint(eagl->getRenderer()->defaultFramebuffer()));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    const GLenum bits[] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    const GLint expected[] = {8, 8, 8, 8, 24, 8};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(getInt(bits[i]), expected[i]) << "bits 0x" << std::hex << bits[i];
    EXPECT_EQ(getInt(GL_SAMPLES), 0);

    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    uint8_t pixel[4] = {};
    // (63,47) is the top-right pixel of the 64x48 surface. 0.25*255 = 63.75, 0.5*255 = 127.5 and
    // 0.75*255 = 191.25, so the expected values allow for rounding either way.
    glReadPixels(63, 47, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], 64, 1);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 191, 1);
    EXPECT_EQ(pixel[3], 255);
}

TEST(GLViewImpl, MakingAViewLeavesTheCurrentContextAlone)
{
    GLViewImpl* shown = makeView(24, 16);
    ASSERT_NE(shown, nullptr);
    EAGLContext* drawing = static_cast<CCEAGLView*>(shown->getEAGLView())->getContext();
    EXPECT_EQ(EAGLContext::currentContext(), drawing) << "the Director's view is current once it has it";

    using Maker = GLViewImpl* (*)();
    // Every factory must build its own context and lay out its surface inside it, yet restore the
    // Director's context afterwards.
    const std::pair<const char*, Maker> makers[] = {
        {"createWithRect", [] { return GLViewImpl::createWithRect("other", Rect(0, 0, 8, 8)); }},
        {"create", [] { return GLViewImpl::create("other"); }},
        {"createWithFullScreen", [] { return GLViewImpl::createWithFullScreen("other"); }},
    };
    for (const auto& maker : makers)
    {
        GLViewImpl* other = maker.second();
        ASSERT_NE(other, nullptr) << maker.first;
        auto* eagl = static_cast<CCEAGLView*>(other->getEAGLView());
        EXPECT_NE(eagl->getContext(), drawing) << maker.first;
        EXPECT_EQ(EAGLContext::currentContext(), drawing) << maker.first;
        EXPECT_TRUE(eagl->getSurfaceSize().width > 0) << maker.first << ": laid out in its own context";
        // A later layout of the other view leaves it as well.
        eagl->setContentScaleFactor(2.0f);
        eagl->layoutIfNeeded();
        EXPECT_EQ(EAGLContext::currentContext(), drawing) << maker.first;
    }
    // Draining the pool frees the three other views. Their teardown must not leave a dead context
    // current.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(EAGLContext::currentContext(), drawing) << "the other views are gone";

    // The shown view still draws: its frame buffer is the one bound.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(getInt(GL_FRAMEBUFFER_BINDING),
              GLint(static_cast<CCEAGLView*>(shown->getEAGLView())->getRenderer()->defaultFramebuffer()));
}

TEST(GLViewImpl, ConvertAttrsKnowsTwoColourAndTwoDepthLayouts)
{
    struct Case
    {
        GLContextAttrs attrs;
        const char* pixelFormat;
        GLenum depthFormat;
    };
    // Each case starts from RGB565 / 16-bit depth; combinations not named leave them.
    const Case cases[] = {
        {{8, 8, 8, 8, 24, 8, 0}, kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES},
        {{5, 6, 5, 0, 0, 0, 0}, kEAGLColorFormatRGB565, 0},
        {{8, 8, 8, 0, 16, 0, 0}, kEAGLColorFormatRGB565, GL_DEPTH_COMPONENT16},
        {{8, 8, 8, 8, 24, 0, 4}, kEAGLColorFormatRGBA8, GL_DEPTH_COMPONENT16},
    };
    for (const Case& c : cases)
    {
        // convertAttrs only overwrites for the combinations it recognises, so the defaults are
        // reset before each case to see what it changes.
        GLViewImpl::_pixelFormat = kEAGLColorFormatRGB565;
        GLViewImpl::_depthFormat = GL_DEPTH_COMPONENT16;
        GLContextAttrs attrs = c.attrs;
        GLView::setGLContextAttrs(attrs);
        GLViewImpl::convertAttrs();
        EXPECT_EQ(GLViewImpl::_pixelFormat, c.pixelFormat);
        EXPECT_EQ(GLViewImpl::_depthFormat, c.depthFormat);
        EXPECT_EQ(GLViewImpl::_multisamplingCount, c.attrs.multisamplingCount);
    }
    // setGLContextAttrs takes a non-const reference, so the const default needs a cast to restore
    // the global attributes for later tests.
    GLView::setGLContextAttrs(const_cast<GLContextAttrs&>(kDefaultAttrs));
}

TEST(GLViewImpl, SixteenBitViewHasNoStencilAndItsOwnColourLayout)
{
    GLViewImpl* view = makeView(16, 16, {5, 6, 5, 0, 0, 0, 0});
    ASSERT_NE(view, nullptr);
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());
    EXPECT_EQ(eagl->getRenderer()->depthBuffer(), 0u) << "depth format 0 makes no depth buffer";
    EXPECT_EQ(getInt(GL_RED_BITS), 5);
    EXPECT_EQ(getInt(GL_GREEN_BITS), 6);
    EXPECT_EQ(getInt(GL_STENCIL_BITS), 0);
}

TEST(GLViewImpl, ContentScaleSetsTheScalesAndResizesTheDrawable)
{
    GLViewImpl* view = makeView(32, 20);
    ASSERT_NE(view, nullptr);
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());
    // The view's scale and the EAGL view's drawable scale are set separately. The drawable is
    // resized only after layoutIfNeeded, to 32*2 by 20*2 pixels.
    EXPECT_TRUE(view->setContentScaleFactor(2.0f));
    EXPECT_EQ(view->getScaleX(), 2.0f);
    EXPECT_EQ(view->getScaleY(), 2.0f);
    eagl->setContentScaleFactor(2.0f);
    eagl->layoutIfNeeded();
    EXPECT_EQ(eagl->getWidth(), 64);
    EXPECT_TRUE(eagl->getSurfaceSize().equals(Size(64, 40)));
    EXPECT_TRUE(view->isRetinaDisplay());
    eagl->setContentScaleFactor(3.0f);
    // Retina is reported only for a scale of exactly 2.
    EXPECT_FALSE(view->isRetinaDisplay());

    // Points are truncated before the scale, the product after.
    eagl->setFrame(Rect(0, 0, 375.5f, 20));
    EXPECT_EQ(eagl->getWidth(), 1125);
}

TEST(GLViewImpl, EndStopsTheDriverAndDropsTheView)
{
    // Not given to the Director: ending is the Director's purge, which also
    // lets go of its pointer.
    GLViewImpl* view = GLViewImpl::createWithRect("ending", Rect(0, 0, 8, 8));
    ASSERT_NE(view, nullptr);
    CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    ASSERT_NE(DisplayLink::scheduled(), nullptr);
    // The pool drain removes the autorelease reference and leaves these two. end drops one more,
    // so the final release frees the view.
    view->retain();
    view->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    view->end();
    EXPECT_EQ(view->getReferenceCount(), 1u) << "end drops one reference";
    EXPECT_FALSE(view->isOpenGLReady());
    EXPECT_EQ(view->getEAGLView(), nullptr);
    // end stops the display link that startMainLoop scheduled.
    EXPECT_EQ(DisplayLink::scheduled(), nullptr) << "the display link stops with the view";
    view->release();
}

// Touches delivered to the platform view reach the listener in design points.
class PlatformTouchTest : public ::testing::Test
{
protected:
    GLViewImpl* view = nullptr;
    CCEAGLView* eagl = nullptr;
    EventListenerTouchAllAtOnce* listener = nullptr;
    std::vector<std::vector<Vec2>> began;

    void SetUp() override
    {
        view = makeView(100, 50);
        ASSERT_NE(view, nullptr);
        eagl = static_cast<CCEAGLView*>(view->getEAGLView());
        listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event*) {
            began.emplace_back();
            for (Touch* touch : touches)
                began.back().push_back(touch->getLocationInView());
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override
    {
        listener->setEnabled(false);
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        // Every id used in the tests is cancelled so none stays tracked into the next test. They
        // go in batches of 10 and 2 to stay within the per-call limit, and the warnings printed
        // are captured to silence them.
        std::vector<UITouch> all;
        for (intptr_t id = 1; id <= 12; ++id)
            all.push_back(UITouch{id, 0, 0});
        testing::internal::CaptureStdout();
        eagl->touchesCancelled(std::vector<UITouch>(all.begin(), all.begin() + 10));
        eagl->touchesCancelled(std::vector<UITouch>(all.begin() + 10, all.end()));
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(PlatformTouchTest, ElevenTouchesInOneCallPassTheFirstTen)
{
    std::vector<UITouch> touches;
    for (intptr_t id = 1; id <= 11; ++id)
        touches.push_back(UITouch{id, float(id), 5.0f});
    testing::internal::CaptureStdout();
    eagl->touchesBegan(touches);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("warning: touches more than 10, should adjust IOS_MAX_TOUCHES_COUNT"), std::string::npos);
    ASSERT_EQ(began.size(), 1u);
    ASSERT_EQ(began[0].size(), 10u);
    EXPECT_TRUE(began[0][9].equals(Vec2(10, 5)));
    EXPECT_EQ(view->getAllTouches().size(), 10u);
}

TEST_F(PlatformTouchTest, PointsAreScaledToPixelsThenToDesignPoints)
{
    // 2 pixels per point and a design of the view's size in points: a touch
    // comes out at the numbers it went in with.
    eagl->setContentScaleFactor(2.0f);
    // A 200x100-pixel frame with a 100x50 design under EXACT_FIT has a scale of 2. The point
    // (30,10) becomes pixels (60,20) and then returns to (30,10).
    view->setFrameSize(200, 100);
    view->setDesignResolutionSize(100, 50, ResolutionPolicy::EXACT_FIT);
    eagl->touchesBegan({UITouch{1, 30.0f, 10.0f}});
    ASSERT_EQ(began.size(), 1u);
    EXPECT_TRUE(began[0][0].equals(Vec2(30, 10))) << began[0][0].x << "," << began[0][0].y;
    // The scale is put back so the cancellations in TearDown use scale 1.
    eagl->setContentScaleFactor(1.0f);

    // An empty set still reaches the view, which dispatches nothing.
    testing::internal::CaptureStdout();
    eagl->touchesBegan({});
    // An empty batch produces only the size log line. The listener is not called, so began keeps
    // its single entry.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("touchesBegan: size = 0"), std::string::npos);
}

TEST_F(PlatformTouchTest, KeyCodesArriveAsKeyboardEvents)
{
    std::vector<std::pair<EventKeyboard::KeyCode, bool>> keys;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&keys](EventKeyboard::KeyCode code, Event*) { keys.emplace_back(code, true); };
    keyboard->onKeyReleased = [&keys](EventKeyboard::KeyCode code, Event*) { keys.emplace_back(code, false); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(keyboard, 1);
    eagl->keyPressed(EventKeyboard::KeyCode::KEY_BACK);
    eagl->keyReleased(EventKeyboard::KeyCode::KEY_A);
    // The listener is disabled before removal, as in TearDown, so no later event reaches the
    // captured vector.
    keyboard->setEnabled(false);
    Director::getInstance()->getEventDispatcher()->removeEventListener(keyboard);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].first, EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_TRUE(keys[0].second);
    EXPECT_EQ(keys[1].first, EventKeyboard::KeyCode::KEY_A);
    EXPECT_FALSE(keys[1].second);
}

} // namespace
