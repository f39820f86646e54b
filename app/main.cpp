#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Version.h"
#include "platform/Application.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/DisplayLink.h"
#include "platform/linux/GLFWWindow.h"
#include "platform/linux/GLViewImpl.h"
#include "scene/Scene.h"

namespace {

struct Options
{
    bool window = false;
    int frames = -1;
};

// --window asks for a desktop window (used when a display exists);
// --frames N stops after N frames (headless default: 120, at a fixed 1/60 s;
// a window runs until it is closed unless N is given).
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

// Until the game shell exists: attach the view and run an empty scene with
// the statistics display.
class DemoApplication : public tessera::Application
{
public:
    bool applicationDidFinishLaunching() override
    {
        using namespace tessera;
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        GLViewImpl* view = GLViewImpl::create("tessera");
        TS_RETURN_IF(!view, false, "tessera: no OpenGL ES 2.0 view could be opened");
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->setDisplayStats(true);
        director->setAnimationInterval(1.0f / 60);
        director->runWithScene(Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override { tessera::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { tessera::Director::getInstance()->startAnimation(); }
};

} // namespace

int main(int argc, char** argv)
{
    using namespace tessera;
    platform::parseCommandLine(argc, argv);
    std::printf("%s\n", tesseraVersion());
    std::fflush(stdout);
    const Options options = parseOptions(argc, argv);
    CCEAGLView::setWindowRequested(options.window);

    DemoApplication app;
    app.run();
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view)
        return 1;
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());

    int frames = 0;
    if (GLFWWindow* window = eagl->getWindow())
    {
        log("tessera: window %dx%d", eagl->getWidth(), eagl->getHeight());
        DisplayLink::runLoop(
            [&] { return !window->shouldClose() && (options.frames < 0 || frames++ < options.frames); });
    }
    else
    {
        if (options.window)
            log("tessera: no display; running headless");
        log("tessera: headless %dx%d", eagl->getWidth(), eagl->getHeight());
        frames = DisplayLink::runFixedStep(options.frames < 0 ? 120 : options.frames, 1.0 / 60.0);
    }

    std::string stats = director->getStats();
    for (char& c : stats)
        if (c == '\n')
            c = ' ';
    while (!stats.empty() && stats.back() == ' ')
        stats.pop_back();
    log("tessera: %d frames, %u drawn; stats: %s", frames, director->getTotalFrames(), stats.c_str());

    // Ending the Director ends the process (exit 0) at the next pass.
    director->end();
    director->mainLoop();
    return 0;
}
