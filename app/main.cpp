// The tessera executable: the application shell as the device would start it. The updater script
// runs first (hot update against the version server of the bundle's version list), then the game's
// main script in a fresh script engine.
//
//   tessera [--bundle DIR] [--writable DIR] [--window] [--stats] [--frames N] [--seconds S] [--game-seconds G]
//           [--tap X,Y]
//
// Headless (the default, or --window without a display) it runs in real time until the game has
// run for G seconds (2 unless given; at most 30 seconds in all), or for N display-link ticks or S
// seconds when given, then prints the statistics line and quits. --window opens a desktop window that runs until
// it is closed (or the limits given are reached). --tap touches the view at X,Y (view points, from the top
// left) once, right after the game's first drawn frame: a headless run can show the game's touch handling.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/Version.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/DisplayLink.h"
#include "platform/linux/GLFWWindow.h"
#include "platform/linux/GLViewImpl.h"

namespace {

using Clock = std::chrono::steady_clock;

// Made by static initialisation, before main: the resource key is in place before any file is read.
const Clock::time_point s_processStart = Clock::now();
tessera::AppDelegate s_sharedApplication;

struct Options
{
    bool window = false;
    bool stats = false;
    int frames = -1;
    double seconds = -1;
    double gameSeconds = 2.0;
    bool tap = false;
    float tapX = 0;
    float tapY = 0;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--window") == 0)
            options.window = true;
        else if (std::strcmp(argv[i], "--stats") == 0)
            options.stats = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            options.frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            options.seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--game-seconds") == 0 && i + 1 < argc)
            options.gameSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--tap") == 0 && i + 1 < argc)
            options.tap = std::sscanf(argv[++i], "%f,%f", &options.tapX, &options.tapY) == 2;
    }
    return options;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

} // namespace

int main(int argc, char** argv)
{
    using namespace tessera;
    platform::parseCommandLine(argc, argv);
    std::printf("%s\n", tesseraVersion());
    std::fflush(stdout);
    const Options options = parseOptions(argc, argv);
    CCEAGLView::setWindowRequested(options.window);

    AppController controller;
    controller.didFinishLaunching();
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view)
        return 1;
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());
    if (options.stats)
        director->setDisplayStats(true);

    // The game's first drawn frame, for the log.
    Clock::time_point gameStart{};
    bool gameFrameSeen = false;
    auto* afterDraw = EventListenerCustom::create(Director::EVENT_AFTER_DRAW, [&](EventCustom*) {
        if (gameFrameSeen || s_sharedApplication.getStage() != AppDelegate::Stage::GAME)
            return;
        gameFrameSeen = true;
        gameStart = Clock::now();
        log("tessera: game's first frame drawn %.1f ms after start",
            std::chrono::duration<double, std::milli>(gameStart - s_processStart).count());
        if (options.tap)
        {
            // Not from inside this event's dispatch: at the start of the next pass, as input arrives.
            director->getScheduler()->performFunctionInMainThread([view, &options] {
                intptr_t id = 0;
                float x = options.tapX;
                float y = options.tapY;
                log("tessera: tap at %.0f, %.0f", x, y);
                view->handleTouchesBegin(1, &id, &x, &y);
                view->handleTouchesEnd(1, &id, &x, &y);
            });
        }
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(afterDraw, 1);

    // Ticks counted by the updates they run (idle-skipped ones included).
    int ticks = 0;
    auto* beforeUpdate = EventListenerCustom::create(Director::EVENT_BEFORE_UPDATE, [&](EventCustom*) { ++ticks; });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(beforeUpdate, 1);
    const Clock::time_point runStart = Clock::now();
    auto withinLimits = [&] {
        if (options.frames >= 0 && ticks >= options.frames)
            return false;
        if (options.seconds >= 0 && secondsSince(runStart) >= options.seconds)
            return false;
        return true;
    };

    GLFWWindow* window = eagl ? eagl->getWindow() : nullptr;
    if (window)
    {
        log("tessera: window %dx%d", eagl->getWidth(), eagl->getHeight());
        DisplayLink::runLoop([&] { return !window->shouldClose() && withinLimits(); });
    }
    else
    {
        if (options.window)
            log("tessera: no display; running headless");
        log("tessera: headless %dx%d", eagl ? eagl->getWidth() : 0, eagl ? eagl->getHeight() : 0);
        const bool limited = options.frames >= 0 || options.seconds >= 0;
        DisplayLink::runLoop([&] {
            if (!withinLimits())
                return false;
            if (limited)
                return true;
            if (gameFrameSeen)
                return secondsSince(gameStart) < options.gameSeconds;
            return secondsSince(runStart) < 30.0;
        });
    }
    if (!gameFrameSeen)
        log("tessera: the game did not start");

    std::string stats = director->getStats();
    for (char& c : stats)
        if (c == '\n')
            c = ' ';
    while (!stats.empty() && stats.back() == ' ')
        stats.pop_back();
    log("tessera: %d ticks, %u drawn; stats: %s", ticks, director->getTotalFrames(), stats.c_str());

    director->getEventDispatcher()->removeEventListener(afterDraw);
    director->getEventDispatcher()->removeEventListener(beforeUpdate);
    // Ending the Director ends the process (exit 0) at the next pass.
    director->end();
    director->mainLoop();
    return 0;
}
