#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/CCES2Renderer.h"
#include "platform/linux/GLFWLibrary.h"
#include "platform/linux/GLFWWindow.h"
#include "platform/linux/GLViewImpl.h"

using namespace tessera;

namespace {

// Runs only where a display exists (e.g. under xvfb-run); headless runs skip it.
TEST(Window, WindowedViewDrawsIntoTheWindowWhenADisplayExists)
{
    if (!GLFWWindow::isDisplayAvailable())
        GTEST_SKIP() << "no display";
    CCEAGLView::setWindowRequested(true);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("window", Rect(0, 0, 40, 30));
    CCEAGLView::setWindowRequested(false);
    ASSERT_NE(view, nullptr);
    Director::getInstance()->setOpenGLView(view);
    PoolManager::getInstance()->getCurrentPool()->clear();
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());
    ASSERT_NE(eagl->getWindow(), nullptr);
    EXPECT_EQ(eagl->getRenderer()->defaultFramebuffer(), 0u) << "a window draws into its own frame buffer";
    EXPECT_TRUE(eagl->getSurfaceSize().equals(Size(40, 30)));

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    view->swapBuffers();
    EXPECT_FALSE(eagl->getWindow()->shouldClose());
}

// A headless process never maps libglfw (nor X11 behind it); the first window
// request opens it with every function the back end calls. 0 when so.
int glfwLoadedOnRequest()
{
    if (dlopen("libglfw.so.3", RTLD_NOW | RTLD_NOLOAD))
        return 1;
    const GLFWLibrary* glfw = GLFWLibrary::get();
    if (!glfw || !dlopen("libglfw.so.3", RTLD_NOW | RTLD_NOLOAD))
        return 2;
    const void* functions[] = {
        reinterpret_cast<const void*>(glfw->init), reinterpret_cast<const void*>(glfw->createWindow),
        reinterpret_cast<const void*>(glfw->makeContextCurrent), reinterpret_cast<const void*>(glfw->swapBuffers)};
    for (const void* function : functions)
        if (!function)
            return 3;
    return GLFWLibrary::get() == glfw ? 0 : 4;
}

// Checked in a child process, which starts with nothing loaded.
TEST(WindowDeathTest, GLFWIsLoadedOnlyWhenAWindowIsAskedFor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(glfwLoadedOnRequest()), ::testing::ExitedWithCode(0), "");
}

} // namespace
