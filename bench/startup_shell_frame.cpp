// The shell side of bench_shell: starts as the tessera program does (application object made
// before main, launch, device log, crash reporter, updater script, version query, restart of the
// script engine, game script) over the bundle and writable folder given, runs display-link ticks
// until the game's first frame has been drawn, waits for the GPU to finish it and prints the
// steady-clock time in nanoseconds with the view's pixel size. Exits without tearing down.
//
//   startup_shell_frame --bundle DIR --writable DIR [--real-time]
//
// Ticks follow each other at once unless --real-time, where they come every 1/60 s as on screen.

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/DisplayLink.h"

namespace {

tessera::AppDelegate s_sharedApplication;

} // namespace

int main(int argc, char** argv)
{
    using namespace tessera;
    bool realTime = false;
    for (int i = 1; i < argc; ++i)
        realTime = realTime || std::strcmp(argv[i], "--real-time") == 0;
    platform::parseCommandLine(argc, argv);

    AppController controller;
    controller.didFinishLaunching();
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view)
        return 2;

    bool drawn = false;
    auto* afterDraw = EventListenerCustom::create(Director::EVENT_AFTER_DRAW, [&](EventCustom*) {
        drawn = drawn || s_sharedApplication.getStage() == AppDelegate::Stage::GAME;
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(afterDraw, 1);

    const double limit = DisplayLink::now() + 20.0;
    if (realTime)
        DisplayLink::runLoop([&] { return !drawn && DisplayLink::now() < limit; });
    else
        while (!drawn && DisplayLink::now() < limit && DisplayLink::runFixedStep(1, 1.0 / 60.0) == 1)
        {}
    if (!drawn)
    {
        std::fprintf(stderr, "startup_shell_frame: the game drew no frame\n");
        return 3;
    }
    glFinish();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());
    std::printf("\n%lld %d %d\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, eagl->getWidth(),
                eagl->getHeight());
    std::fflush(stdout);
    _exit(0);
}
