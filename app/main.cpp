// The tessera executable: the application shell as the device would start it. The updater script
// runs first (hot update against the version server of the bundle's version list), then the game's
// main script in a fresh script engine.
//
//   tessera [--bundle DIR] [--writable DIR] [--window] [--stats] [--frames N] [--seconds S] [--game-seconds G]
//           [--tap X,Y] [--help]
//
// Headless (the default, or --window without a display) it runs in real time until the game has
// run for G seconds (2 unless given; at most 30 seconds in all), or for N display-link ticks or S
// seconds when given, then prints the statistics line and quits. --window opens a desktop window that runs until
// it is closed (or the limits given are reached). --tap touches the view at X,Y (view points, from the top
// left) once, right after the game's first drawn frame: a headless run can show the game's touch handling.
// A wrong command line is refused with one line and status 2; a game that never drew ends with status 1.

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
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
#include "platform/linux/CrashReportController.h"
#include "platform/linux/DisplayLink.h"
#include "platform/linux/GLFWWindow.h"
#include "platform/linux/GLViewImpl.h"

namespace {

using Clock = std::chrono::steady_clock;

// Made by static initialisation, before main: the resource key is in place before any file is read.
const Clock::time_point s_processStart = Clock::now();
tessera::AppDelegate s_sharedApplication;

const char* const kUsage =
    "usage: tessera [options]\n"
    "  --bundle DIR       the game's bundle folder (else TESSERA_BUNDLE, else the working folder)\n"
    "  --writable DIR     the writable folder (else TESSERA_WRITABLE, else ~/.local/share/tessera/)\n"
    "  --window           a desktop window when a display exists (headless otherwise)\n"
    "  --stats            the statistics display over the game\n"
    "  --frames N         stop after N display-link ticks\n"
    "  --seconds S        stop after S seconds\n"
    "  --game-seconds G   stop once the game has run G seconds (2 unless given; at most 30 seconds in all)\n"
    "  --tap X,Y          touch the view once at X,Y (view points from the top left) after the game's first\n"
    "                     drawn frame\n"
    "  --help, -h         this text\n"
    "Exit status: 0 when the game ran, 1 when it did not start, 2 for a wrong command line.\n";

struct Options
{
    bool help = false;
    std::string error; // the one line that refuses the command line
    bool window = false;
    bool stats = false;
    int frames = -1;
    double seconds = -1;
    double gameSeconds = 2.0;
    bool tap = false;
    float tapX = 0;
    float tapY = 0;
};

bool parseCount(const char* text, int* value)
{
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < 0 || parsed > INT_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool parseSeconds(const char* text, double* value)
{
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(parsed) || parsed < 0)
        return false;
    *value = parsed;
    return true;
}

bool parsePoint(const char* text, float* x, float* y)
{
    int consumed = 0;
    if (std::sscanf(text, "%f,%f%n", x, y, &consumed) != 2 || text[consumed] != '\0')
        return false;
    return std::isfinite(*x) && std::isfinite(*y);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    auto refuse = [&](const std::string& line) {
        if (options.error.empty())
            options.error = line;
    };
    for (int i = 1; i < argc && options.error.empty(); ++i)
    {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h")
        {
            options.help = true;
            continue;
        }
        if (flag == "--window")
        {
            options.window = true;
            continue;
        }
        if (flag == "--stats")
        {
            options.stats = true;
            continue;
        }
        const bool takesValue = flag == "--bundle" || flag == "--writable" || flag == "--frames" ||
                                flag == "--seconds" || flag == "--game-seconds" || flag == "--tap";
        if (!takesValue)
        {
            refuse("tessera: unknown option \"" + flag + "\" (tessera --help lists the options)");
            break;
        }
        if (i + 1 >= argc)
        {
            refuse("tessera: " + flag + " needs a value");
            break;
        }
        const char* value = argv[++i];
        if ((flag == "--bundle" || flag == "--writable") && *value == '\0')
            refuse("tessera: " + flag + " needs a folder");
        else if (flag == "--frames" && !parseCount(value, &options.frames))
            refuse("tessera: --frames takes a whole number of ticks, not \"" + std::string(value) + "\"");
        else if (flag == "--seconds" && !parseSeconds(value, &options.seconds))
            refuse("tessera: --seconds takes a number of seconds, not \"" + std::string(value) + "\"");
        else if (flag == "--game-seconds" && !parseSeconds(value, &options.gameSeconds))
            refuse("tessera: --game-seconds takes a number of seconds, not \"" + std::string(value) + "\"");
        else if (flag == "--tap")
        {
            options.tap = parsePoint(value, &options.tapX, &options.tapY);
            if (!options.tap)
                refuse("tessera: --tap takes X,Y in view points, not \"" + std::string(value) + "\"");
        }
    }
    return options;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

} // namespace

int main(int argc, char** argv)
{
    using namespace tessera;
    const Options options = parseOptions(argc, argv);
    if (!options.error.empty())
    {
        std::fprintf(stderr, "%s\n", options.error.c_str());
        return 2;
    }
    std::printf("%s\n", tesseraVersion());
    if (options.help)
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fflush(stdout);
    platform::parseCommandLine(argc, argv);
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
    {
        log("tessera: the game did not start");
        director->setExitStatus(1);
    }

    std::string stats = director->getStats();
    for (char& c : stats)
        if (c == '\n')
            c = ' ';
    while (!stats.empty() && stats.back() == ' ')
        stats.pop_back();
    log("tessera: %d ticks, %u drawn; stats: %s", ticks, director->getTotalFrames(), stats.c_str());

    director->getEventDispatcher()->removeEventListener(afterDraw);
    director->getEventDispatcher()->removeEventListener(beforeUpdate);
    // Stored crash reports go out on a thread started at launch: a short run
    // must not cut one off (it would only go again at the next launch).
    if (!platform::CrashReportController::sharedInstance()->waitUntilIdle(10000))
        log("tessera: crash reports still sending at exit; they go again at the next launch");
    // Ending the Director ends the process (with its exit status) at the next pass.
    director->end();
    director->mainLoop();
    return 0;
}
