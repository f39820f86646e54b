#include "platform/linux/DisplayLink.h"

#include <chrono>
#include <thread>

#include "platform/linux/GLFWWindow.h"

namespace tessera {

namespace {

DisplayLink* s_scheduled = nullptr;
bool s_stopRequested = false;

} // namespace

DisplayLink::DisplayLink(Callback callback, double previousTimestamp)
    : _callback(std::move(callback)), _timestamp(previousTimestamp < 0.0 ? now() : previousTimestamp)
{}

DisplayLink::~DisplayLink() { invalidate(); }

void DisplayLink::setFrameInterval(int frameInterval) { _frameInterval = frameInterval < 1 ? 1 : frameInterval; }

void DisplayLink::addToRunLoop()
{
    if (_valid)
        s_scheduled = this;
}

void DisplayLink::invalidate()
{
    _valid = false;
    if (s_scheduled == this)
        s_scheduled = nullptr;
}

double DisplayLink::now()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

DisplayLink* DisplayLink::scheduled() { return s_scheduled; }

void DisplayLink::fire(double timestamp)
{
    _timestamp = timestamp;
    // The callback may drop this link (an interval change rebuilds it): it
    // runs from a copy, and nothing of the link is touched afterwards.
    const Callback callback = _callback;
    if (callback)
        callback(this);
}

void DisplayLink::stopRunLoop() { s_stopRequested = true; }

void DisplayLink::runLoop(const std::function<bool()>& keepRunning)
{
    s_stopRequested = false;
    double nextTick = now();
    while (!s_stopRequested && (!keepRunning || keepRunning()))
    {
        GLFWWindow::pollEvents();
        DisplayLink* link = s_scheduled;
        if (!link)
        {
            // Nothing to drive: wait for events (a window) or give the CPU back.
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            nextTick = now();
            continue;
        }
        const double period = link->_frameInterval * kRefreshPeriod;
        const double current = now();
        if (current < nextTick)
        {
            std::this_thread::sleep_for(std::chrono::duration<double>(nextTick - current));
            continue;
        }
        // A late tick is not caught up frame by frame: the next one is a
        // period after this one.
        nextTick = (current - nextTick > period) ? current + period : nextTick + period;
        link->fire(now());
    }
    s_stopRequested = false;
}

int DisplayLink::runFixedStep(int frames, double dt)
{
    int fired = 0;
    for (int i = 0; i < frames; ++i)
    {
        DisplayLink* link = s_scheduled;
        if (!link)
            break;
        link->fire(link->_timestamp + dt);
        ++fired;
    }
    return fired;
}

} // namespace tessera
