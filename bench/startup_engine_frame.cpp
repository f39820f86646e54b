// The engine side of bench_startup: starts as the application does (headless
// view, the Director, an empty scene), lets the display link fire once, waits for
// the GPU to finish the frame and prints the steady-clock time in nanoseconds with
// the view's pixel size. Exits without tearing down, as the measured span ends at
// the first frame. With --stats the statistics display is on, as in the demo
// application: its first frame also loads the digit sheet and draws text.
//
//   startup_engine_frame [--stats]

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/Director.h"
#include "platform/Application.h"
#include "platform/GLHeaders.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/DisplayLink.h"
#include "platform/linux/GLViewImpl.h"
#include "scene/Scene.h"

namespace {

bool s_displayStats = false;

class StartupApplication : public tessera::Application
{
public:
    bool applicationDidFinishLaunching() override
    {
        using namespace tessera;
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        GLViewImpl* view = GLViewImpl::create("tessera");
        if (!view)
            return false;
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->setDisplayStats(s_displayStats);
        director->setAnimationInterval(1.0f / 60);
        director->runWithScene(Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

} // namespace

int main(int argc, char** argv)
{
    using namespace tessera;
    s_displayStats = argc > 1 && std::strcmp(argv[1], "--stats") == 0;
    platform::parseCommandLine(argc, argv);
    StartupApplication app;
    app.run();
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view)
        return 2;
    if (DisplayLink::runFixedStep(1, 1.0 / 60.0) != 1 || director->getTotalFrames() == 0)
    {
        std::fprintf(stderr, "startup_engine_frame: no frame was drawn\n");
        return 3;
    }
    glFinish();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());
    std::printf("%lld %d %d\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, eagl->getWidth(),
                eagl->getHeight());
    std::fflush(stdout);
    _exit(0);
}
