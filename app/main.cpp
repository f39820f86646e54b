#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Version.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/DisplayLink.h"
#include "platform/linux/GLFWWindow.h"
#include "platform/linux/GLViewImpl.h"

namespace {

struct Options
{
    bool window = false;
    int frames = -1;
};

// --window asks for a desktop window (used when a display exists);
// --frames N stops after N frames (headless default: 60, at a fixed 1/60 s).
Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--window") == 0)
            options.window = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            options.frames = std::atoi(argv[++i]);
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tessera;
    platform::parseCommandLine(argc, argv);
    std::printf("%s\n", tesseraVersion());
    std::fflush(stdout);
    const Options options = parseOptions(argc, argv);

    CCEAGLView::setWindowRequested(options.window);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::create("tessera");
    if (!view)
    {
        tessera::log("tessera: no OpenGL ES 2.0 view could be opened");
        return 1;
    }
    Director::getInstance()->setOpenGLView(view);
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 60.0);

    int frames = 0;
    if (GLFWWindow* window = eagl->getWindow())
    {
        tessera::log("tessera: window %dx%d", eagl->getWidth(), eagl->getHeight());
        DisplayLink::runLoop(
            [&] { return !window->shouldClose() && (options.frames < 0 || frames++ < options.frames); });
    }
    else
    {
        if (options.window)
            tessera::log("tessera: no display; running headless");
        tessera::log("tessera: headless %dx%d", eagl->getWidth(), eagl->getHeight());
        frames = DisplayLink::runFixedStep(options.frames < 0 ? 60 : options.frames, 1.0 / 60.0);
        tessera::log("tessera: %d frames", frames);
    }
    view->end();
    return 0;
}
